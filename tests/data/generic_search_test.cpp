/*
 * Checks how one search text is turned into a single list of training sessions, sleeps and
 * activities, found by their own text or through a tag whose name matches. The fixture's helpers
 * write rows and wait for each write, then search() blocks for the answer, and most tests compare
 * the results as "resultType:id" strings, so their order counts too. The later tests put
 * SearchController on top of the same search, where overlapping and failing searches must not
 * disturb the newest answer. The last one needs no database and covers the map and JSON forms of a
 * training result.
 */
#include "data/search/generic_search.h"

#include "data/database.h"
#include "data/search/search_controller.h"
#include "data/table_statements.h"
#include "data/tables/abstract_tag.h"
#include "data/tables/oura_activity.h"
#include "data/tables/oura_sleep.h"
#include "data/tables/polar_activity.h"
#include "data/tables/polar_sleep.h"
#include "data/tables/tag.h"
#include "data/tables/training_session_entity.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

// Local time, as no zone is given. The expected strings therefore carry no "Z" and hold in
// whichever zone the tests run.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// A database in a temporary folder with rows of every searched table.
class GenericSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sessions here have no device row.
        m_db.write<qint64>([](Connection &c) { return c.execute(QStringLiteral("PRAGMA foreign_keys = OFF")); })
            .waitForFinished();
    }

    // The row's type picks the table. The row is captured by copy because the lambda may run after
    // the caller's object has changed, and the wait makes the row visible to the search that
    // follows.
    template <typename Row> void insert(const Row &row)
    {
        m_db.write<qint64>([row](Connection &c) { return insertRow(c, tableOf<Row>(), row); }).waitForFinished();
    }

    // Sessions differ in id, type, start and distance alone; the other fields are fixed, so a
    // test's query must not match those by accident. Passing std::nullopt as the start makes an
    // undated session.
    void addSession(const QString &id, const QString &type, std::optional<QDateTime> start,
                    std::optional<double> distance = 5000.5)
    {
        TrainingSessionEntity s;
        s.id = id;
        s.type = type;
        s.integration = QStringLiteral("garmin");
        s.startTime = start;
        s.totalDistance = distance;
        s.durationSeconds = 1800;
        s.hrAverage = 150;
        insert(s);
    }
    // Holds the code and the name that a query is matched against. A tag has neither itself and
    // points here by id, so the kind given to addTag must be an id added with this method.
    void addKind(const QString &id, const QString &code, std::optional<QString> name)
    {
        AbstractTag kind;
        kind.id = id;
        kind.tagTypeCode = code;
        kind.customName = name;
        kind.integration = QStringLiteral("zavoriz");
        kind.color = QStringLiteral("0xff00ff00");
        insert(kind);
    }
    // A tag over whole days, from the first day's midnight to the last day's end.
    void addTag(const QString &id, const QString &kind, QDate first, QDate last, std::optional<QString> session = {})
    {
        Tag tag;
        tag.id = id;
        tag.abstractTagId = kind;
        tag.startTime = QDateTime(first, QTime(0, 0));
        tag.endTime = QDateTime(last, QTime(23, 59));
        tag.startDay = QDateTime(first, QTime(0, 0));
        // The last day is stored as the midnight that begins it, while endTime is 23:59 of that
        // day. For a tag from 5 to 7 January, endDay is the 7th at 00:00 and endTime the 7th at
        // 23:59.
        tag.endDay = QDateTime(last, QTime(0, 0));
        tag.sessionId = session;
        tag.integration = QStringLiteral("zavoriz");
        insert(tag);
    }
    // The day is free text, independent of the bedtime: a night begun on the 5th at 23:00 can
    // belong to the 6th, and a test can store a day that is no date.
    void addOuraSleep(const QString &id, const QString &day, const QDateTime &bedtimeStart)
    {
        OuraSleep sleep;
        sleep.id = id;
        sleep.day = day;
        sleep.bedtimeStart = bedtimeStart;
        sleep.bedtimeEnd = bedtimeStart.addSecs(8 * 3600);
        sleep.totalSleepDuration = 25200;
        sleep.sleepScore = 81;
        sleep.type = QStringLiteral("long_sleep");
        insert(sleep);
    }
    // The date must be in yyyy-mm-dd form, since the start is computed from it. "2024-01-07" gives
    // a night from the 7th at 23:00 to the 8th at 07:00, outside daylight-saving changes.
    void addPolarSleep(const QString &date)
    {
        PolarSleep sleep;
        sleep.date = date;
        sleep.startTime = QDateTime(QDate::fromString(date, Qt::ISODate), QTime(23, 0));
        sleep.endTime = sleep.startTime.addSecs(8 * 3600);
        sleep.deviceId = QStringLiteral("polar-device");
        sleep.deepSleep = 3600;
        sleep.lightSleep = 14400;
        sleep.remSleep = 5400;
        sleep.sleepScore = 77;
        insert(sleep);
    }
    void addOuraActivity(const QString &id, const QDateTime &day)
    {
        OuraActivity activity;
        activity.id = id;
        activity.day = day;
        activity.metSampleTimeStamp = day;
        activity.steps = 9000;
        activity.totalCalories = 2400;
        insert(activity);
    }
    // The id is a number here but text in the results, where a query is matched against its
    // digits.
    void addPolarActivity(qint64 id, const QDateTime &date)
    {
        PolarActivity activity;
        activity.id = id;
        activity.date = date;
        activity.created = date;
        activity.calories = 2100;
        activity.activeSteps = 8000;
        insert(activity);
    }

    // Blocks until the search has finished, and throws its exception in the test if it failed.
    ValueList search(const QString &query) { return performGenericSearch(m_db, query).result(); }

    // Keeps the order and any duplicates of the results, so comparing the list also checks the
    // sorting.
    static QStringList idsOf(const ValueList &results)
    {
        QStringList ids;
        for (const Value &r : results)
            ids << r["resultType"].toQString() + QLatin1Char(':') + r["id"].toQString();
        return ids;
    }
    // The pointer refers into the given list, so that list must outlive it. With no match it is
    // null, which a test has to rule out before it dereferences the pointer.
    static const Value *find(const ValueList &results, const QString &kindAndId)
    {
        for (const Value &r : results)
            if (r["resultType"].toQString() + QLatin1Char(':') + r["id"].toQString() == kindAndId)
                return &r;
        return nullptr;
    }
    // A tag attached twice is listed twice.
    static QStringList tagIdsOf(const Value &result)
    {
        QStringList ids;
        for (const Value &tag : result["tags"].asList())
            ids << tag["id"].toQString();
        return ids;
    }

    // The database is built from this folder's path and must close before the folder is removed,
    // so the folder is declared first.
    QTemporaryDir m_dir;
    ZavorizDatabase m_db{m_dir.path()};
};

