/*
 * Forwards the tag controller's calls to free functions of the same names, passing the stored
 * database along; it adds no state or logic.
 */
#include "tags/tag_repository.h"

#include "tags/abstract_tag.h"
#include "tags/abstract_tag_model.h"
#include "tags/tag_entity.h"
#include "tags/tag_watch.h"

namespace zavoriz {

QFuture<std::vector<TypedTag>> TagRepository::getAllTypedTags() const
{
    // The namespace must be spelled out: inside the class the member's name hides the free
    // function.
    return zavoriz::getAllTypedTags(m_database);
}

AbstractTagsWatch *TagRepository::watchAbstractTags(QObject *parent) const
{
    return zavoriz::watchAbstractTags(m_database, parent);
}

QFuture<void> TagRepository::insertAbstractTag(const AbstractTag &row) const
{
    return zavoriz::insertAbstractTag(m_database, row);
}

QFuture<void> TagRepository::updateAbstractTag(const QString &id, const AbstractTag &row) const
{
    return zavoriz::updateAbstractTag(m_database, id, row);
}

} // namespace zavoriz
