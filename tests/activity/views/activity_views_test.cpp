/*
 * Exercises the activity widgets off screen and checks the texts, child widgets and pixels they
 * produce. Two plain tests pin the helpers that turn five-minute classes into per-minute points
 * and numbers into display text. The others run on a fixture that applies a light or dark theme
 * and gives each test its own temporary database. A test either hands a filled record straight to
 * a view or stores provider rows and lets a query view find them. Dates and query results arrive
 * asynchronously, so a test waits for them before it compares texts.
 */
#include "activity/components/activity_class_data.h"
#include "activity/components/views/activity_card.h"
#include "activity/components/views/activity_class_graph.h"
#include "activity/components/views/activity_details_view.h"
#include "activity/components/views/activity_details_with_query.h"
#include "activity/polar/polar_activity_reads.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/graph/chart/views/chart_view.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/garmin_daily_activity.h"
#include "data/tables/oura_activity.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "core/service_registry.h"
#include "app/navigation/views/day_menu_records.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "settings/settings_repository.h"
#include "support/test_support.h"
#include "support/unopenable_database.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace zavoriz {
namespace {

// Fixes the day to 5 March 2024 in local time, the same day that the stored rows, the queries and
// the expected texts use.
QDateTime at(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2024, 3, 5), QTime(hour, minute, second));
}

// A settings store whose load fails, or gives a date pattern.
class FixedSettings final : public AbstractSettingsRepository {
public:
    // std::nullopt selects the failing load. A string becomes the dateFormat of an otherwise
    // default model.
    explicit FixedSettings(std::optional<QString> pattern) : m_pattern(std::move(pattern)) {}
    QFuture<SettingsModel> loadSettings() override
    {
        // The error travels inside an already finished future, so the caller meets it when it
        // reads the result and not as a throw from this call.
        if (!m_pattern)
            return QtFuture::makeExceptionalFuture<SettingsModel>(
                std::make_exception_ptr(std::runtime_error("no")));
        SettingsModel model;
        model.dateFormat = *m_pattern;
        // A QPromise has to be started before it takes a result and finished before it is
        // destroyed, otherwise its future would end up cancelled. The future returned here is
        // therefore complete from the beginning.
        QPromise<SettingsModel> promise;
        promise.start();
        promise.addResult(model);
        promise.finish();
        return promise.future();
    }
    // Reports success but keeps nothing, so a later load still gives m_pattern.
    QFuture<void> saveSettings(const SettingsModel &) override { return QtFuture::makeReadyFuture(); }

private:
    std::optional<QString> m_pattern;
};

// Builds a record with figures, targets and classes filled in. The integration matters beyond its
// label: the same activity times give different minute texts for oura than for polar.
DailyActivity demoActivity(const QString &integration = QStringLiteral("oura"))
{
    DailyActivity a;
    a.date = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    a.integration = integration;
    a.steps = 9100;
    a.stepsTarget = 10000;
    a.caloriesTotal = 2500;
    a.caloriesTarget = 2600;
    a.caloriesActive = 540;
    // Shown with one decimal as 1.5, which tells rounding apart from cutting off (1.4).
    a.averageMetMinutes = 1.46;
    a.score = 82;
    a.equivalentWalkingDistanceMeters = 12340;
    a.targetMeters = 8000;
    // These three sit around the rounding limits of a division by 60: 90 gives 1.5 and shows as 2
    // min, 89 gives 1.48 and shows as 1 min, 29 gives 0.48 and shows as 0 min.
    a.highActivityTime = 90;
    a.mediumActivityTime = 89;
    a.lowActivityTime = 29;
    a.sedentaryTime = 36000;
    a.restingTime = 25200;
    a.inactivityAlerts = 2;
    // Five-minute slots over the day, as Oura gives them.
    const int pattern[] = {1, 1, 1, 2, 2, 3, 4, 5, 4, 3, 2, 2, 0, 0, 2, 3, 3, 2};
    // 144 slots of 300 seconds cover twelve hours, so the first slot is 06:00 and the last is
    // 17:55.
    QDateTime slot = at(6, 0);
    for (int i = 0; i < 18 * 8; ++i) {
        // Each pattern value holds for four slots, or 20 minutes. The 18 values fill 72 slots, so
        // at i = 72 the index is back at 0 and the pattern runs a second time.
        a.activityClasses.insert(slot, pattern[(i / 4) % 18]);
        slot = slot.addSecs(300);
    }
    return a;
}

