#include "training/data/save_training_session.h"

#include "data/connection.h"
#include "data/database.h"
#include "data/devices/device_store.h"
#include "data/table_statements.h"
#include "training/data/entity/training_session_entity.h"
#include "training/data/entity/training_session_lap_entity.h"

#include "utils/logging/zavoriz_logger.h"
#include "utils/time_utils.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <map>
#include <utility>

namespace zavoriz {

namespace {

// What a version of a session holds: which kinds of data (a bit per sample series and per
// summary figure), and how many bytes of samples.
struct SessionContent {
    unsigned kinds = 0;
    qint64 sampleBytes = 0;

    // More of everything the other has, and something more: the richer copy.
    bool isRicherThan(const SessionContent &other) const
    {
        if ((kinds & other.kinds) != other.kinds)
            return false; // the other holds something this one lacks
        return kinds != other.kinds || sampleBytes > other.sampleBytes;
    }
};

constexpr const char *kSampleColumns[] = {"hr_samples",       "altitude_samples", "position_samples",
                                          "distance_samples", "speed_samples",    "cadence_samples",
                                          "power_samples"};
constexpr const char *kFigureColumns[] = {"hr_average",     "power_average",  "cadence_average",
                                          "total_distance", "calories_total", "ascent_total"};

SessionContent storedContent(Connection &c, const QString &id)
{
    SessionContent content;
    QStringList present, sizes, figures;
    for (size_t i = 0; i < std::size(kSampleColumns); ++i) {
        present << QStringLiteral("MAX(COALESCE(length(%1), 0) > 0) AS s%2")
                       .arg(QLatin1String(kSampleColumns[i]))
                       .arg(i);
        sizes << QStringLiteral("COALESCE(length(%1), 0)").arg(QLatin1String(kSampleColumns[i]));
    }
    for (size_t i = 0; i < std::size(kFigureColumns); ++i)
        figures << QStringLiteral("COALESCE(%1, 0) > 0 AS f%2").arg(QLatin1String(kFigureColumns[i])).arg(i);
    const SqlRows laps =
        c.query(QStringLiteral("SELECT %1, SUM(%2) AS bytes FROM training_session_laps "
                               "WHERE session_id = ?")
                    .arg(present.join(QStringLiteral(", ")), sizes.join(QStringLiteral(" + "))),
                {id});
    if (!laps.empty()) {
        for (size_t i = 0; i < std::size(kSampleColumns); ++i)
            if (laps.front().value(QStringLiteral("s%1").arg(i)).toInt() > 0)
                content.kinds |= 1u << i;
        content.sampleBytes = laps.front().value(QStringLiteral("bytes")).toInt();
    }
    const SqlRows session = c.query(QStringLiteral("SELECT %1 FROM training_sessions WHERE id = ?")
                                        .arg(figures.join(QStringLiteral(", "))),
                                    {id});
    if (!session.empty())
        for (size_t i = 0; i < std::size(kFigureColumns); ++i)
            if (session.front().value(QStringLiteral("f%1").arg(i)).toInt() > 0)
                content.kinds |= (1u << std::size(kSampleColumns)) << i;
    return content;
}

SessionContent contentOf(const TrainingSession &session)
{
    SessionContent content;
    for (const TrainingSubSession &sub : session.sessions)
        for (const Lap &lap : sub.laps) {
            const LapSampleBytes b = lapSampleBytes(lap);
            const QByteArray *series[] = {&b.hr,    &b.altitude, &b.position, &b.distance,
                                          &b.speed, &b.cadence,  &b.power};
            for (size_t i = 0; i < std::size(series); ++i) {
                if (!series[i]->isEmpty())
                    content.kinds |= 1u << i;
                content.sampleBytes += series[i]->size();
            }
        }
    const unsigned bit = 1u << std::size(kSampleColumns);
    const bool figures[] = {session.hrAverage > 0,     session.powerAverage > 0,  session.cadenceAverage > 0,
                            session.totalDistance > 0, session.caloriesTotal > 0, session.ascentTotal > 0};
    static_assert(std::size(figures) == std::size(kFigureColumns));
    for (size_t i = 0; i < std::size(figures); ++i)
        if (figures[i])
            content.kinds |= bit << i;
    return content;
}

void deleteSessionRows(Connection &c, const QString &id)
{
    c.execute(QStringLiteral("DELETE FROM training_sessions WHERE id = ?"), {id});
    c.execute(QStringLiteral("DELETE FROM training_session_sessions WHERE session_id = ?"), {id});
    c.execute(QStringLiteral("DELETE FROM training_session_laps WHERE session_id = ?"), {id});
}

// A row id as the session's own: without the "<session id>:" a save gives an id that another
// session already holds.
QString ownId(const QString &id, const QString &sessionId)
{
    const QString prefix = sessionId + QLatin1Char(':');
    return id.startsWith(prefix) ? id.mid(prefix.size()) : id;
}

// Two stored values that mean the same: numbers by value (an integral REAL reads back as a
// real), an empty text as no text (an empty sample series is written as "").
bool sameStoredValue(const Value &a, const Value &b)
{
    const auto empty = [](const Value &v) {
        return v.isNull() || (v.isString() && v.toQStringView().isEmpty());
    };
    if (empty(a) || empty(b))
        return empty(a) && empty(b);
    if (a.isNumber() && b.isNumber())
        return a.toDouble() == b.toDouble();
    return a == b;
}

bool sameColumns(const ValueMap &written, const ValueMap &stored)
{
    for (const auto &[column, value] : written)
        if (!sameStoredValue(value, stored.value(column)))
            return false;
    return true;
}

// The rows of a table as a save of one session writes them, each keyed by its own id: the rows
// of one session compared with another's, whatever ids the two sessions have.
using RowsById = std::map<QString, ValueMap>;

bool sameRows(const RowsById &written, const RowsById &stored)
{
    if (written.size() != stored.size())
        return false;
    for (auto w = written.begin(), s = stored.begin(); w != written.end(); ++w, ++s)
        if (w->first != s->first || !sameColumns(w->second, s->second))
            return false;
    return true;
}

RowsById storedRows(Connection &c, const char *table, const QString &sessionId)
{
    RowsById rows;
    for (ValueMap &row :
         c.query(QStringLiteral("SELECT * FROM %1 WHERE session_id = ?").arg(QLatin1String(table)),
                 {sessionId})) {
        row.remove(QStringLiteral("session_id"));
        if (row.contains(QStringLiteral("sub_session_id")))
            row.insert(QStringLiteral("sub_session_id"),
                       Value(ownId(row.value(QStringLiteral("sub_session_id")).toQString(), sessionId)));
        const QString id = ownId(row.value(QStringLiteral("id")).toQString(), sessionId);
        row.remove(QStringLiteral("id"));
        rows.insert_or_assign(id, std::move(row));
    }
    return rows;
}

// The devices row a save matches the session's device with, when there is one (a session
// without a device refers to the "no device" row).
std::optional<qint64> storedDeviceOf(Connection &c, const TrainingSession &session)
{
    Device device = session.device.value_or(Device{});
    // A device id that names no stored row (a stale copy) is matched again like a new device.
    if (device.id &&
        c.queryValue(QStringLiteral("SELECT COUNT(*) FROM devices WHERE id = ?"), {*device.id}).toInt() == 0)
        device.id.reset();
    return findDevice(c, device);
}

// The session's row as a save writes it under `id` with the matched device: an import keeps the
// athlete's notes on the stored copy when it brings none.
TrainingSessionEntity sessionRowOf(Connection &c, const TrainingSession &session, const QString &id,
                                   qint64 deviceId, bool stored, bool fromImport)
{
    TrainingSessionEntity row = fromModelSession(session);
    row.id = id;
    row.deviceId = deviceId; // as fromModelSession writes a matched device
    if (stored && fromImport && row.notes.value_or(QString()).isEmpty()) {
        const QString notes =
            c.queryValue(QStringLiteral("SELECT notes FROM training_sessions WHERE id = ?"), {id})
                .toQString();
        if (!notes.isEmpty())
            row.notes = notes;
    }
    return row;
}

// Whether saving `session` under `storedId` would write exactly the rows stored there, its
// device the stored one. Row ids are compared as each session's own (a row stored as
// "<session id>:<id>" is the same row), so the same activity stored under another id compares
// equal too. Reads only.
bool writesWhatIsStored(Connection &c, const TrainingSession &session, const QString &storedId,
                        bool fromImport)
{
    const SqlRows stored =
        c.query(QStringLiteral("SELECT * FROM training_sessions WHERE id = ?"), {storedId});
    if (stored.empty())
        return false;
    const std::optional<qint64> device = storedDeviceOf(c, session);
    if (!device || *device != stored.front().value(QStringLiteral("device_id")).toInt())
        return false;
    ValueMap written =
        trainingSessionsTable().toColumns(sessionRowOf(c, session, storedId, *device, true, fromImport));
    written.remove(QStringLiteral("id"));
    if (!sameColumns(written, stored.front()))
        return false;

    RowsById subs;
    for (const TrainingSubSession &sub : session.sessions) {
        ValueMap row = trainingSessionSessionsTable().toColumns(fromModelSubSession(sub, storedId));
        row.remove(QStringLiteral("id"));
        row.remove(QStringLiteral("session_id"));
        subs.insert_or_assign(sub.id, std::move(row));
    }
    if (!sameRows(subs, storedRows(c, "training_session_sessions", storedId)))
        return false;

    RowsById laps; // a lap that lies in two sub-sessions is one row: the last written
    for (const TrainingSubSession &sub : session.sessions)
        for (const Lap &lap : sub.laps) {
            ValueMap row = trainingSessionLapsTable().toColumns(fromModelLapWithoutSamples(storedId, lap));
            const LapSampleBytes samples = lapSampleBytes(lap);
            const std::pair<const char *, const QByteArray *> texts[] = {
                {"altitude_samples", &samples.altitude},
                {"position_samples", &samples.position},
                {"distance_samples", &samples.distance},
                {"speed_samples", &samples.speed},
                {"cadence_samples", &samples.cadence},
                {"power_samples", &samples.power},
                {"hr_samples", &samples.hr}};
            for (const auto &[column, bytes] : texts)
                row.insert(QLatin1String(column), Value(QString::fromUtf8(*bytes)));
            row.remove(QStringLiteral("id"));
            row.remove(QStringLiteral("session_id"));
            laps.insert_or_assign(lap.id, std::move(row));
        }
    return sameRows(laps, storedRows(c, "training_session_laps", storedId));
}

// Sub-sessions read from a FIT file are named "<sport>_<start in ms>"; other sources name theirs
// otherwise (a TCX file by its first lap's start alone).
bool isFitSubSessionId(QStringView id)
{
    const qsizetype colon = id.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0)
        id = id.mid(colon + 1);
    const qsizetype underscore = id.lastIndexOf(QLatin1Char('_'));
    if (underscore <= 0 || underscore + 1 >= id.size())
        return false;
    for (const QChar ch : id.mid(underscore + 1))
        if (!ch.isDigit())
            return false;
    return true;
}

bool readFromFit(const TrainingSession &session)
{
    return !session.sessions.empty() && isFitSubSessionId(session.sessions.front().id);
}

// The kind of sport a session type names, so that the names of the sources compare ("Running" of
// a TCX file, "run" of a stored session); empty for a type that names none ("Other", "generic").
QString sportFamily(const QString &type)
{
    static const std::initializer_list<const char *> families[] = {
        {"run", "running"}, {"ride", "cycling", "biking", "bike"}, {"swim", "swimming"}, {"walk", "walking"}};
    const QString lower = type.trimmed().toLower();
    if (lower.isEmpty() || lower == QLatin1String("other") || lower == QLatin1String("generic") ||
        lower == QLatin1String("unknown"))
        return {};
    for (const auto &names : families)
        for (const char *name : names)
            if (lower == QLatin1String(name))
                return QLatin1String(*names.begin());
    return lower;
}

bool knownSerial(const QString &serial)
{
    return !serial.isEmpty() && serial != QLatin1String("-1") && serial != QLatin1String("0");
}

// True when the stored row (its type, device serial and manufacturer, first sub-session id) is
// another activity than `session`: another sport, or, both read from FIT files, another device.
// Ids made from a start time or a file's creation time meet for activities that began in the
// same second; those are two activities all the same.
bool isOtherActivity(const TrainingSession &session, const ValueMap &stored, const QString &storedFirstSub)
{
    const QString ours = sportFamily(session.type);
    const QString theirs = sportFamily(stored.value(QStringLiteral("type")).toQString());
    if (!ours.isEmpty() && !theirs.isEmpty() && ours != theirs)
        return true;
    if (!session.device || !readFromFit(session) || !isFitSubSessionId(storedFirstSub))
        return false;
    const QString serial = stored.value(QStringLiteral("serial")).toQString();
    return knownSerial(serial) && knownSerial(session.device->serialNumber) &&
           (serial != session.device->serialNumber ||
            stored.value(QStringLiteral("manufacturer")).toQString() != session.device->manufacturer);
}

QString firstSubSessionId(Connection &c, const QString &sessionId)
{
    return c
        .queryValue(QStringLiteral(
                        "SELECT id FROM training_session_sessions WHERE session_id = ? ORDER BY id LIMIT 1"),
                    {sessionId})
        .toQString();
}

constexpr const char *kStoredActivityColumns =
    "SELECT s.id AS id, s.type AS type, d.serial_number AS serial, d.manufacturer AS manufacturer "
    "FROM training_sessions s LEFT JOIN devices d ON d.id = s.device_id ";

// The stored session under `id` is another activity than `session` (see isOtherActivity).
bool storedIsOtherActivity(Connection &c, const TrainingSession &session, const QString &id)
{
    const SqlRows rows =
        c.query(QLatin1String(kStoredActivityColumns) + QStringLiteral("WHERE s.id = ?"), {id});
    return !rows.empty() && isOtherActivity(session, rows.front(), firstSubSessionId(c, id));
}

// The id of an activity whose own id is taken by another activity: the same one on every import
// of the file (its device serial, or else its sport, after the id).
QString ownIdBeside(const TrainingSession &session)
{
    const QString suffix = session.device && knownSerial(session.device->serialNumber)
                               ? session.device->serialNumber
                               : sportFamily(session.type);
    return session.id + QLatin1Char('_') + (suffix.isEmpty() ? QStringLiteral("other") : suffix);
}

// A stored session that is the same activity as `session` under another id: one that starts in
// the same second, of the same sport and, when both copies were read from FIT files, recorded by
// the same device (two devices recording one ride keep a session each). A copy from the same
// device is preferred over one from another source.
std::optional<QString> sameActivityStored(Connection &c, const TrainingSession &session, const QString &ownId)
{
    const SqlRows candidates =
        // `start_time + 0`: the expression the database indexes for this lookup alone.
        c.query(QLatin1String(kStoredActivityColumns) +
                    QStringLiteral("WHERE s.start_time + 0 = ? AND s.id <> ? "
                                   "AND s.id <> ? ORDER BY s.id"),
                {dateTimeToSeconds(session.startTime), session.id, ownId});
    if (candidates.empty())
        return std::nullopt;
    const bool fromFit = readFromFit(session);
    std::optional<QString> otherSource;
    for (const ValueMap &row : candidates) {
        const QString id = row.value(QStringLiteral("id")).toQString();
        const QString firstSub = firstSubSessionId(c, id);
        if (isOtherActivity(session, row, firstSub))
            continue;
        const bool sameDevice =
            session.device &&
            row.value(QStringLiteral("serial")).toQString() == session.device->serialNumber &&
            row.value(QStringLiteral("manufacturer")).toQString() == session.device->manufacturer;
        if (sameDevice)
            return id;
        if (otherSource)
            continue;
        if (!fromFit || !isFitSubSessionId(firstSub))
            otherSource = id;
    }
    return otherSource;
}

} // namespace

