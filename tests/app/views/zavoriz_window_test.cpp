/*
 * Checks the main window's own rules without the rest of the application: its minimum size, empty
 * title, centred opening and the root view it shows.
 */
#include "app/views/zavoriz_window.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace zavoriz {
namespace {

TEST(ZavorizWindow, CannotShrinkBelowTheMinimumAndHasNoTitle)
{
    ZavorizWindow window;
    window.show();
    // Asks for less than the minimum: 400 by 300 has to come out as at least 1000 by 800.
    window.resize(400, 300);
    EXPECT_EQ(window.minimumSize(), QSize(1000, 800));
    EXPECT_GE(window.width(), 1000);
    EXPECT_GE(window.height(), 800);
    EXPECT_TRUE(window.windowTitle().isEmpty());
}

TEST(ZavorizWindow, OpensCentredOnTheScreen)
{
    ZavorizWindow window;
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QPoint centre = window.frameGeometry().center();
    const QPoint expected = screen->availableGeometry().center();
    // One pixel of slack covers the rounding of whole-number centres: QRect puts the centre of a
    // width of 1000 starting at 0 at 499.
    EXPECT_LE(std::abs(centre.x() - expected.x()), 1);
    EXPECT_LE(std::abs(centre.y() - expected.y()), 1);
}

TEST(ZavorizWindow, ShowsTheRootView)
{
    ZavorizWindow window;
    auto *root = new QLabel(QStringLiteral("root"));
    window.setRootView(root);
    EXPECT_EQ(window.centralWidget(), root);
    window.show();
    EXPECT_FALSE(testing::saveScreenshot(window, QStringLiteral("zavoriz_window")).isEmpty());
}

}  // namespace
}  // namespace zavoriz
