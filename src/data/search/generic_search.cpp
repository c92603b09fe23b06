/*
 * Runs one text query over training sessions, sleeps and activity summaries and returns the hits
 * as one list of maps, newest first. The query becomes LIKE patterns, a first read finds the tags
 * matching them, and five domain statements then use both the patterns and the time ranges of
 * those tags. When the last of the five has stored its hits, a second tag read fetches the tags of
 * the found sessions and days, which are joined to the hits before sorting. A shared SearchRun
 * carries the state between these steps and ends the promise once, with the results or with the
 * first failure. The rest of the code turns the result types into maps and JSON, and reads
 * training results back.
 */
#include "data/search/generic_search.h"

#include "data/database.h"
#include "data/search/search_patterns.h"
#include "utils/iso_date_time.h"
#include "utils/time_utils.h"
#include "utils/then_in.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPromise>
#include <QSet>

#include <algorithm>
#include <array>
#include <exception>
#include <memory>

namespace zavoriz {
namespace {

// One tag joined with its kind: its map form and the values the statements compare.
struct SearchTagRow {
    ValueMap map;
    QString id;
    QString sessionId;            // empty: a tag on days
    Value startTime, endTime;     // seconds, or null
    Value startDay, endDay;       // seconds, or null
};
using SearchTagRows = std::vector<SearchTagRow>;

// One found record in its map form, with the day its tags are grouped under.
struct SearchHit {
    // Complete except for the "tags" key, which assembleResults adds.
    ValueMap map;
    std::optional<QDateTime> date;   // sort key; none sorts last
    QString sessionId;               // training results only
};
using SearchHits = std::vector<SearchHit>;

// Both tag reads put this text first and append their own WHERE, hence the space at the end.
// tagRowsOf reads the columns by these aliases, so a renamed alias has to change there too. The
// inner join leaves out a tag whose abstract_tags row does not exist.
const QString kTagColumns = QStringLiteral(
    "SELECT tags.id AS id, abstract_tags.tag_type_code AS tag_type_code, abstract_tags.custom_name AS custom_name, "
    "abstract_tags.color AS color, tags.start_time AS start_time, tags.end_time AS end_time, "
    "tags.start_day AS start_day, tags.end_day AS end_day, tags.integration AS integration, "
    "tags.session_id AS session_id FROM tags JOIN abstract_tags ON abstract_tags.id = tags.abstract_tag_id ");

// Lists travel into the statements as one bound JSON text each, read with json_each: the
// number of patterns and tags never reaches SQLite's limit of parameters.
QString jsonTextOf(ValueList items)
{
    return QString::fromUtf8(Value(std::move(items)).toJsonText());
}

QString patternsJson(const QStringList &patterns)
{
    return jsonTextOf(ValueList(patterns.begin(), patterns.end()));
}

// "[[from, to], ...]" of the tag rows' values.
template <typename Pick> QString rangesJson(const SearchTagRows &tags, Pick pick)
{
    ValueList ranges;
    ranges.reserve(tags.size());
    for (const SearchTagRow &tag : tags) {
        // A missing bound is kept as a JSON null and becomes SQL NULL in "ranges". A BETWEEN with
        // a NULL bound cannot be true, so a tag with a start but no end selects nothing through
        // its range.
        const std::pair<Value, Value> range = pick(tag);
        ranges.push_back(Value::list({range.first, range.second}));
    }
    return jsonTextOf(std::move(ranges));
}

// The bound JSON lists become tables once per statement (the conditions below scan them for
// every row; reading the JSON text again per row would cost more than the comparisons):
// "patterns" from parameter `patternsParam`, "ranges" (lo, hi) from `rangesParam`; 0 leaves one out.
QString withLists(int patternsParam, int rangesParam)
{
    // The numbers are positions in the value list given to query(): withLists(1, 3) expects the
    // patterns first and the ranges third, which leaves ?2 for the statement's own use.
    QStringList tables;
    if (patternsParam > 0)
        tables << QStringLiteral("patterns(value) AS MATERIALIZED (SELECT value FROM json_each(?%1))").arg(patternsParam);
    if (rangesParam > 0)
        tables << QStringLiteral("ranges(lo, hi) AS MATERIALIZED (SELECT json_extract(value, '$[0]'), "
                                 "json_extract(value, '$[1]') FROM json_each(?%1))")
                      .arg(rangesParam);
    // At least one of the two numbers must be positive, since a WITH without a table is not valid
    // SQL.
    return QStringLiteral("WITH ") + tables.join(QStringLiteral(", ")) + QLatin1Char(' ');
}

// "column LIKE p" for every pattern p and each column (and each further SQL expression), joined
// with OR.
QString textPart(const QString &table, const QStringList &columns, const QStringList &expressions = {})
{
    // Table, column and expression texts go into the SQL as they are, so they must be fixed texts
    // of this code; the searched text stays in the bound patterns. For table "t" and columns "id"
    // and "type" the condition is "t.id LIKE p.value OR t.type LIKE p.value". At least one column
    // or expression is needed, or the WHERE would be empty.
    QStringList likes;
    for (const QString &column : columns)
        likes << QStringLiteral("%1.%2 LIKE p.value").arg(table, column);
    for (const QString &expression : expressions)
        likes << QStringLiteral("%1 LIKE p.value").arg(expression);
    return QStringLiteral("EXISTS (SELECT 1 FROM patterns p WHERE %1)").arg(likes.join(QStringLiteral(" OR ")));
}

// A session's start is stored as seconds; the date patterns ("2013", "2013-08-16", and the forms
// that "16.8.2013" becomes) are meant for its local calendar day, written yyyy-mm-dd.
const QString kTrainingStartDay =
    QStringLiteral("strftime('%Y-%m-%d', training_sessions.start_time, 'unixepoch', 'localtime')");

// "column BETWEEN lo AND hi" for every range, joined with OR.
QString datePart(const QString &column)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM ranges r WHERE %1 BETWEEN r.lo AND r.hi)").arg(column);
}

