/*
 * Builds the settings page and keeps it in line with the controller and the account session. The
 * constructor creates the desktop widgets once; afterwards render copies the controller's state
 * into them whenever one of the connected signals arrives. User actions go the other way, to
 * controller methods, whose signals bring the result back through render. The page switches
 * between this desktop column and a mobile page that is built on first need. refreshKitStyle
 * applies fonts and colours from the current theme and ends with a render.
 */
#include "settings_pages/views/settings_page.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "authentication/auth_notifier.h"
#include "authentication/views/login_view.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/middle_elider.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_card.h"
#include "common_components/views/zavoriz_clickable_path.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "licenses/views/licenses_page.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "platform/app_version.h"
#include "platform/file_revealer.h"
#include "settings_pages/account/views/user_info_card.h"
#include "settings_pages/athlete_settings/views/athlete_settings_view.h"
#include "settings_pages/mobile/settings_page_mobile.h"
#include "settings_pages/settings_page_controller.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/when_done.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace zavoriz {
namespace {

// Starts with the full stop because it is appended to the sentence that names the font, in
// refreshKitStyle.
constexpr auto kDesktopFontAttribution =
    ". It is a free and open source font, and this attribution is a recognition and appreciation of the work that "
    "the authors have performed.";

QString deleteAccountMessage()
{
    return QStringLiteral("Are you sure you want to delete your account? This action cannot be undone.\n\n"
                          "All your data and settings will be permanently removed.\n\n"
                          "This action is permanent and cannot be reversed.");
}

} // namespace

// The order matters: render and refreshKitStyle use the widgets without null checks, so both
// cards, the delete box and the labels must exist before the signals are connected and the first
// render runs. auth may be null, which the page treats as signed out, and athlete may be null,
// which leaves out its section.
SettingsPage::SettingsPage(SettingsController &controller, AuthNotifier *auth, SignIn signIn,
                           AthleteSettingsController *athlete, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_auth(auth), m_signIn(std::move(signIn))
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(16);

    // This holder keeps its place at the top of the column while renderAccount swaps the card
    // inside it.
    auto *account = new QWidget;
    m_accountBox = new QVBoxLayout(account);
    m_accountBox->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(account);
    layout->addWidget(buildStorageCard());
    layout->addWidget(buildDateFormatCard());
    if (athlete) {
        m_athlete = new AthleteSettingsView(*athlete);
        layout->addWidget(m_athlete);
    }

    // The licence notices, and the two log pages, which have no menu entry of their own.
    auto *links = new QHBoxLayout;
    links->setSpacing(8);
    auto *licenses = new ZavorizButton(QStringLiteral("Licenses"), [] {
        ZavorizNavigator::to(new LicensesPage, QStringLiteral("Licenses"));
    });
    links->addWidget(licenses);
    // The handler reads m_logPages when clicked, not when built, so the pages may be set after
    // construction, as create does. With no page set, the click does nothing.
    m_requestLogButton = new ZavorizOutlinedButton(QStringLiteral("Request Log"), [this] {
        if (m_logPages.requestLog)
            m_logPages.requestLog();
    });
    m_requestLogButton->setObjectName(QStringLiteral("requestLogButton"));
    links->addWidget(m_requestLogButton);
    m_applicationLogsButton = new ZavorizOutlinedButton(QStringLiteral("Application Logs"), [this] {
        if (m_logPages.applicationLogs)
            m_logPages.applicationLogs();
    });
    m_applicationLogsButton->setObjectName(QStringLiteral("applicationLogsButton"));
    links->addWidget(m_applicationLogsButton);
    links->addStretch(1);
    layout->addLayout(links);

    m_deleteBox = new QWidget;
    // The object names of the box and its warning are the selectors of the style sheet in
    // refreshKitStyle; renaming one here without the other loses the border or the warning colour.
    m_deleteBox->setObjectName(QStringLiteral("deleteAccountBox"));
    auto *deleteLayout = new QVBoxLayout(m_deleteBox);
    auto *warning = new QLabel(QStringLiteral(
        "Deleting your account permanently removes all of your data. This cannot be undone."));
    warning->setWordWrap(true);
    warning->setObjectName(QStringLiteral("deleteWarning"));
    deleteLayout->addWidget(warning);
    auto *deleteButton = new ZavorizButtonDestructive(QStringLiteral("Delete Account"), [this] {
        // The dialog answers later through whenDone, with the page as context. The account is
        // deleted only on an explicit yes: an empty answer counts as no.
        whenDone(ZavorizDialog::confirmDestructive(this, QStringLiteral("Delete Account"), deleteAccountMessage(),
                                                   QStringLiteral("Delete Account")),
                 this, [this](const std::optional<bool> &confirmed) {
                     if (confirmed.value_or(false))
                         m_controller.deleteAccount();
                 });
    });
    deleteButton->setCustomLabelColor(QColor(Qt::white));
    deleteLayout->addWidget(deleteButton, 0, Qt::AlignLeft);
    layout->addWidget(m_deleteBox);

    m_version = new QLabel(QStringLiteral("App Version: ") + applicationVersion() + QStringLiteral("-beta"));
    m_version->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_version);
    m_font = new QLabel;
    m_font->setWordWrap(true);
    layout->addWidget(m_font);
    layout->addStretch(1);

    // Holds the desktop column and, once built, the mobile page; only one of them is shown at a
    // time.
    m_layouts = new QStackedLayout(this);
    m_layouts->setContentsMargins(0, 0, 0, 0);
    m_desktop = new ZavorizConstrainedFrame(column);
    m_layouts->addWidget(m_desktop);

    // Each signal leads to the same full render, so there is no separate update path per property
    // to keep in step.
    connect(&controller, &SettingsController::settingsChanged, this, &SettingsPage::render);
    connect(&controller, &SettingsController::currentDirectoryChanged, this, &SettingsPage::render);
    connect(&controller, &SettingsController::storageLocationChangedChanged, this, &SettingsPage::render);
    connect(&controller, &SettingsController::isBackupRunningChanged, this, &SettingsPage::render);
    if (m_auth)
        connect(m_auth, &AuthNotifier::changed, this, &SettingsPage::render);
    refreshKitStyle();
    render();
}

