/*
 * Builds the sleep details, query, chart and card widgets off screen and checks their texts,
 * colours, geometry and trackballs, once in the light theme and once in the dark. The fixture
 * stores one demo Oura night in a temporary database and can also build the same night directly as
 * a model. Details views and bare charts take the model, while the query view and the cards read
 * the database in the background, so their tests wait for loading to end before looking at
 * results. The theme and the details view's chart controller are shared state, so tests that
 * switch the theme switch it back. Many tests also save a screenshot named after view and theme.
 */
#include "sleep/components/views/sleep_card.h"
#include "sleep/components/views/sleep_hypnogram_chart.h"
#include "sleep/components/views/sleep_multi_type_chart.h"
#include "sleep/oura/oura_sleep_entity_to_sleep_model.h"
#include "sleep/sleep_charts_controller.h"
#include "sleep/views/sleep_details.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/graph/chart/views/chart_view.h"
#include "common_components/date_format_helper.h"
#include "common_components/views/eliding_label.h"
#include "common_components/views/labeled_data.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_icon.h"

#include "sleep_view_fixtures.h"
#include "support/test_support.h"
#include "support/unopenable_database.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace zavoriz {
namespace {

// A view made in a host of the given size, shown off screen, its first layout done.
template <typename View, typename... Args> View *shownInHost(QWidget &host, QSize size, Args &&...args)
{
    // With this attribute Qt lays out and paints the host and reports it as visible although no
    // window appears, which the isVisible() checks and the grabs rely on.
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(size);
    // The host is passed as the last constructor argument and becomes the parent, so it deletes
    // the view. Callers declare the host as a local and must not delete the returned pointer.
    auto *view = new View(std::forward<Args>(args)..., &host);
    // The host has no layout of its own, so the view has to be given its size by hand.
    view->resize(host.size());
    host.show();
    // Layout requests are posted events; running them here means positions and sizes are final
    // when the caller reads them.
    QApplication::processEvents();
    return view;
}

// The day the night ends on: the demo night runs from 23:00 on 4 March to 07:00 on 5 March 2024.
// Being a fixed past date, it lies outside the cards' 28-day window, and the expected averages of
// 0 depend on that.
const QDate kViewNight(2024, 3, 5);

// `view` (a child of `host`) shown off screen at `size`.
void showAtSize(QWidget &host, QWidget *view, QSize size)
{
    // Unlike shownInHost this takes a view that already exists and runs no events, so a caller
    // that reads the layout has to let the event loop run first.
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(size);
    view->resize(size);
    host.show();
}

// Waits until every chart under `root` has drawn its series to their values (a sleep chart's
// mean lines grow in over 1.5 s), so a screenshot shows the finished drawing.
void waitForChartsToSettle(QWidget &root)
{
    // The wait keeps the event loop running, which lets the animations advance, and ends as soon
    // as a chart is still; 10 seconds is the limit for one chart, not a fixed delay. A chart that
    // does not settle fails the test but the remaining ones are still waited for.
    for (ChartView *chart : root.findChildren<ChartView *>())
        EXPECT_TRUE(QTest::qWaitFor([chart] { return !chart->isAnimating(); }, 10000));
}

// The bool parameter is true for the dark theme. GoogleTest makes a new fixture for each test and
// parameter, so no test sees rows or files another one left in the database.
class SleepViews : public ::testing::TestWithParam<bool> {
protected:
    // Fonts and theme are in place before a test body creates its first widget. Waiting for the
    // insert matters because the views look the night up in the background: without it a lookup
    // could run before the row exists and report that nothing was found.
    void SetUp() override
    {
        loadApplicationFonts();
        applyApplicationTheme(GetParam());
        insertRow(db, ouraSleepsTable(), testing::ouraDemoNight(QStringLiteral("o1"), kViewNight))
            .waitForFinished();
    }
    QString shot(const QString &view) const { return testing::sleepShotName(view, GetParam()); }
    static void expectFontsHold(QWidget &root) { testing::expectSleepFontsHold(root); }
    Sleep demoSleep() const
    {
        // Uses the same id and figures as the stored row but does not read the database, so a view
        // given this model and a view that queries "o1" show the same night.
        return sleepFromOura(testing::ouraDemoNight(QStringLiteral("o1"), kViewNight));
    }

