// The session search field on a real database: one search 300 ms after the last key, blank
// texts and repeated queries, picks and the clear button, and the texts of hits and sessions.
#include "training/components/training_session_search_controller.h"
#include "training/components/views/training_session_simple_search_widget.h"

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_text_field.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/training_session_entity.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace zavoriz {
namespace {

// Builds one stored row for the search to find. The fixed integration shows up again in the hit
// subtitles, and the fixed heart rate of 150 is read back when a picked hit is loaded as a
// session.
TrainingSessionEntity searchRow(const char *id, const char *type, std::optional<QDateTime> start,
                                qint64 seconds, double metres)
{
    TrainingSessionEntity s;
    s.id = QString::fromLatin1(id);
    s.type = QString::fromLatin1(type);
    s.integration = QStringLiteral("garmin");
    s.startTime = start;
    s.durationSeconds = seconds;
    s.totalDistance = metres;
    s.hrAverage = 150;
    return s;
}

class SessionSearchField : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With foreign key checks off, a session row can be inserted without the rows it might
        // refer to. SQLite keeps this setting per connection, and waiting here puts it in force
        // before the first insert.
        db.write<qint64>([](Connection &c) {
              return c.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
          }).waitForFinished();
        // The two types keep the queries apart: "runn" and "cycling" each match one row. The odd
        // length and distance exercise rounding, as 2730 s is 45.5 minutes and 10240 m is 10.24
        // km.
        insert(searchRow("run-1", "running", QDateTime(QDate(2024, 5, 1), QTime(7, 30)), 2730, 10240));
        insert(searchRow("ride-1", "cycling", QDateTime(QDate(2024, 4, 2), QTime(18, 0)), 3600, 40000));
    }
    // Blocks until the row is written, so a search started afterwards can rely on it. The job
    // holds its own copy of the row because callers pass temporaries.
    void insert(const TrainingSessionEntity &row)
    {
        db.write<qint64>([row](Connection &c) {
              return insertRow(c, trainingSessionsTable(), row);
          }).waitForFinished();
    }
    // Waits until the controller has no pending or running search.
    static void settle(TrainingSessionSearchController &c)
    {
        // The signal may fire between the check and the spy's creation. Each wait is therefore
        // capped at 100 ms and the state is read again, so a missed signal costs one round at
        // most. After 100 rounds, about ten seconds, it returns without failing, and the caller's
        // own checks have to notice.
        for (int i = 0; i < 100 && (c.hasPendingSearch() || c.isSearching()); ++i)
            QSignalSpy(&c, &TrainingSessionSearchController::changed).wait(100);
    }

    // The directory must be declared before the database: its path is needed to open the database,
    // and members are destroyed in reverse order, so the database goes before its folder is
    // removed.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
};

