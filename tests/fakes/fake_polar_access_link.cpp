/*
 * Plays the server side of a create, read and commit cycle over scripted transactions, answering
 * through routes on a provider backend. A POST offers the front of the pending queue without
 * removing it, GETs read its activity list, summaries and samples, and a PUT moves it to the
 * committed list. Until that PUT, a further POST offers the same transaction again. The queue, the
 * counters and the committed list are shared by the test and the route handlers under one mutex.
 */
#include "fakes/fake_polar_access_link.h"

#include <nlohmann/json.hpp>

namespace zavoriz::testing {

namespace {

using json = nlohmann::ordered_json;

// The numbers of "<n>" or "<n>/activities/<k>..." after the transactions path.
struct TransactionPath {
    int transaction = 0;
    // -1 means the path names the transaction only.
    int activity = -1;
    std::string rest;   // "", "/step-samples" or "/zone-samples"
};

// Splits "7/activities/2/step-samples" into 7, 2 and "/step-samples": stoi reports one used
// character, the marker fills the next 12, and the second number starts at position 13. Other text
// after the first number is ignored. stoi throws when a number is absent or too large.
TransactionPath parseTransactionPath(const std::string &tail)
{
    TransactionPath parsed;
    size_t used = 0;
    parsed.transaction = std::stoi(tail, &used);
    const std::string marker = "/activities/";
    if (tail.compare(used, marker.size(), marker) == 0) {
        size_t more = 0;
        parsed.activity = std::stoi(tail.substr(used + marker.size()), &more);
        parsed.rest = tail.substr(used + marker.size() + more);
    }
    return parsed;
}

}  // namespace

FakePolarAccessLink::FakePolarAccessLink(FakeProviderBackend &backend, std::string userId)
    : m_backend(backend), m_userId(std::move(userId))
{
    // The handlers below capture `this`, so this object must outlive any request the backend still
    // routes to them. The polarUserId given here is the same id that the paths below contain.
    m_backend.route("GET", "/api/users/me",
                    FakeResponse::json(200, json{{"user",
                                                  {{"id", "u1"},
                                                   {"email", "athlete@example.com"},
                                                   {"displayName", "Athlete"},
                                                   {"createdAt", "2024-01-02T03:04:05.000Z"},
                                                   {"updatedAt", "2024-02-03T04:05:06.000Z"},
                                                   {"polarUserId", m_userId}}},
                                                 {"integrations", json::array({"polar"})}}
                                                .dump()));
    m_backend.route("GET", "/api/polar/proxy/v3/users/" + m_userId, FakeResponse::json(200, R"({"polar-user-id":1})"));
    m_backend.route("POST", transactionsPath(), [this](const RecordedRequest &) {
        std::lock_guard lock(m_mutex);
        // Creates that end in 204 are counted as well, so a test can see a client asking once more
        // after the last commit.
        ++m_creates;
        if (m_pending.empty())
            return FakeResponse::text(204, "");
        // The front is only read, not removed: a client that fails before its commit is offered
        // the same number next time.
        const int number = m_pending.front().number;
        return FakeResponse::json(201, json{{"transaction-id", number},
                                            {"resource-uri", std::string(accessLinkBase) + "/v3/users/" + m_userId +
                                                                 "/activity-transactions/" + std::to_string(number)}}
                                           .dump());
    });
    m_backend.route("GET", transactionsPath() + "/*", [this](const RecordedRequest &request) {
        return answerGet(request.path);
    });
    m_backend.route("PUT", transactionsPath() + "/*", [this](const RecordedRequest &request) {
        // The extra 1 skips the slash between the transactions path and the number.
        const TransactionPath parsed = parseTransactionPath(request.path.substr(transactionsPath().size() + 1));
        std::lock_guard lock(m_mutex);
        // Any pending transaction can be committed, not just the oldest. A second PUT for the same
        // number finds nothing and gets 404.
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
            if (it->number == parsed.transaction) {
                // The number is saved before the erase, which invalidates the iterator.
                m_committed.push_back(it->number);
                m_pending.erase(it);
                return FakeResponse::text(200, "");
            }
        return FakeResponse::json(404, R"({"error":"no such transaction"})");
    });
}

std::string FakePolarAccessLink::transactionsPath() const
{
    return "/api/polar/proxy/v3/users/" + m_userId + "/activity-transactions";
}

int FakePolarAccessLink::addTransaction(std::vector<FakePolarActivity> activities)
{
    std::lock_guard lock(m_mutex);
    // Numbers start at 1 and are not reused after a commit, so an old resource URI cannot hit a
    // newer transaction.
    const int number = m_next++;
    m_pending.push_back({number, std::move(activities), {}});
    return number;
}

void FakePolarAccessLink::setListBody(int transaction, std::string body)
{
    std::lock_guard lock(m_mutex);
    // An unknown or already committed number changes nothing. Numbers are unique, so the body is
    // moved at most once. An empty body brings back the generated list.
    for (Transaction &pending : m_pending)
        if (pending.number == transaction)
            pending.listBody = std::move(body);
}

std::vector<int> FakePolarAccessLink::committed() const
{
    std::lock_guard lock(m_mutex);
    return m_committed;
}

int FakePolarAccessLink::createCount() const
{
    std::lock_guard lock(m_mutex);
    return m_creates;
}

// The caller must hold m_mutex and keep it while using the result, since a commit erases the
// element behind the pointer. Locking in here would deadlock, as answerGet already holds the
// mutex.
const FakePolarAccessLink::Transaction *FakePolarAccessLink::find(int number) const
{
    for (const Transaction &pending : m_pending)
        if (pending.number == number)
            return &pending;
    return nullptr;
}

FakeResponse FakePolarAccessLink::answerGet(const std::string &path)
{
    TransactionPath parsed;
    // A tail that does not start with a number makes stoi throw, which becomes a 404 here.
    try {
        parsed = parseTransactionPath(path.substr(transactionsPath().size() + 1));
    } catch (const std::exception &) {
        return FakeResponse::json(404, R"({"error":"not found"})");
    }
    std::lock_guard lock(m_mutex);
    const Transaction *transaction = find(parsed.transaction);
    if (!transaction)
        return FakeResponse::json(404, R"({"error":"no such transaction"})");
    // Without an activity number the request is for the list, where a scripted body takes the
    // place of the generated one.
    if (parsed.activity < 0) {
        if (!transaction->listBody.empty())
            return FakeResponse::json(200, transaction->listBody);
        json log = json::array();
        // Activities are numbered from 0 by position, so two of them give URIs ending in
        // "/activities/0" and "/activities/1", the same index that is looked up below.
        for (size_t k = 0; k < transaction->activities.size(); ++k)
            log.push_back(std::string(accessLinkBase) + "/v3/users/" + m_userId + "/activity-transactions/" +
                          std::to_string(transaction->number) + "/activities/" + std::to_string(k));
        return FakeResponse::json(200, json{{"activity-log", log}}.dump());
    }
    if (parsed.activity >= int(transaction->activities.size()))
        return FakeResponse::json(404, R"({"error":"no such activity"})");
    const FakePolarActivity &activity = transaction->activities[size_t(parsed.activity)];
    // The scripted status applies to the summary only; samples answer 200 or 404 whatever it is.
    if (parsed.rest.empty())
        return FakeResponse::json(activity.status, activity.summary);
    // Any other suffix than "/step-samples" is answered with the zone samples.
    const std::string &samples = parsed.rest == "/step-samples" ? activity.steps : activity.zones;
    if (samples.empty())
        return FakeResponse::json(404, R"({"error":"no samples"})");
    return FakeResponse::json(200, samples);
}

}  // namespace zavoriz::testing