    // The order of these two members matters: the database is opened in the folder, so the folder
    // must be created first, and since members are destroyed in reverse, the database is gone
    // before its folder is removed.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
};

// Sends real enter, move and leave events to the hypnogram's plot and checks that the heart rate
// and HRV charts follow through the shared controller. Charts are known there by a prefix plus the
// sleep's id, for example "sleep_hypnogram" followed by "o1".
TEST_P(SleepViews, DetailsChartsFollowTheHypnogramsTrackball)
{
    const Sleep sleep = demoSleep();
    QWidget host;
    auto *details = shownInHost<SleepDetails>(host, QSize(1000, 2000), sleep);

    EXPECT_EQ(details->sectionTitles(),
              (QStringList{"SLEEP STAGES", "HEART RATE", "HEART RATE VARIABILITY", "DETAILS"}));
    EXPECT_EQ(details->keyFigureLabels(), (QStringList{"DURATION", "DEEP SLEEP", "REM SLEEP", "LIGHT SLEEP",
                                                       "SLEEP SCORE", "READINESS"}));
    EXPECT_TRUE(details->detailRows().contains(QStringLiteral("Type: Long sleep")));
    EXPECT_TRUE(details->detailRows().contains(QStringLiteral("Source: Oura")));
    // The demo row holds 1200 seconds awake, which is 20 minutes.
    EXPECT_TRUE(details->detailRows().contains(QStringLiteral("Awake Time: 00:20:00")));
    ASSERT_TRUE(details->hypnogram()->chart());
    ASSERT_TRUE(details->variableChart(QStringLiteral("hr")));
    // The demo night has heart rate and HRV samples but no breathing samples, so there is no chart
    // for that variable, and no section title for it above.
    EXPECT_EQ(details->variableChart(QStringLiteral("breathing")), nullptr);
    waitForChartsToSettle(host);
    testing::saveScreenshot(host, shot(QStringLiteral("details")));
    expectFontsHold(host);

    SleepChartsController &controller = sleepChartsController();
    ChartView *hypnogram = details->hypnogram()->chart();
    ChartView *hr = details->variableChart(QStringLiteral("hr"))->chart();
    ChartView *hrv = details->variableChart(QStringLiteral("hrv"))->chart();
    QWidget *plot = hypnogram->plotWidget();

    // A move of a chart the pointer is not over is not mirrored.
    controller.handleTrackballPositionChanging(QStringLiteral("hr_chart") + sleep.id,
                                               QVariant(sleep.startTime.addSecs(3600)));
    // Gives a mirrored move the chance to arrive through the event loop; without this the check
    // below could pass merely because nothing had been delivered yet.
    QApplication::processEvents();
    EXPECT_FALSE(hypnogram->isTrackballVisible());

    // Entering the plot is what makes the hypnogram the active chart, so this event has to come
    // before the move, or the move would not be mirrored to the others.
    QEnterEvent enter(QPointF(200, 100), QPointF(200, 100), plot->mapToGlobal(QPointF(200, 100)));
    QApplication::sendEvent(plot, &enter);
    EXPECT_TRUE(controller.isActive(QStringLiteral("sleep_hypnogram") + sleep.id));
    // The time axis counts milliseconds since the epoch. Two hours after the 23:00 start is 01:00,
    // well inside the night, and the point is turned into a pixel because mouse events carry
    // pixels.
    const double moment = double(sleep.startTime.addSecs(2 * 3600).toMSecsSinceEpoch());
    const QPointF pixel = *hypnogram->pointToPixel(moment, 1.0);
    QMouseEvent move(QEvent::MouseMove, pixel, plot->mapToGlobal(pixel), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // The spy is connected before the move is sent. Its wait() counts emissions that arrive while
    // it waits, so the test expects mirroring to be announced from the event loop after sendEvent
    // has returned.
    QSignalSpy mirrored(&controller, &SleepChartsController::trackballsMirrored);
    QApplication::sendEvent(plot, &move);
    ASSERT_TRUE(mirrored.wait(10000));
    ASSERT_TRUE(hypnogram->isTrackballVisible());
    ASSERT_TRUE(hr->isTrackballVisible());
    EXPECT_TRUE(hrv->isTrackballVisible());
    // The same moment of the night (the heart-rate samples lie every five minutes).
    EXPECT_LE(std::abs(hr->trackballInfo().x - hypnogram->trackballInfo().x), 150000.0);
    testing::saveScreenshot(host, shot(QStringLiteral("details_trackball")));

    // Leaving the plot must hide the mirrored trackball as well as the hypnogram's own, and
    // without waiting, since no events are run before the checks.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(plot, &leave);
    EXPECT_FALSE(hypnogram->isTrackballVisible());
    EXPECT_FALSE(hr->isTrackballVisible());
}

// A hand-made night with start, end, total duration and an average heart rate but no stages or
// sample series. The chart sections other than the stages disappear, the stages section shows a
// message instead, and four key figures remain of the six the Oura night has.
TEST_P(SleepViews, DetailsOfANightWithoutSamples)
{
    Sleep sleep;
    sleep.integration = QStringLiteral("polar");
    sleep.id = QStringLiteral("2024-03-05-polar");
    sleep.type = QStringLiteral("sleep");
    sleep.date = QDateTime(kViewNight, QTime(0, 0));
    sleep.startTime = QDateTime(kViewNight.addDays(-1), QTime(23, 30));
    sleep.endTime = QDateTime(kViewNight, QTime(6, 45));
    sleep.duration = 24300;
    // Zero seconds awake and an absent breathing average are two different ways of having no
    // value; the loop over the detail rows below expects both to leave their row out rather than
    // show a zero.
    sleep.awakeDuration = 0;
    sleep.breathingAvg.reset();
    sleep.hrAvg = 50;
    QWidget host;
    auto *details = shownInHost<SleepDetails>(host, QSize(1000, 1100), sleep);

    EXPECT_EQ(details->sectionTitles(), (QStringList{"SLEEP STAGES", "DETAILS"}));
    EXPECT_EQ(details->keyFigureLabels().size(), 4);
    EXPECT_EQ(details->hypnogram()->emptyText(), QStringLiteral("No sleep stage data available"));
    for (const QString &row : details->detailRows()) {
        EXPECT_FALSE(row.startsWith(QStringLiteral("Awake Time")));
        EXPECT_FALSE(row.contains(QStringLiteral("Breathing")));
    }
    EXPECT_EQ(details->detailGroupCount(), 3); // heart rate, HRV, type and source
    // The heading date follows the user's date format (here the default one), not a fixed "dd.MM.yyyy".
    EXPECT_EQ(sleepDetailsHeadingDate(sleep), QStringLiteral("2024-03-05"));
    EXPECT_FALSE(host.findChildren<QLabel *>().isEmpty());
    // The function's result alone would not prove that the date is on the page, so the labels are
    // searched for it as well.
    bool headingShown = false;
    for (const QLabel *label : host.findChildren<QLabel *>())
        headingShown = headingShown || label->text() == QStringLiteral("2024-03-05");
    EXPECT_TRUE(headingShown);
    testing::saveScreenshot(host, shot(QStringLiteral("details_no_samples")));
}

// A night whose source measured no heart rate or HRV holds 0 for them, which no measured night
// does: the details and the card show "-" there instead of "0 bpm" and "0 ms"; a measured
// minimum still shows.
TEST_P(SleepViews, HeartRateAndHrvANightDoesNotHoldReadAsADash)
{
    // Starts from the complete demo night and blanks single values, so the sample series stay. The
    // zeros and the reset minimum cover both forms of a missing figure, while the HRV minimum of
    // 31 shows that one missing figure does not hide its neighbours.
    Sleep sleep = demoSleep();
    sleep.hrAvg = 0;
    sleep.hrMax = 0;
    sleep.hrMin.reset();
    sleep.hrvAvg = 0;
    sleep.hrvMax = 0;
    sleep.hrvMin = 31;
    QWidget host;
    auto *details = shownInHost<SleepDetails>(host, QSize(1000, 1100), sleep);
    const QStringList rows = details->detailRows();
    for (const char *row : {"Avg HR: -", "Max HR: -", "Avg HRV: -", "Max HRV: -", "Min HRV: 31 ms"})
        EXPECT_TRUE(rows.contains(QLatin1String(row))) << row << " in " << rows.join(" | ").toStdString();

    QWidget cardHost;
    auto *card = shownInHost<SleepCard>(cardHost, QSize(620, 150), sleep, db);
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->isLoaded(); }, 10000));
    const QStringList comparisons = card->comparisonTexts();
    // Stops the test before the two index accesses below if the card shows fewer comparisons.
    ASSERT_GE(comparisons.size(), 2);
    // The dash replaces the night's own value; the number in brackets is the average of the last
    // 28 days, which is still written as 0 when no night falls within them.
    EXPECT_EQ(comparisons[0], QStringLiteral("hr - (0)"));
    EXPECT_EQ(comparisons[1], QStringLiteral("hrv - (0)"));
    QApplication::processEvents();
    testing::saveScreenshot(cardHost, shot(QStringLiteral("card_without_heart_rate")));
}

