/*
 * Runs SessionExplorerState against a database in a temporary folder and checks what it lists,
 * groups by month, filters, tags and holds on its workbench. The fixture stores five sessions, two
 * kinds of tag and three tag rows, and the tests read them back through the state. A month holds
 * indexes into the session list, so both must come from the same load. Once loaded, the state
 * follows its tables, which is why some tests write to the database and then wait for the state to
 * catch up. Reads end through futures, so a test waits for one before it looks at the result.
 */
#include "training/session_explorer/session_explorer_state.h"

#include "tags/tag_watch.h"
#include "tags/tags_test_support.h"

#include "explorer_fixtures.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

using namespace zavoriz;
using namespace zavoriz::testing_explorer;
using zavoriz::testing::finishes;

namespace {

// Google Test builds a new fixture for each test, so a test may drop or rename a table without
// touching the data of the next one.
class SessionExplorerStateTest : public ::testing::Test {
protected:
    // The five sessions cover separate cases: two share May 2024, one stands alone in April, one
    // lies in an earlier year, and one loses its start. Each write is waited for, so the rows go
    // in in the order written here, and some tests depend on that order.
    void SetUp() override
    {
        save(explorerSession("may-run", "running", "garmin", at(2024, 5, 1, 7, 5), 3725, 10460, 150));
        save(explorerSession("may-ride", "cycling", "polar", at(2024, 5, 20, 18, 0), 754, 850, 0));
        save(explorerSession("apr-swim", "swimming", "garmin", at(2024, 4, 3, 6, 30), 45, 0, 120));
        // The type is given with a capital, and LaterRowOfARepeatedIdReplacesTheFirst expects it
        // back as "running".
        save(explorerSession("mar-run", "Running", "polar", at(2023, 3, 9, 12, 0), 1800, 5000, 140));
        save(explorerSession("no-start", "running", "garmin", at(2024, 2, 2, 9, 0), 600, 2000, 130));
        // The session is saved with a start and loses it by SQL afterwards. Its tag row t3 below
        // keeps a time of its own, so the session can still be found by tag.
        db.execute(QStringLiteral("UPDATE training_sessions SET start_time = NULL WHERE id = 'no-start'")).waitForFinished();
        addAbstractTag(db, "club", "run_club", QStringLiteral("Run Club"), "0xFF22AA44");
        // This kind has no custom name, so its code "hard" also serves as its name, while "club"
        // has the name "Run Club" apart from its code "run_club".
        addAbstractTag(db, "hard", "hard", std::nullopt, "0xFFAA2222");
        tagSession(db, "t1", "club", "mar-run", at(2023, 3, 9, 12, 0));
        tagSession(db, "t2", "hard", "may-ride", at(2024, 5, 20, 18, 0));
        tagSession(db, "t3", "club", "no-start", at(2024, 2, 2, 9, 0));
    }
    void save(TrainingSession s) { saveTrainingSession(db, std::move(s)).waitForFinished(); }
    // Only the end of the future is asserted, not the success of the read: the test that drops the
    // table calls this too and then looks at loadError. An ASSERT in a helper leaves the helper
    // alone, so the calling test goes on after a failure here.
    void load() { ASSERT_TRUE(finishes(state.loadTrainingSessions())); }
    // The month's numbers are positions in state.sessions(), so the month has to belong to the
    // lists the state holds now. One kept from before a reload or a change of sort order may point
    // at other sessions.
    QStringList idsOf(const SessionMonth &month) const
    {
        QStringList ids;
        for (int i : month.sessions)
            ids << state.sessions()[size_t(i)].id;
        return ids;
    }

    // Members are destroyed in reverse order: the state goes first, then the database it refers
    // to, then the folder that holds the files.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    SessionExplorerState state{db};
};

} // namespace