// Gives a local time. A null or other non-number gives no time, which must stay distinct from 0, a
// valid moment in 1970.
std::optional<QDateTime> timeOf(const Value &seconds)
{
    if (!seconds.isNumber())
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(seconds.toInt());
}

// Tag maps hold real date-time values, while the start and date entries of the training and
// activity maps are text, as made by searchDateTimeText.
Value timeValue(const Value &seconds)
{
    const std::optional<QDateTime> time = timeOf(seconds);
    return time ? Value(*time) : Value();
}

Value timeTextOrNull(const std::optional<QDateTime> &time)
{
    return time ? Value(searchDateTimeText(*time)) : Value();
}

// Throws instead of skipping the row, so a single unreadable day fails the whole sleep query, and
// with it the search. The table name is there for the message.
QDateTime dayOfText(const QString &text, const char *table)
{
    const std::optional<QDateTime> parsed = parseIsoDateTime(text);
    if (!parsed)
        throw DatabaseError(QStringLiteral("The day \"%1\" of a row of %2 is not a date").arg(text, QString::fromUtf8(table)),
                            DatabaseError::Kind::InvalidData);
    return *parsed;
}

// Serves both the first tag read, which supplies ranges and ids to the domain queries, and the
// second, whose maps end up in the results. The raw seconds are kept beside the map because SQL
// ranges and day grouping compare numbers.
SearchTagRows tagRowsOf(const SqlRows &rows)
{
    SearchTagRows tags;
    tags.reserve(rows.size());
    for (const ValueMap &row : rows) {
        SearchTagRow tag;
        tag.id = row.value(QStringLiteral("id")).toQString();
        tag.sessionId = row.value(QStringLiteral("session_id")).toQString();
        tag.startTime = row.value(QStringLiteral("start_time"));
        tag.endTime = row.value(QStringLiteral("end_time"));
        tag.startDay = row.value(QStringLiteral("start_day"));
        tag.endDay = row.value(QStringLiteral("end_day"));
        // The times are converted for the reader of the map, and an empty session id is written as
        // null.
        tag.map = ValueMap{
            {QStringLiteral("type"), QStringLiteral("tag")},
            {QStringLiteral("id"), tag.id},
            {QStringLiteral("tagTypeCode"), row.value(QStringLiteral("tag_type_code"))},
            {QStringLiteral("customName"), row.value(QStringLiteral("custom_name"))},
            {QStringLiteral("color"), row.value(QStringLiteral("color"))},
            {QStringLiteral("startTime"), timeValue(tag.startTime)},
            {QStringLiteral("endTime"), timeValue(tag.endTime)},
            {QStringLiteral("startDay"), timeValue(tag.startDay)},
            {QStringLiteral("endDay"), timeValue(tag.endDay)},
            {QStringLiteral("integration"), row.value(QStringLiteral("integration"))},
            {QStringLiteral("sessionId"), tag.sessionId.isEmpty() ? Value() : Value(tag.sessionId)},
        };
        tags.push_back(std::move(tag));
    }
    return tags;
}

