/*
 * Tests the clock graph from its drawing up to its editor. Points are grouped into lines by
 * degree, the painter draws the dial, the clock widget adds the legend, and the query view chooses
 * between spinner, message and clock. The editor tests use a harness that holds the stored record
 * and a registry: an edit has to reach both the record and the live controller. Editors are shown
 * and events processed before they are measured, since layout needs it. The theme is
 * application-wide, so one set in a test carries over into the next.
 */
#include "common_components/clock_graph/clock_graph_with_query_controller.h"
#include "common_components/clock_graph/views/clock_graph_editor.h"
#include "common_components/clock_graph/views/clock_graph_painter.h"
#include "common_components/clock_graph/views/clock_graph_widget.h"
#include "common_components/clock_graph/views/clock_graph_with_query.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/views/eliding_label.h"
#include "common_components/views/querable_metrics_dropdown2.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/widget_editor/widget_editor_harness.h"
#include "home/home_test_widgets.h"
#include "home/widgets/views/zavoriz_widget_kinds.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace zavoriz {
namespace {

using testing::EditorHarness;
using testing::settleFuture;
using testing::spinEvents;

const QString start = QStringLiteral("garmin.sleep.start_time");
const QString end = QStringLiteral("garmin.sleep.end_time");

TimePoint at(int hour, int minute, const QString &variable = start, QColor color = QColor::fromRgba(0xFF2196F3))
{
    return TimePoint{0, hour * 60 + minute, variable, color};
}

TEST(ClockDensityLines, TwelveHoursApartShareADegreeOnTheTwelveHourDial)
{
    // The twelve-hour dial turns half a degree per minute and starts again at noon: 0:30 is minute
    // 30, and 12:30 is minute 750, which is 30 past noon, so both fall on 15 degrees and merge
    // into one line with count 2.
    const std::vector<ClockDensityLine> lines = clockDensityLines({at(0, 30), at(12, 30)}, ClockFormat::Hour12);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].degree, 15);
    EXPECT_EQ(lines[0].count, 2);
    EXPECT_DOUBLE_EQ(clockLineWidth(lines[0].count), 2.5);
    // At a quarter of a degree per minute the same points lie half a turn apart, near 7.5 and
    // 187.5 degrees, so they stay two lines.
    EXPECT_EQ(clockDensityLines({at(0, 30), at(12, 30)}, ClockFormat::Hour24).size(), 2u);
    // 23:59 is 360 degrees, a line of its own beside 0.
    EXPECT_EQ(clockDensityLines({at(23, 59), at(0, 0)}, ClockFormat::Hour12).size(), 2u);
    EXPECT_DOUBLE_EQ(clockLineOpacity(5, 1.0), 1.0);
    // Width grows with the count up to a cap: 2 points give 2.5, 6 give 6.0, and 9 give no more
    // than that.
    EXPECT_DOUBLE_EQ(clockLineWidth(6), 6.0);
    EXPECT_DOUBLE_EQ(clockLineWidth(9), 6.0);
}

TEST(ClockDensityLines, VariablesKeepTheirOrderAndDegreesTheirs)
{
    // An hour is 15 degrees here, so 7:00 is 105 and 6:00 is 90. Order follows first appearance,
    // not size: end is seen first and gets index 0, its 105 stays ahead of its 90, and start comes
    // last although its point was second in the input.
    const std::vector<ClockDensityLine> lines =
        clockDensityLines({at(7, 0, end), at(23, 0), at(7, 0, end), at(6, 0, end)}, ClockFormat::Hour24);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].variableIndex, 0);
    EXPECT_EQ(lines[0].degree, 105);
    EXPECT_EQ(lines[0].count, 2);
    EXPECT_EQ(lines[1].degree, 90);
    EXPECT_EQ(lines[2].variableIndex, 1);
}