TEST_F(SessionExplorerStateTest, GroupsByMonthNewestFirstAndOneToggleReversesBoth)
{
    load();
    ASSERT_EQ(state.sortedMonthKeys(), (QStringList{"2024-05", "2024-04", "2023-03"}));
    // The ride of 20 May comes before the run of 1 May, so the newest-first order holds within a
    // month as well as between months.
    EXPECT_EQ(idsOf(state.sessionsByMonth()[0]), (QStringList{"may-ride", "may-run"}));
    EXPECT_EQ(monthTitle("2024-05"), QStringLiteral("2024 May"));
    ASSERT_EQ(state.sessions().size(), 5u);
    EXPECT_EQ(state.sessions().back().id, QStringLiteral("no-start"));   // no start time last
    EXPECT_EQ(state.sessionsWithoutStart(), 1);

    // The spy is made after the load, so it counts the toggle's signal alone. One signal covers
    // both reversals, of the months and of the sessions inside them.
    QSignalSpy changed(&state, &SessionExplorerState::changed);
    state.toggleSortOrder();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(state.sortedMonthKeys(), (QStringList{"2023-03", "2024-04", "2024-05"}));
    // With the months reversed, May 2024 has moved from index 0 to index 2.
    EXPECT_EQ(idsOf(state.sessionsByMonth()[2]), (QStringList{"may-run", "may-ride"}));
}

// The sessions are read as stored and put in order after: SetUp stored May's run before May's ride.
TEST_F(SessionExplorerStateTest, SessionsListNewestFirstWhateverOrderTheyWereStoredIn)
{
    load();
    QStringList ids;
    for (const TrainingSessionSearchResult &s : state.sessions())
        ids << s.id;
    EXPECT_EQ(ids, (QStringList{"may-ride", "may-run", "apr-swim", "mar-run", "no-start"}));
}

TEST_F(SessionExplorerStateTest, SessionsStartingAtOnceKeepTheOrderTheyWereStoredIn)
{
    // The ids are chosen against the alphabet: sorting equal starts by id would put "a-second"
    // first, so the expected order can only come from the order of storing.
    save(explorerSession("b-first", "running", "garmin", at(2024, 5, 9, 7, 0), 600, 2000, 130));
    save(explorerSession("a-second", "running", "garmin", at(2024, 5, 9, 7, 0), 600, 2000, 130));
    load();
    QStringList ids;
    for (const TrainingSessionSearchResult &s : state.sessions())
        ids << s.id;
    // The two sessions of 9 May fall between the ride of the 20th and the run of the 1st. The
    // first four entries are enough to show that.
    EXPECT_EQ(ids.mid(0, 4), (QStringList{"may-ride", "b-first", "a-second", "may-run"}));
}

// A store whose table lost its key may hold an id twice: the later row is the session.
TEST_F(SessionExplorerStateTest, LaterRowOfARepeatedIdReplacesTheFirst)
{
    // CREATE TABLE AS SELECT copies the rows but not the primary key. Once the copy has taken the
    // old table's name, a second row with the id "may-run" can be inserted.
    db.execute(QStringLiteral("CREATE TABLE keyless AS SELECT * FROM training_sessions")).waitForFinished();
    db.execute(QStringLiteral("DROP TABLE training_sessions")).waitForFinished();
    db.execute(QStringLiteral("ALTER TABLE keyless RENAME TO training_sessions")).waitForFinished();
    db.execute(QStringLiteral(
                   "INSERT INTO training_sessions SELECT * FROM training_sessions WHERE id = 'may-run'"))
        .waitForFinished();
    // The highest rowid is the copy just inserted, so only the later of the two rows gets the new
    // type, and the type read back tells which row won.
    db.execute(QStringLiteral("UPDATE training_sessions SET type = 'trail running' WHERE rowid = "
                              "(SELECT max(rowid) FROM training_sessions)"))
        .waitForFinished();
    load();
    QStringList sessions;
    for (const TrainingSessionSearchResult &s : state.sessions())
        sessions << s.id + ":" + s.type;
    EXPECT_EQ(sessions, (QStringList{"may-ride:cycling", "may-run:trail running", "apr-swim:swimming",
                                     "mar-run:running", "no-start:running"}))
        << sessions.join(QStringLiteral(", ")).toStdString();
    // The month's index list has to name the session once as well; a leftover index of the
    // replaced row would show it twice here.
    EXPECT_EQ(idsOf(state.sessionsByMonth()[0]), (QStringList{"may-ride", "may-run"}));
}