// The tags whose id, kind code or kind name matches a pattern.
SearchTagRows queryTags(Connection &c, const QStringList &patterns)
{
    // A tag without a custom name can still match by id or kind code: LIKE on a NULL column gives
    // NULL, which does not spoil the other sides of the OR.
    const QString where = QStringLiteral(
        "WHERE EXISTS (SELECT 1 FROM patterns p WHERE tags.id LIKE p.value "
        "OR abstract_tags.tag_type_code LIKE p.value OR abstract_tags.custom_name LIKE p.value)");
    return tagRowsOf(c.query(withLists(1, 0) + kTagColumns + where, {patternsJson(patterns)}));
}

// A session is found in one of three ways: a pattern matches its id, type or local start day; it
// carries one of the matching tags; or its start lies within the time range of such a tag. With a
// tag from 1000 to 2000, a session starting at 1500 is found even if its own text does not match.
SearchHits queryTrainingSessions(Connection &c, const QStringList &patterns, const SearchTagRows &tags)
{
    ValueList tagIds;
    for (const SearchTagRow &tag : tags)
        tagIds.push_back(tag.id);
    // The sessions that carry a matching tag: the session ids of those tag rows.
    const QString sql =
        withLists(1, 3) +
        QStringLiteral(
            "SELECT id, type, total_distance, duration_seconds, hr_average, integration, start_time "
            "FROM training_sessions WHERE (%1 OR training_sessions.id IN (SELECT session_id FROM tags "
            "WHERE session_id IS NOT NULL AND tags.id IN (SELECT value FROM json_each(?2)))) OR %2 "
            "ORDER BY start_time DESC")
            .arg(textPart(QStringLiteral("training_sessions"), {QStringLiteral("id"), QStringLiteral("type")},
                          {kTrainingStartDay}),
                 datePart(QStringLiteral("training_sessions.start_time")));
    // The order of the bound values is part of the statement: patterns are ?1, tag ids ?2 and
    // ranges ?3.
    const SqlRows rows = c.query(sql, {patternsJson(patterns), jsonTextOf(std::move(tagIds)),
                                       rangesJson(tags, [](const SearchTagRow &t) {
                                           // Sessions are compared with the tag's exact times; the
                                           // sleep and activity queries use its days instead.
                                           return std::pair{t.startTime, t.endTime};
                                       })});
    SearchHits hits;
    QSet<QString> seen;
    for (const ValueMap &row : rows) {
        TrainingSessionSearchResult result;
        // If an id occurs more than once, the first row wins, which is the latest one because the
        // rows come sorted by start_time, descending.
        result.id = row.value(QStringLiteral("id")).toQString();
        if (seen.contains(result.id))
            continue;
        seen.insert(result.id);
        result.type = row.value(QStringLiteral("type")).toQString();
        result.distance = row.value(QStringLiteral("total_distance")).number();
        // A missing duration becomes 0, while a missing distance or heart rate stays absent and
        // shows as null in the map. The conversion cuts fractions: 151.7 becomes 151.
        result.duration = qint64(row.value(QStringLiteral("duration_seconds")).toDouble(0));
        const Value heartRate = row.value(QStringLiteral("hr_average"));
        if (heartRate.isNumber())
            result.avgHeartRate = qint64(heartRate.toDouble());
        result.integration = row.value(QStringLiteral("integration")).toQString();
        // Without a start time the hit has no sort key: it goes to the end of the results and can
        // receive tags by its session id but not by day.
        result.startTime = timeOf(row.value(QStringLiteral("start_time")));
        hits.push_back({result.toMap(), result.startTime, result.id});
    }
    return hits;
}

