/*
 * Puts sidebar items, groups and a whole sidebar in a hidden window and checks their colours,
 * positions and folding. An item or group on its own takes its style from the theme, while one
 * inside a sidebar takes the style handed down to it. Positions are valid once the layout has run,
 * so events are processed after the views are added. The children are plain labels of a fixed
 * height, so the expected sizes can be added up by hand.
 */
#include "common_components/sidebar/views/sidebar.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/views/application_theme.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace zavoriz {
namespace {

// A desktop-size window that the views under test live in.
struct Host {
    // The window owns its layout and the views added to it, which is why the tests create views
    // with plain new and never delete them. It has to be declared before the layout, whose
    // initialiser uses it.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QVBoxLayout *layout = new QVBoxLayout(window.get());

    Host()
    {
        // The window counts as shown, so layouts run and isVisible() can be true, but nothing
        // appears on the screen.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(400, 600);
        // Without margins, positions are not shifted by the window and come from the views' own
        // padding.
        layout->setContentsMargins(0, 0, 0, 0);
        window->show();
    }
    // Ends each test that uses the host in the dark theme, even if an assertion returned early.
    ~Host() { applyApplicationTheme(true); }
};

// The fixed height of 20 is the 20 in the sums of the tests below.
QWidget *child(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFixedHeight(20);
    return label;
}

// The colour of the row's background just inside its left padding, clear of icon and label.
QColor rowBackground(FSidebarItem *item)
{
    // The sample is taken 5 pixels from the left at half height, so the row's left padding must be
    // wider than that.
    const QImage image = item->row()->grab().toImage();
    return image.pixelColor(5, image.height() / 2);
}

TEST(SidebarItem, OutsideAnySidebarTakesTheThemeDefaultsInBothThemes)
{
    for (bool dark : {false, true}) {
        // Applied before the items are made, so that they take their defaults from this theme.
        applyApplicationTheme(dark);
        Host host;
        auto *selected =
            new FSidebarItem({.icon = QChar(0xe88a), .label = QStringLiteral("Home"), .selected = true});
        auto *plain = new FSidebarItem({.icon = QChar(0xe88a), .label = QStringLiteral("Sleep")});
        host.layout->addWidget(selected);
        host.layout->addWidget(plain);
        host.layout->addStretch(1);
        QApplication::processEvents();
        const ThemeColors &t = currentTheme();
        // The theme has no primary container: the primary colour and the text on it stand in.
        EXPECT_EQ(rowBackground(selected).rgb(), t.primary.rgb()) << (dark ? "dark" : "light");
        // One style answers for both items: it picks colour and font from the states passed in, so
        // the plain row can be checked with it too.
        const FSidebarItemStyle style = selected->itemStyle();
        EXPECT_EQ(style.textColor(selected->states()), t.onPrimary) << (dark ? "dark" : "light");
        EXPECT_EQ(style.iconStyle(selected->states()).color, t.onPrimary) << (dark ? "dark" : "light");
        EXPECT_EQ(style.textFont(selected->states()).weight(), 600);
        EXPECT_EQ(style.textFont(plain->states()).weight(), 400);
        EXPECT_EQ(style.textColor(plain->states()), t.onSurface);

        // Hovering keeps the selected background; a plain row takes the hover wash.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        // The enter events are sent directly, with no real pointer, and are handled before
        // sendEvent() returns, so the hover state can be read at once.
        QApplication::sendEvent(selected->row(), &enter);
        QApplication::sendEvent(plain->row(), &enter);
        ASSERT_TRUE(selected->isHovered());
        EXPECT_EQ(rowBackground(selected).rgb(), t.primary.rgb());
        // Read from the style and not from a pixel: the wash is mostly transparent, so a grabbed
        // pixel would show it mixed with what lies behind.
        EXPECT_EQ(style.backgroundColor(plain->states()), withOpacity(t.onSurface, 0.08));
    }
}

TEST(SidebarItem, ChildrenFollowTheSpacingAndIndentOfTheStyle)
{
    Host host;
    // Starts from the theme and changes two measures to values that can be recognised in the
    // result.
    FSidebarItemStyle style = FSidebarItemStyle::fromTheme();
    style.childrenSpacing = 6;
    style.childrenPadding = QMargins(20, 0, 0, 0);
    QWidget *first = child(QStringLiteral("Sessions"));
    QWidget *second = child(QStringLiteral("Map"));
    auto *item = new FSidebarItem({.icon = QChar(0xe88a),
                                   .label = QStringLiteral("Explore"),
                                   .initiallyUnfolded = true,
                                   .children = {first, second},
                                   .style = style});
    host.layout->addWidget(item);
    host.layout->addStretch(1);
    QApplication::processEvents();
    EXPECT_EQ(first->x(), 20);
    EXPECT_EQ(second->y() - first->geometry().bottom() - 1, 6);
    // The spacing follows each child, the last one included: 20 + 6 + 20 + 6 = 52.
    EXPECT_EQ(item->childrenBox()->height(), 20 + 6 + 20 + 6);
}

TEST(SidebarGroup, PutsTwoPixelsAboveTheFirstItemAndAfterEachItem)
{
    Host host;
    QWidget *first = child(QStringLiteral("Home"));
    QWidget *second = child(QStringLiteral("Sleep"));
    auto *group = new FSidebarGroup({first, second});
    host.layout->addWidget(group);
    host.layout->addStretch(1);
    QApplication::processEvents();
    // 16 is the group's own left padding, as the host adds none. The second item starts at 2 + 20
    // + 2 = 24, and the whole group is 70 high.
    EXPECT_EQ(first->x(), 16);
    EXPECT_EQ(first->y(), 2);
    EXPECT_EQ(second->y(), 2 + 20 + 2);
    // Each item is followed by 2, the column by 24.
    EXPECT_EQ(group->sizeHint().height(), 2 + 20 + 2 + 20 + 2 + 24);
}

// Asking for an unfolded start has no effect without children: no box is made for them, and the
// item stays folded before and after a tap.
TEST(SidebarItem, EmptyChildrenMakeALeafThatOnlyCallsItsHandler)
{
    Host host;
    int pressed = 0;
    auto *item = new FSidebarItem({.icon = QChar(0xe88a),
                                   .label = QStringLiteral("Home"),
                                   .initiallyUnfolded = true,
                                   .onPress = [&] { ++pressed; },
                                   .children = {}});
    host.layout->addWidget(item);
    QApplication::processEvents();
    EXPECT_FALSE(item->hasChildren());
    EXPECT_EQ(item->childrenBox(), nullptr);
    EXPECT_FALSE(item->isUnfolded());
    item->tap();
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(item->isUnfolded());
}

TEST(SidebarItem, InitiallyUnfoldedShowsItsChildrenWholeAndATapFoldsAndCallsTheHandler)
{
    Host host;
    int pressed = 0;
    QWidget *first = child(QStringLiteral("Sessions"));
    auto *item = new FSidebarItem({.icon = QChar(0xe88a),
                                   .label = QStringLiteral("Explore"),
                                   .initiallyUnfolded = true,
                                   .onPress = [&] { ++pressed; },
                                   .children = {first}});
    host.layout->addWidget(item);
    host.layout->addStretch(1);
    QApplication::processEvents();
    // The item starts fully open, with no animation to wait for.
    EXPECT_EQ(item->unfoldValue(), 1.0);
    EXPECT_EQ(item->childrenBox()->height(), item->childrenBox()->sizeHint().height());
    EXPECT_TRUE(first->isVisible());

    // isUnfolded() changes with the click, while unfoldValue() moves there over time. The first
    // can be checked at once; the second has to be waited for, up to five seconds.
    QTest::mouseClick(item->row(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(item->isUnfolded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->unfoldValue() == 0.0; }, 5000));
    // Once fully folded, the box is hidden and not merely given no height.
    EXPECT_FALSE(item->childrenBox()->isVisible());

    // The handler runs on unfolding as well as on folding, so the count goes to 2.
    QTest::mouseClick(item->row(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(pressed, 2);
    EXPECT_TRUE(item->isUnfolded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->unfoldValue() == 1.0; }, 5000));
    EXPECT_TRUE(first->isVisible());
}

// The group and the items are made before the sidebar that holds them; they take its styles once
// they are in it.
TEST(Sidebar, HandsItsGroupAndItemStylesDownToWhatItHolds)
{
    Host host;
    FSidebarStyle style = FSidebarStyle::fromTheme();
    style.groupStyle.padding = QMargins(30, 0, 30, 0);
    style.groupStyle.itemSpacing = 5;
    // Nested two levels down: the sidebar's style holds the group's, which holds the item's. This
    // value has to pass through both to reach the children.
    style.groupStyle.itemStyle.childrenSpacing = 7;
    QWidget *first = child(QStringLiteral("Sessions"));
    QWidget *second = child(QStringLiteral("Map"));
    // No style is given here, so the item is free to take the sidebar's.
    auto *item = new FSidebarItem({.icon = QChar(0xe88a),
                                   .label = QStringLiteral("Explore"),
                                   .initiallyUnfolded = true,
                                   .children = {first, second}});
    QWidget *leaf = child(QStringLiteral("Home"));
    auto *group = new FSidebarGroup({item, leaf});
    auto *sidebar = new FSidebar(style, nullptr, {group}, nullptr, 250);
    host.layout->addWidget(sidebar);
    // The group lays itself out again once it has read the sidebar's style.
    EXPECT_TRUE(QTest::qWaitFor([&] { return item->x() == 30; }, 5000)) << item->x();
    // 5 between the items of the group and 7 between the children of the item: different numbers,
    // so a mix-up of the two levels would show. The children's box is 20 + 7 + 20 + 7 = 54 high.
    EXPECT_EQ(leaf->y() - item->geometry().bottom() - 1, 5);
    EXPECT_EQ(second->y() - first->geometry().bottom() - 1, 7);
    EXPECT_EQ(item->childrenBox()->height(), 20 + 7 + 20 + 7);
}

} // namespace
} // namespace zavoriz
