/*
 * Drives the sign-in and registration forms and their controllers against a fake account service
 * and a fake backend that the test fixture holds. Input goes in through the text fields of a view
 * in a dialog, or straight into a controller. The outcome is read from the returned future, the
 * controller's error text and busy flag, the captured log and the calls the fakes recorded. The
 * fixture builds the HTTP client, the account client and the notifier in that order, and
 * initializes the notifier before a test body runs. Registration tests reuse the same fixture,
 * some as table rows for the local checks and some as full exchanges with the fakes.
 */
#include "authentication/views/login_view.h"

#include "platform/http_client.h"
#include "common_components/theme/views/application_theme.h"
#include "authentication/auth_notifier.h"
#include "authentication/login_view_controller.h"
#include "authentication/register_view_controller.h"
#include "authentication/user_endpoints.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_text_field.h"
#include "platform/cloud_account_client.h"
#include "support/log_capture.h"
#include "support/test_support.h"
#include "tags/tags_test_support.h"

#include "fakes/fake_account_service.h"
#include "fakes/fake_backend.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QHostAddress>
#include <QLineEdit>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace zavoriz {
namespace {

using testing::eventually;
using testing::FakeAccountService;
using testing::FakeBackend;
using testing::finishes;

// The fakes first: members are destroyed in reverse order, so every client goes before them.
class LoginViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The screenshot loops below switch the theme, so each test sets the light one itself
        // instead of relying on what ran before.
        applyApplicationTheme(false);
        HttpClientOptions options;
        options.consoleTrace = false;
        http = std::make_unique<HttpClient>(options);
        users = std::make_unique<UserEndpoints>(*http, backend.baseUrl());
        client = std::make_unique<CloudAccountClient>(
            CloudAccountClient::Options{service.baseUrl(), QStringLiteral("test-key"), QString(), 20000});
        // The callback returns a future that is already finished, so whatever waits for it can go
        // on at once. Without finish(), destroying the promise at the end of the lambda would
        // cancel the future.
        notifier = std::make_unique<AuthNotifier>(*client, *users, [](const AvailableIntegration &, const SyncDateRange &) {
            QPromise<void> done;
            done.start();
            done.finish();
            return done.future();
        });
        // Waiting here keeps the start-up of the notifier from overlapping with the sign-ins that
        // the tests begin.
        finishes(notifier->initialize());
        // With this attribute show() still lays out the widget and marks it visible, but no window
        // appears on the screen. The geometry checks and the screenshots need that layout.
        host->setAttribute(Qt::WA_DontShowOnScreen);
        host->resize(900, 700);
        // A layout constructed with a widget installs itself there and belongs to it, so the host
        // deletes it.
        new QVBoxLayout(host.get());
        host->show();
    }
    void TearDown() override
    {
        // The host goes first because views opened over it were given raw pointers to the
        // notifier, the account client and the HTTP client. The rest follows in the reverse order
        // of SetUp, users of an object before the object.
        host.reset();
        notifier.reset();
        client.reset();
        users.reset();
        http.reset();
    }
    // Hands out plain pointers while the fixture keeps ownership, so a view made from them must be
    // gone before TearDown resets the clients.
    LoginView::Services services() const
    {
        return LoginView::Services{notifier.get(), client.get(), http.get(), backend.baseUrl()};
    }
    // The view as the content of a dialog over the host, as the settings page opens it.
    LoginView *openInDialog()
    {
        auto *view = new LoginView(true, services());
        // The future is kept in the fixture so that a test can wait for the dialog to close.
        // Opening a second dialog would replace it.
        dialogResult = ZavorizDialog::show(view, host.get(), ZavorizDialogOptions{});
        return view;
    }
    // QLineEdit::setText emits textChanged but not textEdited, so the views have to react to the
    // former for these tests to see an error cleared or a value passed on.
    void type(ZavorizTextField *field, const QString &text) { field->lineEdit()->setText(text); }
    // A client of an account service that cannot be reached: nothing listens on its port.
    static std::unique_ptr<CloudAccountClient> unreachableClient()
    {
        // Listening on port 0 lets the system choose a free port. The number has to be read before
        // close(), since a server that is not listening reports port 0.
        QTcpServer closed;
        EXPECT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        return std::make_unique<CloudAccountClient>(CloudAccountClient::Options{
            QStringLiteral("http://127.0.0.1:%1").arg(port), QStringLiteral("test-key"), QString(), 20000});
    }

    FakeAccountService service;
    // The backend asks the account service which user a token belongs to, so a session issued by
    // one is known to the other. The lambda reaches service through this, and service outlives
    // backend because it is declared before it.
    FakeBackend backend{[this](const std::string &token) { return service.userForAccessToken(token); }};
    // Runs while the fixture is constructed, after service exists, so each test starts with this
    // account registered. Sign-in tests use it as the valid login, and a registration test uses it
    // as the address already taken.
    std::string userId = service.addUser("athlete@example.com", "correct horse");
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<UserEndpoints> users;
    std::unique_ptr<CloudAccountClient> client;
    std::unique_ptr<AuthNotifier> notifier;
    // Created together with the fixture, so a QApplication must already exist when a test is
    // constructed.
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    // Before openInDialog() assigns it, this is a default QFuture, which counts as cancelled and
    // finished. Waiting on it says something only once a dialog is open.
    QFuture<ZavorizDialog::Result> dialogResult;
};