SearchHits queryPolarSleeps(Connection &c, const QStringList &patterns, const SearchTagRows &tags)
{
    // The date column holds text, so the range is compared as text.
    const QString sql = withLists(1, 2) +
                        QStringLiteral("SELECT date, deep_sleep, light_sleep, rem_sleep, sleep_score FROM polar_sleeps "
                                       "WHERE %1 OR %2 ORDER BY date DESC")
                            .arg(textPart(QStringLiteral("polar_sleeps"), {QStringLiteral("date"), QStringLiteral("device_id")}),
                                 datePart(QStringLiteral("polar_sleeps.date")));
    const SqlRows rows = c.query(sql, {patternsJson(patterns), rangesJson(tags, [](const SearchTagRow &t) {
                                           // A missing day must stay null here too, so that the
                                           // range selects nothing; an empty text would be a real
                                           // lower bound that sorts before other texts.
                                           auto text = [](const Value &s) {
                                               const std::optional<QDateTime> time = timeOf(s);
                                               return time ? Value(searchDateTimeText(*time)) : Value();
                                           };
                                           return std::pair{text(t.startDay), text(t.endDay)};
                                       })});
    SearchHits hits;
    for (const ValueMap &row : rows) {
        SleepSessionSearchResult result;
        // The date serves as the result's id. The type below is a constant set after the read, so
        // the patterns cannot match it; in this table they are compared with date and device_id.
        result.id = row.value(QStringLiteral("date")).toQString();
        result.type = QStringLiteral("long_sleep");
        result.date = dayOfText(result.id, "polar_sleeps");
        // The duration is the sum of the three sleep phases: 4800 deep, 14400 light and 6000 REM
        // give 25200.
        result.duration = row.value(QStringLiteral("deep_sleep")).toInt() + row.value(QStringLiteral("light_sleep")).toInt() +
                          row.value(QStringLiteral("rem_sleep")).toInt();
        const Value score = row.value(QStringLiteral("sleep_score"));
        if (score.isNumber())
            result.sleepScore = score.toInt();
        result.integration = QStringLiteral("polar");
        hits.push_back({result.toMap(), result.date, {}});
    }
    return hits;
}

// The tag ranges are tested against bedtime_start, but the hit is dated by the day column. Where
// the two fall on different days, the tags joined later are those of the day column, not
// necessarily the tag that selected the row.
SearchHits queryOuraSleeps(Connection &c, const QStringList &patterns, const SearchTagRows &tags)
{
    const QString sql =
        withLists(1, 2) +
        QStringLiteral("SELECT id, type, day, total_sleep_duration, sleep_score FROM oura_sleeps WHERE %1 OR %2 "
                       "ORDER BY day DESC")
            .arg(textPart(QStringLiteral("oura_sleeps"), {QStringLiteral("id"), QStringLiteral("type"), QStringLiteral("day")}),
                 datePart(QStringLiteral("oura_sleeps.bedtime_start")));
    const SqlRows rows = c.query(sql, {patternsJson(patterns), rangesJson(tags, [](const SearchTagRow &t) {
                                           return std::pair{t.startDay, t.endDay};
                                       })});
    SearchHits hits;
    for (const ValueMap &row : rows) {
        SleepSessionSearchResult result;
        result.id = row.value(QStringLiteral("id")).toQString();
        result.type = row.value(QStringLiteral("type")).toQString();
        result.date = dayOfText(row.value(QStringLiteral("day")).toQString(), "oura_sleeps");
        result.duration = row.value(QStringLiteral("total_sleep_duration")).toInt();
        // A missing score is reported as 0 here, whereas a Polar sleep without a score leaves it
        // unset.
        result.sleepScore = row.value(QStringLiteral("sleep_score")).toInt(0);
        result.integration = QStringLiteral("oura");
        hits.push_back({result.toMap(), result.date, {}});
    }
    return hits;
}

// Text matches on the id alone; the day column holds seconds, so the days are selected through the
// numeric tag ranges.
SearchHits queryOuraActivity(Connection &c, const QStringList &patterns, const SearchTagRows &tags)
{
    const QString sql = withLists(1, 2) +
                        QStringLiteral("SELECT id, day, total_calories, steps FROM oura_activity_summary WHERE %1 OR %2 "
                                       "ORDER BY day DESC")
                            .arg(textPart(QStringLiteral("oura_activity_summary"), {QStringLiteral("id")}),
                                 datePart(QStringLiteral("oura_activity_summary.day")));
    const SqlRows rows = c.query(sql, {patternsJson(patterns), rangesJson(tags, [](const SearchTagRow &t) {
                                           return std::pair{t.startDay, t.endDay};
                                       })});
    SearchHits hits;
    for (const ValueMap &row : rows) {
        ActivitySearchResult result;
        result.id = row.value(QStringLiteral("id")).toQString();
        result.date = timeOf(row.value(QStringLiteral("day"))).value_or(QDateTime());
        result.calories = row.value(QStringLiteral("total_calories")).toInt();
        result.steps = row.value(QStringLiteral("steps")).toInt();
        result.integration = QStringLiteral("oura");
        // The result marks a missing day by an invalid QDateTime, the hit by an empty optional.
        // Without this translation the sort and the day lookup would take an invalid time for a
        // real one.
        std::optional<QDateTime> date;
        if (result.date.isValid())
            date = result.date;
        hits.push_back({result.toMap(), date, {}});
    }
    return hits;
}

