#pragma once

#include "core/value.h"
#include "core/zavoriz_querable_metric.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zavoriz {

// What a user script computes: values of one training session, or values per day over a
// window of daily rows. Declared order is the stored order.
enum class ScriptType { Session, Date };

QString scriptTypeName(ScriptType type);            // "session", "date"
ScriptType scriptTypeFromName(const QString &name); // anything else reads as Session

// A stored user script: its Dart source, the metrics it reads and the variables it produces.
// `name` is also the name of the top-level function that is called.
struct CustomZavorizScript {
    QString id;
    QString name;
    QString script;
    QStringList usedMetrics;
    QList<ZavorizQuerableMetric> resultQuerableVariables; // the metrics it produces
    ScriptType scriptType = ScriptType::Session;

    // The stored object, keys in this order: "id", "name", "script", "scriptType",
    // "usedMetrics", "resultQuerableVariables".
    Value toMap() const;
    // "id", "name" and "script" must be texts; "scriptType" defaults to session; missing or
    // null lists are empty. Returns nullopt with *error set for a malformed object.
    static std::optional<CustomZavorizScript> fromMap(const Value &map, QString *error = nullptr);

    bool operator==(const CustomZavorizScript &) const = default;
};

// True when `name` can be put into a program as a Dart identifier (letters, digits, _ and $,
// not starting with a digit, not a reserved word).
bool isDartIdentifier(const QString &name);

} // namespace zavoriz

namespace zavoriz {

// The metrics a script reads: every key of a map index written with a quoted key (['k'] or
// ["k"]), left to right, without repeats, leaving out the script's own result variables.
QStringList scriptUsedMetrics(const QString &source,
                              const QList<ZavorizQuerableMetric> &resultVariables = {});

} // namespace zavoriz