TEST_F(LoginViews, WrongCredentialsShowTheMessageUnderBothFieldsUntilTyping)
{
    LoginView *view = openInDialog();
    type(view->emailField(), QStringLiteral("athlete@example.com"));
    type(view->passwordField(), QStringLiteral("wrong"));
    // The capture starts before the submission so that the message logged by the failed attempt
    // falls within it.
    const testing::LogCapture log;
    view->submitLogin();
    // No events have been processed since the call, so the busy flag must be set by the time
    // submitLogin() returns.
    EXPECT_TRUE(view->controller().isBusy());
    ASSERT_TRUE(eventually([&] { return view->controller().errorText().has_value(); }, 10000));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to login, code: invalid_credentials cause: ")))
        << qPrintable(log.messages().join('\n'));
    // The controller holds a single error text, and the view shows it under both fields, without
    // telling which of the two values was wrong.
    EXPECT_EQ(view->emailField()->errorText(), QStringLiteral("Invalid credentials"));
    EXPECT_EQ(view->passwordField()->errorText(), QStringLiteral("Invalid credentials"));
    EXPECT_FALSE(view->controller().isBusy());
    EXPECT_NE(ZavorizDialog::topmost(host.get()), nullptr);
    // Both pictures are taken while the error is still showing. Controls are refreshed and events
    // processed after each theme change so that the new look is in place before the picture is
    // saved.
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        refreshKitControls(host.get());
        QApplication::processEvents();
        testing::saveScreenshot(*host, dark ? QStringLiteral("settings_login_dark") : QStringLiteral("settings_login_light"));
    }
    applyApplicationTheme(false);
    // Changing the password alone drops the shared error, so the message under the untouched email
    // field has to go as well.
    type(view->passwordField(), QStringLiteral("wrong!"));
    EXPECT_FALSE(view->controller().errorText().has_value());
    EXPECT_TRUE(view->emailField()->errorText().isEmpty());
}

TEST_F(LoginViews, SignInSignsTheCurrentAccountOutFirstAndClosesTheDialog)
{
    // Signs in through the notifier directly, so that a session already exists when the dialog
    // opens.
    ASSERT_TRUE(finishes(notifier->signInWithEmailAndPassword(QStringLiteral("athlete@example.com"),
                                                               QStringLiteral("correct horse"))));
    service.addUser("second@example.com", "another horse");
    LoginView *view = openInDialog();
    type(view->emailField(), QStringLiteral("second@example.com"));
    type(view->passwordField(), QStringLiteral("another horse"));
    view->submitLogin();
    ASSERT_TRUE(finishes(dialogResult, 10000));
    EXPECT_EQ(ZavorizDialog::topmost(host.get()), nullptr);
    ASSERT_TRUE(client->currentSession().has_value());
    EXPECT_EQ(client->currentSession()->user.email, QStringLiteral("second@example.com"));
    std::vector<std::string> paths;
    for (const auto &call : service.calls())
        paths.push_back(call.path);
    // The expected calls are the first sign-in, the logout and the second sign-in. With exactly
    // those three, index 3 - 2 = 1 is the logout and the last entry is the token request. The
    // assertion also keeps the unsigned subtraction below from wrapping around.
    ASSERT_GE(paths.size(), 3u);
    EXPECT_EQ(paths[paths.size() - 2], "/auth/v1/logout");
    EXPECT_EQ(paths.back(), "/auth/v1/token");
}