// Both conditions must hold here: the row's date lies in the range of a matching tag, and its id
// contains one of the patterns' texts. With no matching tag the range table is empty and so is the
// result. The other domain queries join their conditions with OR.
SearchHits queryPolarActivity(Connection &c, const QStringList &patterns, const SearchTagRows &tags)
{
    // Only the tags' days select here; the query text then narrows by the id.
    const QString sql = withLists(0, 1) +
                        QStringLiteral("SELECT id, date, calories, active_steps FROM polar_activity_summary WHERE %1 "
                                       "ORDER BY date DESC")
                            .arg(datePart(QStringLiteral("polar_activity_summary.date")));
    const SqlRows rows = c.query(sql, {rangesJson(tags, [](const SearchTagRow &t) {
                                     return std::pair{t.startDay, t.endDay};
                                 })});
    // The patterns are reduced to plain text for a substring test: "%12%" becomes "12", which
    // accepts id 412 but not 7. An empty text is contained in every id, so it is kept for the
    // first pattern, where it lets all rows pass, and dropped for later ones, where it would
    // cancel the narrowing.
    QStringList needles;
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        const QString needle = QString(patterns.at(i)).remove(QLatin1Char('%')).toLower();
        if (i == 0 || !needle.isEmpty())
            needles << needle;
    }
    SearchHits hits;
    for (const ValueMap &row : rows) {
        const QString id = QString::number(row.value(QStringLiteral("id")).toInt());
        const bool matches = std::any_of(needles.begin(), needles.end(), [&](const QString &n) { return id.contains(n); });
        if (!matches)
            continue;
        ActivitySearchResult result;
        result.id = id;
        result.date = timeOf(row.value(QStringLiteral("date"))).value_or(QDateTime());
        result.calories = row.value(QStringLiteral("calories")).toInt();
        result.steps = row.value(QStringLiteral("active_steps")).toInt();
        result.integration = QStringLiteral("polar");
        std::optional<QDateTime> date;
        if (result.date.isValid())
            date = result.date;
        hits.push_back({result.toMap(), date, {}});
    }
    return hits;
}

// The tags of the given sessions, and those starting or ending on the given days.
SearchTagRows queryTagsForDatesAndSessions(Connection &c, const QStringList &sessionIds, const ValueList &days)
{
    // The days are compared for equality, so they must be the same second values that tags store
    // as start_day and end_day. A day strictly between a tag's start and end does not select it.
    // No WITH tables are needed, because these subqueries do not depend on the row and can be
    // evaluated once.
    const QString where = QStringLiteral(
        "WHERE tags.session_id IN (SELECT value FROM json_each(?1)) OR tags.start_day IN (SELECT value FROM json_each(?2)) "
        "OR tags.end_day IN (SELECT value FROM json_each(?2))");
    return tagRowsOf(c.query(kTagColumns + where, {jsonTextOf(ValueList(sessionIds.begin(), sessionIds.end())), jsonTextOf(days)}));
}

// Joins the day tags to the hits (tags of the session, then of the day) and sorts newest first.
ValueList assembleResults(std::array<SearchHits, 5> parts, const SearchTagRows &dayTags)
{
    QHash<QString, ValueList> bySession;
    QHash<qint64, ValueList> byDay;
    // A tag is grouped under its start day alone: one lasting from the 10th to the 12th is
    // attached to hits of the 10th, not to those of the 11th or 12th. A row with both a session id
    // and a start day enters both groups.
    for (const SearchTagRow &tag : dayTags) {
        if (!tag.sessionId.isEmpty())
            bySession[tag.sessionId].push_back(tag.map);
        if (tag.startDay.isNumber())
            byDay[tag.startDay.toInt()].push_back(tag.map);
    }
    std::vector<SearchHit> all;
    for (SearchHits &part : parts)
        for (SearchHit &hit : part) {
            ValueList tags;
            if (!hit.sessionId.isEmpty())
                tags = bySession.value(hit.sessionId);
            // The key has to be computed exactly as lookUpDayTags computes its days, or the tags
            // fetched for a day would not be found again here.
            if (hit.date) {
                const ValueList ofDay = byDay.value(dateOnly(*hit.date).toSecsSinceEpoch());
                tags.insert(tags.end(), ofDay.begin(), ofDay.end());
            }
            // The key is set for each hit, with an empty list when no tag belongs to it.
            hit.map.insert(QStringLiteral("tags"), Value(std::move(tags)));
            all.push_back(std::move(hit));
        }
    // Dated hits come first, latest to earliest, and undated ones last; two undated hits count as
    // equal, as a strict ordering requires. The sort is stable, so hits with the same time keep
    // the order of the parts and, within a part, that of its statement.
    std::stable_sort(all.begin(), all.end(), [](const SearchHit &a, const SearchHit &b) {
        if (!a.date || !b.date)
            return a.date.has_value() && !b.date.has_value();
        return *a.date > *b.date;
    });
    ValueList results;
    results.reserve(all.size());
    for (SearchHit &hit : all)
        results.push_back(Value(std::move(hit.map)));
    return results;
}

