/*
 * Builds the mobile settings list and opens a page for the row tapped. The constructor first makes
 * sure the page controllers exist, then creates the bar and the scroll view, settles the version
 * text and calls render(). render() replaces the whole content and refreshes m_header, m_rows and
 * m_font, so pointers taken from them hold only until the next call. The open methods push a new
 * page through MobileNavigationHelper; sign-in and the log pages are actions supplied from
 * outside.
 */
#include "settings_pages/mobile/settings_page_mobile.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "authentication/auth_notifier.h"
#include "common_components/material_icons.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_icon.h"
#include "licenses/views/licenses_page.h"
#include "navigation/views/zavoriz_app_bar.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "platform/app_version.h"
#include "settings_pages/custom_metrics/settings_metrics_page_controller.h"
#include "settings_pages/custom_metrics/views/settings_metrics_page.h"
#include "settings_pages/custom_scripts/settings_custom_scripts_page_controller.h"
#include "settings_pages/custom_scripts/views/custom_zavoriz_script_help_widget.h"
#include "settings_pages/custom_scripts/views/settings_custom_scripts_page.h"
#include "settings_pages/mobile/account_settings_mobile.h"
#include "settings_pages/mobile/athlete_settings_mobile.h"
#include "settings_pages/mobile/general_settings_mobile.h"
#include "settings_pages/mobile/ios_settings_scroll_view.h"
#include "settings_pages/mobile/ios_user_account_header_from_provider.h"
#include "settings_pages/settings_page_controller.h"
#include "settings_pages/settings_tags_page_controller.h"
#include "settings_pages/views/settings_tags_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zavoriz {
namespace {

constexpr auto kMobileFontAttribution =
    ". It is a free and open source font, and this attribution is a recognition and appreciation of the work that "
    "the authors have performed.";

IosSettingsListTile *navigationRow(const char *icon, const QString &title, const QString &subtitle,
                                   std::function<void()> onTap)
{
    IosSettingsListTile::Options options;
    options.title = title;
    options.subtitle = subtitle;
    // The colour is taken from the theme at the moment the row is built, so a theme change reaches
    // the icon through a new row.
    options.leading = new ZavorizIcon(materialIcon(icon), 20, currentTheme().avatar);
    options.onTap = std::move(onTap);
    return new IosSettingsListTile(options);
}

// The controllers of the pages this list leads to are the application's (registered at
// start-up); asking for them builds those not built yet.
void ensurePageControllers()
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    registry.find<SettingsController>();
    // The check leaves an existing registration as it is and adds one only where there is none, so
    // the lookup below has something to build from.
    if (!registry.isRegistered<SettingsTagsPageController>())
        registry.registerLazy<SettingsTagsPageController>([] { return std::make_shared<SettingsTagsPageController>(); });
    registry.find<SettingsTagsPageController>();
    registry.find<SettingsCustomScriptsPageController>();
    registry.find<SettingsMetricsPageController>();
}

} // namespace

