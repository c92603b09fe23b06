/*
 * Reads whole sessions by id, by a list of ids, by time range or all at once, and also gives two
 * light reads that build no sessions: the latest summaries and the counts per month. The
 * whole-session reads differ in their SQL clause, row mode and sample columns, but share one path:
 * loadSessionRows() fetches the grouped rows and buildSessions() turns them into the model, both
 * inside the database read. Sample field names are checked before any read is started, and a wrong
 * one comes back as a failed future.
 */
#include "training/data/queries/get_training_sessions.h"

#include "data/connection.h"
#include "data/database.h"
#include "training/data/queries/training_session_rows.h"

#include <QHash>

#include <algorithm>

namespace zavoriz {

namespace {

// Stops at the first unknown name, puts it in `*invalid` (which must not be null) and returns
// nullopt. An empty input is valid and gives an empty list, so callers must test the optional and
// not the list's size.
std::optional<QStringList> sampleColumnsFromFieldNames(const QStringList &fieldNames, QString *invalid)
{
    static const QHash<QString, QString> columns{
        {QStringLiteral("altitudeSamples"), QStringLiteral("altitude_samples")},
        {QStringLiteral("positionSamples"), QStringLiteral("position_samples")},
        {QStringLiteral("distanceSamples"), QStringLiteral("distance_samples")},
        {QStringLiteral("speedSamples"), QStringLiteral("speed_samples")},
        {QStringLiteral("cadenceSamples"), QStringLiteral("cadence_samples")},
        {QStringLiteral("powerSamples"), QStringLiteral("power_samples")},
        {QStringLiteral("hrSamples"), QStringLiteral("hr_samples")},
        {QStringLiteral("rrSamples"), QStringLiteral("rr_samples")}};
    QStringList out;
    for (const QString &name : fieldNames) {
        const auto it = columns.constFind(name);
        if (it == columns.constEnd()) {
            *invalid = name;
            return std::nullopt;
        }
        out << *it;
    }
    return out;
}

// Gives an already finished future that holds the error, so a caller handles a bad argument in the
// same way as a failed read. The future shares its state with the promise and stays valid after
// the local promise is gone.
template <typename T> QFuture<T> failed(const QString &message)
{
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.setException(DatabaseError(message, DatabaseError::Kind::Argument));
    // Without this the promise would be destroyed unfinished, and Qt would cancel the future.
    promise.finish();
    return future;
}

// `clause` is the tail of the session query, a WHERE or an ORDER BY, and `parameters` must match
// its question marks in number and order. Everything is taken by value because the read may
// outlive the caller's arguments.
QFuture<std::vector<TrainingSession>> readGrouped(ZavorizDatabase &db, QString clause, ValueList parameters,
                                                  SessionRowsMode mode, std::optional<QStringList> columns,
                                                  TrainingZones zones)
{
    return db.read<std::vector<TrainingSession>>([=](Connection &c) {
        std::vector<SessionRows> rows = loadSessionRows(c, clause, parameters, mode, columns);
        return buildSessions(rows, zones);
    });
}

// One session by id, picked on the database thread: the sessions are moved, never copied.
QFuture<std::optional<TrainingSession>> readOne(ZavorizDatabase &db, const QString &id,
                                                std::optional<QStringList> columns, TrainingZones zones)
{
    return db.read<std::optional<TrainingSession>>([=](Connection &c) -> std::optional<TrainingSession> {
        std::vector<SessionRows> rows =
            loadSessionRows(c, QStringLiteral("WHERE id = ?"), {id}, SessionRowsMode::Complete, columns);
        std::vector<TrainingSession> sessions = buildSessions(rows, zones);
        // Empty both when no row matched and when the row could not be mapped, so the caller sees
        // nullopt in either case.
        if (sessions.empty())
            return std::nullopt;
        return std::move(sessions.front());
    });
}

} // namespace

QFuture<std::optional<TrainingSession>> getTrainingSessionById(ZavorizDatabase &db, const QString &id,
                                                               const TrainingZones &zones)
{
    return readOne(db, id, std::nullopt, zones);
}

QFuture<std::vector<TrainingSession>> getTrainingSessionsByIds(ZavorizDatabase &db, const QStringList &ids,
                                                               const TrainingZones &zones)
{
    if (ids.isEmpty())
        return QtFuture::makeReadyFuture(std::vector<TrainingSession>{});
    return db.read<std::vector<TrainingSession>>([ids, zones](Connection &c) {
        std::vector<SessionRows> rows;
        // Each chunk is its own query with one question mark per id. There is no ORDER BY, so the
        // sessions come chunk by chunk, in the database's order within each.
        forIdChunks(ids, [&](const QStringList &chunk) {
            ValueList values;
            for (const QString &id : chunk)
                values.emplace_back(id);
            std::vector<SessionRows> part = loadSessionRows(
                c, QStringLiteral("WHERE id IN (") + placeholders(chunk.size()) + QLatin1Char(')'), values,
                SessionRowsMode::Complete);
            // Moved because the rows can carry long sample texts.
            for (SessionRows &r : part)
                rows.push_back(std::move(r));
        });
        return buildSessions(rows, zones);
    });
}

QFuture<std::vector<TrainingSession>> readSessions(ZavorizDatabase &db, const TrainingZones &zones)
{
    return readGrouped(db, QStringLiteral("ORDER BY start_time DESC"), {}, SessionRowsMode::Complete,
                       std::nullopt, zones);
}

QFuture<std::vector<TrainingSession>>
readSessionsWithSamples(ZavorizDatabase &db, const QStringList &sampleColumns, const TrainingZones &zones)
{
    QString invalid;
    const std::optional<QStringList> columns = sampleColumnsFromFieldNames(sampleColumns, &invalid);
    // `columns` must not go on to the read after a failed check: there nullopt stands for no
    // choice of columns, as readSessions() passes it, and not for an error.
    if (!columns)
        return failed<std::vector<TrainingSession>>(QStringLiteral("Invalid sample column: ") + invalid);
    return readGrouped(db, QStringLiteral("ORDER BY start_time DESC"), {}, SessionRowsMode::Complete, columns,
                       zones);
}

QFuture<std::optional<TrainingSession>> getTrainingSessionByIdWithSamples(ZavorizDatabase &db,
                                                                          const QString &id,
                                                                          const QStringList &sampleColumns,
                                                                          const TrainingZones &zones)
{
    QString invalid;
    const std::optional<QStringList> columns = sampleColumnsFromFieldNames(sampleColumns, &invalid);
    if (!columns)
        return failed<std::optional<TrainingSession>>(QStringLiteral("Invalid sample column: ") + invalid);
    return readOne(db, id, columns, zones);
}

QFuture<std::vector<TrainingSession>> getTrainingSessionsForRange(ZavorizDatabase &db, const QDateTime &from,
                                                                  const QDateTime &to,
                                                                  const TrainingZones &zones,
                                                                  const std::optional<QString> &integration)
{
    QString clause = QStringLiteral("WHERE start_time BETWEEN ? AND ?");
    // Adds 86400 seconds, so a `to` of Monday 00:00 reaches Tuesday 00:00 and takes in all of
    // Monday. BETWEEN includes both ends, so a session starting exactly at Tuesday 00:00 is
    // returned too.
    ValueList parameters{from, to.addSecs(86400)};
    if (integration) {
        // The condition and its parameter are added together, after the two times, to keep the
        // values in step with the question marks.
        clause += QStringLiteral(" AND integration = ?");
        parameters.emplace_back(*integration);
    }
    // Outer, unlike the other reads here, so that sessions without sub-sessions or laps stay in
    // the range.
    return readGrouped(db, clause, parameters, SessionRowsMode::Outer, std::nullopt, zones);
}

QFuture<std::vector<TrainingSessionSummary>> getLatestTrainingSessionSummaries(ZavorizDatabase &db, int limit)
{
    return db.read<std::vector<TrainingSessionSummary>>([limit](Connection &c) {
        std::vector<TrainingSessionSummary> out;
        // A negative limit cast to size_t would become a huge size and make reserve() throw, hence
        // the clamp.
        out.reserve(size_t(std::max(limit, 0)));
        Statement s = c.prepare(QStringLiteral(
            "SELECT id, start_time, type FROM training_sessions ORDER BY start_time DESC LIMIT ?"));
        // Parameters are counted from 1, while the columns read below are counted from 0.
        s.bind(1, Value(qint64(limit)));
        while (s.step()) {
            // The start is stored in seconds and given in milliseconds: 1700 becomes 1700000. A
            // start that is not an integer gives 0.
            const Value start = s.columnValue(1);
            out.push_back(TrainingSessionSummary{s.columnValue(0).toQString(),
                                                 start.isInt() ? start.toInt() * 1000 : 0,
                                                 s.columnValue(2).toQString()});
        }
        return out;
    });
}

QFuture<std::vector<std::pair<QString, qint64>>> getCountOfSessionsPerMonth(ZavorizDatabase &db)
{
    return db.read<std::vector<std::pair<QString, qint64>>>([](Connection &c) {
        std::vector<std::pair<QString, qint64>> counts;
        // Maps a month key to its position in `counts`. A position stays right when the vector
        // grows, which a pointer to an element would not.
        QHash<QString, size_t> index;
        for (const ValueMap &r : c.query(QStringLiteral("SELECT start_time FROM training_sessions"))) {
            const Value &stored = r.value(QStringLiteral("start_time"));
            // A session without an integer start belongs to no month and is left out of the
            // counts.
            if (!stored.isInt())
                continue;
            // The month is that of the local day: a start at 23:30 UTC on the last day of January
            // counts for February where local time is an hour ahead.
            const QDate day = QDateTime::fromSecsSinceEpoch(stored.toInt()).toLocalTime().date();
            // The month is padded to two digits, so March gives "03" after the year and the keys
            // of four-digit years sort as text in time order.
            const QString key =
                QStringLiteral("%1-%2").arg(day.year()).arg(day.month(), 2, 10, QLatin1Char('0'));
            const auto it = index.constFind(key);
            if (it == index.constEnd()) {
                // The size is taken before the entry is added, which makes it the new entry's
                // position; the two lines cannot be swapped.
                index.insert(key, counts.size());
                counts.emplace_back(key, 1);
            } else {
                ++counts[*it].second;
            }
        }
        return counts;
    });
}

} // namespace zavoriz
