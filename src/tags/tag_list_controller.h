#pragma once

#include "tags/abstract_tag_model.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace zavoriz {

class AbstractTagsWatch;
class ZavorizDatabase;

// The list of every kind of tag, kept current by watching abstract_tags, and the deletion of a
// kind (with its template tags and every tag of it). UI thread; owned by its view.
class TagListController final : public QObject {
    Q_OBJECT
public:
    explicit TagListController(ZavorizDatabase &database, QObject *parent = nullptr);

    // None until the first list arrived.
    const std::optional<std::vector<AbstractTagModel>> &kinds() const { return m_kinds; }

    // True when deleted. A failure is logged and reported by deleteFailed.
    QFuture<bool> deleteKind(const QString &id);

signals:
    void kindsChanged();
    void deleteFailed(const QString &error);

private:
    ZavorizDatabase &m_database;
    std::optional<std::vector<AbstractTagModel>> m_kinds;
};

} // namespace zavoriz
