#pragma once

#include "core/custom_zavoriz_script.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

namespace zavoriz {

// The outcome of a change to the stored scripts; error is empty on success.
struct CustomScriptStoreResult {
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Where user scripts are kept. The registry holds one for the process (created at its first
// lookup); callers use it from the UI thread. Futures never fail: failures are in their value.
class AbstractCustomScriptRepository : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The stored scripts in stored order; empty when there are none or the file is unreadable.
    virtual QFuture<QList<CustomZavorizScript>> getScripts() = 0;
    // Creates or replaces the script of that name, and its custom metrics.
    virtual QFuture<CustomScriptStoreResult>
    saveScript(const QString &name, const QString &script, ScriptType scriptType,
               const QStringList &usedMetrics,
               const QList<ZavorizQuerableMetric> &resultQuerableVariables) = 0;
    // Removes the script of that id and its custom metrics.
    virtual QFuture<CustomScriptStoreResult> deleteScript(const QString &id) = 0;

signals:
    // The whole list, after every save and delete.
    void scriptsChanged(const QList<CustomZavorizScript> &scripts);
    // The error of that stream: after a save or delete the stored list exists but could not be
    // read back (another program wrote over the file), so no list can be given.
    void scriptsUnreadable(const QString &error);
};

} // namespace zavoriz
