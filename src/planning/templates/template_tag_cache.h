#pragma once

#include "tags/template_tag_entity.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// The tags of workout templates for the planner's blocks and list items, read once per template
// and kept, so redraws never query. A committed change of the template tags or of the kinds
// empties the cache and announces it; the next redraw reads again. UI thread; owned by the
// planning state.
class TemplateTagCache final : public QObject {
    Q_OBJECT
public:
    explicit TemplateTagCache(ZavorizDatabase *database, QObject *parent = nullptr);

    // The template's tags; nullptr while they load (a read starts) or without a database. A
    // failed read reads as no tags.
    const std::vector<TemplateTagWithAbstractTag> *tagsOf(const QString &templateId);
    // Forgets every template's tags (as a change of the tables does) and announces it.
    void invalidate();

signals:
    // Tags arrived for a template, or the cache was emptied.
    void changed();

private:
    ZavorizDatabase *m_database = nullptr;
    QHash<QString, std::vector<TemplateTagWithAbstractTag>> m_tags;
    QSet<QString> m_loading;
    quint64 m_generation = 0;   // reads started before a change are dropped
};

}  // namespace zavoriz
