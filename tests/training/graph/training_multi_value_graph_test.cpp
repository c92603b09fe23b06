#include "common_components/theme/color_rules.h"
#include "training/components/graph/views/training_multi_value_graph.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/graph/chart/graph_trackball_sync.h"
#include "common_components/graph/chart/views/chart_view.h"
#include "common_components/views/eliding_label.h"
#include "common_components/views/labeled_data.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/window/zavoriz_window_manager_controller.h"
#include "support/test_support.h"
#include "training/components/graph/views/training_session_samples_graph.h"
#include "training/components/views/training_graph_full_screen_dialog.h"
#include "training/components/zone_graph/views/time_in_zone_graph.h"
#include "training/details_view/training_session_details_controller.h"

#include "session_charts_fixture.h"

#include "support/log_capture.h"

#include "common_components/views/zavoriz_dialog.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QAbstractButton>
#include <QPointer>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace zavoriz;
using namespace zavoriz::testing_charts;
using zavoriz::testing::saveScreenshot;

namespace {

QFuture<AthleteSettings> defaultAthlete()
{
    QPromise<AthleteSettings> promise;
    promise.start();
    promise.addResult(AthleteSettings::defaultSettings());
    promise.finish();
    return promise.future();
}

QDateTime mayFirstAt(int h, int m, int s = 0)
{
    return QDateTime(QDate(2024, 5, 1), QTime(h, m, s), Qt::LocalTime);
}

void settle(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class SessionSampleChart : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        applyApplicationTheme(dark());
        controller = std::make_unique<TrainingSessionDetailsController>(runningSession(), defaultAthlete);
        controller->onInit();
        settle();
    }
    void TearDown() override
    {
        graph.reset();
        applyApplicationTheme(true);
    }
    bool dark() const { return GetParam(); }
    QString shot(const char *view) const
    {
        return QStringLiteral("session_charts_%1_%2").arg(QLatin1String(view), dark() ? "dark" : "light");
    }

    TrainingMultiValueGraph &open(int width = 1200, std::optional<bool> mobile = std::nullopt)
    {
        TrainingMultiValueGraph::Options options;
        options.graphId = QStringLiteral("run-1");
        options.mobile = mobile;
        options.onFullScreen = [] {};
        graph = std::make_unique<TrainingMultiValueGraph>(*controller, options);
        graph->resize(width, 520);
        graph->show();
        settle(); // the default selection runs after the first frame
        graph->adjustSize();
        graph->resize(width, graph->sizeHint().height());
        settle();
        return *graph;
    }

    // Where the chart draws a time, in its plot's pixels (half way up): a press there must
    // select that time, whatever room the axis labels take.
    QPoint pointAt(const QDateTime &time)
    {
        ChartView *chart = graph->chart(QStringLiteral("run-1"));
        const auto pixel = chart->pointToPixel(double(time.toMSecsSinceEpoch()), 0);
        EXPECT_TRUE(pixel.has_value());
        return QPoint(int(std::round(pixel ? pixel->x() : 0)), chart->plotWidget()->height() / 2);
    }

    std::unique_ptr<TrainingSessionDetailsController> controller;
    std::unique_ptr<TrainingMultiValueGraph> graph;
};

} // namespace

TEST_P(SessionSampleChart, ShowsHeartRateAndSpeedOnTheRightByDefault)
{
    TrainingMultiValueGraph &chart = open();
    EXPECT_EQ(controller->hiddenVariables(), (QStringList{"pace", "distance", "altitude"}));
    EXPECT_EQ(axisSideOf(chart.axisSides(), "speed"), YAxisSide::Right);
    EXPECT_EQ(chart.chartAreaHeight(), 400);
    ChartView *main = chart.chart(QStringLiteral("run-1"));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->spec().series.size(), 2u);
    EXPECT_TRUE(main->isAxisVisible(kSecondaryYAxis));
    EXPECT_NE(chart.findChild<QWidget *>(QStringLiteral("chip_HR Zones")), nullptr);
    EXPECT_EQ(chart.findChild<QWidget *>(QStringLiteral("chip_Power Zones")), nullptr);
    EXPECT_NE(chart.findChild<QWidget *>(QStringLiteral("fullScreenButton")), nullptr);
    controller->toggleHRZones(true);
    settle();
    EXPECT_FALSE(saveScreenshot(chart, shot("single")).isEmpty());
}

