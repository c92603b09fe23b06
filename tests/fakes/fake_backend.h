#pragma once

#include "fakes/fake_account_service.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zavoriz::testing {

// The makers' backend on 127.0.0.1 (port 0): the account's user record.
//   GET    /api/users/me   200 {"user":{...},"integrations":[...]}, 404 when no record exists yet
//   POST   /api/user       creates the record (201)
//   DELETE /api/users/me   deletes the account (204)
//   POST   /api/chat       the assistant's question call: the scripted status and body
//   DELETE /api/<name>/connection-status   unlinks the integration (scripted status, 204 at
//                          first; 200 and 204 remove the name from the user's integrations)
// Each needs "Authorization: Bearer <token>" with a token that the validator accepts (401
// otherwise). Thread-safe. Destroy clients before it.
class FakeBackend {
public:
    using TokenValidator = std::function<std::optional<FakeAccountUser>(const std::string &token)>;

    explicit FakeBackend(TokenValidator validator);
    ~FakeBackend();

    QString baseUrl() const;

    // A stored record for that user, with the integrations linked to the account.
    void addUserRecord(const FakeAccountUser &user, std::vector<std::string> integrations,
                       const std::string &displayName = "Test Athlete");
    bool hasUserRecord(const std::string &userId) const;
    // When set, GET /api/users/me answers this status with the body {"error":"scripted"}.
    void setMeStatus(std::optional<int> status);
    // When false, POST /api/user answers 201 without creating the record.
    void setCreateWorks(bool works);
    // POST /api/user answers this status (201 creates the record; others only answer).
    void setCreateStatus(int status);
    void setDeleteStatus(int status);
    // The status of DELETE /api/<name>/connection-status.
    void setConnectionDeleteStatus(int status);
    // POST /api/chat answers this status and JSON body (200 with an empty answer at first).
    void setChatAnswer(int status, const std::string &body);
    // GET /api/users/me waits this long before answering.
    void setMeDelay(std::chrono::milliseconds delay);

    std::vector<FakeCall> calls() const;
    std::vector<FakeCall> callsTo(const std::string &method, const std::string &path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zavoriz::testing
