/*
 * Signs a user up, in and out at an account service over HTTP and keeps the one current session in
 * memory and, if a file is set, on disk. Every request goes through post(), which hands status,
 * body and transport error to a callback. The callback reads a session from the JSON, passes it to
 * setSession() to be stored and announced, and then completes the future; failures arrive there as
 * an AccountError. A running event loop is needed for replies and for subscribers.
 */
#include "platform/cloud_account_client.h"

#include "core/json_reader.h"
#include "utils/bounded_file_read.h"
#include "utils/logging/zavoriz_logger.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace zavoriz {

namespace {

using json = nlohmann::ordered_json;

// A missing key and a value that is not a string both give an empty string, so callers test for
// emptiness alone. A numeric id, for example, reads as empty.
QString text(const json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Reads the service's answers and the stored file alike, as both use the same keys. An access
// token and an expiry are required; a missing refresh token or user just leaves those fields
// empty.
std::optional<AccountSession> sessionFromJson(const json &object)
{
    if (!object.is_object())
        return std::nullopt;
    AccountSession session;
    session.accessToken = text(object, "access_token");
    session.refreshToken = text(object, "refresh_token");
    if (session.accessToken.isEmpty())
        return std::nullopt;
    // The absolute time wins if both are present. A relative one is counted from now: 3600
    // received at 12:00:00 UTC expires at 13:00:00.
    const auto expiresAt = object.find("expires_at");
    const auto expiresIn = object.find("expires_in");
    if (expiresAt != object.end() && expiresAt->is_number())
        session.expiresAt = QDateTime::fromSecsSinceEpoch(expiresAt->get<qint64>(), Qt::UTC);
    else if (expiresIn != object.end() && expiresIn->is_number())
        session.expiresAt = QDateTime::currentDateTimeUtc().addSecs(expiresIn->get<qint64>());
    else
        return std::nullopt;
    const auto user = object.find("user");
    if (user != object.end() && user->is_object()) {
        session.user.id = text(*user, "id");
        session.user.email = text(*user, "email");
    }
    return session;
}

// Writes what sessionFromJson reads. The expiry is stored as an absolute time, since a relative
// one would start afresh with each load; fractions of a second are lost.
json sessionToJson(const AccountSession &session)
{
    return json{
        {"access_token", session.accessToken.toStdString()},
        {"refresh_token", session.refreshToken.toStdString()},
        {"expires_at", session.expiresAt.toSecsSinceEpoch()},
        {"user", {{"id", session.user.id.toStdString()}, {"email", session.user.email.toStdString()}}}};
}

std::optional<json> parse(const QByteArray &body)
{
    return readJsonDocument(std::string_view(body.constData(), size_t(body.size())));
}

// Picks the most specific error available: the transport failure first, then what the body says,
// then the bare status. A 400 with error "invalid_grant" and error_description "Bad login" keeps
// both texts; a 503 with an empty object becomes "http_503" and "The account service answered
// 503".
AccountError errorFrom(int status, const QByteArray &body, const QString &transportError)
{
    if (!transportError.isEmpty())
        return AccountError(QStringLiteral("network_error"), transportError, status);
    const std::optional<json> answer = parse(body);
    QString code, message;
    if (answer && answer->is_object()) {
        code = text(*answer, "error_code");
        if (code.isEmpty())
            code = text(*answer, "error");
        // The first of these keys with a non-empty text supplies the message; later ones are then
        // skipped.
        for (const char *key : {"msg", "error_description", "message"}) {
            if (message.isEmpty())
                message = text(*answer, key);
        }
    }
    if (code.isEmpty())
        code = QStringLiteral("http_%1").arg(status);
    if (message.isEmpty())
        message = QStringLiteral("The account service answered %1").arg(status);
    return AccountError(code, message, status);
}

// Goes through the JSON library so that special characters are escaped: a password a"b is sent as
// "a\"b" and cannot break the document.
QByteArray body(std::initializer_list<std::pair<const char *, QString>> fields)
{
    json object = json::object();
    for (const auto &[key, value] : fields)
        object[key] = value.toStdString();
    return QByteArray::fromStdString(object.dump());
}

// The promise is shared because a QPromise cannot be copied, while the std::function that post()
// takes needs a copyable callback. It is started before the caller gets the future.
template <typename T> std::shared_ptr<QPromise<T>> startedPromise()
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

// The exception has to be set before finish(), which completes the future; whoever asks for the
// result then has the error thrown.
template <typename T> void failPromise(QPromise<T> &promise, const AccountError &error)
{
    promise.setException(std::make_exception_ptr(error));
    promise.finish();
}

} // namespace

// Leaves out both tokens, so a session written to a log shows the user and the expiry but no
// secret.
QString AccountSession::toString() const
{
    return QStringLiteral("AccountSession(user: %1 <%2>, expiresAt: %3)")
        .arg(user.id, user.email, expiresAt.toString(Qt::ISODate));
}

// There is no default case, which lets a compiler warn when a new event is not handled. The last
// event leaves the switch for the return below, which a function with a result needs in any case.
QString authChangeEventName(AuthChangeEvent event)
{
    switch (event) {
    case AuthChangeEvent::InitialSession:
        return QStringLiteral("initialSession");
    case AuthChangeEvent::SignedIn:
        return QStringLiteral("signedIn");
    case AuthChangeEvent::SignedOut:
        return QStringLiteral("signedOut");
    case AuthChangeEvent::TokenRefreshed:
        return QStringLiteral("tokenRefreshed");
    case AuthChangeEvent::UserUpdated:
        return QStringLiteral("userUpdated");
    case AuthChangeEvent::PasswordRecovery:
        break;
    }
    return QStringLiteral("passwordRecovery");
}

QString AuthState::toString() const
{
    return QStringLiteral("AuthState(event: %1, session: %2)")
        .arg(authChangeEventName(event), session ? session->toString() : QStringLiteral("null"));
}

AccountError::AccountError(const QString &code, const QString &message, int status)
    : std::runtime_error(message.toStdString()), m_code(code), m_status(status)
{
}

// Restores the stored session before anyone can connect, so nothing is emitted here; subscribe()
// delivers this first state later. The expiry is not tested: an expired session is still loaded,
// and its refresh token can be used by refreshSession().
CloudAccountClient::CloudAccountClient(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_network(new QNetworkAccessManager(this))
{
    // Queued delivery copies the AuthState into an event, for which Qt's meta-type system must
    // know the type.
    qRegisterMetaType<AuthState>();
    if (!m_options.sessionFile.isEmpty()) {
        // A session is two tokens and the user's record: a few KB.
        constexpr qint64 kMaxSessionFileBytes = qint64(1) << 20;
        // The limit is 1,048,576 bytes. A missing file is the normal signed-out case and passes
        // silently; a file that fails to read or holds no usable session is logged, and the client
        // starts signed out.
        const BoundedFileRead read = readFileUpTo(m_options.sessionFile, kMaxSessionFileBytes);
        if (read.status != BoundedFileRead::Status::Missing) {
            if (const std::optional<json> stored = read.ok() ? parse(read.bytes) : std::nullopt)
                m_session = sessionFromJson(*stored);
            if (!m_session)
                getLogger(QStringLiteral("Account"))
                    .warning("The stored account session in " + m_options.sessionFile +
                             " cannot be read; signed out");
        }
    }
    m_latest = AuthState{AuthChangeEvent::InitialSession, m_session};
}

CloudAccountClient::~CloudAccountClient() = default;

QString CloudAccountClient::defaultSessionFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/account_session.json");
}

// Calls done once when the reply finishes, with the status, the body and a transport error that is
// empty if the service answered. If the client is destroyed first, the callback is dropped, and a
// QPromise held by it cancels its future.
void CloudAccountClient::post(const QString &path, const QByteArray &body, const QString &bearer,
                              std::function<void(int, const QByteArray &, const QString &)> done)
{
    QNetworkRequest request(QUrl(m_options.serviceUrl + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("apikey", m_options.serviceKey.toUtf8());
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    // A request that times out before a status arrives still emits finished, so it takes the same
    // path as other transport failures.
    request.setTransferTimeout(m_options.timeoutMs);
    QNetworkReply *reply = m_network->post(request, body);
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        // Deletion is put off because this code runs inside the reply's own signal.
        reply->deleteLater();
        // The attribute is invalid when no HTTP answer came, and converts to 0; the test below
        // relies on that.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray answer = reply->readAll();
        // An HTTP error status still carries the service's answer; only missing answers are
        // transport failures.
        const QString transportError = status == 0 ? reply->errorString() : QString();
        done(status, answer, transportError);
    });
}

QFuture<AccountSession> CloudAccountClient::signInWithPassword(const QString &email, const QString &password)
{
    auto promise = startedPromise<AccountSession>();
    post(QStringLiteral("/auth/v1/token?grant_type=password"),
         body({{"email", email}, {"password", password}}), QString(),
         [this, promise](int status, const QByteArray &answer, const QString &transportError) {
             std::optional<AccountSession> session;
             if (status == 200)
                 if (const std::optional<json> parsed = parse(answer))
                     session = sessionFromJson(*parsed);
             // Two failures meet here: a 200 whose body has no session is "bad_response", and
             // another status is explained by errorFrom.
             if (!session) {
                 failPromise(*promise,
                             status == 200
                                 ? AccountError(QStringLiteral("bad_response"),
                                                QStringLiteral("The sign-in answer has no session"), status)
                                 : errorFrom(status, answer, transportError));
                 return;
             }
             // The session is stored and announced before the future completes, so code waiting on
             // the future finds the client already signed in.
             setSession(session, AuthChangeEvent::SignedIn);
             promise->addResult(*session);
             promise->finish();
         });
    return promise->future();
}

// A success can take two forms. An answer with tokens signs the user in. One such as {"id": "42",
// "email": "..."} has none, so it fills in the user, stores no session and emits no event. An
// answer with neither still completes the future, with neither filled in.
QFuture<SignUpAnswer> CloudAccountClient::signUp(const QString &email, const QString &password)
{
    auto promise = startedPromise<SignUpAnswer>();
    post(QStringLiteral("/auth/v1/signup"), body({{"email", email}, {"password", password}}), QString(),
         [this, promise](int status, const QByteArray &answer, const QString &transportError) {
             if (status != 200 && status != 201) {
                 failPromise(*promise, errorFrom(status, answer, transportError));
                 return;
             }
             const std::optional<json> parsed = parse(answer);
             SignUpAnswer signedUp;
             signedUp.session = parsed ? sessionFromJson(*parsed) : std::nullopt;
             if (signedUp.session && !signedUp.session->user.id.isEmpty())
                 signedUp.user = signedUp.session->user;
             else if (parsed && parsed->is_object() && !text(*parsed, "id").isEmpty())
                 // Awaiting confirmation, the answer is the new user itself.
                 signedUp.user = AccountUser{text(*parsed, "id"), text(*parsed, "email")};
             if (signedUp.session)
                 setSession(signedUp.session, AuthChangeEvent::SignedIn);
             promise->addResult(signedUp);
             promise->finish();
         });
    return promise->future();
}

// Without a refresh token the future has already failed when it is returned, and no request is
// sent.
QFuture<AccountSession> CloudAccountClient::refreshSession()
{
    auto promise = startedPromise<AccountSession>();
    if (!m_session || m_session->refreshToken.isEmpty()) {
        failPromise(*promise, AccountError(QStringLiteral("refresh_token_not_found"),
                                           QStringLiteral("No session to refresh")));
        return promise->future();
    }
    post(QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
         body({{"refresh_token", m_session->refreshToken}}), QString(),
         [this, promise](int status, const QByteArray &answer, const QString &transportError) {
             std::optional<AccountSession> session;
             if (status == 200)
                 if (const std::optional<json> parsed = parse(answer))
                     session = sessionFromJson(*parsed);
             if (session) {
                 setSession(session, AuthChangeEvent::TokenRefreshed);
                 promise->addResult(*session);
                 promise->finish();
                 return;
             }
             // Only a 4xx status ends the session. After a 503, or a lost connection with status
             // 0, it is kept, so the caller can try again later.
             const AccountError error = errorFrom(status, answer, transportError);
             // A refused refresh token can never work again: the session is over.
             if (status >= 400 && status < 500)
                 setSession(std::nullopt, AuthChangeEvent::SignedOut);
             failPromise(*promise, error);
         });
    return promise->future();
}

// The local session ends at once and does not wait for the service. A failed request is only
// logged, so the user is signed out here even when offline. SignedOut is emitted even if there was
// no session.
QFuture<void> CloudAccountClient::signOut()
{
    auto promise = startedPromise<void>();
    // Copied before setSession clears the member, because the logout request needs the old access
    // token.
    const std::optional<AccountSession> ending = m_session;
    setSession(std::nullopt, AuthChangeEvent::SignedOut);
    if (!ending) {
        promise->finish();
        return promise->future();
    }
    post(QStringLiteral("/auth/v1/logout"), QByteArray("{}"), ending->accessToken,
         [promise](int status, const QByteArray &answer, const QString &transportError) {
             if (status < 200 || status >= 300)
                 getLogger(QStringLiteral("Account"))
                     .warning("The account service did not confirm the sign-out: " +
                              QString::fromUtf8(errorFrom(status, answer, transportError).what()));
             promise->finish();
         });
    return promise->future();
}

// The function runs in the context's thread and is no longer called once the context is destroyed.
// The first call carries the latest event, whatever it is: subscribing after a sign-in delivers
// SignedIn and not InitialSession.
void CloudAccountClient::subscribe(QObject *context, std::function<void(const AuthState &)> fn)
{
    // Shared so that the first delivery and the later ones call the same function object and see
    // the same captured state.
    auto handler = std::make_shared<std::function<void(const AuthState &)>>(std::move(fn));
    // The latest event first, then the later ones: queued so a subscriber never runs inside
    // the call that subscribes it, and the order of delivery stays the order of events.
    QMetaObject::invokeMethod(
        context, [handler, state = m_latest] { (*handler)(state); }, Qt::QueuedConnection);
    connect(
        this, &CloudAccountClient::authStateChanged, context,
        [handler](const AuthState &state) { (*handler)(state); }, Qt::QueuedConnection);
}

// The one place where the session changes after construction. Memory, file and latest event are
// updated before the signal, so a slot that reads the client, or a subscriber added from that
// slot, sees the new state.
void CloudAccountClient::setSession(std::optional<AccountSession> session, AuthChangeEvent event)
{
    m_session = std::move(session);
    persist();
    m_latest = AuthState{event, m_session};
    emit authStateChanged(m_latest);
}

// Makes the file match the session: without a file name nothing is stored, without a session the
// file is removed so that the next start is signed out, and otherwise it is rewritten.
void CloudAccountClient::persist() const
{
    if (m_options.sessionFile.isEmpty())
        return;
    if (!m_session) {
        QFile::remove(m_options.sessionFile);
        return;
    }
    const QFileInfo info(m_options.sessionFile);
    // The folder of the session store is the user's only, like the file.
    if (QDir().mkpath(info.absolutePath()))
        QFile::setPermissions(info.absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The content goes to a temporary file that replaces the old one on commit(). A failed step
    // skips the commit, so the previous session file stays whole and is never left half written.
    QSaveFile file(m_options.sessionFile);
    const QByteArray content = QByteArray::fromStdString(sessionToJson(*m_session).dump());
    // Tokens are secrets: the file is readable and writable by the user only, from the start.
    const bool ok = file.open(QIODevice::WriteOnly) &&
                    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                    file.write(content) == content.size() && file.commit();
    // A failed write is not reported to callers: the session stays valid in memory, but the next
    // start will not find it.
    if (!ok)
        getLogger(QStringLiteral("Account"))
            .error("Cannot store the account session in " + m_options.sessionFile + ": " +
                   file.errorString());
}

} // namespace zavoriz

#include "moc_cloud_account_client.cpp"