SaveOutcome saveTrainingSessionRows(Connection &c, const TrainingSession &session, bool shouldOverride,
                                    const std::function<void(SaveStep)> &afterStep)
{
    return saveTrainingSessionRows(c, session, SaveRules{.shouldOverride = shouldOverride}, afterStep)
        .outcome;
}

SaveReport saveTrainingSessionRows(Connection &c, const TrainingSession &session, const SaveRules &rules,
                                   const std::function<void(SaveStep)> &afterStep)
{
    // Each time column of the session's rows is an instant: the zone's offset is taken once.
    const LocalInstantScope instants;
    auto step = [&](SaveStep s) {
        if (afterStep)
            afterStep(s);
    };
    // The stored copy: under the session's own id, or (from an import) the same activity under
    // another id.
    QString id = session.id;
    auto storedUnder = [&c](const QString &key) {
        return c.queryValue(QStringLiteral("SELECT COUNT(*) FROM training_sessions WHERE id = ?"), {key})
                   .toInt() > 0;
    };
    bool stored = storedUnder(id);
    // An import whose id is taken by another activity (begun in the same second) keeps its own.
    if (stored && rules.fromImport && storedIsOtherActivity(c, session, id)) {
        id = ownIdBeside(session);
        stored = storedUnder(id);
    }
    if (!stored && rules.fromImport)
        if (const std::optional<QString> same = sameActivityStored(c, session, id)) {
            id = *same;
            stored = true;
        }
    auto kept = [&id](KeptBecause why) { return SaveReport{SaveOutcome::AlreadyStored, id, why}; };
    if (stored) {
        if (rules.recovered) {
            const qint64 storedEnd =
                c.queryValue(QStringLiteral("SELECT end_time FROM training_sessions WHERE id = ?"), {id})
                    .toInt();
            if (storedEnd >= dateTimeToSeconds(session.endTime))
                return kept(writesWhatIsStored(c, session, id, rules.fromImport)
                                ? KeptBecause::Identical
                                : KeptBecause::StoredLastsLonger);
        }
        // Overriding takes the place of the stored copy of the same id; otherwise the stored
        // copy stays unless this one holds more: the same session arriving again with heart
        // rate, or whole where the stored copy was cut short.
        // A copy that would write exactly what is stored changes nothing either way.
        const bool overriding = rules.shouldOverride && !rules.recovered && id == session.id;
        if (!overriding && !contentOf(session).isRicherThan(storedContent(c, id)))
            return kept(writesWhatIsStored(c, session, id, rules.fromImport)
                            ? KeptBecause::Identical
                            : KeptBecause::StoredHoldsAsMuch);
        if (overriding && writesWhatIsStored(c, session, id, rules.fromImport))
            return kept(KeptBecause::Identical);
    }

    // Only the device may change; the session's rows are written from `session` itself (it can
    // hold hundreds of thousands of samples: no copy of it).
    std::optional<Device> device = session.device;
    // A device id that names no stored row (a stale copy) is matched again like a new device.
    if (device && device->id &&
        c.queryValue(QStringLiteral("SELECT COUNT(*) FROM devices WHERE id = ?"), {*device->id}).toInt() == 0)
        device->id.reset();
    if (!device || !device->id) {
        Device matched = device.value_or(Device{});
        matched = storeDevice(c, matched);
        device = matched;
    }
    step(SaveStep::DeviceMatched);

    const TrainingSessionEntity sessionRow =
        sessionRowOf(c, session, id, device->id.value_or(-1), stored, rules.fromImport);
    deleteSessionRows(c, id);
    step(SaveStep::OldRowsDeleted);

    // Rows of this session left after the delete are the ones this save wrote (a lap that lies in
    // two sub-sessions is written twice); any other row of an id belongs to another session.
    class RowIds {
    public:
        RowIds(Connection &c, const char *table, const QString &sessionId)
            : m_owner(c.cached(
                  QStringLiteral("SELECT session_id FROM %1 WHERE id = ?").arg(QLatin1String(table)))),
              m_table(QLatin1String(table)), m_sessionId(sessionId)
        {
        }
        QString forId(const QString &id)
        {
            if (isFree(id))
                return id;
            const QString own = m_sessionId + QLatin1Char(':') + id;
            if (!isFree(own))
                throw DatabaseError(
                    QStringLiteral("The row id '%1' of %2 belongs to another session").arg(own, m_table));
            return own;
        }

    private:
        bool isFree(const QString &id)
        {
            m_owner->bind(1, Value(id));
            const bool taken = m_owner->step() && m_owner->columnValue(0).toString() != m_sessionId;
            m_owner->reset();
            return !taken;
        }
        Connection::CachedStatement m_owner;
        QString m_table;
        QString m_sessionId;
    };
    RowIds subSessionIds(c, "training_session_sessions", id);
    RowIds lapIds(c, "training_session_laps", id);

    // A lap row replaces one of the same id that this save wrote before it (a lap that lies in
    // two sub-sessions is written twice: the last one stays). A lap whose id this save has not
    // written has no row stored (the session's rows were deleted above, and an id of another
    // session's row was made the session's own), so it is a plain insert: a replacing insert
    // makes the database journal every page it changes, in a temporary file once a few pages
    // of a long lap row are changed, which costs more than the row itself. Its errors read as
    // the replacing insert's.
    class LapRows {
    public:
        LapRows(Connection &c, const TableInfo &table)
            : m_new(c, table, OnConflict::Abort, OnConflict::Replace), m_again(c, table, OnConflict::Replace)
        {
        }
        RowInserter &forId(const QString &storedId)
        {
            if (m_written.contains(storedId))
                return m_again;
            m_written.insert(storedId);
            return m_new;
        }

    private:
        RowInserter m_new;
        RowInserter m_again;
        QSet<QString> m_written;
    };

    insertRow(c, trainingSessionsTable(), sessionRow, OnConflict::Replace);
    step(SaveStep::SessionInserted);
    QHash<QString, QString> storedSubSessionIds; // model id -> stored id
    RowInserter subSessionRows(c, trainingSessionSessionsTable(), OnConflict::Replace);
    for (const TrainingSubSession &sub : session.sessions) {
        TrainingSessionSessionEntity row = fromModelSubSession(sub, id);
        row.id = subSessionIds.forId(sub.id);
        storedSubSessionIds.insert(sub.id, row.id);
        insertRow(subSessionRows, trainingSessionSessionsTable(), row);
    }
    step(SaveStep::SubSessionsInserted);
    LapRows lapRows(c, trainingSessionLapsTable());
    for (const TrainingSubSession &sub : session.sessions)
        for (const Lap &lap : sub.laps) {
            SessionLap row = fromModelLapWithoutSamples(id, lap);
            row.id = lapIds.forId(lap.id);
            row.subSessionId = storedSubSessionIds.value(lap.subSessionId, lap.subSessionId);
            const ValueMap columns = trainingSessionLapsTable().toColumns(row);
            refuseInvalidRow(trainingSessionLapsTable(), row, columns);
            // The sample texts are the row's largest part: bound as bytes, as fromModelLap
            // would write them.
            const LapSampleBytes samples = lapSampleBytes(lap);
            auto bytes = [](const QByteArray &b) {
                return std::string_view(b.constData(), size_t(b.size()));
            };
            lapRows.forId(row.id).insert(columns,
                                         {{QStringLiteral("altitude_samples"), bytes(samples.altitude)},
                                          {QStringLiteral("position_samples"), bytes(samples.position)},
                                          {QStringLiteral("distance_samples"), bytes(samples.distance)},
                                          {QStringLiteral("speed_samples"), bytes(samples.speed)},
                                          {QStringLiteral("cadence_samples"), bytes(samples.cadence)},
                                          {QStringLiteral("power_samples"), bytes(samples.power)},
                                          {QStringLiteral("hr_samples"), bytes(samples.hr)}});
        }
    step(SaveStep::LapsInserted);
    return SaveReport{stored ? SaveOutcome::Replaced : SaveOutcome::Saved, id, std::nullopt};
}

