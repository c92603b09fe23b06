/*
 * Keeps the session user and the user record in step with the account client. Start-up first
 * restores the stored session and only then subscribes to auth events; from there events pass
 * through a queue, where the end of one handler starts the next. Record loads go through
 * loadUserInfo, which compares the sign-out counter from before the request with the one at the
 * answer. The integrations of the loaded record are synchronised by a chain of calls that each
 * start the next.
 */
#include "authentication/auth_notifier.h"

#include "platform/http_client.h"
#include "authentication/user_endpoints.h"
#include "settings/settings_log.h"
#include "utils/then_in.h"

namespace zavoriz {

namespace {

constexpr char area[] = "Account";
constexpr qint64 reloadThrottleSeconds = 30;
// 28 days, 2,419,200 seconds.
constexpr qint64 syncWindowSeconds = 28 * 24 * 3600;

QFuture<void> ready()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// QPromise can only be moved, so a shared pointer lets several continuations hold the same one.
// Each path must call finish(), also after setException().
template <typename T> std::shared_ptr<QPromise<T>> started()
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

// The error is stored as type E, so callers can catch exactly that type.
template <typename T, typename E> QFuture<T> failed(const E &error)
{
    QPromise<T> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(error));
    promise.finish();
    return promise.future();
}

// Needs a non-null pointer, because rethrowing a null one is undefined; the callers here pass the
// exception they are just catching.
QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

AuthNotifier::AuthNotifier(CloudAccountClient &client, UserEndpoints &users, SyncFunction sync,
                           QObject *parent)
    : QObject(parent), m_client(client), m_users(users), m_sync(std::move(sync))
{
}

// Needs both the session user and the client's session: once clear() has run there is no token,
// even if the client still holds a session. The token is read from the client on each call, so
// none is cached here.
std::optional<QString> AuthNotifier::idToken() const
{
    if (!m_sessionUser)
        return std::nullopt;
    const std::optional<AccountSession> &session = m_client.currentSession();
    if (!session)
        return std::nullopt;
    return session->accessToken;
}

QFuture<void> AuthNotifier::initialize()
{
    auto promise = started<void>();
    // Runs after the restore has settled, so queued events can't interleave with it.
    const auto subscribe = [this, promise] {
        m_client.subscribe(this, [this](const AuthState &state) { enqueue(state); });
        promise->finish();
    };
    const std::optional<AccountSession> session = m_client.currentSession();
    if (!session) {
        clear();
        subscribe();
        return promise->future();
    }
    // Set before any request, so the user is already known while the record loads. The restore
    // loads without notifying; changed() is not emitted for it.
    m_sessionUser = session->user;
    QFuture<void> restore =
        session->isExpired() ? safeRefreshSession() : loadUserInfo(session->accessToken, false);
    thenIn(restore, this, [subscribe](QFuture<void>) { subscribe(); });
    return promise->future();
}

QFuture<void> AuthNotifier::safeRefreshSession()
{
    auto promise = started<void>();
    thenIn(m_client.refreshSession(), this, [this, promise](QFuture<AccountSession> refreshed) {
        try {
            const AccountSession session = refreshed.result();
            m_sessionUser = session.user;
            thenIn(loadUserInfo(session.accessToken, false), this,
                   [promise](QFuture<void>) { promise->finish(); });
        } catch (...) {
            // Local state is emptied before the client is asked to sign out, so a failing sign-out
            // still leaves no user here. That failure is only logged and the promise finishes
            // normally, which lets initialize() go on to subscribe.
            settingslog::warning(area, QStringLiteral("Refreshing the stored session failed, signing out: ") +
                                           describe(std::current_exception()));
            ++m_signOuts;
            clear();
            thenIn(m_client.signOut(), this, [promise](QFuture<void> done) {
                try {
                    done.waitForFinished();
                } catch (...) {
                    settingslog::error(area, QStringLiteral("Signing out failed: ") +
                                                 describe(std::current_exception()));
                }
                promise->finish();
            });
        }
    });
    return promise->future();
}

QFuture<void> AuthNotifier::loadUserInfo(const QString &token, bool notify)
{
    // Example: asked at count 4, a sign-out makes it 5, and the answer is dropped without touching
    // the record or emitting changed(). At an equal count the answer replaces the record, even
    // when it is empty.
    const quint64 signOuts = m_signOuts;
    return thenIn(m_users.getMe(token), this, [this, signOuts, notify](std::optional<ZavorizUserInfo> info) {
        if (signOuts != m_signOuts)
            return; // signed out since this was asked: the answer belongs to an ended session
        m_userInfo = std::move(info);
        if (notify)
            emit changed();
    });
}

void AuthNotifier::enqueue(const AuthState &state)
{
    // A sign-out takes effect for every answer still on its way at once, not only when its
    // turn in the queue comes.
    if (state.event == AuthChangeEvent::SignedOut)
        ++m_signOuts;
    // While an event is being handled, new ones only wait here; the running chain picks them up.
    m_events.push_back(state);
    if (!m_handling)
        handleNext();
}

void AuthNotifier::handleNext()
{
    if (m_events.empty()) {
        m_handling = false;
        return;
    }
    m_handling = true;
    // Copied out because pop_front() destroys the element.
    const AuthState state = m_events.front();
    m_events.pop_front();
    // The continuation takes the future itself and ignores its outcome, so the queue advances to
    // the next event once this one is done.
    thenIn(handle(state), this, [this](QFuture<void>) { handleNext(); });
}

QFuture<void> AuthNotifier::handle(const AuthState &state)
{
    settingslog::debug(area, QStringLiteral("Auth state changed: ") + authChangeEventName(state.event) +
                                 QStringLiteral(", data: ") + state.toString());
    switch (state.event) {
    case AuthChangeEvent::InitialSession:
    case AuthChangeEvent::SignedIn: {
        if (!state.session)
            return ready();
        m_sessionUser = state.session->user;
        // Taken before the load, so a sign-out while the record is on its way also prevents the
        // synchronisation.
        const quint64 signOuts = m_signOuts;
        return thenIn(loadUserInfo(state.session->accessToken, true), this, [this, signOuts] {
            if (signOuts != m_signOuts)
                return;
            // The queue goes on while the integrations synchronise.
            onFailedIn(syncAllIntegrations(), this, [](const std::exception &e) {
                settingslog::error(area, QStringLiteral("Synchronising the integrations failed: ") +
                                             QString::fromUtf8(e.what()));
            });
        });
    }
    // The counter was already raised in enqueue(); only the state is left to empty here.
    case AuthChangeEvent::SignedOut:
        clear();
        emit changed();
        return ready();
    // Loads the record with the new token but starts no synchronisation, unlike a sign-in. An
    // event without a usable token changes nothing.
    case AuthChangeEvent::TokenRefreshed:
        if (!state.session || state.session->accessToken.isEmpty())
            return ready();
        m_sessionUser = state.session->user;
        return loadUserInfo(state.session->accessToken, true);
    case AuthChangeEvent::UserUpdated:
    case AuthChangeEvent::PasswordRecovery:
        break;
    }
    return ready();
}

QFuture<void> AuthNotifier::reload()
{
    const QDateTime now = QDateTime::currentDateTime();
    // With a last reload at 12:00:00, a call at 12:00:29 returns at once without notifying, and
    // one at 12:00:30 goes through.
    if (m_lastReload && *m_lastReload > now.addSecs(-reloadThrottleSeconds))
        return ready();
    // Stamped before the request, so calls made while it is running are held back too.
    m_lastReload = now;
    const std::optional<AccountSession> session = m_client.currentSession();
    if (!session) {
        clear();
        emit changed();
        return ready();
    }
    m_sessionUser = session->user;
    return loadUserInfo(session->accessToken, true);
}

QFuture<QList<IntegrationWithMethod>> AuthNotifier::getActiveIntegrations()
{
    // A throttled reload() finishes at once, and the list then comes from the cached record.
    return thenIn(reload(), this, [this](QFuture<void>) {
        return m_userInfo ? m_userInfo->integrations : QList<IntegrationWithMethod>();
    });
}

QFuture<void> AuthNotifier::syncAllIntegrations()
{
    auto promise = started<void>();
    // Shared by all steps of the chain, so the first failure survives until the last integration
    // is done.
    auto firstError = std::make_shared<std::exception_ptr>();
    thenIn(getActiveIntegrations(), this, [this, promise, firstError](QList<IntegrationWithMethod> links) {
        syncFrom(std::move(links), 0, promise, firstError);
    });
    return promise->future();
}

void AuthNotifier::syncFrom(QList<IntegrationWithMethod> links, qsizetype index,
                            std::shared_ptr<QPromise<void>> promise,
                            std::shared_ptr<std::exception_ptr> firstError)
{
    // For links [unknown, A, B] the index moves from 0 to 1, A is synchronised, and the next step
    // starts at 2. Without a synchronisation function all links are skipped and the future
    // finishes without error.
    while (index < links.size() && (!m_sync || !availableIntegrationByName(links[index].name)))
        ++index; // names the app cannot synchronise are skipped
    if (index >= links.size()) {
        if (*firstError)
            promise->setException(*firstError);
        promise->finish();
        return;
    }
    // Taken anew for each integration, so its window ends when its own turn comes.
    const QDateTime end = QDateTime::currentDateTime();
    const QDateTime start = end.addSecs(-syncWindowSeconds);
    thenIn(m_sync(*availableIntegrationByName(links[index].name), SyncDateRange{start, end}), this,
           [this, links, index, promise, firstError](QFuture<void> done) {
               try {
                   // waitForFinished() doesn't block here, as the future is already done; it is
                   // called to rethrow a stored exception.
                   done.waitForFinished();
               } catch (...) {
                   // The next integrations are still synchronised; the first failure is passed on.
                   if (!*firstError)
                       *firstError = std::current_exception();
               }
               syncFrom(links, index + 1, promise, firstError);
           });
}

QFuture<AccountSession> AuthNotifier::signInWithEmailAndPassword(const QString &email,
                                                                 const QString &password)
{
    // The caller gets the session only after the record load has ended, so userInfo() can be read
    // by then. The load's own outcome is not passed on.
    auto promise = started<AccountSession>();
    thenIn(m_client.signInWithPassword(email, password), this,
           [this, promise](QFuture<AccountSession> signedIn) {
               AccountSession session;
               try {
                   session = signedIn.result();
               } catch (...) {
                   promise->setException(std::current_exception());
                   promise->finish();
                   return;
               }
               thenIn(loadUserInfo(session.accessToken, true), this, [promise, session](QFuture<void>) {
                   promise->addResult(session);
                   promise->finish();
               });
           });
    return promise->future();
}

QFuture<void> AuthNotifier::signOut()
{
    // Raised before the client is asked, so records requested earlier are dropped even if they
    // arrive while the sign-out is running.
    ++m_signOuts;
    return thenIn(m_client.signOut(), this, [this] {
        clear();
        emit changed();
    });
}

QFuture<void> AuthNotifier::deleteSelf()
{
    if (!m_userInfo)
        return failed<void>(AccountOperationError("No user logged in"));
    const std::optional<AccountSession> &session = m_client.currentSession();
    const QString token = session ? session->accessToken : QString();
    auto promise = started<void>();
    // Local state stays untouched until the backend confirms the deletion; both failure paths
    // return before signOut().
    thenIn(m_users.deleteMe(token), this, [this, promise](const HttpResult &result) {
        const auto fail = [promise](const QString &message) {
            promise->setException(std::make_exception_ptr(AccountOperationError(message.toStdString())));
            promise->finish();
        };
        if (!result) {
            fail(result.error().message);
            return;
        }
        const int status = result.response().statusCode;
        // Only 200 and 204 count as deleted; a 404, for example, fails with "Failed to delete
        // account, 404".
        if (status != 200 && status != 204) {
            fail(QStringLiteral("Failed to delete account, %1").arg(status));
            return;
        }
        thenIn(signOut(), this, [promise](QFuture<void> done) {
            try {
                done.waitForFinished();
            } catch (...) {
                // The account is already deleted at this point; the sign-out's error is passed on
                // as it is, not as an AccountOperationError.
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
    });
    return promise->future();
}

// Neither notifies nor raises the sign-out counter; callers do so where it is needed.
void AuthNotifier::clear()
{
    m_sessionUser.reset();
    m_userInfo.reset();
}

} // namespace zavoriz

#include "moc_auth_notifier.cpp"