SettingsPageMobile::SettingsPageMobile(SettingsController &controller, AuthNotifier *auth, SignIn signIn, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_auth(auth), m_signIn(std::move(signIn))
{
    setObjectName(QStringLiteral("SettingsPageMobile"));
    // Comes before the rows exist, so that a page opened from one of them finds its controller.
    ensurePageControllers();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new ZavorizAppBar(QStringLiteral("Settings"));
    layout->addWidget(m_bar);
    m_scroll = new IosSettingsScrollView;
    layout->addWidget(m_scroll, 1);
    // The version is known at build time here; "Loading..." stays for a build without one.
    const QString version = applicationVersion();
    // A version of "1.2.0" is shown as "1.2.0-beta". It has to be set before render(), which
    // copies it into the Version row.
    m_version = version.isEmpty() ? QStringLiteral("Loading...") : version + QStringLiteral("-beta");
    render();
}

// Compares the exact title with the tiles in m_rows. The Version tile is not kept there, so asking
// for it gives nullptr, as does a log row that isn't shown.
IosSettingsListTile *SettingsPageMobile::row(const QString &title) const
{
    for (IosSettingsListTile *tile : m_rows)
        if (tile->text() == title)
            return tile;
    return nullptr;
}

QString SettingsPageMobile::versionText() const
{
    return m_version;
}

// Empty when render() found no font family and so made no label.
QString SettingsPageMobile::fontNote() const
{
    return m_font ? m_font->text() : QString();
}

// Builds all sections anew and swaps them in at the end with setChildren(), which also disposes of
// the previous ones. It runs at construction and whenever setLogPages() changes which actions are
// present.
void SettingsPageMobile::render()
{
    m_bar->setBackgroundColor(IosSettingsScrollView::background());
    // The old tiles are about to be replaced; forgetting them here keeps row() and fontNote() from
    // reaching widgets of the previous build.
    m_rows.clear();
    m_font = nullptr;
    m_header = new IosUserAccountHeaderFromProvider(
        m_auth, [this] { openAccount(); }, [this] {
            // The sign-in action is optional; without one a tap on the sign-in row does nothing.
            if (m_signIn)
                m_signIn(this);
        });
    QList<QWidget *> children{m_header};
    m_rows << navigationRow("settings", QStringLiteral("General"), {}, [this] { openGeneral(); })
           << navigationRow("directions_run", QStringLiteral("Athlete"), {}, [this] { openAthlete(); })
           << navigationRow("insights", QStringLiteral("Custom Metrics"), QStringLiteral("Create and manage custom metrics"),
                            [this] { openCustomMetrics(); })
           << navigationRow("label", QStringLiteral("Tags"), QStringLiteral("Manage training session tags"),
                            [this] { openTags(); })
           << navigationRow("code", QStringLiteral("Custom Scripts"), QStringLiteral("Advanced scripting for custom metrics"),
                            [this] { openCustomScripts(); });
    // At this point m_rows holds just the five page rows. Licenses and the log rows are appended
    // afterwards, so they land in the second section while row() still finds them.
    children << new IosSettingsSection(QString(), {m_rows.begin(), m_rows.end()});
    IosSettingsListTile *licenses = navigationRow("description", QStringLiteral("Licenses"), {}, [this] { openLicenses(); });
    m_rows << licenses;
    QList<QWidget *> about{licenses};
    // The log rows come as a pair: with only one of the two actions set, neither is shown and the
    // second section holds Licenses alone.
    if (m_requestLog && m_applicationLogs) {
        IosSettingsListTile *requestLog =
            navigationRow("history", QStringLiteral("Request Log"), {}, m_requestLog);
        IosSettingsListTile *applicationLogs =
            navigationRow("bug_report", QStringLiteral("Application Logs"), {}, m_applicationLogs);
        m_rows << requestLog << applicationLogs;
        about << requestLog << applicationLogs;
    }
    children << new IosSettingsSection(QString(), about);
    IosSettingsListTile::Options version;
    version.title = QStringLiteral("Version");
    version.detail = m_version;
    version.type = IosSettingsListTileType::Info;
    children << new IosSettingsSection(QString(), {new IosSettingsListTile(version)});
    // The note names the family of the body text font; with an empty name it is left out and
    // m_font stays null.
    const QString family = textFont(TextStyle::MediumBody).family();
    if (!family.isEmpty()) {
        m_font = new QLabel(QStringLiteral("The font used in this app: ") + family + QString::fromUtf8(kMobileFontAttribution));
        m_font->setWordWrap(true);
        m_font->setAlignment(Qt::AlignCenter);
        m_font->setContentsMargins(16, 16, 16, 16);
        m_font->setFont(textFont(TextStyle::SmallBody));
        m_font->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;")
                                  .arg(cssColor(currentTheme().groupedSecondaryText)));
        children << m_font;
    }
    m_scroll->setChildren(children);
    m_scroll->addGap(32);
}

void SettingsPageMobile::openGeneral()
{
    MobileNavigationHelper::to(new GeneralSettingsMobile(m_controller), QStringLiteral("General"));
}

void SettingsPageMobile::openAthlete()
{
    MobileNavigationHelper::to(AthleteSettingsMobile::create(), QStringLiteral("Athlete"));
}

void SettingsPageMobile::openCustomMetrics()
{
    // create() may return null, in which case the tap opens nothing.
    if (QWidget *page = SettingsMetricsPage::create())
        MobileNavigationHelper::to(page, QStringLiteral("Custom Metrics"));
}

void SettingsPageMobile::openTags()
{
    MobileNavigationHelper::to(SettingsTagsPage::create(), QStringLiteral("Tags"));
}

void SettingsPageMobile::openCustomScripts()
{
    // The action passed in opens the scripting help, and through ZavorizNavigator, unlike the
    // pages of this list. As above, a null page is not pushed.
    QWidget *page = SettingsCustomScriptsPage::create([] {
        ZavorizNavigator::to(new CustomZavorizScriptHelpWidget, QStringLiteral("Zavoriz Scripting Help"));
    });
    if (page)
        MobileNavigationHelper::to(page, QStringLiteral("Custom Scripts"));
}

void SettingsPageMobile::setLogPages(std::function<void()> requestLog, std::function<void()> applicationLogs)
{
    // Only the presence of the actions is compared, as two std::function objects can't be tested
    // for equality. Repeated calls thus don't rebuild the list, and set actions stay in place when
    // others are passed for both. Going from none to both set stores them and renders the two
    // rows; passing two empty ones later removes the rows again.
    if (bool(requestLog) == bool(m_requestLog) && bool(applicationLogs) == bool(m_applicationLogs))
        return;
    m_requestLog = std::move(requestLog);
    m_applicationLogs = std::move(applicationLogs);
    render();
}

void SettingsPageMobile::openLicenses()
{
    MobileNavigationHelper::to(new LicensesPage, QStringLiteral("Licenses"));
}

// Needs a signed-in user: the session may be absent, or may have ended between building the header
// and the tap, and then no page opens.
void SettingsPageMobile::openAccount()
{
    if (!m_auth || !m_auth->userInfo())
        return;
    // The account page may outlive this list (a window grown to desktop size): it keeps its own
    // copy of the sign-in action.
    MobileNavigationHelper::to(new AccountSettingsMobile(m_controller, m_auth, [signIn = m_signIn] {
        // Passes nullptr where the header's own sign-in passes this, since the list may be gone by
        // the time the account page runs the action.
        if (signIn)
            signIn(nullptr);
    }), QStringLiteral("Account"));
}

} // namespace zavoriz

#include "moc_settings_page_mobile.cpp"
