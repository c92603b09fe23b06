/*
 * Runs the text query widget and its editor against metric queries that answer from memory, so no
 * database is opened. A test builds a record, puts a controller over a canned query, and places a
 * view or an editor on top. Answers come through futures, so a test settles the fetch or spins
 * events before it reads the shown text. The editor tests go through a harness whose registry
 * links the editor to the controller and whose store shows what was saved. The theme belongs to
 * the whole application, so a test that switches it sets it back to dark.
 */
#include "common_components/query/text_query_widget_controller.h"
#include "common_components/query/views/text_query_editor.h"
#include "common_components/query/views/text_query_widget.h"

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/querable_metrics_dropdown2.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/widget_editor/widget_editor_harness.h"
#include "home/home_test_widgets.h"
#include "home/widgets/views/zavoriz_widget_kinds.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QVariantAnimation>

#include <QComboBox>

namespace zavoriz {
namespace {

using testing::EditorHarness;
using testing::settleFuture;
using testing::spinEvents;

// The starting record for these tests: the average of the steps per day. A test that needs another
// calculation, or no query at all, changes its own copy.
ZavorizWidget valueRecord()
{
    ZavorizWidget w = testing::dashboardTestWidget("value-1", ZavorizWidgetType::QueryValue);
    w.name = "Steps";
    w.queryVariable = TextQueryVariable{"garmin.activity.steps", CalculationType::Average, CalculationTimeType::Daily};
    return w;
}

// Builds a query that ignores the metrics, range and options it is given and answers with the same
// two days. The lambda keeps the raw asked pointer, so the counter must live as long as the
// controller that holds the query. fail is copied when the query is made, so changing the caller's
// flag later has no effect on it.
WidgetMetricQuery dailySteps(int *asked = nullptr, bool fail = false)
{
    return [asked, fail](const QStringList &, const DateTimeRange &, const MetricQueryOptions &) {
        // Counted before the failure branch, so a failed fetch counts too.
        if (asked)
            ++*asked;
        // The failure travels inside the future, as one from a database would; the call itself
        // does not throw.
        if (fail)
            return QtFuture::makeExceptionalFuture<ValueList>(std::make_exception_ptr(std::runtime_error("no database")));
        // Monday 3 March 2025 gets 1000 and Tuesday 4 March 2000. The sum is therefore 3000, the
        // daily average 1500, and both days lie in one week.
        ValueList rows;
        for (int d = 0; d < 2; ++d)
            rows.push_back(Value::map({{"date", QDateTime(QDate(2025, 3, 3 + d), QTime(0, 0)).toMSecsSinceEpoch()},
                                       {"garmin.activity.steps", 1000 * (d + 1)}}));
        return QtFuture::makeReadyFuture(rows);
    };
}

// A choice as the user makes it.
void choose(QComboBox *combo, int index)
{
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the signal is sent by hand.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

TEST(TextQueryWidget, ShowsTheValueAndItsCountInBothThemes)
{
    // The theme is applied before the view is made, and each round has its own controller, so the
    // second round starts without a result again.
    for (const bool dark : {false, true}) {
        applyApplicationTheme(dark);
        TextQueryWidgetController controller(valueRecord(), dailySteps());
        TextQueryWidget view(&controller);
        // Nothing has been fetched yet: a dash stands for the missing value and the count is zero.
        EXPECT_EQ(view.valueText(), "-");
        EXPECT_EQ(view.countText(), "0 data points");
        settleFuture(controller.updateWidget(controller.widget()));
        EXPECT_EQ(view.countText(), "2 data points");
        EXPECT_NE(view.valueText(), "-");
        view.resize(260, 160);
        EXPECT_FALSE(testing::saveScreenshot(view, dark ? "widget_queryValue_view_dark" : "widget_queryValue_view_light").isEmpty());
    }
    // Later tests in the same process would otherwise inherit whichever theme the loop ended on.
    applyApplicationTheme(true);
}

// The count of data points sits 8 pixels under the value.
TEST(TextQueryWidget, TheCountSitsEightPixelsUnderTheValue)
{
    TextQueryWidgetController controller(valueRecord(), dailySteps());
    TextQueryWidget view(&controller);
    settleFuture(controller.updateWidget(controller.widget()));
    view.resize(260, 160);
    // The positions are set by the layout, which needs the widget shown and its events handled
    // before the geometry can be read.
    view.show();
    spinEvents();
    auto *value = view.findChild<QWidget *>(QStringLiteral("value"));
    auto *count = view.findChild<QWidget *>(QStringLiteral("count"));
    ASSERT_NE(value, nullptr);
    ASSERT_NE(count, nullptr);
    // QRect::bottom() is top + height - 1, hence the extra 1. A value at y 10 with height 30 has
    // its bottom at 39; a count at 48 then leaves 48 - 39 - 1 = 8.
    EXPECT_EQ(count->geometry().top() - value->geometry().bottom() - 1, 8);
}

// An error must not stick: the next successful fetch takes it away and brings the count back.
TEST(TextQueryWidget, AFailedFetchShowsTheErrorThenTheValueAgain)
{
    bool fail = true;
    // A new dailySteps query is made on each call, because it copies the flag. That way the flag
    // is read at fetch time, and setting it to false below affects the next fetch.
    WidgetMetricQuery query = [&fail](const QStringList &v, const DateTimeRange &r, const MetricQueryOptions &o) {
        return dailySteps(nullptr, fail)(v, r, o);
    };
    TextQueryWidgetController controller(valueRecord(), query);
    TextQueryWidget view(&controller);
    settleFuture(controller.updateWidget(controller.widget()));
    EXPECT_TRUE(view.isShowingError());
    EXPECT_EQ(view.errorText(), "Failed to load data. Please try again.");
    view.resize(260, 160);
    testing::saveScreenshot(view, "widget_queryValue_error_dark");
    fail = false;
    settleFuture(controller.updateWidget(controller.widget()));
    EXPECT_FALSE(view.isShowingError());
    EXPECT_EQ(view.countText(), "2 data points");
}

// When the value changes, the label counts up to it in an animation, while valueText() gives the
// final text straight away.
TEST(TextQueryWidget, AChangedValueCountsToTheNewOne)
{
    // Captured by reference, so the same query answers 1000 at first and 3000 once the factor is
    // 3.
    int factor = 1;
    WidgetMetricQuery query = [&factor](const QStringList &, const DateTimeRange &, const MetricQueryOptions &) {
        ValueList rows{Value::map({{"date", QDateTime(QDate(2025, 3, 3), QTime(0, 0)).toMSecsSinceEpoch()},
                                   {"garmin.activity.steps", 1000 * factor}})};
        return QtFuture::makeReadyFuture(rows);
    };
    ZavorizWidget record = valueRecord();
    // With a single row the sum is the row's own value, so the two fetches give two different
    // texts.
    record.queryVariable->type = CalculationType::Sum;
    TextQueryWidgetController controller(record, query);
    TextQueryWidget view(&controller);
    settleFuture(controller.updateWidget(controller.widget()));
    auto *label = view.findChild<QLabel *>("value");
    ASSERT_NE(label, nullptr);
    const QString first = label->text();
    factor = 3;
    settleFuture(controller.updateWidget(controller.widget()));
    auto *count = view.findChild<QVariantAnimation *>();
    ASSERT_NE(count, nullptr);
    // Checked right after the fetch settles, since the count runs for just 200 ms.
    EXPECT_EQ(count->state(), QAbstractAnimation::Running);
    EXPECT_EQ(count->duration(), 200);
    EXPECT_NE(view.valueText(), first);   // the final text is known at once
    // wait() needs the signal to arrive while it waits, so the spy is set up while the animation
    // still runs. The ten seconds are an upper limit for slow machines, not the expected time.
    QSignalSpy finished(count, &QAbstractAnimation::finished);
    ASSERT_TRUE(finished.wait(10000));
    // With the animation over, the label has caught up with the final text.
    EXPECT_EQ(label->text(), view.valueText());
}

// One choice in the editor must do two things: make the controller fetch once with the new
// calculation, and save the changed record without losing its metric.
TEST(TextQueryEditor, ACalculationChoiceFetchesAndIsStored)
{
    const ZavorizWidget record = valueRecord();
    EditorHarness dashboard({record});
    int asked = 0;
    // Registered under the record's id in the registry that the editor is given; the editor's
    // choice reaches this controller through it.
    auto &controller = dashboard.addController(std::make_shared<TextQueryWidgetController>(record, dailySteps(&asked)), record.id);
    settleFuture(controller.updateWidget(record));
    // The fetch above has already been counted, so the choice is measured against this number and
    // not against zero.
    const int before = asked;
    TextQueryEditor editor(record, dashboard.registry);
    editor.resize(900, 520);   // a desktop-size window: the dropdowns are selects
    editor.show();
    spinEvents();
    // No catalogue is registered: the picker still names the stored metric.
    EXPECT_EQ(editor.metricPicker()->triggerText(), "garmin.activity.steps");
    QComboBox *type = editor.calculationType()->comboBox();
    ASSERT_NE(type, nullptr);
    ASSERT_NE(editor.timeType()->comboBox(), nullptr);
    // The enum value is used as the index in the dropdown, so the entries have to stand in the
    // order of the enum.
    choose(type, int(CalculationType::Sum));
    spinEvents();
    EXPECT_EQ(asked, before + 1);
    EXPECT_EQ(controller.query().type, CalculationType::Sum);
    const std::optional<ZavorizWidget> stored = dashboard.stored(record.id);
    ASSERT_TRUE(stored && stored->queryVariable);
    EXPECT_EQ(stored->queryVariable->type, CalculationType::Sum);
    EXPECT_EQ(stored->queryVariable->variable, "garmin.activity.steps");
    testing::saveScreenshot(editor, "widget_queryValue_editor_dark");
}

// The editor scrolls its sections; each row keeps the height its content needs, so the filter
// Each choice of the form through its dropdown: the value and the count the widget then shows,
// and what is stored. Two days of 1000 and 2000 steps, in one week: the count is of the days;
// whole steps stay whole, an average has two decimals.
TEST(TextQueryEditor, EachChoiceChangesTheShownValue)
{
    // One choice and what must follow from it, both on screen and in the store. The stored pair
    // names both settings, so a case also proves that the one it left alone is unchanged.
    struct Case {
        const char *name;
        int type;     // index in the calculation dropdown, -1: unchanged (average)
        int timeType; // index in the time aggregation dropdown, -1: unchanged (daily)
        const char *value;
        const char *count;
        CalculationType storedType;
        CalculationTimeType storedTime;
    };
    // Values are added up within a period and the periods are then combined. Daily, the average is
    // (1000 + 2000) / 2 = 1500.00. Weekly, both days fall in one period of 3000, so its average is
    // 3000.00, while the count still gives the 2 days.
    const Case cases[] = {
        {"average daily", -1, -1, "1500.00", "2 data points", CalculationType::Average,
         CalculationTimeType::Daily},
        {"min", 1, -1, "1000", "2 data points", CalculationType::Min, CalculationTimeType::Daily},
        {"max", 2, -1, "2000", "2 data points", CalculationType::Max, CalculationTimeType::Daily},
        {"sum", 3, -1, "3000", "2 data points", CalculationType::Sum, CalculationTimeType::Daily},
        {"average weekly", -1, 1, "3000.00", "2 data points", CalculationType::Average,
         CalculationTimeType::Weekly},
    };
    // Each case gets its own dashboard, controller and editor, so no choice carries over into the
    // next one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ZavorizWidget record = valueRecord();
        EditorHarness dashboard({record});
        auto &controller = dashboard.addController(
            std::make_shared<TextQueryWidgetController>(record, dailySteps()), record.id);
        settleFuture(controller.updateWidget(record));
        // The view and the editor know nothing of each other here; the choice reaches the view
        // through the controller they share.
        TextQueryWidget view(&controller);
        TextQueryEditor editor(record, dashboard.registry);
        editor.resize(900, 520); // a desktop-size window: the dropdowns are selects
        editor.show();
        spinEvents();
        EXPECT_EQ(editor.metricPicker()->triggerText(), "garmin.activity.steps");
        if (c.type >= 0)
            choose(editor.calculationType()->comboBox(), c.type);
        if (c.timeType >= 0)
            choose(editor.timeType()->comboBox(), c.timeType);
        spinEvents();
        EXPECT_EQ(view.valueText(), QString::fromLatin1(c.value));
        EXPECT_EQ(view.countText(), QString::fromLatin1(c.count));
        const std::optional<ZavorizWidget> stored = dashboard.stored(record.id);
        ASSERT_TRUE(stored && stored->queryVariable);
        EXPECT_EQ(stored->queryVariable->type, c.storedType);
        EXPECT_EQ(stored->queryVariable->timeType, c.storedTime);
    }
}

// field stands whole instead of cut off at the bottom.
TEST(TextQueryEditor, RowsKeepTheHeightTheirContentNeeds)
{
    const ZavorizWidget record = valueRecord();
    EditorHarness dashboard({record});
    dashboard.addController(std::make_shared<TextQueryWidgetController>(record, dailySteps(nullptr)), record.id);
    TextQueryEditor editor(record, dashboard.registry);
    editor.resize(900, 520);
    editor.show();
    spinEvents();
    // The list must not be empty, or the loop below would pass without checking a row.
    const QList<IosFormRow *> rows = editor.findChildren<IosFormRow *>();
    ASSERT_FALSE(rows.isEmpty());
    for (IosFormRow *row : rows) {
        ASSERT_NE(row->layout(), nullptr);
        // A row squeezed below its layout's minimum would cut off its content; 44 is the least
        // height even for a row that needs less.
        EXPECT_GE(row->height(), row->layout()->minimumSize().height());
        EXPECT_GE(row->height(), 44);
    }
    auto *filter = editor.findChild<QWidget *>(QStringLiteral("filterField"));
    ASSERT_NE(filter, nullptr);
    EXPECT_GE(filter->height(), filter->minimumSizeHint().height());
}

// The Query section's picker and boxes keep the section's inset of 16, like the filter field
// above them: none lies flush with the panel's edge.
TEST(TextQueryEditor, QueryRowsKeepTheSectionsInset)
{
    const ZavorizWidget record = valueRecord();
    EditorHarness dashboard({record});
    dashboard.addController(std::make_shared<TextQueryWidgetController>(record, dailySteps(nullptr)),
                            record.id);
    TextQueryEditor editor(record, dashboard.registry);
    editor.resize(560, 900);
    editor.show();
    spinEvents();
    const std::pair<const char *, QWidget *> controls[] = {{"metric", editor.metricPicker()},
                                                           {"calculation type", editor.calculationType()},
                                                           {"time type", editor.timeType()}};
    for (const auto &[name, control] : controls) {
        SCOPED_TRACE(name);
        // Climbs from the control to the section panel around it, however deeply it is nested.
        // With no such panel the climb ends at null and the assertion stops the test.
        QWidget *panel = control;
        while (panel && panel->objectName() != QLatin1String("sectionPanel"))
            panel = panel->parentWidget();
        ASSERT_NE(panel, nullptr);
        // mapTo() needs the panel to be an ancestor, which the climb has ensured. It gives the
        // inset from the panel's own edge; one pixel of difference is allowed.
        EXPECT_NEAR(control->mapTo(panel, QPoint(0, 0)).x(), 16, 1);
        EXPECT_GE(control->parentWidget()->height(), 44);
    }
}

// Without a metric there is nothing to ask for, yet the chosen calculation must be kept for when a
// metric is picked.
TEST(TextQueryEditor, ANewWidgetStoresTheTypeButFetchesNothing)
{
    ZavorizWidget record = valueRecord();
    record.queryVariable.reset();
    EditorHarness dashboard({record});
    int asked = 0;
    auto &controller = dashboard.addController(std::make_shared<TextQueryWidgetController>(record, dailySteps(&asked)), record.id);
    TextQueryEditor editor(record, dashboard.registry);
    editor.resize(900, 520);
    editor.show();
    spinEvents();
    ASSERT_NE(editor.calculationType()->comboBox(), nullptr);
    choose(editor.calculationType()->comboBox(), int(CalculationType::Max));
    spinEvents();
    // No fetch was started by hand in this test, so the count is compared with zero itself.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(controller.query().type, CalculationType::Max);
    ASSERT_TRUE(dashboard.stored(record.id)->queryVariable);
    EXPECT_EQ(dashboard.stored(record.id)->queryVariable->type, CalculationType::Max);
}

// The registered kind must lead to the matching classes: the controller through the registry, the
// view from that controller. For the editor it is enough here that a factory is set; it is not
// called.
TEST(ZavorizWidgetKinds, TheValueKindBuildsItsControllerViewAndEditor)
{
    const ZavorizWidgetKind *kind = zavorizWidgetKind(ZavorizWidgetType::QueryValue);
    ASSERT_NE(kind, nullptr);
    ServiceRegistry registry;
    AbstractZavorizWidgetController *controller = ensureWidgetController(valueRecord(), registry);
    ASSERT_NE(dynamic_cast<TextQueryWidgetController *>(controller), nullptr);
    std::unique_ptr<QWidget> view(kind->createView(valueRecord(), controller, false));
    EXPECT_NE(dynamic_cast<TextQueryWidget *>(view.get()), nullptr);
    EXPECT_TRUE(kind->createEditor);
    registry.clear();
}

} // namespace
} // namespace zavoriz
