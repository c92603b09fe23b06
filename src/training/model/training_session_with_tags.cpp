/*
 * Pairs a session's plain map, text and equality with those of its tags, leaving the details to
 * the session and tag types.
 */
#include "training/model/training_session_with_tags.h"

#include <QStringList>

namespace zavoriz {

Value TrainingSessionWithTags::toMap() const
{
    ValueList tagMaps;
    tagMaps.reserve(tags.size());
    for (const TagModel &tag : tags)
        tagMaps.push_back(tag.toMap());
    ValueMap map;
    map.insert(QStringLiteral("trainingSession"), trainingSession.toMap());
    map.insert(QStringLiteral("tags"), Value(std::move(tagMaps)));
    return Value(std::move(map));
}

// Serialises the toMap result, so a change to the map's keys changes the JSON too.
QByteArray TrainingSessionWithTags::toJson() const
{
    return toMap().toJsonText();
}

bool TrainingSessionWithTags::operator==(const TrainingSessionWithTags &other) const
{
    // Comparing an object with itself skips the walk through the session and its tags.
    if (this == &other)
        return true;
    return trainingSession == other.trainingSession && tags == other.tags;
}

QString TrainingSessionWithTags::toString() const
{
    QStringList tagTexts;
    for (const TagModel &tag : tags)
        tagTexts << tag.toString();
    return QStringLiteral("TrainingSessionWithTags(trainingSession: ") + trainingSession.toString() +
           QStringLiteral(", tags: [") + tagTexts.join(QStringLiteral(", ")) + QStringLiteral("])");
}

} // namespace zavoriz