// Three lookups: an unknown id with no integration given, a stored id under another integration,
// and the stored id under its own. The second shows that a named integration limits the search,
// since "o1" exists as an Oura night.
TEST_P(SleepViews, QueryViewFindsByIdAndIntegrationOrSaysNotFound)
{
    QWidget host;
    auto *missing = shownInHost<SleepDetailsViewWithQuery>(host, QSize(900, 600), db,
                                                           QStringLiteral("nothing-here"), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !missing->isWaiting(); }, 10000));
    EXPECT_EQ(missing->stateTexts(),
              (QStringList{"Sleep session not found",
                           "The requested sleep session (ID: nothing-here) could not be found."}));
    QApplication::processEvents();
    testing::saveScreenshot(host, shot(QStringLiteral("not_found")));

    // Built without a host and not shown: the lookup starts and settles without the view being
    // visible.
    SleepDetailsViewWithQuery wrongTable(db, QStringLiteral("o1"), QStringLiteral("Polar"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wrongTable.isWaiting(); }, 10000));
    EXPECT_EQ(wrongTable.details(), nullptr);

    // The capitals are deliberate input: the integration's name is matched regardless of case, as
    // "oura" is the spelling used for the same source in the retry test.
    SleepDetailsViewWithQuery found(db, QStringLiteral("o1"), QStringLiteral("OURA"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !found.isWaiting(); }, 10000));
    ASSERT_NE(found.details(), nullptr);
    EXPECT_EQ(found.details()->sleep().id, QStringLiteral("o1"));
}

