#pragma once

#include "core/metric_query_context.h"
#include "core/custom_script_evaluate_result.h"
#include "core/custom_zavoriz_script.h"
#include "settings_pages/custom_scripts/custom_script_editor_controller.h"

#include <QFuture>
#include <QObject>

namespace zavoriz {

class AbstractCustomMetricRepository;
class AbstractCustomScriptRepository;

// The actions of the custom-scripts settings page: a test run of the script as edited (which
// writes no store), saving and deleting through the script store. Call it from the UI thread.
class SettingsCustomScriptsPageController : public QObject {
    Q_OBJECT
public:
    // `history` is what test runs read; each run gets an evaluator of its own over it.
    SettingsCustomScriptsPageController(AbstractCustomScriptRepository *scripts, AbstractCustomMetricRepository *metrics,
                                        MetricQueryContext history, QObject *parent = nullptr);

    // Never fails: problems are the result's errors. A session script needs "selectedSession"
    // (the session's prefixed map); a date script "startDate" and "endDate" (date-times).
    QFuture<CustomScriptEvaluateResult> executeScript(const CustomZavorizScript &script, const ValueMap &parameters);
    // Fails with the store's error.
    QFuture<void> saveScript(const CustomZavorizScript &script);
    QFuture<void> deleteScript(const QString &id);
    // The newest stored sessions a session script can be tested on, newest first, as summaries
    // (id and label; no map, no samples); empty without a database or when it cannot be read.
    static constexpr int testSessionPageSize = 50;
    QFuture<QList<ScriptTestSession>> loadTestSessions();
    // The stored session's domain-prefixed map with its samples; none when it is not stored or
    // cannot be read.
    QFuture<std::optional<Value>> loadTestSession(const QString &id);
    AbstractCustomScriptRepository *scriptRepository() const { return m_scripts; }
    // The database of the stored sessions (test runs search it), or nullptr.
    ZavorizDatabase *database() const { return m_history.database; }
    // The editor's actions on this page.
    CustomScriptEditorHost editorHost();

private:
    AbstractCustomScriptRepository *m_scripts;
    AbstractCustomMetricRepository *m_metrics;
    MetricQueryContext m_history;
};

} // namespace zavoriz