// Without ticks nothing is drawn near the rim but the circle; without numbers nothing inside.
TEST(ClockGraphPainter, TicksAndNumbersFollowTheSettings)
{
    // Counts the pixels darker than mid grey on a white 300 by 300 image. The list of lines is
    // empty, so the ink comes from the dial alone and the counts differ just by the two settings.
    auto inkOf = [](bool ticks, bool numbers) {
        ClockGraphConfiguration s;
        s.showTicks = ticks;
        s.showNumbers = numbers;
        QImage image(300, 300, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        const std::vector<ClockDensityLine> none;
        ClockGraphPainter(s, none, 1.0).paint(p, image.size());
        p.end();
        int dark = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    const int all = inkOf(true, true), noTicks = inkOf(false, true), noNumbers = inkOf(true, false), bare = inkOf(false, false);
    EXPECT_GT(all, noTicks);
    EXPECT_GT(all, noNumbers);
    EXPECT_GT(noTicks, bare);
    // The comparisons above would also hold if the bare dial were blank; this floor shows that the
    // circle is drawn with both settings off.
    EXPECT_GT(bare, 500);   // the circle
}

// The clock is a child of the host, which deletes it, so the returned pointer is good for as long
// as the host lives. The legend is passed in ready-made, not worked out from the points; 23:05 is
// still the mean of 23:00 and 23:10.
ClockGraphWidget *clockWith(QWidget &host)
{
    return new ClockGraphWidget(ClockGraphConfiguration{}, {at(23, 0), at(23, 10), at(6, 40, end)},
                                {LegendItem{"Start Time", QColor::fromRgba(0xFF2196F3), "23:05"},
                                 LegendItem{"End Time", QColor::fromRgba(0xFFF44336), "06:40"}},
                                &host);
}

TEST(ClockGraphWidget, LegendBesideInAWideAreaAndBelowInATallOne)
{
    QWidget host;
    ClockGraphWidget *clock = clockWith(host);
    // Nothing is shown in this test, so the rectangles must follow from resize alone, without a
    // pass of the event loop.
    clock->resize(800, 300);
    EXPECT_TRUE(clock->isLegendBeside());
    EXPECT_EQ(clock->clockRect().size(), QSize(210, 210));
    EXPECT_GT(clock->legendRect().left(), clock->clockRect().right());
    clock->resize(300, 400);
    EXPECT_FALSE(clock->isLegendBeside());
    EXPECT_EQ(clock->clockRect().size(), QSize(280, 280));
    EXPECT_GE(clock->legendRect().top(), clock->clockRect().bottom());
    EXPECT_EQ(clock->legendTexts(), (QStringList{"Start Time (23:05 avg)", "End Time (06:40 avg)"}));
    // Each entry's text is its tooltip too.
    QStringList tips;
    for (const QLabel *label : clock->findChildren<QLabel *>(QStringLiteral("legendText")))
        tips << label->toolTip();
    EXPECT_EQ(tips, clock->legendTexts());
}

// A theme switch while the clock is shown restyles its legend: the panel and the texts take the
// new theme's surface and text colours.
TEST(ClockGraphWidget, TheLegendFollowsAThemeSwitch)
{
    applyApplicationTheme(false);
    QWidget host;
    ClockGraphWidget *clock = clockWith(host);
    clock->resize(800, 300);
    host.show();
    auto *panel = clock->findChild<QScrollArea *>(QStringLiteral("clockLegend"));
    ASSERT_NE(panel, nullptr);
    // True when the panel's style sheet names the surface colour and each legend text's sheet
    // names the text colour. currentTheme() is read again for each check, so after a switch the
    // new colours are asked for.
    const auto styledWith = [&](const ThemeColors &t) {
        if (!panel->styleSheet().contains(t.surface.name()))
            return false;
        for (const QLabel *label : panel->findChildren<QLabel *>(QStringLiteral("legendText")))
            if (!label->styleSheet().contains(t.onSurface.name()))
                return false;
        return true;
    };
    EXPECT_TRUE(styledWith(currentTheme()));
    // No events are processed between the switch and the check, so the restyling has to be done by
    // the time the call returns.
    applyApplicationTheme(true);
    EXPECT_TRUE(styledWith(currentTheme())) << panel->styleSheet().toStdString();
    applyApplicationTheme(false);
    EXPECT_TRUE(styledWith(currentTheme()));
}

// Gives the same 28 nights whatever is asked for, as a future that is already finished.
WidgetMetricQuery sleepTimes()
{
    return [](const QStringList &, const DateTimeRange &, const MetricQueryOptions &) {
        ValueList rows;
        for (int d = 1; d <= 28; ++d) {
            const QDate day = QDate(2024, 3, 1).addDays(d);
            // The start hour cycles through 23, 0 and 22, so starts fall on both sides of
            // midnight: d = 1 runs from 1 March 23:07 to 2 March 07:11, and d = 2 starts on 2
            // March at 00:14.
            rows.push_back(Value::map({{start, QDateTime(day.addDays(-1), QTime((22 + d % 3) % 24, (d * 7) % 60)).toMSecsSinceEpoch()},
                                       {end, QDateTime(day, QTime(6 + d % 2, (d * 11) % 60)).toMSecsSinceEpoch()}}));
        }
        return QtFuture::makeReadyFuture(rows);
    };
}

ZavorizWidget clockRecord()
{
    ZavorizWidget w = testing::dashboardTestWidget("clock-1", ZavorizWidgetType::ClockGraph);
    ClockGraphConfiguration c;
    c.id = w.id;
    // The variables are what makes the controller query at all; with an empty list no fetch would
    // run and there would be no clock to show.
    c.variables = {start, end};
    w.clockGraphConfiguration = c;
    return w;
}

TEST(ClockGraphWithQuery, ShowsTheClockInBothThemes)
{
    for (const bool dark : {false, true}) {
        applyApplicationTheme(dark);
        ClockGraphWithQueryController controller(clockRecord(), sleepTimes());
        ClockGraphWithQuery view(&controller);
        view.resize(620, 300);
        settleFuture(controller.updateWidget(controller.widget()));
        ASSERT_EQ(view.shown(), ClockGraphWithQuery::Shown::Clock);
        view.show();
        spinEvents();
        // Jumps to the end of the animation, so the picture does not depend on how far it had
        // come.
        view.clock()->finishAnimation();
        EXPECT_FALSE(testing::saveScreenshot(view, dark ? "widget_clockGraph_view_dark" : "widget_clockGraph_view_light").isEmpty());
    }
    // The editor's screenshot further down is saved under a dark name and sets no theme itself.
    applyApplicationTheme(true);
}

TEST(ClockGraphWithQuery, NoPointsShowTheMessage)
{
    ZavorizWidget w = clockRecord();
    // The record does have variables, so the message stands for a query that found nothing, not
    // for a graph with nothing chosen.
    WidgetMetricQuery empty = emptyWidgetMetricQuery();
    ClockGraphWithQueryController controller(w, empty);
    ClockGraphWithQuery view(&controller);
    settleFuture(controller.updateWidget(w));
    EXPECT_EQ(view.shown(), ClockGraphWithQuery::Shown::NoData);
    EXPECT_EQ(view.messageText(), "No data to display.");
}

// A fetch shows the turning circle alone (no text), and the clock or the message after it.
TEST(ClockGraphWithQuery, AFetchShowsTheBusyCircleWithoutText)
{
    ClockGraphWithQueryController controller(clockRecord(), sleepTimes());
    ClockGraphWithQuery view(&controller);
    view.resize(620, 300);
    // What the view shows at each state the controller reports while it loads.
    int loadingStates = 0;
    // Qt runs directly connected slots in the order they were connected, so connecting after the
    // view is built lets whatever the view connected in its constructor run first. The view is
    // also the context object, which ends the connection with it.
    QObject::connect(&controller, &ClockGraphWithQueryController::stateChanged, &view, [&] {
        if (!controller.isLoading())
            return;
        ++loadingStates;
        EXPECT_EQ(view.shown(), ClockGraphWithQuery::Shown::Loading);
        EXPECT_TRUE(view.showsSpinner());
        EXPECT_EQ(view.messageText(), QString());
    });
    settleFuture(controller.updateWidget(controller.widget()));
    // The checks in the slot run only if loading was reported; without this count, a controller
    // that skipped that state would go unnoticed.
    EXPECT_GT(loadingStates, 0);
    EXPECT_EQ(view.shown(), ClockGraphWithQuery::Shown::Clock);
    EXPECT_FALSE(view.showsSpinner());

    // A view without a controller is allowed: it shows the spinner, with no text.
    ClockGraphWithQuery orphan(nullptr);
    EXPECT_TRUE(orphan.showsSpinner());
    EXPECT_EQ(orphan.messageText(), QString());
}

TEST(ClockGraphEditor, EditsBuildOnTheStoredSettings)
{
    ZavorizWidget record = testing::dashboardTestWidget("clock-2", ZavorizWidgetType::ClockGraph);
    EditorHarness dashboard({record});
    int asked = 0;
    WidgetMetricQuery query = [&asked](const QStringList &v, const DateTimeRange &r, const MetricQueryOptions &o) {
        ++asked;
        return sleepTimes()(v, r, o);
    };
    auto &controller = dashboard.addController(std::make_shared<ClockGraphWithQueryController>(record, query), record.id);
    ClockGraphEditor editor(record, dashboard.registry);
    editor.resize(420, 620);
    editor.show();
    spinEvents();

    editor.saveClockFormat(ClockFormat::Hour24);
    std::optional<ZavorizWidget> stored = dashboard.stored(record.id);
    ASSERT_TRUE(stored && stored->clockGraphConfiguration);
    EXPECT_EQ(stored->clockGraphConfiguration->clockFormat, ClockFormat::Hour24);
    EXPECT_EQ(stored->clockGraphConfiguration->id, "clock-2");

    editor.addVariable(start);
    editor.addVariable(end);
    spinEvents();
    // Taken as a baseline, since the number of fetches two additions cause is not what is checked
    // here.
    const int afterTwo = asked;
    editor.addVariable(start);   // already there: nothing at all
    spinEvents();
    EXPECT_EQ(asked, afterTwo);
    EXPECT_EQ(dashboard.stored(record.id)->clockGraphConfiguration->variables, (QStringList{start, end}));
    EXPECT_EQ(controller.settings().variables, (QStringList{start, end}));

    editor.displayOption(1)->click();   // "Show Tick Marks"
    stored = dashboard.stored(record.id);
    EXPECT_FALSE(stored->clockGraphConfiguration->showTicks);
    // The editor was opened on the first record, yet the 24-hour format saved earlier must survive
    // this click. An edit that started from the record given to the constructor would lose it.
    EXPECT_EQ(stored->clockGraphConfiguration->clockFormat, ClockFormat::Hour24);

    editor.removeVariable(start);
    editor.removeVariable(end);
    EXPECT_TRUE(dashboard.stored(record.id)->clockGraphConfiguration->variables.isEmpty());

    ClockGraphEditor reopened(*dashboard.stored(record.id), dashboard.registry);
    reopened.resize(420, 620);
    testing::saveScreenshot(reopened, "widget_clockGraph_editor_dark");
}

// The clock format's box fills the width of its section, as the metric picker does.
TEST(ClockGraphEditor, TheClockFormatBoxFillsItsSection)
{
    ZavorizWidget record = testing::dashboardTestWidget("clock-5", ZavorizWidgetType::ClockGraph);
    EditorHarness dashboard({record});
    dashboard.addController(std::make_shared<ClockGraphWithQueryController>(record, sleepTimes()), record.id);
    ClockGraphEditor editor(record, dashboard.registry);
    editor.resize(560, 900);
    editor.show();
    spinEvents();
    const int format = editor.clockFormat()->width();
    const int picker = editor.metricPicker()->width();
    // Matching the picker alone would also hold if both were narrow, so a minimum of 400 in a 560
    // wide editor is asked for as well.
    EXPECT_GT(format, 400);
    EXPECT_NEAR(format, picker, 4) << format << " " << picker;
}

// The texts of the variable and display-option rows keep the inset of the metric picker above
// them, and each row is at least 44 high.
TEST(ClockGraphEditor, RowsKeepTheSectionsInset)
{
    ZavorizWidget record = testing::dashboardTestWidget("clock-6", ZavorizWidgetType::ClockGraph);
    ClockGraphConfiguration config = defaultClockGraphConfiguration(record.id);
    config.variables = {start};
    record.clockGraphConfiguration = config;
    EditorHarness dashboard({record});
    dashboard.addController(std::make_shared<ClockGraphWithQueryController>(record, sleepTimes()), record.id);
    ClockGraphEditor editor(record, dashboard.registry);
    editor.resize(560, 1200);
    editor.show();
    spinEvents();
    const int inset = editor.metricPicker()->mapTo(&editor, QPoint(0, 0)).x();
    for (const QString &text : {start, QStringLiteral("Show Numbers"), QStringLiteral("Show Density Labels")}) {
        SCOPED_TRACE(text.toStdString());
        QLabel *label = nullptr;
        for (QLabel *l : editor.findChildren<QLabel *>()) {
            auto *eliding = qobject_cast<ElidingLabel *>(l);
            // A label that elides may show a shortened text, so its full text is compared too.
            // Hidden labels are passed over, as they may not have been laid out.
            if ((l->text() == text || (eliding && eliding->fullText() == text)) && l->isVisible())
                label = l;
        }
        ASSERT_NE(label, nullptr);
        EXPECT_NEAR(label->mapTo(&editor, QPoint(0, 0)).x(), inset, 2);
        EXPECT_GE(label->parentWidget()->height(), 44);
    }
    // A long variable string is shortened: the form fits a narrow edit panel without scrolling
    // sideways.
    config.variables = {QStringLiteral("garmin.sleep.a_rather_long_variable_name_of_a_sleep_time")};
    record.clockGraphConfiguration = config;
    ClockGraphEditor narrow(record, dashboard.registry);
    // As wide as the editor in the home page's edit panel: 400 less its border and the page's
    // 16 on each side.
    narrow.resize(366, 900);
    narrow.show();
    spinEvents();
    QScrollArea *scroll = narrow.findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // A maximum of 0 means the content is no wider than the viewport, so nothing can scroll
    // sideways.
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
}

// A wheel over the closed metric box and the clock format's box scrolls what holds the editor
// and chooses nothing; a row's close button removes its own variable, whichever row it is.
TEST(ClockGraphEditor, TheWheelPicksNothingAndEachRowRemovesItself)
{
    ZavorizWidget record = testing::dashboardTestWidget("clock-3", ZavorizWidgetType::ClockGraph);
    ClockGraphConfiguration config = defaultClockGraphConfiguration(record.id);
    const QString third = QStringLiteral("garmin.training.start_time");
    config.variables = {start, end, third};
    record.clockGraphConfiguration = config;
    EditorHarness dashboard({record});
    dashboard.addController(std::make_shared<ClockGraphWithQueryController>(record, sleepTimes()), record.id);

    // Shorter than the form: its column scrolls.
    auto editor = std::make_unique<ClockGraphEditor>(record, dashboard.registry);
    editor->resize(900, 300);
    editor->show();
    spinEvents();
    QScrollArea *scroll = editor->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(editor->metricPicker()->triggerText(), "Metric");
    EXPECT_FALSE(testing::wheelTaken(editor->metricPicker()->findChild<QAbstractButton *>(), -3));
    // Both directions are tried, since a box at one end of its list could not change one way in
    // any case.
    EXPECT_FALSE(testing::wheelTaken(editor->clockFormat()->comboBox(), -3));
    EXPECT_FALSE(testing::wheelTaken(editor->clockFormat()->comboBox(), 3));
    spinEvents();
    // The column itself scrolls by the wheel.
    EXPECT_TRUE(testing::wheelTaken(scroll->viewport(), -2));
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    EXPECT_EQ(editor->clockFormat()->comboBox()->currentText(), "12 Hour");
    EXPECT_EQ(dashboard.stored(record.id)->clockGraphConfiguration->variables,
              (QStringList{start, end, third}));
    EXPECT_EQ(dashboard.stored(record.id)->clockGraphConfiguration->clockFormat, ClockFormat::Hour12);

    struct Removal {
        QString variable;
        QStringList left;
    };
    // The steps build on each other: from start, end, third the middle row goes first, then the
    // last, then the one left, so a close button tied to a wrong position would show up.
    const Removal removals[] = {{end, {start, third}}, {third, {start}}, {start, {}}};
    for (const Removal &removal : removals) {
        SCOPED_TRACE(removal.variable.toStdString());
        // As the edit panel does, the editor is built again over the stored record.
        editor = std::make_unique<ClockGraphEditor>(*dashboard.stored(record.id), dashboard.registry);
        editor->resize(900, 300);
        editor->show();
        spinEvents();
        ClockGraphEditor *current = editor.get();
        ZavorizIconButton *close = nullptr;
        // A row is known by its dynamic property; widgets without it give an empty string, which
        // matches no removal.
        for (QWidget *row : current->findChildren<QWidget *>())
            if (row->property("variable").toString() == removal.variable)
                close = row->findChild<ZavorizIconButton *>();
        ASSERT_NE(close, nullptr);
        // At a height of 300 the row may lie outside the visible part, so it is brought into view
        // before the click.
        editor->findChild<QScrollArea *>()->ensureWidgetVisible(close);
        spinEvents();
        QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
        spinEvents();
        EXPECT_EQ(dashboard.stored(record.id)->clockGraphConfiguration->variables, removal.left);
    }
}

// Each display option, ticked off with the mouse: what is stored, and what the dial then draws
// (ticks and numbers are ink on the dial; density labels draw nothing, as the view has none).
TEST(ClockGraphEditor, EachDisplayOptionChangesTheDial)
{
    struct Case {
        int option;
        // Names the flag as a pointer to member, so one loop body can check it in both the stored
        // configuration and the controller's settings.
        bool ClockGraphConfiguration::*field;
        bool lessInk;
    };
    const Case cases[] = {{0, &ClockGraphConfiguration::showNumbers, true},
                          {1, &ClockGraphConfiguration::showTicks, true},
                          {2, &ClockGraphConfiguration::showLabels, false}};
    applyApplicationTheme(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        ZavorizWidget record = testing::dashboardTestWidget("clock-4", ZavorizWidgetType::ClockGraph);
        ClockGraphConfiguration config = defaultClockGraphConfiguration(record.id);
        config.variables = {start, end};
        config.showLabels = true; // every box starts ticked
        record.clockGraphConfiguration = config;
        EditorHarness dashboard({record});
        auto &controller = dashboard.addController(
            std::make_shared<ClockGraphWithQueryController>(record, sleepTimes()), record.id);
        settleFuture(controller.updateWidget(record));
        ClockGraphWithQuery view(&controller);
        view.resize(400, 300);
        view.show();
        spinEvents();
        // Counts the dark pixels of the clock as drawn, or gives -1 when the view has no clock,
        // which the check on before turns into a failure. The clock is asked for on each call, so
        // the count does not rely on the view keeping the same widget. Ending the animation first
        // makes the two counts comparable.
        const auto ink = [&view] {
            if (!view.clock())
                return -1;
            view.clock()->finishAnimation();
            const QImage image = view.clock()->grab().toImage();
            int dark = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    dark += qGray(image.pixel(x, y)) < 100;
            return dark;
        };
        const int before = ink();
        ASSERT_GT(before, 0);

        ClockGraphEditor editor(record, dashboard.registry);
        editor.resize(420, 900);
        editor.show();
        spinEvents();
        ZavorizCheckbox *box = editor.displayOption(c.option);
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        spinEvents();
        EXPECT_FALSE((*dashboard.stored(record.id)->clockGraphConfiguration).*(c.field));
        // The running controller must take the change too, as the view is built on it and not on
        // the stored record.
        EXPECT_FALSE(controller.settings().*(c.field));
        const int after = ink();
        // Turning off density labels has to leave the count exactly the same; for the other two
        // less ink is enough, since how much a tick or number covers depends on size and font.
        if (c.lessInk)
            EXPECT_LT(after, before);
        else
            EXPECT_EQ(after, before);
    }
    applyApplicationTheme(true);
}

TEST(ZavorizWidgetKinds, TheClockKindBuildsItsController)
{
    ServiceRegistry registry;
    const ZavorizWidget w = clockRecord();
    AbstractZavorizWidgetController *controller = ensureWidgetController(w, registry);
    EXPECT_NE(dynamic_cast<ClockGraphWithQueryController *>(controller), nullptr);
    // No parent is passed, so the unique_ptr owns the view; it is still alive when the registry is
    // cleared below.
    std::unique_ptr<QWidget> view(zavorizWidgetKind(ZavorizWidgetType::ClockGraph)->createView(w, controller, false));
    EXPECT_NE(dynamic_cast<ClockGraphWithQuery *>(view.get()), nullptr);
    registry.clear();
}

} // namespace
} // namespace zavoriz