QFuture<SaveOutcome> saveTrainingSession(ZavorizDatabase &database, TrainingSession session,
                                         bool shouldOverride)
{
    return database.transaction<SaveOutcome>([session = std::move(session), shouldOverride](Connection &c) {
        return saveTrainingSessionRows(c, session, shouldOverride);
    });
}

namespace {

// The body of saveTrainingSessions, on the writer.
std::vector<SessionSaveResult> saveInOneTransaction(Connection &c, const std::vector<SessionSave> &saves)
{
    Transaction transaction(c);
    // A session saved alone needs no savepoint: its failure rolls the whole transaction
    // back, which leaves what rolling back to the savepoint and committing would leave. A
    // savepoint makes the database journal every page the save changes, in a temporary
    // file once a few pages of a long lap row are changed.
    const bool alone = saves.size() == 1;
    std::vector<SessionSaveResult> results;
    results.reserve(saves.size());
    for (const SessionSave &save : saves) {
        if (!alone)
            c.execute(QStringLiteral("SAVEPOINT session_save"));
        SessionSaveResult result;
        try {
            const SaveReport report = saveTrainingSessionRows(c, *save.session, save.rules);
            result.outcome = report.outcome;
            result.storedId = report.storedId;
            result.kept = report.kept;
        } catch (const std::exception &e) {
            result.error = QString::fromUtf8(e.what());
        } catch (...) {
            result.error = QStringLiteral("unknown error");
        }
        if (!result.outcome) {
            // Some errors (I/O, a full disk) end the whole transaction: the sessions saved
            // before this one are gone too, so the batch fails as a whole.
            if (!c.inTransaction())
                throw DatabaseError(QStringLiteral("The batch of %1 sessions was rolled back: %2")
                                        .arg(saves.size())
                                        .arg(result.error));
            if (alone) {
                c.execute(QStringLiteral("ROLLBACK"));
                results.push_back(std::move(result));
                return results;
            }
            c.execute(QStringLiteral("ROLLBACK TO session_save"));
        }
        if (!alone)
            c.execute(QStringLiteral("RELEASE session_save"));
        results.push_back(std::move(result));
    }
    transaction.commit();
    return results;
}

} // namespace