TEST_F(SessionSearchField, TypingStartsOneSearchAfterTheLastKeyAndListsTrainingHits)
{
    applyApplicationTheme(true);
    // Collects every call of the pick callback in order; a cleared field arrives as an empty
    // optional.
    std::vector<std::optional<TrainingSession>> picked;
    TrainingSessionSimpleSearchWidget field(
        db, std::nullopt, [&](const std::optional<TrainingSession> &s) { picked.push_back(s); });
    field.resize(500, 320);
    field.setAutoFillBackground(true);
    field.show();
    // Connected before the first key, so that no start can be missed.
    QSignalSpy started(&field.controller(), &TrainingSessionSearchController::searchStarted);
    QTest::keyClicks(field.field()->lineEdit(), QStringLiteral("runn"));
    EXPECT_TRUE(field.controller().hasPendingSearch());
    EXPECT_EQ(started.count(), 0);
    ASSERT_TRUE(started.wait(10000));
    settle(field.controller());
    // Counted only after settling, so that an extra search for "r", "ru" or "run" would show up
    // here too.
    ASSERT_EQ(started.count(), 1);
    EXPECT_EQ(started.at(0).at(0).toString(), QStringLiteral("runn"));
    ASSERT_EQ(field.controller().results().size(), 1u);
    EXPECT_TRUE(field.panel()->isVisible());
    ASSERT_EQ(field.resultList()->count(), 1);
    QWidget *row = field.resultList()->itemWidget(field.resultList()->item(0));
    ASSERT_TRUE(row);
    auto *title = row->findChild<QLabel *>(QStringLiteral("sessionHitTitle"));
    auto *subtitle = row->findChild<QLabel *>(QStringLiteral("sessionHitSubtitle"));
    ASSERT_TRUE(title && subtitle);
    // 10240 m is shown with one decimal as 10.2km, and 2730 s, or 45.5 minutes, rounds up to
    // 46min.
    EXPECT_EQ(title->text(), QStringLiteral("RUNNING - 2024-05-01 07:30 (10.2km)"));
    EXPECT_EQ(subtitle->text(), QStringLiteral("Duration: 46min | garmin"));
    // The subtitle is in small type under the title.
    EXPECT_EQ(subtitle->font().pixelSize(), 10);
    // fontInfo() gives the size really used for drawing, whereas font().pixelSize() is -1 for a
    // font set in points.
    EXPECT_GT(title->fontInfo().pixelSize(), subtitle->fontInfo().pixelSize());
    // A few passes of the event loop let pending layout and paint events finish before the picture
    // is taken.
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
    testing::saveScreenshot(field, QStringLiteral("session_search_field_results_dark"));

    // Enter on the text of the last search starts none.
    field.controller().performSearch(QStringLiteral("runn"));
    EXPECT_FALSE(field.controller().hasPendingSearch());

    // The session is loaded from the database after the pick, so the callback comes later and has
    // to be waited for, here for up to about five seconds.
    field.selectResult(0);
    for (int i = 0; i < 50 && picked.empty(); ++i)
        QSignalSpy(&field.controller(), &TrainingSessionSearchController::changed).wait(100);
    ASSERT_EQ(picked.size(), 1u);
    ASSERT_TRUE(picked[0]);
    EXPECT_EQ(picked[0]->id, QStringLiteral("run-1"));
    EXPECT_TRUE(picked[0]->sessions.empty());
    EXPECT_EQ(field.text(), QStringLiteral("RUNNING - 2024-05-01 07:30 (10.2km)"));
    EXPECT_FALSE(field.panel()->isVisible());
    EXPECT_FALSE(field.controller().hasPendingSearch()); // the new text searches nothing

    // Clearing needs no database, so the callback has already run when click() returns and no wait
    // is needed.
    field.clearButton()->click();
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_FALSE(picked[1]);
    EXPECT_TRUE(field.text().isEmpty());
    EXPECT_TRUE(field.controller().lastQuery().isEmpty());
}

TEST_F(SessionSearchField, ASearchTheDatabaseCannotAnswerSaysWhyAndListsNothing)
{
    TrainingSessionSimpleSearchWidget field(db, std::nullopt, [](const std::optional<TrainingSession> &) {});
    field.resize(500, 320);
    field.show();
    // Renaming the table makes the search's own SQL fail in the real database. The wait ensures
    // the table is gone before the search is asked for.
    db.write<qint64>([](Connection &c) {
          return c.execute(QStringLiteral("ALTER TABLE training_sessions RENAME TO kept"));
      }).waitForFinished();
    QSignalSpy failed(&field.controller(), &TrainingSessionSearchController::searchFailed);
    field.controller().performSearch(QStringLiteral("run"));
    // wait() sees only signals that arrive after it is called, so a failure already recorded has
    // to be counted first.
    ASSERT_TRUE(failed.count() > 0 || failed.wait(10000));
    const QString message = failed.at(0).at(0).toString();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Error searching training sessions: ")))
        << message.toStdString();
    // Longer than the bare prefix means that a reason follows it.
    EXPECT_GT(message.size(), QStringLiteral("Error searching training sessions: ").size());
    EXPECT_TRUE(field.controller().results().empty());
    EXPECT_FALSE(field.controller().isSearching());
    EXPECT_FALSE(field.panel()->isVisible());
    EXPECT_EQ(ZavorizToaster::of(&field)->title(), message);
}

