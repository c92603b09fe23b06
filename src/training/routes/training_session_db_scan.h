#pragma once

#include "training/model/training_session_with_tags.h"
#include "training/routes/geo_point.h"

#include <vector>

namespace zavoriz {

struct DBScanResult {
    std::vector<std::vector<TrainingSessionWithTags>> clusters; // in the order found
    std::vector<TrainingSessionWithTags> noise;
};

// Groups sessions that belong together on the map: by the density of their start points
// (scan: radius in metres, core points need `minPoints` neighbours, themselves included) or by
// the similarity of their sampled routes (scanUsingRouteSimilarity: each cluster's opener
// gathers the unclustered sessions whose mean nearest distance to its route is at most about
// 357 m; clusters smaller than `minPoints` are dropped). Sessions without positions appear in
// neither list. Built once per clustering; synchronous, any thread, inputs unchanged.
class SessionDBScanner {
public:
    SessionDBScanner(std::vector<TrainingSessionWithTags> sessions, double epsilonInMeters, int minPoints);

    DBScanResult scan() const;
    DBScanResult scanUsingRouteSimilarity() const;

    // At most 10 points of a route: index floor((n / 10) * i) for i = 0..9 above 10 points.
    static std::vector<GeoPoint> sampleRoutePoints(const std::vector<GeoPoint> &points);
    // exp(-mean nearest distance from a to b in metres / 1000); 0 when either is empty.
    static double calculateRouteSimilarity(const std::vector<GeoPoint> &a, const std::vector<GeoPoint> &b);

private:
    std::vector<GeoPoint> rangeQuery(const std::vector<GeoPoint> &points, const GeoPoint &centre) const;

    std::vector<TrainingSessionWithTags> m_sessions;
    double m_epsilonInMeters = 0;
    int m_minPoints = 0;
};

} // namespace zavoriz