// Walks the labels below root and expects each visible character to exist in that label's own
// font, which catches text that would be drawn as an empty box. Code units from 0xE000 up, where
// Unicode's private use area for icon glyphs begins, are left out. Labels must already hold their
// final text when this is called.
void expectFontsHold(QWidget &root)
{
    for (QLabel *label : root.findChildren<QLabel *>()) {
        const QFontMetrics metrics(label->font());
        for (const QChar c : label->text())
            if (!c.isSpace() && c.unicode() < 0xE000)
                EXPECT_TRUE(metrics.inFont(c)) << label->text().toStdString();
    }
}

// The timeline steps minute by minute from the first entry to the last, both included, and repeats
// the latest class until a minute matches a new entry exactly.
TEST(ActivityClassTimeline, OnePointPerMinuteCarriesTheLastOnGridClass)
{
    DailyActivity a;
    // A record without classes has no first or last entry to step between and gives no points.
    EXPECT_TRUE(processActivityClassData(a).empty());
    // 08:00 to 08:05 makes six points: class 2 is carried through 08:01 and 08:02, then 4 takes
    // over at 08:03 and lasts until the 1 at 08:05.
    a.activityClasses = {{at(8, 0), 2}, {at(8, 3), 4}, {at(8, 5), 1}};
    const std::vector<ActivityClassData> points = processActivityClassData(a);
    const std::vector<ActivityClassData> expected{{at(8, 0), 2}, {at(8, 1), 2}, {at(8, 2), 2},
                                                  {at(8, 3), 4}, {at(8, 4), 4}, {at(8, 5), 1}};
    EXPECT_EQ(points, expected);
    a.activityClasses = {{at(8, 0), 2}, {at(8, 0, 30), 5}, {at(8, 2), 3}};
    const std::vector<ActivityClassData> offGrid = processActivityClassData(a);
    ASSERT_EQ(offGrid.size(), 3u);
    EXPECT_EQ(offGrid[1].activityClass, 2); // 08:00:30 never matches
    // A single entry is both start and end, so it yields one point. Class 7 has no name of its
    // own: the timeline still accepts it, and the name and colour helpers fall back to Unknown and
    // grey.
    a.activityClasses = {{at(8, 0), 7}};
    ASSERT_EQ(processActivityClassData(a).size(), 1u);
    EXPECT_EQ(activityClassName(7), "Unknown");
    EXPECT_EQ(activityClassColor(7), QColor::fromRgba(0xFF9E9E9E));
    EXPECT_EQ(activityClassColor(5), QColor::fromRgba(0xFFD32F2F));
}

