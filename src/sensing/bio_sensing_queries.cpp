#include "sensing/bio_sensing_queries.h"

#include "data/database.h"
#include "sensing/oura/oura_sensing_entity.h"
#include "sensing/polar/polar_sensing_entity.h"
#include "utils/future_chain.h"
#include "utils/then_in.h"

#include <memory>

namespace zavoriz {

QFuture<std::vector<SensingModel>> getSensingForRange(ZavorizDatabase &database, const QDateTime &start,
                                                      const QDateTime &end)
{
    auto result = std::make_shared<std::vector<SensingModel>>();
    ZavorizDatabase *db = &database;
    // Each next read is started from a worker, not the UI thread: the metric query, the tool and
    // the tests wait for the chain on threads that may be the UI thread.
    return andThen(
        unwrapped(andThenAsync(getOuraSensingEntityForRange(database, start, end),
                               [db, start, end, result](const std::vector<OuraSensingEntity> &rows) {
                                   for (const OuraSensingEntity &row : rows)
                                       result->push_back(sensingFromOura(row));
                                   return getPolarSensingEntityForRange(*db, start, end);
                               })),
        [result](const std::vector<PolarSensingEntity> &rows) {
            for (const PolarSensingEntity &row : rows)
                result->push_back(sensingFromPolar(row));
            return *result;
        });
}

}  // namespace zavoriz