QFuture<std::vector<SessionSaveResult>> saveTrainingSessions(ZavorizDatabase &database,
                                                             std::vector<SessionSave> saves)
{
    return database.write<std::vector<SessionSaveResult>>(
        [saves = std::move(saves)](Connection &c) { return saveInOneTransaction(c, saves); });
}

namespace {

size_t sampleCount(const TrainingSession &session)
{
    size_t n = 0;
    for (const TrainingSubSession &sub : session.sessions)
        for (const Lap &lap : sub.laps)
            n += lap.hrSamples.size() + lap.altitudeSamples.size() + lap.positionSamples.size() +
                 lap.distanceSamples.size() + lap.speedSamples.size() + lap.cadenceSamples.size() +
                 lap.powerSamples.size();
    return n;
}

} // namespace

struct TrainingSessionBatchSaver::Batch {
    // Shared with the writer while the batch is saved: the writer lets the sessions go once they
    // are committed, so a batch saved holds no samples while the caller reads its next files.
    // Until then they are kept for saving one by one, should the batch fail as a whole.
    std::shared_ptr<std::vector<SessionSave>> saves = std::make_shared<std::vector<SessionSave>>();
    std::vector<Done> done; // one per session given
    size_t samples = 0;
    QFuture<std::vector<SessionSaveResult>> saved;
};

