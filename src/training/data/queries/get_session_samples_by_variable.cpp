/*
 * Reads chosen lap sample columns and parses their text into time-to-value series, for one session
 * or for several. Both entry points first cut the request down to the known variables and answer
 * at once when nothing is left. The rest runs as a database read, which lays out one empty series
 * per variable and then fills them lap row by lap row. Variable i and series i belong together by
 * position, so the SQL, the empty layout and the filling must all work from the same reduced list.
 */
#include "training/data/queries/get_session_samples_by_variable.h"

#include "data/connection.h"
#include "data/database.h"
#include "training/data/queries/training_session_rows.h"
#include "training/model/sample_text.h"
#include "training/training_log.h"
#include "training/util/zone_calculator.h"

#include <QHash>

namespace zavoriz {

namespace {

QString columnOf(const QString &variable)
{
    static const QHash<QString, QString> columns{
        {QStringLiteral("hr"), QStringLiteral("hr_samples")},
        {QStringLiteral("speed"), QStringLiteral("speed_samples")},
        {QStringLiteral("power"), QStringLiteral("power_samples")},
        {QStringLiteral("cadence"), QStringLiteral("cadence_samples")},
        {QStringLiteral("altitude"), QStringLiteral("altitude_samples")},
        {QStringLiteral("distance"), QStringLiteral("distance_samples")}};
    // A name missing from the table gives an empty text, which requested() takes as the sign of an
    // unknown variable. Only the fixed names above can therefore end up in the SQL.
    return columns.value(variable);
}

// Keeps the caller's order and repeats: "hr" asked for twice gives two series filled from the same
// column.
QStringList requested(const QStringList &variables)
{
    QStringList out;
    for (const QString &v : variables)
        if (!columnOf(v).isEmpty())
            out << v;
    return out;
}

SessionSamples emptySeries(const QStringList &variables)
{
    SessionSamples out;
    for (const QString &v : variables)
        out.emplace_back(v, SampleSeries<Value>{});
    return out;
}

// Adds one lap row to `out`, which must come from emptySeries() with the same `variables`, as
// series are addressed by position. Rows must arrive in start order for a later lap to win at a
// repeated time.
void fill(const ValueMap &row, const QStringList &variables, SessionSamples &out,
          const QString &sessionForLog)
{
    for (size_t i = 0; i < size_t(variables.size()); ++i) {
        const QString text = row.value(columnOf(variables[qsizetype(i)])).toQString();
        if (text.isEmpty())
            continue;
        // For the text "a;120,b;3.5" the items are "a;120" and "b;3.5": the first value is kept as
        // the integer 120, the second, which does not read as an integer, as the real 3.5.
        for (QStringView item : QStringView(text).split(u',')) {
            if (item.isEmpty())
                continue;
            const QList<QStringView> parts = item.split(u';');
            // An item without exactly one semicolon is passed over without a log entry; only a
            // pair with an unreadable half is logged below.
            if (parts.size() != 2)
                continue;
            const std::optional<qint64> time = parseSampleMsecs(parts[0]);
            std::optional<Value> value;
            if (const std::optional<qint64> integer = parseSampleInteger(parts[1]))
                value = Value(*integer);
            else if (const std::optional<double> real = parseSampleReal(parts[1]))
                value = Value(*real);
            if (!time || !value) {
                training_log::error(
                    (sessionForLog.isEmpty()
                         ? QStringLiteral("Error parsing sample pair: ")
                         : QStringLiteral("Error parsing sample pair for session %1: ").arg(sessionForLog)) +
                    item.toString() + QStringLiteral(" - invalid time or number"));
                continue;
            }
            out[i].second.set(*time, *value);
        }
    }
}

// Expects a list already passed through requested(): an unknown variable would leave an empty name
// between two commas.
QString columnList(const QStringList &variables)
{
    QStringList columns;
    for (const QString &v : variables)
        columns << columnOf(v);
    return columns.join(QStringLiteral(", "));
}

} // namespace

QFuture<SessionSamples> getSessionSamplesByVariable(ZavorizDatabase &db, const QString &sessionId,
                                                    const QStringList &variables)
{
    const QStringList wanted = requested(variables);
    // With no column the SELECT list would end in a comma, so this return also keeps the statement
    // well formed.
    if (wanted.isEmpty())
        return QtFuture::makeReadyFuture(SessionSamples{});
    const QString sql =
        QStringLiteral("SELECT\nid,\n") + columnList(wanted) +
        QStringLiteral("\nFROM training_session_laps\nWHERE session_id = ?\nORDER BY start_time ASC");
    // Captured by value, since the read may run after this call has returned and the caller's
    // texts are gone.
    return db.read<SessionSamples>([=](Connection &c) {
        SessionSamples out = emptySeries(wanted);
        for (const ValueMap &row : c.query(sql, {sessionId}))
            fill(row, wanted, out, {});
        return out;
    });
}

QFuture<std::vector<std::pair<QString, SessionSamples>>>
getMultipleSessionsSamplesByVariable(ZavorizDatabase &db, const QStringList &sessionIds,
                                     const QStringList &variables)
{
    using Result = std::vector<std::pair<QString, SessionSamples>>;
    const QStringList wanted = requested(variables);
    if (sessionIds.isEmpty() || wanted.isEmpty())
        return QtFuture::makeReadyFuture(Result{});
    return db.read<Result>([=](Connection &c) {
        Result out;
        // Position of each id in `out`. Ids "a", "b", "a" give two entries, at 0 and 1, in the
        // order first given.
        QHash<QString, size_t> index;
        for (const QString &id : sessionIds) {
            if (index.contains(id))
                continue;
            index.insert(id, out.size());
            out.emplace_back(id, emptySeries(wanted));
        }
        forIdChunks(sessionIds, [&](const QStringList &chunk) {
            ValueList values;
            for (const QString &id : chunk)
                values.emplace_back(id);
            // The sort only keeps each session's laps in start order; the order of the sessions in
            // the result was already fixed by the loop above.
            const QString sql = QStringLiteral("SELECT\nid,\nsession_id,\n") + columnList(wanted) +
                                QStringLiteral("\nFROM training_session_laps\nWHERE session_id IN (") +
                                placeholders(chunk.size()) +
                                QStringLiteral(")\nORDER BY session_id, start_time ASC");
            for (const ValueMap &row : c.query(sql, values)) {
                // The IN list holds only ids entered in `index` above, so this lookup does not
                // fall back to the default position 0.
                const QString id = row.value(QStringLiteral("session_id")).toQString();
                fill(row, wanted, out[index.value(id)].second, id);
            }
        });
        training_log::debug(
            QStringLiteral("getMultipleSessionsSamplesByVariable result: %1").arg(out.size()));
        return out;
    });
}

} // namespace zavoriz