QWidget *SettingsPage::create(SignIn signIn, LogPages logPages)
{
    // The controller is the application's (registered at start-up with the services it reads);
    // a page never registers one of its own, which would outlive those services.
    ServiceRegistry &registry = ServiceRegistry::instance();
    // Without a registered controller there is no page: callers must be ready for a null result.
    // The account session and the athlete controller are optional and may be passed on as null.
    SettingsController *controller = registry.find<SettingsController>();
    if (!controller)
        return nullptr;
    auto *page = new SettingsPage(*controller, registry.find<AuthNotifier>(), std::move(signIn),
                                  registry.find<AthleteSettingsController>());
    page->setLogPages(std::move(logPages));
    return page;
}

// Labels are added to m_titles or m_texts as they are created, since refreshKitStyle styles just
// the members of these lists and a few named widgets. A new label left out of both would keep its
// default look when the theme changes.
QWidget *SettingsPage::buildStorageCard()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *title = new QLabel(QStringLiteral("App Storage Location"));
    m_titles << title;
    layout->addWidget(title);
    auto *text = new QLabel(QStringLiteral("Choose where your app data is stored. Changing this requires app restart. "
                                           "Application data contains the database file, setting files and custom "
                                           "metric files."));
    text->setWordWrap(true);
    m_texts << text;
    layout->addWidget(text);

    auto *locationRow = new QHBoxLayout;
    auto *locationLabel = new QLabel(QStringLiteral("Current location: "));
    m_texts << locationLabel;
    locationRow->addWidget(locationLabel);
    m_currentLocation = new QLabel;
    m_currentLocation->setCursor(Qt::PointingHandCursor);
    m_currentLocation->setToolTip(QStringLiteral("Open in file explorer"));
    // The label holds a link, so a mouse click on the path itself is what sends linkActivated.
    m_currentLocation->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_currentLocation->setContextMenuPolicy(Qt::CustomContextMenu);
    // Shows the folder selected in the file manager; an empty path does nothing.
    connect(m_currentLocation, &QLabel::linkActivated, this, [this] {
        const QString path = m_controller.currentDirectory();
        // An empty path skips the call through the short-circuit, so the log entry is written only
        // when a real folder could not be shown.
        if (!path.isEmpty() && !FileRevealer::reveal(path))
            getLogger(QStringLiteral("SettingsPage"))
                .error(QStringLiteral("Could not show the app folder in the file manager: ") + path);
    });
    connect(m_currentLocation, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The menu can live on the stack because exec returns only after it has closed.
        QMenu menu;
        menu.addAction(QStringLiteral("Copy to clipboard"), [this] {
            // Copies the full path from the controller, not the label's text, which may be
            // shortened and is wrapped in HTML.
            QGuiApplication::clipboard()->setText(m_controller.currentDirectory());
        });
        menu.exec(m_currentLocation->mapToGlobal(at));
    });
    // The path takes the rest of the row and is cut in the middle when longer, so a deep folder
    // never pushes the card past the page.
    m_currentLocation->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The path is put into HTML, so it is escaped first: a folder named "A&B" becomes "A&amp;B" in
    // the markup and still reads "A&B". The link target "open" is only there to make the text
    // clickable; the handler ignores it.
    m_currentLocationText = new MiddleElider(m_currentLocation, QString(), [](const QString &shown) {
        return QStringLiteral("<a href=\"open\" style=\"color:%1; text-decoration: underline;\">%2</a>")
            .arg(cssColor(currentTheme().primary), shown.toHtmlEscaped());
    });
    locationRow->addWidget(m_currentLocation, 1);
    layout->addLayout(locationRow);

    m_restartNotice = new QLabel(QStringLiteral("You changed the storage location. Please restart the app for changes to take effect."));
    m_restartNotice->setWordWrap(true);
    layout->addWidget(m_restartNotice);

    auto radioRow = [this, layout](const QString &label, const QString &subtitle) {
        auto *button = new QRadioButton(label);
        // Radio buttons under one parent normally exclude each other, and Qt then refuses to
        // uncheck the checked one. render sets every button from the settings, including to
        // unchecked, so the grouping is turned off.
        button->setAutoExclusive(false);
        layout->addWidget(button);
        auto *sub = new QLabel(subtitle);
        sub->setWordWrap(true);
        sub->setContentsMargins(24, 0, 0, 4);
        m_texts << sub;
        layout->addWidget(sub);
        return button;
    };
    m_local = radioRow(QStringLiteral("Local Storage"), QStringLiteral("Store files in the app's local directory"));
    m_iCloud = radioRow(QStringLiteral("iCloud Drive"),
                        QStringLiteral("Configuration files like dashboards and athlete settings will be synced across "
                                       "iCloud connected devices. Database will be synced based on backup frequency setting."));
    // A click on the row already selected changes nothing (it only stays selected).
    connect(m_local, &QRadioButton::clicked, this, [this] {
        // The stored location decides, not the button's own state, which the click has already
        // changed by now.
        if (m_controller.settings().storageLocation != StorageLocation::DefaultLocation)
            m_controller.useDefaultDirectory();
        // Without automatic exclusion a click toggles the button, so clicking the selected row
        // would clear its mark. Rendering from the settings puts it back.
        render();
    });
    connect(m_iCloud, &QRadioButton::clicked, this, [this] {
        if (m_controller.settings().storageLocation != StorageLocation::ICloudDrive)
            m_controller.useICloudDrive();
        // The switch to iCloud first waits for an availability answer. Until that has changed the
        // settings, this render keeps the mark on the stored location, and if iCloud turns out to
        // be unavailable the mark simply stays there.
        render();
    });

    m_backupSection = new QWidget;
    auto *backup = new QVBoxLayout(m_backupSection);
    backup->setContentsMargins(0, 8, 0, 0);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    backup->addWidget(divider);
    auto *backupTitle = new QLabel(QStringLiteral("Database Backup Frequency"));
    m_titles << backupTitle;
    backup->addWidget(backupTitle);
    auto *backupText = new QLabel(QStringLiteral("Choose how often your database is backed up to iCloud."));
    m_texts << backupText;
    backup->addWidget(backupText);
    for (const BackupFrequencyChoice &choice : SettingsController::backupFrequencies()) {
        auto *button = new QRadioButton(choice.title);
        button->setAutoExclusive(false);
        backup->addWidget(button);
        auto *sub = new QLabel(choice.subtitle);
        sub->setContentsMargins(24, 0, 0, 4);
        m_texts << sub;
        backup->addWidget(sub);
        // The handler outlives the loop, so it captures a copy of the frequency and not the loop's
        // reference.
        const ICloudBackupFrequency frequency = choice.frequency;
        connect(button, &QRadioButton::clicked, this, [this, frequency] {
            if (m_controller.settings().backupFrequency != frequency)
                m_controller.updateBackupFrequency(frequency);
            // As with the location rows, this undoes the button's own toggle. A new frequency is
            // marked only once saveSettings has stored it, so after a failed save the old one
            // stays selected.
            render();
        });
        // Added in the order of backupFrequencies, because render pairs button i with choice i.
        m_frequencies << button;
    }
    m_lastBackup = new QLabel;
    m_texts << m_lastBackup;
    backup->addWidget(m_lastBackup);
    m_backupNow = new ZavorizButton(QStringLiteral("Backup Now"), [this] { m_controller.performManualBackup(); });
    backup->addWidget(m_backupNow, 0, Qt::AlignLeft);
    layout->addWidget(m_backupSection);
    return new ZavorizCard(content);
}