TEST(ActivityClassTimeline, TextsOfTheViews)
{
    EXPECT_EQ(formatActivityClassDuration(at(8, 0), at(9, 30)), "01:30:00");
    // Hours are not wrapped into days: 360065 seconds are 100 hours, 1 minute and 5 seconds.
    EXPECT_EQ(formatActivityClassDuration(at(0, 0), at(0, 0).addSecs(100 * 3600 + 65)), "100:01:05");
    struct Case {
        qint64 time;
        const char *integration;
        const char *text;
    };
    // Only the oura cases are divided by 60 and rounded, so 90 becomes 2. The polar and garmin
    // numbers are printed as they are, so 90 stays 90.
    for (const Case &c : {Case{90, "oura", "2 min"}, Case{89, "oura", "1 min"}, Case{29, "oura", "0 min"},
                          Case{29, "polar", "29 min"}, Case{90, "garmin", "90 min"}})
        EXPECT_EQ(activityMinutesText(c.time, QString::fromLatin1(c.integration)),
                  QString::fromLatin1(c.text));
    EXPECT_EQ(activityKilometresText(12340), "12.34");
    EXPECT_EQ(activityKilometresText(8000), "8.00");
    EXPECT_EQ(noActivityDataText(QDate(2024, 3, 5), "oura"), "No activity data found for 2024-03-05 in oura");
    // Without an integration the closing "in ..." part is dropped, so the sentence does not end in
    // a dangling word.
    EXPECT_EQ(noActivityDataText(QDate(2024, 3, 5), ""), "No activity data found for 2024-03-05");
    EXPECT_EQ(activityIntegrationTitle("oURA"), "Oura");
    const std::vector<ActivityClassData> points{{at(8, 0), 2}, {at(9, 30), 5}};
    TrackballInfo info;
    // The point refers to the second entry: its x value is 09:30 in milliseconds since the epoch,
    // and 5.4 and 4.6 lie 0.4 above and below that entry's class 5.
    info.points.push_back({0, 1, double(at(9, 30).toMSecsSinceEpoch()), 5.4, kNoValue, 4.6});
    const TrackballLabel label = activityClassTrackballLabel(points, info);
    // The header is the time elapsed since the first point, 09:30 minus 08:00, while the first row
    // carries the clock time itself.
    EXPECT_EQ(label.header, "01:30:00");
    ASSERT_EQ(label.rows.size(), 2u);
    EXPECT_EQ(label.rows[0].name, "09:30:00");
    EXPECT_EQ(label.rows[1].name, "Activity:");
    EXPECT_EQ(label.rows[1].value, "High");
    EXPECT_EQ(label.rows[1].valueColor, activityClassColor(5));
    EXPECT_EQ(label.rows[1].iconColor, activityClassColor(5));
    // With no point under the trackball there is nothing to name, and the label stays empty.
    EXPECT_TRUE(activityClassTrackballLabel(points, TrackballInfo{}).isEmpty());
}

// The bool parameter is the theme, true for dark. Each test gets a fresh folder and database, so
// rows stored by one test are not seen by another.
class ActivityViews : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // The theme belongs to the whole application, so it is set again before each test and does
        // not depend on what the previous test left behind.
        loadApplicationFonts();
        applyApplicationTheme(GetParam());
    }
    // Adds the theme to the name, for example activity_card_dark, so that the light and dark runs
    // of a test do not share one screenshot name.
    QString shot(const QString &view) const
    {
        return QStringLiteral("activity_") + view +
               (GetParam() ? QStringLiteral("_dark") : QStringLiteral("_light"));
    }
    // Blocks until the row is written, so a view created afterwards can find it. The score and
    // calories are fixed, as the choice of sources prints them.
    void addOura(const QString &id, int steps)
    {
        OuraActivity row;
        row.id = id;
        row.day = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
        row.steps = steps;
        row.score = 80;
        row.totalCalories = 2400;
        row.class5min = QStringLiteral("1112223344554433222100");
        row.metSampleTimeStamp = row.day;
        insertRow(db, ouraActivitySummaryTable(), row, OnConflict::Replace).waitForFinished();
    }
    void addGarmin()
    {
        GarminDailyActivity row;
        row.summaryId = QStringLiteral("g1");
        row.day = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
        row.steps = 12000;
        // The total shown for a Garmin day is the sum of these two: 500 + 1700 gives the 2200 that
        // the choice of sources expects. No score is set, which is why that text has a dash.
        row.activeKilocalories = 500;
        row.bmrKilocalories = 1700;
        insertRow(db, garminDailyActivityEntitiesTable(), row, OnConflict::Replace).waitForFinished();
    }
    // Waits up to ten seconds for the lookup to end, then runs the events it left queued so that
    // the new widgets are laid out. A failed ASSERT leaves only this helper, not the test that
    // called it.
    static void settle(ActivityDetailsWithQuery &view)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.isWaiting(); }, 10000));
        QApplication::processEvents();
    }

    // Declared before db because db is built from its path. Members are destroyed in reverse
    // order, so the database goes before the folder is removed.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
};