TEST_F(GenericSearch, FindsByOwnTextNewestFirstWithTheUndatedLast)
{
    addSession(QStringLiteral("s-old"), QStringLiteral("running"), at(2023, 6, 1, 7));
    addSession(QStringLiteral("s-new"), QStringLiteral("trail_running"), at(2024, 2, 1, 7));
    addSession(QStringLiteral("s-none"), QStringLiteral("running"), std::nullopt);
    addSession(QStringLiteral("s-ride"), QStringLiteral("cycling"), at(2024, 3, 1, 7));
    // This activity has no type that could match; it is found through its id.
    addOuraActivity(QStringLiteral("running-day"), at(2023, 12, 1));

    // Case does not matter, and the text may stand inside a word, as in "trail_running". The dates
    // run February 2024, December 2023, June 2023 and none; the ride is the newest row but does
    // not match.
    const ValueList results = search(QStringLiteral("RUN"));
    EXPECT_EQ(idsOf(results),
              QStringList({"training:s-new", "activity:running-day", "training:s-old", "training:s-none"}));
    const Value &first = results.front();
    EXPECT_EQ(first["startTime"], Value(QStringLiteral("2024-02-01T07:00:00.000")));
    EXPECT_EQ(first["distance"], Value(5000.5));
    EXPECT_EQ(first["duration"], Value(1800));
    EXPECT_EQ(first["avgHeartRate"], Value(150));
    EXPECT_TRUE(results.back()["startTime"].isNull());
}

// A session whose source gives no distance is found without one (null in its row, absent when read
// back); a recorded 0 stays 0.
TEST_F(GenericSearch, ASessionWithoutDistanceIsFoundWithoutOne)
{
    addSession(QStringLiteral("gym"), QStringLiteral("strength"), at(2024, 2, 1, 7), std::nullopt);
    addSession(QStringLiteral("zero"), QStringLiteral("strength"), at(2024, 2, 2, 7), 0.0);
    const ValueList results = search(QStringLiteral("strength"));
    ASSERT_EQ(idsOf(results), QStringList({"training:zero", "training:gym"}));
    EXPECT_TRUE(results[1]["distance"].isNull());
    EXPECT_EQ(results[0]["distance"], Value(0.0));
    // A null distance becomes an empty optional and is written as null again, so the trip through
    // the map neither invents a 0 nor loses a real one.
    const TrainingSessionSearchResult without = TrainingSessionSearchResult::fromMap(results[1].asMap());
    EXPECT_TRUE(without.toMap().value(QStringLiteral("distance")).isNull());
    EXPECT_EQ(TrainingSessionSearchResult::fromMap(without.toMap()), without);
    EXPECT_EQ(
        TrainingSessionSearchResult::fromMap(results[0].asMap()).toMap().value(QStringLiteral("distance")),
        Value(0.0));
}

