/*
 * Builds the chain of steps that wraps the router, each step being a function that takes the next
 * handler and returns a handler around it. A request travels inward until a step answers it or the
 * router does; the response travels back out, where the outer steps add headers. Failures below
 * travel as exceptions to the error step, which turns them into JSON answers. Passwords are
 * checked by BasicAuthGuard, where callers queue a check and sleep while its own threads do the
 * hashing. Its queue and its remembered results have separate mutexes, and no thread here holds
 * both at once.
 */
#include "http_api/middleware/http_api_middleware.h"

#include "http_api/models/api_error.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/when_done.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QStringDecoder>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <mutex>
#include <optional>

namespace zavoriz {

namespace {

Logger httpApiLog()
{
    return getLogger(QStringLiteral("HttpApi"));
}

// Refused requests come from clients that have not authenticated: each is counted, and the
// count is written at most once in ten seconds, so that a flood of them cannot grow the log.
void noteRefusal(const QString &what)
{
    // The count and the time are shared by all threads that serve requests, so both are read and
    // changed under this one lock.
    static std::mutex mutex;
    static qint64 count = 0;
    static std::optional<std::chrono::steady_clock::time_point> lastWritten;
    std::lock_guard lock(mutex);
    ++count;
    const auto now = std::chrono::steady_clock::now();
    // The first refusal is written at once, as no time is stored yet. After that, refusals at 3, 4
    // and 11 seconds give a single line, at 11, which says 3 refused and names only the reason of
    // the last.
    if (lastWritten && now - *lastWritten < std::chrono::seconds(10))
        return;
    httpApiLog().warning(
        QStringLiteral("HTTP API: %1 (%2 refused since the last report)").arg(what).arg(count));
    count = 0;
    lastWritten = now;
}

// The status goes out twice, as the HTTP status and inside the JSON body, both taken from the same
// error so that they agree.
ApiResponse errorResponse(const http_api::ApiError &error)
{
    return ApiResponse::json(error.statusCode, error.toJsonText());
}

// A number's decimal digits appended, as QString::arg writes them.
void appendNumber(QString &text, qint64 number)
{
    // The longest qint64 takes 20 characters with its sign. std::to_chars writes no terminating
    // zero, so the text is bounded by the returned end.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof(digits), number).ptr;
    text += QLatin1String(digits, qsizetype(end - digits));
}

// Whether `bytes` begins with `prefix` (lower case), ASCII letters compared without case.
bool startsWithIgnoringCase(QByteArrayView bytes, QByteArrayView prefix)
{
    // The length is compared first because first() may only be asked for as many bytes as the view
    // holds.
    return bytes.size() >= prefix.size() &&
           bytes.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// "127.0.0.1", "localhost" or "[::1]", optionally followed by ":<digits>" (white space around
// it and the case of its letters aside). Asked of every request: it reads the bytes in place.
bool isLoopbackAuthority(QByteArrayView authority)
{
    authority = authority.trimmed();
    for (const QByteArrayView host :
         {QByteArrayView("127.0.0.1"), QByteArrayView("localhost"), QByteArrayView("[::1]")}) {
        if (!startsWithIgnoringCase(authority, host))
            continue;
        const QByteArrayView rest = authority.sliced(host.size());
        if (rest.isEmpty())
            return true;
        // What follows the host must be a colon and one to five digits: ":8080" passes, while
        // ".example" after "localhost" and a lone ":" do not. The digits are not compared with the
        // highest port number. Returning instead of trying the next host loses nothing, since none
        // of the three names begins with another.
        if (rest.size() < 2 || rest.size() > 6 || rest[0] != ':')
            return false;
        for (qsizetype i = 1; i < rest.size(); ++i) {
            if (rest[i] < '0' || rest[i] > '9')
                return false;
        }
        return true;
    }
    return false;
}

bool isLoopbackOrigin(QByteArrayView origin)
{
    const QByteArrayView o = origin.trimmed();
    for (const QByteArrayView scheme : {QByteArrayView("http://"), QByteArrayView("https://")}) {
        if (startsWithIgnoringCase(o, scheme))
            return isLoopbackAuthority(o.sliced(scheme.size()));
    }
    return false;
}

// The CORS headers of an answer, set on it (replacing any of the same names) or, for a
// preflight, added to it. The credentials header is allowed only to a page of a loopback
// origin, which is named: never together with an origin of "*". (Other origins are refused by
// the loopback guard before; should one come here, it is allowed nothing.) The texts are made
// once.
void putCorsHeaders(const ApiRequest &request, ApiResponse &response, bool replacing)
{
    static const QByteArray allowOrigin = QByteArrayLiteral("Access-Control-Allow-Origin");
    static const QByteArray anyOrigin = QByteArrayLiteral("*");
    static const QByteArray allowMethods = QByteArrayLiteral("Access-Control-Allow-Methods");
    static const QByteArray methods = QByteArrayLiteral("GET, POST, OPTIONS");
    static const QByteArray allowHeaders = QByteArrayLiteral("Access-Control-Allow-Headers");
    static const QByteArray loopbackHeaders =
        QByteArrayLiteral("Origin, Content-Type, Accept, Authorization");
    static const QByteArray otherHeaders = QByteArrayLiteral("Origin, Content-Type, Accept");
    static const QByteArray maxAge = QByteArrayLiteral("Access-Control-Max-Age");
    static const QByteArray day = QByteArrayLiteral("86400");
    static const QByteArray vary = QByteArrayLiteral("Vary");
    static const QByteArray origin = QByteArrayLiteral("Origin");
    const bool hasOrigin = request.hasHeader("origin");
    const QByteArray originValue = hasOrigin ? request.header("origin") : QByteArray();
    const bool loopback = hasOrigin && isLoopbackOrigin(originValue);
    // A fresh preflight response has no headers to replace, so appending skips the search. On a
    // response from the inner steps a header may already be there, and a second
    // Access-Control-Allow-Origin would make browsers reject the answer.
    const auto put = [&response, replacing](const QByteArray &name, const QByteArray &value) {
        if (replacing)
            response.setHeader(name, value);
        else
            response.headers.append({name, value});
    };
    // Three cases: a loopback origin is echoed, a request without Origin gets "*", and any other
    // origin gets no allow-origin header at all, which makes a browser withhold the answer from
    // the page.
    if (loopback)
        put(allowOrigin, originValue.trimmed());
    else if (!hasOrigin)
        put(allowOrigin, anyOrigin);
    put(allowMethods, methods);
    put(allowHeaders, loopback ? loopbackHeaders : otherHeaders);
    put(maxAge, day);
    put(vary, origin); // the answer differs with the Origin
}

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error; otherwise the decoder
    // would keep it and wait for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs when the result is assigned to the QString, so hasError() has a meaning
    // only after this line.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

// Writes one line before the inner handler runs and one after it, joined by the same id. The id is
// the wall clock in milliseconds, so two requests that start in the same millisecond share it. The
// elapsed time comes from a separate monotonic timer, which a change of the system clock does not
// disturb.
ApiMiddleware createDetailedLoggingMiddleware()
{
    return [](ApiHandler inner) -> ApiHandler {
        return [inner](const ApiRequest &request) {
            QElapsedTimer clock;
            clock.start();
            const qint64 id = QDateTime::currentMSecsSinceEpoch();
            // "HTTP API Request [<id>]: <method> <uri>", made in one block.
            QString line;
            // The fixed text and a 13-digit id take 35 characters, so 48 leaves room to reuse the
            // block for the response line as well.
            line.reserve(48 + request.method.size() + request.requestedUri.size());
            line += QLatin1String("HTTP API Request [");
            appendNumber(line, id);
            line += QLatin1String("]: ");
            line += QLatin1String(request.method.constData(), request.method.size());
            line += QLatin1Char(' ');
            line += request.requestedUri;
            httpApiLog().debug(line);
            try {
                ApiResponse response = inner(request);
                // "HTTP API Response [<id>]: <status> (<elapsed>ms)"
                line.resize(0); // keeps the block
                line += QLatin1String("HTTP API Response [");
                appendNumber(line, id);
                line += QLatin1String("]: ");
                appendNumber(line, response.statusCode);
                line += QLatin1String(" (");
                appendNumber(line, clock.elapsed());
                line += QLatin1String("ms)");
                httpApiLog().debug(line);
                return response;
            } catch (...) {
                // All four at once: an escape in the URI (%2F) is no place for the others.
                httpApiLog().error(QStringLiteral("HTTP API Error [%1]: %2 %3 failed (%4ms)")
                                       .arg(QString::number(id), QString::fromLatin1(request.method),
                                            request.requestedUri, QString::number(clock.elapsed())),
                                   describeException(std::current_exception()));
                // Only logged here: the exception goes on unchanged to the error step, which makes
                // the answer. This includes the ApiExceptions thrown by the JSON validation.
                throw;
            }
        };
    };
}

// Must stay the outermost step, since an exception thrown outside it would reach the caller of the
// handler. An ApiException already carries its status and message and is answered as it stands;
// anything else, even a type not derived from std::exception, becomes a 500 with a fixed message.
ApiMiddleware createErrorMiddleware()
{
    return [](ApiHandler inner) -> ApiHandler {
        return [inner](const ApiRequest &request) {
            try {
                return inner(request);
            } catch (const http_api::ApiException &e) {
                httpApiLog().warning(QStringLiteral("HTTP API: API Exception - ") + e.error().message);
                return errorResponse(e.error());
            } catch (...) {
                const QString error = describeException(std::current_exception());
                httpApiLog().error(QStringLiteral("HTTP API: Unhandled error in %1 %2")
                                       .arg(QString::fromLatin1(request.method), request.requestedUri),
                                   error);
                return errorResponse(http_api::ApiError::internalServerError(
                    QStringLiteral("An internal server error occurred"), error));
            }
        };
    };
}

ApiMiddleware createLoopbackGuardMiddleware()
{
    return [](ApiHandler inner) -> ApiHandler {
        return [inner](const ApiRequest &request) {
            // The Host is checked first and is required to match, while an Origin is checked only
            // when present. Both refusals are returned before the CORS step is reached, so they
            // carry no allow-origin header.
            if (!isLoopbackAuthority(request.header("host"))) {
                noteRefusal(QStringLiteral("refused a request for another host"));
                return errorResponse(http_api::ApiError::forbidden(QStringLiteral("Host not allowed")));
            }
            if (request.hasHeader("origin") && !isLoopbackOrigin(request.header("origin"))) {
                noteRefusal(QStringLiteral("refused a request from a web page of another origin"));
                return errorResponse(http_api::ApiError::forbidden(QStringLiteral("Origin not allowed")));
            }
            return inner(request);
        };
    };
}

// Answers each OPTIONS request here, whatever its path, without calling the inner steps. It has to
// stand outside authentication, because browsers send a preflight without credentials and a 401
// would stop the real request. Being outside the CORS step too, it writes those headers itself.
ApiMiddleware handleOptionsMiddleware()
{
    return [](ApiHandler inner) -> ApiHandler {
        return [inner](const ApiRequest &request) {
            if (request.method == "OPTIONS") {
                ApiResponse response;
                response.statusCode = 200;
                // Room for the headers is taken once, before they are appended one by one.
                response.headers.reserve(ApiResponse::chainHeaderRoom);
                putCorsHeaders(request, response, false);
                return response;
            }
            return inner(request);
        };
    };
}

// Works on the way out, after the inner steps. The 401 answers of the authentication step are
// returned rather than thrown, so they get these headers too and a local page can read why it was
// refused.
ApiMiddleware createCorsMiddleware()
{
    return [](ApiHandler inner) -> ApiHandler {
        return [inner](const ApiRequest &request) {
            ApiResponse response = inner(request);
            putCorsHeaders(request, response, true);
            return response;
        };
    };
}

ApiMiddleware createSecurityHeadersMiddleware()
{
    return [](ApiHandler inner) -> ApiHandler {
        return [inner](const ApiRequest &request) {
            // Built on the first request and then shared by all later ones. setHeader() puts these
            // values in place of any that an inner step set under the same names.
            static const std::pair<QByteArray, QByteArray> headers[] = {
                {QByteArrayLiteral("x-content-type-options"), QByteArrayLiteral("nosniff")},
                {QByteArrayLiteral("x-frame-options"), QByteArrayLiteral("DENY")},
                {QByteArrayLiteral("x-xss-protection"), QByteArrayLiteral("1; mode=block")},
                {QByteArrayLiteral("referrer-policy"), QByteArrayLiteral("strict-origin-when-cross-origin")},
            };
            ApiResponse response = inner(request);
            for (const auto &[name, value] : headers)
                response.setHeader(name, value);
            return response;
        };
    };
}

// BasicAuthGuard

struct BasicAuthGuard::Check {
    // A check is owned by both the waiting caller and the queue or check thread. These four fields
    // are filled in before it is queued and do not change afterwards, so the check thread reads
    // them without the lock.
    QByteArray header;
    QString user;
    QString password;
    QString source;
    // The two results are written and read under m_checksMutex. `finished` belongs to this check
    // alone, so finishing it wakes only its own caller.
    bool done = false;
    bool accepted = false;
    std::condition_variable finished;
};

BasicAuthGuard::BasicAuthGuard(HttpServerSettings settings, Clock clock)
    : m_settings(std::move(settings)),
      m_clock(clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now))
{
    // Started in the body, when all the members that runChecks() uses have been constructed.
    for (int i = 0; i < checkThreadCount; ++i)
        m_checkThreads.emplace_back([this] { runChecks(); });
}

BasicAuthGuard::~BasicAuthGuard()
{
    {
        std::lock_guard lock(m_checksMutex);
        // Set under the mutex so that a check thread cannot test the condition, miss the change
        // and then sleep through the notification.
        m_stopping = true;
    }
    m_checksReady.notify_all();
    // The threads leave only when the queue is empty, so checks already queued are still answered
    // before the joins return. Joining is required: destroying a std::thread that is still
    // joinable ends the process.
    for (std::thread &thread : m_checkThreads)
        thread.join();
}

bool BasicAuthGuard::isAccepted(const QByteArray &header, const QString &user, const QString &password,
                                const QString &source)
{
    // The quick path for clients already accepted: it takes only m_mutex and never waits behind a
    // hash check.
    if (isRemembered(header))
        return true;
    auto check = std::make_shared<Check>();
    check->header = header;
    check->user = user;
    check->password = password;
    check->source = source;
    std::unique_lock lock(m_checksMutex);
    // Once stopping, the check threads may be gone and a queued check would never finish, so it is
    // turned down without counting as a failure.
    if (m_stopping)
        return false;
    m_checks.push_back(check);
    m_checksReady.notify_one();
    // The wait releases m_checksMutex while the caller sleeps, which lets the check threads take
    // and finish work. The condition covers wake-ups without cause.
    check->finished.wait(lock, [&] { return check->done; });
    return check->accepted;
}

void BasicAuthGuard::runChecks()
{
    // A lower priority for this thread alone (Linux gives each thread its own nice value), ten
    // steps below the process: about a tenth of a processor that its other work wants, not the
    // lowest, so that a first check of the right password still ends soon on a busy machine.
    const auto thread = pid_t(::syscall(SYS_gettid));
    // A return of -1 from getpriority() can be a real nice value, so only errno, cleared
    // beforehand, tells an error from a result.
    errno = 0;
    const int niceness = ::getpriority(PRIO_PROCESS, thread);
    // 19 is the highest nice value on Linux: a process at 0 gets check threads at 10, and one at
    // 12 gets 19 instead of 22. If reading the value failed, the thread keeps the priority it has.
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, thread, std::min(niceness + checkNicenessStep, 19));
    std::unique_lock lock(m_checksMutex);
    for (;;) {
        m_checksReady.wait(lock, [this] { return m_stopping || !m_checks.empty(); });
        // The queue is tested rather than m_stopping, so that what is left in it is worked off
        // first.
        if (m_checks.empty())
            return; // stopping
        const std::shared_ptr<Check> check = std::move(m_checks.front());
        m_checks.pop_front();
        // The hash runs without the lock; holding it would keep callers from queueing and the
        // other check thread from working. It also keeps m_checksMutex and m_mutex from being held
        // together.
        lock.unlock();
        // The same header may have passed while this one waited.
        bool ok = isRemembered(check->header);
        if (!ok) {
            ok = m_settings.checkCredentials(check->user, check->password);
            QMutexLocker locked(&m_mutex);
            if (ok) {
                // At 32 headers the whole set is dropped before the new one goes in. This costs
                // the dropped clients one more hash check each and keeps memory bounded without
                // tracking which header is oldest.
                if (m_accepted.size() >= maxRemembered)
                    m_accepted.clear();
                m_accepted.insert(check->header);
            } else {
                // countFailure() locks m_mutex itself, and a QMutex is not recursive, so keeping
                // it locked here would deadlock.
                locked.unlock();
                countFailure(check->source);
            }
        }
        lock.lock();
        // The result is set before `done` and both under the lock, so the caller that sees `done`
        // also sees the right answer.
        check->accepted = ok;
        check->done = true;
        check->finished.notify_all();
    }
}

void BasicAuthGuard::countFailure(const QString &source)
{
    const auto now = m_clock();
    QMutexLocker lock(&m_mutex);
    // A source already in the table adds no entry, so only a new one can trigger the clearing. The
    // table therefore never exceeds 4096 sources.
    if (m_failures.size() >= maxSources && !m_failures.contains(source)) {
        // Many sources at once (the loopback network has millions of addresses): the forgotten
        // go first, and when that is not enough all of them, as no address is worth more.
        for (auto it = m_failures.begin(); it != m_failures.end();)
            it = now - it->last > failureMemory ? m_failures.erase(it) : std::next(it);
        if (m_failures.size() >= maxSources)
            m_failures.clear();
    }
    Failures &failures = m_failures[source];
    // A source silent for more than a minute starts again: with 9 failures and the last 61 seconds
    // ago, this one counts as the first. A new entry starts at zero in any case.
    if (now - failures.last > failureMemory)
        failures.count = 0;
    ++failures.count;
    failures.last = now;
}

std::chrono::milliseconds BasicAuthGuard::backOff(const QString &source) const
{
    const auto now = m_clock();
    QMutexLocker lock(&m_mutex);
    const auto it = m_failures.constFind(source);
    // The first five failures cost nothing. Failures past the memory time count as forgotten here
    // even while their entry is still in the table, since this method changes nothing.
    if (it == m_failures.constEnd() || it->count <= freeFailures || now - it->last > failureMemory)
        return std::chrono::milliseconds(0);
    // The sixth failure gives 0 doublings and 250 ms, the seventh 500, the eighth 1000, the ninth
    // 2000, the tenth and later 4000. The limit of 16 keeps the shift within an int however high
    // the count grows.
    const int doublings = std::min(it->count - freeFailures - 1, 16);
    const auto wait = std::min(firstBackOff * (1 << doublings), maxBackOff);
    // The wait runs from the last failure, not from the question: after seven failures, asked 200
    // ms after the last, 300 ms are left. Once the wait has passed the difference is negative and
    // becomes zero.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(it->last + wait - now);
    return std::max(left, std::chrono::milliseconds(0));
}

bool BasicAuthGuard::isRemembered(const QByteArray &header) const
{
    QMutexLocker lock(&m_mutex);
    return m_accepted.contains(header);
}

// Every refusal of the authentication step is built here, because HTTP requires a 401 to carry a
// challenge, and browsers show their password prompt on seeing it.
ApiResponse createUnauthorizedResponse(const QString &message)
{
    static const QByteArray challenge = QByteArrayLiteral("www-authenticate");
    static const QByteArray realm = QByteArrayLiteral("Basic realm=\"Zavoriz HTTP API\"");
    ApiResponse response = errorResponse(http_api::ApiError::unauthorized(message));
    response.setHeader(challenge, realm);
    return response;
}

ApiMiddleware createBasicAuthMiddleware(std::shared_ptr<BasicAuthGuard> guard)
{
    return [guard](ApiHandler inner) -> ApiHandler {
        return [inner, guard](const ApiRequest &request) -> ApiResponse {
            // The root path is answered without credentials; all other paths need them.
            if (request.path.isEmpty() || request.path == QLatin1String("/"))
                return inner(request);
            try {
                if (!request.hasHeader("authorization")) {
                    noteRefusal(QStringLiteral("a request without an Authorization header"));
                    return createUnauthorizedResponse(QStringLiteral("Missing Authorization header"));
                }
                const QByteArray header = request.header("authorization");
                // A client sends the same header with each request: its last decoding is kept.
                thread_local QByteArray lastHeader;
                thread_local QString lastUser;
                thread_local QString lastPassword;
                // A null header means this thread has decoded nothing yet. The test is needed
                // because a null QByteArray compares equal to an empty one, so an empty header
                // would otherwise pass as already decoded. Each thread has its own copy, so no
                // lock is needed.
                if (lastHeader.isNull() || header != lastHeader) {
                    if (!header.startsWith("Basic ")) {
                        noteRefusal(QStringLiteral("an Authorization header of another scheme"));
                        return createUnauthorizedResponse(
                            QStringLiteral("Invalid Authorization header format"));
                    }
                    // Without the abort option Qt skips characters outside the Base64 alphabet,
                    // and different headers would decode to the same credentials.
                    const auto decoded = QByteArray::fromBase64Encoding(
                        header.mid(6), QByteArray::AbortOnBase64DecodingErrors);
                    const std::optional<QString> text =
                        decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok ? strictUtf8(*decoded)
                                                                                       : std::nullopt;
                    if (!text) {
                        noteRefusal(QStringLiteral("credentials that are not Base64 UTF-8 text"));
                        return createUnauthorizedResponse(QStringLiteral("Invalid credentials encoding"));
                    }
                    // The user name ends at the first colon; the password may hold colons.
                    const qsizetype colon = text->indexOf(QLatin1Char(':'));
                    if (colon < 0) {
                        noteRefusal(QStringLiteral("credentials without a colon"));
                        return createUnauthorizedResponse(QStringLiteral("Invalid credentials format"));
                    }
                    // "user:a:b" gives the name "user" and the password "a:b". The three values
                    // are stored only after all the format checks, so a malformed header leaves
                    // the previous decoding intact and matching its own header.
                    lastUser = text->left(colon);
                    lastPassword = text->mid(colon + 1);
                    lastHeader = header;
                }
                const QString user = lastUser; // shared copies
                const QString password = lastPassword;
                // Keeping the decoding saves only the decoding: the guard is asked on each
                // request, and blocks this thread if the header is not remembered.
                if (!guard->isAccepted(header, user, password, request.peerAddress)) {
                    // The name is the client's own text, so it is cut to 64 characters to bound
                    // the log line.
                    noteRefusal(QStringLiteral("Invalid credentials for user \"%1\"").arg(user.left(64)));
                    return createUnauthorizedResponse(QStringLiteral("Invalid username or password"));
                }
                QString line;
                line.reserve(34 + user.size());
                line += QLatin1String("HTTP API: Authenticated user \"");
                line += user;
                line += QLatin1Char('"');
                httpApiLog().debug(line);
                // The request is const, so the name is added to a copy, which the inner steps
                // receive in its place.
                ApiRequest authenticated = request;
                authenticated.context.insert(QStringLiteral("authenticated_user"), user);
                return inner(authenticated);
            } catch (const http_api::ApiException &) {
                // ApiException is a std::runtime_error, so without this clause the next one would
                // catch it too, and it could lose its own status, such as the 400 of the JSON
                // validation.
                throw;
            } catch (const std::exception &e) {
                const QString error = QString::fromUtf8(e.what());
                httpApiLog().error(QStringLiteral("HTTP API: authentication failed"), error);
                static const char *words[] = {"base64", "credential", "authorization", "Authentication"};
                for (const char *word : words) {
                    if (error.contains(QLatin1String(word))) {
                        return ApiResponse::json(
                            500,
                            QByteArrayLiteral("{\"error\":\"Authentication error\","
                                              "\"message\":\"An error occurred during authentication\"}"));
                    }
                }
                // Other failures go on to the error step, which logs them and answers.
                throw;
            }
        };
    };
}

ApiMiddleware createJsonValidationMiddleware()
{
    return [](ApiHandler inner) -> ApiHandler {
        return [inner](const ApiRequest &request) {
            if (request.method != "POST")
                return inner(request);
            // A substring test, so that parameters pass as well: "application/json; charset=utf-8"
            // is accepted. A POST needs this header even when its body is empty.
            if (!request.header("content-type").contains("application/json"))
                throw http_api::ApiException(http_api::ApiError::badRequest(
                    QStringLiteral("Content-Type must be application/json for POST requests")));
            if (!request.body.isEmpty()) {
                QString error;
                // Parsed only to find errors; the result is dropped and the request goes on
                // unchanged. The parser's message becomes the details of the 400.
                if (!Value::parseJson(request.body, &error))
                    throw http_api::ApiException(
                        http_api::ApiError::badRequest(QStringLiteral("Invalid JSON format"), error));
            }
            return inner(request);
        };
    };
}

// The order of the list is the order in which a request meets the steps, so moving an entry
// changes behaviour: logging placed before authentication, for example, would write out requests
// that were then refused.
ApiHandler createHttpApiHandler(ApiHandler router, std::shared_ptr<BasicAuthGuard> guard)
{
    // Requests are logged only once authenticated: what a client without the password sends
    // is counted by the refusals, never written out.
    std::vector<ApiMiddleware> steps{createErrorMiddleware(), createLoopbackGuardMiddleware(),
                                     handleOptionsMiddleware(), createCorsMiddleware(),
                                     createSecurityHeadersMiddleware()};
    if (guard)
        steps.push_back(createBasicAuthMiddleware(guard));
    steps.push_back(createDetailedLoggingMiddleware());
    steps.push_back(createJsonValidationMiddleware());
    ApiHandler handler = std::move(router);
    // Wrapping starts from the end: JSON validation goes around the router, logging around that,
    // and the error step last, which makes it the outermost.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        handler = (*it)(std::move(handler));
    return handler;
}

} // namespace zavoriz