TEST_F(LoginViews, EnterSignsInAndClosesLikeTheButton)
{
    LoginView *view = openInDialog();
    type(view->emailField(), QStringLiteral("athlete@example.com"));
    type(view->passwordField(), QStringLiteral("correct horse"));
    // sendEvent delivers the key straight to the line edit and returns once it is handled, so
    // neither keyboard focus nor an active window is needed, and the busy flag can be checked
    // right after.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(view->passwordField()->lineEdit(), &enter);
    EXPECT_TRUE(view->controller().isBusy());
    // A second Enter while signing in does nothing.
    QApplication::sendEvent(view->passwordField()->lineEdit(), &enter);
    ASSERT_TRUE(finishes(dialogResult, 10000));
    EXPECT_TRUE(client->currentSession().has_value());
    // Each comparison adds 0 or 1, so two Enter presses that led to one token request give a count
    // of 1.
    int signIns = 0;
    for (const auto &call : service.calls())
        signIns += call.path == "/auth/v1/token";
    EXPECT_EQ(signIns, 1);
}

TEST_F(LoginViews, WithoutAnAccountServiceTheLoginSaysSomethingWentWrong)
{
    // No notifier or client is assigned here. The attempt must still finish and release the busy
    // flag, with a general message for the user and the precise cause in the log.
    LoginView::Services none;
    LoginView view(true, none);
    view.controller().setEmail(QStringLiteral("athlete@example.com"));
    const testing::LogCapture log;
    ASSERT_TRUE(finishes(view.controller().attemptEmailLogin()));
    EXPECT_EQ(view.controller().errorText(), QStringLiteral("Something went wrong in the login process"));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to login, cause: Auth not available")));
    EXPECT_FALSE(view.controller().isBusy());
}

// No answer at all (the service cannot be reached) is no refusal of the service: the athlete is
// told that the sign-in went wrong instead of being left without a word.
TEST_F(LoginViews, AnUnreachableAccountServiceSaysSomethingWentWrong)
{
    const std::unique_ptr<CloudAccountClient> unreachable = unreachableClient();
    // The fixture's notifier is bound to the reachable client, so this test builds its own. The
    // client is declared before the notifier and the view, and therefore outlives both.
    AuthNotifier auth(*unreachable, *users, [](const AvailableIntegration &, const SyncDateRange &) {
        QPromise<void> done;
        done.start();
        done.finish();
        return done.future();
    });
    ASSERT_TRUE(finishes(auth.initialize()));
    LoginView view(true, LoginView::Services{&auth, unreachable.get(), http.get(), backend.baseUrl()});
    view.controller().setEmail(QStringLiteral("athlete@example.com"));
    view.controller().setPassword(QStringLiteral("correct horse"));
    const testing::LogCapture log;
    const QFuture<bool> signedIn = view.controller().attemptEmailLogin();
    ASSERT_TRUE(finishes(signedIn, 10000));
    EXPECT_FALSE(signedIn.result());
    EXPECT_EQ(view.controller().errorText(), QStringLiteral("Something went wrong in the login process"));
    // A refusal is logged as "Failed to login, code: ..." instead, so this text matches only the
    // path where the service gave no code.
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to login, cause: ")))
        << qPrintable(log.messages().join('\n'));
    EXPECT_FALSE(view.controller().isBusy());
}

