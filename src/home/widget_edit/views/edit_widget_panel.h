#pragma once

#include "core/value.h"
#include "core/zavoriz_widget.h"

#include <QString>
#include <QList>
#include <QWidget>

#include <functional>

namespace zavoriz {

class HomePageController;
class ZavorizTabs;

// Edits one dashboard widget that is not a graph: "Manual Edit" shows the editor of its kind
// (from the widget-kind table; "Can't edit this widget" for kinds without one), "AI Chat" an
// embedded assistant chat whose "accept_change" applies the proposed widget. Both pages stay
// alive while the other shows. The editors save through HomePageController::modifyWidget; the
// panel has no save button. UI thread.
class EditWidgetPanel final : public QWidget {
    Q_OBJECT
public:
    // The chat of the "AI Chat" tab, made by the assistant chat (which registers it); `accept`
    // takes the map of a widget the assistant proposed.
    using ChatFactory =
        std::function<QWidget *(const ZavorizWidget &widget, std::function<void(const Value &)> accept)>;
    static void setChatFactory(ChatFactory factory);

    EditWidgetPanel(HomePageController &controller, ZavorizWidget widget, QString dashboard,
                    std::function<void()> onClose, bool showHeader = true, QWidget *parent = nullptr);

    const ZavorizWidget &widget() const { return m_widget; }
    ZavorizTabs *tabs() const { return m_tabs; }
    QWidget *manualEditor() const { return m_editor; }

    // Applies a proposal of the chat: read as a widget, it keeps the edited widget's id, goes to
    // the widget's controller and is saved; "Widget updated successfully" after the save. A map
    // that does not read as a widget changes nothing.
    void acceptChange(const Value &widgetMap);

    // Where the athlete was: the tab shown and the scroll positions of the editor's columns.
    // A panel built again over the changed record takes them over, so a change does not throw
    // the editor back to its top under the pointer.
    struct ViewState {
        int tab = 0;
        QList<int> scrolls;
    };
    ViewState viewState() const;
    void restoreViewState(const ViewState &state);

private:
    HomePageController &m_controller;
    ZavorizWidget m_widget;
    QString m_dashboard;
    ZavorizTabs *m_tabs = nullptr;
    QWidget *m_editor = nullptr;
};

} // namespace zavoriz