TrainingSessionBatchSaver::TrainingSessionBatchSaver(ZavorizDatabase &database, size_t samplesBudget)
    : m_database(database), m_samplesBudget(samplesBudget), m_inFlight(std::make_unique<Batch>()),
      m_next(std::make_unique<Batch>())
{
}

TrainingSessionBatchSaver::~TrainingSessionBatchSaver()
{
    if (!m_inFlight->done.empty())
        m_inFlight->saved.waitForFinished();
}

void TrainingSessionBatchSaver::add(std::shared_ptr<const TrainingSession> session, SaveRules rules,
                                    Done done)
{
    m_next->samples += sampleCount(*session);
    m_next->saves->push_back(SessionSave{std::move(session), rules});
    m_next->done.push_back(std::move(done));
    if (m_next->done.size() >= filesPerBatch || m_next->samples >= m_samplesBudget)
        handOver();
}

void TrainingSessionBatchSaver::flush()
{
    handOver();
    handOver();
}

// Finishes the batch in flight (the sessions commit in the order given, retries included), then
// sends the next one to the writer.
void TrainingSessionBatchSaver::handOver()
{
    finish(*m_inFlight);
    m_inFlight = std::exchange(m_next, std::make_unique<Batch>());
    if (m_inFlight->done.empty())
        return;
    // The caller's thread touches the batch's sessions again only once the writer is done
    // with them (after the future's result).
    m_inFlight->saved =
        m_database.write<std::vector<SessionSaveResult>>([saves = m_inFlight->saves](Connection &c) {
            std::vector<SessionSaveResult> results = saveInOneTransaction(c, *saves);
            saves->clear();
            return results;
        });
}

