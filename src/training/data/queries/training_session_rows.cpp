/*
 * Reads sessions with their sub-sessions, laps and devices, and turns them into model objects.
 * loadSessionRows runs the caller's clause first, then fetches the related rows in id chunks and
 * attaches them through a hash from session id to vector position. Lap sample texts bypass the row
 * map and travel beside the laps until buildSessions hands both to the mapper. The chunk,
 * placeholder and device helpers also serve other queries.
 */
#include "training/data/queries/training_session_rows.h"

#include "data/connection.h"
#include "data/tables/device_entity.h"
#include "training/model/training_session_model_mapper.h"
#include "training/training_log.h"

#include <QHash>
#include <QSet>

namespace zavoriz {

namespace {

// The lap columns that are left out unless asked for. The RR column is listed here but has no
// LapSampleTexts field, so when read it goes through the row map.
const QStringList &allSampleColumns()
{
    static const QStringList columns{QStringLiteral("altitude_samples"), QStringLiteral("position_samples"),
                                     QStringLiteral("distance_samples"), QStringLiteral("speed_samples"),
                                     QStringLiteral("cadence_samples"),  QStringLiteral("power_samples"),
                                     QStringLiteral("hr_samples"),       QStringLiteral("rr_samples")};
    return columns;
}

// Without a value every column is read; an empty list reads none of the sample columns. With just
// "hr_samples" the result is all non-sample columns plus that one. Names the table doesn't have
// are ignored, since the loop runs over the table's own columns.
QString lapColumnList(const std::optional<QStringList> &sampleColumns)
{
    if (!sampleColumns)
        return QStringLiteral("*");
    QStringList columns;
    for (const ColumnInfo &c : trainingSessionLapsTable().columnInfos())
        if (!allSampleColumns().contains(c.name) || sampleColumns->contains(c.name))
            columns << QLatin1Char('"') + c.name + QLatin1Char('"');
    return columns.join(QStringLiteral(", "));
}

ValueList asValues(const QStringList &ids)
{
    ValueList values;
    values.reserve(ids.size());
    for (const QString &id : ids)
        values.emplace_back(id);
    return values;
}

} // namespace

// A count of 3 gives "?,?,?" and 0 gives an empty string. The count must equal the number of
// values bound for the list.
QString placeholders(qsizetype count)
{
    QString out;
    out.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i) {
        if (i)
            out += QLatin1Char(',');
        out += QLatin1Char('?');
    }
    return out;
}

namespace {

// The field of LapSampleTexts that holds a sample column, or null for any other column.
std::optional<std::string> LapSampleTexts::*sampleTextField(const QString &column)
{
    static const std::pair<const char *, std::optional<std::string> LapSampleTexts::*> fields[] = {
        {"altitude_samples", &LapSampleTexts::altitude}, {"distance_samples", &LapSampleTexts::distance},
        {"position_samples", &LapSampleTexts::position}, {"speed_samples", &LapSampleTexts::speed},
        {"cadence_samples", &LapSampleTexts::cadence},   {"power_samples", &LapSampleTexts::power},
        {"hr_samples", &LapSampleTexts::hr}};
    for (const auto &[name, field] : fields)
        if (column == QLatin1String(name))
            return field;
    return nullptr;
}

} // namespace

// Keeps each statement within the limit of bound ids; the last chunk may be shorter, and an empty
// list makes no call. Callbacks run before this returns, so they may capture locals by reference.
void forIdChunks(const QStringList &ids, const std::function<void(const QStringList &)> &chunk)
{
    for (qsizetype start = 0; start < ids.size(); start += maxIdsPerStatement)
        chunk(ids.mid(start, maxIdsPerStatement));
}

// Ids pass through text only because the chunk helper takes strings, and are bound as integers
// again. Ids without a row are simply absent from the result, and an empty set runs no query.
std::vector<ValueMap> selectDeviceRows(Connection &c, const QSet<qint64> &ids)
{
    QStringList idTexts;
    for (qint64 id : ids)
        idTexts << QString::number(id);
    std::vector<ValueMap> rows;
    forIdChunks(idTexts, [&](const QStringList &chunk) {
        ValueList values;
        for (const QString &id : chunk)
            values.emplace_back(id.toLongLong());
        for (ValueMap &r : c.query(QStringLiteral("SELECT * FROM devices WHERE id IN (") + placeholders(chunk.size()) +
                                       QLatin1Char(')'),
                                   values))
            rows.push_back(std::move(r));
    });
    return rows;
}

