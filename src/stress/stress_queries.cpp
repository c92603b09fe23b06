/*
 * Reads the stress tables of Oura, Polar and Garmin for one range and turns their rows into
 * unified records. The reads form a chain: each step appends its converted rows to a shared list
 * and then starts the next read, and the last step returns the list. The order of the chain is
 * therefore the order of the result.
 */
#include "stress/stress_queries.h"

#include "data/database.h"
#include "stress/garmin/garmin_stress_entity.h"
#include "stress/oura/oura_stress_entity.h"
#include "stress/polar/polar_stress_entity.h"
#include "utils/future_chain.h"
#include "utils/then_in.h"

#include <memory>

namespace zavoriz {

namespace {

StressModel stressFromOura(const OuraStressEntity &row)
{
    // The cardio-load measures stay unset, so an Oura record shows them as null and not as 0.
    StressModel stress;
    stress.id = row.id;
    stress.date = row.date;
    stress.stressHigh = row.stressHigh;
    stress.recoveryHigh = row.recoveryHigh;
    stress.daySummary = row.daySummary;
    stress.integration = QStringLiteral("oura");
    stress.resilienceLevel = row.level;
    return stress;
}

// Sets the cardio measures in every case. A document without "strain" was stored with 0, so it
// comes out here as 0 and not as absent. stressHigh, recoveryHigh and daySummary keep their
// defaults.
StressModel stressFromPolarCardioLoad(const PolarCardioLoadEntity &row)
{
    StressModel stress;
    stress.id = row.id;
    stress.date = row.date;
    stress.integration = QStringLiteral("polar");
    stress.cardioLoad = row.cardioLoad;
    stress.strain = row.strain;
    stress.tolerance = row.tolerance;
    stress.cardioLoadRatio = row.cardioLoadRatio;
    stress.veryLowLevel = row.veryLowLevel;
    stress.lowLevel = row.lowLevel;
    stress.mediumLevel = row.mediumLevel;
    stress.highLevel = row.highLevel;
    stress.veryHighLevel = row.veryHighLevel;
    stress.cardioLoadStatus = row.cardioLoadStatus;
    return stress;
}

}  // namespace

QFuture<std::vector<StressModel>> getStressForRange(ZavorizDatabase &database, const QDateTime &start,
                                                    const QDateTime &end)
{
    // Shared by the callbacks, which outlive this call. It needs no lock, because a step starts
    // only after the one before it has finished appending.
    auto result = std::make_shared<std::vector<StressModel>>();
    // The later reads go through this pointer after the function has returned, so the database
    // must live until the returned future is done.
    ZavorizDatabase *db = &database;
    // Each next read is started from a worker, not the UI thread: the metric query, the tool and
    // the tests wait for the chain on threads that may be the UI thread.
    QFuture<std::vector<PolarCardioLoadEntity>> polarRead =
        unwrapped(andThenAsync(getOuraStressEntityForRange(database, start, end),
                               [db, start, end, result](const std::vector<OuraStressEntity> &rows) {
                                   for (const OuraStressEntity &row : rows)
                                       result->push_back(stressFromOura(row));
                                   // The callback returns a future itself; unwrapped flattens the
                                   // nested pair, so the next step waits for the Polar rows and
                                   // not merely for the start of their read.
                                   return getPolarCardioLoadEntityForRange(*db, start, end);
                               }));
    QFuture<std::vector<GarminStressEntity>> garminRead = unwrapped(
        andThenAsync(polarRead, [db, start, end, result](const std::vector<PolarCardioLoadEntity> &rows) {
            for (const PolarCardioLoadEntity &row : rows)
                result->push_back(stressFromPolarCardioLoad(row));
            return getGarminStressForRange(*db, start, end);
        }));
    return andThen(garminRead, [result](const std::vector<GarminStressEntity> &rows) {
        for (const GarminStressEntity &row : rows)
            result->push_back(stressFromGarmin(row));
        // Returns a copy, since the callbacks still share ownership of the list.
        return *result;
    });
}

}  // namespace zavoriz