QWidget *SettingsPage::buildDateFormatCard()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *title = new QLabel(QStringLiteral("Date and Time Format"));
    m_titles << title;
    layout->addWidget(title);
    auto *text = new QLabel(QStringLiteral("Choose how dates and times are displayed throughout the application."));
    text->setWordWrap(true);
    m_texts << text;
    layout->addWidget(text);

    // The items carry the patterns and the labels show their examples: the entry "dd/MM/yyyy
    // HH:mm" reads "21/03/2024 14:30". onChanged therefore hands the controller a pattern, not the
    // text the user saw.
    ZavorizDropdownButton::Options options;
    for (const DatePatternChoice &choice : SettingsController::datePatterns())
        options.items << QVariant(choice.pattern);
    options.value = QVariant(m_controller.shownDatePattern());
    options.itemLabel = [](const QVariant &item) { return SettingsController::datePatternExample(item.toString()); };
    options.label = QStringLiteral("Format");
    options.placeholder = QStringLiteral("Date and Time Format");
    options.width = ZavorizDropdownButton::fillWidth;   // the card's width, however narrow the window
    options.onChanged = [this](const QVariant &item) { m_controller.updateDateFormat(item.toString()); };
    m_dateFormat = new ZavorizDropdownButton(options);
    layout->addWidget(m_dateFormat);
    return new ZavorizCard(content);
}

