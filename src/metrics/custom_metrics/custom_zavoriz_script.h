#pragma once

#include "core/value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zavoriz {

// What a user script computes: values of one training session, or values per day over a
// window of daily rows. Declared order is the stored order.
enum class ScriptType { Session, Date };

QString scriptTypeName(ScriptType type);               // "session", "date"
ScriptType scriptTypeFromName(const QString &name);    // anything else reads as Session

// A result variable that a script produces, queryable like any metric.
struct ScriptResultVariable {
    QString variable;   // the full variable string, custom.<name>
    QString description;
    bool isIntraDay = false;
    bool isCategorizable = false;

    // {"variable", "description", "isIntraDay", "isCategorizable"}, in this order.
    Value toMap() const;
    // All four keys are required; nullopt with *error set otherwise.
    static std::optional<ScriptResultVariable> fromMap(const Value &map, QString *error = nullptr);

    bool operator==(const ScriptResultVariable &) const = default;
};

// A stored user script: its Dart source, the metrics it reads and the variables it produces.
// `name` is also the name of the top-level function that is called.
struct CustomZavorizScript {
    QString id;
    QString name;
    QString script;
    QStringList usedMetrics;
    QList<ScriptResultVariable> resultQuerableVariables;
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

}  // namespace zavoriz