// The dialog is as tall as the form it shows: no empty band under "Forgot Password?", and the
// taller registration form fits whole once it replaces the sign-in form, and again on the way back.
TEST_F(LoginViews, TheDialogIsAsTallAsTheFormShown)
{
    // Larger than the 900 by 700 of SetUp, which leaves more room for the taller registration
    // form.
    host->resize(1000, 800);
    LoginView *view = openInDialog();
    QApplication::processEvents();
    ZavorizDialog *dialog = ZavorizDialog::containing(view);
    ASSERT_NE(dialog, nullptr);
    // Measures the space between the lower edge of a widget and that of the panel, in dialog
    // coordinates. QRect::bottom() is top + height - 1, hence the + 1: a panel at y 100 with
    // height 500 has bottom() 599 and ends at 600, so a button ending at 560 leaves a gap of 40. A
    // negative result means the widget sticks out below the panel. The widget must be inside the
    // dialog for mapTo to work.
    auto gapBelow = [&](QWidget *last) {
        // Layout changes travel as posted events, and handling them can post more, so a second
        // pass follows before anything is measured.
        QApplication::processEvents();
        QApplication::processEvents();
        const QRect panel = dialog->panel()->geometry();
        const int bottom = last->mapTo(dialog, QPoint(0, last->height())).y();
        return panel.bottom() + 1 - bottom;
    };
    const int signInGap = gapBelow(view->forgotPasswordButton());
    // The lower bound catches a form that is cut off, the upper one an empty band beneath it.
    EXPECT_GE(signInGap, 0);
    EXPECT_LE(signInGap, 64);

    view->createAccountButton()->click();
    ASSERT_TRUE(view->isRegisterFormShown());
    const int registerGap = gapBelow(view->backToSignInButton());
    EXPECT_GE(registerGap, 0);
    EXPECT_LE(registerGap, 64);

    view->backToSignInButton()->click();
    ASSERT_FALSE(view->isRegisterFormShown());
    // The gap must be exactly the first one again, so a dialog that kept the height of the
    // registration form would fail here.
    EXPECT_EQ(gapBelow(view->forgotPasswordButton()), signInGap);
}

TEST_F(LoginViews, SwitchingToRegisterAndBackKeepsTheTextsAndLinksOpenThePolicies)
{
    LoginView *view = openInDialog();
    QList<QUrl> opened;
    // Collects the addresses instead of opening them and reports success. The lambda refers to a
    // local list, so links may be followed only within this test body.
    view->setUrlOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    type(view->emailField(), QStringLiteral("athlete@example.com"));
    view->createAccountButton()->click();
    ASSERT_TRUE(view->isRegisterFormShown());
    ASSERT_NE(view->termsLabel(), nullptr);
    EXPECT_TRUE(view->termsLabel()->text().contains(QLatin1String("Privacy Policy")));
    // Emitting the signal with the link's target avoids having to find the spot in the rendered
    // text where a mouse click would hit it.
    emit view->termsLabel()->linkActivated(QStringLiteral("privacy"));
    emit view->termsLabel()->linkActivated(QStringLiteral("terms"));
    // QAbstractButton::click() needs an enabled button, not a visible one, so this works while the
    // registration form is showing.
    view->forgotPasswordButton()->click();
    // Stops the test before the indexed checks below if a link opened nothing or opened twice.
    ASSERT_EQ(opened.size(), 3);
    EXPECT_TRUE(opened[0].path().endsWith(QLatin1String("/privacy-policy")));
    EXPECT_TRUE(opened[1].path().endsWith(QLatin1String("/terms-of-service")));
    EXPECT_TRUE(opened[2].path().endsWith(QLatin1String("/sign-in")));
    type(view->registerEmailField(), QStringLiteral("new@example.com"));
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        refreshKitControls(host.get());
        QApplication::processEvents();
        testing::saveScreenshot(*host, dark ? QStringLiteral("settings_register_dark") : QStringLiteral("settings_register_light"));
    }
    applyApplicationTheme(false);
    view->backToSignInButton()->click();
    EXPECT_FALSE(view->isRegisterFormShown());
    EXPECT_EQ(view->emailField()->text(), QStringLiteral("athlete@example.com"));
}

// One row of the table for the local checks: the form's input and the exact message expected. The
// name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct RegisterCheckCase {
    const char *name;
    const char *email;
    const char *password;
    const char *confirmation;
    bool terms;
    const char *error;
};
// Adds the parameter through WithParamInterface, because TestWithParam derives from
// ::testing::Test itself and would bring in that base a second time beside the one of LoginViews.
class RegisterChecks : public LoginViews, public ::testing::WithParamInterface<RegisterCheckCase> {};

TEST_P(RegisterChecks, RunInOrderAndCallNothing)
{
    const RegisterCheckCase &c = GetParam();
    RegisterViewController controller(client.get(), http.get(), backend.baseUrl());
    controller.setEmail(QString::fromLatin1(c.email));
    controller.setPassword(QString::fromLatin1(c.password));
    controller.setConfirmation(QString::fromLatin1(c.confirmation));
    controller.setTermsAccepted(c.terms);
    QFuture<bool> result = controller.attemptRegister();
    ASSERT_TRUE(finishes(result));
    EXPECT_FALSE(result.result());
    EXPECT_EQ(controller.errorText(), QString::fromLatin1(c.error));
    // The refusal has to come from the form's own checks, before a sign-up request is sent.
    EXPECT_TRUE(service.callsTo("/auth/v1/signup").empty());
    // Accepting the terms clears whichever message is showing, including the ones about passwords
    // or the email address.
    if (!c.terms) {
        controller.setTermsAccepted(true);
        EXPECT_FALSE(controller.errorText().has_value());
    }
}

