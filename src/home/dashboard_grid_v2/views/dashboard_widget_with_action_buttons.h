#pragma once

#include "common_components/theme/views/application_theme.h"
#include "core/zavoriz_widget.h"

#include <QWidget>

#include <functional>
#include <vector>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace zavoriz {

class HomePageController;
class KitButton;
class ZavorizWidgetWidget;

// What a grid item asks of its page.
struct DashboardWidgetCallbacks {
    std::function<void(const ZavorizWidget &)> edit;
    std::function<void(const ZavorizWidget &)> fullScreen;
    std::function<void(const ZavorizWidget &)> exportWidget;
};

// A grid item: the widget host in a frame with rounded corners whose 2-wide border is white
// while the item is long-pressed or its widget is open in the edit panel, and a bar of action
// buttons in its top right corner (refresh, edit, full screen for graphs, lists and maps,
// export, copy except on a mobile-size window, remove), beside the widget's own buttons there,
// shown while the pointer is over the item (not on a narrow window), while it is long-pressed,
// and always in edit mode. UI thread.
class DashboardWidgetWithActionButtons final : public QWidget, public KitControl {
    Q_OBJECT
public:
    DashboardWidgetWithActionButtons(const ZavorizWidget &widget, HomePageController &controller,
                                     DashboardWidgetCallbacks callbacks, QWidget *parent = nullptr);

    const ZavorizWidget &widget() const { return m_widget; }
    // The record as saved since the item was made, its place and size unchanged (the grid keeps
    // such items): the buttons act on it.
    void setWidget(const ZavorizWidget &widget);
    // Whether the bar is shown or fading in (false while it fades out).
    bool isActionBarShown() const;
    bool isHighlighted() const;
    QWidget *actionBar() const { return m_bar; }
    QPropertyAnimation *actionBarFade() const { return m_barFade; }
    QStringList actionTooltips() const;

    void refreshKitStyle() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildBar();
    void render();
    void setBarShown(bool shown);
    // The bar's top left corner for a bar ending at `right`: left of the widget's own buttons,
    // or below them where the item is too narrow for it to stand beside them.
    QPoint barClearOfOwnButtons(int right) const;

    ZavorizWidget m_widget;
    HomePageController &m_controller;
    DashboardWidgetCallbacks m_callbacks;
    ZavorizWidgetWidget *m_host = nullptr;
    QWidget *m_bar = nullptr;
    QGraphicsOpacityEffect *m_barOpacity = nullptr;
    QPropertyAnimation *m_barFade = nullptr;
    bool m_barShown = false;
    int m_barAlpha = -1;
    std::vector<KitButton *> m_buttons;   // in the bar's order
    KitButton *m_copyButton = nullptr;    // hidden on a mobile-size window
    bool m_mobile = false;
    bool m_hovered = false;
    bool m_pressed = false;
    qint64 m_pressStart = 0; // when the item itself saw the press; 0 when none is open
};

}  // namespace zavoriz
