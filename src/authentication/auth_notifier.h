#pragma once

#include "authentication/zavoriz_user.h"
#include "providers/sync_function.h"
#include "platform/cloud_account_client.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace zavoriz {

class UserEndpoints;

// A failed account operation (deleteSelf) with the message shown to the user.
class AccountOperationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The signed-in state of the user's account for the whole app: the session user, the user
// record of the backend, the token for backend calls, sign-in, sign-out and deletion. Follows
// the account client's auth-state events one after another, in order; a sign-out drops every
// user record still on its way, so a late answer never brings a user back. UI thread only;
// one instance for the process, owned by the root view (it outlives its work).
class AuthNotifier final : public QObject {
    Q_OBJECT
public:
    // `sync` synchronises the linked integrations when a session begins: by default the app's
    // registered synchronisation function.
    AuthNotifier(CloudAccountClient &client, UserEndpoints &users, SyncFunction sync = registeredSyncFunction(),
                 QObject *parent = nullptr);

    const std::optional<ZavorizUserInfo> &userInfo() const { return m_userInfo; }
    const std::optional<AccountUser> &sessionUser() const { return m_sessionUser; }
    const std::optional<QDateTime> &lastReload() const { return m_lastReload; }
    // The record as cached; no backend call.
    std::optional<ZavorizUserInfo> getActiveUser() const { return m_userInfo; }
    // The access token for backend calls ("Authorization: Bearer <token>"), none while signed
    // out. No network call and no refresh.
    std::optional<QString> idToken() const;

    // Restores the stored session (refreshing an expired one, signing out when that fails),
    // loads the record and then follows the auth-state events. Never fails.
    QFuture<void> initialize();
    // Reloads the session user and the record, at most once in 30 seconds, then notifies.
    QFuture<void> reload();
    // Lets the next reload() reach the backend whatever the 30-second limit (after a change
    // made at the backend, such as a disconnected integration).
    void expireReload() { m_lastReload.reset(); }
    // reload(), then the record's integration links (empty without a record).
    QFuture<QList<IntegrationWithMethod>> getActiveIntegrations();
    // Synchronises each linked integration of the catalogue (availableIntegrationsMap) over the
    // last 28 days, one after another; other names are skipped; an integration whose
    // synchronisation fails does not stop the others, and the first error fails the future once
    // all were asked.
    QFuture<void> syncAllIntegrations();
    // Errors of the account client (AccountError) reach the caller unchanged.
    QFuture<AccountSession> signInWithEmailAndPassword(const QString &email, const QString &password);
    QFuture<void> signOut();
    // Deletes the account at the backend, then signs out. Fails with AccountOperationError
    // ("No user logged in", "Failed to delete account, <status>") and stays signed in then.
    QFuture<void> deleteSelf();

signals:
    void changed();

private:
    void enqueue(const AuthState &state);
    void handleNext();
    QFuture<void> handle(const AuthState &state);
    QFuture<void> safeRefreshSession();
    // getMe, applied only while no sign-out happened since it was asked.
    QFuture<void> loadUserInfo(const QString &token, bool notify);
    void syncFrom(QList<IntegrationWithMethod> links, qsizetype index,
                  std::shared_ptr<QPromise<void>> promise, std::shared_ptr<std::exception_ptr> firstError);
    void clear();

    CloudAccountClient &m_client;
    UserEndpoints &m_users;
    SyncFunction m_sync;
    std::optional<QDateTime> m_lastReload;
    std::optional<ZavorizUserInfo> m_userInfo;
    std::optional<AccountUser> m_sessionUser;
    quint64 m_signOuts = 0; // answers asked for before the latest sign-out are dropped
    std::deque<AuthState> m_events;
    bool m_handling = false;
};

} // namespace zavoriz
