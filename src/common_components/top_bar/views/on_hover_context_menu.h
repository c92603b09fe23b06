#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QPointer>
#include <QWidget>

class QTimer;
class QVariantAnimation;

namespace zavoriz {

class SyncProgressSource;

// The synchronisation indicator of the top bar: nothing while no synchronisation runs; while
// one runs a small spinning badge, and while the pointer is on it a card with the progress of
// each integration. Follows the registered SyncProgressSource (absent without one). UI thread.
class OnHoverContextMenu final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit OnHoverContextMenu(SyncProgressSource *source, QWidget *parent = nullptr);
    ~OnHoverContextMenu() override;

    // The distance of the card's right edge from the badge's right edge for a window width.
    static double calculateTooltipPosition(double windowWidth);

    bool isCardShown() const { return m_cardShown; }
    QWidget *card() const { return m_card; }
    // How the shown card is drawn now: its opacity (0 to 1) and its scale (0.9 to 1).
    double cardOpacity() const;
    double cardScale() const;
    // The shown card's box (without its shadow) in the window's coordinates; empty without one.
    QRect cardBox() const;
    QVariantAnimation *animation() const { return m_animation; }
    void showTooltip();
    void hideTooltip();

    QSize sizeHint() const override;
    void refreshKitStyle() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void render();
    void placeCard();

    QPointer<SyncProgressSource> m_source;
    bool m_cardShown = false;
    QPointer<QWidget> m_card;
    QVariantAnimation *m_animation = nullptr;
    QTimer *m_spin = nullptr;
    int m_angle = 0;
};

} // namespace zavoriz
