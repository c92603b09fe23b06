/*
 * Takes a registration from the form's texts to an account in two stages: sign-up at the account
 * service, then, if that returns a session, creation of the user at the backend with the session's
 * token. Local checks come first and stop the attempt before any request. Errors from both stages
 * meet in one lambda that picks the error text, lowers the busy flag and resolves the future to
 * false. The setters emit only on a real change, which ends any echo from a bound field.
 */
#include "authentication/register_view_controller.h"

#include "platform/http_client.h"
#include "authentication/user_endpoints.h"
#include "platform/cloud_account_client.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/when_done.h"

#include <QFutureWatcher>
#include <QPromise>

#include <memory>
#include <stdexcept>

namespace zavoriz {

namespace {

const Logger &registerLogger()
{
    static const Logger logger(QStringLiteral("Register"));
    return logger;
}

const QString registerUnexpectedText = QStringLiteral("Failed to register, something unexpected happened");

} // namespace

RegisterViewController::RegisterViewController(CloudAccountClient *client, HttpClient *http, QString apiBaseUrl,
                                               QObject *parent)
    : QObject(parent), m_client(client), m_http(http), m_apiBaseUrl(std::move(apiBaseUrl))
{
}

void RegisterViewController::setEmail(const QString &email)
{
    if (email == m_email)
        return;
    m_email = email;
    setError(std::nullopt);
    emit textsChanged();
}

void RegisterViewController::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    setError(std::nullopt);
    emit textsChanged();
}

void RegisterViewController::setConfirmation(const QString &confirmation)
{
    if (confirmation == m_confirmation)
        return;
    m_confirmation = confirmation;
    setError(std::nullopt);
    emit textsChanged();
}

void RegisterViewController::setTermsAccepted(bool accepted)
{
    if (accepted == m_terms)
        return;
    m_terms = accepted;
    if (accepted)
        setError(std::nullopt);
    emit termsAcceptedChanged();
}

// Empties the members directly instead of through the setters, so views get one textsChanged, sent
// when all three are already empty. A field that reports its new text back then meets an equal
// value and stops there. The terms flag and the error text stay as they are.
void RegisterViewController::clearTexts()
{
    m_email.clear();
    m_password.clear();
    m_confirmation.clear();
    emit textsChanged();
}

QFuture<bool> RegisterViewController::attemptRegister()
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> result = promise->future();
    // Resolves the attempt. Each path must call it once and then return, since the promise is
    // finished afterwards.
    auto finish = [promise](bool ok) {
        promise->addResult(ok);
        promise->finish();
    };
    // These checks run before the busy flag goes up, and the first one that fails returns, so the
    // user sees one message at a time.
    if (m_password != m_confirmation) {
        setError(QStringLiteral("Passwords don't match"));
        finish(false);
        return result;
    }
    if (m_email.isEmpty()) {
        setError(QStringLiteral("Email is required"));
        finish(false);
        return result;
    }
    if (!m_terms) {
        setError(QStringLiteral("You must accept the Privacy Policy and Terms of Service"));
        finish(false);
        return result;
    }
    setError(std::nullopt);
    setBusy(true);

    // Turns an exception from either stage into an error text by rethrowing it and sorting by
    // type. A code without a text of its own is appended to the message: a code "abc" shows as
    // "Something went wrong during registration, status code: abc". The busy flag goes down before
    // the future resolves, so the caller finds the controller idle.
    auto fail = [this, finish](std::exception_ptr error) {
        const auto unexpected = [this](std::exception_ptr cause) {
            registerLogger().error(QStringLiteral("Failed to register"), describeException(cause));
            setError(registerUnexpectedText);
        };
        try {
            std::rethrow_exception(error);
        } catch (const AccountError &e) {
            // A refusal of the service is told by its code; no answer at all is not one.
            if (e.isNetworkFailure())
                unexpected(error);
            else if (e.code() == QLatin1String("user_already_exists"))
                setError(QStringLiteral("User already exists"));
            else
                setError(QStringLiteral("Something went wrong during registration, status code: ") + e.code());
        } catch (...) {
            unexpected(std::current_exception());
        }
        setBusy(false);
        finish(false);
    };
    // Null when no client was given or when it has been destroyed since.
    if (!m_client) {
        fail(std::make_exception_ptr(std::runtime_error("the account service is not available")));
        return result;
    }
    whenSettled(m_client->signUp(m_email, m_password), this,
                [this, finish, fail](std::exception_ptr error, const QFuture<SignUpAnswer> &done) {
                    if (error)
                        return fail(error);
                    // result() must not be called on a future that finished without one, so a
                    // default answer stands in for it.
                    const SignUpAnswer answer = done.resultCount() > 0 ? done.result() : SignUpAnswer{};
                    // An answer naming no user created no account that can be used.
                    const bool hasUser = answer.user.has_value();
                    if (!answer.session) {
                        // The service waits for the address to be confirmed.
                        setBusy(false);
                        return finish(hasUser);
                    }
                    // The session carries the access token the backend call needs. The answer is
                    // local to this lambda, which is enough, because createUserToBackend uses the
                    // session before it returns and keeps no reference to it.
                    whenSettled(createUserToBackend(*answer.session), this,
                                [this, finish, fail, hasUser](std::exception_ptr error,
                                                              const QFuture<bool> &created) {
                                    if (error)
                                        return fail(error);
                                    setBusy(false);
                                    // True needs both a user in the sign-up answer and a backend
                                    // that accepted it. A refusal below 500 ends here as false and
                                    // sets no error text.
                                    finish(hasUser && created.resultCount() > 0 && created.result());
                                });
                });
    return result;
}

// Sorts the backend's answer into true, false or a failed future; attemptRegister passes a failure
// on to its error handling. For example, 201 gives true, 409 gives false, 503 fails with "the
// backend answered 503", and a status of 0 fails with the message of the request's own error.
QFuture<bool> RegisterViewController::createUserToBackend(const AccountSession &session)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> result = promise->future();
    if (!m_http) {
        // Reported through the future instead of thrown, so the caller handles it in the same
        // place as a failed request.
        promise->setException(std::make_exception_ptr(std::runtime_error("the HTTP client is not available")));
        promise->finish();
        return result;
    }
    UserEndpoints users(*m_http, m_apiBaseUrl);
    whenSettled(users.createUser(session.accessToken, m_email), this,
                [promise](std::exception_ptr error, const QFuture<HttpResult> &done) {
                    if (!error && done.resultCount() > 0) {
                        const HttpResult answer = done.result();
                        const int status = answer.statusCode();
                        if (status == 200 || status == 201) {
                            promise->addResult(true);
                            promise->finish();
                            return;
                        }
                        if (status > 0 && status < 500) {
                            promise->addResult(false);
                            promise->finish();
                            return;
                        }
                        error = std::make_exception_ptr(
                            std::runtime_error(status > 0 ? ("the backend answered " + std::to_string(status))
                                                          : answer.error().message.toStdString()));
                    }
                    // Still without an error here means that the future finished with no result at
                    // all.
                    if (!error)
                        error = std::make_exception_ptr(std::runtime_error("no answer from the backend"));
                    promise->setException(error);
                    promise->finish();
                });
    return result;
}

void RegisterViewController::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void RegisterViewController::setError(std::optional<QString> error)
{
    if (error == m_error)
        return;
    m_error = std::move(error);
    emit errorTextChanged();
}

}  // namespace zavoriz

#include "moc_register_view_controller.cpp"