// The state of one search while its statements run on the readers.
struct SearchRun {
    // Not owned, and used again in later steps, so the database must outlive the search.
    ZavorizDatabase *database = nullptr;
    QStringList patterns;
    QPromise<ValueList> promise;
    // Guards pending, finished, the storing of parts and the ending of the promise, since the five
    // continuations may run at the same time.
    QMutex mutex;
    // Slot i belongs to entry i of `queries` in startDomainQueries, so the order of equally dated
    // hits does not depend on which query finishes first.
    std::array<SearchHits, 5> parts;
    // Must equal the number of queries started. If it were larger, the last step would not be
    // reached and the future would stay unfinished; if smaller, results would be assembled too
    // early.
    int pending = 5;
    bool finished = false;

    // Several queries can fail in one run; the first exception is delivered and later outcomes are
    // ignored, because a promise can be finished just once.
    void fail(std::exception_ptr e)
    {
        QMutexLocker lock(&mutex);
        if (finished)
            return;
        finished = true;
        promise.setException(e);
        promise.finish();
    }
    void succeed(ValueList results)
    {
        QMutexLocker lock(&mutex);
        if (finished)
            return;
        finished = true;
        promise.addResult(std::move(results));
        promise.finish();
    }
};

// Runs once, after all five parts are stored: a failed query does not lower pending, so the count
// cannot reach zero after a failure. No part is written any more by then, which is why they are
// read without the mutex.
void lookUpDayTags(const std::shared_ptr<SearchRun> &run)
{
    QStringList sessionIds;
    ValueList days;
    QSet<qint64> seenDays;
    for (const SearchHits &part : run->parts)
        for (const SearchHit &hit : part) {
            if (!hit.sessionId.isEmpty())
                sessionIds << hit.sessionId;
            if (!hit.date)
                continue;   // a session without a start time has no day of its own
            // Hits of one day share a single entry, however many there are. The day goes to the
            // statement as seconds, in the form that the tag columns are compared in.
            const qint64 day = dateOnly(*hit.date).toSecsSinceEpoch();
            if (!seenDays.contains(day)) {
                seenDays.insert(day);
                days.push_back(day);
            }
        }
    // The read also takes place when nothing was found; both lists are then empty, no tag is
    // selected and the search ends with an empty list.
    andThen(run->database->read<SearchTagRows>([sessionIds, days](Connection &c) {
        return queryTagsForDatesAndSessions(c, sessionIds, days);
    }),
            [run](QFuture<SearchTagRows> done) {
                // The parts are moved out, as this is their last use. An exception from the read
                // or the assembly must end in fail(), or the caller's future would not learn of
                // it.
                try {
                    run->succeed(assembleResults(std::move(run->parts), done.result()));
                } catch (...) {
                    run->fail(std::current_exception());
                }
            });
}

// The tags are shared as const between the five reads, so they can be used at the same time
// without a copy or a lock.
void startDomainQueries(const std::shared_ptr<SearchRun> &run, const std::shared_ptr<const SearchTagRows> &tags)
{
    using Query = SearchHits (*)(Connection &, const QStringList &, const SearchTagRows &);
    // The position here is the slot in SearchRun::parts, and assembleResults uses this order for
    // hits with equal times.
    static constexpr std::array<Query, 5> queries = {queryTrainingSessions, queryPolarSleeps, queryOuraSleeps,
                                                     queryOuraActivity, queryPolarActivity};
    for (size_t i = 0; i < queries.size(); ++i) {
        const Query query = queries[i];
        // Copied so that the reading function depends on its own values and does not touch the
        // shared run.
        const QStringList patterns = run->patterns;
        andThen(run->database->read<SearchHits>(
                    [query, patterns, tags](Connection &c) { return query(c, patterns, *tags); }),
                [run, i](QFuture<SearchHits> done) {
                    // Decided under the lock, so exactly one continuation sees the count reach
                    // zero. The lock ends with the try block, before lookUpDayTags starts the next
                    // read.
                    bool last = false;
                    try {
                        SearchHits hits = done.result();
                        QMutexLocker lock(&run->mutex);
                        run->parts[i] = std::move(hits);
                        last = --run->pending == 0 && !run->finished;
                    } catch (...) {
                        // The locker inside the try block is already gone here, so fail() can take
                        // the same non-recursive mutex without a deadlock.
                        run->fail(std::current_exception());
                        return;
                    }
                    if (last)
                        lookUpDayTags(run);
                });
    }
}

} // namespace