TEST_P(ActivityViews, CardShowsTheDateInTheUsersPatternOrTheDefault)
{
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(520, 130);
    // With no pattern to be had, the card must fall back to day.month.year instead of leaving the
    // date empty.
    FixedSettings failing(std::nullopt);
    auto *card = new ActivityCard(demoActivity(), &failing, &host);
    card->resize(host.size());
    host.show();
    // The date text is filled in only once the settings load has been handled, so comparing it
    // straight after construction could read an empty string.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card->dateText().isEmpty(); }, 10000));
    EXPECT_EQ(card->dateText(), "05.03.2024");
    EXPECT_EQ(card->figureTexts(), (QStringList{"steps: 9100", "Calories Total: 2500", "Score: 82"}));
    QApplication::processEvents();
    testing::saveScreenshot(host, shot(QStringLiteral("card")));
    expectFontsHold(host);
    // This pattern puts the month first, so 03/05/2024 shows that the stored pattern is used and
    // not the default order. This card is not shown, so the date does not depend on being visible.
    FixedSettings american(QStringLiteral("MM/dd/yyyy"));
    ActivityCard other(demoActivity(), &american);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !other.dateText().isEmpty(); }, 10000));
    EXPECT_EQ(other.dateText(), "03/05/2024");
}

// The line under the card's header shows in both themes (on the light card it was the card's
// own grey).
TEST_P(ActivityViews, CardDividerShowsOnTheCard)
{
    FixedSettings failing(std::nullopt);
    ActivityCard card(demoActivity(), &failing);
    card.setAttribute(Qt::WA_DontShowOnScreen);
    card.resize(520, 130);
    card.show();
    // Lets the pending layout and paint events run, so the card has its final geometry before its
    // pixels are measured.
    QApplication::processEvents();
    // Asks for a minimum contrast instead of a fixed colour, so one check serves both themes.
    EXPECT_GE(testing::lineContrast(card, QStringLiteral("cardDivider")), 12);
}

TEST_P(ActivityViews, ClassGraphDrawsABandPerMinuteOrSaysThereIsNone)
{
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(700, 300);
    auto *graph = new ActivityClassGraph(demoActivity(), &host);
    graph->resize(host.size());
    host.show();
    QApplication::processEvents();
    ASSERT_NE(graph->chart(), nullptr);
    testing::saveScreenshot(host, shot(QStringLiteral("class_graph")));
    // A default record has no classes. The graph then creates no chart at all, and callers must
    // expect a null pointer from chart() and find the message in its place.
    ActivityClassGraph empty{DailyActivity{}};
    EXPECT_EQ(empty.chart(), nullptr);
    EXPECT_EQ(empty.emptyText(), "No activity class data available");
}

