/*
 * Describes samples of several types kept in one table, with equality answered by the same
 * descriptor.
 */
#include "data/tables/generic_period_entity.h"

namespace zavoriz {

template <> const Table<GenericPeriodEntity> &tableOf<GenericPeriodEntity>()
{
    // The key has three parts, so a heartRate and a steps sample with the same timestamp and
    // integration are two rows, while value plays no part in it. The enum labels are matched by
    // position, so keep their order.
    static const Table<GenericPeriodEntity> table(
        TableNames{"generic_period_entities", "GenericPeriodEntity", "GenericPeriodEntitiesCompanion", true},
        {
            column("timestamp", &GenericPeriodEntity::timestamp),
            column("value", &GenericPeriodEntity::value),
            enumColumn("type", &GenericPeriodEntity::type, {"heartRate", "met", "steps"}, EnumJson::Name,
                       QStringLiteral("GenericPeriodType")),
            column("integration", &GenericPeriodEntity::integration),
        },
        {"type", "integration", "timestamp"});
    return table;
}

bool GenericPeriodEntity::operator==(const GenericPeriodEntity &other) const
{
    return tableOf<GenericPeriodEntity>().equal(*this, other);
}

} // namespace zavoriz
