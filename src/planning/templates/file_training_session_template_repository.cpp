/*
 * Passes every template operation to a JsonRecordStore, which does the file work, and adds the ids
 * and dates around it. Saving runs the record through prepareNew, updating stamps a modification
 * date or falls back to prepareNew, while reading and deleting go straight through. The store
 * reports changes through a callback that becomes the templatesChanged signal, so the destructor
 * has to drain the store before this object goes away.
 */
#include "planning/templates/file_training_session_template_repository.h"

#include "planning/json_record_store.h"
#include "settings/settings_repository.h"

namespace zavoriz {

FileTrainingSessionTemplateRepository::DirectoryProvider FileTrainingSessionTemplateRepository::appDirectory()
{
    return [] { return getZavorizAppDirectory(); };
}

FileTrainingSessionTemplateRepository::FileTrainingSessionTemplateRepository(DirectoryProvider directory,
                                                                             UuidGenerator uuids, QObject *parent)
    : AbstractTrainingSessionTemplateRepository(parent), m_uuids(uuids),
      m_store(std::make_unique<JsonRecordStore<TrainingSessionTemplate>>(
          QString::fromLatin1(fileName), std::move(directory), QStringLiteral("TemplateStore"),
          [this](const QList<TrainingSessionTemplate> &templates) { emit templatesChanged(templates); }))
{
    m_store->publishCurrent();
}

FileTrainingSessionTemplateRepository::FileTrainingSessionTemplateRepository(const QString &directory, QObject *parent)
    : FileTrainingSessionTemplateRepository([directory] { return QtFuture::makeReadyFuture(directory); }, {}, parent)
{
}

// The wait has to be in this body: the store's callbacks capture this, and once the body ends the
// members and then the base with its signal are torn down.
FileTrainingSessionTemplateRepository::~FileTrainingSessionTemplateRepository()
{
    m_store->waitForDone();   // no signal from a half-destroyed object
}

TrainingSessionTemplate FileTrainingSessionTemplateRepository::prepareNew(TrainingSessionTemplate t) const
{
    // An empty id is the only mark of a new template. One that arrives with an id keeps it
    // together with its creation date, even if that date is unset.
    if (t.id.isEmpty()) {
        t.id = m_uuids.v4();
        t.createdDate = QDateTime::currentDateTime();
    }
    return t;
}

QFuture<QList<TrainingSessionTemplate>> FileTrainingSessionTemplateRepository::getTemplates()
{
    return m_store->readAll();
}

QFuture<TemplateStoreResult> FileTrainingSessionTemplateRepository::saveTemplate(const TrainingSessionTemplate &t)
{
    return m_store->append(t, [this](TrainingSessionTemplate r) { return prepareNew(std::move(r)); });
}

QFuture<TemplateStoreResult> FileTrainingSessionTemplateRepository::updateTemplate(const TrainingSessionTemplate &t)
{
    // The first callback serves a replacement, the second a save when there is no file yet; there
    // a template that has an id is stored without a new modification date.
    return m_store->replace(
        t,
        [](TrainingSessionTemplate r) {
            r.modifiedDate = QDateTime::currentDateTime();
            return r;
        },
        [this](TrainingSessionTemplate r) { return prepareNew(std::move(r)); });
}

QFuture<TemplateStoreResult> FileTrainingSessionTemplateRepository::deleteTemplate(const QString &id)
{
    return m_store->remove(id);
}

QByteArray FileTrainingSessionTemplateRepository::encode(const QList<TrainingSessionTemplate> &templates)
{
    return JsonRecordStore<TrainingSessionTemplate>::encode(templates);
}

std::optional<QList<TrainingSessionTemplate>> FileTrainingSessionTemplateRepository::decode(const QByteArray &text,
                                                                                          QString *error)
{
    auto load = JsonRecordStore<TrainingSessionTemplate>::decode(text);
    if (!load.ok()) {
        // The caller's error string is written only on failure and keeps its old content after a
        // successful decode.
        if (error)
            *error = load.error;
        return std::nullopt;
    }
    return load.records;
}

}  // namespace zavoriz

#include "moc_file_training_session_template_repository.cpp"
#include "moc_abstract_training_session_template_repository.cpp"