TEST_F(SessionSearchField, BlankTextsClearWithoutSearchingAndForgetTheLastQuery)
{
    TrainingSessionSearchController c(db);
    QSignalSpy started(&c, &TrainingSessionSearchController::searchStarted);
    c.performSearch(QStringLiteral("cycling"));
    ASSERT_TRUE(started.wait(10000));
    settle(c);
    ASSERT_EQ(c.results().size(), 1u);
    // A blank text takes effect at once, without the delay, which is why the checks follow with no
    // wait. Forgetting the last query is what lets the next "cycling" through, since a repeated
    // query is otherwise skipped.
    c.performSearch(QStringLiteral("   "));
    EXPECT_FALSE(c.hasPendingSearch());
    EXPECT_TRUE(c.results().empty());
    EXPECT_FALSE(c.isPanelShown());
    EXPECT_TRUE(c.lastQuery().isEmpty());
    c.performSearch(QStringLiteral("cycling")); // the same text again searches again
    EXPECT_TRUE(c.hasPendingSearch());
    ASSERT_TRUE(started.wait(10000));
    settle(c);
    // One start for each "cycling"; the blank text in between added none.
    EXPECT_EQ(started.count(), 2);

    c.performSearch(QStringLiteral("marathon"));
    ASSERT_TRUE(started.wait(10000));
    settle(c);
    EXPECT_TRUE(c.results().empty());
    EXPECT_TRUE(c.isPanelShown()); // "No training sessions found"
    c.focusLost();
    EXPECT_FALSE(c.isPanelShown());
}

// Ten years of runs all match "run": every hit is listed, but only the rows in view are made,
// more as the list scrolls (a row of its own for each of thousands of hits took the window
// seconds, more with every hit).
TEST_F(SessionSearchField, ManyHitsAreListedWithRowsMadeAsTheyComeIntoView)
{
    // One transaction around all 600 inserts saves a commit per row. The dates run daily from
    // 2020-01-01 to 2021-08-22, all older than run-1, which therefore stays the newest hit.
    db.write<qint64>([](Connection &c) {
          c.execute(QStringLiteral("BEGIN"));
          for (int i = 0; i < 600; ++i)
              insertRow(c, trainingSessionsTable(),
                        searchRow(QStringLiteral("many-%1").arg(i).toLatin1().constData(), "running",
                                  QDateTime(QDate(2020, 1, 1).addDays(i), QTime(7, 0)), 3600, 10000));
          return c.execute(QStringLiteral("COMMIT"));
      }).waitForFinished();
    TrainingSessionSimpleSearchWidget field(db, std::nullopt, [](const std::optional<TrainingSession> &) {});
    field.resize(500, 320);
    field.show();
    QSignalSpy started(&field.controller(), &TrainingSessionSearchController::searchStarted);
    QTest::keyClicks(field.field()->lineEdit(), QStringLiteral("running"));
    ASSERT_TRUE(started.wait(10000));
    settle(field.controller());
    QListWidget *list = field.resultList();
    // The 600 rows added here plus run-1; the ride does not match.
    ASSERT_EQ(list->count(), 601);
    // An item whose row has not been made yet has no widget, so counting widgets counts the rows
    // made so far.
    const auto madeRows = [list] {
        int made = 0;
        for (int i = 0; i < list->count(); ++i)
            made += list->itemWidget(list->item(i)) ? 1 : 0;
        return made;
    };
    ASSERT_TRUE(list->itemWidget(list->item(0)));
    EXPECT_LT(madeRows(), 20);
    // The newest first, as the search gives them.
    EXPECT_EQ(list->itemWidget(list->item(0))->findChild<QLabel *>(QStringLiteral("sessionHitTitle"))->text(),
              QStringLiteral("RUNNING - 2024-05-01 07:30 (10.2km)"));
    list->scrollToBottom();
    QListWidgetItem *last = list->item(list->count() - 1);
    ASSERT_TRUE(list->itemWidget(last));
    EXPECT_EQ(list->itemWidget(last)->findChild<QLabel *>(QStringLiteral("sessionHitTitle"))->text(),
              QStringLiteral("RUNNING - 2020-01-01 07:00 (10.0km)"));
    // The higher limit leaves room for the rows made at the top as well as those made at the
    // bottom.
    EXPECT_LT(madeRows(), 40);
    // Typing on (the same hits) keeps the rows as they are.
    QListWidgetItem *first = list->item(0);
    QTest::keyClick(field.field()->lineEdit(), Qt::Key_Space);
    EXPECT_EQ(list->item(0), first);
}