TEST_F(SessionExplorerStateTest, SessionWithoutStartIsFoundByTagButSitsInNoMonth)
{
    load();
    QStringList found;
    // The lookup takes the tag's code, "run_club", and not its name "Run Club".
    for (const TrainingSessionSearchResult &s : state.getSessionsWithTag("run_club"))
        found << s.id;
    EXPECT_EQ(found, (QStringList{"mar-run", "no-start"}));
    for (const SessionMonth &month : state.sessionsByMonth())
        EXPECT_FALSE(idsOf(month).contains("no-start"));
    // Of the two sessions with this tag only mar-run lies in a month, so the month gives one. A
    // month without sessions gives an empty result.
    EXPECT_EQ(state.getSessionsWithTagForMonth("run_club", "2023-03").size(), 1u);
    EXPECT_TRUE(state.getSessionsWithTagForMonth("run_club", "1999-01").empty());
}

TEST_F(SessionExplorerStateTest, TagEntriesCarryNameCodeAndColour)
{
    load();
    const auto &ride = *std::find_if(state.sessions().begin(), state.sessions().end(),
                                     [](const auto &s) { return s.id == "may-ride"; });
    ASSERT_EQ(ride.tags.size(), 1u);
    // The arguments are the tag's id, name, code and colour. Name and code are both "hard" because
    // this kind was stored without a custom name.
    EXPECT_EQ(ride.tags[0], (TrainingSessionSearchTag("t2", "hard", "hard", "0xFFAA2222")));
}

// A kind named "" has a name, and it is not its code.
TEST_F(SessionExplorerStateTest, EmptyCustomNameIsKeptAsTheTagsName)
{
    db.execute(QStringLiteral("UPDATE abstract_tags SET custom_name = '' WHERE id = 'club'"))
        .waitForFinished();
    load();
    const auto &run = *std::find_if(state.sessions().begin(), state.sessions().end(),
                                    [](const auto &s) { return s.id == "mar-run"; });
    ASSERT_EQ(run.tags.size(), 1u);
    // Qt treats a null string and an empty one as equal, so the comparison of the name on its own
    // would not tell them apart; isNull does.
    EXPECT_FALSE(run.tags[0].customName().isNull());
    EXPECT_EQ(run.tags[0].name(), QString());
    EXPECT_EQ(run.tags[0].tagTypeCode(), QStringLiteral("run_club"));
}

TEST_F(SessionExplorerStateTest, FilterMatchesTypeIntegrationOrTagNameInAnyCase)
{
    load();
    // Writes each month left by the filter as its key and its session ids, for example
    // "2024-05:may-run", so one comparison covers which months stay and which sessions stay in
    // them.
    const auto filtered = [&](const QString &text) {
        QStringList ids;
        for (const SessionMonth &m : filterSessionMonths(state.sessions(), state.sessionsByMonth(), text))
            ids << m.key + ":" + idsOf(m).join(",");
        return ids;
    };
    // The text is found inside the type "running" in both cases. no-start is a run too, but it
    // belongs to no month and so cannot appear in a result made of months.
    EXPECT_EQ(filtered("run"), (QStringList{"2024-05:may-run", "2023-03:mar-run"}));
    // The space matters: the text matches the name "Run Club", whereas the code "run_club" has an
    // underscore in that place.
    EXPECT_EQ(filtered("RUN CLUB"), (QStringList{"2023-03:mar-run"}));
    EXPECT_EQ(filtered("polar"), (QStringList{"2024-05:may-ride", "2023-03:mar-run"}));
    EXPECT_EQ(filtered("HARD"), (QStringList{"2024-05:may-ride"}));
    EXPECT_TRUE(filtered("zumba").isEmpty());
    EXPECT_EQ(filtered("").size(), 3);
}