// Follows one record through the header figures, the sections and the full-screen dialog, then
// repeats the main checks with a record that has no classes.
TEST_P(ActivityViews, DetailsShowTheFiguresSectionsAndTheClassTimeline)
{
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(1000, 1500);
    FixedSettings pattern(QStringLiteral("dd.MM.yyyy"));
    auto *details = new ActivityDetailsView(demoActivity(), &pattern, &host);
    details->resize(host.size());
    host.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !details->dateText().isEmpty(); }, 10000));
    QApplication::processEvents();
    EXPECT_EQ(details->dateText(), "05.03.2024");
    EXPECT_EQ(details->integrationText(), "Oura");
    EXPECT_EQ(details->figureTexts(),
              (QStringList{"ACTIVITY SCORE: 82", "STEPS: 9100", "CALORIES: 2500", "DISTANCE: 12.34 km"}));
    const QStringList rows = details->rowTexts();
    // Looks for single rows and leaves the rest of the list open. The oura times 90, 89 and 29
    // come out as 2, 1 and 0 minutes, and 12340 of 8000 metres as 12.34 / 8.00 km.
    for (const char *row : {"Daily Steps: 9100 / 10000", "Distance: 12.34 / 8.00 km",
                            "Total Calories: 2500 / 2600", "Average MET: 1.5", "High Activity: 2 min",
                            "Medium Activity: 1 min", "Low Activity: 0 min", "Inactivity Alerts: 2"})
        EXPECT_TRUE(rows.contains(QString::fromLatin1(row))) << row;
    // Compares the whole list, so the order of the sections is fixed as well as their titles.
    EXPECT_EQ(details->sectionTitles(), (QStringList{"STEPS SUMMARY", "CALORIES SUMMARY",
                                                     "ACTIVITY TIME DISTRIBUTION", "ACTIVITY CLASSES"}));
    ASSERT_NE(details->classGraph(), nullptr);
    ASSERT_NE(details->fullScreenButton(), nullptr);
    EXPECT_TRUE(details->controller().hasActivityClasses());
    testing::saveScreenshot(host, shot(QStringLiteral("details")));
    expectFontsHold(host);

    details->openFullScreen();
    QApplication::processEvents();
    // The dialog is looked up from the details view, and it must hold a graph of its own while the
    // one in the page stays where it is.
    ZavorizDialog *dialog = ZavorizDialog::topmost(details);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->content()->findChild<ActivityClassGraph *>(), nullptr);
    dialog->dismiss();

    // Clearing the classes must remove both the graph and its section title. The integration is
    // polar here, so the same 90 now reads 90 min and not 2 min.
    DailyActivity noClasses = demoActivity(QStringLiteral("polar"));
    noClasses.activityClasses.clear();
    ActivityDetailsView plain(noClasses, &pattern);
    EXPECT_EQ(plain.classGraph(), nullptr);
    EXPECT_FALSE(plain.sectionTitles().contains(QStringLiteral("ACTIVITY CLASSES")));
    EXPECT_TRUE(plain.rowTexts().contains(QStringLiteral("High Activity: 90 min")));
}

// Keeps two cases apart that are easy to merge: a counter that was never stored shows a dash, and
// a counter stored as 0 shows the number 0 with its unit.
TEST_P(ActivityViews, DetailsShowADashForWhatTheDayDoesNotHoldAndARecordedZeroAsZero)
{
    // A Polar day stored without its counters, and one that recorded 0 for each.
    PolarActivity bare;
    bare.id = 1;
    bare.date = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    bare.calories = 2100;
    bare.activeSteps = 8000;
    // Starting from a copy of bare, the two rows differ only in the counters set below. Steps and
    // calories stay the same in both cases.
    PolarActivity zeros = bare;
    zeros.inactivityAlertCount = zeros.sedentaryTimeSeconds = zeros.nonWearTimeSeconds = 0;
    zeros.lightActivityTimeSeconds = zeros.moderateActivityTimeSeconds = zeros.highActivityTimeSeconds = 0;
    zeros.averageMetMinutes = zeros.equivalentWalkingDistanceMeters = 0;
    FixedSettings pattern(QStringLiteral("dd.MM.yyyy"));
    struct Case {
        PolarActivity row;
        QString figure;
        QStringList rows;
    };
    // The first case expects dashes throughout for the counters. In the second the distance
    // becomes 0.00, but its target stays a dash, because a zero counter does not create a target.
    const Case cases[] = {
        {bare,
         QStringLiteral("DISTANCE: -"),
         {"Distance: - / - km", "Average MET: -", "High Activity: -", "Medium Activity: -", "Low Activity: -",
          "Sedentary: -", "Resting: -", "Non-wear: -", "Inactivity Alerts: -", "Daily Steps: 8000 / -",
          "Total Calories: 2100 / -"}},
        {zeros,
         QStringLiteral("DISTANCE: 0.00 km"),
         {"Distance: 0.00 / - km", "Average MET: 0.0", "High Activity: 0 min", "Medium Activity: 0 min",
          "Low Activity: 0 min", "Sedentary: 0 min", "Resting: 0 min", "Non-wear: 0 min",
          "Inactivity Alerts: 0"}},
    };
    for (const Case &c : cases) {
        // Names the case in a failure message, since both cases run through the same assertions.
        SCOPED_TRACE(c.figure.toStdString());
        QWidget host;
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(1000, 1200);
        auto *details = new ActivityDetailsView(polarActivityToDailyActivity(c.row), &pattern, &host);
        details->resize(host.size());
        host.show();
        QApplication::processEvents();
        EXPECT_TRUE(details->figureTexts().contains(c.figure))
            << details->figureTexts().join(" | ").toStdString();
        // Polar gives no activity score and no targets.
        EXPECT_TRUE(details->figureTexts().contains(QStringLiteral("ACTIVITY SCORE: -")));
        // The card reads the same converted record, and its three figures are equal in both cases
        // because none of them depends on the counters that differ.
        ActivityCard card(polarActivityToDailyActivity(c.row), &pattern);
        EXPECT_EQ(card.figureTexts(), (QStringList{"steps: 8000", "Calories Total: 2100", "Score: -"}));
        const QStringList rows = details->rowTexts();
        for (const QString &row : c.rows)
            EXPECT_TRUE(rows.contains(row)) << row.toStdString() << " in " << rows.join(" | ").toStdString();
        // c refers to the array element itself, so comparing addresses identifies the first case.
        // Only the view with dashes is saved.
        if (&c == &cases[0])
            testing::saveScreenshot(host, shot(QStringLiteral("details_without_counters")));
    }
}

