#pragma once

#include "http_api/http_api_message.h"
#include "settings/settings_model.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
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
// whose name was rebound to 127.0.0.1 cannot reach the API, and a browser Origin that is not one
// of those hosts, whatever the authentication setting: a web page of another site must neither
// read the data nor try the password.
ApiMiddleware createLoopbackGuardMiddleware();
// The preflight and the CORS headers of every answer. A page of a loopback origin (a local
// tool's own page) is named as the allowed origin and may send credentials; without an Origin
// (no browser leaves it out across origins: local tools such as curl) the answer allows any
// origin, but not the credentials header.
ApiMiddleware handleOptionsMiddleware();
ApiMiddleware createCorsMiddleware();
ApiMiddleware createSecurityHeadersMiddleware();
ApiMiddleware createJsonValidationMiddleware();

// Checks Basic credentials against the stored settings (a salted hash, slow on purpose). A
// header that once passed is remembered exactly, so repeated requests skip the hash. Hash checks
// run one after another on two threads of their own at a low processor priority: a flood of
// wrong passwords takes little of the processor time the rest of the process wants, and the
// reading of connections and the requests of clients already accepted go first.
// Wrong passwords slow their source (a peer address) down: after the first few, each further
// one makes the source's next check wait out a back-off that doubles up to a few seconds, and a
// minute without one forgets them. The connection reader holds the source's requests through it
// (asking backOff(), so the wait holds no worker). A remembered header never waits, and the
// right password is checked at most one bound later, so an attacker beside the owner slows the
// owner's first sign-in by seconds at most and never locks the owner out. Thread-safe.
class BasicAuthGuard {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int freeFailures = 5;
    static constexpr std::chrono::milliseconds firstBackOff{250};
    static constexpr std::chrono::milliseconds maxBackOff{4000};
    static constexpr std::chrono::seconds failureMemory{60};

    // `clock` for tests; the steady clock when empty.
    explicit BasicAuthGuard(HttpServerSettings settings, Clock clock = {});
    ~BasicAuthGuard();
    BasicAuthGuard(const BasicAuthGuard &) = delete;
    BasicAuthGuard &operator=(const BasicAuthGuard &) = delete;
    // Whether the exact header was accepted before or the pair matches now; blocks the caller
    // while a hash check waits for its turn. A pair that does not match counts against `source`.
    bool isAccepted(const QByteArray &header, const QString &user, const QString &password,
                    const QString &source = {});
    // Whether this exact header was accepted before (no hash check).
    bool isRemembered(const QByteArray &header) const;
    // How much longer the next check of credentials from `source` must wait (zero: none).
    std::chrono::milliseconds backOff(const QString &source) const;

private:
    static constexpr int maxRemembered = 32;
    static constexpr int maxSources = 4096;
    static constexpr int checkThreadCount = 2;
    static constexpr int checkNicenessStep = 10;
    struct Check;
    struct Failures {
        int count = 0;
        std::chrono::steady_clock::time_point last;
    };
    void runChecks();
    void countFailure(const QString &source);

    HttpServerSettings m_settings;
    Clock m_clock;
    mutable QMutex m_mutex; // the remembered headers and the failures
    QSet<QByteArray> m_accepted;
    QHash<QString, Failures> m_failures;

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

} // namespace zavoriz
