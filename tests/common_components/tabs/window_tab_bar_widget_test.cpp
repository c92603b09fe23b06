/*
 * Checks how the tab bar follows the window manager: when it shows, which tab is highlighted, how
 * long titles are cut and what a narrow window does to it. TabBarHost places the bar in a window
 * that never reaches the screen and builds it on a real manager. The tests open and hide windows
 * through that manager, let pending events run, and then read the bar's height, tooltips and drawn
 * pixels.
 */
#include "common_components/tabs/views/window_tab_bar_widget.h"

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/window/zavoriz_window_manager_controller.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QVBoxLayout>

#include <memory>

namespace zavoriz {
namespace {

// A tab bar in a desktop-size (or phone-size) window over a real window manager.
struct TabBarHost {
    // Declared before `window`, so it is destroyed after it: the bar dies with the window while
    // the manager it was built with still exists.
    ZavorizWindowManagerController windows;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Owned by `window` through the layout, so it must not be deleted here.
    WindowTabBarWidget *bar = nullptr;

    explicit TabBarHost(int width)
    {
        // Lets isVisible() turn true without anything appearing on the desktop.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(width, 300);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        windows.setMainSize(QSizeF(width, 300));
        bar = new WindowTabBarWidget(windows);
        layout->addWidget(bar);
        layout->addStretch(1);
        window->show();
        QApplication::processEvents();
    }
    QString open(const QString &title)
    {
        const QString id = windows.openInDetailView(new QWidget, title);
        QApplication::processEvents();
        return id;
    }
    // Null when there is no tab at that index, so check the count or the pointer before using it.
    QWidget *tab(int index) const { return bar->tabWidgets().value(index); }
    // Whether the tab draws a border: its left edge, half-way down, differs from its inside.
    bool hasBorder(int index) const
    {
        const QImage image = tab(index)->grab().toImage();
        const int y = image.height() / 2;
        return image.pixelColor(0, y) != image.pixelColor(3, y);
    }
};

TEST(WindowTabBar, TakesNoRoomWithoutWindowsAndAppearsWithTheFirst)
{
    TabBarHost host(1200);
    EXPECT_EQ(host.bar->height(), 0);
    EXPECT_FALSE(host.bar->isVisible());
    host.open(QStringLiteral("Session"));
    EXPECT_TRUE(host.bar->isVisible());
    EXPECT_EQ(host.bar->height(), WindowTabBarWidget::kHeight);
}

TEST(WindowTabBar, AHiddenActiveWindowKeepsTheHighlightUntilAnotherOpens)
{
    TabBarHost host(1200);
    host.open(QStringLiteral("Session"));
    ASSERT_EQ(host.bar->tabWidgets().size(), 1);
    EXPECT_EQ(host.tab(0)->toolTip(), QStringLiteral("Visible (active)"));
    host.windows.hideDetailViewWindow(0);
    QApplication::processEvents();
    // The tooltip follows the window's state at once, while the border stays until another window
    // takes over.
    EXPECT_EQ(host.tab(0)->toolTip(), QStringLiteral("Hidden"));
    EXPECT_TRUE(host.hasBorder(0));
    host.open(QStringLiteral("Sleep"));
    ASSERT_EQ(host.bar->tabWidgets().size(), 2);
    EXPECT_EQ(host.tab(0)->toolTip(), QStringLiteral("Hidden"));
    EXPECT_FALSE(host.hasBorder(0));
    EXPECT_EQ(host.tab(1)->toolTip(), QStringLiteral("Visible (active)"));
    EXPECT_TRUE(host.hasBorder(1));
}

TEST(WindowTabBar, ALongTitleIsCutAndTheCloseButtonStays)
{
    TabBarHost host(1200);
    host.open(QString(80, QLatin1Char('W')));
    QWidget *tab = host.tab(0);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->width(), 220);
    const QList<KitButton *> buttons = tab->findChildren<KitButton *>();
    ASSERT_EQ(buttons.size(), 1);
    KitButton *close = buttons.front();
    EXPECT_TRUE(close->isVisible());
    // QRect::right() is left + width - 1, so the last column inside a 220 wide tab is 219.
    EXPECT_LE(close->geometry().right(), tab->width() - 1);
}

TEST(WindowTabBar, APhoneSizeWindowShowsNoTabsAndADesktopSizeOneShowsThemAgain)
{
    TabBarHost host(1200);
    host.open(QStringLiteral("Session"));
    ASSERT_TRUE(host.bar->isVisible());
    // Only the widget shrinks; the manager keeps its window, which is why one tab comes back below
    // without opening anything again.
    host.window->resize(700, 300);
    QApplication::processEvents();
    EXPECT_FALSE(host.bar->isVisible());
    EXPECT_EQ(host.bar->height(), 0);
    host.window->resize(1200, 300);
    QApplication::processEvents();
    EXPECT_TRUE(host.bar->isVisible());
    EXPECT_EQ(host.bar->height(), WindowTabBarWidget::kHeight);
    EXPECT_EQ(host.bar->tabWidgets().size(), 1);
}

} // namespace
} // namespace zavoriz
