/*
 * Keeps the links between workout templates and tag kinds, and finds or makes kinds by name. A
 * link's id is derived from its two parts, so adding and removing compute the same key without
 * reading first. Replacing all links of a template runs in a transaction, while the other changes
 * are plain writes.
 */
#include "tags/template_tag_entity.h"

#include "utils/uuid_generator.h"
#include "data/database.h"
#include "data/table_statements.h"

#include <QStringList>

namespace zavoriz {
namespace {

void upsertTemplateTag(Connection &c, const QString &templateId, const QString &abstractTagId)
{
    // The initialiser is positional and follows the field order of TemplateTag. Since the id
    // depends on the pair alone, adding the pair again meets its own row instead of making a
    // second one.
    const TemplateTag row{templateTagId(templateId, abstractTagId), templateId, abstractTagId,
                          QDateTime::currentDateTime()};
    upsert(c, templateTagsTable(), TemplateTagsCompanion::fromRow(row));
}

const QString &templateJoinSelect()
{
    // Built once from the table descriptors. The "tt" and "a" prefixes keep columns that share a
    // name, such as id, apart and must match those passed to map() in
    // getTemplateTagsWithAbstractTag().
    static const QString sql = [] {
        QStringList columns;
        for (const ColumnInfo &c : templateTagsTable().columnInfos())
            columns << QStringLiteral("template_tags.\"%1\" AS \"tt.%1\"").arg(c.name);
        for (const ColumnInfo &c : abstractTagsTable().columnInfos())
            columns << QStringLiteral("abstract_tags.\"%1\" AS \"a.%1\"").arg(c.name);
        return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
               QStringLiteral(" FROM template_tags INNER JOIN abstract_tags"
                              " ON abstract_tags.id = template_tags.abstract_tag_id"
                              " WHERE template_tags.template_id = ?");
    }();
    return sql;
}

} // namespace

QString templateTagId(const QString &templateId, const QString &abstractTagId)
{
    // Template "t1" and kind "k2" give "t1_k2". Stored rows carry this form, so a change to it
    // would leave removeTemplateTag() unable to find them.
    return templateId + QLatin1Char('_') + abstractTagId;
}

QFuture<std::vector<TemplateTagWithAbstractTag>> getTemplateTagsWithAbstractTag(ZavorizDatabase &database,
                                                                                const QString &templateId)
{
    return database.read<std::vector<TemplateTagWithAbstractTag>>([templateId](Connection &c) {
        std::vector<TemplateTagWithAbstractTag> tags;
        for (const ValueMap &row : c.query(templateJoinSelect(), {templateId}))
            tags.push_back({templateTagsTable().map(row, QStringLiteral("tt")),
                            abstractTagsTable().map(row, QStringLiteral("a"))});
        return tags;
    });
}

QFuture<void> addTemplateTag(ZavorizDatabase &database, const QString &templateId, const QString &abstractTagId)
{
    return database.write<void>(
        [templateId, abstractTagId](Connection &c) { upsertTemplateTag(c, templateId, abstractTagId); });
}

QFuture<void> removeTemplateTag(ZavorizDatabase &database, const QString &templateId,
                                const QString &abstractTagId)
{
    return database.write<void>([id = templateTagId(templateId, abstractTagId)](Connection &c) {
        c.execute(QStringLiteral("DELETE FROM template_tags WHERE id = ?"), {id});
    });
}

QFuture<void> removeAllTemplateTagsForTemplate(ZavorizDatabase &database, const QString &templateId)
{
    return database.write<void>([templateId](Connection &c) {
        c.execute(QStringLiteral("DELETE FROM template_tags WHERE template_id = ?"), {templateId});
    });
}

QFuture<void> setTemplateTags(ZavorizDatabase &database, const QString &templateId,
                              const QStringList &abstractTagIds)
{
    return database.transaction<void>([templateId, abstractTagIds](Connection &c) {
        // An empty list leaves the template without tags. An id listed twice is harmless: its
        // second upsert hits the row of the first.
        c.execute(QStringLiteral("DELETE FROM template_tags WHERE template_id = ?"), {templateId});
        for (const QString &abstractTagId : abstractTagIds)
            upsertTemplateTag(c, templateId, abstractTagId);
    });
}

QFuture<QStringList> getOrCreateAbstractTagIdsByName(ZavorizDatabase &database, const QStringList &names)
{
    return database.write<QStringList>([names](Connection &c) {
        QStringList ids;
        for (const QString &name : names) {
            // Blank names are skipped, so the result can be shorter than `names` and its positions
            // need not line up with them.
            const QString trimmed = name.trimmed();
            if (trimmed.isEmpty())
                continue;
            const QString key = trimmed.toLower();
            // SQLite's lower() folds ASCII letters only, as the stored names are compared here.
            const SqlRows matches = c.query(
                QStringLiteral("SELECT id, lower(custom_name) = ?1 AS by_name FROM abstract_tags"
                               " WHERE lower(custom_name) = ?1 OR lower(tag_type_code) = ?1 ORDER BY rowid"),
                {key});
            const ValueMap *chosen = nullptr;
            // Rows arrive in rowid order, so the first with by_name 1 is the earliest custom-name
            // match. A kind without a custom name yields null there, which reads as 0, yet it can
            // still match by type code.
            for (const ValueMap &m : matches) {
                if (m.value(QStringLiteral("by_name")).toInt() == 1) {
                    chosen = &m;
                    break;
                }
            }
            // No row matched by custom name at this point, so the front row is the earliest
            // type-code match.
            if (!chosen && !matches.empty())
                chosen = &matches.front();
            if (chosen) {
                ids << chosen->value(QStringLiteral("id")).toQString();
                continue;
            }
            // The initialiser is positional: id, type code, custom name, integration, colour. "
            // Easy Run " is stored with type code "easy_run" and custom name "Easy Run".
            AbstractTag kind{UuidGenerator().v4(), QString(trimmed).replace(QLatin1Char(' '), QLatin1Char('_')).toLower(),
                             trimmed, QStringLiteral("zavoriz"), QStringLiteral("#808080")};
            // Inserted before the next name is looked up, so a name repeated in the list finds
            // this kind and gets the same id.
            insertRow(c, abstractTagsTable(), kind);
            ids << kind.id;
        }
        return ids;
    });
}

} // namespace zavoriz
