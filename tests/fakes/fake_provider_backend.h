#pragma once

#include "fakes/fake_http_server.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zavoriz::testing {

// The makers' backend as the provider synchronisations see it, on 127.0.0.1 (port 0): the
// Polar and Oura proxies and the Garmin data files. Every route first checks
// "Authorization: Bearer <token>" and answers 401
//   {"errorCode":"integrationUnauthorized","message":"Invalid or missing bearer token"}
// without it. Built in:
//   GET    /api/polar/proxy/v3/exercises   the exercise list (setPolarExercises; [] at first)
//   GET    /api/oura/proxy/v2/usercollection/sleep, .../daily_sleep   {"data": ...} (setOuraSleep)
//   GET    /api/polar/proxy/v3/users/sleep, .../nightly-recharge   {"nights"|"recharges": ...}
//   GET    /api/garmin/data                {"data":[{"filename": ..., "lastModified": ...}, ...]} of the stored files
//   GET    /api/garmin/data/<name>         a stored file's bytes (404 once deleted)
//   DELETE /api/garmin/data/<name>         deletes it (200; setGarminDeleteStatus scripts another)
// Add further provider routes with route(): exact method and path, the query left to the
// handler (RecordedRequest::query). setStatus() makes a route answer a status with an error
// body instead, e.g. 403 {"errorCode":"integrationNotActive",...}. Thread-safe; destroy HTTP
// clients before it.
class FakeProviderBackend {
public:
    static constexpr const char *defaultToken = "provider-token";

    explicit FakeProviderBackend(std::string token = defaultToken);
    ~FakeProviderBackend();

    QString baseUrl() const { return m_server.baseUrl(); }
    const std::string &token() const { return m_token; }
    FakeHttpServer &server() { return m_server; }

    // A bearer-checked route; the newest route of a method and path wins.
    void route(const std::string &method, const std::string &path, FakeHttpServer::Handler handler);
    void route(const std::string &method, const std::string &path, FakeResponse response);
    // The route answers `status` with `body` (after the bearer check) until clearStatus.
    void setStatus(const std::string &method, const std::string &path, int status, std::string body = {});
    void clearStatus(const std::string &method, const std::string &path);

    // Polar: the JSON array the exercise list answers.
    void setPolarExercises(std::string jsonArray);
    // Oura: the "data" arrays of GET /api/oura/proxy/v2/usercollection/sleep and .../daily_sleep
    // (both [] until set).
    void setOuraSleep(std::string sleepData, std::string dailySleepData);
    // Polar: the "nights" and "recharges" arrays of GET /api/polar/proxy/v3/users/sleep and
    // .../nightly-recharge (both [] until set).
    void setPolarSleep(std::string nights, std::string recharges);

    // Many records for the answers above: a JSON array of `count` objects {"id": "<prefix><n>",
    // "<dayKey>": "YYYY-MM-DD", "score": 50 + n % 50}, one per day from 2000-01-01, the n-th
    // record of day (n * stride) % count (a stride prime to count gives every day once, each
    // list in its own order).
    static std::string dayRecords(int count, const std::string &dayKey, const std::string &idPrefix,
                                  int stride = 1);

    // Garmin: a stored data file (listed, downloadable, deletable).
    void addGarminFile(const std::string &name, std::string bytes);
    std::vector<std::string> garminFileNames() const;   // still stored, in the order added
    void setGarminDeleteStatus(int status);

    std::vector<RecordedRequest> requests() const { return m_server.requests(); }
    std::vector<RecordedRequest> requestsTo(const std::string &method, const std::string &path) const
    {
        return m_server.requestsTo(method, path);
    }

private:
    FakeResponse answer(const std::string &method, const std::string &path, const RecordedRequest &request,
                        const FakeHttpServer::Handler &handler);

    FakeHttpServer m_server;
    std::string m_token;
    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, FakeResponse> m_statuses;
    std::string m_polarExercises = "[]";
    std::string m_ouraSleep = "[]";
    std::string m_polarNights = "[]";
    std::string m_polarRecharges = "[]";
    std::string m_ouraDailySleep = "[]";
    std::vector<std::pair<std::string, std::string>> m_garminFiles;   // name, bytes
    int m_garminDeleteStatus = 200;
};

}  // namespace zavoriz::testing
