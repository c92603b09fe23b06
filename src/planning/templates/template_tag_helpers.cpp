/*
 * Stores a new tag kind for a workout template together with the row that attaches it, reads a
 * template's tags through the tag layer, and picks default colours. The id and the colour are
 * computed from a passed time, so the same time gives the same result; thin callers supply the
 * clock.
 */
#include "planning/templates/template_tag_helpers.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/abstract_tag.h"
#include "data/tables/template_tag.h"

#include <array>

namespace zavoriz {

QFuture<std::vector<TemplateTagWithAbstractTag>> getTemplateTagsWithColors(ZavorizDatabase &database,
                                                                           const QString &templateId)
{
    return getTemplateTagsWithAbstractTag(database, templateId);
}

QString templateTagKindId(const QString &name, const QDateTime &now)
{
    QString slug = name.toLower();
    slug.replace(QLatin1Char(' '), QLatin1Char('_'));
    // The slug goes in last, so a name containing "%1" is not taken for a placeholder. At 1700 ms,
    // "Long Run" gives template_1700_long_run.
    return QStringLiteral("template_%1_%2").arg(now.toMSecsSinceEpoch()).arg(slug);
}

QFuture<QString> createAndAddTemplateTag(ZavorizDatabase &database, const QString &templateId, const QString &name,
                                         const QString &color)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString kindId = templateTagKindId(name, now);
    // One clock reading serves both the kind's id and the link's time, and the transaction keeps a
    // kind from being stored without its link.
    return database.transaction<QString>([templateId, name, color, kindId, now](Connection &c) {
        const AbstractTag kind{kindId, name, name, QStringLiteral("zavoriz_template"), color};
        upsert(c, abstractTagsTable(), AbstractTagsCompanion::fromRow(kind));
        const TemplateTag link{templateTagId(templateId, kindId), templateId, kindId, now};
        upsert(c, templateTagsTable(), TemplateTagsCompanion::fromRow(link));
        return kindId;
    });
}

QString defaultTagColorAt(qint64 msSinceEpoch)
{
    static constexpr std::array<const char *, 8> kColors{"0xFF3B82F6", "0xFF10B981", "0xFFF59E0B", "0xFFEF4444",
                                                         "0xFF8B5CF6", "0xFF06B6D4", "0xFFF97316", "0xFF84CC16"};
    // C++ keeps the sign of a remainder: -3 % 8 is -3, and adding 8 gives index 5, so times before
    // 1970 stay within the table.
    const qint64 index = ((msSinceEpoch % 8) + 8) % 8;
    return QString::fromLatin1(kColors[size_t(index)]);
}

QString getDefaultTagColor()
{
    return defaultTagColorAt(QDateTime::currentMSecsSinceEpoch());
}

}  // namespace zavoriz
