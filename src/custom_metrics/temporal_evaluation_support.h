#pragma once

#include "core/custom_metric.h"
#include "core/custom_zavoriz_script.h"
#include "core/value.h"
#include "core/zavoriz_variable_string.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/util.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <exception>
#include <optional>
#include <vector>

// What the files of TemporalCustomMetricEvaluator share (temporal_custom_metric_evaluator.cpp,
// temporal_session_script_evaluation.cpp, temporal_date_evaluation.cpp); nothing else includes it.
namespace zavoriz::temporal_evaluation {

inline Logger temporalLog()
{
    return getLogger(QStringLiteral("TemporalCustomMetricEvaluator"));
}

inline constexpr qint64 secondsPerDay = 24 * 60 * 60;

inline QString fromStd(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// The local calendar date of a row, when it has one.
inline std::optional<QDate> calendarDateOf(const ValueMap &row)
{
    return getSuitableDateFromDataPoint(row);
}

inline QDateTime localMidnight(const QDate &date)
{
    return QDateTime(date, QTime(0, 0), Qt::LocalTime);
}

inline const CustomZavorizScript *findScript(const QList<CustomZavorizScript> &scripts,
                                             const std::optional<QString> &id)
{
    if (!id)
        return nullptr;
    for (const CustomZavorizScript &s : scripts)
        if (s.id == *id)
            return &s;
    return nullptr;
}

inline const CustomMetric *findMetric(const QList<CustomMetric> &metrics, const QString &name)
{
    for (const CustomMetric &m : metrics)
        if (m.name == name)
            return &m;
    return nullptr;
}

inline QString withoutCustomPrefix(const QString &name)
{
    return name.startsWith(QLatin1String("custom.")) ? name.mid(7) : name;
}

// The used metrics that are variable strings, parsed; the others are logged and left out.
inline std::vector<ZavorizVariableString> parseUsedMetrics(const QStringList &entries)
{
    std::vector<ZavorizVariableString> out;
    for (const QString &entry : entries) {
        if (std::optional<ZavorizVariableString> parsed = ZavorizVariableString::tryFromString(entry))
            out.push_back(*parsed);
        else
            temporalLog().warning(QStringLiteral("Could not parse variable string: ") + entry);
    }
    return out;
}

inline QStringList distinct(const QStringList &list)
{
    QStringList out;
    for (const QString &s : list)
        if (!out.contains(s))
            out.append(s);
    return out;
}

// Copies the script's result variables (and the metric's own name, for the variable its
// expression names) from a result map into `target`.
inline void storeResultVariables(const CustomMetric &metric, const CustomZavorizScript &script,
                                 const ValueMap &result, ValueMap &target)
{
    for (const ZavorizQuerableMetric &v : script.resultQuerableVariables) {
        const Value *value = result.find(v.variable);
        if (!value)
            continue;
        target.insert(v.variable, *value);
        if (metric.name.startsWith(QLatin1String("custom.")) && !metric.expression.isEmpty() &&
            metric.expression == v.variable)
            target.insert(metric.name, *value);
    }
}

inline QThreadPool &temporalPool()
{
    // Its own pool: an evaluation waits for history queries, which must not wait for it.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

} // namespace zavoriz::temporal_evaluation
