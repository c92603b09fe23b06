/*
 * Runs one query for the stored Oura stress rows between two dates; BETWEEN matches nothing when
 * the start lies after the end.
 */
#include "stress/oura/oura_stress_entity.h"

#include "data/database.h"
#include "data/table_statements.h"

namespace zavoriz {

QFuture<std::vector<OuraStressEntity>> getOuraStressEntityForRange(ZavorizDatabase &database, const QDateTime &start, const QDateTime &end)
{
    return selectRows(database, ouraStressEntitiesTable(), QStringLiteral("WHERE date BETWEEN ? AND ? ORDER BY date DESC"),
                      {start, end});
}

}  // namespace zavoriz
