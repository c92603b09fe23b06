#pragma once

#include <QWidget>

namespace zavoriz {

class SleepExplorerSideList;
class SleepExplorerState;
class SleepExplorerWorkbenchWidget;
class ZavorizDatabase;

// The sleep explorer page: the side list of months beside the workbench, over one explorer
// state that the page owns (its first load starts when the page is first shown: a page built at
// start-up and never opened reads nothing). UI thread.
class SleepExplorerPageWithDrawer final : public QWidget {
    Q_OBJECT
public:
    explicit SleepExplorerPageWithDrawer(ZavorizDatabase &database, QWidget *parent = nullptr);
    ~SleepExplorerPageWithDrawer() override;

    SleepExplorerState &state() const { return *m_state; }
    SleepExplorerSideList *sideList() const { return m_sideList; }
    SleepExplorerWorkbenchWidget *workbench() const { return m_workbench; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    SleepExplorerState *m_state = nullptr;
    SleepExplorerSideList *m_sideList = nullptr;
    SleepExplorerWorkbenchWidget *m_workbench = nullptr;
};

}  // namespace zavoriz