// One query with the ids it should find, in result order. The name becomes part of the test's
// name, so it must be unique and made of letters, digits and underscores.
struct DateQueryCase {
    const char *name;
    const char *query;
    QStringList found;
};
class GenericSearchByDate : public GenericSearch, public ::testing::WithParamInterface<DateQueryCase> {};

// A year, a day as yyyy-mm-dd and the day forms the search turns "16.8.2013" into find the
// sessions of that local day; the start stored as seconds is no obstacle.
TEST_P(GenericSearchByDate, FindsTheSessionsOfThatDayOrYear)
{
    // Two sessions on neighbouring days and one in the next year. "2013" and "2013-08" find the
    // first two, newest first, while "2013-08-16" has to leave out the session of the 17th.
    addSession(QStringLiteral("a"), QStringLiteral("running"), at(2013, 8, 16, 7));
    addSession(QStringLiteral("b"), QStringLiteral("cycling"), at(2013, 8, 17, 18));
    addSession(QStringLiteral("c"), QStringLiteral("running"), at(2014, 1, 5, 7));
    EXPECT_EQ(idsOf(search(QString::fromLatin1(GetParam().query))), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Queries, GenericSearchByDate,
                         ::testing::Values(DateQueryCase{"year", "2013", {"training:b", "training:a"}},
                                           DateQueryCase{"iso_day", "2013-08-16", {"training:a"}},
                                           DateQueryCase{"month", "2013-08", {"training:b", "training:a"}},
                                           DateQueryCase{"day_month_year", "16.8.2013", {"training:a"}},
                                           DateQueryCase{"padded", "17.08.2013", {"training:b"}},
                                           DateQueryCase{"other_year", "2014", {"training:c"}},
                                           DateQueryCase{"no_session", "2015-01-01", {}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GenericSearch, ATagNamedLikeTheQueryFindsWhatItCoversByDay)
{
    addKind(QStringLiteral("k1"), QStringLiteral("custom_camp"), QStringLiteral("Altitude camp"));
    // Lies far outside the tag over the January days, so it can be found only through its own tag,
    // which names the session by id.
    addSession(QStringLiteral("carried"), QStringLiteral("swim"), at(2023, 12, 20, 9));
    addSession(QStringLiteral("within"), QStringLiteral("ride"), at(2024, 1, 6, 10));
    addSession(QStringLiteral("outside"), QStringLiteral("ride"), at(2024, 1, 8, 10));
    addTag(QStringLiteral("t-days"), QStringLiteral("k1"), QDate(2024, 1, 5), QDate(2024, 1, 7));
    addTag(QStringLiteral("t-session"), QStringLiteral("k1"), QDate(2023, 12, 20), QDate(2023, 12, 20),
           QStringLiteral("carried"));
    addOuraSleep(QStringLiteral("o-in"), QStringLiteral("2024-01-06"), at(2024, 1, 5, 23));
    // The range ends at the midnight that begins the tag's last day.
    addOuraSleep(QStringLiteral("o-late"), QStringLiteral("2024-01-08"), at(2024, 1, 7, 22));
    addOuraActivity(QStringLiteral("oa-in"), at(2024, 1, 5));
    addOuraActivity(QStringLiteral("oa-out"), at(2024, 1, 9));
    // Polar days compare as text: the first day of the range sorts before its start text.
    addPolarSleep(QStringLiteral("2024-01-05"));
    addPolarSleep(QStringLiteral("2024-01-07"));
    // A Polar activity of those days is found only when its id holds the query.
    addPolarActivity(77, at(2024, 1, 6));

    // No row's id, type or day contains "camp", so each result here comes through the tag's name.
    // The sessions show the range: the 6th at 10:00 lies inside it and the 8th outside.
    const ValueList results = search(QStringLiteral("camp"));
    EXPECT_EQ(idsOf(results), QStringList({"sleep:2024-01-07", "training:within", "sleep:o-in", "activity:oa-in",
                                           "training:carried"}));
    // The session carrying the tag gets it through the session and through its day.
    EXPECT_EQ(tagIdsOf(*find(results, "training:carried")), QStringList({"t-session", "t-session"}));
    // A tag over several days is attached through the day only on its first day.
    EXPECT_TRUE(tagIdsOf(*find(results, "training:within")).isEmpty());
    EXPECT_TRUE(tagIdsOf(*find(results, "sleep:2024-01-07")).isEmpty());
    EXPECT_EQ(tagIdsOf(*find(results, "activity:oa-in")), QStringList({"t-days"}));

    // Both tags of this session are the same one, so the first stands for either.
    const Value &tag = (*find(results, "training:carried"))["tags"].at(0);
    EXPECT_EQ(Value(tag).toJsonText(),
              QByteArray("{\"type\":\"tag\",\"id\":\"t-session\",\"tagTypeCode\":\"custom_camp\",\"customName\":"
                         "\"Altitude camp\",\"color\":\"0xff00ff00\",\"startTime\":\"2023-12-20T00:00:00.000\","
                         "\"endTime\":\"2023-12-20T23:59:00.000\",\"startDay\":\"2023-12-20T00:00:00.000\","
                         "\"endDay\":\"2023-12-20T00:00:00.000\",\"integration\":\"zavoriz\",\"sessionId\":\"carried\"}"));
}

TEST_F(GenericSearch, ResultsCarryTheTagsStartingOnTheirDay)
{
    addKind(QStringLiteral("k1"), QStringLiteral("sick"), std::nullopt);
    addTag(QStringLiteral("t1"), QStringLiteral("k1"), QDate(2024, 1, 5), QDate(2024, 1, 5));
    // Bedtime is on the 4th, but the stored day is the 5th. Both the match with "5.1.2024" and the
    // tag follow the day.
    addOuraSleep(QStringLiteral("night"), QStringLiteral("2024-01-05"), at(2024, 1, 4, 23));
    addPolarActivity(2024, at(2024, 1, 5));

    const ValueList results = search(QStringLiteral("5.1.2024"));
    // Stops the test before the pointer is dereferenced below if the night was not found.
    ASSERT_NE(find(results, "sleep:night"), nullptr);
    EXPECT_EQ(tagIdsOf(*find(results, "sleep:night")), QStringList({"t1"}));
    const Value &night = *find(results, "sleep:night");
    // Midnight of the stored day, not the bedtime of the evening before.
    EXPECT_EQ(night["date"], Value(QStringLiteral("2024-01-05T00:00:00.000")));
    EXPECT_EQ(night["sleepScore"], Value(81));
    // No tag matches "5.1.2024", so no Polar activity is looked at.
    EXPECT_EQ(find(results, "activity:2024"), nullptr);
}

// "12" matches the tag "Week 12", whose days run from 18 to 24 March. Of the activities in that
// range, 41203 holds "12" and 999 does not; 1200 holds it too but lies on 1 April, outside the
// range.
TEST_F(GenericSearch, PolarActivityOfATaggedDayIsKeptOnlyWhenItsIdHoldsTheQuery)
{
    addKind(QStringLiteral("k1"), QStringLiteral("custom_week"), QStringLiteral("Week 12"));
    addTag(QStringLiteral("t1"), QStringLiteral("k1"), QDate(2024, 3, 18), QDate(2024, 3, 24));
    addPolarActivity(41203, at(2024, 3, 20));
    addPolarActivity(999, at(2024, 3, 21));
    addPolarActivity(1200, at(2024, 4, 1));

    const ValueList results = search(QStringLiteral("12"));
    EXPECT_EQ(idsOf(results), QStringList({"activity:41203"}));
    // The list of tags is empty although the tag led to this activity: the tag starts on the 18th
    // and the activity is on the 20th, and a day brings only the tags that start on it.
    EXPECT_EQ(Value(results.front()).toJsonText(),
              QByteArray("{\"id\":\"41203\",\"date\":\"2024-03-20T00:00:00.000\",\"calories\":2100,\"steps\":8000,"
                         "\"integration\":\"polar\",\"resultType\":\"activity\",\"tags\":[]}"));
}

TEST_F(GenericSearch, WildcardsInTheQueryMatchAnything)
{
    addSession(QStringLiteral("a"), QStringLiteral("run"), at(2024, 1, 1));
    addPolarSleep(QStringLiteral("2024-01-02"));
    // An underscore stands in neither row's id, type or day, yet both are found, because it acts
    // as SQL's wildcard for one character.
    EXPECT_EQ(search(QStringLiteral("_")).size(), 2u);
    EXPECT_EQ(search(QString()).size(), 2u);
}

// The day is turned into a date when a matching row becomes a result. One bad row therefore fails
// a search that matches it, as a whole, and does not affect other searches.
TEST_F(GenericSearch, AStoredDayThatIsNoDateFailsTheSearch)
{
    addOuraSleep(QStringLiteral("broken"), QStringLiteral("yesterday"), at(2024, 1, 4, 23));
    EXPECT_THROW(search(QStringLiteral("broken")), DatabaseError);
    // A query that does not reach the row still works.
    EXPECT_TRUE(search(QStringLiteral("nothing")).empty());
}

TEST_F(GenericSearch, TheControllerKeepsTheNewestAnswerAndItsResultsOnFailure)
{
    addSession(QStringLiteral("a"), QStringLiteral("run"), at(2024, 1, 1));
    addSession(QStringLiteral("b"), QStringLiteral("ride"), at(2024, 1, 2));
    addOuraSleep(QStringLiteral("broken"), QStringLiteral("yesterday"), at(2024, 1, 4, 23));
    SearchController controller(m_db);
    QSignalSpy changed(&controller, &SearchController::resultsChanged);

    // "ru" matches the run alone and "ride" the ride alone, so the results show which answer was
    // kept. The second search starts before the first is waited for.
    QFuture<ValueList> older = controller.search(QStringLiteral("ru"));
    QFuture<ValueList> newer = controller.search(QStringLiteral("ride"));
    older.waitForFinished();
    newer.waitForFinished();
    // A finished future does not mean that the controller has taken the answer over: that needs
    // the event loop, which wait() runs. If nothing changes for ten seconds, the test fails
    // instead of hanging.
    while (controller.results().size() != 1 || controller.results().front()["id"] != Value("b"))
        ASSERT_TRUE(changed.wait(10000));
    // Delivers what is still queued, so a late answer of the older search would show in the check
    // below.
    QCoreApplication::processEvents();
    EXPECT_EQ(idsOf(controller.results()), QStringList({"training:b"}));

    const qsizetype changes = changed.count();
    QFuture<ValueList> failing = controller.search(QStringLiteral("broken"));
    EXPECT_THROW((void)failing.result(), DatabaseError);
    QCoreApplication::processEvents();
    // A failed search leaves the results alone and also emits no change, so a view bound to the
    // signal is not refreshed for nothing.
    EXPECT_EQ(changed.count(), changes);
    EXPECT_EQ(idsOf(controller.results()), QStringList({"training:b"}));
}

TEST(SearchResults, TrainingMapFormReadsBack)
{
    TrainingSessionSearchResult result;
    result.id = QStringLiteral("x");
    result.type = QStringLiteral("run");
    result.distance = 1000.0;
    result.duration = 60;
    result.integration = QStringLiteral("polar");
    // Given in UTC, so the JSON text ends in "Z", unlike the local times of the tests above.
    result.startTime = QDateTime(QDate(2024, 1, 5), QTime(14, 30), Qt::UTC);
    result.positionSamples[QDateTime(QDate(2024, 1, 5), QTime(14, 31), Qt::UTC)] = {52.5, 13.4};
    // Replaces the tags and keeps the other fields, as the JSON below shows.
    result = result.copyWith({TrainingSessionSearchTag(QStringLiteral("t"), {})});

    // The heart rate was never set and is still written, as null. The distance keeps its ".0",
    // which tells it from the whole-number duration.
    EXPECT_EQ(result.toJson(),
              QByteArray("{\"id\":\"x\",\"type\":\"run\",\"distance\":1000.0,\"duration\":60,\"avgHeartRate\":null,"
                         "\"integration\":\"polar\",\"startTime\":\"2024-01-05T14:30:00.000Z\",\"resultType\":\"training\","
                         "\"tags\":[{\"id\":\"t\"}],\"positionSamples\":{\"2024-01-05T14:31:00.000Z\":[52.5,13.4]}}"));
    EXPECT_EQ(TrainingSessionSearchResult::fromMap(result.toMap()), result);
    // An absent duration reads as 0, an absent distance as none, absent lists and maps as empty.
    const TrainingSessionSearchResult sparse = TrainingSessionSearchResult::fromMap(ValueMap{{"id", "y"}, {"duration", 12.7}});
    // 12.7 is cut to 12, not rounded to 13.
    EXPECT_EQ(sparse.duration, 12);
    EXPECT_TRUE(sparse.toMap().value(QStringLiteral("distance")).isNull());
    EXPECT_FALSE(sparse.startTime.has_value());
    EXPECT_TRUE(sparse.tags.empty());
}

} // namespace
} // namespace zavoriz