// A local time is written without a zone mark, such as "2013-08-16T18:30:00.000"; the same clock
// time in UTC ends in "Z". The milliseconds are part of the text even when they are zero.
QString searchDateTimeText(const QDateTime &time)
{
    QString text = time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    if (time.timeSpec() == Qt::UTC)
        text += QLatin1Char('Z');
    return text;
}

TrainingSessionSearchTag::TrainingSessionSearchTag(QString id, QString customName, QString tagTypeCode,
                                                   QString color)
    : m_id(std::move(id)), m_kind(makeKind(std::move(customName), std::move(tagTypeCode), std::move(color)))
{
}

// The kind is filled before SharedKind takes it over, while nothing else can refer to it.
TrainingSessionSearchTag::SharedKind TrainingSessionSearchTag::makeKind(QString customName,
                                                                        QString tagTypeCode, QString color)
{
    auto *kind = new Kind;
    kind->customName = std::move(customName);
    kind->tagTypeCode = std::move(tagTypeCode);
    kind->color = std::move(color);
    return SharedKind(kind);
}

namespace {
// The accessors return references, so a tag without a kind needs a string that outlives the call.
// It is null, not just empty, which makes toMap leave those keys out.
const QString &noText()
{
    static const QString none;
    return none;
}
} // namespace

const QString &TrainingSessionSearchTag::customName() const
{
    return m_kind ? m_kind->customName : noText();
}

const QString &TrainingSessionSearchTag::tagTypeCode() const
{
    return m_kind ? m_kind->tagTypeCode : noText();
}

const QString &TrainingSessionSearchTag::color() const
{
    return m_kind ? m_kind->color : noText();
}

// Tags sharing one kind object are equal without comparing texts; otherwise the texts decide.
// QString treats null and empty as equal, so two tags can be equal although their maps differ in
// whether a key is present.
bool TrainingSessionSearchTag::operator==(const TrainingSessionSearchTag &other) const
{
    return m_id == other.m_id &&
           (m_kind == other.m_kind || (customName() == other.customName() &&
                                       tagTypeCode() == other.tagTypeCode() && color() == other.color()));
}

ValueMap TrainingSessionSearchTag::toMap() const
{
    ValueMap map;
    map.reserve(4);
    const auto put = [&map](const QString &key, const QString &text) {
        // Null means absent and is left out, while an empty text is written. A tag with an id and
        // a null color gives a map without "color".
        if (!text.isNull())
            map.append(key, text);
    };
    put(QStringLiteral("id"), id());
    put(QStringLiteral("customName"), customName());
    put(QStringLiteral("tagTypeCode"), tagTypeCode());
    put(QStringLiteral("color"), color());
    return map;
}

TrainingSessionSearchTag TrainingSessionSearchTag::fromMap(const ValueMap &map)
{
    // A string keeps its text even when empty (a name of "" is a name); other values are absent.
    const auto text = [&map](const QString &key) {
        const Value &value = map.value(key);
        if (!value.isString())
            return QString();
        const QString read = value.toQString();
        // An empty text must not come back as null, because toMap would then drop the key and the
        // name "" would be lost on the way through a map.
        return read.isNull() ? QStringLiteral("") : read;
    };
    return TrainingSessionSearchTag(text(QStringLiteral("id")), text(QStringLiteral("customName")),
                                    text(QStringLiteral("tagTypeCode")), text(QStringLiteral("color")));
}

// Unlike a tag's map, this one keeps its keys when a value is missing and writes null for
// distance, heart rate or start time. Position samples become a map from time text to a list of
// two numbers.
ValueMap TrainingSessionSearchResult::toMap() const
{
    ValueList tagMaps;
    tagMaps.reserve(tags.size());
    for (const TrainingSessionSearchTag &tag : tags)
        tagMaps.push_back(tag.toMap());
    ValueMap samples;
    for (const auto &[time, point] : positionSamples.asKeyValueRange())
        samples.insert(searchDateTimeText(time), Value::list({point.first, point.second}));
    return ValueMap{
        {QStringLiteral("id"), id},
        {QStringLiteral("type"), type},
        {QStringLiteral("distance"), distance ? Value(*distance) : Value()},
        {QStringLiteral("duration"), duration},
        {QStringLiteral("avgHeartRate"), avgHeartRate ? Value(*avgHeartRate) : Value()},
        {QStringLiteral("integration"), integration},
        {QStringLiteral("startTime"), timeTextOrNull(startTime)},
        {QStringLiteral("resultType"), QStringLiteral("training")},
        {QStringLiteral("tags"), Value(std::move(tagMaps))},
        {QStringLiteral("positionSamples"), Value(std::move(samples))},
    };
}

