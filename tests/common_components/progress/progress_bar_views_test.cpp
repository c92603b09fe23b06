/*
 * Tests the progress widget as it is seen and edited: the linear bar, the ring and the editor
 * form. View tests fetch fixed rows through a real controller, show the widget and then read its
 * geometry, texts and colours. Editor tests put a record and its controller into a harness, act
 * through the form and compare the stored record with what was entered. Layout and focus changes
 * need the event loop, so events are run between showing or changing a widget and checking it.
 */
#include "common_components/progress/progress_bar_controller.h"
#include "common_components/progress/views/progress_bar.h"
#include "common_components/progress/views/progress_bar_editor.h"

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/querable_metrics_dropdown2.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_text_field.h"
#include "common_components/widget_editor/widget_editor_harness.h"
#include "home/home_test_widgets.h"
#include "home/widgets/views/zavoriz_widget_kinds.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace zavoriz {
namespace {

using testing::EditorHarness;
using testing::settleFuture;
using testing::spinEvents;

// Gives one row of the wanted distance whatever period is asked for, so the value shown is exactly
// km although the controller asks for the current period.
WidgetMetricQuery rowsOf(double km)
{
    return [km](const QStringList &, const DateTimeRange &, const MetricQueryOptions &) {
        return QtFuture::makeReadyFuture(
            ValueList{Value::map({{"date", QDateTime(QDate(2025, 6, 2), QTime(0, 0)).toMSecsSinceEpoch()},
                                  {"garmin.training.distance", km}})});
    };
}

// Passing no target gives a widget that has not been set up yet, the starting point of several
// editor tests.
ZavorizWidget progressRecord(ZavorizWidgetType type, std::optional<ProgressTarget> target)
{
    ZavorizWidget w = testing::dashboardTestWidget("p1", type);
    w.name = "Monthly distance";
    w.progressTarget = std::move(target);
    return w;
}

const ProgressTarget thirtyKm{CalculationType::Sum, ProgressTargetGranularity::Monthly, 30,
                              "garmin.training.distance", LimitType::LessThan};

// A progress widget of the thirty-kilometre target with `km` done, fetched and shown at a size.
struct ShownProgress {
    // The view is sized and connected to the controller before the fetch, so the test also covers
    // the view taking over data that arrives later.
    ShownProgress(ZavorizWidgetType type, double km, int width, int height)
        : controller(progressRecord(type, thirtyKm), rowsOf(km)), view(&controller)
    {
        view.resize(width, height);
        settleFuture(controller.updateWidget(controller.widget()));
        view.show();
        spinEvents();
    }
    // The order of these two members matters: the view is built with the controller's address, so
    // the controller has to be constructed first and destroyed last.
    ProgressBarController controller;
    ProgressBar view;
};

TEST(ProgressBarView, LinearBarOfHalfTheTargetInBothThemes)
{
    for (const bool dark : {false, true}) {
        // Set before the view is built, so that the view starts in this theme.
        applyApplicationTheme(dark);
        ShownProgress shown(ZavorizWidgetType::ProgressBar, 15, 500, 140);
        ProgressBar &view = shown.view;
        EXPECT_FALSE(view.isCircular());
        // The width of 500 gives 500 / 10 = 50 segments, which is also the upper limit.
        EXPECT_EQ(view.linear()->segmentCount(), 50);
        EXPECT_EQ(view.linear()->badgeText(), "50.00%");
        // An empty result means that no picture was saved, which fails the test.
        EXPECT_FALSE(testing::saveScreenshot(view, dark ? "widget_progressBar_linear_dark"
                                                        : "widget_progressBar_linear_light")
                         .isEmpty());
    }
    // Puts the dark theme back for the tests that run later in the same process.
    applyApplicationTheme(true);
}

// The bar stays inside the height it is given: the row of the period's start and "now" shows
// whole under the track where it fits (the track moving up where the height is short) and goes
// into the tooltip where it would be cut, as on a card of one slot.
struct LinearHeightCase {
    const char *name;
    int height;
    bool periodRow;
};
class ProgressBarLinearHeight : public ::testing::TestWithParam<LinearHeightCase> {};

TEST_P(ProgressBarLinearHeight, KeepsItsTextsInsideTheCard)
{
    const LinearHeightCase &c = GetParam();
    ShownProgress shown(ZavorizWidgetType::ProgressBar, 15, 300, c.height);
    ProgressBar &view = shown.view;
    const TargetProgressBar *bar = view.linear();
    // The bar's rectangle in the view's coordinates; its own position would only be relative to
    // its direct parent.
    const QRect inView(bar->mapTo(&view, QPoint(0, 0)), bar->size());
    EXPECT_GE(inView.top(), 0);
    // QRect::bottom() is the last row inside the rectangle, so the limit is the height minus one.
    EXPECT_LE(inView.bottom(), c.height - 1);
    EXPECT_EQ(bar->showsPeriodRow(), c.periodRow);
    const QString ago = bar->relativeText();
    // No clock is passed to the controller, so the number in this text depends on the day of the
    // run and only its ending can be checked.
    ASSERT_TRUE(ago.endsWith(QStringLiteral(" ago"))) << ago.toStdString();
    if (c.periodRow)
        EXPECT_TRUE(bar->toolTip().isEmpty());
    else
        EXPECT_EQ(bar->toolTip(), ago + QStringLiteral(" \u2013 now"));
}

// The switch from the row to the tooltip lies between 76 and 56 pixels of height.
INSTANTIATE_TEST_SUITE_P(Heights, ProgressBarLinearHeight,
                         ::testing::Values(LinearHeightCase{"whole", 140, true},
                                           LinearHeightCase{"short", 76, true},
                                           LinearHeightCase{"one_slot", 56, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// The segments stay visible in every width the bar is given: the number of segments is a tenth
// of the width within 20..50, all of one width, none narrower than 2 or than the space after
// it, all inside the track and the track inside the bar. A card of one slot holds about 75.
struct LinearWidthCase {
    const char *name;
    int width;
    // The width divided by ten, held within 20 and 50: width 300 gives 30, while 120 and 76 both
    // end at 20.
    int segments;
    double gap; // the space between two segments
};
class ProgressBarLinearWidth : public ::testing::TestWithParam<LinearWidthCase> {};

TEST_P(ProgressBarLinearWidth, ShowsEverySegment)
{
    const LinearWidthCase &c = GetParam();
    // Uses the bar alone, without the surrounding view, so that its width is exactly the one of
    // the case.
    TargetProgressBar view;
    // The target comes first here and the value second, the other way round than in
    // targetBarRatio(). 15 of 30 fills half of the segments.
    view.setProgress(30, 15, ProgressTargetGranularity::Monthly, QDateTime(QDate(2025, 6, 2), QTime(12, 0)));
    view.resize(c.width, 84);
    view.show();
    spinEvents();
    const TargetProgressBar *bar = &view;
    // resize() does not go below a widget's minimum size, so this stops the test if the bar cannot
    // become as narrow as the case wants.
    ASSERT_EQ(bar->width(), c.width);
    const QList<QRectF> cells = bar->segmentRects();
    // Ends the test on a wrong count, since the checks below index into the list and compare with
    // its first entry.
    ASSERT_EQ(cells.size(), c.segments);
    EXPECT_EQ(bar->filledCount(), c.segments / 2);
    const QRectF track = bar->trackRect();
    EXPECT_GE(track.left(), 0);
    // QRectF::right() is left plus width, without the minus one of QRect, so the full width is the
    // limit.
    EXPECT_LE(track.right(), c.width);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(i);
        // Compared with a tiny tolerance, because the cell edges are computed as fractions of a
        // pixel.
        EXPECT_NEAR(cells[i].width(), cells[0].width(), 1e-9);
        EXPECT_GE(cells[i].width(), 2.0);
        EXPECT_TRUE(track.contains(cells[i])) << cells[i].left() << " " << cells[i].right();
        if (i > 0) {
            const double gap = cells[i].left() - cells[i - 1].right();
            EXPECT_NEAR(gap, c.gap, 1e-9);
            // A space wider than the segment before it would make the bar look mostly empty.
            EXPECT_GE(cells[i - 1].width(), gap);
        }
    }
    EXPECT_FALSE(testing::saveScreenshot(
                     view, QStringLiteral("widget_progressBar_segments_%1").arg(QLatin1String(c.name)))
                     .isEmpty());
}

// The space shrinks so that the segments stay wide enough. At 76 pixels, 20 segments with 19
// spaces of 2 would leave at most (76 - 38) / 20 = 1.9 each, under the minimum of 2; spaces of 1
// leave up to 2.85. At 120 pixels, spaces of 4 would leave at most 2.2, narrower than the space
// itself, so they become 2.
INSTANTIATE_TEST_SUITE_P(Widths, ProgressBarLinearWidth,
                         ::testing::Values(LinearWidthCase{"wide", 500, 50, 4},
                                           LinearWidthCase{"three_hundred", 300, 30, 4},
                                           LinearWidthCase{"hundred_twenty", 120, 20, 2},
                                           LinearWidthCase{"one_slot", 76, 20, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ProgressBarView, RingOfAnExceededTargetInBothThemes)
{
    for (const bool dark : {false, true}) {
        applyApplicationTheme(dark);
        ShownProgress shown(ZavorizWidgetType::CircularProgressBar, 90, 420, 200);
        ProgressBar &view = shown.view;
        EXPECT_TRUE(view.isCircular());
        // 90 of 30 km. The ring shows the full 300%, where the linear badge would stop at 200%.
        EXPECT_EQ(view.ring()->centreText(), "300.00%");
        EXPECT_EQ(view.ring()->ringColor(), QColor::fromRgba(0xFFC8E6C9));
        EXPECT_EQ(view.valueText(), "90.00 / 30.00");
        EXPECT_FALSE(testing::saveScreenshot(view, dark ? "widget_circularProgressBar_ring_dark"
                                                        : "widget_circularProgressBar_ring_light")
                         .isEmpty());
    }
    applyApplicationTheme(true);
}

// A switch of theme while the ring is shown restyles its value box at once, without waiting for
// the next fetch.
TEST(ProgressBarView, RingValueBoxFollowsAThemeSwitch)
{
    applyApplicationTheme(false);
    ShownProgress shown(ZavorizWidgetType::CircularProgressBar, 15, 420, 200);
    ProgressBar &view = shown.view;
    auto *value = view.findChild<QLabel *>(QStringLiteral("progressValue"));
    ASSERT_NE(value, nullptr);
    // Read while the light theme is active, because currentTheme() answers for the theme set last.
    const QString lightText = currentTheme().onSurface.name();
    EXPECT_TRUE(value->styleSheet().contains(lightText)) << value->styleSheet().toStdString();
    applyApplicationTheme(true);
    spinEvents();
    const QString darkText = currentTheme().onSurface.name();
    // If both themes had the same text colour, the next check would pass without any restyling.
    ASSERT_NE(lightText, darkText);
    EXPECT_TRUE(value->styleSheet().contains(darkText)) << value->styleSheet().toStdString();
}

TEST(ProgressBarEditor, ANewWidgetIsStoredOnceTheTargetIsSaved)
{
    const ZavorizWidget record = progressRecord(ZavorizWidgetType::CircularProgressBar, std::nullopt);
    EditorHarness dashboard({record});
    // The harness hands back a reference to the controller under the record's id, so the test and
    // the editor work on the same object.
    auto &controller =
        dashboard.addController(std::make_shared<ProgressBarController>(record, rowsOf(20)), record.id);
    settleFuture(controller.updateWidget(record));
    ProgressBarEditor editor(record, dashboard.registry);
    editor.resize(420, 560);
    editor.show();
    spinEvents();

    editor.saveType(CalculationType::Cumulative); // before any metric: the picker's frame turns red
    EXPECT_TRUE(controller.errors().contains("variable"));
    editor.saveVariable("garmin.training.distance");
    // Type and metric are chosen by now, but without a target number nothing is written to the
    // stored record.
    EXPECT_FALSE(dashboard.stored(record.id)->progressTarget);

    // The text is set directly in the inner line edit; save() then does what the field's own
    // saving does.
    editor.targetField()->field()->findChild<QLineEdit *>()->setText("100");
    editor.targetField()->save();
    spinEvents();
    const std::optional<ZavorizWidget> stored = dashboard.stored(record.id);
    ASSERT_TRUE(stored && stored->progressTarget);
    EXPECT_EQ(stored->type, ZavorizWidgetType::CircularProgressBar);
    // The type was chosen before anything could be stored, so the controller has to keep it until
    // the target completes the set.
    EXPECT_EQ(stored->progressTarget->type, CalculationType::Cumulative);
    // The test never sets the time type or the limit type, so Monthly and LessThan are the values
    // a new target starts with.
    EXPECT_EQ(stored->progressTarget->granularity, ProgressTargetGranularity::Monthly);
    EXPECT_EQ(stored->progressTarget->target, 100.0);
    EXPECT_EQ(stored->progressTarget->limitType, LimitType::LessThan);
    EXPECT_EQ(stored->name, "Monthly distance");
    testing::saveScreenshot(editor, "widget_progressBar_editor_dark");
}

// The editor scrolls its sections: each dropdown keeps the height it needs instead of being
// squeezed to its top edge.
TEST(ProgressBarEditor, DropdownsStandWholeInTheScrollingForm)
{
    const ZavorizWidget record = progressRecord(ZavorizWidgetType::CircularProgressBar, std::nullopt);
    EditorHarness dashboard({record});
    dashboard.addController(std::make_shared<ProgressBarController>(record, rowsOf(20)), record.id);
    ProgressBarEditor editor(record, dashboard.registry);
    // A low window on purpose: the sections have to scroll instead of sharing out 560 pixels among
    // themselves.
    editor.resize(420, 560);
    editor.show();
    spinEvents();
    for (ZavorizDropdownButton *dropdown : {editor.typeDropdown(), editor.timeTypeDropdown()}) {
        ASSERT_NE(dropdown, nullptr);
        EXPECT_GE(dropdown->height(), dropdown->minimumSizeHint().height());
        QWidget *row = dropdown->parentWidget();
        ASSERT_NE(row, nullptr);
        EXPECT_GE(row->height(), 44);
        // The dropdown's position is relative to its row, so it can be compared with the row's own
        // rectangle directly.
        EXPECT_TRUE(row->rect().contains(QRect(dropdown->pos(), dropdown->size())));
    }
}

// Every control of the form keeps the section's inset and fills the row, like the metric
// picker of the first row: none lies flush with the panel's edge.
TEST(ProgressBarEditor, RowsKeepTheSectionsInsetAndFillTheirWidth)
{
    const ZavorizWidget record = progressRecord(ZavorizWidgetType::ProgressBar, std::nullopt);
    EditorHarness dashboard({record});
    dashboard.addController(std::make_shared<ProgressBarController>(record, rowsOf(20)), record.id);
    ProgressBarEditor editor(record, dashboard.registry);
    editor.resize(560, 900);
    editor.show();
    spinEvents();
    // The picker is the yardstick: its left and right edges in the editor's coordinates are what
    // the other controls are compared with.
    const QRect picker(editor.metricPicker()->mapTo(&editor, QPoint(0, 0)), editor.metricPicker()->size());
    // Relies on the nesting of the form, in which the panel is the picker's parent's parent. A
    // further layer between them would change which widget the 16 pixels are measured from.
    const QWidget *panel = editor.metricPicker()->parentWidget()->parentWidget();
    ASSERT_NE(panel, nullptr);
    EXPECT_NEAR(editor.metricPicker()->mapTo(panel, QPoint(0, 0)).x(), 16, 1);
    const std::pair<const char *, QWidget *> controls[] = {{"type", editor.typeDropdown()},
                                                           {"target", editor.targetField()},
                                                           {"time type", editor.timeTypeDropdown()}};
    for (const auto &[name, control] : controls) {
        SCOPED_TRACE(name);
        const QRect shown(control->mapTo(&editor, QPoint(0, 0)), control->size());
        // Mapped to the editor like the picker, since the controls sit in different rows and their
        // own positions could not be compared. One pixel of rounding is allowed.
        EXPECT_NEAR(shown.left(), picker.left(), 1);
        EXPECT_NEAR(shown.right(), picker.right(), 1);
        EXPECT_GE(control->parentWidget()->height(), 44);
    }
}

TEST(ProgressBarEditor, AnEmptyTargetBlocksTheSave)
{
    const ZavorizWidget record = progressRecord(ZavorizWidgetType::ProgressBar, thirtyKm);
    EditorHarness dashboard({record});
    auto &controller =
        dashboard.addController(std::make_shared<ProgressBarController>(record, rowsOf(20)), record.id);
    settleFuture(controller.updateWidget(record));
    ProgressBarEditor editor(record, dashboard.registry);
    editor.saveTarget("");
    // The empty text reaches the controller as 0, while the stored record keeps its 30.
    EXPECT_EQ(controller.target(), 0.0);
    EXPECT_EQ(dashboard.stored(record.id)->progressTarget->target, 30.0);
    // An invalid target also holds back the other settings: the weekly choice is not stored until
    // the target is valid again.
    editor.saveTimeType(ProgressTargetGranularity::Weekly);
    EXPECT_EQ(dashboard.stored(record.id)->progressTarget->granularity, ProgressTargetGranularity::Monthly);
}

// After a target is saved the field compares with it: typing the earlier target back offers
// Save again, and Enter stores it.
TEST(ProgressBarEditor, ASavedTargetIsWhatTheFieldComparesWith)
{
    const ZavorizWidget record = progressRecord(ZavorizWidgetType::ProgressBar, thirtyKm);
    EditorHarness dashboard({record});
    auto &controller =
        dashboard.addController(std::make_shared<ProgressBarController>(record, rowsOf(20)), record.id);
    settleFuture(controller.updateWidget(record));
    ProgressBarEditor editor(record, dashboard.registry);
    editor.show();
    spinEvents();
    ZavorizTextFieldWithSave *field = editor.targetField();
    QLineEdit *line = field->findChild<QLineEdit *>();
    ASSERT_NE(line, nullptr);
    // Taken from the field instead of written out, so the test does not depend on how the number
    // is formatted.
    const QString first = line->text();
    line->setText("40");
    QTest::keyClick(line, Qt::Key_Return);
    spinEvents();
    EXPECT_EQ(dashboard.stored(record.id)->progressTarget->target, 40.0);
    line->setText(first);
    // The field now compares with the saved 40. If it still compared with the value it was opened
    // with, typing that value back would not count as a change and Enter would store nothing.
    EXPECT_TRUE(field->isChanged());
    QTest::keyClick(line, Qt::Key_Return);
    spinEvents();
    EXPECT_EQ(dashboard.stored(record.id)->progressTarget->target, 30.0);
}

// Two rides in the period: 10 and 20 km.
WidgetMetricQuery twoRides(std::vector<DateTimeRange> *asked = nullptr)
{
    // The two distances make the calculation types tell apart: sum 30, average 15, minimum 10,
    // maximum 20. The list for the asked periods belongs to the caller and must live as long as
    // the query is used; with a null pointer nothing is noted.
    return [asked](const QStringList &, const DateTimeRange &range, const MetricQueryOptions &) {
        if (asked)
            asked->push_back(range);
        return QtFuture::makeReadyFuture(
            ValueList{Value::map({{"date", QDateTime(QDate(2025, 6, 2), QTime(0, 0)).toMSecsSinceEpoch()},
                                  {"garmin.training.distance", 10.0}}),
                      Value::map({{"date", QDateTime(QDate(2025, 6, 3), QTime(0, 0)).toMSecsSinceEpoch()},
                                  {"garmin.training.distance", 20.0}})});
    };
}

// findChildren() walks the tree in the order the children were added, so the list reflects the
// order in which the form holds its sections.
QStringList sectionHeaders(const QWidget &editor)
{
    QStringList headers;
    for (const IosSettingsSection *section : editor.findChildren<IosSettingsSection *>())
        headers << section->shownHeader();
    return headers;
}

// The form in its order, the metric picker naming the stored metric, and its red frame while
// the metric is missing.
TEST(ProgressBarEditor, SectionsInOrderAndThePickerNamesTheMetric)
{
    struct Case {
        const char *variable;
        const char *shown;
    };
    const Case cases[] = {{"garmin.training.distance", "garmin.training.distance"},
                          {"custom.my_ride_score", "custom.my_ride_score"}, // not in the catalogue
                          {"", "Metric"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variable);
        // A copy, so that changing the metric leaves the shared constant alone for the other
        // tests.
        ProgressTarget target = thirtyKm;
        target.variable = QString::fromLatin1(c.variable);
        const ZavorizWidget record = progressRecord(ZavorizWidgetType::ProgressBar, target);
        EditorHarness dashboard({record});
        auto &controller =
            dashboard.addController(std::make_shared<ProgressBarController>(record, twoRides()), record.id);
        settleFuture(controller.updateWidget(record));
        ProgressBarEditor editor(record, dashboard.registry);
        editor.resize(420, 700);
        editor.show();
        spinEvents();
        EXPECT_EQ(sectionHeaders(editor), QStringList({"HEADER", "TARGET", "FILTERS", "TARGET TIME TYPE"}));
        EXPECT_EQ(editor.metricPicker()->triggerText(), QString::fromLatin1(c.shown));
        // Offered before any catalogue has loaded: the static catalogue, searchable by name.
        EXPECT_FALSE(editor.metricPicker()->offeredItems().empty());
        editor.saveType(CalculationType::Max); // validates: a missing metric is marked
        // A frame of 2 marks the missing metric and 1 is the normal frame, so the two filled cases
        // also prove that validating does not mark a valid form.
        EXPECT_EQ(editor.metricPicker()->options().borderWidth,
                  QString::fromLatin1(c.variable).isEmpty() ? 2 : 1);
    }
}

// Each setting of the form, changed with the keyboard in the real controls: what the widget
// then shows, what is stored, and what is fetched.
TEST(ProgressBarEditor, EachSettingChangesWhatTheBarShows)
{
    struct Case {
        const char *name;
        std::function<void(ProgressBarEditor &)> change;
        const char *badge; // the linear bar's badge
        const char *value; // the ring's value box
        // Looks at the stored target and tells whether it holds the change of this case.
        std::function<bool(const ProgressTarget &)> stored;
        qint64 fetchedDays; // length of the last period fetched, -1: not checked
    };
    // Steps through the list one key press at a time, towards the wanted entry. Entries on the way
    // get selected too, and the checks see the state after the last one. The guard ends the loop
    // after ten presses if the label is not in the list.
    const auto chooseByKeys = [](ZavorizDropdownButton *dropdown, const QString &label) {
        QComboBox *combo = dropdown->comboBox();
        combo->setFocus();
        for (int guard = 0; combo->currentText() != label && guard < 10; ++guard)
            QTest::keyClick(combo,
                            combo->findText(label) > combo->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
    };
    // Returns a function that holds its own copy of the text, because it runs long after this call
    // has ended.
    const auto typeTarget = [](const QString &text) {
        return [text](ProgressBarEditor &editor) {
            QLineEdit *line = editor.targetField()->findChild<QLineEdit *>();
            line->setFocus();
            line->selectAll();
            QTest::keyClicks(line, text);
            editor.typeDropdown()->comboBox()->setFocus(Qt::TabFocusReason); // left without Enter
        };
    };
    // The expected texts follow from the rides of 10 and 20 km: the average is 15 / 30 = 50%, the
    // minimum 10 / 30 = 33.33%, and a sum of 30 against a target of 15 gives 200%. A daily period
    // starts and ends on the same date, so its length is 0, and a weekly one ends 6 days after its
    // start.
    const Case cases[] = {
        {"unchanged", [](ProgressBarEditor &) {}, "100.00%", "30.00 / 30.00",
         [](const ProgressTarget &t) { return t.type == CalculationType::Sum; }, -1},
        {"type average", [&](ProgressBarEditor &e) { chooseByKeys(e.typeDropdown(), "average"); }, "50.00%",
         "15.00 / 30.00", [](const ProgressTarget &t) { return t.type == CalculationType::Average; }, -1},
        {"type min", [&](ProgressBarEditor &e) { chooseByKeys(e.typeDropdown(), "min"); }, "33.33%",
         "10.00 / 30.00", [](const ProgressTarget &t) { return t.type == CalculationType::Min; }, -1},
        {"type max", [&](ProgressBarEditor &e) { chooseByKeys(e.typeDropdown(), "max"); }, "66.67%",
         "20.00 / 30.00", [](const ProgressTarget &t) { return t.type == CalculationType::Max; }, -1},
        {"target typed and left", typeTarget("60"), "50.00%", "30.00 / 60.00",
         [](const ProgressTarget &t) { return t.target == 60.0; }, -1},
        {"target with Enter",
         [](ProgressBarEditor &e) {
             QLineEdit *line = e.targetField()->findChild<QLineEdit *>();
             line->setFocus();
             line->selectAll();
             QTest::keyClicks(line, "15");
             QTest::keyClick(line, Qt::Key_Return);
         },
         "200.00%", "30.00 / 15.00", [](const ProgressTarget &t) { return t.target == 15.0; }, -1},
        {"time type daily", [&](ProgressBarEditor &e) { chooseByKeys(e.timeTypeDropdown(), "daily"); },
         "100.00%", "30.00 / 30.00",
         [](const ProgressTarget &t) { return t.granularity == ProgressTargetGranularity::Daily; }, 0},
        {"time type weekly", [&](ProgressBarEditor &e) { chooseByKeys(e.timeTypeDropdown(), "weekly"); },
         "100.00%", "30.00 / 30.00",
         [](const ProgressTarget &t) { return t.granularity == ProgressTargetGranularity::Weekly; }, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const ZavorizWidgetType shape :
             {ZavorizWidgetType::ProgressBar, ZavorizWidgetType::CircularProgressBar}) {
            // Record, harness and controller are made anew for each shape, so a change stored for
            // the linear bar cannot show up in the ring's run.
            const ZavorizWidget record = progressRecord(shape, thirtyKm);
            EditorHarness dashboard({record});
            std::vector<DateTimeRange> asked;
            auto &controller = dashboard.addController(
                std::make_shared<ProgressBarController>(record, twoRides(&asked)), record.id);
            settleFuture(controller.updateWidget(record));
            // Attached to the same controller as the editor, so it shows a change made in the form
            // without being told by the test.
            ProgressBar view(&controller);
            view.resize(500, 200);
            view.show();
            ProgressBarEditor editor(record, dashboard.registry);
            editor.resize(900, 700); // a desktop-size window: the dropdowns are selects
            editor.show();
            // Qt gives keyboard focus only within the active window. Without this the fields would
            // not get focus, and leaving one could not trigger its saving.
            QApplication::setActiveWindow(&editor);
            spinEvents();
            c.change(editor);
            spinEvents();
            // Only the part that belongs to the shape is read: the badge for the linear bar, the
            // value box for the ring.
            if (shape == ZavorizWidgetType::ProgressBar)
                EXPECT_EQ(view.linear()->badgeText(), QString::fromLatin1(c.badge));
            else
                EXPECT_EQ(view.valueText(), QString::fromLatin1(c.value));
            const std::optional<ZavorizWidget> stored = dashboard.stored(record.id);
            ASSERT_TRUE(stored && stored->progressTarget);
            EXPECT_TRUE(c.stored(*stored->progressTarget));
            EXPECT_EQ(stored->type, shape);
            if (c.fetchedDays >= 0) {
                // Needed before back(), which must not be called on an empty list.
                ASSERT_FALSE(asked.empty());
                EXPECT_EQ(asked.back().start.date().daysTo(asked.back().end.date()), c.fetchedDays);
            }
        }
    }
}

TEST(ZavorizWidgetKinds, BothProgressShapesShareTheController)
{
    ServiceRegistry registry;
    for (const ZavorizWidgetType type :
         {ZavorizWidgetType::ProgressBar, ZavorizWidgetType::CircularProgressBar}) {
        const ZavorizWidget w = progressRecord(type, thirtyKm);
        AbstractZavorizWidgetController *controller = ensureWidgetController(w, registry);
        // The cast gives null for another controller class, so this checks the actual type behind
        // the base pointer.
        EXPECT_NE(dynamic_cast<ProgressBarController *>(controller), nullptr);
        // The test owns the view, and the unique_ptr deletes it at the end of each pass.
        std::unique_ptr<QWidget> view(zavorizWidgetKind(type)->createView(w, controller, false));
        EXPECT_NE(dynamic_cast<ProgressBar *>(view.get()), nullptr);
    }
    // The views are gone by now, so no view is left pointing to a controller that the registry
    // lets go.
    registry.clear();
}

} // namespace
} // namespace zavoriz
