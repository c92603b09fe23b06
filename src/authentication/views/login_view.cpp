/*
 * Shows the sign-in form and, on demand, the registration form in one stack, either inside a
 * dialog or on a page. Field edits go to the two controllers; their signals come back to render,
 * which copies busy flags, error texts and the terms tick into the widgets, and to handlers that
 * write changed texts into the fields. The registration form and its controller are made on first
 * use, so code that touches them tests for null. A successful sign-in or registration ends in
 * closeRoute, which leaves the dialog or page around the view.
 */
#include "authentication/views/login_view.h"

#include "platform/http_client.h"
#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "platform/zavoriz_config.h"
#include "authentication/auth_notifier.h"
#include "authentication/login_view_controller.h"
#include "authentication/register_view_controller.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_text_field.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "platform/cloud_account_client.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/when_done.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zavoriz {

namespace {

constexpr int loginFormWidth = 400;

QProgressBar *loginBusyIndicator()
{
    auto *bar = new QProgressBar;
    // An empty range makes QProgressBar show a moving busy bar instead of a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 6);
    // Hidden until render finds the controller busy.
    bar->hide();
    return bar;
}

// The field is returned without a parent; the layout it is added to hands it to the form, which
// then owns it.
ZavorizTextField *loginField(const QString &label, const QString &hint, bool obscure, std::function<void(const QString &)> onChanged)
{
    ZavorizTextFieldOptions options;
    options.label = label;
    options.hint = hint;
    options.obscureText = obscure;
    options.onChanged = std::move(onChanged);
    return new ZavorizTextField(options);
}

} // namespace

// The controllers test the notifier, the account client and the HTTP client for null before use,
// so an attempt without one of them ends as a failed sign-in or registration.
LoginView::Services LoginView::Services::fromRegistry()
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    return Services{registry.find<AuthNotifier>(), registry.find<CloudAccountClient>(), registry.find<HttpClient>(),
                    ZavorizConfig::development().apiBaseUrl};
}