bool SettingsPage::isBackupSectionShown() const
{
    // isHidden reports what render asked for, even while the page itself is not on screen;
    // isVisible would be false for the whole page then. The other two shown checks rely on the
    // same difference.
    return !m_backupSection->isHidden();
}

bool SettingsPage::isRestartNoticeShown() const
{
    return !m_restartNotice->isHidden();
}

bool SettingsPage::isDeleteAccountShown() const
{
    return !m_deleteBox->isHidden();
}

QString SettingsPage::accountText() const
{
    // Joins the texts of all labels in the current account card, nested ones included, one per
    // line.
    QStringList texts;
    for (const QLabel *label : m_accountContent->findChildren<QLabel *>())
        texts << label->text();
    return texts.join(QLatin1Char('\n'));
}

QString SettingsPage::lastBackupText() const
{
    // A hidden label may still hold the text of an earlier render, so it is read only while shown.
    return m_lastBackup->isHidden() ? QString() : m_lastBackup->text();
}

// Can be called at any time after construction and as often as needed: it reads everything afresh
// from the controller and keeps no state of its own. It updates the desktop widgets even while the
// mobile page is in front, so switching back needs no extra step.
void SettingsPage::render()
{
    const SettingsModel &settings = m_controller.settings();
    m_currentLocationText->setText(m_controller.currentDirectory());
    m_restartNotice->setVisible(m_controller.storageLocationChanged());
    m_local->setChecked(settings.storageLocation == StorageLocation::DefaultLocation);
    m_iCloud->setChecked(settings.storageLocation == StorageLocation::ICloudDrive);
    m_backupSection->setVisible(settings.storageLocation == StorageLocation::ICloudDrive);
    const QList<BackupFrequencyChoice> &choices = SettingsController::backupFrequencies();
    // Compares by index, which holds because the buttons were created from the same list. At most
    // one button ends up checked, as long as each frequency is offered once.
    for (int i = 0; i < m_frequencies.size(); ++i)
        m_frequencies.at(i)->setChecked(choices.at(i).frequency == settings.backupFrequency);
    m_lastBackup->setVisible(settings.lastICloudBackup.has_value());
    // The age is worked out against the controller's clock at this moment, so "5 minutes ago"
    // stays as it is until the next render.
    if (settings.lastICloudBackup)
        m_lastBackup->setText(QStringLiteral("Last backup: ") +
                              SettingsController::formatLastBackupTime(*settings.lastICloudBackup, m_controller.now()));
    m_backupNow->setEnabled(!m_controller.isBackupRunning());
    const QVariant shown(m_controller.shownDatePattern());
    // The dropdown is set only when its value differs. For a stored pattern that is not on offer,
    // the comparison uses the fallback pattern, which is what the dropdown can show.
    if (m_dateFormat->value() != shown)
        m_dateFormat->setValue(shown);
    renderAccount();
}

