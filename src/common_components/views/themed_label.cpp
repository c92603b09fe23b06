#include "common_components/views/themed_label.h"

#include <QPalette>

namespace zavoriz {

ThemedLabel::ThemedLabel(const QString &text, Color color, QWidget *parent) : QLabel(text, parent), m_color(std::move(color))
{
    refreshKitStyle();
}

ThemedLabel *ThemedLabel::onSurface(const QString &text, double opacity, QWidget *parent)
{
    return new ThemedLabel(text, [opacity](const ThemeColors &theme) { return withOpacity(theme.onSurface, opacity); }, parent);
}

void ThemedLabel::refreshKitStyle()
{
    if (!m_color)
        return;
    // The palette's text colour, not a style sheet: a label with a style sheet of its own fills
    // its background (as the content of a scroll area does) with the application's colour
    // instead of its parent's.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, m_color(currentTheme()));
    setPalette(palette);
}

} // namespace zavoriz

#include "moc_themed_label.cpp"