// Each row repairs the fault reported by the row before it and leaves the later ones in place,
// which fixes the order of the checks. The first row breaks all three rules and reports the
// passwords, the second has matching passwords and reports the empty email, and the third has both
// right and reports the terms.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterChecks,
    ::testing::Values(RegisterCheckCase{"passwords_first", "", "a", "b", false, "Passwords don't match"},
                      RegisterCheckCase{"email_required", "", "a", "a", false, "Email is required"},
                      RegisterCheckCase{"terms", "new@example.com", "a", "a", false,
                                        "You must accept the Privacy Policy and Terms of Service"}),
    [](const auto &info) { return std::string(info.param.name); });

class RegisterFlow : public LoginViews {
protected:
    // Returns a controller filled in so that it passes the local checks, which lets
    // attemptRegister() reach the account service. The caller owns it and may overwrite single
    // values before the attempt. It uses the fixture's clients and must not outlive them.
    std::unique_ptr<RegisterViewController> controller(const QString &email)
    {
        auto c = std::make_unique<RegisterViewController>(client.get(), http.get(), backend.baseUrl());
        c->setEmail(email);
        c->setPassword(QStringLiteral("battery staple"));
        c->setConfirmation(QStringLiteral("battery staple"));
        c->setTermsAccepted(true);
        return c;
    }
};

TEST_F(RegisterFlow, AnExistingAccountIsRefusedByItsCode)
{
    auto c = controller(QStringLiteral("athlete@example.com"));
    QFuture<bool> result = c->attemptRegister();
    ASSERT_TRUE(finishes(result, 10000));
    EXPECT_FALSE(result.result());
    EXPECT_EQ(c->errorText(), QStringLiteral("User already exists"));
    EXPECT_FALSE(c->isBusy());
}

TEST_F(RegisterFlow, AnotherRefusalOfTheAccountServiceNamesItsCode)
{
    auto c = controller(QStringLiteral("new@example.com"));
    // Both values change together, since a password that differs from its confirmation would be
    // refused locally and the service would never answer with its code.
    c->setPassword(QStringLiteral("abc"));
    c->setConfirmation(QStringLiteral("abc"));
    QFuture<bool> result = c->attemptRegister();
    ASSERT_TRUE(finishes(result, 10000));
    EXPECT_FALSE(result.result());
    EXPECT_EQ(c->errorText(),
              QStringLiteral("Something went wrong during registration, status code: weak_password"));
    EXPECT_FALSE(c->isBusy());
}

// No answer from the account service is no refusal with a code: it is logged and said to be
// unexpected.
TEST_F(RegisterFlow, AnUnreachableAccountServiceIsUnexpected)
{
    const std::unique_ptr<CloudAccountClient> unreachable = unreachableClient();
    // Only the account client is swapped for the unreachable one; the form is valid, so the
    // attempt gets past the local checks and fails at the connection.
    RegisterViewController c(unreachable.get(), http.get(), backend.baseUrl());
    c.setEmail(QStringLiteral("new@example.com"));
    c.setPassword(QStringLiteral("battery staple"));
    c.setConfirmation(QStringLiteral("battery staple"));
    c.setTermsAccepted(true);
    const testing::LogCapture log;
    QFuture<bool> result = c.attemptRegister();
    ASSERT_TRUE(finishes(result, 10000));
    EXPECT_FALSE(result.result());
    EXPECT_EQ(c.errorText(), QStringLiteral("Failed to register, something unexpected happened"));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to register"))) << qPrintable(log.messages().join('\n'));
    EXPECT_FALSE(c.isBusy());
}