// The not-found state's icon takes the colour of the theme shown, also after a switch.
TEST_P(SleepViews, QueryViewStateIconFollowsTheTheme)
{
    SleepDetailsViewWithQuery missing(db, QStringLiteral("nothing-here"), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !missing.isWaiting(); }, 10000));
    // The icon is fetched once, before any switch, so this same object has to take on the new
    // colour.
    auto *icon = missing.findChild<ZavorizIcon *>();
    ASSERT_NE(icon, nullptr);
    // Switches to the other theme first and back to the parameter's second, so both directions are
    // covered and the loop ends in the theme it started with. The expected colour is read again
    // after each switch.
    for (const bool dark : {!GetParam(), GetParam()}) {
        applyApplicationTheme(dark);
        QApplication::processEvents();
        EXPECT_EQ(icon->color(), withOpacity(currentTheme().onSurface, 0.6)) << dark;
    }
}

TEST_P(SleepViews, QueryViewThatCannotReadSaysWhyAndRetries)
{
    // Declared before the database and the host so that it outlives both; the folder must still be
    // there when the retry tries to open it again.
    QTemporaryDir broken;
    const QString unopenable = testing::unopenableDatabaseFolder(broken);
    ASSERT_FALSE(unopenable.isEmpty());
    ZavorizDatabase failing(unopenable);
    QWidget host;
    auto *view = shownInHost<SleepDetailsViewWithQuery>(host, QSize(900, 600), failing, QStringLiteral("o1"),
                                                        QStringLiteral("oura"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isWaiting(); }, 10000));
    ASSERT_EQ(view->stateTexts().size(), 2);
    EXPECT_EQ(view->stateTexts()[0], "Error loading sleep session");
    EXPECT_FALSE(view->stateTexts()[1].isEmpty());
    EXPECT_EQ(view->details(), nullptr);
    ASSERT_NE(view->retryButton(), nullptr);
    // The error text is the same before and after the retry, so the text cannot show that a second
    // lookup ran. The spy is made after the first lookup has settled and therefore counts the
    // retry's signal alone.
    QSignalSpy settledAgain(view, &SleepDetailsViewWithQuery::settled);
    view->retryButton()->click(); // a new lookup, which fails again
    ASSERT_TRUE(QTest::qWaitFor([&] { return settledAgain.size() == 1; }, 10000));
    EXPECT_EQ(view->stateTexts()[0], "Error loading sleep session");
}

