#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QStackedWidget;

namespace zavoriz {

class AuthNotifier;
class CloudAccountClient;
class HttpClient;
class KitButton;
class LoginViewController;
class RegisterViewController;
class ZavorizCheckbox;
class ZavorizTextField;

// The sign-in view: the login form ("Sign In", "Create an account", "Forgot Password?") or, in
// its place, the registration form. Owns its controllers; signs in through the registry's
// AuthNotifier and registers through its CloudAccountClient and HttpClient. Enter anywhere in
// the view signs in (nothing while a sign-in runs). A successful sign-in or registration closes
// the dialog or page holding the view. UI thread.
class LoginView final : public QWidget, public KitControl {
    Q_OBJECT
public:
    using UrlOpener = std::function<bool(const QUrl &url)>;
    // What the view works with; fromRegistry() takes the service registry's.
    struct Services {
        AuthNotifier *notifier = nullptr;
        CloudAccountClient *accountClient = nullptr;
        HttpClient *http = nullptr;
        QString apiBaseUrl;
        static Services fromRegistry();
    };

    explicit LoginView(bool inDialog, QWidget *parent = nullptr) : LoginView(inDialog, Services::fromRegistry(), parent) {}
    LoginView(bool inDialog, Services services, QWidget *parent = nullptr);
    ~LoginView() override;

    LoginViewController &controller() const { return *m_controller; }
    // The registration form's controller; nullptr until the form was first shown.
    RegisterViewController *registerController() const { return m_register; }
    void setUrlOpener(UrlOpener opener) { m_opener = std::move(opener); }

    ZavorizTextField *emailField() const { return m_email; }
    ZavorizTextField *passwordField() const { return m_password; }
    KitButton *signInButton() const { return m_signIn; }
    KitButton *createAccountButton() const { return m_createAccount; }
    KitButton *forgotPasswordButton() const { return m_forgot; }
    bool isRegisterFormShown() const;
    ZavorizTextField *registerEmailField() const { return m_registerEmail; }
    ZavorizTextField *registerPasswordField() const { return m_registerPassword; }
    ZavorizTextField *registerConfirmField() const { return m_registerConfirm; }
    ZavorizCheckbox *termsCheckbox() const { return m_terms; }
    QLabel *termsLabel() const { return m_termsLabel; }
    KitButton *registerButton() const { return m_registerButton; }
    KitButton *backToSignInButton() const { return m_back; }

    // The buttons' actions.
    void submitLogin();
    void submitRegister();
    void openLink(const QString &link);   // "privacy", "terms" or "forgot"
    void refreshKitStyle() override;
    // In the dialog: the size of the form shown, so the dialog is as tall as that form (the
    // registration form is the taller) with no empty band below it.
    QSize sizeHint() const override;

signals:
    // Emitted after a successful sign-in or registration, just before the route closes.
    void finished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The heading follows the size of the window the view is shown in, known only once shown.
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildLoginForm();
    QWidget *buildRegisterForm();
    void render();
    void showRegisterForm(bool show);
    void closeRoute();

    bool m_inDialog;
    Services m_services;
    LoginViewController *m_controller;
    RegisterViewController *m_register = nullptr;
    UrlOpener m_opener;
    QStackedWidget *m_forms = nullptr;
    QWidget *m_scroll = nullptr; // the dialog's scrolling frame around the forms
    QWidget *m_loginForm = nullptr;
    QWidget *m_registerForm = nullptr;
    QLabel *m_loginTitle = nullptr;
    QLabel *m_registerTitle = nullptr;
    ZavorizTextField *m_email = nullptr;
    ZavorizTextField *m_password = nullptr;
    QProgressBar *m_loginBusy = nullptr;
    KitButton *m_signIn = nullptr;
    KitButton *m_createAccount = nullptr;
    KitButton *m_forgot = nullptr;
    ZavorizTextField *m_registerEmail = nullptr;
    ZavorizTextField *m_registerPassword = nullptr;
    ZavorizTextField *m_registerConfirm = nullptr;
    ZavorizCheckbox *m_terms = nullptr;
    QLabel *m_termsLabel = nullptr;
    QProgressBar *m_registerBusy = nullptr;
    KitButton *m_registerButton = nullptr;
    KitButton *m_back = nullptr;
};

}  // namespace zavoriz
