/*
 * Writes a template or planned session as JSON into drag data, under a MIME type of its own, and
 * rebuilds the record on the drop side.
 */
#include "planning/calendar/planning_drag_payload.h"

namespace zavoriz {
namespace {

std::optional<Value> dragPayloadValue(const QMimeData *data, const char *mime)
{
    const QString type = QString::fromLatin1(mime);
    // Null data or data of the other type gives none, so a drop target may simply try a reader.
    if (!data || !data->hasFormat(type))
        return std::nullopt;
    return Value::parseJson(data->data(type));
}

}  // namespace

QMimeData *templateDragData(const TrainingSessionTemplate &t)
{
    // The caller owns the result until it gives it to a QDrag, which takes ownership.
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(kTemplateDragMime), t.toJson());
    return data;
}

QMimeData *plannedSessionDragData(const PlannedTrainingSession &s)
{
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(kPlannedSessionDragMime), s.toJson());
    return data;
}

std::optional<TrainingSessionTemplate> templateFromDrag(const QMimeData *data)
{
    const std::optional<Value> value = dragPayloadValue(data, kTemplateDragMime);
    return value ? TrainingSessionTemplate::fromMap(*value) : std::nullopt;
}

std::optional<PlannedTrainingSession> plannedSessionFromDrag(const QMimeData *data)
{
    const std::optional<Value> value = dragPayloadValue(data, kPlannedSessionDragMime);
    return value ? PlannedTrainingSession::fromMap(*value) : std::nullopt;
}

}  // namespace zavoriz