// The session's page opened again finds the controller of the first opening: its chart shows
// the variables the athlete chose there, not the default ones again; speed still starts on the
// right, since the sides belong to each chart.
TEST_P(SessionSampleChart, AChartOpenedAgainKeepsTheVariablesChosenBefore)
{
    open();
    controller->toggleVariable(QStringLiteral("pace"));
    controller->toggleVariable(QStringLiteral("hr"));
    ASSERT_EQ(controller->hiddenVariables(), (QStringList{"distance", "altitude", "hr"}));
    graph.reset();
    settle();

    TrainingMultiValueGraph &again = open();
    EXPECT_EQ(controller->hiddenVariables(), (QStringList{"distance", "altitude", "hr"}));
    EXPECT_EQ(axisSideOf(again.axisSides(), "speed"), YAxisSide::Right);
    ChartView *main = again.chart(QStringLiteral("run-1"));
    ASSERT_NE(main, nullptr);
    QStringList drawn;
    for (const ChartSeries &series : main->spec().series)
        drawn << series.name;
    EXPECT_EQ(drawn, (QStringList{"speed", "pace"}));
    auto *hr = again.findChild<ZavorizChipWithDropdown *>(QStringLiteral("chip_hr"));
    ASSERT_NE(hr, nullptr);
    EXPECT_FALSE(hr->checkbox()->state());
}

TEST_P(SessionSampleChart, LapLabelsStayWholeAtTheEdgesOfThePlot)
{
    // The first lap starts where the x axis does: its label is centred on the plot's left edge.
    TrainingMultiValueGraph &chart = open();
    ChartView *main = chart.chart(QStringLiteral("run-1"));
    ASSERT_NE(main, nullptr);
    const QImage image = main->plotWidget()->grab().toImage();
    // The widest run of a lap's colour on one row is the label's box (the lap's line is 2 px).
    const auto boxWidth = [&](const QColor &color) {
        int widest = 0;
        for (int y = 0; y < image.height(); ++y) {
            int run = 0;
            for (int x = 0; x < image.width(); ++x) {
                run = image.pixelColor(x, y).rgb() == color.rgb() ? run + 1 : 0;
                widest = std::max(widest, run);
            }
        }
        return widest;
    };
    const std::vector<QColor> &colors = controller->lapColors();
    ASSERT_GE(colors.size(), 3u);
    const int middle = boxWidth(colors[1]);
    EXPECT_GT(middle, 20);
    EXPECT_NEAR(boxWidth(colors[0]), middle, 2);
}

TEST_P(SessionSampleChart, MultipleChartsShareTheHeightAndTrackballsMoveTogether)
{
    TrainingMultiValueGraph &chart = open();
    controller->toggleVariable(QStringLiteral("pace"));
    controller->toggleMultipleGraphs(true);
    controller->togglePaceZones(true);
    settle();
    EXPECT_EQ(chart.chartKeys(), (QStringList{"multi_graph_hr", "multi_graph_pace", "multi_graph_speed"}));
    EXPECT_EQ(chart.chartAreaHeight(), 600);
    ChartView *hr = chart.chart(QStringLiteral("multi_graph_hr"));
    ChartView *speed = chart.chart(QStringLiteral("multi_graph_speed"));
    ASSERT_TRUE(hr && speed);
    EXPECT_TRUE(chart.chart(QStringLiteral("multi_graph_pace"))->spec().axis(kPrimaryYAxis)->inverted);
    EXPECT_FALSE(saveScreenshot(chart, shot("multiple")).isEmpty());

    // The pointer on the heart-rate chart leads: the speed chart follows it.
    chart.handleChartEnter(QStringLiteral("multi_graph_hr"));
    QSignalSpy mirrored(&chart.trackballSync(), &GraphTrackballSync::trackballsMirrored);
    const QPointF inside = hr->plotWidget()->rect().center();
    QMouseEvent move(QEvent::MouseMove, inside, hr->plotWidget()->mapToGlobal(inside), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(hr->plotWidget(), &move);
    EXPECT_TRUE(chart.trackballSync().isLeader(QStringLiteral("multi_graph_hr")));
    EXPECT_TRUE(hr->isTrackballVisible());
    ASSERT_TRUE(mirrored.count() > 0 || mirrored.wait(10000));
    EXPECT_TRUE(speed->isTrackballVisible());
    ASSERT_TRUE(controller->currentTime().has_value());
    EXPECT_EQ(speed->trackballInfo().x, double(controller->currentTime()->toMSecsSinceEpoch()));

    // Leaving every chart hides the trackballs 100 ms later, not at once. The time counts from
    // the exit itself, so a pause of this thread after it cannot shorten what is measured, and the
    // wait for the hiding gives a busy machine ample time.
    QElapsedTimer sinceExit;
    sinceExit.start();
    chart.handleChartExit(QStringLiteral("multi_graph_hr"));
    EXPECT_TRUE(speed->isTrackballVisible());
    qint64 hiddenAfter = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (speed->isTrackballVisible())
                return false;
            hiddenAfter = sinceExit.elapsed();
            return true;
        },
        10000));
    EXPECT_FALSE(speed->isTrackballVisible());
    EXPECT_GE(hiddenAfter, 80);
}

