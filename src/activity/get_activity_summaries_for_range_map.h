#pragma once

#include "core/value.h"

#include <QFuture>
#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>

#include <optional>

namespace zavoriz {

class ZavorizDatabase;

// One entry of the vocabulary that ties activity metric names to table columns.
struct ActivityVariableColumn {
    QString metric;
    QString column;       // the generic column name
    QString type;         // "date-time", "text", "integer" or "real"
    QString integration;  // "all", "oura", "polar" or "garmin"
    QString ouraColumn;   // empty where the entry has no key of its own
    QString polarColumn;
    QString garminColumn;

    // The integration's own column name, else the generic one.
    QString columnFor(const QString &integrationName) const;
};

// The 32 entries, in their fixed order.
const std::vector<ActivityVariableColumn> &activityVariableToColumnMap();

// What one activity query selects: per integration the columns (first-insertion order, no
// repeats; the identity columns first) and whether the sample texts are read.
struct ActivityQueryPlan {
    QStringList ouraColumns{QStringLiteral("id"), QStringLiteral("day")};
    QStringList polarColumns{QStringLiteral("id"), QStringLiteral("date")};
    QStringList garminColumns{QStringLiteral("summary_id"), QStringLiteral("day")};
    bool ouraSamples = false;
    bool polarSamples = false;
    // The day's heart-rate series ("<integration>.activity.hr_samples") of each integration.
    bool ouraHeartRate = false;
    bool polarHeartRate = false;
    bool garminHeartRate = false;
    // Garmin columns asked for by the metric catalogue's own names: column -> metric.
    QList<QPair<QString, QString>> garminCatalogueNames;
};

// The columns the variables need; without variables the default summary columns. A metric whose
// column an integration's table lacks adds nothing for that integration. Beside the vocabulary,
// a metric that is the name of a column of an integration's table selects that column, and the
// Garmin names of the metric catalogue ("garmin.activity.hr_resting", "...stress_average")
// select their columns and are answered under those names.
ActivityQueryPlan planActivityQuery(const std::optional<QStringList> &variables, bool getSamples);

// "    SELECT <columns>\n    FROM <table>\n    WHERE <day> BETWEEN ? AND ?\n    ORDER BY <day>\n    ".
QString activitySelectiveStatement(const QString &table, const QString &dayColumn, const QStringList &columns);

// The activity domain of [start, end + 24 h] as query rows, one per stored row:
// "<integration>.activity.<metric>" for every selected non-null column, then "domainType". Oura
// rows, then Polar, then Garmin (read only when named; default integrations "oura" and "polar").
// An integration whose hr_samples are asked for adds one row per day that has heart-rate samples:
// "<integration>.activity.date" (local midnight), "<integration>.activity.hr_samples" (a list of
// {"time", "<integration>.activity.hr_samples"}) and "domainType". A failing integration is
// logged and gives no rows; the others still come.
QFuture<ValueList> getActivitySummariesForRangeMap(ZavorizDatabase &database, const QDateTime &start,
                                                   const QDateTime &end, bool getSamples = true,
                                                   const std::optional<QStringList> &integrations = std::nullopt,
                                                   const std::optional<QStringList> &variables = std::nullopt);

}  // namespace zavoriz
