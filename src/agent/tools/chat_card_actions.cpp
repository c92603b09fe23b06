/*
 * Stores a template the user has confirmed and builds the two chat cards, one for a proposed
 * template and one for a planned session. A card splits its content: widgetJson identifies it,
 * data holds the full records as maps, and actions maps names to callbacks that return a future.
 * The card builders store nothing themselves; what confirming does is up to the callback passed
 * in.
 */
#include "agent/tools/chat_card_actions.h"

#include "planning/templates/abstract_training_session_template_repository.h"
#include "utils/then_in.h"

#include <QPointer>

#include <stdexcept>

namespace zavoriz {

QFuture<QString> createConfirmedTemplate(AbstractTrainingSessionTemplateRepository &templates,
                                         const TrainingSessionTemplate &proposed)
{
    TrainingSessionTemplate stored = proposed;
    stored.id.clear();   // the store gives it an id of its own
    // A throw inside the continuation becomes the failure of the returned future, so a store error
    // reaches the caller there. A successful result without a record gives an empty id.
    return andThen(templates.saveTemplate(stored), [](const TemplateStoreResult &result) {
        if (!result.ok())
            throw std::runtime_error(result.error.toStdString());
        return result.record ? result.record->id : QString();
    });
}

WidgetWithSchema templateConfirmationWidget(const TrainingSessionTemplate &proposed, const QString &confirmationId,
                                            std::function<QFuture<void>()> confirm, std::function<void()> cancel)
{
    WidgetWithSchema widget;
    widget.widgetJson = Value::map({{"type", "training_template_confirmation"}, {"confirmationId", confirmationId}, {"title", proposed.title.trimmed()}});
    widget.data = Value::map({{"template", proposed.toMap()}});
    widget.actions[QStringLiteral("confirm")] = std::move(confirm);
    // Cancelling has nothing to wait for, so the plain callback is wrapped to return a finished
    // future, as the action type needs. An empty callback makes the action do nothing.
    widget.actions[QStringLiteral("cancel")] = [cancel = std::move(cancel)] {
        if (cancel)
            cancel();
        return QtFuture::makeReadyFuture();
    };
    return widget;
}

WidgetWithSchema plannedSessionWidget(const PlannedTrainingSession &session, const std::optional<TrainingSessionTemplate> &t,
                                      std::function<void()> showMore)
{
    WidgetWithSchema widget;
    widget.widgetJson = Value::map({{"type", "planned_session_snippet"},
                                    {"sessionId", session.id},
                                    {"templateId", session.templateId},
                                    {"scheduledDate", session.scheduledDate.toString(Qt::ISODateWithMs)}});
    // The "template" key is present even when the template is unknown; its value is then null.
    widget.data = Value::map({{"session", session.toMap()}, {"template", t ? t->toMap() : Value()}});
    widget.actions[QStringLiteral("showMore")] = [showMore = std::move(showMore)] {
        if (showMore)
            showMore();
        return QtFuture::makeReadyFuture();
    };
    return widget;
}

}  // namespace zavoriz