// Rebuilds the account card on every render: the user's details when there is a session with user
// info, otherwise a card with a sign-in button. The delete box follows the same condition, so
// account deletion is offered only to a signed-in user.
void SettingsPage::renderAccount()
{
    const std::optional<ZavorizUserInfo> info = m_auth ? m_auth->userInfo() : std::nullopt;
    if (m_accountContent) {
        m_accountBox->removeWidget(m_accountContent);
        // The old card may contain the button whose click led to this render, so it must not be
        // destroyed right here. deleteLater waits for the event loop, and hiding the card keeps it
        // off the screen until then.
        m_accountContent->hide();
        m_accountContent->deleteLater();
    }
    m_deleteBox->setVisible(info.has_value());
    if (info) {
        m_accountContent = new UserInfoCard(*info);
        m_accountBox->addWidget(m_accountContent);
        return;
    }
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 12, 16, 12);
    const ThemeColors &t = currentTheme();
    auto *none = new QLabel(QStringLiteral("No user info found"));
    none->setFont(textFont(TextStyle::MediumBody));
    none->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.onSurface)));
    layout->addWidget(none);
    // The sign-in action comes from the creator of the page and may be empty, in which case the
    // button does nothing.
    layout->addWidget(new ZavorizButton(QStringLiteral("Sign in"), [this] {
        if (m_signIn)
            m_signIn(this);
    }), 0, Qt::AlignLeft);
    m_accountContent = new ZavorizPlatformCard(content);
    m_accountBox->addWidget(m_accountContent);
}

SettingsPageMobile *SettingsPage::mobilePage() const
{
    // The mobile page is kept after a switch back to the desktop layout, so its mere existence is
    // not enough: it must also be the one in front.
    return m_mobile && m_layouts->currentWidget() == m_mobile ? m_mobile : nullptr;
}

