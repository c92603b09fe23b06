/*
 * Answers provider HTTP requests from JSON strings and file bytes kept in memory. A request to a
 * path set up through route() goes through answer(), which compares the bearer token, then looks
 * for a scripted status, and runs the route's own handler last. Handlers read the members when a
 * request arrives, not when the route is added, so a setter called between two requests changes
 * the next answer. m_mutex guards the data shared by setters and handlers, and it is not
 * recursive, so it must be free before a handler is called.
 */
#include "fakes/fake_provider_backend.h"

#include "fakes/fake_json_answer.h"

#include <QDate>

#include <algorithm>

namespace zavoriz::testing {

namespace {

using providerJson = nlohmann::ordered_json;

FakeResponse unauthorised()
{
    return FakeResponse::json(
        401, R"({"errorCode":"integrationUnauthorized","message":"Invalid or missing bearer token"})");
}

}  // namespace

FakeProviderBackend::FakeProviderBackend(std::string token) : m_token(std::move(token))
{
    route("GET", "/api/polar/proxy/v3/exercises", [this](const RecordedRequest &) {
        std::lock_guard lock(m_mutex);
        return FakeResponse::json(200, m_polarExercises);
    });
    route("GET", "/api/oura/proxy/v2/usercollection/sleep", [this](const RecordedRequest &) {
        std::lock_guard lock(m_mutex);
        // The stored text is spliced in unparsed, so it must itself be a complete JSON value. With
        // the initial "[]" the body is {"data":[]}.
        return FakeResponse::json(200, "{\"data\":" + m_ouraSleep + "}");
    });
    route("GET", "/api/oura/proxy/v2/usercollection/daily_sleep", [this](const RecordedRequest &) {
        std::lock_guard lock(m_mutex);
        return FakeResponse::json(200, "{\"data\":" + m_ouraDailySleep + "}");
    });
    route("GET", "/api/polar/proxy/v3/users/sleep", [this](const RecordedRequest &) {
        std::lock_guard lock(m_mutex);
        return FakeResponse::json(200, "{\"nights\":" + m_polarNights + "}");
    });
    route("GET", "/api/polar/proxy/v3/users/nightly-recharge", [this](const RecordedRequest &) {
        std::lock_guard lock(m_mutex);
        return FakeResponse::json(200, "{\"recharges\":" + m_polarRecharges + "}");
    });
    route("GET", "/api/garmin/data", [this](const RecordedRequest &) {
        std::lock_guard lock(m_mutex);
        providerJson list = providerJson::array();
        for (const auto &[name, bytes] : m_garminFiles)
            list.push_back({{"filename", name}, {"lastModified", "2024-01-05T10:00:00.000Z"}});
        // One pair whose first element is a string becomes an object, so this dumps
        // {"data":[...]}. An empty store gives {"data":[]}.
        return FakeResponse::json(200, providerJson{{"data", list}}.dump());
    });
}

FakeProviderBackend::~FakeProviderBackend() = default;

FakeResponse FakeProviderBackend::answer(const std::string &method, const std::string &path,
                                         const RecordedRequest &request, const FakeHttpServer::Handler &handler)
{
    // The token is compared before the scripted statuses, so a request with a wrong token gets 401
    // even on a route that setStatus() has scripted. The whole header value must match, including
    // "Bearer" and its one blank.
    if (request.header("Authorization") != "Bearer " + m_token)
        return unauthorised();
    {
        // The block ends the lock before handler() runs. The handlers lock the same mutex
        // themselves, so holding it any longer would deadlock.
        std::lock_guard lock(m_mutex);
        const auto it = m_statuses.find({method, path});
        if (it != m_statuses.end())
            return it->second;
    }
    return handler(request);
}

void FakeProviderBackend::route(const std::string &method, const std::string &path, FakeHttpServer::Handler handler)
{
    // Method, path and handler are captured by value because the lambda outlives this call. The
    // captured pair is also the key under which answer() looks up a scripted status.
    m_server.on(method, path, FakeHttpServer::Handler([this, method, path, handler](const RecordedRequest &request) {
                    return answer(method, path, request, handler);
                }));
}

void FakeProviderBackend::route(const std::string &method, const std::string &path, FakeResponse response)
{
    // Naming the Handler type selects the other overload, so fixed responses get the same token
    // and status checks.
    route(method, path, FakeHttpServer::Handler([response](const RecordedRequest &) { return response; }));
}

void FakeProviderBackend::setStatus(const std::string &method, const std::string &path, int status, std::string body)
{
    if (body.empty())
        body = providerJson{{"errorCode", "proxyError"}, {"message", "scripted status"}}.dump();
    std::lock_guard lock(m_mutex);
    // Replaces an earlier status of the same pair. The entry takes effect through answer(), so the
    // path also needs a route, which may be added before or after.
    m_statuses[{method, path}] = FakeResponse::json(status, std::move(body));
}

void FakeProviderBackend::clearStatus(const std::string &method, const std::string &path)
{
    std::lock_guard lock(m_mutex);
    // Erasing a pair that was not scripted does nothing. Afterwards the route's own handler
    // answers again.
    m_statuses.erase({method, path});
}

void FakeProviderBackend::setPolarExercises(std::string jsonArray)
{
    std::lock_guard lock(m_mutex);
    m_polarExercises = std::move(jsonArray);
}

void FakeProviderBackend::setOuraSleep(std::string sleepData, std::string dailySleepData)
{
    // One lock covers both assignments, so no request sees the new sleep data beside the old daily
    // data.
    std::lock_guard lock(m_mutex);
    m_ouraSleep = std::move(sleepData);
    m_ouraDailySleep = std::move(dailySleepData);
}

std::string FakeProviderBackend::dayRecords(int count, const std::string &dayKey, const std::string &idPrefix,
                                            int stride)
{
    const QDate first(2000, 1, 1);
    std::string json = "[";
    for (int i = 0; i < count; ++i) {
        // The product is widened to 64 bits so that a large count and stride do not overflow int.
        // With count 5 and stride 2 the order of n is 0, 2, 4, 1, 3. A count of 0 skips the loop,
        // so there is no division by zero and the result is "[]".
        const int n = int((qint64(i) * stride) % count);
        if (i > 0)
            json += ',';
        // Id, day and score all derive from n, not from the position i, so a record is the same
        // whatever the stride: n = 2 is 2000-01-03 with score 52. The prefix and key are not
        // escaped and must be plain text.
        json += "{\"id\":\"" + idPrefix + std::to_string(n) + "\",\"" + dayKey + "\":\"" +
                first.addDays(n).toString(Qt::ISODate).toStdString() +
                "\",\"score\":" + std::to_string(50 + n % 50) + "}";
    }
    return json + "]";
}

void FakeProviderBackend::setPolarSleep(std::string nights, std::string recharges)
{
    std::lock_guard lock(m_mutex);
    m_polarNights = std::move(nights);
    m_polarRecharges = std::move(recharges);
}

void FakeProviderBackend::addGarminFile(const std::string &name, std::string bytes)
{
    {
        // The file is stored before its routes exist, and the lock is released before route()
        // calls into the server.
        std::lock_guard lock(m_mutex);
        m_garminFiles.emplace_back(name, std::move(bytes));
    }
    const std::string path = "/api/garmin/data/" + name;   // the server sees the decoded path
    route("GET", path, [this, name](const RecordedRequest &) {
        std::lock_guard lock(m_mutex);
        // The file is looked up on each request because the route stays registered after a DELETE.
        // That is how a deleted file comes to answer 404.
        const auto it = std::find_if(m_garminFiles.begin(), m_garminFiles.end(),
                                     [&](const auto &file) { return file.first == name; });
        if (it == m_garminFiles.end())
            return FakeResponse::json(404, R"({"errorCode":"resourceNotFound","message":"no such file"})");
        FakeResponse response;
        response.body = it->second;
        response.contentType = "application/octet-stream";
        return response;
    });
    route("DELETE", path, [this, name](const RecordedRequest &) {
        std::lock_guard lock(m_mutex);
        // A scripted refusal returns before the lookup, so the file stays stored and listed, and a
        // later attempt with the status back at 200 can delete it.
        if (m_garminDeleteStatus != 200)
            return FakeResponse::json(m_garminDeleteStatus, R"({"errorCode":"proxyError","message":"refused"})");
        const auto it = std::find_if(m_garminFiles.begin(), m_garminFiles.end(),
                                     [&](const auto &file) { return file.first == name; });
        if (it == m_garminFiles.end())
            return FakeResponse::json(404, R"({"errorCode":"resourceNotFound","message":"no such file"})");
        m_garminFiles.erase(it);
        return FakeResponse::json(200, R"({"deleted":true})");
    });
}

std::vector<std::string> FakeProviderBackend::garminFileNames() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    for (const auto &[name, bytes] : m_garminFiles)
        names.push_back(name);
    return names;
}

void FakeProviderBackend::setGarminDeleteStatus(int status)
{
    std::lock_guard lock(m_mutex);
    m_garminDeleteStatus = status;
}

}  // namespace zavoriz::testing
