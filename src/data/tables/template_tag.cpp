/*
 * Describes the rows that attach abstract tags to templates, and compares them through that
 * description.
 */
#include "data/tables/template_tag.h"

namespace zavoriz {

template <> const Table<TemplateTag> &tableOf<TemplateTag>()
{
    // Only the abstract tag has a References entry, to "abstract_tags (id)"; "template_id" is a
    // plain column with no foreign key stated here.
    static const Table<TemplateTag> table(
        TableNames{"template_tags", "TemplateTag", "TemplateTagsCompanion", true},
        {
            column("id", &TemplateTag::id),
            column("template_id", &TemplateTag::templateId),
            column("abstract_tag_id", &TemplateTag::abstractTagId, References{"abstract_tags (id)"}),
            column("created_date", &TemplateTag::createdDate),
        },
        {"id"});
    return table;
}

bool TemplateTag::operator==(const TemplateTag &other) const
{
    return tableOf<TemplateTag>().equal(*this, other);
}

} // namespace zavoriz