// The athlete moves the pointer over the compact chart of a selected range: the main chart's
// trackball follows to the same moment, and the cursor time is reported. The panel appears under
// the pointer when a drag ends, so the window system may never report the pointer entering the
// compact chart: its first move counts as the entry.
TEST_P(SessionSampleChart, TheCompactChartLeadsTheMainChartsTrackball)
{
    TrainingMultiValueGraph &chart = open();
    controller->startSelection(mayFirstAt(10, 0));
    controller->updateSelection(mayFirstAt(10, 5));
    controller->endSelection();
    settle();
    ChartView *mini = chart.chart(QStringLiteral("run-1_mini"));
    ChartView *main = chart.chart(QStringLiteral("run-1"));
    ASSERT_TRUE(mini && main);
    QWidget *plot = mini->plotWidget();
    const QPointF inside = plot->rect().center();
    QSignalSpy mirrored(&chart.trackballSync(), &GraphTrackballSync::trackballsMirrored);
    QMouseEvent move(QEvent::MouseMove, inside, plot->mapToGlobal(inside), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(plot, &move);
    ASSERT_TRUE(mini->isTrackballVisible());
    EXPECT_TRUE(chart.trackballSync().isLeader(QStringLiteral("run-1_mini")));
    ASSERT_TRUE(mirrored.count() > 0 || mirrored.wait(10000));
    EXPECT_TRUE(main->isTrackballVisible());
    ASSERT_TRUE(controller->currentTime().has_value());
    EXPECT_EQ(main->trackballInfo().x, mini->trackballInfo().x);
}

TEST_P(SessionSampleChart, DragBackwardsSelectsForwardAndShowsTheRangePanel)
{
    TrainingMultiValueGraph &chart = open();
    QWidget *plot = chart.chart(QStringLiteral("run-1"))->plotWidget();
    QTest::mousePress(plot, Qt::LeftButton, {}, pointAt(mayFirstAt(10, 5)));
    QTest::mouseMove(plot, pointAt(mayFirstAt(10, 3)));
    QMouseEvent move(QEvent::MouseMove, pointAt(mayFirstAt(10, 2)),
                     plot->mapToGlobal(pointAt(mayFirstAt(10, 2))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(plot, &move);
    EXPECT_TRUE(controller->isSelecting());
    QTest::mouseRelease(plot, Qt::LeftButton, {}, pointAt(mayFirstAt(10, 2)));
    settle();
    ASSERT_TRUE(controller->hasSelection());
    EXPECT_EQ(std::llabs(controller->selectionStart()->secsTo(mayFirstAt(10, 2))) <= 2, true);
    EXPECT_EQ(std::llabs(controller->selectionEnd()->secsTo(mayFirstAt(10, 5))) <= 2, true);

    // A range of whole seconds for the texts.
    controller->startSelection(mayFirstAt(10, 0));
    controller->updateSelection(mayFirstAt(10, 5, 30));
    controller->endSelection();
    settle();
    auto *title = chart.findChild<QLabel *>(QStringLiteral("selectionTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Snapshot - 10:00:00 to 10:05:30");
    const SessionStatisticTable stats = chart.shownStatistics();
    ASSERT_FALSE(stats.empty());
    EXPECT_EQ(stats.front().label, "Avg HR");
    EXPECT_EQ(stats.back(), (SessionStatistic{"Duration", "00:05:30", ""}));
    EXPECT_NE(chart.chart(QStringLiteral("run-1_mini")), nullptr);
    EXPECT_FALSE(saveScreenshot(chart, shot("selection")).isEmpty());

    // "Open in Detail View" opens the range in a window of its own.
    auto &registry = ServiceRegistry::instance();
    if (!registry.isRegistered<ZavorizWindowManagerController>())
        registry.registerNow<ZavorizWindowManagerController>(
            std::make_shared<ZavorizWindowManagerController>());
    auto &windows = registry.get<ZavorizWindowManagerController>();
    windows.setMainSize(QSizeF(1400, 900));
    const int before = int(windows.windows().size());
    auto *openButton = chart.findChild<QAbstractButton *>(QStringLiteral("openInDetailView"));
    ASSERT_NE(openButton, nullptr);
    openButton->click();
    settle();
    ASSERT_EQ(int(windows.windows().size()), before + 1);
    EXPECT_EQ(windows.getUniqueWindowTitle(before), "Snapshot 09:41 - running");
    auto *wrapper = qobject_cast<SamplesGraphWrapper *>(windows.windows().back().content.data());
    ASSERT_NE(wrapper, nullptr);
    settle();
    EXPECT_EQ(wrapper->findChild<QLabel *>(QStringLiteral("samplesGraphTitle"))->text(),
              "Snapshot - 10:00:00 to 10:05:30");
    EXPECT_EQ(axisSideOf(wrapper->graph().controller().axisSides(), "speed"), YAxisSide::Right);
    wrapper->resize(1000, 650);
    wrapper->show();
    settle();
    // Every minute of the range keeps its label: the ticks are placed for the window's own width.
    ChartView *rangeChart = wrapper->findChild<ChartView *>();
    ASSERT_NE(rangeChart, nullptr);
    const auto *rangePlot = qobject_cast<QCustomPlot *>(rangeChart->plotWidget());
    ASSERT_NE(rangePlot, nullptr);
    EXPECT_EQ(rangePlot->xAxis->tickVectorLabels(), rangeChart->tickLabels(kPrimaryXAxis));
    EXPECT_FALSE(rangePlot->xAxis->tickVectorLabels().contains(QString()));
    EXPECT_FALSE(saveScreenshot(*wrapper, shot("detail_window")).isEmpty());
    windows.removeDetailViewWindow(before);
    settle();

    // The close button clears the range and the panel goes.
    chart.findChild<QAbstractButton *>(QStringLiteral("clearSelection"))->click();
    settle();
    EXPECT_FALSE(controller->hasSelection());
    EXPECT_EQ(chart.findChild<QWidget *>(QStringLiteral("selectionPanel")), nullptr);
}

// In a narrow chart (a details window beside the explorer) the range's figures wrap onto more
// rows instead of widening the panel past the chart, which gave the window a sideways scroll bar.
TEST_P(SessionSampleChart, TheRangeFiguresWrapInANarrowChart)
{
    TrainingMultiValueGraph &chart = open(420);
    controller->setHiddenVariables({});
    controller->startSelection(mayFirstAt(10, 0));
    controller->updateSelection(mayFirstAt(10, 5));
    controller->endSelection();
    settle();
    auto *panel = chart.findChild<QFrame *>(QStringLiteral("selectionPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_LE(chart.minimumSizeHint().width(), 420);
    EXPECT_EQ(chart.width(), 420);
    QSet<int> rows;
    for (QWidget *item : panel->findChildren<QWidget *>(QStringLiteral("statistic"))) {
        EXPECT_LE(item->geometry().right(), panel->rect().right()) << item->geometry().right();
        rows.insert(item->y());
    }
    EXPECT_GT(rows.size(), 1);
    // As high as its wrapped rows need, as the details view's scroll area makes it.
    chart.resize(420, std::max(chart.heightForWidth(420), chart.sizeHint().height()));
    settle();
    EXPECT_FALSE(saveScreenshot(chart, shot("selection_narrow")).isEmpty());
}

// Each chart that joins the chart's trackball synchronisation is logged with the number of
// charts registered.
// The athlete switches the theme while a range is selected: the range's panel draws its
// frame, units and labels in the new theme's colours, so they stay readable on its background.
TEST_P(SessionSampleChart, TheRangePanelFollowsAThemeSwitch)
{
    TrainingMultiValueGraph &chart = open();
    controller->startSelection(mayFirstAt(10, 0));
    controller->updateSelection(mayFirstAt(10, 5));
    controller->endSelection();
    settle();
    const auto labelColours = [&chart] {
        QStringList sheets;
        for (QWidget *item : chart.findChildren<QWidget *>(QStringLiteral("statistic")))
            if (item->isVisible())
                for (QLabel *label : item->findChildren<QLabel *>())
                    sheets << label->styleSheet() + label->text();
        return sheets;
    };
    const auto panelFrame = [&chart] {
        auto *panel = chart.findChild<QFrame *>(QStringLiteral("selectionPanel"));
        return panel && panel->isVisible() ? panel->styleSheet() : QString();
    };
    const QString dim = withOpacity(currentTheme().onSurface, 0.6).name();
    ASSERT_FALSE(labelColours().isEmpty());
    EXPECT_TRUE(labelColours().join(' ').contains(dim));

    applyApplicationTheme(!dark());
    settle();
    const QString newDim = withOpacity(currentTheme().onSurface, 0.6).name();
    ASSERT_NE(newDim, dim);
    const QString labels = labelColours().join(' ');
    EXPECT_TRUE(labels.contains(newDim)) << labels.toStdString();
    EXPECT_FALSE(labels.contains(dim)) << labels.toStdString();
    EXPECT_TRUE(panelFrame().contains(withOpacity(currentTheme().onSurface, 0.2).name(QColor::HexArgb)))
        << panelFrame().toStdString();
    EXPECT_FALSE(saveScreenshot(chart, shot("selection_after_theme_switch")).isEmpty());
}

TEST_P(SessionSampleChart, RegisteringAChartIsLoggedWithTheCount)
{
    zavoriz::testing::LogCapture log;
    open();
    EXPECT_TRUE(log.contains(QStringLiteral("Added chart controller for key: run-1, total controllers: 1")))
        << log.messages().join('\n').toStdString();
}

// The compact chart of a range between two neighbouring samples holds no point strictly inside
// it and says so; a wider range draws its samples; with no variable shown it says that instead.
TEST_P(SessionSampleChart, ACompactChartWithoutSamplesInsideSaysNoDataInSelection)
{
    TrainingMultiValueGraph &chart = open();
    const SessionChartData &data = *controller->chartData();
    ASSERT_GE(data.points.size(), 3u);
    const auto at = [&data](size_t i) { return QDateTime::fromMSecsSinceEpoch(data.points[i].timestamp); };
    QWidget holder;
    QWidget *empty = chart.buildMiniGraph(at(0), at(1), &holder);
    auto *none = qobject_cast<QLabel *>(empty);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), "No data in selection");
    EXPECT_NE(qobject_cast<ChartView *>(chart.buildMiniGraph(at(0), at(2), &holder)), nullptr);
    // With every variable hidden the compact chart says that no variable is chosen, whether or
    // not the range holds samples.
    controller->setHiddenVariables(controller->availableVariables());
    for (size_t last : {size_t(1), size_t(2)}) {
        auto *hidden = qobject_cast<QLabel *>(chart.buildMiniGraph(at(0), at(last), &holder));
        ASSERT_NE(hidden, nullptr);
        EXPECT_EQ(hidden->text(), "No variables selected");
    }
}

// Each line stands in the chart's legend in its colour, and its variable's chip carries the
// same colour; in the column of charts each chart names its line to the right of the plot.
TEST_P(SessionSampleChart, LegendsAndChipsCarryTheLinesColours)
{
    TrainingMultiValueGraph &chart = open();
    ChartView *main = chart.chart(QStringLiteral("run-1"));
    ASSERT_NE(main, nullptr);
    const auto entries = main->legendEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].first, QStringLiteral("hr"));
    EXPECT_EQ(entries[1].first, QStringLiteral("speed"));
    EXPECT_GE(main->legendWidget()->geometry().top(), main->plotWidget()->geometry().bottom());
    for (const auto &[name, colour] : entries) {
        auto *chip = chart.findChild<ZavorizChipWithDropdown *>(QStringLiteral("chip_") + name);
        ASSERT_NE(chip, nullptr) << name.toStdString();
        EXPECT_EQ(chip->color(), colour) << name.toStdString();
    }
    // A hidden variable's chip shows the colour its line will have.
    auto *distance = chart.findChild<ZavorizChipWithDropdown *>(QStringLiteral("chip_distance"));
    ASSERT_NE(distance, nullptr);
    EXPECT_EQ(distance->color(), QColor(0xFF2196F3u));
    EXPECT_FALSE(chart.findChild<ZavorizChipWithDropdown *>(QStringLiteral("chip_HR Zones"))->color());
    EXPECT_FALSE(saveScreenshot(chart, shot("legend")).isEmpty());

    controller->toggleMultipleGraphs(true);
    settle();
    for (const QString &variable : {QStringLiteral("hr"), QStringLiteral("speed")}) {
        ChartView *one = chart.chart(QStringLiteral("multi_graph_") + variable);
        ASSERT_NE(one, nullptr);
        const auto own = one->legendEntries();
        ASSERT_EQ(own.size(), 1u);
        EXPECT_EQ(own[0].first, variable);
        EXPECT_EQ(own[0].second, getTrainingVariableColor(variable));
        EXPECT_GE(one->legendWidget()->geometry().left(), one->plotWidget()->geometry().right());
        EXPECT_EQ(chart.findChild<ZavorizChipWithDropdown *>(QStringLiteral("chip_") + variable)->color(),
                  getTrainingVariableColor(variable));
    }
    EXPECT_EQ(chart.findChild<ZavorizChipWithDropdown *>(QStringLiteral("chip_distance"))->color(),
              getTrainingVariableColor("distance"));
    EXPECT_FALSE(saveScreenshot(chart, shot("multiple_legends")).isEmpty());
}

// The full-screen dialog fills its window less a margin and follows the window's size, cuts a
// long title short, and draws the laps in the colours handed to it.
TEST_P(SessionSampleChart, FullScreenDialogFollowsTheWindowAndKeepsTheLapColours)
{
    QWidget window;
    window.resize(1000, 800);
    window.show();
    settle();
    TrainingSession session = controller->session();
    session.type =
        QStringLiteral("A very long training session type that cannot fit on one line of the title at all, "
                       "not even in a wide window");
    const std::vector<QColor> laps{QColor(0xFFFF00FFu), QColor(0xFF00FFFFu), QColor(0xFFFFFF00u)};
    TrainingGraphFullScreenDialog dialog(session, laps, &window);
    dialog.show();
    settle();
    EXPECT_EQ(dialog.size(), QSize(952, 752));
    window.resize(1200, 700);
    settle();
    EXPECT_EQ(dialog.size(), QSize(1152, 652));

    auto *title = dialog.findChild<ElidingLabel *>(QStringLiteral("fullScreenTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->fullText(), session.type);
    EXPECT_TRUE(title->shownText().endsWith(QChar(0x2026))) << title->shownText().toStdString();
    EXPECT_LE(title->width(), dialog.width());

    auto *graph = dialog.findChild<TrainingMultiValueGraph *>();
    ASSERT_NE(graph, nullptr);
    ChartView *main = graph->chart(QStringLiteral("training_graph"));
    ASSERT_NE(main, nullptr);
    std::vector<QColor> labelled;
    for (const ChartLabel &label : main->spec().labels)
        labelled.push_back(label.background);
    EXPECT_EQ(labelled, laps);
    EXPECT_FALSE(saveScreenshot(dialog, shot("fullscreen_long_title")).isEmpty());

    // One chart per variable for every variable: taller than the dialog, which keeps its size
    // and lets the charts scroll.
    dialog.controller().setHiddenVariables({});
    dialog.controller().toggleMultipleGraphs(true);
    settle();
    EXPECT_EQ(dialog.graph().chartAreaHeight(), 800);
    EXPECT_EQ(dialog.size(), QSize(1152, 652));
    auto *scroll = dialog.findChild<QScrollArea *>(QStringLiteral("fullScreenChartScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_LE(scroll->mapTo(&dialog, QPoint(0, scroll->height())).y(), dialog.height());
    EXPECT_FALSE(saveScreenshot(dialog, shot("fullscreen_multiple")).isEmpty());
}

TEST_P(SessionSampleChart, MobileWindowShowsSelectDataAndIgnoresThePointer)
{
    TrainingMultiValueGraph &chart = open(700, true);
    EXPECT_EQ(chart.findChild<QWidget *>(QStringLiteral("chip_hr")), nullptr);
    auto *select = chart.findChild<QAbstractButton *>(QStringLiteral("selectDataButton"));
    ASSERT_NE(select, nullptr);
    QWidget *plot = chart.chart(QStringLiteral("run-1"))->plotWidget();
    QTest::mousePress(plot, Qt::LeftButton, {}, plot->rect().center());
    QTest::mouseRelease(plot, Qt::LeftButton, {}, plot->rect().center());
    EXPECT_FALSE(controller->hasSelection());
    select->click();
    settle();
    auto *sheet = chart.findChild<QWidget *>(QStringLiteral("variableSelectionSheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(sheet->findChild<QWidget *>(QStringLiteral("Show HR Zones")), nullptr);
    EXPECT_EQ(sheet->findChild<QWidget *>(QStringLiteral("Show Power Zones")), nullptr);
    EXPECT_FALSE(saveScreenshot(*sheet, shot("mobile_sheet")).isEmpty());
    sheet->close();
    settle();
}

// The sheet shows the controller's values after every change, not the clicks it received: a
// refused untick stays ticked, a zone switch turns off again on its second click, and a zone
// switch that shows its variable again ticks that variable's chip.
TEST_P(SessionSampleChart, MobileSheetFollowsTheControllerAfterEveryChange)
{
    TrainingMultiValueGraph &chart = open(700, true);
    chart.findChild<QAbstractButton *>(QStringLiteral("selectDataButton"))->click();
    settle();
    auto *sheet = chart.findChild<QWidget *>(QStringLiteral("variableSelectionSheet"));
    ASSERT_NE(sheet, nullptr);
    const auto ticked = [sheet](const char *key) {
        auto *chip =
            sheet->findChild<ZavorizChipWithDropdown *>(QStringLiteral("chip_") + QLatin1String(key));
        EXPECT_NE(chip, nullptr) << key;
        return chip && chip->checkbox()->state();
    };
    const auto clickChip = [sheet](const char *key) {
        sheet->findChild<ZavorizChipWithDropdown *>(QStringLiteral("chip_") + QLatin1String(key))
            ->checkbox()
            ->click();
        settle();
    };
    auto *hrZones = sheet->findChild<ZavorizCheckbox *>(QStringLiteral("Show HR Zones"));
    ASSERT_NE(hrZones, nullptr);
    ASSERT_TRUE(ticked("hr"));
    ASSERT_TRUE(ticked("speed"));

    clickChip("hr");
    EXPECT_TRUE(controller->hiddenVariables().contains("hr"));
    EXPECT_FALSE(ticked("hr"));
    clickChip("speed"); // the only visible variable of the one chart stays shown
    EXPECT_FALSE(controller->hiddenVariables().contains("speed"));
    EXPECT_TRUE(ticked("speed"));

    hrZones->click();
    settle();
    EXPECT_TRUE(controller->showHrZones());
    EXPECT_TRUE(hrZones->state());
    EXPECT_TRUE(ticked("hr"));
    hrZones->click();
    settle();
    EXPECT_FALSE(controller->showHrZones());
    EXPECT_FALSE(hrZones->state());

    // A bottom sheet of the kit over the window, closed by "Done".
    ZavorizDialog *dialog = ZavorizDialog::containing(sheet);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->form(), ZavorizDialogForm::MobileBottomSheet);
    QPointer<ZavorizDialog> open(dialog);
    QAbstractButton *done = nullptr;
    for (QAbstractButton *button : sheet->findChildren<QAbstractButton *>())
        if (button->text() == QLatin1String("Done"))
            done = button;
    ASSERT_NE(done, nullptr);
    done->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 5000));
}

INSTANTIATE_TEST_SUITE_P(Themes, SessionSampleChart, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Dark" : "Light"; });

TEST_P(SessionSampleChart, FullScreenDialogStartsAfreshAtEveryOpening)
{
    EXPECT_EQ(TrainingGraphFullScreenDialog::formatDuration(std::chrono::hours(100)), "100:00:00");
    EXPECT_EQ(TrainingGraphFullScreenDialog::formatDuration(std::chrono::seconds(3723)), "01:02:03");
    const TrainingSession session = controller->session();
    auto first = std::make_unique<TrainingGraphFullScreenDialog>(session, controller->lapColors());
    first->show();
    settle();
    first->controller().toggleHRZones(true);
    first->controller().startSelection(mayFirstAt(10, 0));
    first->controller().endSelection();
    EXPECT_EQ(first->findChild<QWidget *>(QStringLiteral("fullScreenButton")), nullptr);
    EXPECT_FALSE(controller->showHrZones()); // the page's controller is apart
    first.reset();

    TrainingGraphFullScreenDialog second(session, controller->lapColors());
    second.resize(1300, 760);
    second.show();
    settle();
    EXPECT_EQ(&second.controller(), ServiceRegistry::instance().find<TrainingSessionDetailsController>(
                                        QStringLiteral("fullscreen")));
    EXPECT_FALSE(second.controller().showHrZones());
    EXPECT_FALSE(second.controller().hasSelection());
    EXPECT_EQ(second.controller().hiddenVariables(), (QStringList{"pace", "distance", "altitude"}));
    EXPECT_EQ(second.findChild<QLabel *>(QStringLiteral("fullScreenTitle"))->text(), "running");
    // The start in the app's date pattern (yyyy-MM-dd without settings), as on the session page.
    EXPECT_EQ(second.findChild<QLabel *>(QStringLiteral("fullScreenStart"))->text(), "2024-05-01 at 09:41");
    // The figures' values fit their boxes whole: "00:36:00", not cut to "00:36:…".
    const QFontMetrics valueMetrics(textFont(TextStyle::SmallTitle));
    const QList<LabeledData *> figures = second.findChildren<LabeledData *>();
    ASSERT_EQ(figures.size(), 2);
    const int durationWidth = figures[1]->width() - 8;
    EXPECT_EQ(valueMetrics.elidedText(QStringLiteral("00:36:00"), Qt::ElideRight, durationWidth), "00:36:00");
    EXPECT_FALSE(saveScreenshot(second, shot("fullscreen")).isEmpty());
}

// The time lines stand last zone first from the top, so the bars must too: a bar beside another
// zone's time reads as the wrong share.
TEST_P(SessionSampleChart, EachZoneBarStandsBesideItsTimeLine)
{
    const std::vector<HeartRateZone> zones = AthleteSettings::defaultSettings().heartRateZones;
    ASSERT_EQ(zones.size(), 5u);
    const ZoneDurations durations{{zones.front().name, std::chrono::minutes(45)},
                                  {zones.back().name, std::chrono::minutes(5)}};
    TimeInZoneGraph graph(ZoneGraphKind::HeartRate,
                          heartRateZoneBars(durations, std::chrono::minutes(50), zones));
    graph.resize(700, 160);
    const QImage image = graph.grab().toImage();
    const int chartRight = graph.width() - 100;
    const QColor background = image.pixelColor(chartRight - 2, 2);
    // The bar pixels in the right half of the chart (labels stay in the left half) on a row's centre line.
    const auto barPixels = [&](int row) {
        const int y = row * graph.height() / 5 + graph.height() / 10;
        int count = 0;
        for (int x = chartRight / 2; x < chartRight - 8; ++x) {
            const QColor c = image.pixelColor(x, y);
            count += std::abs(c.lightness() - background.lightness()) > 100 ||
                     std::abs(c.alpha() - background.alpha()) > 100;
        }
        return count;
    };
    EXPECT_GT(barPixels(4), 100); // the first zone, 90 %, at the bottom beside its time line
    EXPECT_EQ(barPixels(0), 0);   // the last zone, 10 %, ends in the left half
    for (int row = 1; row < 4; ++row)
        EXPECT_EQ(barPixels(row), 0) << row;
}

TEST_P(SessionSampleChart, TimeInZonesBesideTheChart)
{
    ZoneDurations durations{{QStringLiteral("Zone 1"), std::chrono::minutes(5)},
                            {QStringLiteral("Zone 2"), std::chrono::seconds(750)},
                            {QStringLiteral("Zone 3"), std::chrono::minutes(20)},
                            {QStringLiteral("Zone 4"), std::chrono::minutes(10)}};
    const auto bars = heartRateZoneBars(durations, std::chrono::minutes(50),
                                        AthleteSettings::defaultSettings().heartRateZones);
    ASSERT_GE(bars.size(), 2u);
    EXPECT_EQ(zoneTimeText(bars[1], ZoneGraphKind::HeartRate), "00:12:30  25%");
    TimeInZoneGraph graph(ZoneGraphKind::HeartRate, bars);
    graph.resize(700, 160);
    graph.show();
    settle();
    EXPECT_FALSE(saveScreenshot(graph, shot("zones")).isEmpty());
}

// A detail window narrower than the chips of all seven variables wraps them onto further rows,
// so every chip (and its axis dropdown) stays inside the window.
TEST(SamplesGraphChips, WrapOntoFurtherRowsInANarrowWindow)
{
    SamplesGraphInputs inputs;
    for (int i = 0; i < 60; ++i) {
        SessionChartPoint point;
        point.timestamp = mayFirstAt(10, 0).addSecs(i).toMSecsSinceEpoch();
        for (int v = 0; v < kSessionVariableCount; ++v)
            point.values[size_t(v)] = 100 + i + v;
        inputs.samples.push_back(point);
    }
    inputs.title = QStringLiteral("Snapshot - 10:00:00 to 10:01:00");
    inputs.startTime = mayFirstAt(10, 0);
    inputs.endTime = mayFirstAt(10, 1);
    TrainingSessionSamplesGraph graph(std::move(inputs));
    graph.resize(480, 700);
    graph.show();
    settle();
    auto *first = graph.findChild<QWidget *>(QStringLiteral("chip_hr"));
    auto *last = graph.findChild<QWidget *>(QStringLiteral("chip_altitude"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_GT(last->mapTo(&graph, QPoint(0, 0)).y(), first->mapTo(&graph, QPoint(0, 0)).y());
    for (const char *key : {"hr", "speed", "pace", "power", "cadence", "distance", "altitude"}) {
        auto *chip = graph.findChild<QWidget *>(QStringLiteral("chip_") + QLatin1String(key));
        ASSERT_NE(chip, nullptr) << key;
        EXPECT_LE(chip->mapTo(&graph, QPoint(chip->width(), 0)).x(), graph.width()) << key;
    }
    // The statistics wrap as well: the chart keeps the window's width, each entry whole and
    // none over another.
    EXPECT_EQ(graph.width(), 480);
    const QList<QLabel *> entries = graph.findChildren<QLabel *>(QStringLiteral("statistic"));
    ASSERT_EQ(entries.size(), 16);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QRect box(entries[i]->mapTo(&graph, QPoint(0, 0)), entries[i]->size());
        EXPECT_GE(entries[i]->width(), entries[i]->sizeHint().width()) << i;
        EXPECT_LE(box.right(), graph.width()) << i;
        for (qsizetype j = 0; j < i; ++j)
            EXPECT_FALSE(box.intersects(QRect(entries[j]->mapTo(&graph, QPoint(0, 0)), entries[j]->size())))
                << i << " " << j;
    }
    EXPECT_FALSE(saveScreenshot(graph, "samples_graph_narrow_chips").isEmpty());
}

// A switch of the theme restyles the statistics card: its border and the dimmed units follow
// the new text colour (units drawn in the old one vanished on the light background).
TEST(SamplesGraphStatistics, FollowAThemeSwitch)
{
    SamplesGraphInputs inputs;
    for (int i = 0; i < 60; ++i) {
        SessionChartPoint point;
        point.timestamp = mayFirstAt(10, 0).addSecs(i).toMSecsSinceEpoch();
        point.values[size_t(SessionVariable::Hr)] = 140 + i % 5;
        inputs.samples.push_back(point);
    }
    inputs.title = QStringLiteral("Snapshot - 10:00:00 to 10:01:00");
    inputs.startTime = mayFirstAt(10, 0);
    inputs.endTime = mayFirstAt(10, 1);
    setDarkTheme(true);
    applyApplicationTheme(true);
    TrainingSessionSamplesGraph graph(std::move(inputs));
    graph.resize(700, 600);
    graph.show();
    settle();
    for (bool dark : {false, true}) {
        setDarkTheme(dark);
        applyApplicationTheme(dark);
        settle();
        const QString dim = withOpacity(currentTheme().onSurface, 0.6).name(QColor::HexArgb);
        const QString border = withOpacity(currentTheme().onSurface, 0.2).name(QColor::HexArgb);
        const QList<QLabel *> entries = graph.findChildren<QLabel *>(QStringLiteral("statistic"));
        ASSERT_FALSE(entries.isEmpty());
        EXPECT_TRUE(entries.front()->text().contains(QStringLiteral("bpm")))
            << entries.front()->text().toStdString();
        EXPECT_TRUE(entries.front()->text().contains(dim))
            << dark << " " << entries.front()->text().toStdString();
        auto *card = graph.findChild<QFrame *>(QStringLiteral("statisticsCard"));
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->styleSheet().contains(border)) << dark << " " << card->styleSheet().toStdString();
    }
}
