/*
 * Keeps user records in memory and serves them over HTTP to callers whose bearer token the given
 * validator accepts. Handlers pass through one authorisation step that logs the call, then lock
 * the mutex and answer from the records or from a scripted status. The setters change those
 * scripts under the same mutex, so a test can switch behaviour while the server thread runs. The
 * constructor returns once the server is running, and the destructor stops it and joins its
 * thread.
 */
#include "fakes/fake_backend.h"

#include "fakes/fake_json_answer.h"

#include <map>
#include <mutex>
#include <thread>

namespace zavoriz::testing {

namespace {

using json = nlohmann::ordered_json;

} // namespace

struct FakeBackend::Impl {
    struct Record {
        FakeAccountUser user;
        std::string displayName;
        std::vector<std::string> integrations;
    };

    TokenValidator validator;
    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    std::map<std::string, Record> records; // by user id
    std::optional<int> meStatus;
    bool createWorks = true;
    int createStatus = 201;
    int deleteStatus = 204;
    int connectionDeleteStatus = 204;
    std::chrono::milliseconds meDelay{0};
    int chatStatus = 200;
    std::string chatBody = R"({"answer":{"question":"","widgets":[],"explanation":"","similarQuestions":[]}})";
    std::vector<FakeCall> calls;

    // Call it before locking the mutex, which it takes for the log. On an empty result the 401 is
    // already written and the handler must return. Refused calls are logged too, and a scripted
    // status is reached only with an accepted token.
    std::optional<FakeAccountUser> authorise(const httplib::Request &req, httplib::Response &res)
    {
        {
            // The lock ends before the validator runs, so foreign code that may take locks of its
            // own is not called under this mutex.
            std::lock_guard lock(mutex);
            calls.push_back({req.method, req.path, {}, req.get_header_value("Authorization"), {}, req.body});
        }
        const std::string auth = req.get_header_value("Authorization");
        std::optional<FakeAccountUser> user;
        // "Bearer " has seven characters, so substr(7) is the bare token. Without that prefix the
        // validator is not asked at all.
        if (auth.rfind("Bearer ", 0) == 0)
            user = validator(auth.substr(7));
        if (!user)
            answerJson(res, 401, {{"error", "unauthorized"}});
        return user;
    }
};

FakeBackend::FakeBackend(TokenValidator validator) : m_impl(std::make_unique<Impl>())
{
    Impl &d = *m_impl;
    d.validator = std::move(validator);
    d.server.Get("/api/users/me", [&d](const httplib::Request &req, httplib::Response &res) {
        std::chrono::milliseconds delay;
        {
            // The delay is copied and slept without the lock, so other requests and the setters
            // are not held up meanwhile.
            std::lock_guard lock(d.mutex);
            delay = d.meDelay;
        }
        if (delay.count() > 0)
            std::this_thread::sleep_for(delay);
        // This follows the delay, so the call is logged and its token checked after the wait; a
        // status set during the wait applies as well.
        const std::optional<FakeAccountUser> user = d.authorise(req, res);
        if (!user)
            return;
        std::lock_guard lock(d.mutex);
        // A scripted status wins over the record, whether or not one exists.
        if (d.meStatus)
            return answerJson(res, *d.meStatus, {{"error", "scripted"}});
        const auto it = d.records.find(user->id);
        if (it == d.records.end())
            return answerJson(res, 404, {{"error", "user not found"}});
        const Impl::Record &r = it->second;
        answerJson(res, 200,
               {{"user",
                 {{"id", r.user.id},
                  {"email", r.user.email},
                  {"displayName", r.displayName},
                  {"createdAt", "2024-01-02T03:04:05.000Z"},
                  {"updatedAt", "2024-02-03T04:05:06.000Z"},
                  {"polarUserId", nullptr}}},
                {"integrations", r.integrations}});
    });
    d.server.Post("/api/user", [&d](const httplib::Request &req, httplib::Response &res) {
        const std::optional<FakeAccountUser> user = d.authorise(req, res);
        if (!user)
            return;
        std::lock_guard lock(d.mutex);
        if (d.createStatus != 201)
            return answerJson(res, d.createStatus, {{"error", "scripted"}});
        // An existing record is left alone, so a repeated call keeps its display name and
        // integrations. A new one starts with both empty.
        if (d.createWorks && !d.records.count(user->id))
            d.records[user->id] = {*user, "", {}};
        answerJson(res, 201, {{"id", user->id}});
    });
    d.server.Delete("/api/users/me", [&d](const httplib::Request &req, httplib::Response &res) {
        const std::optional<FakeAccountUser> user = d.authorise(req, res);
        if (!user)
            return;
        std::lock_guard lock(d.mutex);
        res.status = d.deleteStatus;
        // With another status the record stays, as after a failed deletion. Erasing an id without
        // a record does nothing, so a second deletion gets the same status.
        if (d.deleteStatus == 200 || d.deleteStatus == 204)
            d.records.erase(user->id);
        else
            res.set_content(R"({"error":"scripted"})", "application/json");
    });
    d.server.Delete(R"(/api/([a-z_]+)/connection-status)", [&d](const httplib::Request &req, httplib::Response &res) {
        const std::optional<FakeAccountUser> user = d.authorise(req, res);
        if (!user)
            return;
        // The name is the part of the path matched by the group: /api/some_name/connection-status
        // gives "some_name".
        const std::string name = req.matches[1];
        std::lock_guard lock(d.mutex);
        const int status = d.connectionDeleteStatus;
        if (status != 200 && status != 204) {
            // The code follows the status: 401 gives integrationUnauthorized, 404
            // resourceNotFound, and others such as 500 proxyError.
            const char *code = status == 401 ? "integrationUnauthorized" : status == 404 ? "resourceNotFound" : "proxyError";
            return answerJson(res, status, {{"errorCode", code}, {"message", "scripted"}});
        }
        res.status = status;
        // A user without a record, or a name that is not linked, changes nothing and still gets
        // the success status.
        if (const auto it = d.records.find(user->id); it != d.records.end())
            std::erase(it->second.integrations, name);
    });
    d.server.Post("/api/chat", [&d](const httplib::Request &req, httplib::Response &res) {
        if (!d.authorise(req, res))
            return;
        std::lock_guard lock(d.mutex);
        res.status = d.chatStatus;
        res.set_content(d.chatBody, "application/json");
    });
    // The port has to be known before the thread listens, and the loop below holds the constructor
    // until requests can be served.
    d.port = d.server.bind_to_any_port("127.0.0.1");
    d.thread = std::thread([&d] { d.server.listen_after_bind(); });
    while (!d.server.is_running())
        std::this_thread::yield();
}

FakeBackend::~FakeBackend()
{
    // The order matters: join would wait forever on a server still listening, and destroying a
    // joinable std::thread ends the program.
    m_impl->server.stop();
    if (m_impl->thread.joinable())
        m_impl->thread.join();
}

void FakeBackend::setChatAnswer(int status, const std::string &body)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->chatStatus = status;
    // The body is sent as it stands, without a check that it is JSON, so a test can script a
    // malformed answer too.
    m_impl->chatBody = body;
}

