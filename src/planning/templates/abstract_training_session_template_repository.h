#pragma once

#include "planning/planning_store_result.h"
#include "planning/templates/training_session_template.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

namespace zavoriz {

using TemplateStoreResult = PlanningStoreResult<TrainingSessionTemplate>;

// Where workout templates are kept. The registry holds one for the process (built at its first
// lookup); the assistant's tools and the local HTTP API make their own per request. Callers use
// it from the UI thread. Futures never fail: failures are in their value.
class AbstractTrainingSessionTemplateRepository : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Every template in stored order; empty when there are none or the file cannot be read.
    virtual QFuture<QList<TrainingSessionTemplate>> getTemplates() = 0;
    // Appends the template; one without id gets a new UUID and a creation time of now. Saving
    // a template twice stores it twice.
    virtual QFuture<TemplateStoreResult> saveTemplate(const TrainingSessionTemplate &t) = 0;
    // Replaces the templates with that id by the given one, stamped with a modification time of
    // now, at the end of the list; saves it when there is no file yet.
    virtual QFuture<TemplateStoreResult> updateTemplate(const TrainingSessionTemplate &t) = 0;
    // Removes every template with that id.
    virtual QFuture<TemplateStoreResult> deleteTemplate(const QString &id) = 0;

signals:
    // The whole list after each change that was written (emitted on the store's worker thread).
    void templatesChanged(const QList<zavoriz::TrainingSessionTemplate> &templates);
};

}  // namespace zavoriz
