#pragma once

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;

namespace zavoriz {

// The account service's user of a session.
struct AccountUser {
    QString id;
    QString email;
    bool operator==(const AccountUser &) const = default;
};

// A signed-in session. The tokens are secrets: they never go into logs (see toString()).
struct AccountSession {
    QString accessToken;
    QString refreshToken;
    QDateTime expiresAt; // UTC
    AccountUser user;

    bool isExpired(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return expiresAt <= now; }
    QString toString() const; // user and expiry only
    bool operator==(const AccountSession &) const = default;
};

enum class AuthChangeEvent {
    InitialSession,
    SignedIn,
    SignedOut,
    TokenRefreshed,
    UserUpdated,
    PasswordRecovery
};
QString authChangeEventName(AuthChangeEvent event); // "initialSession", "signedIn", ...

// One auth-state event: its kind and the session after it (none when signed out).
// What the service answered a sign-up: the session when it signs the new user in at once (none
// while it awaits a confirmation of the e-mail address), and the new account's user (none when
// the answer names no user, so no account can be told to exist).
struct SignUpAnswer {
    std::optional<AccountSession> session;
    std::optional<AccountUser> user;
};

struct AuthState {
    AuthChangeEvent event = AuthChangeEvent::InitialSession;
    std::optional<AccountSession> session;

    QString toString() const; // without tokens
};

// A failure of the account service, with its error code ("invalid_credentials",
// "refresh_token_not_found", "network_error", ...) and the HTTP status (0 without answer).
class AccountError : public std::runtime_error {
public:
    AccountError(const QString &code, const QString &message, int status = 0);

    const QString &code() const { return m_code; }
    int status() const { return m_status; }
    // No answer came (no connection, a time-out): the service refused nothing.
    bool isNetworkFailure() const { return m_code == QLatin1String("network_error"); }

private:
    QString m_code;
    int m_status = 0;
};

// The client of the hosted account service: e-mail and password sign-in and sign-up, token
// refresh, sign-out, the session kept in a file readable only by the user, and a stream of
// auth-state events. Talks JSON over HTTP to <serviceUrl>/auth/v1/...:
//   POST /auth/v1/token?grant_type=password       {"email","password"}   -> session
//   POST /auth/v1/token?grant_type=refresh_token  {"refresh_token"}      -> session
//   POST /auth/v1/signup                          {"email","password"}   -> session, or a user
//                                                                           awaiting confirmation
//   POST /auth/v1/logout                          (Bearer access token)  -> 204
// Every call carries the header "apikey: <serviceKey>". A session answer is
//   {"access_token","token_type":"bearer","expires_in","expires_at","refresh_token",
//    "user":{"id","email",...}}
// and an error {"error_code" or "error", "msg" or "error_description" or "message"}.
// Its own transport (not the app's shared HTTP client), so passwords and tokens never reach
// the request log. UI thread only; one instance for the process.
class CloudAccountClient final : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString serviceUrl; // origin, no trailing slash
        QString serviceKey;
        QString sessionFile; // where the session is kept; empty: not kept
        int timeoutMs = 20000;
    };

    // Restores the stored session (an unreadable file counts as none) and makes the
    // initial-session event the latest one.
    explicit CloudAccountClient(Options options, QObject *parent = nullptr);
    ~CloudAccountClient() override;

    // The default place of the session file, under the user's application data folder.
    static QString defaultSessionFile();

    const std::optional<AccountSession> &currentSession() const { return m_session; }
    const AuthState &latestState() const { return m_latest; }

    // Fail with AccountError. A successful sign-in stores the session and emits SignedIn.
    QFuture<AccountSession> signInWithPassword(const QString &email, const QString &password);
    // Fails with AccountError when refused. A session in the answer is stored (SignedIn).
    QFuture<SignUpAnswer> signUp(const QString &email, const QString &password);
    // Replaces the session by a fresh one (TokenRefreshed). A refused refresh token removes the
    // session (SignedOut) and fails; a network failure keeps it and fails.
    QFuture<AccountSession> refreshSession();
    // Removes the session here and at the service (SignedOut). The local session and file are
    // always removed; a service that cannot be reached is only logged.
    QFuture<void> signOut();

    // Hands fn the latest event (queued, so after the caller returns), then every later one,
    // in order, on the UI thread, until context is destroyed.
    void subscribe(QObject *context, std::function<void(const AuthState &)> fn);

signals:
    void authStateChanged(const zavoriz::AuthState &state);

private:
    struct Call;
    void post(const QString &path, const QByteArray &body, const QString &bearer,
              std::function<void(int status, const QByteArray &body, const QString &transportError)> done);
    void setSession(std::optional<AccountSession> session, AuthChangeEvent event);
    void persist() const;

    Options m_options;
    QNetworkAccessManager *m_network = nullptr;
    std::optional<AccountSession> m_session;
    AuthState m_latest;
};

} // namespace zavoriz

Q_DECLARE_METATYPE(zavoriz::AuthState)