QString FakeBackend::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_impl->port);
}

void FakeBackend::addUserRecord(const FakeAccountUser &user, std::vector<std::string> integrations,
                                const std::string &displayName)
{
    std::lock_guard lock(m_impl->mutex);
    // Replaces the whole record when the id already has one, including its integrations.
    m_impl->records[user.id] = {user, displayName, std::move(integrations)};
}

bool FakeBackend::hasUserRecord(const std::string &userId) const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->records.count(userId) > 0;
}

void FakeBackend::setMeStatus(std::optional<int> status)
{
    std::lock_guard lock(m_impl->mutex);
    // An empty value goes back to answering from the records.
    m_impl->meStatus = status;
}

void FakeBackend::setCreateWorks(bool works)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->createWorks = works;
}

void FakeBackend::setCreateStatus(int status)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->createStatus = status;
}

void FakeBackend::setDeleteStatus(int status)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->deleteStatus = status;
}

void FakeBackend::setConnectionDeleteStatus(int status)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->connectionDeleteStatus = status;
}

void FakeBackend::setMeDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->meDelay = delay;
}

std::vector<FakeCall> FakeBackend::calls() const
{
    std::lock_guard lock(m_impl->mutex);
    // A copy taken under the lock, so it stays steady while requests keep arriving.
    return m_impl->calls;
}

// The method is needed besides the path, since GET and DELETE share /api/users/me. Both are
// compared exactly.
std::vector<FakeCall> FakeBackend::callsTo(const std::string &method, const std::string &path) const
{
    std::vector<FakeCall> out;
    for (const FakeCall &call : calls())
        if (call.method == method && call.path == path)
            out.push_back(call);
    return out;
}

} // namespace zavoriz::testing