TEST_F(RegisterFlow, ASessionCreatesTheBackendUserWithTheAddress)
{
    auto c = controller(QStringLiteral("new@example.com"));
    QFuture<bool> result = c->attemptRegister();
    ASSERT_TRUE(finishes(result, 10000));
    EXPECT_TRUE(result.result());
    // The notifier, signed in by the sign-up, may create the record too (without an address).
    const auto calls = backend.callsTo("POST", "/api/user");
    // Looks for the call by its body rather than its position, because the notifier's own request
    // may come before or after it. The iterator points into the local copy of the calls, which
    // stays alive for the check below.
    const auto withAddress = std::find_if(calls.begin(), calls.end(), [](const testing::FakeCall &call) {
        return call.body == R"({"email":"new@example.com"})";
    });
    ASSERT_NE(withAddress, calls.end());
    // rfind with position 0 can match only at the very start, so a result of 0 means the header
    // begins with this prefix. It shows that the request carried an access token.
    EXPECT_EQ(withAddress->authorization.rfind("Bearer access-", 0), 0u);
}

TEST_F(RegisterFlow, ABackendConflictIsAQuietFailure)
{
    // A conflict makes the attempt return false without an error text, whereas the 503 used
    // further down produces the general message.
    backend.setCreateStatus(409);
    auto c = controller(QStringLiteral("new@example.com"));
    QFuture<bool> result = c->attemptRegister();
    ASSERT_TRUE(finishes(result, 10000));
    EXPECT_FALSE(result.result());
    EXPECT_FALSE(c->errorText().has_value());
    EXPECT_FALSE(c->isBusy());
}

// An answer that names neither a session nor a user created no usable account: a quiet failure,
// with no backend call and the form kept.
TEST_F(RegisterFlow, AnAnswerWithoutAUserIsAQuietFailure)
{
    // The three answers are an empty object, text that is not JSON, and valid JSON with neither a
    // session nor a user.
    for (const char *answer : {"{}", "not json", R"({"aud":"authenticated"})"}) {
        // Adds the current answer to a failure report, which would otherwise not show which round
        // failed.
        SCOPED_TRACE(answer);
        service.setSignUpAnswer(std::string(answer));
        // A new controller for each answer keeps an error or busy flag of one round from affecting
        // the next.
        auto c = controller(QStringLiteral("new@example.com"));
        QFuture<bool> result = c->attemptRegister();
        ASSERT_TRUE(finishes(result, 10000));
        EXPECT_FALSE(result.result());
        EXPECT_FALSE(c->errorText().has_value());
        EXPECT_FALSE(c->isBusy());
        EXPECT_EQ(c->email(), QStringLiteral("new@example.com"));
    }
    // Checked once after the loop, so it covers the three attempts together.
    EXPECT_TRUE(backend.callsTo("POST", "/api/user").empty());
}

TEST_F(RegisterFlow, ABackendFailureIsUnexpected)
{
    // The failure lies with the backend here, after the account service has been asked, and ends
    // in the same message as an account service that cannot be reached.
    backend.setCreateStatus(503);
    auto c = controller(QStringLiteral("new@example.com"));
    QFuture<bool> result = c->attemptRegister();
    ASSERT_TRUE(finishes(result, 10000));
    EXPECT_FALSE(result.result());
    EXPECT_EQ(c->errorText(), QStringLiteral("Failed to register, something unexpected happened"));
}

TEST_F(RegisterFlow, AwaitingConfirmationSucceedsWithoutABackendCallAndClosesTheView)
{
    // Has to be set before the form is submitted, as it decides how the service answers the
    // sign-up.
    service.setConfirmationRequired(true);
    LoginView *view = openInDialog();
    view->createAccountButton()->click();
    type(view->registerEmailField(), QStringLiteral("new@example.com"));
    type(view->registerPasswordField(), QStringLiteral("battery staple"));
    type(view->registerConfirmField(), QStringLiteral("battery staple"));
    view->termsCheckbox()->click();
    // Confirms that the click on the checkbox reached the controller. Otherwise the terms check
    // would refuse the form and the wait for the dialog would fail for a less obvious reason.
    ASSERT_TRUE(view->registerController()->termsAccepted());
    view->submitRegister();
    ASSERT_TRUE(finishes(dialogResult, 10000));
    // Without a session there is no access token to present to the backend, so the user record is
    // not created at this point.
    EXPECT_TRUE(backend.callsTo("POST", "/api/user").empty());
    EXPECT_FALSE(client->currentSession().has_value());
    // The message may appear only after the dialog has closed, so it is polled for. The toaster
    // can still be null on an early try, which counts as not there yet.
    EXPECT_TRUE(eventually([&] {
        ZavorizToaster *toaster = ZavorizToaster::of(host.get());
        return toaster && toaster->title() == QStringLiteral("Registration Successful");
    }));
}

} // namespace
} // namespace zavoriz