TEST_P(SleepViews, HypnogramAndHeartRateCharts)
{
    const Sleep sleep = demoSleep();
    // A controller of its own keeps these charts apart from the shared one. It is declared before
    // the hosts because the charts hold a pointer to it and are destroyed with their hosts, which
    // go first.
    SleepChartsController controller;
    QWidget host;
    auto *hypnogram =
        new SleepHypnogramChart(sleep, QStringLiteral("sleep_hypnogram_test"), &controller, &host);
    showAtSize(host, hypnogram, {900, 320});
    QApplication::processEvents();
    ASSERT_TRUE(hypnogram->chart());
    EXPECT_TRUE(controller.hasTrackball(QStringLiteral("sleep_hypnogram_test")));
    EXPECT_EQ(hypnogram->chart()->tickLabels(QString::fromLatin1(kPrimaryYAxis)),
              (QStringList{"Awake", "REM", "Light", "Deep"}));
    // The stage names are written at 12 pixels, larger than the hours below them.
    EXPECT_EQ(hypnogram->chart()->tickLabelFont(QString::fromLatin1(kPrimaryYAxis)).pixelSize(), 12);
    EXPECT_LT(hypnogram->chart()->tickLabelFont(QString::fromLatin1(kPrimaryXAxis)).pixelSize(), 12);
    // The bars grow in briefly; the trackball's line is in the theme's primary colour at half
    // opacity, and follows a switch of theme.
    ASSERT_EQ(hypnogram->chart()->spec().series.size(), 1u);
    EXPECT_EQ(hypnogram->chart()->spec().series[0].animationMs, 50);
    EXPECT_EQ(hypnogram->chart()->spec().trackball.lineColor, withOpacity(currentTheme().primary, 0.5));
    // No events are run between the switch and the check, so the chart has to update its spec
    // during the switch itself. The parameter's theme is then restored so that the screenshot
    // matches the theme in its name.
    applyApplicationTheme(!GetParam());
    EXPECT_EQ(hypnogram->chart()->spec().trackball.lineColor, withOpacity(currentTheme().primary, 0.5));
    applyApplicationTheme(GetParam());
    waitForChartsToSettle(host);
    testing::saveScreenshot(host, shot(QStringLiteral("hypnogram")));

    QWidget hrHost;
    // One requested variable yields two series, the measured line and its mean, which is why two
    // series but a single average text are expected below.
    auto *hr = new SleepMultiTypeChart(sleep, QStringLiteral("hr_test"), &controller, {QStringLiteral("hr")},
                                       &hrHost);
    showAtSize(hrHost, hr, {900, 360});
    QApplication::processEvents();
    ASSERT_TRUE(hr->chart());
    ASSERT_EQ(hr->chart()->spec().series.size(), 2u);
    EXPECT_EQ(hr->chart()->spec().series[0].name, QStringLiteral("hr"));
    EXPECT_EQ(hr->chart()->spec().series[1].name, QStringLiteral("hr_avg"));
    // The line grows in quickly, its mean line slowly after it.
    EXPECT_EQ(hr->chart()->spec().series[0].animationMs, 100);
    EXPECT_EQ(hr->chart()->spec().series[1].animationMs, 1500);
    ASSERT_EQ(hr->averageTexts().size(), 1);
    EXPECT_TRUE(hr->averageTexts().front().startsWith(QStringLiteral("Heart Rate avg: ")));
    // The legend names both lines and stands below the chart, inside the view.
    EXPECT_EQ(hr->legendTexts(), (QStringList{"hr", "hr_avg"}));
    ASSERT_NE(hr->legend(), nullptr);
    EXPECT_TRUE(hr->legend()->isVisible());
    // Chart and legend may sit at different depths, so both rectangles are mapped into the view's
    // coordinates before they are compared.
    const QRect chartRect(hr->chart()->mapTo(hr, QPoint(0, 0)), hr->chart()->size());
    const QRect legendRect(hr->legend()->mapTo(hr, QPoint(0, 0)), hr->legend()->size());
    // QRect's bottom() is the last row inside the rectangle: a chart 300 pixels high starting at 0
    // has bottom 299, and a legend directly beneath it has top 300.
    EXPECT_GE(legendRect.top(), chartRect.bottom());
    EXPECT_LE(legendRect.bottom(), hr->rect().bottom());
    EXPECT_GT(legendRect.height(), 0);
    // The night crosses midnight: the hours after it carry their day.
    const QStringList labels = hr->chart()->tickLabels(QString::fromLatin1(kPrimaryXAxis));
    EXPECT_TRUE(labels.contains(QStringLiteral("05.03 02:00")) ||
                labels.contains(QStringLiteral("05.03 03:00")))
        << labels.join(QLatin1Char(',')).toStdString();
    waitForChartsToSettle(hrHost);
    testing::saveScreenshot(hrHost, shot(QStringLiteral("chart_hr")));
    expectFontsHold(hrHost);
}

