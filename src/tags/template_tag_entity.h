#pragma once

#include "data/tables/abstract_tag.h"
#include "data/tables/template_tag.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// One tag of a workout template with the kind it refers to.
struct TemplateTagWithAbstractTag {
    TemplateTag templateTag;
    AbstractTag abstractTag;

    // The kind's custom name, else its type code.
    QString displayName() const { return abstractTag.customName.value_or(abstractTag.tagTypeCode); }
    const QString &color() const { return abstractTag.color; }
    bool operator==(const TemplateTagWithAbstractTag &) const = default;
};

// The template_tags table: each row links one template to one kind, under the made id
// "<templateId>_<abstractTagId>", so a template carries a kind at most once. Database errors
// fail the futures.

QString templateTagId(const QString &templateId, const QString &abstractTagId);

// The template's tags joined with their kinds (a tag whose kind is missing is left out).
QFuture<std::vector<TemplateTagWithAbstractTag>> getTemplateTagsWithAbstractTag(ZavorizDatabase &database,
                                                                                const QString &templateId);
// Inserts the pair with the current local time as created date; an existing pair is updated,
// which renews the date.
QFuture<void> addTemplateTag(ZavorizDatabase &database, const QString &templateId, const QString &abstractTagId);
QFuture<void> removeTemplateTag(ZavorizDatabase &database, const QString &templateId,
                                const QString &abstractTagId);
QFuture<void> removeAllTemplateTagsForTemplate(ZavorizDatabase &database, const QString &templateId);
// In one transaction: every tag of the template removed, then one added per id in list order.
// On an error the template keeps its earlier tags.
QFuture<void> setTemplateTags(ZavorizDatabase &database, const QString &templateId,
                              const QStringList &abstractTagIds);

// The ids of the kinds that the names denote, one per name that is not blank, in name order.
// A name (trimmed) matches a kind whose custom name or type code equals it ignoring ASCII case;
// when several kinds match, the first custom-name match in stored order wins, else the first
// type-code match. A name without a match creates a kind: a new UUID as id, the name with
// spaces as "_" in lower case as type code, the trimmed name as custom name, integration
// "zavoriz", colour "#808080". No transaction: kinds made before an error stay.
QFuture<QStringList> getOrCreateAbstractTagIdsByName(ZavorizDatabase &database, const QStringList &names);

} // namespace zavoriz