LoginView::LoginView(bool inDialog, Services services, QWidget *parent)
    : QWidget(parent), m_inDialog(inDialog), m_services(std::move(services)), m_controller(new LoginViewController(this))
{
    setObjectName(QStringLiteral("LoginView"));
    // Links are opened through this member instead of a direct call, so openLink works with
    // whatever function is set here and only needs its true or false.
    m_opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    m_controller->setNotifier(m_services.notifier);

    m_forms = new QStackedWidget;
    // Needs m_controller to exist already, since the callbacks of the form's fields and buttons
    // call it.
    m_loginForm = buildLoginForm();
    m_forms->addWidget(m_loginForm);
    auto *centred = new QWidget;
    auto *row = new QHBoxLayout(centred);
    row->addStretch(1);
    row->addWidget(m_forms);
    row->addStretch(1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // In a dialog the forms sit in a scroll area, so a form taller than the dialog can still be
    // reached. On a page, stretches place them instead.
    if (inDialog) {
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        // The content is resized to the width of the viewport, so the forms scroll in height
        // alone.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(centred);
        // A 500 to 600 wide dialog (its opener lets it grow to 600); its height is the form's.
        setMinimumWidth(500);
        // Set only for a dialog; sizeHint and render use it as the test for that case.
        m_scroll = scroll;
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        scroll->viewport()->setAutoFillBackground(false);
        centred->setAutoFillBackground(false);
        outer->addWidget(scroll);
    } else {
        // Spare height is shared 1 to 2, which puts the form above the middle: of 300 spare pixels
        // about 100 go above it and 200 below.
        outer->addStretch(1);
        outer->addWidget(centred);
        outer->addStretch(2);
    }

    // Connected after the login form is built, because render writes to its fields, button and
    // busy bar.
    connect(m_controller, &LoginViewController::busyChanged, this, &LoginView::render);
    connect(m_controller, &LoginViewController::errorTextChanged, this, &LoginView::render);
    connect(m_controller, &LoginViewController::showRegisterChanged, this, [this] { showRegisterForm(m_controller->showRegister()); });
    // Writes a text back only when it differs. While the user types, field and controller already
    // agree and nothing happens; when the controller clears its texts after a sign-in, the fields
    // follow.
    connect(m_controller, &LoginViewController::textsChanged, this, [this] {
        if (m_email->text() != m_controller->email())
            m_email->setText(m_controller->email());
        if (m_password->text() != m_controller->password())
            m_password->setText(m_controller->password());
    });
    refreshKitStyle();
    render();
}

LoginView::~LoginView() = default;

// Builds the login form once, in the constructor. The widgets it stores in members are the ones
// render and refreshKitStyle update later, so they must all be set before either runs.
QWidget *LoginView::buildLoginForm()
{
    auto *form = new QWidget;
    form->setFixedWidth(loginFormWidth);
    auto *column = new QVBoxLayout(form);
    column->setSpacing(12);
    m_loginTitle = new QLabel(QStringLiteral("Sign In"));
    column->addWidget(m_loginTitle);
    m_email = loginField(QStringLiteral("Email"), QString(), false, [this](const QString &t) { m_controller->setEmail(t); });
    m_email->setObjectName(QStringLiteral("email_field"));
    m_email->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    column->addWidget(m_email);
    m_password = loginField(QStringLiteral("Password"), QStringLiteral("***"), true,
                            [this](const QString &t) { m_controller->setPassword(t); });
    m_password->setObjectName(QStringLiteral("password_field"));
    column->addWidget(m_password);
    m_loginBusy = loginBusyIndicator();
    column->addWidget(m_loginBusy, 0, Qt::AlignHCenter);
    m_signIn = new ZavorizButton(QStringLiteral("Sign In"), [this] { submitLogin(); });
    m_signIn->setObjectName(QStringLiteral("sign_in_submit_button"));
    column->addWidget(m_signIn);
    m_createAccount = new ZavorizTextButton(QStringLiteral("Create an account"), [this] { m_controller->setShowRegister(true); });
    column->addWidget(m_createAccount);
    m_forgot = new ZavorizOutlinedButton(QStringLiteral("Forgot Password?"), [this] { openLink(QStringLiteral("forgot")); });
    column->addWidget(m_forgot);
    column->addStretch(1);
    // Runs after the fields are in the layout, since findChildren sees only widgets that already
    // belong to the form. The filter lets eventFilter catch Enter in each line edit.
    for (QLineEdit *edit : form->findChildren<QLineEdit *>())
        edit->installEventFilter(this);
    return form;
}

// Builds the registration form together with its controller. render takes a non-null m_register as
// the sign that the widgets of this form exist, so nothing may call render between the next line
// and the last widget; the signals are connected at the end for that reason.
QWidget *LoginView::buildRegisterForm()
{
    // A child of the view, not of the form, with the same services the view was given.
    m_register = new RegisterViewController(m_services.accountClient, m_services.http, m_services.apiBaseUrl, this);
    auto *form = new QWidget;
    form->setFixedWidth(loginFormWidth);
    auto *column = new QVBoxLayout(form);
    column->setSpacing(12);
    m_registerTitle = new QLabel(QStringLiteral("Register"));
    column->addWidget(m_registerTitle);
    m_registerEmail = loginField(QStringLiteral("Email"), QString(), false, [this](const QString &t) { m_register->setEmail(t); });
    m_registerEmail->setObjectName(QStringLiteral("register_email_field"));
    column->addWidget(m_registerEmail);
    m_registerPassword = loginField(QStringLiteral("Password"), QString(), true, [this](const QString &t) { m_register->setPassword(t); });
    m_registerPassword->setObjectName(QStringLiteral("register_password_field"));
    column->addWidget(m_registerPassword);
    m_registerConfirm = loginField(QStringLiteral("Confirm Password"), QStringLiteral("***"), true,
                                   [this](const QString &t) { m_register->setConfirmation(t); });
    m_registerConfirm->setObjectName(QStringLiteral("register_confirm_password_field"));
    column->addWidget(m_registerConfirm);

    auto *terms = new QHBoxLayout;
    m_terms = new ZavorizCheckbox(false, [this](bool on) { m_register->setTermsAccepted(on); });
    terms->addWidget(m_terms, 0, Qt::AlignTop);
    m_termsLabel = new QLabel;
    m_termsLabel->setWordWrap(true);
    m_termsLabel->setTextFormat(Qt::RichText);
    m_termsLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Passes the href of the clicked link on, so the names in the label's text must be ones that
    // openLink knows.
    connect(m_termsLabel, &QLabel::linkActivated, this, &LoginView::openLink);
    terms->addWidget(m_termsLabel, 1, Qt::AlignTop);
    column->addLayout(terms);

    m_registerBusy = loginBusyIndicator();
    column->addWidget(m_registerBusy, 0, Qt::AlignHCenter);
    m_registerButton = new ZavorizButton(QStringLiteral("Register"), [this] { submitRegister(); });
    m_registerButton->setObjectName(QStringLiteral("register_submit_button"));
    column->addWidget(m_registerButton);
    m_back = new ZavorizTextButton(QStringLiteral("Already have an account? Sign in"),
                                   [this] { m_controller->setShowRegister(false); });
    column->addWidget(m_back);
    column->addStretch(1);
    for (QLineEdit *edit : form->findChildren<QLineEdit *>())
        edit->installEventFilter(this);

    connect(m_register, &RegisterViewController::busyChanged, this, &LoginView::render);
    connect(m_register, &RegisterViewController::errorTextChanged, this, &LoginView::render);
    connect(m_register, &RegisterViewController::termsAcceptedChanged, this, &LoginView::render);
    // Same rule as for the login fields: only a text that differs is written, which in practice
    // empties the fields after clearTexts.
    connect(m_register, &RegisterViewController::textsChanged, this, [this] {
        if (m_registerEmail->text() != m_register->email())
            m_registerEmail->setText(m_register->email());
        if (m_registerPassword->text() != m_register->password())
            m_registerPassword->setText(m_register->password());
        if (m_registerConfirm->text() != m_register->confirmation())
            m_registerConfirm->setText(m_register->confirmation());
    });
    return form;
}

bool LoginView::isRegisterFormShown() const
{
    // The form pointer is tested first because the form does not exist until it is first asked
    // for.
    return m_registerForm && m_forms->currentWidget() == m_registerForm;
}

// Switches the stack, building the registration form the first time and keeping it afterwards, so
// its texts survive a change to the login form and back. The form not shown gets an ignored height
// policy, which makes the stack leave it out of its size hint: with forms 300 and 500 high, the
// stack asks for 300 while the first is shown, not 500.
void LoginView::showRegisterForm(bool show)
{
    if (show && !m_registerForm) {
        m_registerForm = buildRegisterForm();
        m_forms->addWidget(m_registerForm);
        // The new title and terms label did not exist when the constructor set the styles, and the
        // terms label gets its text there as well.
        refreshKitStyle();
    }
    m_forms->setCurrentWidget(show ? m_registerForm : m_loginForm);
    // Only the form shown counts for the size.
    for (QWidget *form : {m_loginForm, m_registerForm})
        if (form)
            form->setSizePolicy(QSizePolicy::Preferred, form == m_forms->currentWidget()
                                                            ? QSizePolicy::Preferred
                                                            : QSizePolicy::Ignored);
    render();
}

// In a dialog the size is taken from the row inside the scroll area, because a QScrollArea limits
// its own hint and would not report the full height of the form. With a minimum width of 500 and a
// row asking for 430, the width is 500; a row asking for 520 gives 520. The height is then worked
// out for that width where the content wraps.
QSize LoginView::sizeHint() const
{
    if (!m_scroll)
        return QWidget::sizeHint();
    // The row that centres the forms, whose stack counts only the form shown.
    const QLayout *row = static_cast<QScrollArea *>(m_scroll)->widget()->layout();
    const int width = std::max(minimumWidth(), row->totalSizeHint().width());
    return QSize(width,
                 row->hasHeightForWidth() ? row->totalHeightForWidth(width) : row->totalSizeHint().height());
}

void LoginView::submitLogin()
{
    // A second click during an attempt is ignored. After a failure the view stays open, and the
    // error text arrives through render.
    if (m_controller->isBusy())
        return;
    QPointer<LoginView> self(this);
    whenDone(m_controller->login(), this, [this](bool ok) {
        if (ok)
            closeRoute();
    });
}

void LoginView::submitRegister()
{
    if (!m_register || m_register->isBusy())
        return;
    // The order on success matters: the notice is shown on the window found through this view, the
    // texts and the form are reset, and closeRoute comes last because it can dismiss the dialog
    // that holds the view.
    whenDone(m_register->attemptRegister(), this, [this](bool ok) {
        if (!ok)
            return;
        logFailures(showZavorizSuccessSnackbar(window(), QStringLiteral("Registration Successful"), QString()),
                    QStringLiteral("A notification"));
        m_register->clearTexts();
        m_controller->setShowRegister(false);
        closeRoute();
    });
}

// Maps a short link name to a page and opens it. The names come from the terms label and the
// forgotten-password button; any other name leaves the URL empty, which is not valid, so nothing
// is opened. A failed opening is logged and not shown to the user.
void LoginView::openLink(const QString &link)
{
    const ZavorizConfig &config = ZavorizConfig::development();
    QUrl url;
    if (link == QLatin1String("privacy"))
        url = QUrl(config.publicSiteUrl + QStringLiteral("/privacy-policy"));
    else if (link == QLatin1String("terms"))
        url = QUrl(config.publicSiteUrl + QStringLiteral("/terms-of-service"));
    else if (link == QLatin1String("forgot"))
        url = QUrl(config.webBaseUrl + QStringLiteral("/sign-in"));
    if (!url.isValid() || !m_opener)
        return;
    if (!m_opener(url))
        Logger(QStringLiteral("Login")).warning(QStringLiteral("Could not open ") + url.toString());
}

bool LoginView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // The cast is valid because the event type was tested just before.
        const auto key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter signs in with the login fields, also from the registration form.
            if (!m_controller->isBusy()) {
                // Calls attemptEmailLogin instead of login, so the fields are cleared here and the
                // busy flag can stay up for five seconds after a success. Until it drops, further
                // presses of Enter start nothing.
                whenDone(m_controller->attemptEmailLogin(), this, [this](bool ok) {
                    if (!ok)
                        return;
                    m_controller->setEmail(QString());
                    m_controller->setPassword(QString());
                    closeRoute();
                });
            }
            // Enter is consumed even while an attempt is running, so the line edit does not handle
            // it as well. Other keys go on to the field.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Announces the end, then leaves the nearest dialog among the parents or, if there is none, pops
// the current page stack when it contains this view. A dialog opened over a page is therefore
// dismissed and the page stays. The view is still used after finished is emitted, so a slot that
// removes it must do so with deleteLater.
void LoginView::closeRoute()
{
    emit finished();
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *dialog = qobject_cast<ZavorizDialog *>(w)) {
            dialog->dismiss();
            return;
        }
    }
    // The ancestor test keeps a view shown elsewhere from popping a page that is not its own.
    if (ZavorizPageStack *stack = ZavorizPageStack::current(); stack && stack->isAncestorOf(this))
        stack->pop();
}