// The trackball's vertical line is drawn in the theme's primary colour at half opacity (not the
// grey of the chart's dividers), and its label box in the card colour at 90%, its rows without
// the series' dots.
TEST_P(SleepViews, TheTrackballLineIsInThePrimaryColour)
{
    const Sleep sleep = demoSleep();
    SleepChartsController controller;
    QWidget host;
    auto *hr = new SleepMultiTypeChart(sleep, QStringLiteral("hr_line_test"), &controller,
                                       {QStringLiteral("hr")}, &host);
    showAtSize(host, hr, {900, 360});
    ASSERT_TRUE(hr->chart());
    ChartView *chart = hr->chart();
    // The test compares a picture from before the trackball with one from after it, so the chart
    // must have stopped moving; otherwise a growing series would count as part of the line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chart->isAnimating(); }, 10000));
    EXPECT_EQ(chart->spec().trackball.labelBackground, withOpacity(currentTheme().card, 0.9));
    QWidget *plot = chart->plotWidget();
    const QImage before = plot->grab().toImage();
    const double moment = double(sleep.startTime.addSecs(2 * 3600).toMSecsSinceEpoch());
    // The fixture's heart rate at this moment is 48, so a height of 60 points above the curve. The
    // trackball picks a sample by time, and the marker's position is therefore read from the
    // sample found, not from this pixel.
    const std::optional<QPointF> at = chart->pointToPixel(moment, 60);
    ASSERT_TRUE(at);
    chart->showTrackballAt(*at);
    ASSERT_TRUE(chart->isTrackballVisible());
    ASSERT_FALSE(chart->trackballInfo().points.empty());
    const TrackballPoint &found = chart->trackballInfo().points.front();
    const std::optional<QPointF> marker = chart->drawnPointPixel(found.series, found.point);
    ASSERT_TRUE(marker);
    const QImage after = plot->grab().toImage();
    ASSERT_EQ(before.size(), after.size());
    // At half opacity the line's colour is mixed with what lies behind it, so an exact comparison
    // would fail. The hue mostly survives the mixing, and a tolerance of 25 degrees covers the
    // rest.
    const int primaryHue = currentTheme().primary.hslHue();
    int lineSamples = 0, primarySamples = 0;
    // Three columns are scanned because the marker's position may be fractional and the line can
    // then spread over neighbouring pixels.
    for (int x = int(marker->x()) - 1; x <= int(marker->x()) + 1; ++x)
        for (int y = 0; y < after.height(); ++y) {
            // Skips columns outside the image and the rows within 12 pixels of the marker, where
            // the marker itself is drawn over the line.
            if (x < 0 || x >= after.width() || std::abs(y - marker->y()) < 12)
                continue;
            const QColor was = before.pixelColor(x, y);
            const QColor now = after.pixelColor(x, y);
            // Only where the plot was background or grid (no series) and the line changed it.
            if (was == now || was.hslSaturationF() > 0.1)
                continue;
            ++lineSamples;
            if (now.hslSaturationF() > 0.1 && std::abs(now.hslHue() - primaryHue) < 25)
                ++primarySamples;
        }
    // Without this minimum the ratio below would also hold for 0 of 0 samples. The ratio asks for
    // 80 percent in whole numbers: of 300 samples at least 240 must have the primary hue.
    EXPECT_GT(lineSamples, 20);
    EXPECT_GE(primarySamples * 10, lineSamples * 8) << primarySamples << " of " << lineSamples;

    // The label's rows carry no series dot: where the dot of the first row would stand (the
    // label opens right of the line at the plot's top), nothing is in the line's colour.
    EXPECT_FALSE(chart->trackballLabel().showIcons);
    ASSERT_FALSE(chart->trackballLabel().rows.empty());
    const QColor lineColour = chart->spec().series.front().color;
    // The searched box is 30 pixels wide, starting 10 pixels right of the line, and 70 pixels
    // high, cut off at the image's edges.
    const int left = int(marker->x()) + 10;
    int dotPixels = 0;
    for (int x = left; x < left + 30 && x < after.width(); ++x)
        for (int y = 0; y < 70 && y < after.height(); ++y) {
            const QColor c = after.pixelColor(x, y);
            // The three channel differences are added up, so 20, 20 and 19 make 59 and count as
            // the series' colour, while 20, 20 and 20 make 60 and do not.
            if (std::abs(c.red() - lineColour.red()) + std::abs(c.green() - lineColour.green()) +
                    std::abs(c.blue() - lineColour.blue()) <
                60)
                ++dotPixels;
        }
    EXPECT_EQ(dotPixels, 0);
}

