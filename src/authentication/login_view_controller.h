#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace zavoriz {

class AuthNotifier;

// The state of one login view: the e-mail and password texts, the busy flag, the error text and
// whether the registration form replaces the login form. Signs in through the AuthNotifier found
// above the view. Neither the e-mail address nor the password is ever logged. UI thread; owned by
// its view.
class LoginViewController final : public QObject {
    Q_OBJECT
public:
    explicit LoginViewController(QObject *parent = nullptr);

    bool isBusy() const { return m_busy; }
    QString email() const { return m_email; }
    QString password() const { return m_password; }
    const std::optional<QString> &errorText() const { return m_error; }
    bool showRegister() const { return m_showRegister; }
    AuthNotifier *notifier() const { return m_notifier; }

    // Typing clears the error text.
    void setEmail(const QString &email);
    void setPassword(const QString &password);
    void setShowRegister(bool show);
    void setNotifier(AuthNotifier *notifier);

    // Signs out of any current account, then in with the texts as typed. True when the account
    // service returned a user; false with the error text saying why (or empty). Never fails.
    QFuture<bool> attemptEmailLogin();
    // The sign-in button: attemptEmailLogin, then on success the texts are cleared.
    QFuture<bool> login();

signals:
    void busyChanged();
    void errorTextChanged();
    void showRegisterChanged();
    void textsChanged();

private:
    void setBusy(bool busy);
    void setError(std::optional<QString> error);

    QString m_email;
    QString m_password;
    bool m_busy = false;
    std::optional<QString> m_error;
    bool m_showRegister = false;
    QPointer<AuthNotifier> m_notifier;
    quint64 m_busyTimer = 0;   // a newer attempt's timer replaces an older one
};

}  // namespace zavoriz
