#pragma once

#include "common_components/theme/views/application_theme.h"
#include "metrics/graph_widget_edit.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace zavoriz {

class DataGraphWithControlButtons;
class FlowLayout;
class GraphWithControlButtonsController;
class KitButton;
class MetricsPageController;
class ServiceRegistry;
class ZavorizCheckbox;
class ZavorizDropdownButton;
class ZavorizSaveableTextField;
class ZavorizWidgetTimeRangePicker;

// The metrics explorer's view: a row of page actions above the graphs of a
// MetricsPageController, in a list or a grid, with the assistant chat in a panel on the left.
// As a page of the main navigation (no title, no widget id) it uses the registry's untagged
// controller and offers the chat, new graphs, saved views and adding a graph to a dashboard;
// as the editor of a dashboard graph widget (a title) it uses the controller registered under
// the widget's id and offers a title, "show title" and "Save". The page keeps only the title
// and the hide-header flag; everything else is the controller's and is redrawn when it
// changes. UI thread.
class MetricsPage final : public QWidget, public KitControl {
    Q_OBJECT
public:
    struct Parameters {
        std::optional<QString> title;
        std::optional<QString> widgetId;
        bool hideHeader = false;
        std::function<void(const MetricsPageSaveResult &)> onSave;
    };

    static constexpr int chatPanelWidth = 720;
    static constexpr int chatWidth = 684;
    // Beside a narrow page the chat gives up width down to its own minimum, so the graphs keep
    // at least minimumGraphsWidth.
    static constexpr int minimumChatPanelWidth = 376;
    static constexpr int minimumGraphsWidth = 400;
    static constexpr int animationMs = 300;

    MetricsPage(Parameters parameters, ServiceRegistry &registry, QWidget *parent = nullptr);
    ~MetricsPage() override;

    // The controller in use, looked up on each call (nullptr when none is registered).
    MetricsPageController *controller() const;
    bool isEditorRole() const { return m_parameters.title.has_value(); }
    const QString &currentTitle() const { return m_currentTitle; }
    bool hideHeader() const { return m_hideHeader; }
    bool showTitleField() const { return !m_hideHeader; }
    bool isMobileLayout() const { return m_mobile; }
    // What "Save" hands to the save handler.
    MetricsPageSaveResult saveResult() const;

    // The shown cards in page order, and the one of a graph.
    QList<DataGraphWithControlButtons *> graphCards() const;
    DataGraphWithControlButtons *graphCard(const QString &graphId) const;
    GraphWithControlButtonsController *toolbarController(const QString &graphId) const;
    QWidget *graphsArea() const { return m_graphsArea; }
    QWidget *actionsRow() const { return m_actions; }
    QWidget *headerBar() const { return m_header; }
    QWidget *chatPanel() const { return m_chatPanel; }
    // The chat panel's width once its animation ends.
    int chatPanelTargetWidth() const;
    ZavorizDropdownButton *savedViewSelector() const { return m_viewSelector; }
    ZavorizWidgetTimeRangePicker *timeRangePicker() const { return m_picker; }
    ZavorizSaveableTextField *titleField() const { return m_titleField; }
    ZavorizCheckbox *showTitleCheckbox() const { return m_showTitle; }
    // A page action by its object name ("chatButton", "addGraphButton", "deleteViewButton",
    // "saveViewButton", "updateViewButton", "layoutToggle", "saveWidgetButton").
    KitButton *action(const QString &name) const;

    void setParameters(Parameters parameters);
    // The page's actions, as its controls run them.
    void save();
    void setShowTitle(bool show);
    void chooseSavedView(const QString &name);   // empty: "Current View"
    void openSaveViewDialog();
    void openDeleteViewDialog();
    void updateSelectedView();
    void openAddToDashboard(const QString &graphId);
    void refreshKitStyle() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct GraphItem;

    void buildLayout();
    void renderHeader();
    void renderActions();
    void renderPicker();
    void renderGraphs(bool relayout);
    void renderGraphData(const QString &graphId);
    void renderChatPanel(bool animate);
    void updateGridWidths();
    void fadeInGraphs();
    QWidget *makeTitleField();
    // A new item's own toolbar controller starts on the working filters carried over from the
    // item it replaces (a layout switch), or on the graph's filters when there was none.
    std::unique_ptr<GraphItem> makeItem(const QString &graphId,
                                        const ZavorizFilters *carriedFilters = nullptr);
    void dropItem(std::unique_ptr<GraphItem> item);
    void dropAllItems();

    Parameters m_parameters;
    ServiceRegistry &m_registry;
    QPointer<MetricsPageController> m_watched;   // the controller whose signals are connected
    QString m_currentTitle;
    bool m_hideHeader = false;
    bool m_mobile = false;
    bool m_grid = false;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_chatPanel = nullptr;
    QWidget *m_chat = nullptr; // the chat inside the panel, once it has opened
    QWidget *m_chatContent = nullptr;
    QVariantAnimation *m_chatAnimation = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_actions = nullptr;
    FlowLayout *m_actionsFlow = nullptr;
    QWidget *m_graphsArea = nullptr;
    std::map<QString, std::unique_ptr<GraphItem>> m_items;
    ZavorizDropdownButton *m_viewSelector = nullptr;
    ZavorizWidgetTimeRangePicker *m_picker = nullptr;
    ZavorizSaveableTextField *m_titleField = nullptr;
    ZavorizCheckbox *m_showTitle = nullptr;
};

// The metrics explorer page of the main navigation: the page above without parameters, over
// the application's registry.
QWidget *makeMetricsExplorerPage(ServiceRegistry &registry);

}  // namespace zavoriz
