/*
 * Writes a batch of samples through one RowInserter inside one transaction; an empty batch returns
 * before the inserter is made, and the future still completes normally.
 */
#include "data/generic_periods.h"

#include "data/database.h"
#include "data/table_statements.h"

namespace zavoriz {

QFuture<void> saveGenericPeriod(ZavorizDatabase &database, std::vector<GenericPeriodEntity> rows)
{
    return database.transaction<void>([rows = std::move(rows)](Connection &c) {
        if (rows.empty())
            return;
        RowInserter inserter(c, genericPeriodEntitiesTable(), OnConflict::Replace);
        for (const GenericPeriodEntity &row : rows)
            insertRow(inserter, genericPeriodEntitiesTable(), row);
    });
}

} // namespace zavoriz