TEST_F(SessionExplorerStateTest, FailedLoadKeepsThePreviousLists)
{
    load();
    // Without its table the next read fails. The state then reports the error and ends loading,
    // but keeps the five sessions and three months of the load before.
    db.execute(QStringLiteral("DROP TABLE training_sessions")).waitForFinished();
    load();
    EXPECT_FALSE(state.loadError().isEmpty());
    EXPECT_FALSE(state.isLoading());
    EXPECT_EQ(state.sessions().size(), 5u);
    EXPECT_EQ(state.sortedMonthKeys().size(), 3);
}

// Sessions stored after the first load (an import) and tags added elsewhere (the details view)
// show without a refresh; changes that the load already saw cause no second load.
TEST_F(SessionExplorerStateTest, FollowsTheStoreWithoutARefresh)
{
    load();
    QSignalSpy changed(&state, &SessionExplorerState::changed);
    // Gives change notices still queued from SetUp's writes their chance to arrive. If one of them
    // caused a second load, the state would now be loading or would have signalled a change.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);   // SetUp's writes were all in the first load
    EXPECT_FALSE(state.isLoading());

    save(explorerSession("jun-run", "running", "garmin", at(2024, 6, 2, 7, 0), 1200, 4000, 145));
    // Waiting for the count alone could end while a load is still running, so the test also waits
    // for the state to come to rest before it writes the next row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.sessions().size() == 6u && !state.isLoading(); }, 10000));
    EXPECT_EQ(state.sortedMonthKeys().first(), QStringLiteral("2024-06"));

    tagSession(db, "t4", "hard", "jun-run", at(2024, 6, 2, 7, 0));
    auto tagsOfJune = [&] {
        for (const TrainingSessionSearchResult &s : state.sessions())
            if (s.id == QStringLiteral("jun-run"))
                return s.tags.size();
        // The lambda has no declared return type, so both returns must have the same one, and the
        // size of the tags is a size_t.
        return size_t(0);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return tagsOfJune() == 1u && !state.isLoading(); }, 10000));
}

// A state whose page was never shown reads nothing, not even when the store changes; the first
// load reads once, and from then on the store is followed.
TEST_F(SessionExplorerStateTest, ReadsNothingBeforeTheFirstLoadIsAsked)
{
    // This second watch tells the test that the write has been announced. Without it, an idle
    // state could just mean that the notice had not arrived yet.
    TableChangeWatch watch(db, {QStringLiteral("training_sessions")});
    QSignalSpy stored(&watch, &TableChangeWatch::changed);
    save(explorerSession("jun-run", "running", "garmin", at(2024, 6, 2, 7, 0), 1200, 4000, 145));
    // The state's own watch is told before this one.
    ASSERT_TRUE(stored.wait(10000));
    EXPECT_FALSE(state.isLoading());
    EXPECT_TRUE(state.sessions().empty());

    state.ensureLoaded();
    // The state counts as loading as soon as the call returns, while the sessions come later
    // through the event loop.
    EXPECT_TRUE(state.isLoading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.isLoading(); }, 10000));
    EXPECT_EQ(state.sessions().size(), 6u);
    state.ensureLoaded();   // once only
    EXPECT_FALSE(state.isLoading());

    save(explorerSession("jul-run", "running", "garmin", at(2024, 7, 2, 7, 0), 1200, 4000, 145));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.sessions().size() == 7u && !state.isLoading(); }, 10000));
}

