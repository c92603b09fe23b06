/*
 * Answers script queries from a list held in memory, for tests that need a script repository but
 * no storage. Each call returns a future that has already finished, so callers need not wait.
 */
#pragma once

#include "core/abstract_custom_script_repository.h"

#include <QFuture>
#include <QList>

namespace zavoriz::testing_explorer {

// Scripts that are there for the asking: a fixed list, no changes; saves and deletes do nothing.
class FixedScripts final : public AbstractCustomScriptRepository {
public:
    explicit FixedScripts(QList<CustomZavorizScript> scripts) : m_scripts(std::move(scripts)) {}
    QFuture<QList<CustomZavorizScript>> getScripts() override { return QtFuture::makeReadyFuture(m_scripts); }
    QFuture<CustomScriptStoreResult> saveScript(const QString &, const QString &, ScriptType,
                                                const QStringList &,
                                                const QList<ZavorizQuerableMetric> &) override
    {
        // The arguments are dropped and a default-constructed result is returned, so a later
        // getScripts() still gives the list passed to the constructor.
        return QtFuture::makeReadyFuture(CustomScriptStoreResult{});
    }
    QFuture<CustomScriptStoreResult> deleteScript(const QString &) override
    {
        return QtFuture::makeReadyFuture(CustomScriptStoreResult{});
    }

private:
    QList<CustomZavorizScript> m_scripts;
};

} // namespace zavoriz::testing_explorer