void TrainingSessionBatchSaver::finish(Batch &batch)
{
    // Taken out first: a callback that throws leaves no batch to finish twice.
    const Batch done = std::exchange(batch, Batch{});
    if (done.done.empty())
        return;
    std::vector<SessionSaveResult> results;
    try {
        results = done.saved.result();
    } catch (const std::exception &e) {
        getLogger(QStringLiteral("training_import"))
            .warning(QStringLiteral("Saving %1 sessions together failed (%2); saving them one by one")
                         .arg(done.saves->size())
                         .arg(QString::fromUtf8(e.what())));
        results.clear();
        for (const SessionSave &save : *done.saves) {
            SessionSaveResult result;
            try {
                const SaveReport report =
                    m_database
                        .transaction<SaveReport>([session = save.session, rules = save.rules](Connection &c) {
                            return saveTrainingSessionRows(c, *session, rules);
                        })
                        .result();
                result.outcome = report.outcome;
                result.storedId = report.storedId;
                result.kept = report.kept;
            } catch (const std::exception &single) {
                result.error = QString::fromUtf8(single.what());
            }
            results.push_back(std::move(result));
        }
    }
    results.resize(done.done.size(), SessionSaveResult{{}, QStringLiteral("no result")});
    for (size_t i = 0; i < done.done.size(); ++i)
        if (done.done[i])
            done.done[i](results[i]);
}

QFuture<void> deleteTrainingSession(ZavorizDatabase &database, const QString &sessionId)
{
    return database.transaction<void>([sessionId](Connection &c) {
        deleteSessionRows(c, sessionId);
        c.execute(QStringLiteral("DELETE FROM tags WHERE session_id = ?"), {sessionId});
        c.execute(QStringLiteral("DELETE FROM session_links WHERE training_session_id = ?"), {sessionId});
    });
}

} // namespace zavoriz
