#pragma once

#include "data/tables/abstract_tag.h"
#include "tags/tag_model.h"

#include <QFuture>
#include <QString>

#include <vector>

class QObject;

namespace zavoriz {

class AbstractTagsWatch;
class ZavorizDatabase;

// The thin data access under the tag controller. Holds the database by reference (the
// registry's, which outlives it); any thread for the futures, the watch on the UI thread.
class TagRepository final {
public:
    explicit TagRepository(ZavorizDatabase &database) : m_database(database) {}

    ZavorizDatabase &database() const { return m_database; }

    QFuture<std::vector<TypedTag>> getAllTypedTags() const;
    // The watched list of kinds as rows; the watch belongs to `parent`.
    AbstractTagsWatch *watchAbstractTags(QObject *parent) const;
    QFuture<void> insertAbstractTag(const AbstractTag &row) const;
    QFuture<void> updateAbstractTag(const QString &id, const AbstractTag &row) const;

private:
    ZavorizDatabase &m_database;
};

} // namespace zavoriz