// The clause is pasted into the SQL as it stands, with its placeholders filled from the parameters
// in order. Sessions come back in the order the clause yields them, less those the mode drops.
std::vector<SessionRows> loadSessionRows(Connection &c, const QString &clause, const ValueList &parameters,
                                         SessionRowsMode mode,
                                         const std::optional<QStringList> &lapSampleColumns)
{
    std::vector<SessionRows> sessions;
    QHash<QString, size_t> indexById;
    QSet<qint64> deviceIds;
    for (const ValueMap &r :
         c.query(QStringLiteral("SELECT * FROM training_sessions ") + clause, parameters)) {
        TrainingSessionEntity row = trainingSessionsTable().map(r);
        // If the clause yields a session twice, the first row stays. A second entry would take
        // over the index and leave the first without laps.
        if (indexById.contains(row.id))
            continue;
        // The current size is the position the row is about to get, and the id has to be read
        // before the row is moved away.
        indexById.insert(row.id, sessions.size());
        deviceIds.insert(row.deviceId);
        sessions.push_back(SessionRows{std::move(row), {}, {}, std::nullopt});
    }
    if (sessions.empty())
        return sessions;
    QStringList ids;
    ids.reserve(qsizetype(sessions.size()));
    for (const SessionRows &s : sessions)
        ids << s.session.id;

    const QString lapColumns = lapColumnList(lapSampleColumns);
    // From here until the chunks are done the vector must not be reordered or shrunk, as the index
    // holds positions in it.
    forIdChunks(ids, [&](const QStringList &chunk) {
        const QString in =
            QStringLiteral(" WHERE session_id IN (") + placeholders(chunk.size()) + QLatin1Char(')');
        const ValueList values = asValues(chunk);
        for (const ValueMap &r :
             c.query(QStringLiteral("SELECT * FROM training_session_sessions") + in, values)) {
            TrainingSessionSessionEntity sub = trainingSessionSessionsTable().map(r);
            // The lookup would give 0, the first session, for an unknown id; that can't arise here
            // because the statement selects only ids taken from the vector.
            SessionRows &owner = sessions[indexById.value(sub.sessionId)];
            owner.subSessions.push_back(std::move(sub));
        }
        Statement laps = c.prepare(QStringLiteral("SELECT ") + lapColumns +
                                   QStringLiteral(" FROM training_session_laps") + in);
        laps.bindAll(values);
        // The sample columns are copied as bytes; every other column goes through the row map.
        const int count = laps.columnCount();
        // The target field is worked out once per column rather than for every lap; null marks a
        // column for the row map.
        std::vector<std::optional<std::string> LapSampleTexts::*> sampleField(size_t(count), nullptr);
        QStringList names;
        for (int i = 0; i < count; ++i) {
            names << laps.columnName(i);
            sampleField[size_t(i)] = sampleTextField(names.back());
        }
        while (laps.step()) {
            ValueMap r;
            LapSampleTexts texts;
            for (int i = 0; i < count; ++i) {
                if (auto field = sampleField[size_t(i)]) {
                    // A null column leaves the field without a value, which keeps it distinct from
                    // an empty text.
                    if (!laps.isNull(i))
                        texts.*field = std::string(laps.columnText(i));
                } else {
                    r.insert(names[i], laps.columnValue(i));
                }
            }
            SessionLap lap = trainingSessionLapsTable().map(r);
            SessionRows &owner = sessions[indexById.value(lap.sessionId)];
            // The texts are stored under the lap's id first, because the next line moves the lap
            // away.
            owner.lapSampleTexts.emplace(lap.id, std::move(texts));
            owner.laps.push_back(std::move(lap));
        }
    });

    QHash<qint64, Device> devices;
    for (const ValueMap &r : selectDeviceRows(c, deviceIds)) {
        const DeviceEntity d = devicesTable().map(r);
        devices.insert(d.id, Device{d.id, d.serialNumber, d.manufacturer, d.product, d.deviceType});
    }

    std::vector<SessionRows> kept;
    kept.reserve(sessions.size());
    for (SessionRows &s : sessions) {
        if (devices.contains(s.session.deviceId))
            s.device = devices.value(s.session.deviceId);
        // Complete mode keeps a session only if it has a sub-session, a lap and a known device.
        if (mode == SessionRowsMode::Complete && (s.subSessions.empty() || s.laps.empty() || !s.device))
            continue;
        // Outer mode keeps every session, but laps count only where there is a sub-session, so a
        // session without one is returned with no laps.
        if (mode == SessionRowsMode::Outer && s.subSessions.empty())
            s.laps.clear();
        kept.push_back(std::move(s));
    }
    return kept;
}

// A session the mapper rejects is logged and left out, so the result may be shorter than the rows
// and positions in the two needn't match; the order is kept.
std::vector<TrainingSession> buildSessions(std::vector<SessionRows> &rows, const TrainingZones &zones)
{
    std::vector<TrainingSession> sessions;
    sessions.reserve(rows.size());
    for (SessionRows &r : rows) {
        QString error;
        std::optional<TrainingSession> s =
            mapTrainingSessionFromEntities(r.session, r.subSessions, r.laps, r.device, zones, &error,
                                           &r.lapSampleTexts);
        if (s)
            sessions.push_back(std::move(*s));
        else
            training_log::error(QStringLiteral("Skipping training session %1: %2").arg(r.session.id, error));
    }
    return sessions;
}

} // namespace zavoriz