QByteArray TrainingSessionSearchResult::toJson() const
{
    return Value(toMap()).toJsonText();
}

// Reads the form written by toMap and tolerates gaps: an unusable entry is skipped or left unset
// instead of failing the whole result. The "resultType" key is not looked at.
TrainingSessionSearchResult TrainingSessionSearchResult::fromMap(const ValueMap &map)
{
    TrainingSessionSearchResult result;
    result.id = map.value(QStringLiteral("id")).toQString();
    result.type = map.value(QStringLiteral("type")).toQString();
    result.distance = map.value(QStringLiteral("distance")).number();
    result.duration = qint64(map.value(QStringLiteral("duration")).toDouble(0));
    const Value heartRate = map.value(QStringLiteral("avgHeartRate"));
    if (heartRate.isNumber())
        result.avgHeartRate = qint64(heartRate.toDouble());
    result.integration = map.value(QStringLiteral("integration")).toQString();
    // Accepts the text that toMap writes as well as a real date-time value. Text that cannot be
    // parsed leaves the start time unset.
    const Value start = map.value(QStringLiteral("startTime"));
    if (start.isString())
        result.startTime = parseIsoDateTime(start.toQString());
    else if (start.isDateTime())
        result.startTime = start.toDateTime();
    for (const Value &tag : map.value(QStringLiteral("tags")).asList())
        if (tag.isMap())
            result.tags.push_back(TrainingSessionSearchTag::fromMap(tag.asMap()));
    const ValueMap &samples = map.value(QStringLiteral("positionSamples")).asMap();
    for (const QString &key : samples.keys()) {
        const std::optional<QDateTime> time = parseIsoDateTime(key);
        const Value &point = samples.value(key);
        // A sample counts when its key is a readable time and its value has exactly two numbers:
        // [60.1, 24.9] is kept, [60.1] is dropped.
        if (time && point.size() == 2 && point.at(0).isNumber() && point.at(1).isNumber())
            result.positionSamples[*time] = {point.at(0).toDouble(), point.at(1).toDouble()};
    }
    return result;
}

TrainingSessionSearchResult
TrainingSessionSearchResult::copyWith(std::vector<TrainingSessionSearchTag> newTags) const
{
    TrainingSessionSearchResult copy = *this;
    copy.tags = std::move(newTags);
    return copy;
}

// Has no "tags" key of its own; in a search it is added when the results are assembled. An invalid
// date is written as null.
ValueMap ActivitySearchResult::toMap() const
{
    return ValueMap{
        {QStringLiteral("id"), id},
        {QStringLiteral("date"), date.isValid() ? Value(searchDateTimeText(date)) : Value()},
        {QStringLiteral("calories"), calories},
        {QStringLiteral("steps"), steps},
        {QStringLiteral("integration"), integration},
        {QStringLiteral("resultType"), QStringLiteral("activity")},
    };
}

QByteArray ActivitySearchResult::toJson() const
{
    return Value(toMap()).toJsonText();
}

// Starts the search and returns without waiting for it. The continuations hold the run through
// shared pointers, so it lives until the last of them is done, but the database is held by plain
// pointer and the caller must keep it until the future has finished.
QFuture<ValueList> performGenericSearch(ZavorizDatabase &database, const QString &query)
{
    auto run = std::make_shared<SearchRun>();
    run->database = &database;
    run->patterns = generateSearchPatterns(query);
    run->promise.start();
    // Taken before the first read starts, because from then on the run may be finished on another
    // thread.
    QFuture<ValueList> future = run->promise.future();
    const QStringList patterns = run->patterns;
    // The domain queries need the matching tags for their ranges, so they start from this read's
    // continuation. They also run when no tag matched, since the patterns can find records by
    // themselves.
    andThen(database.read<SearchTagRows>([patterns](Connection &c) { return queryTags(c, patterns); }),
            [run](QFuture<SearchTagRows> done) {
                try {
                    startDomainQueries(run, std::make_shared<const SearchTagRows>(done.result()));
                } catch (...) {
                    run->fail(std::current_exception());
                }
            });
    return future;
}

} // namespace zavoriz
