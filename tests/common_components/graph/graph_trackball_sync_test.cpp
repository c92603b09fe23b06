// The trackball synchronisation of a page's graphs with small recording charts: a graph whose
// pixel conversion fails is logged by its key and the other graphs still follow.
#include "common_components/graph/chart/graph_trackball_sync.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <stdexcept>

namespace zavoriz {
namespace {

// A chart that records where its trackball was shown; `broken` makes its conversions fail.
class RecordingChart final : public QObject, public ChartSeriesController, public ChartTrackball {
public:
    explicit RecordingChart(bool broken = false) : m_broken(broken) {}

    std::optional<QPointF> pointToPixel(double x, double y, const QString &, const QString &) const override
    {
        if (m_broken)
            throw std::runtime_error("chart not laid out");
        return QPointF(x, y);
    }
    std::optional<QPointF> pixelToPoint(QPointF pixel, const QString &, const QString &) const override { return pixel; }
    std::optional<QPointF> nearestPointPixel(double x) const override { return QPointF(x, 0); }
    void showTrackballAt(QPointF pixel) override { shown.push_back(pixel); }
    void hideTrackball() override { ++hidden; }

    std::vector<QPointF> shown;
    int hidden = 0;

private:
    bool m_broken = false;
};

TEST(GraphTrackballSync, AGraphThatCannotPlaceTheTrackballIsLoggedAndTheOthersFollow)
{
    GraphTrackballSync sync;
    RecordingChart leader, broken(true), follower;
    for (auto [key, chart] : {std::pair{"leader", &leader}, std::pair{"broken", &broken}, std::pair{"follower", &follower}}) {
        sync.addTrackball(QString::fromLatin1(key), chart, chart);
        sync.addChartController(QString::fromLatin1(key), chart, chart);
    }
    sync.handleChartTouchDown(QStringLiteral("leader"));
    ChartTrackballMove move;
    move.hasPoint = true;
    move.x = 3;
    move.y = 4;
    const zavoriz::testing::LogCapture log;
    QSignalSpy mirrored(&sync, &GraphTrackballSync::trackballsMirrored);
    sync.handleTrackballPositionChanging(QStringLiteral("leader"), move);
    ASSERT_TRUE(mirrored.wait(10000));
    EXPECT_TRUE(log.contains(QStringLiteral("Error synchronizing trackball for graph broken")))
        << log.messages().join('\n').toStdString();
    EXPECT_TRUE(broken.shown.empty());
    EXPECT_EQ(follower.shown, std::vector<QPointF>{QPointF(3, 4)});
    EXPECT_TRUE(leader.shown.empty());
}

}  // namespace
}  // namespace zavoriz
