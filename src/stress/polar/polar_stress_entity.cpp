#include "stress/polar/polar_stress_entity.h"

#include "data/database.h"
#include "data/table_statements.h"

namespace zavoriz {

QFuture<std::vector<PolarCardioLoadEntity>> getPolarCardioLoadEntityForRange(ZavorizDatabase &database, const QDateTime &start, const QDateTime &end)
{
    return selectRows(database, polarCardioLoadEntitiesTable(), QStringLiteral("WHERE date BETWEEN ? AND ? ORDER BY date DESC"),
                      {start, end});
}

}  // namespace zavoriz
