/*
 * Switches the shared theme flag along with its own and signals real changes only.
 */
#include "common_components/theme/theme_controller.h"

#include "common_components/theme/theme_colors.h"

namespace zavoriz {

ThemeController::ThemeController(QObject *parent) : QObject(parent)
{
    setDarkTheme(true);
}

void ThemeController::toggleTheme()
{
    setDarkMode(!m_isDarkMode);
}

void ThemeController::setDarkMode(bool dark)
{
    if (dark == m_isDarkMode)
        return;
    m_isDarkMode = dark;
    // Comes before the signal, so slots that read currentTheme() already get the new palette.
    setDarkTheme(dark);
    emit isDarkModeChanged(dark);
}

} // namespace zavoriz

#include "moc_theme_controller.cpp"