void SettingsPage::showEvent(QShowEvent *event)
{
    // Qt has already marked the widget visible when it delivers the show event, so the visibility
    // check in chooseLayout passes here. During construction it does not, and the choice is left
    // until now.
    chooseLayout();
    QWidget::showEvent(event);
}

void SettingsPage::chooseLayout()
{
    // Decided once the page is in its window: before, its width says nothing.
    if (!isVisible())
        return;
    if (!isMobileSize(this)) {
        m_layouts->setCurrentWidget(m_desktop);
        return;
    }
    if (!m_mobile) {
        // On the mobile layout the sign-in form is a page of its own.
        m_mobile = new SettingsPageMobile(m_controller, m_auth, [](QWidget *) {
            // Ignores the widget it is handed and m_signIn too, which serves only the desktop
            // card.
            MobileNavigationHelper::to(new LoginView(false), QStringLiteral("Sign In"));
        });
        m_layouts->addWidget(m_mobile);
    }
    // No availability check means the log pages are available. The question is asked each time the
    // mobile layout is chosen, so a changed answer takes effect then; a negative one passes empty
    // actions.
    if (!m_logPages.available || m_logPages.available())
        m_mobile->setLogPages(m_logPages.requestLog, m_logPages.applicationLogs);
    else
        m_mobile->setLogPages({}, {});
    m_layouts->setCurrentWidget(m_mobile);
}

// Reapplies everything that depends on the theme, so it must run again after a theme change. It
// also chooses the layout again, which does nothing while the page is not visible.
void SettingsPage::refreshKitStyle()
{
    chooseLayout();
    const ThemeColors &t = currentTheme();
    for (QLabel *title : m_titles) {
        title->setFont(textFont(TextStyle::MediumTitle, 0, 600));
        title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.onSurface)));
    }
    for (QLabel *text : m_texts) {
        text->setFont(textFont(TextStyle::SmallBody));
        text->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.kitMutedForeground)));
    }
    // One style for the location and frequency buttons, so that they look alike; the indicator
    // part is needed besides the text colour.
    const QString radioStyle = QStringLiteral("QRadioButton { color: %1; } ").arg(cssColor(t.onSurface)) +
                               radioIndicatorCss(t.outline, t.primary);
    m_local->setStyleSheet(radioStyle);
    m_iCloud->setStyleSheet(radioStyle);
    for (QRadioButton *button : m_frequencies)
        button->setStyleSheet(radioStyle);
    m_restartNotice->setFont(textFont(TextStyle::SmallBody));
    // The notice uses fixed amber tones, not theme colours: dark text on the same hue at 15
    // percent opacity.
    m_restartNotice->setStyleSheet(QStringLiteral("color: #B45309; background: %1; border-radius: 6px; padding: 8px;")
                                       .arg(cssColor(withOpacity(QColor(0xF5, 0x9E, 0x0B), 0.15))));
    // The selectors limit the border to the box and the colour to the warning, so the delete
    // button inside keeps its own look. The single argument fills both places marked %1.
    m_deleteBox->setStyleSheet(QStringLiteral("#deleteAccountBox { border: 1px solid %1; border-radius: 8px; }"
                                              "#deleteWarning { color: %1; }")
                                   .arg(cssColor(t.kitDestructive)));
    const QString grey = QStringLiteral("color: %1;").arg(cssColor(t.outline));
    m_version->setStyleSheet(grey);
    m_version->setFont(textFont(TextStyle::SmallBody));
    m_font->setStyleSheet(grey);
    m_font->setFont(textFont(TextStyle::SmallBody));
    // The family is read from the font in use, so the attribution names whatever textFont
    // currently returns.
    m_font->setText(QStringLiteral("The font used in this app: ") + textFont(TextStyle::MediumBody).family() +
                    QString::fromUtf8(kDesktopFontAttribution));
    // The account card takes its colours when it is built, so it needs this render to be rebuilt
    // in the new theme.
    render();
}

} // namespace zavoriz

#include "moc_settings_page.cpp"
