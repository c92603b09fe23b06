/*
 * Serves one paged listing over a fake HTTP server, for tests of a client that follows next-page
 * tokens. A single GET handler runs its checks in a fixed order: bearer token, scripted status,
 * required dates, page token, and then the page itself. The test changes the pages and the status
 * from its own thread, under the mutex that the handler also takes.
 */
#include "fakes/fake_oura_proxy.h"

#include <nlohmann/json.hpp>

#include <mutex>

namespace zavoriz::testing {

struct FakeOuraProxy::Impl {
    std::string token;
    FakeHttpServer server;
    mutable std::mutex mutex;
    std::vector<FakeOuraTagPage> pages;
    std::optional<int> status;
    std::string errorCode;
};

FakeOuraProxy::FakeOuraProxy(std::string token) : m_impl(std::make_unique<Impl>())
{
    // The token is set before the route exists and does not change afterwards, so the handler
    // reads it without the lock.
    m_impl->token = std::move(token);
    Impl *impl = m_impl.get();
    impl->server.on("GET", tagPath, FakeHttpServer::Handler([impl](const RecordedRequest &request) {
        // This comes first, so a wrong or absent token gets 401 even while another status is
        // scripted.
        if (request.header("Authorization") != "Bearer " + impl->token)
            return FakeResponse::json(401, R"({"error":"unauthorized"})");
        // Held until the answer is built, because `page` below refers into the vector that
        // setPages replaces.
        std::lock_guard lock(impl->mutex);
        if (impl->status) {
            nlohmann::ordered_json body;
            if (impl->errorCode.empty())
                body["error"] = "scripted";
            else {
                body["errorCode"] = impl->errorCode;
                body["message"] = "scripted";
            }
            return FakeResponse::json(*impl->status, body.dump());
        }
        // Only the presence of the dates is checked; their values do not filter the pages.
        if (!request.query.count("start_date") || !request.query.count("end_date"))
            return FakeResponse::json(400, R"({"error":"start_date and end_date are required"})");
        size_t index = 0;
        if (auto token = request.query.find("next_token"); token != request.query.end()) {
            // Starting at size() marks the token as unknown. With pages whose next tokens are
            // "t1", "t2" and null, "t1" matches page 0 and gives index 1. A token on the last page
            // points past the end and also ends in 404.
            index = impl->pages.size();
            for (size_t i = 0; i < impl->pages.size(); ++i)
                if (impl->pages[i].nextToken == token->second) {
                    index = i + 1;
                    break;
                }
            if (index >= impl->pages.size())
                return FakeResponse::json(404, R"({"error":"unknown next_token"})");
        }
        // Only a request without a token gets here with no pages, since with one the check above
        // has already answered 404.
        if (impl->pages.empty())
            return FakeResponse::json(200, R"({"data":[],"next_token":null})");
        const FakeOuraTagPage &page = impl->pages[index];
        nlohmann::ordered_json body = nlohmann::ordered_json::object();
        // The text must be valid JSON, as parse throws otherwise.
        if (page.dataJson)
            body["data"] = nlohmann::ordered_json::parse(*page.dataJson);
        body["next_token"] = page.nextToken ? nlohmann::ordered_json(*page.nextToken) : nlohmann::ordered_json(nullptr);
        return FakeResponse::json(200, body.dump());
    }));
}

// Defined here because the unique_ptr needs the complete Impl to delete it.
FakeOuraProxy::~FakeOuraProxy() = default;

QString FakeOuraProxy::baseUrl() const
{
    return m_impl->server.baseUrl();
}

QString FakeOuraProxy::proxyUrl() const
{
    return baseUrl() + QStringLiteral("/api/oura/proxy");
}

void FakeOuraProxy::setPages(std::vector<FakeOuraTagPage> pages)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->pages = std::move(pages);
}

void FakeOuraProxy::setStatus(std::optional<int> status, std::string errorCode)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->status = status;
    m_impl->errorCode = std::move(errorCode);
}

std::vector<RecordedRequest> FakeOuraProxy::requests() const
{
    // Refused requests are included, since the server records before the handler runs.
    return m_impl->server.requestsTo("GET", tagPath);
}

} // namespace zavoriz::testing