// The largest difference of any channel between a pixel of the image and its top-left pixel.
int strongestContrast(const QImage &image)
{
    // Takes the top-left pixel as the background, so the image needs at least one pixel and that
    // corner must be free of text. The result lies between 0 for a plain area and 255: with a
    // background of (30, 30, 30), a pixel of (200, 180, 30) gives 170.
    const QColor background = image.pixelColor(0, 0);
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            strongest =
                std::max({strongest, std::abs(c.red() - background.red()),
                          std::abs(c.green() - background.green()), std::abs(c.blue() - background.blue())});
        }
    return strongest;
}

TEST_P(SleepViews, DetailsAndCardStayReadableAfterTheThemeSwitches)
{
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(1000, 1200);
    auto *details = new SleepDetails(demoSleep(), &host);
    details->resize(host.size());
    QWidget cardHost;
    cardHost.setAttribute(Qt::WA_DontShowOnScreen);
    cardHost.resize(620, 150);
    auto *card = new SleepCard(demoSleep(), db, &cardHost);
    card->resize(cardHost.size());
    host.show();
    cardHost.show();
    // The card has to finish loading before the switch, so that the labels filled from the
    // database are also created under the old theme and then have to change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->isLoaded(); }, 10000));
    QApplication::processEvents();

    applyApplicationTheme(!GetParam());
    QApplication::processEvents();
    // Returns the contrast of the first visible label with exactly this text, or -1 if there is
    // none, so a missing label fails the comparison with 100 just as an unreadable one does.
    const auto labelContrast = [&](const QString &text) {
        for (QLabel *label : details->findChildren<QLabel *>())
            if (label->text() == text && label->isVisible())
                return strongestContrast(label->grab().toImage());
        return -1;
    };
    // Dimmed labels (a key figure's name, the times, a detail row's name) take the new text colour.
    for (const QString &text :
         {QStringLiteral("DURATION"), QStringLiteral("23:00 → 07:00"), QStringLiteral("Avg HR")})
        EXPECT_GT(labelContrast(text), 100) << text.toStdString();
    // The section dividers take the new theme's line colour.
    int dividers = 0;
    for (QWidget *w : details->findChildren<QWidget *>()) {
        // Dividers are recognised by shape: visible, one pixel high and at least 100 wide.
        if (w->height() != 1 || w->width() < 100 || !w->isVisible() || !w->parentWidget())
            continue;
        ++dividers;
        // A divider grabbed alone is a single flat colour and would give no contrast, so its
        // parent is grabbed to have the background in the picture too.
        const QImage holder = w->parentWidget()->grab().toImage();
        EXPECT_GT(strongestContrast(holder), 8);
    }
    // Makes sure the loop really found dividers; with none, its checks would have passed without
    // testing anything.
    EXPECT_GE(dividers, 3);
    // The card's titles, the source among them, stand out from the card's new background.
    for (const QString &text : {QStringLiteral("7h 5m"), QStringLiteral("Oura")}) {
        QLabel *title = nullptr;
        for (QLabel *label : card->findChildren<QLabel *>())
            if (label->text() == text)
                title = label;
        ASSERT_NE(title, nullptr) << text.toStdString();
        // The title's area is cut out of the card's own picture, so the text is measured against
        // the background it really stands on.
        const QRect area(title->mapTo(card, QPoint(0, 0)), title->size());
        EXPECT_GT(strongestContrast(card->grab(area).toImage()), 100) << text.toStdString();
    }
    applyApplicationTheme(GetParam());
}

TEST_P(SleepViews, CardComparesWithTheLast28Days)
{
    Sleep sleep = demoSleep();
    QWidget host;
    auto *card = shownInHost<SleepCard>(host, QSize(620, 150), sleep, db);
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->isLoaded(); }, 10000));
    // The demo row's 25500 seconds are 7 hours (25200) and 5 minutes (300).
    EXPECT_EQ(card->durationText(), QStringLiteral("7h 5m"));
    // The stored night lies outside the last 28 days, so every average is 0.
    EXPECT_EQ(card->comparisonTexts(),
              (QStringList{"hr 51 (0)", "hrv 45 (0)", "breath/min 15 (0)", "score 82 (0)"}));
    QApplication::processEvents();
    testing::saveScreenshot(host, shot(QStringLiteral("card")));
    expectFontsHold(host);

    // No night is stored for 15 March, so this lookup succeeds but finds nothing, which has its
    // own message, different from that of a failed read.
    SleepCardWithFuture empty(db, kViewNight.addDays(10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return empty.isLoaded(); }, 10000));
    EXPECT_EQ(empty.stateText(), QStringLiteral("No sleep data for last night"));

    SleepCardWithFuture lastNight(db, kViewNight);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastNight.isLoaded(); }, 10000));
    EXPECT_EQ(lastNight.stateText(), QString());
    ASSERT_NE(lastNight.card(), nullptr);
    EXPECT_EQ(lastNight.card()->sleep().id, QStringLiteral("o1"));
}

