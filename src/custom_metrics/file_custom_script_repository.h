#pragma once

#include "core/abstract_custom_script_repository.h"

#include <functional>
#include <memory>

namespace zavoriz {

class AbstractCustomMetricRepository;

// Keeps user scripts in "custom_scripts.json" (a compact JSON array) in the application
// directory, and the script-type custom metrics in step with them. Changes run one at a time
// in the order asked for, on a thread of its own, so overlapping changes are all kept; the file
// is replaced atomically. A file that exists but cannot be read is never overwritten: reads give
// an empty list (logged), changes fail naming the file, and a file spoiled while a change ran is
// published as `scriptsUnreadable`. Owned by the registry; the metric
// repository must outlive it.
class FileCustomScriptRepository final : public AbstractCustomScriptRepository {
    Q_OBJECT
public:
    // Gives the application directory; asked anew for each operation, waited for off the UI thread.
    using DirectoryProvider = std::function<QFuture<QString>()>;

    static constexpr const char *fileName = "custom_scripts.json";
    static DirectoryProvider appDirectory(); // getZavorizAppDirectory

    FileCustomScriptRepository(AbstractCustomMetricRepository &metrics, DirectoryProvider directory,
                               QObject *parent = nullptr);
    FileCustomScriptRepository(AbstractCustomMetricRepository &metrics, const QString &directory,
                               QObject *parent = nullptr);
    ~FileCustomScriptRepository() override;

    QFuture<QList<CustomZavorizScript>> getScripts() override;
    QFuture<CustomScriptStoreResult>
    saveScript(const QString &name, const QString &script, ScriptType scriptType,
               const QStringList &usedMetrics,
               const QList<ZavorizQuerableMetric> &resultQuerableVariables) override;
    QFuture<CustomScriptStoreResult> deleteScript(const QString &id) override;

    // The file format, for tools and tests.
    struct Load {
        QList<CustomZavorizScript> scripts;
        QString error; // set when stored data exists but cannot be read
        bool ok() const { return error.isEmpty(); }
    };
    static QByteArray encode(const QList<CustomZavorizScript> &scripts);
    static Load decode(const QByteArray &text);

private:
    template <typename T, typename Work> QFuture<T> enqueue(Work work);
    void removeScriptMetrics(const QString &scriptId); // on the queue's thread
    // Reads the file back and gives its list, or the error, to those following the store.
    void publish(const QString &path);
    void createScriptMetrics(const CustomZavorizScript &script);

    struct Queue;

    AbstractCustomMetricRepository &m_metrics;
    DirectoryProvider m_directory;
    std::unique_ptr<Queue> m_queue;
};

} // namespace zavoriz
