#pragma once

#include "fakes/fake_http_server.h"

#include <QString>

#include <memory>
#include <vector>

namespace zavoriz::testing {

// The makers' Garmin workout API on 127.0.0.1 (port 0), under /api/garmin/workout-api:
//   GET    /workout                 200 [] (the list)
//   POST   /workout                 200 {"workoutId": 1001}, then 1002, ...
//   PUT    /workout/<id>            204
//   POST   /schedule/               200 {"scheduleId": 5001}, then 5002, ...
//   DELETE /schedule/<id>           204
// A request without "Authorization: Bearer <token>" is answered 401. script() replaces a route's
// answers by the given ones in turn (the last repeats). Every request is recorded. Thread-safe;
// destroy HTTP clients before it.
class FakeGarminWorkoutApi {
public:
    enum class Route { ListWorkouts, CreateWorkout, UpdateWorkout, CreateSchedule, DeleteSchedule };

    FakeGarminWorkoutApi();
    ~FakeGarminWorkoutApi();

    // What the app's configuration calls the API base address (the routes hang below it).
    QString apiBaseUrl() const;
    FakeHttpServer &server();

    void script(Route route, std::vector<FakeResponse> answers);
    // The route answers this status with {"error": "scripted"}.
    void scriptStatus(Route route, int status);

    std::vector<RecordedRequest> requests(Route route) const;
    size_t requestCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace zavoriz::testing