TEST_F(SessionSearchField, APickOfAGoneRowChangesNothing)
{
    TrainingSessionSearchController c(db);
    TrainingSessionSearchResult gone;
    gone.id = QStringLiteral("deleted");
    // result() blocks until the lookup is done. An id without a row gives an empty optional, not a
    // session with blank fields.
    EXPECT_FALSE(c.sessionOf(gone).result());
    TrainingSessionSearchResult run;
    run.id = QStringLiteral("run-1");
    const std::optional<TrainingSession> s = c.sessionOf(run).result();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->duration, std::chrono::seconds(2730));
    // No end time was stored, so it is worked out from start and duration: 07:30 plus 45 min 30 s
    // is 08:15:30.
    EXPECT_EQ(s->endTime, QDateTime(QDate(2024, 5, 1), QTime(7, 30)).addSecs(2730));
    EXPECT_EQ(s->hrAverage, 150);
}

TEST(SessionSearchTexts, HitsWithAndWithoutStartTime)
{
    TrainingSessionSearchResult hit;
    hit.type = QStringLiteral("Running");
    hit.distance = 10240;
    hit.duration = 2730;
    hit.integration = QStringLiteral("polar");
    EXPECT_EQ(TrainingSessionSearchController::resultDisplayText(hit),
              QStringLiteral("RUNNING - Unknown time (10.2km)"));
    // Without a start time the subtitle stays empty, even though duration and integration are
    // known.
    EXPECT_EQ(TrainingSessionSearchController::resultSubtitle(hit), QString());
    // The 45 seconds are dropped from the title, not rounded up to 07:31.
    hit.startTime = QDateTime(QDate(2024, 5, 1), QTime(7, 30, 45));
    EXPECT_EQ(TrainingSessionSearchController::resultDisplayText(hit),
              QStringLiteral("RUNNING - 2024-05-01 07:30 (10.2km)"));
    EXPECT_EQ(TrainingSessionSearchController::resultSubtitle(hit),
              QStringLiteral("Duration: 46min | polar"));
    // Exactly 45 minutes stays 45, while the 2730 s above rounded up to 46.
    hit.duration = 2700;
    EXPECT_EQ(TrainingSessionSearchController::resultSubtitle(hit),
              QStringLiteral("Duration: 45min | polar"));
}

// A session or hit without a distance names none; a recorded 0 shows as 0.0km.
TEST(SessionSearchTexts, NoDistanceWhereThereIsNone)
{
    // The null distance has to survive fromMap() as "no distance"; turned into 0, it would add
    // "(0.0km)" to the title.
    const ValueMap row{{"id", "gym"},
                       {"type", "strength"},
                       {"distance", Value()},
                       {"duration", 1800},
                       {"startTime", "2024-05-01T07:30:45.000"}};
    EXPECT_EQ(TrainingSessionSearchController::resultDisplayText(TrainingSessionSearchResult::fromMap(row)),
              QStringLiteral("STRENGTH - 2024-05-01 07:30"));
    ValueMap zero = row;
    zero.insert(QStringLiteral("distance"), Value(0.0));
    EXPECT_EQ(TrainingSessionSearchController::resultDisplayText(TrainingSessionSearchResult::fromMap(zero)),
              QStringLiteral("STRENGTH - 2024-05-01 07:30 (0.0km)"));
    // Loaded sessions follow the same rule as hits: totalDistance is left unset first, then set to
    // a real 0.
    TrainingSession session;
    session.type = QStringLiteral("strength");
    session.startTime = QDateTime(QDate(2024, 5, 1), QTime(7, 30));
    EXPECT_EQ(TrainingSessionSearchController::sessionDisplayText(session),
              QStringLiteral("STRENGTH - 2024-05-01 07:30"));
    session.totalDistance = 0.0;
    EXPECT_EQ(TrainingSessionSearchController::sessionDisplayText(session),
              QStringLiteral("STRENGTH - 2024-05-01 07:30 (0.0km)"));
}

} // namespace
} // namespace zavoriz
