#pragma once

#include "fakes/fake_provider_backend.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace zavoriz::testing {

// One activity of a scripted transaction: the summary document (answered with `status`) and its
// step and zone sample documents (an empty text answers 404).
struct FakePolarActivity {
    std::string summary;
    std::string steps = R"({"samples":[]})";
    std::string zones = R"({"samples":[]})";
    int status = 200;
};

// The Polar AccessLink activity transactions behind a FakeProviderBackend, as a state machine:
// the account's user record (GET /api/users/me, Polar user id `userId`), the user
// (GET <proxy>/v3/users/<id>), and per scripted transaction, oldest first:
//   POST <proxy>/v3/users/<id>/activity-transactions   201 {"transaction-id", "resource-uri"} of
//        the oldest uncommitted transaction, 204 when none is left
//   GET  <proxy>/v3/users/<id>/activity-transactions/<n>   {"activity-log": [<URI>, ...]}
//   GET  .../<n>/activities/<k>[/step-samples|/zone-samples]
//   PUT  .../<n>   commits: the transaction is not offered again
// Resource URIs are absolute addresses under accessLinkBase. An uncommitted transaction is
// offered again by the next create. Thread-safe.
class FakePolarAccessLink {
public:
    static constexpr const char *accessLinkBase = "https://www.polaraccesslink.com";

    explicit FakePolarAccessLink(FakeProviderBackend &backend, std::string userId = "P1");

    // Adds a transaction; gives its number.
    int addTransaction(std::vector<FakePolarActivity> activities);
    // A transaction whose list answers with this raw body instead (e.g. a foreign URI).
    void setListBody(int transaction, std::string body);
    std::vector<int> committed() const;
    int createCount() const;

    std::string transactionsPath() const;   // "/api/polar/proxy/v3/users/<id>/activity-transactions"

private:
    struct Transaction {
        int number = 0;
        std::vector<FakePolarActivity> activities;
        std::string listBody;
    };
    FakeResponse answerGet(const std::string &path);
    const Transaction *find(int number) const;

    FakeProviderBackend &m_backend;
    std::string m_userId;
    mutable std::mutex m_mutex;
    std::deque<Transaction> m_pending;
    std::vector<int> m_committed;
    int m_next = 1;
    int m_creates = 0;
};

}  // namespace zavoriz::testing
