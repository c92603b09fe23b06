#pragma once

#include "common_components/theme/views/application_theme.h"
#include "sleep/sleep_workbench_data.h"

#include <QColor>
#include <QList>
#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QStackedLayout;

namespace zavoriz {

class SleepExplorerState;
class SleepMultiSessionGraph;
class SleepMultiSessionGraphProvider;
class ZavorizButtonDestructive;
class ZavorizExplorerTab;
class ZavorizIcon;
class ZavorizIconButton;

// The tab of one workbench sleep: its date as yyyy-MM-dd and the sleep icon, filled with the
// sleep's colour; its close button and the pointer entering and leaving call the actions.
class SleepExplorerTab final : public QWidget {
    Q_OBJECT
public:
    SleepExplorerTab(const SleepWorkbenchData &entry, std::optional<QColor> color, std::function<void()> onClose,
                     std::function<void(bool)> onHover, QWidget *parent = nullptr);

    const QString &sleepId() const { return m_id; }
    QString label() const { return m_label; }
    ZavorizExplorerTab *tab() const { return m_tab; }

    // "2024-03-05"; the date part of the ISO text when the pattern cannot format the date.
    static QString labelFor(const QDateTime &date);

private:
    QString m_id;
    QString m_label;
    ZavorizExplorerTab *m_tab = nullptr;
};

// The right part of the sleep explorer: "Clear Workbench", one tab per workbench sleep, and the
// comparison graph of those sleeps (or the empty text). It feeds its graph provider from the
// state after every change and forwards hovering a tab to it. It restyles on a theme switch.
// UI thread.
class SleepExplorerWorkbenchWidget final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit SleepExplorerWorkbenchWidget(SleepExplorerState &state, QWidget *parent = nullptr);
    ~SleepExplorerWorkbenchWidget() override;

    SleepMultiSessionGraphProvider &graphProvider() const { return *m_provider; }
    SleepMultiSessionGraph *graph() const { return m_graph; }
    ZavorizButtonDestructive *clearButton() const { return m_clear; }
    ZavorizIconButton *viewToggle() const { return m_toggle; }
    QList<SleepExplorerTab *> tabs() const { return m_tabs; }
    QWidget *graphPane() const { return m_pane; }
    bool isMaximized() const { return m_maximized; }
    bool isShowingEmptyText() const;
    // True while the pane's new content fades in.
    bool isPaneFading() const;

    void refreshKitStyle() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void renderTabs();
    void fitPane();
    void fadeInPane();
    void placeToggle();

    SleepExplorerState &m_state;
    QHash<QString, ValueMap> m_mapsById;   // each workbench night's map, made once
    SleepMultiSessionGraphProvider *m_provider = nullptr;
    QWidget *m_panel = nullptr;
    ZavorizIcon *m_emptyIcon = nullptr;
    ZavorizButtonDestructive *m_clear = nullptr;
    QWidget *m_tabRow = nullptr;
    QList<SleepExplorerTab *> m_tabs;
    QWidget *m_pane = nullptr;
    QStackedLayout *m_paneStack = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_slot = nullptr;
    SleepMultiSessionGraph *m_graph = nullptr;
    QWidget *m_toggleBox = nullptr;
    ZavorizIconButton *m_toggle = nullptr;
    bool m_maximized = false;
};

}  // namespace zavoriz
