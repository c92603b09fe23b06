/*
 * Answers a small set of workout and schedule routes with built-in replies or with a test's
 * scripted ones. The constructor registers each row of the route table on the HTTP server, and a
 * handler passes its Route to one answering function. The Route value indexes the table, the
 * scripts and the served counters alike, so their order has to agree. Requests are read back from
 * the server's own record.
 */
#include "fakes/fake_garmin_workout_api.h"

#include <array>
#include <mutex>
#include <optional>
#include <string>

namespace zavoriz::testing {
namespace {

constexpr const char *kGarminPrefix = "/api/garmin/workout-api";

struct GarminRouteInfo {
    const char *method;
    const char *path;   // below the prefix; "*" takes any id
};

// Rows stand in the order of the Route enum, because the constructor turns the row number into a
// Route. A new route needs an enum value, a row here and a larger size in all three arrays.
constexpr std::array<GarminRouteInfo, 5> kGarminRoutes{{
    {"GET", "/workout"},
    {"POST", "/workout"},
    {"PUT", "/workout/*"},
    {"POST", "/schedule/"},
    {"DELETE", "/schedule/*"},
}};

}  // namespace

struct FakeGarminWorkoutApi::Impl {
    std::mutex mutex;
    std::array<std::vector<FakeResponse>, 5> scripts;
    std::array<size_t, 5> served{};
    long long nextWorkoutId = 1001;
    long long nextScheduleId = 5001;
    FakeHttpServer server;   // last: stops (and ends its handlers) before the rest goes

    FakeResponse answer(Route route, const RecordedRequest &request)
    {
        // Checked before the script, so a request without a bearer token does not use up a
        // scripted answer.
        if (request.header("Authorization").rfind("Bearer ", 0) != 0)
            return FakeResponse::json(401, R"({"error":"unauthorised"})");
        std::lock_guard lock(mutex);
        const size_t i = size_t(route);
        if (!scripts[i].empty()) {
            // The index stops at the last answer: with two scripted, three requests get 0, 1 and
            // 1. The size is not zero here, so the subtraction cannot wrap.
            const size_t n = std::min(served[i]++, scripts[i].size() - 1);
            return scripts[i][n];
        }
        switch (route) {
        case Route::ListWorkouts: return FakeResponse::json(200, "[]");
        case Route::CreateWorkout: return FakeResponse::json(200, R"({"workoutId":)" + std::to_string(nextWorkoutId++) + "}");
        case Route::UpdateWorkout: return FakeResponse::text(204, "");
        case Route::CreateSchedule: return FakeResponse::json(200, R"({"scheduleId":)" + std::to_string(nextScheduleId++) + "}");
        case Route::DeleteSchedule: return FakeResponse::text(204, "");
        }
        return FakeResponse::json(404, R"({"error":"not found"})");
    }
};

FakeGarminWorkoutApi::FakeGarminWorkoutApi() : m_impl(std::make_unique<Impl>())
{
    for (size_t i = 0; i < kGarminRoutes.size(); ++i) {
        const Route route = Route(i);
        m_impl->server.on(kGarminRoutes[i].method, std::string(kGarminPrefix) + kGarminRoutes[i].path,
                          [impl = m_impl.get(), route](const RecordedRequest &r) { return impl->answer(route, r); });
    }
}

// Defined here because unique_ptr needs the complete Impl to delete it.
FakeGarminWorkoutApi::~FakeGarminWorkoutApi() = default;

QString FakeGarminWorkoutApi::apiBaseUrl() const
{
    return m_impl->server.baseUrl();
}

FakeHttpServer &FakeGarminWorkoutApi::server()
{
    return m_impl->server;
}

void FakeGarminWorkoutApi::script(Route route, std::vector<FakeResponse> answers)
{
    std::lock_guard lock(m_impl->mutex);
    // An empty list brings back the built-in answers. The counter restarts, so a new script begins
    // with its first answer.
    m_impl->scripts[size_t(route)] = std::move(answers);
    m_impl->served[size_t(route)] = 0;
}

void FakeGarminWorkoutApi::scriptStatus(Route route, int status)
{
    script(route, {FakeResponse::json(status, R"({"error":"scripted"})")});
}

std::vector<RecordedRequest> FakeGarminWorkoutApi::requests(Route route) const
{
    const GarminRouteInfo &info = kGarminRoutes[size_t(route)];
    std::string path = std::string(kGarminPrefix) + info.path;
    // For a "*" route the star is dropped and the rest must be a prefix with something after it:
    // ".../schedule/5001" matches, ".../schedule/" does not. Other routes need the exact path.
    const bool anyId = path.back() == '*';
    if (anyId)
        path.pop_back();
    std::vector<RecordedRequest> out;
    for (const RecordedRequest &r : m_impl->server.requests()) {
        if (r.method != info.method)
            continue;
        if (anyId ? r.path.rfind(path, 0) == 0 && r.path.size() > path.size() : r.path == path)
            out.push_back(r);
    }
    return out;
}

size_t FakeGarminWorkoutApi::requestCount() const
{
    return m_impl->server.requestCount();
}

}  // namespace zavoriz::testing
