#include "integrations/apple_health/apple_health_sync_service.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "integrations/apple_health/apple_health_last_sync.h"
#include "platform/preferences_store.h"
#include "settings/iso_date_time.h"
#include "training/apple_health/apple_health_workout_processor.h"
#include "utils/future_chain.h"
#include "utils/logging/error_report.h"
#include "utils/logging/zavoriz_logger.h"

#include <QSet>

#include <algorithm>
#include <map>

namespace zavoriz {

namespace {

Logger appleHealthSyncLog()
{
    return getLogger(QStringLiteral("apple_health"));
}

const QStringList &sleepTypes()
{
    static const QStringList types = {QStringLiteral("SLEEP_ASLEEP"), QStringLiteral("SLEEP_AWAKE"),
                                      QStringLiteral("SLEEP_DEEP"),   QStringLiteral("SLEEP_LIGHT"),
                                      QStringLiteral("SLEEP_REM"),    QStringLiteral("SLEEP_IN_BED")};
    return types;
}

const QStringList &activityTypes()
{
    static const QStringList types = {QStringLiteral("STEPS"),
                                      QStringLiteral("ACTIVE_ENERGY_BURNED"),
                                      QStringLiteral("BASAL_ENERGY_BURNED"),
                                      QStringLiteral("DISTANCE_WALKING_RUNNING"),
                                      QStringLiteral("FLIGHTS_CLIMBED"),
                                      QStringLiteral("EXERCISE_TIME")};
    return types;
}

const QStringList &vitalsTypes()
{
    static const QStringList types = {QStringLiteral("HEART_RATE"), QStringLiteral("RESTING_HEART_RATE"),
                                      QStringLiteral("HEART_RATE_VARIABILITY_SDNN"),
                                      QStringLiteral("RESPIRATORY_RATE"), QStringLiteral("BLOOD_OXYGEN")};
    return types;
}

// The words of one per-kind step's log lines.
struct SaveWords {
    int batchSize;
    const char *batch;    // "Failed to save <batch> batch <n>"
    const char *record;   // "Failed to save individual <record> record <id>"
    const char *saved;    // "Successfully saved <n> of <r> <saved>"
    const char *kind;     // "Failed to process <kind> data"
};

constexpr SaveWords vitalsWords{50, "vitals", "vital", "vital measurements", "vitals"};
constexpr SaveWords workoutWords{50, "workout", "workout", "workouts", "workout"};
constexpr SaveWords activityWords{25, "activities", "activity", "activity records", "activity"};
constexpr SaveWords sleepWords{20, "sleep", "sleep", "sleep sessions", "sleep"};

template <typename Row>
QString companionId(const Companion<Row> &companion)
{
    const int index = tableOf<Row>().indexOfMember(&Row::id);
    const auto &values = companion.slotValues();
    return index >= 0 && values[size_t(index)] ? values[size_t(index)]->toQString() : QString();
}

// Inserts rows with insert-or-replace through one prepared statement per set of present
// columns. Each row is checked first; an invalid one throws the table's invalid-data error.
template <typename Row>
class BatchInserter {
public:
    explicit BatchInserter(Connection &connection) : m_connection(connection) {}