void LoginView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Whether the title is visible depends on isMobileSize, which is asked again each time the
    // view appears.
    render();
}

// Brings the widgets in line with both controllers. It only reads their state and can run at any
// time after construction, however often. While an attempt runs, the busy bar takes the place of
// the submit button, so there is nothing to click twice.
void LoginView::render()
{
    const bool busy = m_controller->isBusy();
    const QString error = m_controller->errorText().value_or(QString());
    // A sign-in error belongs to the attempt as a whole, so both fields carry the same text. The
    // registration error goes to the confirmation field alone.
    m_email->setErrorText(error);
    m_password->setErrorText(error);
    m_loginBusy->setVisible(busy);
    m_signIn->setVisible(!busy);
    m_loginTitle->setVisible(!isMobileSize(this));
    if (m_register) {
        const bool registering = m_register->isBusy();
        m_registerConfirm->setErrorText(m_register->errorText().value_or(QString()));
        m_registerBusy->setVisible(registering);
        m_registerButton->setVisible(!registering);
        // The checkbox is set only when it differs, so a tick by the user, which already changed
        // the controller, is not written back.
        if (m_terms->state() != m_register->termsAccepted())
            m_terms->setState(m_register->termsAccepted());
    }
    // An error line or another form changes the height: the dialog around takes the new one.
    if (m_scroll) {
        // Goes from the inside out: the stack's hint has changed, so the view and its scroll area
        // must drop their cached sizes before the dialog asks again.
        m_forms->updateGeometry();
        updateGeometry();
        m_scroll->updateGeometry();
    }
}