TEST_F(SessionExplorerStateTest, WorkbenchEntryArrivesWithSamplesAndColourOnce)
{
    load();
    QSignalSpy changed(&state, &SessionExplorerState::changed);
    // Both requests start before either has finished, so the second meets an id that is under way
    // but not yet on the workbench. Both futures still have to end.
    QFuture<void> first = state.addToWorkbenchById("may-run");
    QFuture<void> second = state.addToWorkbenchById("may-run");   // pending: not added twice
    EXPECT_TRUE(state.workbenchSessions().empty());
    ASSERT_TRUE(finishes(first));
    ASSERT_TRUE(finishes(second));
    ASSERT_EQ(state.workbenchSessions().size(), 1u);
    EXPECT_EQ(changed.count(), 1);
    const TrainingSessionWorkbenchData &entry = state.workbenchSessions().front();
    ASSERT_TRUE(entry.cachedSamples.has_value());
    QStringList variables;
    for (const auto &[variable, series] : *entry.cachedSamples)
        variables << variable;
    // The lists are compared in order, so the samples must come in the order of
    // workbenchVariables, not just with the same names.
    EXPECT_EQ(variables, SessionExplorerState::workbenchVariables());
    const QColor colour = state.workbenchColor("may-run");
    EXPECT_TRUE(colour.isValid());

    ASSERT_TRUE(finishes(state.addToWorkbenchById("may-run")));
    EXPECT_EQ(changed.count(), 1);   // already there: nothing happens
    state.removeFromWorkbench("may-run");
    // Removing the session takes its colour out of the lookup, yet adding it again below gives the
    // same colour, so a session keeps its look when it is switched off and on.
    EXPECT_FALSE(state.workbenchColor("may-run").isValid());
    ASSERT_TRUE(finishes(state.addToWorkbenchById("may-run")));
    EXPECT_EQ(state.workbenchColor("may-run"), colour);
}

TEST_F(SessionExplorerStateTest, UnknownIdsAndFailedReadsAddNothing)
{
    load();
    // Four ids give two entries: "nope" is not stored and "may-ride" is asked for twice. The
    // entries stand in the order asked for, so may-ride is first.
    ASSERT_TRUE(finishes(state.addMultipleToWorkbench({"nope", "may-ride", "apr-swim", "may-ride"})));
    ASSERT_EQ(state.workbenchSessions().size(), 2u);
    EXPECT_EQ(state.workbenchSessions()[0].id, QStringLiteral("may-ride"));
    // Reading a session for the workbench needs its laps, so dropping this table makes the next
    // reads fail. The futures still end, the two entries stay, and the error goes to the log,
    // worded differently for one session and for several.
    db.execute(QStringLiteral("DROP TABLE training_session_laps")).waitForFinished();
    const zavoriz::testing::LogCapture log;
    ASSERT_TRUE(finishes(state.addToWorkbenchById("may-run")));
    EXPECT_EQ(state.workbenchSessions().size(), 2u);
    EXPECT_TRUE(log.contains(QStringLiteral("Error adding session to workbench: "))) << log.messages().join('\n').toStdString();
    ASSERT_TRUE(finishes(state.addMultipleToWorkbench({"may-run", "nope"})));
    EXPECT_EQ(state.workbenchSessions().size(), 2u);
    EXPECT_TRUE(log.contains(QStringLiteral("Error adding multiple sessions to workbench: ")));
    state.clearWorkbench();
    EXPECT_TRUE(state.workbenchSessions().empty());
    EXPECT_TRUE(state.workbenchColors().isEmpty());
}

