#pragma once

#include "http_api/http_api_message.h"
#include "settings/settings_model.h"

#include <QByteArray>
#include <QMutex>
#include <QSet>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zavoriz {

// The steps every request of the local HTTP API passes, outermost first: errors, loopback
// guard, preflight, CORS, security headers, Basic authentication (when configured), logging,
// JSON validation, then the router. Refusals before the logging step are counted, not logged.
ApiMiddleware createDetailedLoggingMiddleware();
ApiMiddleware createErrorMiddleware();
// Refuses with 403 a Host other than 127.0.0.1, localhost or [::1] (with any port), so a page
// whose name was rebound to 127.0.0.1 cannot reach the API; without authentication also a
// browser Origin that is not one of those hosts (a web page must not read the data).
ApiMiddleware createLoopbackGuardMiddleware(bool authenticationEnabled);
ApiMiddleware handleOptionsMiddleware();
ApiMiddleware createCorsMiddleware();
ApiMiddleware createSecurityHeadersMiddleware();
ApiMiddleware createJsonValidationMiddleware();

// Checks Basic credentials against the stored settings (a salted hash, slow on purpose). A
// header that once passed is remembered exactly, so repeated requests skip the hash. Hash checks
// run one after another on two threads of their own at a low processor priority: a flood of
// wrong passwords takes little of the processor time the rest of the process wants, and the
// reading of connections and the requests of clients already accepted go first. Thread-safe.
class BasicAuthGuard {
public:
    explicit BasicAuthGuard(HttpServerSettings settings);
    ~BasicAuthGuard();
    BasicAuthGuard(const BasicAuthGuard &) = delete;
    BasicAuthGuard &operator=(const BasicAuthGuard &) = delete;
    // The user name when the exact header was accepted before or the pair matches now; blocks
    // the caller while a hash check waits for its turn.
    bool isAccepted(const QByteArray &header, const QString &user, const QString &password);
    // Whether this exact header was accepted before (no hash check).
    bool isRemembered(const QByteArray &header) const;

private:
    static constexpr int maxRemembered = 32;
    static constexpr int checkThreadCount = 2;
    static constexpr int checkNicenessStep = 10;
    struct Check;
    void runChecks();

    HttpServerSettings m_settings;
    mutable QMutex m_mutex;
    QSet<QByteArray> m_accepted;

    std::mutex m_checksMutex;
    std::condition_variable m_checksReady;
    std::deque<std::shared_ptr<Check>> m_checks;
    bool m_stopping = false;
    std::vector<std::thread> m_checkThreads;
};

ApiMiddleware createBasicAuthMiddleware(std::shared_ptr<BasicAuthGuard> guard);
// The 401 answer with the "www-authenticate" challenge.
ApiResponse createUnauthorizedResponse(const QString &message);

// Wraps the router in the steps; the authentication step only when a guard is given.
ApiHandler createHttpApiHandler(ApiHandler router, std::shared_ptr<BasicAuthGuard> guard);

}  // namespace zavoriz