// Applies the current theme's colours and fonts. It runs in the constructor, when the registration
// widgets are still null, and again once they are built, hence the tests for null. It sets values
// afresh and can be repeated.
void LoginView::refreshKitStyle()
{
    const ThemeColors &t = currentTheme();
    for (QLabel *title : {m_loginTitle, m_registerTitle}) {
        if (!title)
            continue;
        title->setFont(textFont(TextStyle::LargeTitle, 24, 700));
        title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.onSurface)));
    }
    if (m_termsLabel) {
        // The link colour is part of the rich text itself, so the whole text is built again on
        // each call. %1 takes the name that openLink receives, %2 the colour and %3 the words
        // shown; "privacy" becomes the link on "Privacy Policy".
        const QString link = QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: underline;\">%3</a>");
        const QString green = t.green.name();
        m_termsLabel->setFont(textFont(TextStyle::SmallBody));
        m_termsLabel->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.onSurface)));
        m_termsLabel->setText(QStringLiteral("I have read and accept the ") +
                              link.arg(QStringLiteral("privacy"), green, QStringLiteral("Privacy Policy")) +
                              QStringLiteral(" and ") +
                              link.arg(QStringLiteral("terms"), green, QStringLiteral("Terms of Service")));
    }
}

}  // namespace zavoriz

#include "moc_login_view.cpp"