// A session deleted elsewhere (the dashboard's data table) leaves the workbench with the list
// that follows the store; the sessions still stored stay, with their colours.
TEST_F(SessionExplorerStateTest, DeletedSessionLeavesTheWorkbench)
{
    load();
    ASSERT_TRUE(finishes(state.addMultipleToWorkbench({"may-run", "may-ride"})));
    ASSERT_EQ(state.workbenchSessions().size(), 2u);
    // The colour is kept from before the deletion, since the later comparison is to show that the
    // remaining session is not given a new one.
    const QColor rideColour = state.workbenchColor("may-ride");

    // The row is deleted in the database and not through the state, so the state learns of it from
    // its watch. The four sessions waited for below are the five of SetUp less this one.
    ASSERT_TRUE(finishes(deleteTrainingSession(db, QStringLiteral("may-run"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.sessions().size() == 4u && !state.isLoading(); }, 10000));
    ASSERT_EQ(state.workbenchSessions().size(), 1u);
    EXPECT_EQ(state.workbenchSessions().front().id, QStringLiteral("may-ride"));
    EXPECT_FALSE(state.workbenchColors().contains(QStringLiteral("may-run")));
    EXPECT_EQ(state.workbenchColor("may-ride"), rideColour);
}

TEST_F(SessionExplorerStateTest, TagBookkeepingInMemory)
{
    load();
    // The fields are id, name, code and colour. The lookups below ask for the code "fun", while
    // removal goes by the id "new".
    const TrainingSessionSearchTag entry{"new", "Fun", "fun", "0xFF0000FF"};
    QSignalSpy changed(&state, &SessionExplorerState::changed);
    state.addTagToSession("may-run", entry);
    state.addTagToSession("may-run", entry);   // same id: unchanged, still notified
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(state.getSessionsWithTag("fun").size(), 1u);
    EXPECT_EQ(state.getSessionsWithTag("fun").front().tags.size(), 1u);
    state.removeTagFromSession("may-run", "new");
    EXPECT_TRUE(state.getSessionsWithTag("fun").empty());
}

TEST_F(SessionExplorerStateTest, TabTitleIsStartDateAndType)
{
    load();
    ASSERT_TRUE(finishes(state.addToWorkbenchById("may-run")));
    // This title writes the date alone and the type as stored, unlike the workbench tab, which
    // starts with a capitalised type.
    EXPECT_EQ(SessionExplorerState::getSessionTabTitle(state.workbenchSessions().front()),
              QStringLiteral("2024-05-01 - running"));
}

TEST_F(SessionExplorerStateTest, PolarEntryMapHasPositionsThenSamplesByTime)
{
    // The last argument sets the number of samples: 2 here, which is why the heart rate list below
    // has two entries. The session is then added by id without a load before it.
    save(explorerSession("polar-two", "running", "polar", at(2024, 6, 1, 7, 0), 2, 10, 100, 52.5, 2));
    ASSERT_TRUE(finishes(state.addToWorkbenchById("polar-two")));
    ASSERT_EQ(state.workbenchSessions().size(), 1u);
    const Value map = state.workbenchSessions().front().toMapDomainPrefixed();
    QStringList keys;
    for (const auto &[key, value] : map.asMap())
        keys << key;
    EXPECT_EQ(keys.mid(0, 3), (QStringList{"domainType", "id", "polar.training.id"}));
    // The order of the keys is part of the result: the calories come right before the positions
    // and the heart rate samples right after them.
    const int positions = keys.indexOf("polar.training.position_samples");
    EXPECT_EQ(keys.indexOf("polar.training.calories_total") + 1, positions);
    EXPECT_EQ(keys.indexOf("polar.training.hr_samples"), positions + 1);
    const Value &hr = map["polar.training.hr_samples"];
    ASSERT_EQ(hr.size(), 2u);
    const qint64 start = at(2024, 6, 1, 7, 0).toMSecsSinceEpoch();
    // Sample times are milliseconds written as text, one second apart, while the session's
    // start_time is the same kind of number stored as an integer.
    EXPECT_EQ(hr.at(0)["time"], Value(QString::number(start)));
    EXPECT_EQ(hr.at(1)["time"], Value(QString::number(start + 1000)));
    EXPECT_EQ(map["polar.training.start_time"], Value(start));
}

// Each tag row finds its own session among hundreds (the ids are looked up by their bytes).
TEST(SessionExplorerTags, EveryTagLandsOnItsOwnSession)
{
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    fillYears(db, 300);
    SessionExplorerState state{db};
    ASSERT_TRUE(finishes(state.loadTrainingSessions()));
    ASSERT_EQ(state.sessions().size(), 300u);
    int tagged = 0;
    for (const TrainingSessionSearchResult &s : state.sessions()) {
        // Drops the leading letter, so an id such as "s00120" gives 120. Tags sit on the sessions
        // whose number divides by ten.
        const int i = s.id.mid(1).toInt();
        if (i % 10 != 0) {
            EXPECT_TRUE(s.tags.empty()) << s.id.toStdString();
            continue;
        }
        ASSERT_EQ(s.tags.size(), 1u) << s.id.toStdString();
        EXPECT_EQ(s.tags[0].id(), QStringLiteral("tag%1").arg(i));
        // The kinds alternate with every tenth session: 120 / 10 = 12 is even and gives
        // "run_club", 130 / 10 = 13 is odd and gives "intervals".
        EXPECT_EQ(s.tags[0].tagTypeCode(),
                  (i / 10) % 2 ? QStringLiteral("intervals") : QStringLiteral("run_club"));
        ++tagged;
    }
    // 300 sessions with a tag on each tenth make 30. The count keeps the loop from passing on too
    // few tagged sessions.
    EXPECT_EQ(tagged, 30);
}

TEST(WorkbenchEntry, WithoutLapsOrSamples)
{
    TrainingSessionWorkbenchData entry;
    entry.id = "x";
    entry.type = "running";
    entry.integration = "garmin";
    entry.startTime = at(2024, 5, 1, 7, 0);
    entry.endTime = at(2024, 5, 1, 8, 0);
    const Value map = entry.toMapDomainPrefixed();
    // Positions are written as an empty list even when there are none, while a variable without
    // samples has no key at all.
    EXPECT_EQ(map["garmin.training.position_samples"], Value::list());
    EXPECT_FALSE(map.contains("garmin.training.hr_samples"));
    const TrainingSession session = entry.toTrainingSession();
    ASSERT_EQ(session.sessions.size(), 1u);
    // With no laps to go by, the conversion makes one subsession that spans the whole entry and
    // takes its id from the entry's, "x" becoming "x_subsession".
    EXPECT_EQ(session.sessions[0].id, QStringLiteral("x_subsession"));
    EXPECT_EQ(session.sessions[0].startTime, entry.startTime);
    EXPECT_EQ(session.sessions[0].endTime, entry.endTime);
    EXPECT_TRUE(session.sessions[0].laps.empty());
}

struct MetricsCase {
    const char *name;
    qint64 seconds;
    double metres;
    std::optional<qint64> hr;
    const char *expected;
};
class ExplorerMetricsLine : public ::testing::TestWithParam<MetricsCase> {};

TEST_P(ExplorerMetricsLine, JoinsDurationDistanceAndHeartRate)
{
    const MetricsCase &c = GetParam();
    TrainingSessionSearchResult s;
    s.duration = c.seconds;
    s.distance = c.metres;
    s.avgHeartRate = c.hr;
    EXPECT_EQ(sessionMetricsLine(s), QString::fromUtf8(c.expected));
}

// The cases sit at the turning points: 59 s keeps the seconds form and 60 s becomes 01:00; 3600 s
// gains an hour field; 999 m stays in metres and 1000 m becomes 1.0 km. 10460 m is 10.46 km,
// rounded to 10.5. A distance of zero and a heart rate of zero or none are left out.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExplorerMetricsLine,
    ::testing::Values(MetricsCase{"hours", 3725, 10460, 150, "01:02:05 • 10.5 km • 150 bpm"},
                      MetricsCase{"seconds", 45, 0, std::nullopt, "45 s"},
                      MetricsCase{"fewSeconds", 5, 0, 0, "05 s"},
                      MetricsCase{"minutes", 754, 850, std::nullopt, "12:34 • 850 m"},
                      MetricsCase{"oneMinute", 60, 999, std::nullopt, "01:00 • 999 m"},
                      MetricsCase{"oneHour", 3600, 1000, std::nullopt, "01:00:00 • 1.0 km"},
                      MetricsCase{"almostMinute", 59, 0, std::nullopt, "59 s"},
                      MetricsCase{"noDuration", 0, 5000, 140, ""}),
    [](const auto &info) { return std::string(info.param.name); });
