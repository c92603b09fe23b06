/*
 * Runs an e-mail sign-in for a view and reports its progress through change signals. An attempt
 * clears the error, raises the busy flag, signs out, signs in with copies of the texts and
 * resolves a future to true or false; a failure becomes an error text or a log line, not a failed
 * future. login wraps that attempt and adds the clean-up after success. The setters emit only on a
 * real change, so a view can write texts back without starting a loop.
 */
#include "authentication/login_view_controller.h"

#include "authentication/auth_notifier.h"
#include "platform/cloud_account_client.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/when_done.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QTimer>

#include <memory>

namespace zavoriz {

namespace {

const Logger &loginLogger()
{
    static const Logger logger(QStringLiteral("Login"));
    return logger;
}

const QString loginFailedText = QStringLiteral("Something went wrong in the login process");

} // namespace

LoginViewController::LoginViewController(QObject *parent) : QObject(parent) {}

void LoginViewController::setEmail(const QString &email)
{
    if (email == m_email)
        return;
    m_email = email;
    setError(std::nullopt);
    emit textsChanged();
}

void LoginViewController::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    setError(std::nullopt);
    emit textsChanged();
}

void LoginViewController::setShowRegister(bool show)
{
    if (show == m_showRegister)
        return;
    m_showRegister = show;
    emit showRegisterChanged();
}

void LoginViewController::setNotifier(AuthNotifier *notifier)
{
    m_notifier = notifier;
}

QFuture<bool> LoginViewController::attemptEmailLogin()
{
    // QPromise can be moved but not copied, and the lambdas below are copied into one another, so
    // they share it through a shared_ptr.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> result = promise->future();
    setError(std::nullopt);
    setBusy(true);

    // Common end of the failed paths. It rethrows the stored exception to sort it by type, then
    // lowers the busy flag before the future resolves, so a caller that reacts to false already
    // finds the controller idle. A service code other than invalid_credentials is logged and
    // leaves the error text empty, as it was cleared at the start.
    auto fail = [this, promise](std::exception_ptr error) {
        const auto somethingWentWrong = [this](std::exception_ptr cause) {
            loginLogger().error(QStringLiteral("Failed to login, cause: ") + describeException(cause));
            setError(loginFailedText);
        };
        try {
            std::rethrow_exception(error);
        } catch (const AccountError &e) {
            // A refusal of the service is told by its code; no answer at all is not one.
            if (e.isNetworkFailure()) {
                somethingWentWrong(error);
            } else {
                if (e.code() == QLatin1String("invalid_credentials"))
                    setError(QStringLiteral("Invalid credentials"));
                loginLogger().error(QStringLiteral("Failed to login, code: %1 cause: %2")
                                        .arg(e.code(), QString::fromUtf8(e.what())));
            }
        } catch (...) {
            somethingWentWrong(std::current_exception());
        }
        setBusy(false);
        promise->addResult(false);
        promise->finish();
    };

    AuthNotifier *notifier = m_notifier;
    if (!notifier) {
        fail(std::make_exception_ptr(std::runtime_error("Auth not available")));
        return result;
    }
    // Copied now, since the fields can still be edited while the sign-out is running.
    const QString email = m_email;
    const QString password = m_password;
    whenSettled(notifier->signOut(), this, [this, promise, fail, email, password](std::exception_ptr error, const QFuture<void> &) {
        if (error)
            return fail(error);
        // The QPointer turns null if the notifier was destroyed during the sign-out, so the check
        // from the start is repeated.
        if (!m_notifier)
            return fail(std::make_exception_ptr(std::runtime_error("Auth not available")));
        whenSettled(m_notifier->signInWithEmailAndPassword(email, password), this,
                    [this, promise, fail](std::exception_ptr error, const QFuture<AccountSession> &done) {
                        if (error)
                            return fail(error);
                        setBusy(true);
                        // The number ties a timer to its attempt: if the first success took 1 and
                        // a second has since taken 2, the first timer compares 1 with 2 and leaves
                        // the busy flag alone.
                        const quint64 timer = ++m_busyTimer;
                        QTimer::singleShot(5000, this, [this, timer] {
                            if (timer == m_busyTimer)
                                setBusy(false);
                        });
                        // A future can finish without a result, and result() must not be called
                        // then; such an answer counts as no user.
                        const bool hasUser = done.resultCount() > 0 && !done.result().user.id.isEmpty();
                        // The user's id only: never the address, the password or a token.
                        loginLogger().debug(QStringLiteral("Login successful, user: ") +
                                            (hasUser ? done.result().user.id : QStringLiteral("none")));
                        promise->addResult(hasUser);
                        promise->finish();
                    });
    });
    return result;
}

QFuture<bool> LoginViewController::login()
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    whenDone(attemptEmailLogin(), this, [this, promise](bool ok) {
        if (ok) {
            setEmail(QString());
            // Makes the pending five-second timer stale, so it cannot lower the flag during a
            // later attempt.
            ++m_busyTimer;
            setBusy(false);
            setPassword(QString());
        }
        promise->addResult(ok);
        promise->finish();
    });
    return promise->future();
}

void LoginViewController::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void LoginViewController::setError(std::optional<QString> error)
{
    if (error == m_error)
        return;
    m_error = std::move(error);
    emit errorTextChanged();
}

}  // namespace zavoriz

#include "moc_login_view_controller.cpp"