TEST_P(ActivityViews, ADayOfTwoSourcesOffersAChoiceInTheirOrder)
{
    // Garmin is stored first on purpose of the check below: oura must still be listed first, so
    // the order cannot come from the order of insertion.
    addGarmin();
    addOura(QStringLiteral("o1"), 7000);
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(700, 500);
    FixedSettings pattern(QStringLiteral("yyyy-MM-dd"));
    auto *view = new ActivityDetailsWithQuery(db, QDate(2024, 3, 5), std::nullopt, &pattern, &host);
    view->resize(host.size());
    host.show();
    settle(*view);
    ASSERT_EQ(view->choiceCards().size(), 2);
    // One heading and two lines for each card make five texts. The cards print the integration as
    // stored, in lower case, unlike the details view, which capitalises it.
    EXPECT_EQ(view->stateTexts(),
              (QStringList{"Multiple activity data sources found for this date", "oura Activity Data",
                           "Score: 80 | Steps: 7000 | Calories: 2400", "garmin Activity Data",
                           "Score: - | Steps: 12000 | Calories: 2200"}));
    testing::saveScreenshot(host, shot(QStringLiteral("choice")));
    expectFontsHold(host);

    // Naming a source skips the choice even though the day has two records, and the details open
    // directly.
    ActivityDetailsWithQuery garminOnly(db, QDate(2024, 3, 5), QStringLiteral("garmin"), &pattern);
    settle(garminOnly);
    ASSERT_NE(garminOnly.details(), nullptr);
    EXPECT_EQ(garminOnly.details()->integrationText(), "Garmin");
}

