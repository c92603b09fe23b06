#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace zavoriz {

class CloudAccountClient;
class HttpClient;
struct AccountSession;

// The state of the registration form: e-mail, password and confirmation texts, the accepted
// terms, the busy flag and the error text. Signs up at the account service and, when that signs
// the user in at once, creates the user at the backend (POST <api>/api/user through the shared
// HTTP client). Passwords are never logged. UI thread; owned by its form.
class RegisterViewController final : public QObject {
    Q_OBJECT
public:
    // Null services make every registration fail with "Failed to register, something unexpected
    // happened".
    RegisterViewController(CloudAccountClient *client, HttpClient *http, QString apiBaseUrl, QObject *parent = nullptr);

    bool isBusy() const { return m_busy; }
    QString email() const { return m_email; }
    QString password() const { return m_password; }
    QString confirmation() const { return m_confirmation; }
    bool termsAccepted() const { return m_terms; }
    const std::optional<QString> &errorText() const { return m_error; }

    // Typing clears the error text; ticking the terms box too.
    void setEmail(const QString &email);
    void setPassword(const QString &password);
    void setConfirmation(const QString &confirmation);
    void setTermsAccepted(bool accepted);
    void clearTexts();

    // Checks (passwords equal, e-mail given, terms accepted, in that order), then signs up. True
    // when the account was created. Never fails.
    QFuture<bool> attemptRegister();
    // True for 200 or 201, false for another status below 500; fails for 500 or more and on
    // transport failures.
    QFuture<bool> createUserToBackend(const AccountSession &session);

signals:
    void busyChanged();
    void errorTextChanged();
    void termsAcceptedChanged();
    void textsChanged();

private:
    void setBusy(bool busy);
    void setError(std::optional<QString> error);

    QPointer<CloudAccountClient> m_client;
    QPointer<HttpClient> m_http;
    QString m_apiBaseUrl;
    QString m_email;
    QString m_password;
    QString m_confirmation;
    bool m_terms = false;
    bool m_busy = false;
    std::optional<QString> m_error;
};

}  // namespace zavoriz
