#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QColor>
#include <QList>
#include <QScrollArea>

class QTimer;
class QVariantAnimation;
class QVBoxLayout;

namespace zavoriz {

// The scrolling frame of every mobile settings page: the sections and gaps from top to bottom
// with 16 above and below, on black (dark theme) or 0xFFF2F2F7 (light), with a thin scroll bar
// shown only around scrolling: it fades in over 250 ms and out again from 1200 ms after the
// scrolling stopped. UI thread.
class IosSettingsScrollView final : public QScrollArea, public KitControl {
    Q_OBJECT
public:
    static constexpr int fadeMs = 250;
    static constexpr int hideAfterMs = 1200;

    explicit IosSettingsScrollView(const QList<QWidget *> &children = {}, QWidget *parent = nullptr);

    // How visible the scroll bar's thumb is, 0 (hidden) to 1.
    double scrollBarOpacity() const { return m_barOpacity; }

    // The background of the mobile settings pages in the current theme.
    static QColor background();

    void addChild(QWidget *child);
    void addGap(int height);
    // Replaces every child (the old ones are deleted later).
    void setChildren(const QList<QWidget *> &children);

    void refreshKitStyle() override;

private:
    void onScrolled();
    void fadeTo(double opacity);
    void styleScrollBar();

    QWidget *m_content;
    QVBoxLayout *m_column;
    QVariantAnimation *m_fade = nullptr;
    QTimer *m_hide = nullptr;
    double m_barOpacity = 0;
};

} // namespace zavoriz