TEST_P(ActivityViews, AChosenSourceOpensAsAPageAndBackReturnsToTheList)
{
    addGarmin();
    addOura(QStringLiteral("o1"), 7000);
    ZavorizPageStack stack;
    stack.setAttribute(Qt::WA_DontShowOnScreen);
    stack.resize(1000, 700);
    auto *view = new ActivityDetailsWithQuery(db, QDate(2024, 3, 5), std::nullopt, nullptr);
    stack.setRootPage(view);
    stack.show();
    settle(*view);
    // Stops the test before at(1) below, which requires that the index exists.
    ASSERT_EQ(view->choiceCards().size(), 2);
    // Index 1 is garmin, as the cards are listed with oura first.
    QTest::mouseClick(view->choiceCards().at(1), Qt::LeftButton);
    // The root page is not counted in the depth, so one opened page gives 1.
    ASSERT_EQ(stack.depth(), 1);
    EXPECT_EQ(stack.topTitle(), "garmin Activity Details");
    auto *details = stack.topPage()->findChild<ActivityDetailsView *>();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->controller().activity().integration, "garmin");
    ASSERT_TRUE(stack.pop());
    // Going back must show the very same widget with its cards still in place, not a newly built
    // list.
    EXPECT_EQ(stack.topPage(), view);
    EXPECT_EQ(view->choiceCards().size(), 2);
}

// The registry is shared by the whole process and is keyed by tag, so this test pins who owns the
// entry while two views of one day exist at the same time.
TEST_P(ActivityViews, TheDetailsControllerIsRegisteredUnderItsTagWhileTheViewLives)
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    const DailyActivity activity = demoActivity(QStringLiteral("polar"));
    // The tag is the record's date in milliseconds, a hyphen and the integration. Steps are not
    // part of it, so a changed record of the same day and source has the same tag.
    const QString tag = QString::number(activity.date.toMSecsSinceEpoch()) + QStringLiteral("-polar");
    EXPECT_EQ(activityDetailsControllerTag(activity), tag);
    FixedSettings pattern(QStringLiteral("yyyy-MM-dd"));
    {
        ActivityDetailsView first(activity, &pattern);
        EXPECT_EQ(registry.find<ActivityDetailsController>(tag), &first.controller());
        // A later view of the same day (after a sync changed it) shows and registers its own record.
        DailyActivity changed = activity;
        changed.steps += 1;
        {
            // The newer view takes over the entry under the shared tag. Each controller keeps its
            // own record, so the first still has 9100 steps while the second has 9101.
            ActivityDetailsView second(changed, &pattern);
            EXPECT_EQ(registry.find<ActivityDetailsController>(tag), &second.controller());
            EXPECT_EQ(second.controller().activity().steps, changed.steps);
            EXPECT_EQ(first.controller().activity().steps, activity.steps);
        }
        // Destroying the second view removes the entry. The first view is still alive, but its
        // controller is not put back.
        EXPECT_EQ(registry.find<ActivityDetailsController>(tag), nullptr);
    }
    EXPECT_EQ(registry.find<ActivityDetailsController>(tag), nullptr);
}

TEST_P(ActivityViews, TheChoiceOfSourcesStaysReadableAfterTheThemeSwitches)
{
    addGarmin();
    addOura(QStringLiteral("o1"), 7000);
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(700, 500);
    auto *view = new ActivityDetailsWithQuery(db, QDate(2024, 3, 5), std::nullopt, nullptr, &host);
    view->resize(host.size());
    host.show();
    settle(*view);
    ASSERT_EQ(view->choiceCards().size(), 2);

    // Switches to the opposite theme while the cards are already on screen, so colours fixed at
    // construction would now stand against the wrong background.
    applyApplicationTheme(!GetParam());
    QApplication::processEvents();
    // Each card's title stands out from the card's background in the new theme.
    for (QWidget *card : view->choiceCards()) {
        // value(0) gives a null pointer for an empty list, which the next line turns into a plain
        // test failure.
        QLabel *title = card->findChildren<QLabel *>().value(0);
        ASSERT_NE(title, nullptr);
        // Grabs only the title's rectangle, in the card's coordinates, so that no other text or
        // border can add contrast.
        const QImage image = card->grab(QRect(title->mapTo(card, QPoint(0, 0)), title->size())).toImage();
        // The corner pixel of the title stands for the background, since the letters do not reach
        // it.
        const QColor background = image.pixelColor(0, 0);
        int strongest = 0;
        // Finds the largest difference in grey, on a scale of 0 to 255, between the background and
        // a pixel. Text in nearly the background's shade would leave it close to 0. The loop uses
        // the image's own size, which can exceed the label's on a scaled display.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                strongest = std::max(strongest, std::abs(qGray(image.pixel(x, y)) - qGray(background.rgb())));
        EXPECT_GT(strongest, 100) << title->text().toStdString();
    }
    applyApplicationTheme(GetParam());
}

