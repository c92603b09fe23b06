/*
 * Checks the theme's dark and light state, its palette and fonts, and the restyling of controls. A
 * toggle on the controller passes through followThemeController to the application palette and on
 * to the widgets that implement KitControl. A second path restyles a watched control when its
 * window crosses the mobile width. The palette belongs to the whole application, so a theme set in
 * one test outlasts it.
 */
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_controller.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QSignalSpy>
#include <QWidget>

namespace zavoriz {
namespace {

TEST(ThemeController, StartsDarkAndToggles)
{
    ThemeController controller;
    EXPECT_TRUE(controller.isDarkMode());
    EXPECT_TRUE(isDarkTheme());
    QSignalSpy spy(&controller, &ThemeController::isDarkModeChanged);
    controller.toggleTheme();
    EXPECT_FALSE(controller.isDarkMode());
    EXPECT_FALSE(isDarkTheme());
    ASSERT_EQ(spy.count(), 1);
    // The controller is already light here, so setting the same value must not emit again and the
    // count stays at 1.
    controller.setDarkMode(false);
    EXPECT_EQ(spy.count(), 1);
    controller.toggleTheme();
    EXPECT_TRUE(isDarkTheme());
}

TEST(ApplicationTheme, AppliesTokensToThePalette)
{
    applyApplicationTheme(false);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(Qt::white));
    applyApplicationTheme(true);
    // The top byte of rgba() is the alpha, so 0xFF means the colour is opaque.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgba(), 0xFF09090Bu);
    EXPECT_EQ(currentTheme().card.rgba(), 0xFF191919u);
    EXPECT_EQ(lightThemeColors().error.rgba(), 0xFFE86548u);
    EXPECT_EQ(darkThemeColors().error.rgba(), 0xFFC84B31u);
}

TEST(ThemeFonts, LoadsInstalledFonts)
{
    ASSERT_TRUE(loadApplicationFonts());
    // QFontInfo reports the font really in use, so a substitute for a missing font shows up as
    // another family.
    EXPECT_EQ(QFontInfo(monoFont(12)).family(), monospaceFamily());
    EXPECT_TRUE(monospaceFamily().contains("JetBrains"));
    EXPECT_EQ(QFontInfo(iconFont(16)).family(), materialIconsFamily());
}

TEST(ApplicationTheme, MobileSizeFollowsTheWindow)
{
    QWidget window;
    // The child is never resized, so the answer can change between 849 and 850 only if the
    // window's width is measured.
    window.resize(849, 400);
    QWidget child(&window);
    EXPECT_TRUE(isMobileSize(&child));
    window.resize(850, 400);
    EXPECT_FALSE(isMobileSize(&child));
}

class CountingControl final : public QWidget, public KitControl {
public:
    using QWidget::QWidget;
    void refreshKitStyle() override { ++refreshes; }
    int refreshes = 0;
};

TEST(ApplicationTheme, FollowsTheControllerAndRestylesKitControls)
{
    ThemeController controller;
    followThemeController(controller);
    QWidget window;
    window.resize(1000, 400);
    auto *control = new CountingControl(&window);
    window.show();
    // Taken after show(), so refreshes made while showing do not count towards the toggle.
    const int before = control->refreshes;
    controller.toggleTheme();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_GT(control->refreshes, before);
    controller.toggleTheme();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgba(), 0xFF09090Bu);
}

TEST(ApplicationTheme, CrossingTheMobileWidthRestylesOnlyThen)
{
    QWidget window;
    window.resize(1000, 400);
    auto *control = new CountingControl(&window);
    window.show();
    watchWindowSize(control);
    const int before = control->refreshes;
    // From 1000 to 900 the window stays on the wide side, so nothing is restyled. The step to 849
    // crosses the limit and adds one refresh, and the step back to 850 adds the second.
    window.resize(900, 400);
    QApplication::processEvents();
    EXPECT_EQ(control->refreshes, before);
    window.resize(849, 400);
    QApplication::processEvents();
    EXPECT_EQ(control->refreshes, before + 1);
    window.resize(850, 400);
    QApplication::processEvents();
    EXPECT_EQ(control->refreshes, before + 2);
}

}  // namespace
}  // namespace zavoriz
