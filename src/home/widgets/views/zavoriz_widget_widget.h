#pragma once

#include "common_components/theme/views/application_theme.h"
#include "core/zavoriz_widget.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QVBoxLayout;

namespace zavoriz {

class ElidingLabel;

class AbstractZavorizWidgetController;

// The view of one widget record by its kind (the kind table's view), registering the kind's
// controller under the widget's id first when none is. Kinds that no feature provides yet show
// a quiet placeholder. UI thread.
class ZavorizWidgetContent final : public QWidget {
    Q_OBJECT
public:
    ZavorizWidgetContent(const ZavorizWidget &widget, bool isFullScreen, QWidget *parent = nullptr);

    // The kind's view (nullptr while none is provided).
    QWidget *kindView() const { return m_view; }

private:
    QWidget *m_view = nullptr;
};

// One dashboard widget as a card with its title over its content; the kinds without a
// controller show their content alone, a drag target nothing. The title follows the
// controller's record; its size, the spacing and the separator follow the height granted
// (short under 200, tiny under 120, where the title shows only as an overlay while the
// pointer is over the card). UI thread.
class ZavorizWidgetWidget final : public QWidget, public KitControl {
    Q_OBJECT
public:
    ZavorizWidgetWidget(const ZavorizWidget &widget, bool isFullScreen, QWidget *parent = nullptr);

    bool hasCard() const { return m_card; }
    bool isTitleShown() const;
    // Whether the overlay title is shown or fading in (false while it fades out).
    bool isOverlayShown() const;
    // The overlay title's fade, and the blurred picture of the card behind it.
    QPropertyAnimation *overlayFade() const { return m_overlayFade; }
    QLabel *overlayBackdrop() const { return m_overlayBehind; }
    QWidget *overlay() const { return m_overlay; }
    QWidget *separator() const { return m_separator; }
    int spacing() const { return m_spacing; }
    int titlePixelSize() const { return m_titleSize; }
    int cardMargin() const { return m_margin; }
    QWidget *content() const { return m_content; }

    // Where something laid over the card's top right begins, in the card's coordinates (the
    // grid item's action bar while it shows), or none. The overlay title ends before it; where
    // that leaves no room to read the name, the overlay gives way and the card's tooltip gives
    // the name instead.
    void setOverlayTitleLimit(std::optional<int> left);

    void refreshKitStyle() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void applyHeight();
    void updateTitle();
    void setOverlayShown(bool shown);

    ZavorizWidget m_widget;
    QPointer<AbstractZavorizWidgetController> m_controller;
    bool m_card = false;
    bool m_hovered = false;
    QVBoxLayout *m_column = nullptr;
    ElidingLabel *m_title = nullptr;
    QWidget *m_separator = nullptr;
    QWidget *m_overlay = nullptr;
    QLabel *m_overlayBehind = nullptr; // what the overlay covers, blurred
    QLabel *m_overlayText = nullptr;
    QGraphicsOpacityEffect *m_overlayOpacity = nullptr;
    QPropertyAnimation *m_overlayFade = nullptr;
    bool m_overlayShown = false;
    std::optional<int> m_overlayLimit;
    bool m_overlayFits = true;
    QWidget *m_content = nullptr;
    int m_spacing = 8;
    int m_titleSize = 18;
    int m_margin = 4;
};

} // namespace zavoriz