TEST_P(ActivityViews, AnEmptyDayAndAFailedLoadSayWhy)
{
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(600, 400);
    FixedSettings pattern(QStringLiteral("yyyy-MM-dd"));
    // Nothing was stored, so the lookup succeeds and finds no row. This must read differently from
    // a lookup that fails.
    auto *empty =
        new ActivityDetailsWithQuery(db, QDate(2024, 3, 5), QStringLiteral("oura"), &pattern, &host);
    empty->resize(host.size());
    host.show();
    settle(*empty);
    EXPECT_EQ(empty->stateTexts(),
              (QStringList{"No activity data found", "No activity data found for 2024-03-05 in oura"}));
    testing::saveScreenshot(host, shot(QStringLiteral("empty")));
    expectFontsHold(host);

    // Declared before the database that uses its folder, so it is removed after that database is
    // gone.
    QTemporaryDir broken;
    const QString unopenable = testing::unopenableDatabaseFolder(broken);
    ASSERT_FALSE(unopenable.isEmpty());
    ZavorizDatabase failing(unopenable);
    QWidget errorHost;
    errorHost.setAttribute(Qt::WA_DontShowOnScreen);
    errorHost.resize(600, 400);
    auto *error =
        new ActivityDetailsWithQuery(failing, QDate(2024, 3, 5), std::nullopt, &pattern, &errorHost);
    error->resize(errorHost.size());
    errorHost.show();
    settle(*error);
    ASSERT_EQ(error->stateTexts().size(), 2);
    EXPECT_EQ(error->stateTexts()[0], "Error loading activity data");
    ASSERT_NE(error->retryButton(), nullptr);
    testing::saveScreenshot(errorHost, shot(QStringLiteral("error")));
    // Attached after the first lookup has settled, so it counts only the one started by the
    // button.
    QSignalSpy settledAgain(error, &ActivityDetailsWithQuery::settled);
    error->retryButton()->click(); // a new lookup, which fails again
    // The error text is the same before and after the retry. Only the signal proves that a second
    // lookup ran.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settledAgain.size() == 1; }, 10000));
    EXPECT_EQ(error->stateTexts()[0], "Error loading activity data");
}

TEST_P(ActivityViews, ADaysMenuOffersEachActivityRecordOfThatDay)
{
    addOura(QStringLiteral("o1"), 7000);
    addGarmin();
    // Connects the day menu to this test's database, which lives only as long as the fixture.
    installDayMenuRecords(db);
    QFuture<DayMenuRecords> loaded = loadDayMenuRecords(QDate(2024, 3, 5));
    // Waits with the event loop running, so work that has to be delivered to this thread can still
    // complete the future.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.isFinished(); }, 10000));
    const DayMenuRecords records = loaded.result();
    ASSERT_EQ(records.activities.size(), 2);
    EXPECT_EQ(records.activities[0].integration, "oura");
    EXPECT_EQ(records.activities[1].integration, "garmin");
    EXPECT_TRUE(records.sleeps.isEmpty());
    const QList<ZavorizMenuItem> items = getZavorizContextMenuItemsDefault(
        QDate(2024, 3, 5), "yyyy-MM-dd", records.activities, records.sleeps, {}, {});
    EXPECT_EQ(items[1].label, "Open oura activity");
    // Clears the hook so that a later menu does not reach for the database of a finished test.
    setDayMenuRecordsHook({});
}

// Runs each test of the fixture in both themes. The name function makes the results end in Light
// or Dark instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Themes, ActivityViews, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "Dark" : "Light";
                         });

} // namespace
} // namespace zavoriz
