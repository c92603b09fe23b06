#include "training/data/queries/get_training_sessions_for_range_map.h"

#include "core/interned_text.h"
#include "core/query_rows.h"
#include "core/value_keys.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/tables/training_session_entity.h"
#include "training/data/queries/training_session_rows.h"
#include "training/data/training_session_column_mapping.h"
#include "training/model/sample_text.h"
#include "training/model/training_session_lap_model_mapper.h"
#include "training/training_log.h"
#include "training/util/zone_calculator.h"
#include "utils/sport_kind.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

namespace zavoriz {

namespace {

struct SampleStore {
    ValueList speed;     // {"timestamp": text, "value": real}
    ValueList hr;        // {"timestamp": text, "value": integer}
    ValueList positions; // {"timestamp": ms, "latitude", "longitude"}
    bool hasSpeed = false, hasHr = false, hasPositions = false;
};

// Splits a column into "<time>;<value>" parts; parts without two pieces are skipped.
template <typename F> void forEachPart(const QString &column, F part)
{
    for (QStringView item : QStringView(column).split(u',')) {
        const QList<QStringView> pieces = item.split(u';');
        if (pieces.size() < 2)
            continue;
        part(item, pieces[0], pieces[1]);
    }
}

void readLapSamples(const ValueMap &row, bool speed, bool hr, bool positions, SampleStore &store)
{
    if (speed) {
        const QString text = row.value(QStringLiteral("speed_samples")).toQString();
        if (!text.isEmpty()) {
            store.hasSpeed = true;
            forEachPart(text, [&](QStringView item, QStringView time, QStringView value) {
                const std::optional<double> v = parseSampleReal(value);
                if (!v) {
                    training_log::error(QStringLiteral("Error parsing speed samples: Invalid double '%1'")
                                            .arg(item.toString()));
                    return;
                }
                store.speed.push_back(Value::map({{"timestamp", time.toString()}, {"value", *v}}));
            });
        }
    }
    if (hr) {
        const QString text = row.value(QStringLiteral("hr_samples")).toQString();
        if (!text.isEmpty()) {
            store.hasHr = true;
            forEachPart(text, [&](QStringView item, QStringView time, QStringView value) {
                const std::optional<qint64> v = parseSampleInteger(value);
                if (!v) {
                    training_log::error(QStringLiteral("Error parsing HR samples: Invalid integer '%1'")
                                            .arg(item.toString()));
                    return;
                }
                store.hr.push_back(Value::map({{"timestamp", time.toString()}, {"value", *v}}));
            });
        }
    }
    if (positions) {
        const QString text = row.value(QStringLiteral("position_samples")).toQString();
        if (!text.isEmpty()) {
            store.hasPositions = true;
            for (QStringView part : QStringView(text).split(u',')) {
                const QList<QStringView> pieces = part.split(u';');
                const QList<QStringView> coordinates =
                    pieces.size() == 2 ? pieces[1].split(u'x') : QList<QStringView>();
                if (pieces.size() != 2 || coordinates.size() != 2) {
                    training_log::warning(
                        QStringLiteral("Malformed position sample part: '%1'").arg(part.toString()));
                    continue;
                }
                const std::optional<qint64> time = parseSampleMsecs(pieces[0]);
                const std::optional<double> lat = parseSampleReal(coordinates[0]);
                const std::optional<double> lng = parseSampleReal(coordinates[1]);
                if (!time || !lat || !lng) {
                    training_log::error(
                        QStringLiteral("Error parsing individual position sample part: '%1'. Error: "
                                       "invalid time or number")
                            .arg(part.toString()));
                    continue;
                }
                store.positions.push_back(Value::map({{"timestamp", *time},
                                                      {"latitude", *lat},
                                                      {"longitude", *lng}}));
            }
        }
    }
}

// A text that many rows hold (an integration, a sport type, a device's names) as one shared
// copy, which rows copy without a reference count; other values as they are.
Value sharedText(Value value)
{
    return value.isString() ? Value(internedText(value.toQString())) : value;
}

// A start or end time as stored (seconds since the epoch) as the local date-time of the row.
Value localDateTimeOfSeconds(qint64 seconds)
{
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000;
    if (seconds > limit || seconds < -limit)
        return QDateTime::fromSecsSinceEpoch(seconds);
    return Value::localDateTime(seconds * 1000);
}

struct SelectedColumn {
    QString name;
    ColumnKind kind;
    QString metric;   // the variable's last part
};

} // namespace

QFuture<ValueList> getTrainingSessionsForRangeMap(ZavorizDatabase &database, const QDateTime &from,
                                                  const QDateTime &to, const TrainingZones &zones,
                                                  const QStringList &integrationsGiven,
                                                  const QStringList &variables, bool combinePerDay)
{
    std::vector<SelectedColumn> columns;
    auto select = [&columns](const QString &name) {
        for (const SelectedColumn &c : columns)
            if (c.name == name)
                return;
        QString metric = columnToVariable(name);
        if (metric.isEmpty())
            metric = name;
        columns.push_back({name, getColumnType(name), std::move(metric)});
    };
    for (const char *name : {"id", "start_time", "end_time", "integration", "device_id", "type"})
        select(QLatin1String(name));
    bool needSpeed = false, needHr = false, needPaceMax = false, needPositions = false;
    for (const QString &variable : variables) {
        const QString metric = variable.mid(variable.lastIndexOf(QLatin1Char('.')) + 1);
        if (const std::optional<TrainingColumnEntry> entry = variableToColumn(metric)) {
            if (entry->calculated && entry->column == QLatin1String("pace_max"))
                needPaceMax = needSpeed = true;
            else if (!isLapSampleColumn(entry->column))
                select(entry->column);
        }
        if (metric == QLatin1String("position_samples"))
            needPositions = true;
        if (variable.contains(QLatin1String("pace_zone")))
            needSpeed = true;
        if (variable.contains(QLatin1String("hr_zone")))
            needHr = true;
    }
    QStringList integrations = integrationsGiven;
    if (integrations.isEmpty()) {
        for (const char *name : {"polar", "garmin"})
            for (const QString &v : variables)
                if (v.contains(QLatin1String(name))) {
                    integrations << QLatin1String(name);
                    break;
                }
    }

    QStringList names;
    for (const SelectedColumn &c : columns)
        names << c.name; // fixed names of the mapping only
    QString where = QStringLiteral(" FROM training_sessions WHERE start_time BETWEEN ? AND ?");
    ValueList parameters{from, to.addSecs(86400)};
    if (!integrations.isEmpty()) {
        where += QStringLiteral(" AND integration IN (") + placeholders(integrations.size()) + QLatin1Char(')');
        for (const QString &i : integrations)
            parameters.emplace_back(i);
    }
    const QString sql =
        QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + where + QStringLiteral(" ORDER BY start_time DESC");
    const QString countSql = QStringLiteral("SELECT count(*)") + where;

    return database.read<ValueList>([=](Connection &c) {
        // The column values go straight into each session's map, in the order selected: id,
        // start_time, end_time, integration, device_id and type first. Years of sessions pass
        // here, so nothing per row makes a key text or hashes one.
        enum : size_t { IdColumn, StartColumn, EndColumn, IntegrationColumn, DeviceColumn, TypeColumn };
        const bool needSamples = needSpeed || needHr || needPositions;
        // Without lap samples each session's row is whole as soon as its columns are read, so
        // rows asked for per day are combined as they come and never stand in memory one each.
        const bool combineAsRead = combinePerDay && !needSamples;
        // The integration and the sport type repeat from row to row: each distinct text is one
        // text object that every row holding it shares, found by its stored bytes. Both columns
        // are text columns, so a stored value is text or null.
        struct Prefix {
            Value integration;   // as stored: a text or null
            QByteArray utf8;     // its bytes
            QString text;        // "<integration>.training." or "training."
            std::vector<QString> keys;
            std::vector<bool> repeatedKey;   // two columns of one metric name: the later value holds
            bool anyRepeatedKey = false;
        };
        std::vector<Prefix> prefixes;   // one per integration; a handful at most
        struct SportType {
            QByteArray utf8;
            Value value;
            bool ride = false;   // no running pace zones for it
        };
        std::vector<SportType> sportTypes;   // a few dozen at most; past that each row reads its own
        constexpr size_t maxSportTypes = 64;
        // What the second pass needs of each row besides its map.
        struct Session {
            size_t prefix = 0;
            qint64 deviceId = 0;
            bool hasDevice = false;   // device_id held an integer
            bool ride = false;
        };
        std::vector<Session> sessions;
        std::vector<QString> sessionIdTexts;   // only when lap samples are read
        ValueList result;
        if (!combineAsRead) {
            // Sized once by a count of the range (no index serves it: the count reads the table's
            // rows too): years of sessions pass here, and each row's map is made in its place in
            // the result.
            const size_t expected = size_t(std::max<qint64>(c.queryValue(countSql, parameters).toInt(), 0));
            sessions.reserve(expected);
            result.reserve(expected);
        }

        // What a session's device adds to its row, read when first met; none for a placeholder
        // device or one that is not stored.
        struct DeviceValues {
            Value name, model, manufacturer;
        };
        QHash<qint64, std::optional<DeviceValues>> devices;
        const QString deviceName = QStringLiteral("device.name");
        const QString deviceModel = QStringLiteral("device.model");
        const QString deviceManufacturer = QStringLiteral("device.manufacturer");
        const auto deviceOf = [&](const Session &session) -> const DeviceValues * {
            if (!session.hasDevice || session.deviceId < 1)
                return nullptr;
            auto known = devices.constFind(session.deviceId);
            if (known == devices.constEnd()) {
                std::optional<DeviceValues> values;
                for (const ValueMap &d : selectDeviceRows(c, {session.deviceId})) {
                    const bool placeholder = d.value(QStringLiteral("serial_number")).toQString().isEmpty() &&
                                             d.value(QStringLiteral("manufacturer")).toQString().isEmpty() &&
                                             d.value(QStringLiteral("product")).toQString().isEmpty() &&
                                             d.value(QStringLiteral("device_type")).toQString().isEmpty();
                    if (!placeholder)
                        values = DeviceValues{sharedText(d.value(QStringLiteral("product"))),
                                              sharedText(d.value(QStringLiteral("device_type"))),
                                              sharedText(d.value(QStringLiteral("manufacturer")))};
                }
                known = devices.insert(session.deviceId, std::move(values));
            }
            return known->has_value() ? &**known : nullptr;
        };
        const QString trailKey = QStringLiteral("crumbTrailLocations");
        const QString domainTypeKey = QStringLiteral("domainType");
        const Value trainingDomain(QStringLiteral("training"));
        const Value noTrail = Value::list(); // shared by the rows without positions; copies detach on change
        RowsPerDay days;
        ValueMap reading; // the row being read, when combined as read: its map serves row after row
        {
            Statement statement = c.prepare(sql);
            statement.bindAll(parameters);
            size_t lastPrefix = 0;
            size_t lastType = 0;
            const auto sameText = [](const QByteArray &known, std::string_view stored) {
                return size_t(known.size()) == stored.size() &&
                       std::equal(stored.begin(), stored.end(), known.constData());
            };
            while (statement.step()) {
                Session session;
                const bool integrationNull = statement.isNull(int(IntegrationColumn));
                const std::string_view integrationText =
                    integrationNull ? std::string_view() : statement.columnText(int(IntegrationColumn));
                const auto samePrefix = [&](const Prefix &p) {
                    return p.integration.isNull() == integrationNull && sameText(p.utf8, integrationText);
                };
                if (lastPrefix >= prefixes.size() || !samePrefix(prefixes[lastPrefix])) {
                    lastPrefix = 0;
                    while (lastPrefix < prefixes.size() && !samePrefix(prefixes[lastPrefix]))
                        ++lastPrefix;
                    if (lastPrefix == prefixes.size()) {
                        Prefix made;
                        made.integration = sharedText(statement.columnValue(int(IntegrationColumn)));
                        made.utf8 = QByteArray(integrationText.data(), qsizetype(integrationText.size()));
                        made.text = integrationNull ? QStringLiteral("training.")
                                                    : made.integration.toQString() + QStringLiteral(".training.");
                        made.keys.reserve(columns.size());
                        for (const SelectedColumn &column : columns) {
                            QString key = internedText(made.text + column.metric);
                            made.repeatedKey.push_back(std::find(made.keys.begin(), made.keys.end(), key) !=
                                                       made.keys.end());
                            made.keys.push_back(std::move(key));
                        }
                        made.anyRepeatedKey = std::find(made.repeatedKey.begin(), made.repeatedKey.end(),
                                                        true) != made.repeatedKey.end();
                        prefixes.push_back(std::move(made));
                    }
                }
                session.prefix = lastPrefix;
                const Prefix &prefix = prefixes[lastPrefix];
                const std::vector<QString> &keys = prefix.keys;
                Value sportType;
                if (statement.isNull(int(TypeColumn))) {
                    session.ride = sportKindOf(QString()) == SportKind::Ride;
                } else {
                    const std::string_view typeText = statement.columnText(int(TypeColumn));
                    if (lastType >= sportTypes.size() || !sameText(sportTypes[lastType].utf8, typeText)) {
                        lastType = 0;
                        while (lastType < sportTypes.size() && !sameText(sportTypes[lastType].utf8, typeText))
                            ++lastType;
                    }
                    if (lastType < sportTypes.size()) {
                        sportType = sportTypes[lastType].value;
                        session.ride = sportTypes[lastType].ride;
                    } else {
                        sportType = statement.columnValue(int(TypeColumn));
                        session.ride = sportKindOf(sportType.toQString()) == SportKind::Ride;
                        if (sportTypes.size() < maxSportTypes) {
                            sportType = sharedText(std::move(sportType));
                            sportTypes.push_back({QByteArray(typeText.data(), qsizetype(typeText.size())), sportType,
                                                  session.ride});
                        }
                    }
                }
                ValueMap fresh;
                ValueMap &out = combineAsRead ? reading : fresh;
                // A row combined as read is written over the last one where their keys agree
                // (rows of one query mostly hold the same ones), which spares taking the last
                // row's entries down and making them again; a key that may come twice is inserted.
                size_t written = 0;
                const bool overwrite = combineAsRead && !prefix.anyRepeatedKey;
                if (!overwrite)
                    out.clear();
                out.reserve(columns.size() + 6);
                const auto put = [&](const QString &key, Value &&value) {
                    if (overwrite && written < out.size()) {
                        auto &entry = *(out.begin() + ptrdiff_t(written));
                        if (isSameKey(entry.first, key)) {
                            entry.second = std::move(value);
                            ++written;
                            return;
                        }
                        out.truncate(written);
                    }
                    out.append(key, std::move(value));
                    ++written;
                };
                for (size_t index = 0; index < columns.size(); ++index) {
                    Value value = index == IntegrationColumn ? prefix.integration
                                  : index == TypeColumn      ? sportType
                                                             : statement.columnValue(int(index));
                    if (index == IdColumn) {
                        if (needSamples)
                            sessionIdTexts.push_back(value.toQString());
                    } else if (index == DeviceColumn) {
                        session.hasDevice = value.isInt();
                        session.deviceId = value.toInt();
                    }
                    if (value.isNull())
                        continue;
                    const SelectedColumn &column = columns[index];
                    if (column.kind == ColumnKind::DateTime && value.isInt())
                        value = localDateTimeOfSeconds(value.toInt());
                    else if (column.kind == ColumnKind::Boolean)
                        value = value.toInt() != 0;
                    const QString &metric = column.metric;
                    if (zones.miles && value.isDouble()) {
                        if (metric == QLatin1String("speed_average") || metric == QLatin1String("speed_max"))
                            value = value.toDouble() * 0.621371;
                        else if (metric == QLatin1String("distance"))
                            value = value.toDouble() / 1000.0 * 0.621371;
                        else if (metric == QLatin1String("pace_average"))
                            value = value.toDouble() * 1.60934;
                    }
                    if (prefix.repeatedKey[index])
                        out.insert(keys[index], std::move(value));
                    else
                        put(keys[index], std::move(value));
                }
                if (combineAsRead) {
                    if (const DeviceValues *device = deviceOf(session)) {
                        put(deviceName, Value(device->name));
                        put(deviceModel, Value(device->model));
                        put(deviceManufacturer, Value(device->manufacturer));
                    }
                    put(trailKey, Value(noTrail));
                    put(domainTypeKey, Value(trainingDomain));
                    if (overwrite)
                        out.truncate(written);
                    days.add(std::move(reading));
                    continue;
                }
                result.emplace_back(std::move(out));
                sessions.push_back(session);
            }
        }
        if (combineAsRead)
            return days.take();
        if (sessions.empty())
            return result;

        // The session ids are the table's key, so each comes once.
        const QStringList sessionIds(sessionIdTexts.begin(), sessionIdTexts.end());

        QHash<QString, SampleStore> samples;
        if (needSamples) {
            QStringList sampleColumns{QStringLiteral("session_id")};
            if (needSpeed)
                sampleColumns << QStringLiteral("speed_samples");
            if (needHr)
                sampleColumns << QStringLiteral("hr_samples");
            if (needPositions)
                sampleColumns << QStringLiteral("position_samples");
            forIdChunks(sessionIds, [&](const QStringList &chunk) {
                ValueList values;
                for (const QString &id : chunk)
                    values.emplace_back(id);
                for (const ValueMap &lap :
                     c.query(QStringLiteral("SELECT ") + sampleColumns.join(QStringLiteral(", ")) +
                                 QStringLiteral(" FROM training_session_laps WHERE session_id IN (") +
                                 placeholders(chunk.size()) + QLatin1Char(')'),
                             values))
                    readLapSamples(lap, needSpeed, needHr, needPositions,
                                   samples[lap.value(QStringLiteral("session_id")).toQString()]);
            });
        }

        for (size_t row = 0; row < sessions.size(); ++row) {
            const Session &session = sessions[row];
            // The row's map is this list's alone: changed in place.
            ValueMap &out = result[row].asMap();
            const QString &prefix = prefixes[session.prefix].text;
            if (const DeviceValues *device = deviceOf(session)) {
                // No column's key is without the integration's prefix: these are new.
                out.append(deviceName, device->name);
                out.append(deviceModel, device->model);
                out.append(deviceManufacturer, device->manufacturer);
            }
            Value trail = noTrail;
            const auto store = needSamples ? samples.find(sessionIdTexts[row]) : samples.end();
            if (store != samples.end()) {
                if (needHr && store->hasHr) {
                    const std::vector<qint64> seconds =
                        calculateHrZoneDurations(store->hr, zones.heartRateZones);
                    for (size_t n = 0; n < seconds.size(); ++n)
                        out.insert(prefix + QStringLiteral("hr_zone_%1").arg(n + 1), seconds[n]);
                }
                if (needSpeed && store->hasSpeed) {
                    if (needPaceMax) {
                        // The slowest pace of the stored speeds (km/h), in minutes a kilometre, or a
                        // mile for an athlete who counts in miles, as pace_average is.
                        double paceMax = 0.0;
                        for (const Value &s : store->speed) {
                            const double speed = s["value"].toDouble();
                            if (speed > 0 && 60.0 / speed > paceMax)
                                paceMax = 60.0 / speed;
                        }
                        out.insert(prefix + QStringLiteral("pace_max"),
                                   zones.miles ? paceMax * 1.60934 : paceMax);
                    }
                    if (!session.ride) {
                        const std::vector<qint64> seconds =
                            calculatePaceZoneDurations(store->speed, zones.paceZones, zones.miles);
                        for (size_t n = 0; n < seconds.size(); ++n)
                            out.insert(prefix + QStringLiteral("pace_zone_%1").arg(n + 1), seconds[n]);
                    }
                }
                if (needPositions && store->hasPositions) {
                    ValueList list;
                    for (const CrumbTrailLocation &p :
                         createCrumbTrailLocationsFromParsedSamples(store->positions))
                        list.push_back(Value::map({{"lat", p.lat}, {"lng", p.lng}, {"time", p.time}}));
                    trail = Value(std::move(list));
                }
            }
            out.append(trailKey, std::move(trail));
            out.append(domainTypeKey, trainingDomain);
        }
        if (combinePerDay)
            return combineRowsPerDay(std::move(result));
        return result;
    });
}

} // namespace zavoriz
