/*
 * Checks how a trail of latitude and longitude points is fitted into a small box, and when the
 * widget that draws it has to repaint. The point tests call crumbTrailPoints directly with a box
 * of 100 by 50, so the expected pixels can be worked out by hand; the later tests build the widget
 * itself. The last one saves pictures of a loop and of a trail without extent in both themes.
 */
#include "training/components/crumb_trail_map/views/crumb_trail_map.h"

#include "common_components/theme/views/application_theme.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QTest>

#include <cmath>

using namespace zavoriz;

namespace {

CrumbTrail trail(std::vector<std::pair<double, double>> points)
{
    // Each call makes a new shared list, so two trails with equal points are still different
    // objects.
    auto list = std::make_shared<std::vector<CrumbTrailLocation>>();
    for (const auto &[lat, lng] : points)
        list->push_back({lat, lng, {}});
    return list;
}

TEST(CrumbTrailMap, ARouteDueEastIsAHorizontalLineThroughTheMiddle)
{
    const auto points = crumbTrailPoints(*trail({{52, 13}, {52, 13.01}, {52, 13.02}}), {100, 50});
    for (const QPointF &p : points)
        EXPECT_DOUBLE_EQ(p.y(), 25);
    // The route fills 80 of the 100 pixels across, which leaves 10 on each side.
    EXPECT_NEAR(points.front().x(), 10, 1e-9);
    EXPECT_NEAR(points.back().x(), 90, 1e-9);
}

TEST(CrumbTrailMap, ATallRouteFillsEightyPercentOfTheHeightCentredAcross)
{
    // The latitude span is the larger one, so the height sets the scale: 0.8 of 50 is 40 pixels. y
    // grows downward, so the southern first point has the larger y.
    const auto points = crumbTrailPoints(*trail({{52, 13}, {52.02, 13.01}}), {100, 50});
    EXPECT_NEAR(points[0].y() - points[1].y(), 40, 1e-9);
    EXPECT_NEAR((points[0].x() + points[1].x()) / 2, 50, 1e-9);
    EXPECT_GT(points[1].x(), points[0].x()); // east to the right
}

TEST(CrumbTrailMap, CoincidingPointsSitInTheMiddle)
{
    // A span of zero gives no scale to compute, so the points must fall on the centre (50, 25).
    for (const QPointF &p : crumbTrailPoints(*trail({{52, 13}, {52, 13}}), {100, 50}))
        EXPECT_EQ(p, QPointF(50, 25));
    EXPECT_EQ(crumbTrailPoints(*trail({{1, 2}}), {100, 50}).front(), QPointF(50, 25));
}

TEST(CrumbTrailMap, RepaintsForAnotherListOrColourOnly)
{
    const CrumbTrail first = trail({{52, 13}, {52.01, 13.02}});
    CrumbTrailMap map(first, Qt::blue);
    EXPECT_FALSE(map.shouldRepaint(first, Qt::blue));
    EXPECT_TRUE(map.shouldRepaint(first, Qt::red));
    // Equal points in another list still ask for a repaint: the comparison goes by the list's
    // identity, not by its contents.
    EXPECT_TRUE(map.shouldRepaint(trail({{52, 13}, {52.01, 13.02}}), Qt::blue));
    CrumbTrailMap empty(trail({}), Qt::blue);
    EXPECT_EQ(empty.sizeHint(), QSize(0, 0));
}

TEST(CrumbTrailMap, Screenshot)
{
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        QWidget box;
        auto *row = new QHBoxLayout(&box);
        std::vector<std::pair<double, double>> loop;
        for (int i = 0; i <= 60; ++i)
            loop.push_back({52.5 + 0.01 * std::sin(i / 60.0 * 5), 13.4 + 0.02 * i / 60.0 + 0.003 * std::cos(i / 4.0)});
        for (const CrumbTrail &t : {trail(loop), trail({{52, 13}, {52, 13}})}) {
            auto *cell = new CrumbTrailMap(t, dark ? QColor(0xFF90CAF9u) : QColor(0xFF1565C0u), 1.5, &box);
            cell->setFixedSize(100, 50);
            row->addWidget(cell);
        }
        box.setStyleSheet(dark ? QStringLiteral("background: #121212;") : QStringLiteral("background: white;"));
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, 10000));
        zavoriz::testing::saveScreenshot(box, dark ? QStringLiteral("crumb_trail_map_preview_dark")
                                                   : QStringLiteral("crumb_trail_map_preview_light"));
    }
    applyApplicationTheme(true);
}

} // namespace
