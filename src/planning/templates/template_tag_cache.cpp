/*
 * Answers tag lookups from memory and reads a template's tags in the background on a miss. tagsOf
 * returns the kept list or nullptr; when the read ends, its list is stored and changed() tells
 * listeners to ask again. Invalidating empties the cache and raises the generation, by which a
 * finished read learns whether its result still counts.
 */
#include "planning/templates/template_tag_cache.h"

#include "planning/templates/template_tag_helpers.h"
#include "tags/tag_watch.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/when_done.h"

#include <exception>

namespace zavoriz {

TemplateTagCache::TemplateTagCache(ZavorizDatabase *database, QObject *parent) : QObject(parent), m_database(database)
{
    if (!m_database)
        return;
    auto *watch = new TableChangeWatch(*m_database, {QStringLiteral("template_tags"), QStringLiteral("abstract_tags")}, this);
    connect(watch, &TableChangeWatch::changed, this, &TemplateTagCache::invalidate);
}

const std::vector<TemplateTagWithAbstractTag> *TemplateTagCache::tagsOf(const QString &templateId)
{
    // The pointer leads into the hash, so callers must not hold it past the next stored result or
    // invalidate.
    if (auto found = m_tags.constFind(templateId); found != m_tags.constEnd())
        return &found.value();
    if (!m_database || templateId.isEmpty() || m_loading.contains(templateId))
        return nullptr;
    m_loading.insert(templateId);
    const quint64 generation = m_generation;
    QFuture<std::vector<TemplateTagWithAbstractTag>> read = recoverFailure(
        getTemplateTagsWithColors(*m_database, templateId), [templateId](const std::exception &e) {
            getLogger(QStringLiteral("TemplateTagCache"))
                .warning(QStringLiteral("Could not read the tags of template %1: %2").arg(templateId, QString::fromUtf8(e.what())));
            // The empty list is stored like a real result, so a failing read is not repeated at
            // each redraw.
            return std::vector<TemplateTagWithAbstractTag>{};
        });
    whenDone(read, this, [this, templateId, generation](const std::vector<TemplateTagWithAbstractTag> &tags) {
        // A read begun at generation 3 and finished at 4 holds tags from before the change. It
        // leaves m_loading alone too, where its id may by then stand for a newer read.
        if (generation != m_generation)
            return;
        m_loading.remove(templateId);
        m_tags.insert(templateId, tags);
        emit changed();
    });
    return nullptr;
}

void TemplateTagCache::invalidate()
{
    ++m_generation;
    m_tags.clear();
    m_loading.clear();
    emit changed();
}

}  // namespace zavoriz

#include "moc_template_tag_cache.cpp"
