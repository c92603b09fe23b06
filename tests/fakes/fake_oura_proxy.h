#pragma once

#include "fakes/fake_http_server.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zavoriz::testing {

// One page of Oura enhanced tags: the JSON text of its "data" list (nullopt: the key is left out)
// and the token of the next page (nullopt: null, the last page).
struct FakeOuraTagPage {
    std::optional<std::string> dataJson;
    std::optional<std::string> nextToken;
};

// The makers' Oura proxy on 127.0.0.1 (port 0), as far as tags go:
//   GET /api/oura/proxy/v2/usercollection/enhanced_tag?start_date=&end_date=[&next_token=]
// with "Authorization: Bearer <token>" (401 otherwise). The first request of a sequence (no
// next_token) gets the first page; a request with a next_token gets the page after the first one
// whose next token it is (404 for an unknown token). A scripted status answers every request instead.
// Thread-safe. Destroy clients before it.
class FakeOuraProxy {
public:
    explicit FakeOuraProxy(std::string token = "oura-token");
    ~FakeOuraProxy();

    QString baseUrl() const;   // the backend's origin
    QString proxyUrl() const;  // baseUrl() + "/api/oura/proxy"

    void setPages(std::vector<FakeOuraTagPage> pages);
    // Every request answers this status with {"errorCode": code, "message": "scripted"} when a
    // code is given, else with {"error": "scripted"}; nullopt goes back to the pages.
    void setStatus(std::optional<int> status, std::string errorCode = {});

    std::vector<RecordedRequest> requests() const;

    static constexpr const char *tagPath = "/api/oura/proxy/v2/usercollection/enhanced_tag";

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zavoriz::testing