    void insert(const Companion<Row> &row)
    {
        const Table<Row> &table = tableOf<Row>();
        const ValueMap columns = row.toColumns();
        const std::vector<IntegrityFailure> failures = table.validateColumns(columns, true);
        if (!failures.empty())
            refuseInvalid(table, row.toString(), failures);   // the message is built only then
        QString signature;
        ValueList values;
        values.reserve(columns.size());
        for (const auto &[name, value] : columns) {
            signature += name + QLatin1Char(',');
            values.push_back(value);
        }
        auto it = m_statements.find(signature);
        if (it == m_statements.end()) {
            QStringList names;
            QStringList marks;
            for (const auto &[name, value] : columns) {
                names << QLatin1Char('"') + name + QLatin1Char('"');
                marks << QStringLiteral("?");
            }
            const QString sql = QStringLiteral("INSERT OR REPLACE INTO \"%1\" (%2) VALUES (%3)")
                                    .arg(table.actualTableName(), names.join(QStringLiteral(", ")),
                                         marks.join(QStringLiteral(", ")));
            it = m_statements.emplace(signature, std::make_unique<Statement>(m_connection.prepare(sql))).first;
        }
        Statement &statement = *it->second;
        statement.reset();
        statement.bindAll(values);
        statement.step();
    }

private:
    Connection &m_connection;
    std::map<QString, std::unique_ptr<Statement>> m_statements;
};

// Saves a group's rows on the writer in one transaction, each batch under a savepoint of its
// own: a batch that fails is rolled back alone and its rows are saved again one at a time, each
// as an upsert (a failing row is logged and skipped). One call to the writer and one commit per
// group keeps the import from waiting on a disk flush per batch. Gives the rows saved.
template <typename Row>
QFuture<int> saveInBatches(ZavorizDatabase &database, std::shared_ptr<const std::vector<Companion<Row>>> rows,
                           const SaveWords &words)
{
    return database.transaction<int>([rows, words](Connection &c) {
        BatchInserter<Row> inserter(c);
        const size_t size = rows->size();
        const size_t batchSize = size_t(words.batchSize);
        int saved = 0;
        int number = 0;
        for (size_t begin = 0; begin < size; begin += batchSize) {
            const size_t end = std::min(size, begin + batchSize);
            ++number;
            c.execute(QStringLiteral("SAVEPOINT apple_health_batch"));
            try {
                for (size_t i = begin; i < end; ++i)
                    inserter.insert((*rows)[i]);
                c.execute(QStringLiteral("RELEASE apple_health_batch"));
                saved += int(end - begin);
                continue;
            } catch (...) {
                appleHealthSyncLog().error(QStringLiteral("AppleHealthSyncService: Failed to save %1 batch %2: %3")
                                               .arg(QLatin1String(words.batch))
                                               .arg(number)
                                               .arg(describeError(std::current_exception())));
                c.execute(QStringLiteral("ROLLBACK TO apple_health_batch"));
                c.execute(QStringLiteral("RELEASE apple_health_batch"));
            }
            for (size_t i = begin; i < end; ++i) {
                try {
                    upsert(c, tableOf<Row>(), (*rows)[i]);
                    ++saved;
                } catch (...) {
                    appleHealthSyncLog().error(
                        QStringLiteral("AppleHealthSyncService: Failed to save individual %1 record %2: %3")
                            .arg(QLatin1String(words.record), companionId((*rows)[i]),
                                 describeError(std::current_exception())));
                }
            }
        }
        return saved;
    });
}

template <typename Row>
QFuture<AppleHealthSaveCount> makeAndSave(
    ZavorizDatabase &database,
    const std::function<std::vector<Companion<Row>>(const std::vector<HealthDataPoint> &)> &processor,
    std::vector<HealthDataPoint> points, const SaveWords &words)
{
    auto count = std::make_shared<AppleHealthSaveCount>();
    auto rows = std::make_shared<std::vector<Companion<Row>>>();
    const auto processorCopy = processor;
    return runInBackground<std::vector<Companion<Row>>>([processorCopy, points = std::move(points), words] {
               if (!processorCopy)
                   throw std::runtime_error(std::string("no processor of ") + words.kind + " data");
               return processorCopy(points);
           })
        .then(uiThread(),
              [&database, count, rows, words](std::vector<Companion<Row>> made) {
                  *rows = std::move(made);
                  count->rows = int(rows->size());
                  std::shared_ptr<const std::vector<Companion<Row>>> shared = rows;
                  return saveInBatches<Row>(database, shared, words).then(uiThread(), [count](int saved) {
                      count->saved = saved;
                  });
              })
        .unwrap()
        .then(uiThread(),
              [count, words] {
                  appleHealthSyncLog().info(QStringLiteral("AppleHealthSyncService: Successfully saved %1 of %2 %3")
                                                .arg(count->saved)
                                                .arg(count->rows)
                                                .arg(QLatin1String(words.saved)));
                  count->complete = count->saved == count->rows;
                  return *count;
              })
        .onFailed(uiThread(), [words] {
            appleHealthSyncLog().error(QStringLiteral("AppleHealthSyncService: Failed to process %1 data: %2")
                                           .arg(QLatin1String(words.kind), describeError(std::current_exception())));
            return AppleHealthSaveCount{0, 0, false};
        });
}

// The checked, de-duplicated groups of one read, split as the import walks them: one sleep
// list, one activity list, then every other group.
struct PreparedPoints {
    std::vector<HealthDataPoint> sleep;
    std::vector<HealthDataPoint> activity;
    std::vector<HealthDataPointGroup> others;
};

PreparedPoints prepare(std::vector<HealthDataPoint> points)
{
    PreparedPoints prepared;
    std::vector<HealthDataPointGroup> groups = AppleHealthDataProcessor::groupDataPointsByType(
        AppleHealthDataProcessor::removeDuplicates(AppleHealthDataProcessor::validateDataPoints(std::move(points))));
    for (HealthDataPointGroup &group : groups) {
        std::vector<HealthDataPoint> *into = nullptr;
        if (isAppleHealthSleepType(group.first))
            into = &prepared.sleep;
        else if (isAppleHealthActivityType(group.first))
            into = &prepared.activity;
        if (into)
            std::move(group.second.begin(), group.second.end(), std::back_inserter(*into));
        else
            prepared.others.push_back(std::move(group));
    }
    return prepared;
}

struct ImportState {
    PreparedPoints points;
    bool complete = true;
};

}  // namespace

AppleHealthProcessors AppleHealthProcessors::withWorkouts()
{
    AppleHealthProcessors processors;
    processors.workouts = [](const std::vector<HealthDataPoint> &points) {
        std::vector<AppleHealthWorkoutsCompanion> rows;
        for (const AppleHealthWorkout &row : AppleHealthWorkoutProcessor::processWorkoutData(points))
            rows.push_back(AppleHealthWorkoutsCompanion::insert(row));
        return rows;
    };
    return processors;
}

bool isAppleHealthSleepType(const QString &type)
{
    return sleepTypes().contains(type);
}

bool isAppleHealthActivityType(const QString &type)
{
    return activityTypes().contains(type);
}

bool isAppleHealthVitalsType(const QString &type)
{
    return vitalsTypes().contains(type);
}

const QStringList &defaultAppleHealthDataTypes()
{
    static const QStringList types = [] {
        QStringList list = sleepTypes();
        list << QStringLiteral("WORKOUT") << vitalsTypes();
        for (const QString &type : activityTypes()) {
            if (type != QLatin1String("EXERCISE_TIME"))
                list << type;
        }
        return list;
    }();
    return types;
}

QStringList appleHealthDataTypes(const PreferencesStore &preferences)
{
    const std::optional<QString> stored = preferences.string(QStringLiteral("apple_health_selected_data_types"));
    if (!stored)
        return defaultAppleHealthDataTypes();
    QString error;
    const std::optional<Value> parsed = Value::parseJson(stored->toUtf8(), &error);
    const auto useDefaults = [](const QString &why) {
        appleHealthSyncLog().warning(QStringLiteral("Failed to load user-selected data types, using defaults: ") + why);
        return defaultAppleHealthDataTypes();
    };
    if (!parsed)
        return useDefaults(error);
    if (!parsed->isList())
        return useDefaults(QStringLiteral("the selection is not a list: ") + *stored);
    QStringList types;
    for (const Value &name : parsed->asList()) {
        if (!name.isString())
            return useDefaults(QStringLiteral("a data type is not a text: ") + name.toString());
        if (HealthKitBridge::dataTypeNames().contains(name.toQString()))
            types << name.toQString();
        else
            appleHealthSyncLog().warning(QStringLiteral("Unknown health data type: ") + name.toQString());
    }
    return types;
}

AppleHealthSyncService::AppleHealthSyncService(ZavorizDatabase &database, std::unique_ptr<HealthKitBridge> bridge,
                                               PreferencesStore &preferences, AppleHealthProcessors processors)
    : m_database(database), m_bridge(std::move(bridge)), m_preferences(preferences),
      m_processors(std::move(processors)),
      m_listener(std::make_shared<std::function<void(const AppleHealthSyncProgress &)>>())
{
}

AppleHealthSyncService::~AppleHealthSyncService() = default;

std::optional<QDateTime> AppleHealthSyncService::getLastSyncDate() const
{
    return readAppleHealthLastSync(m_preferences);
}

void AppleHealthSyncService::updateLastSyncDate(const QDateTime &time)
{
    writeAppleHealthLastSync(m_preferences, time);
}

void AppleHealthSyncService::setProgressListener(std::function<void(const AppleHealthSyncProgress &)> listener)
{
    if (!m_disposed)
        *m_listener = std::move(listener);
}

void AppleHealthSyncService::dispose()
{
    m_disposed = true;
    *m_listener = {};
}

void AppleHealthSyncService::emitProgress(const AppleHealthSyncProgress &event)
{
    if (!m_disposed && *m_listener)
        (*m_listener)(event);
}

QFuture<AppleHealthSaveCount> AppleHealthSyncService::processVitalsData(std::vector<HealthDataPoint> points)
{
    return makeAndSave<AppleHealthVital>(m_database, m_processors.vitals, std::move(points), vitalsWords);
}

QFuture<AppleHealthSaveCount> AppleHealthSyncService::processWorkoutData(std::vector<HealthDataPoint> points)
{
    return makeAndSave<AppleHealthWorkout>(m_database, m_processors.workouts, std::move(points), workoutWords);
}

QFuture<AppleHealthSaveCount> AppleHealthSyncService::processActivityData(std::vector<HealthDataPoint> points)
{
    return makeAndSave<AppleHealthActivity>(m_database, m_processors.activities, std::move(points), activityWords);
}

QFuture<AppleHealthSaveCount> AppleHealthSyncService::processSleepData(std::vector<HealthDataPoint> points)
{
    return makeAndSave<AppleHealthSleep>(m_database, m_processors.sleep, std::move(points), sleepWords);
}

QFuture<AppleHealthSaveCount> AppleHealthSyncService::processDataType(const QString &type,
                                                                      std::vector<HealthDataPoint> points)
{
    if (points.empty())
        return readyFuture(AppleHealthSaveCount{});
    QFuture<AppleHealthSaveCount> step;
    if (isAppleHealthSleepType(type)) {
        step = processSleepData(std::move(points));
    } else if (type == QLatin1String("WORKOUT")) {
        step = processWorkoutData(std::move(points));
    } else if (isAppleHealthVitalsType(type)) {
        step = processVitalsData(std::move(points));
    } else if (isAppleHealthActivityType(type)) {
        step = processActivityData(std::move(points));
    } else {
        appleHealthSyncLog().warning(QStringLiteral("AppleHealthSyncService: Unknown data type: ") + type);
        return readyFuture(AppleHealthSaveCount{});
    }
    return step.onFailed(uiThread(), [type] {
        appleHealthSyncLog().error(QStringLiteral("AppleHealthSyncService: Failed to process data type %1: %2")
                                       .arg(type, describeError(std::current_exception())));
        return AppleHealthSaveCount{0, 0, false};
    });
}

QFuture<void> AppleHealthSyncService::syncAppleHealthData(const QStringList &types, const QDateTime &start,
                                                          const QDateTime &end)
{
    appleHealthSyncLog().info(QStringLiteral("AppleHealthSyncService: Starting Apple Health sync from %1 to %2")
                                  .arg(formatIsoDateTime(start), formatIsoDateTime(end)));
    emitProgress({});
    auto state = std::make_shared<ImportState>();
    auto listener = m_listener;
    emitProgress({});
    QFuture<std::vector<HealthDataPoint>> read = types.isEmpty() ? readyFuture(std::vector<HealthDataPoint>{})
                                                                 : m_bridge->getHealthDataFromTypes(types, start, end);
    return read
        .then(uiThread(),
              [this](std::vector<HealthDataPoint> points) {
                  appleHealthSyncLog().info(
                      QStringLiteral("AppleHealthSyncService: Fetched %1 total data points").arg(points.size()));
                  emitProgress({});
                  return runInBackground<PreparedPoints>(
                      [points = std::move(points)]() mutable { return prepare(std::move(points)); });
              })
        .unwrap()
        .then(uiThread(),
              [this, state](PreparedPoints prepared) {
                  state->points = std::move(prepared);
                  emitProgress({});
                  if (state->points.sleep.empty())
                      return readyFuture(AppleHealthSaveCount{});
                  const size_t n = state->points.sleep.size();
                  return processSleepData(std::move(state->points.sleep))
                      .then(uiThread(), [n](AppleHealthSaveCount count) {
                          appleHealthSyncLog().info(
                              QStringLiteral("AppleHealthSyncService: Processed %1 sleep sessions from %2 data points")
                                  .arg(count.saved)
                                  .arg(n));
                          return count;
                      });
              })
        .unwrap()
        .then(uiThread(),
              [this, state](AppleHealthSaveCount sleep) {
                  state->complete = state->complete && sleep.complete;
                  emitProgress({});
                  if (state->points.activity.empty())
                      return readyFuture(AppleHealthSaveCount{});
                  const size_t n = state->points.activity.size();
                  return processActivityData(std::move(state->points.activity))
                      .then(uiThread(), [n](AppleHealthSaveCount count) {
                          appleHealthSyncLog().info(
                              QStringLiteral("AppleHealthSyncService: Processed %1 activity records from %2 data points")
                                  .arg(count.saved)
                                  .arg(n));
                          return count;
                      });
              })
        .unwrap()
        .then(uiThread(),
              [this, state](AppleHealthSaveCount activity) {
                  state->complete = state->complete && activity.complete;
                  return forEachInTurn(int(state->points.others.size()), [this, state](int index) {
                      emitProgress({});
                      HealthDataPointGroup &group = state->points.others[size_t(index)];
                      const QString type = group.first;
                      return processDataType(type, std::move(group.second))
                          .then(uiThread(), [state, type](AppleHealthSaveCount count) {
                              state->complete = state->complete && count.complete;
                              appleHealthSyncLog().info(
                                  QStringLiteral("AppleHealthSyncService: Processed %1 %2 records").arg(count.saved).arg(type));
                          });
                  });
              })
        .unwrap()
        .then(uiThread(),
              [this, state] {
                  if (state->complete) {
                      updateLastSyncDate(QDateTime::currentDateTime());
                  } else {
                      appleHealthSyncLog().warning(QStringLiteral(
                          "AppleHealthSyncService: Some rows were not saved; the last import time stays where it was"));
                  }
                  emitProgress({});
                  appleHealthSyncLog().info(QStringLiteral("AppleHealthSyncService: Apple Health sync completed"));
              })
        .onFailed(uiThread(), [listener] {
            const std::exception_ptr error = std::current_exception();
            const QString text = describeError(error);
            appleHealthSyncLog().error(QStringLiteral("AppleHealthSyncService: Apple Health sync failed: ") + text);
            if (*listener)
                (*listener)(AppleHealthSyncProgress{text});
            std::rethrow_exception(error);
        });
}

}  // namespace zavoriz
