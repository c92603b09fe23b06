#pragma once

#include <QWidget>

namespace zavoriz {

class AbstractSettingsRepository;
class DateFormatSource;
class SessionExplorerPageSideList;
class SessionExplorerState;
class SessionExplorerWorkbenchWidget;
class ZavorizDatabase;

// The session explorer page: one explorer state for the page's life, the side list of months at
// the left and the workbench filling the rest. The sessions are read when the page is first shown
// (a page built at start-up and never opened reads none); the user's date format comes from the
// settings, read anew each time the page shows. UI thread.
class SessionExplorerPageWithDrawer final : public QWidget {
    Q_OBJECT
public:
    // `settings` may be null (the dates then read yyyy-MM-dd).
    SessionExplorerPageWithDrawer(ZavorizDatabase &database, AbstractSettingsRepository *settings,
                                  QWidget *parent = nullptr);
    ~SessionExplorerPageWithDrawer() override;

    // The page over the registry's database and settings; a placeholder when there is no database.
    static QWidget *create();

    // The dates follow the source's format from now on, changes included; the settings are then
    // no longer read for it.
    void followDateFormat(DateFormatSource &source);

    SessionExplorerState &state() const { return *m_state; }
    SessionExplorerPageSideList *sideList() const { return m_sideList; }
    SessionExplorerWorkbenchWidget *workbench() const { return m_workbench; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    AbstractSettingsRepository *m_settings = nullptr;
    bool m_followsFormat = false;
    SessionExplorerState *m_state = nullptr;
    SessionExplorerPageSideList *m_sideList = nullptr;
    SessionExplorerWorkbenchWidget *m_workbench = nullptr;
};

} // namespace zavoriz
