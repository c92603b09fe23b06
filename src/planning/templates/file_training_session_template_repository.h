#pragma once

#include "utils/uuid_generator.h"
#include "planning/templates/abstract_training_session_template_repository.h"

#include <QByteArray>

#include <functional>
#include <memory>

namespace zavoriz {

template <typename Record>
class JsonRecordStore;

// Keeps workout templates in "training_session_templates.json" (a compact JSON array) in the
// application directory, which is asked anew for each operation. See JsonRecordStore for the
// rules every change follows (serialised per file, atomic, an unreadable file kept unchanged).
class FileTrainingSessionTemplateRepository final : public AbstractTrainingSessionTemplateRepository {
    Q_OBJECT
public:
    using DirectoryProvider = std::function<QFuture<QString>()>;

    static constexpr const char *fileName = "training_session_templates.json";
    static DirectoryProvider appDirectory();   // getZavorizAppDirectory

    // Starts a first read whose list is published on templatesChanged.
    FileTrainingSessionTemplateRepository(DirectoryProvider directory, UuidGenerator uuids = {},
                                          QObject *parent = nullptr);
    explicit FileTrainingSessionTemplateRepository(const QString &directory, QObject *parent = nullptr);
    ~FileTrainingSessionTemplateRepository() override;

    QFuture<QList<TrainingSessionTemplate>> getTemplates() override;
    QFuture<TemplateStoreResult> saveTemplate(const TrainingSessionTemplate &t) override;
    QFuture<TemplateStoreResult> updateTemplate(const TrainingSessionTemplate &t) override;
    QFuture<TemplateStoreResult> deleteTemplate(const QString &id) override;

    // The file format, for tools and tests. decode() gives nullopt (with *error) for content
    // that cannot be read; empty text is an empty list.
    static QByteArray encode(const QList<TrainingSessionTemplate> &templates);
    static std::optional<QList<TrainingSessionTemplate>> decode(const QByteArray &text, QString *error = nullptr);

private:
    TrainingSessionTemplate prepareNew(TrainingSessionTemplate t) const;

    UuidGenerator m_uuids;
    std::unique_ptr<JsonRecordStore<TrainingSessionTemplate>> m_store;
};

}  // namespace zavoriz