TEST_P(SleepViews, CardsThatCannotReadSayWhy)
{
    QTemporaryDir broken;
    const QString unopenable = testing::unopenableDatabaseFolder(broken);
    ASSERT_FALSE(unopenable.isEmpty());
    ZavorizDatabase failing(unopenable);
    // The card is handed its night and needs the database for the averages alone, so a failed read
    // shows up in the comparison area and not as a failure of the whole card.
    SleepCard card(demoSleep(), failing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.isLoaded(); }, 10000));
    EXPECT_EQ(card.comparisonStateText(), QStringLiteral("Error loading data"));
    EXPECT_TRUE(card.comparisonTexts().isEmpty());

    // This card has to fetch the night itself, so the same failure leaves it with a message and no
    // inner card.
    SleepCardWithFuture lastNight(failing, kViewNight);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastNight.isLoaded(); }, 10000));
    EXPECT_EQ(lastNight.stateText(), QStringLiteral("Failed to load sleep data"));
    EXPECT_EQ(lastNight.card(), nullptr);

    // Closed before its answers arrive, a card drops them.
    auto *early = new SleepCardWithFuture(db, kViewNight);
    auto *earlyCard = new SleepCard(demoSleep(), db);
    delete early;
    delete earlyCard;
    // Lets the outstanding lookups finish while the database is still open; an answer delivered to
    // a deleted card would show up here.
    testing::settleBackgroundWork();
}

// A card as narrow as a dashboard slot beside the open sidebar keeps its whole date and every
// comparison inside its edges; a wide card keeps its roomy spacing.
TEST_P(SleepViews, ANarrowCardKeepsItsWholeDateAndEveryComparison)
{
    const QString date = DateFormatHelper::formatDate(sleepUserDatePattern(), demoSleep().date);
    // Three narrow sizes and one wide one. Each gets its own host and card, so nothing carries
    // over from one size to the next, and the trace puts the size into any failure message.
    for (const QSize size : {QSize(158, 220), QSize(190, 220), QSize(240, 200), QSize(620, 150)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        QWidget host;
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(size);
        auto *card = new SleepCard(demoSleep(), db, &host);
        card->resize(host.size());
        host.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return card->isLoaded(); }, 10000));
        QApplication::processEvents();
        const QList<ElidingLabel *> titles = card->findChildren<ElidingLabel *>();
        ASSERT_FALSE(titles.isEmpty());
        // The full text proves that this is the date label, the shown text that nothing was cut
        // off; a shortened date would pass the first check and fail the second.
        EXPECT_EQ(titles.front()->fullText(), date);
        EXPECT_EQ(titles.front()->shownText(), date);
        // The widget may be nested, so its rectangle is mapped into the card's coordinates; it has
        // to lie entirely within the card, not merely overlap it.
        const auto inside = [card](const QWidget *w) {
            return card->rect().contains(QRect(w->mapTo(card, QPoint(0, 0)), w->size()));
        };
        for (const ElidingLabel *title : titles)
            EXPECT_TRUE(inside(title)) << title->fullText().toStdString();
        EXPECT_TRUE(inside(card->openButton()));
        const QList<LabeledData *> figures = card->findChildren<LabeledData *>();
        // The four comparisons are heart rate, HRV, breathing and score. The count and the
        // visibility check keep a layout from passing by dropping or hiding a figure that does not
        // fit.
        ASSERT_EQ(figures.size(), 4);
        for (LabeledData *figure : figures) {
            const QRect box(figure->mapTo(card, QPoint(0, 0)), figure->size());
            EXPECT_TRUE(figure->isVisible() && card->rect().contains(box))
                << figure->name().toStdString() << " at " << box.x() << "," << box.y() << " " << box.width()
                << "x" << box.height();
        }
    }
}

// Runs the whole suite twice, false for light and true for dark. The name function replaces the
// default index, giving names such as Themes/SleepViews.CardsThatCannotReadSayWhy/Dark.
INSTANTIATE_TEST_SUITE_P(Themes, SleepViews, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "Dark" : "Light";
                         });

} // namespace
} // namespace zavoriz
