#pragma once

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/views/application_theme.h"

#include <QLabel>
#include <QPalette>

#include <functional>
#include <utility>

namespace zavoriz {

// A plain Qt widget that re-applies its colours (style sheet, palette) whenever the kit restyles:
// on every theme switch and when its window crosses the mobile-size width. The restyle function
// runs once at construction time too. UI thread.
template <typename Widget>
class KitThemed final : public Widget, public KitControl {
public:
    template <typename... Args>
    explicit KitThemed(std::function<void(Widget *)> restyle, Args &&...args)
        : Widget(std::forward<Args>(args)...), m_restyle(std::move(restyle))
    {
        refreshKitStyle();
    }

    void refreshKitStyle() override
    {
        if (m_restyle)
            m_restyle(this);
    }

private:
    std::function<void(Widget *)> m_restyle;
};

// A label in the theme's text colour at the opacity, again at every theme switch. The colour is
// the palette's, not a style sheet's: a label with a style sheet of its own fills its background
// (as the content of a scroll area does) with the application's colour instead of its parent's.
inline KitThemed<QLabel> *onSurfaceLabel(const QString &text, double opacity = 1.0, QWidget *parent = nullptr)
{
    return new KitThemed<QLabel>(
        [opacity](QLabel *label) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, withOpacity(currentTheme().onSurface, opacity));
            label->setPalette(palette);
        },
        text, parent);
}

}  // namespace zavoriz
