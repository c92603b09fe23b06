#include "http_api_test_support.h"
#include "planning/sessions/file_planned_training_session_repository.h"
#include "planning/templates/file_training_session_template_repository.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace zavoriz {
namespace {

using httpapitest::basicHeader;
using httpapitest::HttpApiFixture;

// What one client sends in its turn, and the status the server must answer with.
enum class Shot { Query, Schedule, MalformedJson, WrongContentType, BadBase64, WrongPassword, Oversize };

// Many clients at once, mixing good requests with every kind of bad one: each answer carries its
// status and a JSON body, and the store ends up holding exactly the schedules that were answered
// with success, none lost to a concurrent write and none added by a refused request.
TEST(HttpApiLoad, ConcurrentClientsGetTheirAnswersAndLoseNoSchedule)
{
    HttpApiFixture api(httpapitest::athleteSettings());
    {
        FileTrainingSessionTemplateRepository templates(api.dir.path());
        TrainingSessionTemplate t;
        t.id = QStringLiteral("tmpl-1");
        t.title = QStringLiteral("Intervals");
        t.workoutType = WorkoutType::Run;
        t.createdDate = QDateTime::currentDateTime();
        ASSERT_TRUE(templates.saveTemplate(t).result().ok());
    }

    constexpr int clients = 64;
    constexpr int requestsPerClient = 100;
    const std::string good = basicHeader("athlete:secret");
    const std::string oversize((size_t(1) << 20) + 1, ' ');   // one byte over the limit
    std::atomic<int> scheduled{0};
    std::mutex failuresMutex;
    std::vector<std::string> failures;

    auto run = [&](int client) {
        httplib::Client c("127.0.0.1", api.server->port());
        // Every schedule rewrites the store's file, so under this load an answer can take seconds.
        c.set_read_timeout(60, 0);
        for (int i = 0; i < requestsPerClient; ++i) {
            // Wrong passwords cost a hash check each, which the server bounds, and schedules a
            // rewrite of the whole file: few of both.
            const int pick = (client * 7 + i) % 20;
            const Shot shot = pick < 9    ? Shot::Query
                              : pick < 11 ? Shot::Schedule
                              : pick < 13 ? Shot::MalformedJson
                              : pick < 15 ? Shot::WrongContentType
                              : pick < 17 ? Shot::BadBase64
                              : pick < 19 ? Shot::Oversize
                                          : Shot::WrongPassword;
            httplib::Headers headers{{"Authorization", good}};
            int expected = 200;
            httplib::Result r = [&]() -> httplib::Result {
                switch (shot) {
                case Shot::Query:
                    return c.Get(
                        "/api/v1/"
                        "query?variables=garmin.sleep.durationInSeconds&start=2025-01-01&end=2025-01-31",
                        headers);
                case Shot::Schedule:
                    return c.Post("/api/v1/training/sessions/schedule", headers,
                                  R"({"templateId": "tmpl-1", "scheduledDate": "2025-03-0)" +
                                      std::to_string(1 + i % 9) + R"(T07:00:00Z"})",
                                  "application/json");
                case Shot::MalformedJson:
                    expected = 400;
                    return c.Post("/api/v1/training/sessions/schedule", headers,
                                  R"({"templateId": "tmpl-1", "scheduledDate": )", "application/json");
                case Shot::WrongContentType:
                    expected = 400;
                    return c.Post("/api/v1/training/sessions/schedule", headers,
                                  R"({"templateId": "tmpl-1", "scheduledDate": "2025-03-01T07:00:00Z"})",
                                  "text/plain");
                case Shot::BadBase64:
                    expected = 401;
                    headers = {{"Authorization", "Basic !!not*base64!!"}};
                    return c.Get("/api/v1/training/sessions", headers);
                case Shot::WrongPassword:
                    expected = 401;
                    headers = {{"Authorization", basicHeader("athlete:guess" + std::to_string(i))}};
                    return c.Get("/api/v1/training/sessions", headers);
                case Shot::Oversize:
                    expected = 413;
                    return c.Post("/api/v1/training/sessions/schedule", headers, oversize,
                                  "application/json");
                }
                return c.Get("/health", headers);
            }();
            std::string fault;
            if (!r)
                fault = "no answer to " + std::to_string(int(shot)) + ": " + httplib::to_string(r.error());
            else if (r->status != expected)
                fault = "status " + std::to_string(r->status) + " for " + std::to_string(int(shot)) + ": " +
                        r->body.substr(0, 200);
            else if (!Value::parseJson(r->body))
                fault = "not JSON: " + r->body.substr(0, 200);
            else if (shot == Shot::Schedule)
                ++scheduled;
            if (!fault.empty()) {
                std::lock_guard lock(failuresMutex);
                failures.push_back(fault);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int client = 0; client < clients; ++client)
        threads.emplace_back(run, client);
    for (std::thread &t : threads)
        t.join();

    EXPECT_TRUE(failures.empty()) << failures.size() << " faults, the first: " << failures.front();
    EXPECT_GT(scheduled.load(), 0);
    const QList<PlannedTrainingSession> stored =
        FilePlannedTrainingSessionRepository(api.dir.path()).getPlannedSessions().result();
    EXPECT_EQ(stored.size(), scheduled.load());
}

} // namespace
} // namespace zavoriz
