/*
 * Maps the AbstractTag struct to its table, so that the typed statements, equality and hashing all
 * work from one column list keyed by id.
 */
#include "data/tables/abstract_tag.h"

namespace zavoriz {

template <> const Table<AbstractTag> &tableOf<AbstractTag>()
{
    static const Table<AbstractTag> table(
        TableNames{"abstract_tags", "AbstractTag", "AbstractTagsCompanion", true},
        {
            column("id", &AbstractTag::id),
            column("tag_type_code", &AbstractTag::tagTypeCode),
            column("custom_name", &AbstractTag::customName),
            column("integration", &AbstractTag::integration),
            column("color", &AbstractTag::color),
        },
        {"id"});
    return table;
}

bool AbstractTag::operator==(const AbstractTag &other) const
{
    // Compares through the descriptor, the same one qHash uses, so both depend on the column list
    // above.
    return tableOf<AbstractTag>().equal(*this, other);
}

} // namespace zavoriz
