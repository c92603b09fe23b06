// The settings of the mobile layout: the main list shown by the settings page on a narrow
// window, the pages its rows push, the general page's rows and pickers, and the account page
// against the fake account service and backend.
#include "settings_pages/mobile/settings_page_mobile.h"

#include "platform/http_client.h"
#include "core/service_registry.h"
#include "common_components/theme/views/application_theme.h"
#include "authentication/auth_notifier.h"
#include "authentication/user_endpoints.h"
#include "authentication/views/login_view.h"
#include "common_components/toast_service.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/zavoriz_dialog.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "platform/cloud_account_client.h"
#include "settings_pages/mobile/account_settings_mobile.h"
#include "settings_pages/mobile/general_settings_mobile.h"
#include "settings_pages/mobile/ios_settings_scroll_view.h"
#include "settings_pages/mobile/ios_user_account_header_from_provider.h"
#include "settings_pages/settings_page_controller.h"
#include "settings_pages/views/settings_page.h"
#include "settings/storage_fixture.h"
#include "fakes/fake_account_service.h"
#include "fakes/fake_backend.h"
#include "support/log_capture.h"
#include "support/test_support.h"
#include "tags/tags_test_support.h"

#include "app/await_future.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace zavoriz {
namespace {

using testing::awaitFuture;
using testing::eventually;
using testing::finishes;
using testing::FakeAccountService;
using testing::FakeBackend;

// The account world: the account service and the backend as fakes on 127.0.0.1, the real
// account notifier over them. Members are destroyed in reverse order, clients before fakes.
struct AccountWorld {
    // The service has to be declared before the backend and the user id: the backend resolves
    // access tokens through it, and the initializer of userId adds the user to it.
    FakeAccountService service;
    FakeBackend backend{[this](const std::string &token) { return service.userForAccessToken(token); }};
    std::string userId = service.addUser("athlete@example.com", "correct horse");
    // The session file lives in a temporary directory of its own, so no session from another test
    // can be picked up.
    QTemporaryDir dir;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<UserEndpoints> users;
    std::unique_ptr<CloudAccountClient> client;
    std::shared_ptr<AuthNotifier> account;

    // The linked names go into the user's backend record and are what the account page later lists
    // as connected services.
    explicit AccountWorld(std::vector<std::string> linked)
    {
        HttpClientOptions options;
        options.consoleTrace = false;
        http = std::make_unique<HttpClient>(options);
        users = std::make_unique<UserEndpoints>(*http, backend.baseUrl());
        // The record carries the id that the account service handed out. A token therefore leads
        // to the same user in both fakes; with another id the backend would find no record for the
        // signed-in user.
        backend.addUserRecord({userId, "athlete@example.com"}, std::move(linked));
        client = std::make_unique<CloudAccountClient>(CloudAccountClient::Options{
            service.baseUrl(), QStringLiteral("test-key"), dir.filePath(QStringLiteral("session.json")), 20000});
        // The notifier expects a function that syncs an integration. This one returns a finished
        // future, so nothing is synced and nothing has to be waited for.
        account = std::make_shared<AuthNotifier>(*client, *users, [](const AvailableIntegration &, const SyncDateRange &) {
            return QtFuture::makeReadyFuture();
        });
    }
    ~AccountWorld()
    {
        // The notifier was built on client and users, and users on http, so each object goes
        // before the ones it refers to.
        account.reset();
        client.reset();
        users.reset();
        http.reset();
    }
    // Restores the session state first and signs in after that. The results of the two waits are
    // not looked at; what counts is whether user info turns up within the limit, so a failed step
    // shows as false here and callers assert on it.
    bool signIn()
    {
        finishes(account->initialize(), 20000);
        finishes(account->signInWithEmailAndPassword(QStringLiteral("athlete@example.com"), QStringLiteral("correct horse")),
                 20000);
        return eventually([this] { return account->userInfo().has_value(); }, 20000);
    }
};

class MobileSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        applyApplicationTheme(false);
        registry.registerNow<ToastService>(std::make_shared<ToastService>());
    }
    void TearDown() override
    {
        // The pages on the stack were built with the controller, so they go while it still exists.
        // The theme is put back to light for the next test.
        stack.reset();
        applyApplicationTheme(false);
    }
    // Stores the record before the controller reads it and waits for the load. It has to run
    // before a page is opened, because the pages take the controller by reference and show its
    // settings.
    void load(const SettingsModel &stored)
    {
        f.store(stored);
        controller = std::make_unique<SettingsController>(registry, f.environment());
        awaitFuture(controller->loadAppSettings());
    }
    // The settings page as the navigator's root page on a window of the width.
    void openSettingsPage(int width, AuthNotifier *auth = nullptr)
    {
        stack = std::make_unique<ZavorizPageStack>();
        stack->setAttribute(Qt::WA_DontShowOnScreen);
        stack->resize(width, 900);
        // The callback counts the sign-in requests of the desktop page, so a test can show that
        // the mobile list takes another way.
        page = new SettingsPage(*controller, auth, [this](QWidget *) { ++signIns; });
        stack->setRootPage(page);
        stack->show();
        QApplication::processEvents();
    }
    // Makes one view the root page without the settings page around it. The view still needs the
    // stack, since dialog() looks for dialogs on it.
    void openInStack(QWidget *view)
    {
        stack = std::make_unique<ZavorizPageStack>();
        stack->setAttribute(Qt::WA_DontShowOnScreen);
        stack->resize(500, 900);
        stack->setRootPage(view);
        stack->show();
        QApplication::processEvents();
    }
    void shoot(const QString &name)
    {
        // Takes one picture per theme and ends on light, so the steps after it run under the theme
        // that SetUp() chose. The controls are refreshed after each switch, before the picture is
        // taken.
        for (bool dark : {false, true}) {
            applyApplicationTheme(dark);
            refreshKitControls(stack.get());
            QApplication::processEvents();
            testing::saveScreenshot(*stack, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
        }
        applyApplicationTheme(false);
        refreshKitControls(stack.get());
    }
    // Polls, because a dialog may open only after the click has been handled. It gives null when
    // none appears in time, so callers assert before they use the result.
    ZavorizDialog *dialog()
    {
        ZavorizDialog *found = nullptr;
        eventually([&] { return (found = ZavorizDialog::topmost(stack.get())) != nullptr; });
        return found;
    }
    // Clicks the first action button whose text matches exactly. Without a match the test is
    // marked as failed but goes on.
    void press(ZavorizDialog *d, const QString &label)
    {
        for (QAbstractButton *b : d->actionButtons())
            if (b->text() == label)
                return b->click();
        ADD_FAILURE() << "no button " << label.toStdString();
    }

    // The controller is built from the registry and this environment, so both are declared before
    // it and outlive it.
    testing::StorageFixture f;
    ServiceRegistry registry;
    std::unique_ptr<SettingsController> controller;
    std::unique_ptr<ZavorizPageStack> stack;
    SettingsPage *page = nullptr;
    int signIns = 0;
};

TEST_F(MobileSettings, ANarrowWindowShowsTheListSignedOutAndAWideOneTheDesktopPage)
{
    load(SettingsModel{});
    openSettingsPage(500);
    SettingsPageMobile *mobile = page->mobilePage();
    ASSERT_NE(mobile, nullptr);
    const QStringList rows{"General", "Athlete", "Custom Metrics", "Tags", "Custom Scripts", "Licenses"};
    // All the titles are checked in one run, with the missing one named in the message.
    for (const QString &title : rows)
        EXPECT_NE(mobile->row(title), nullptr) << title.toStdString();
    EXPECT_TRUE(mobile->versionText().endsWith(QStringLiteral("-beta")));
    EXPECT_TRUE(mobile->fontNote().startsWith(QStringLiteral("The font used in this app: ")));
    EXPECT_FALSE(mobile->accountHeader()->isSignedIn());

    // Signed out: no account page can be opened, and the header's row pushes the sign-in form.
    mobile->openAccount();
    // The depth counts pushed pages only: it is 0 while the root page stands alone and 1 after the
    // first push.
    EXPECT_EQ(stack->depth(), 0);
    shoot(QStringLiteral("settings_mobile_list"));
    mobile->accountHeader()->header()->row()->click();
    QApplication::processEvents();
    ASSERT_EQ(stack->depth(), 1);
    EXPECT_EQ(stack->topTitle(), QStringLiteral("Sign In"));
    EXPECT_NE(stack->topPage()->findChild<LoginView *>(), nullptr);
    EXPECT_EQ(signIns, 0);   // the desktop page's sign-in is not used
    // Goes back to the root page, so that the resize below acts on the settings page itself.
    stack->pop();

    // The page picks its layout by its width, here while it is already open: 500 gave the mobile
    // list, 1000 gives the desktop page, and mobilePage() is then null.
    stack->resize(1000, 900);
    refreshKitControls(stack.get());
    EXPECT_EQ(page->mobilePage(), nullptr);
}

// One row of the main list: the title it is found by, the title the pushed page has to carry, and
// optionally the object name of the view inside that page.
struct PushCase {
    const char *row;
    const char *title;
    const char *pageName;   // the pushed view's object name; empty: not checked
};

class MobileSettingsRows : public MobileSettings, public ::testing::WithParamInterface<PushCase> {};

TEST_P(MobileSettingsRows, ATapPushesThePageUnderItsTitle)
{
    const PushCase &c = GetParam();
    load(SettingsModel{});
    openSettingsPage(500);
    ASSERT_NE(page->mobilePage(), nullptr);
    // The row is looked up by its visible title and is null when the list has no such row, so it
    // is checked before the click.
    IosSettingsListTile *row = page->mobilePage()->row(QString::fromLatin1(c.row));
    ASSERT_NE(row, nullptr);
    row->click();
    QApplication::processEvents();
    ASSERT_EQ(stack->depth(), 1);
    EXPECT_EQ(stack->topTitle(), QString::fromLatin1(c.title));
    if (*c.pageName)
        EXPECT_NE(stack->topPage()->findChild<QWidget *>(QString::fromLatin1(c.pageName)), nullptr);
}

// The title doubles as the test name. Such names may hold only letters, digits and underscores and
// must be unique, so a title with a space, like "Custom Metrics", could not be used here as it is.
INSTANTIATE_TEST_SUITE_P(Rows, MobileSettingsRows,
                         ::testing::Values(PushCase{"General", "General", "GeneralSettingsMobile"},
                                           PushCase{"Athlete", "Athlete", "AthleteSettingsMobile"},
                                           PushCase{"Tags", "Tags", "SettingsTagsPage"},
                                           PushCase{"Licenses", "Licenses", ""}),
                         [](const auto &info) { return std::string(info.param.title); });

// The location, the frequency and the date format are stored as input; the last three fields are
// the texts the page has to show for them.
struct GeneralCase {
    const char *name;
    StorageLocation location;
    ICloudBackupFrequency frequency;
    const char *dateFormat;
    const char *storage;
    const char *backup;   // empty: no backup section (and no iCloud footer)
    const char *date;
};

class GeneralRows : public MobileSettings, public ::testing::WithParamInterface<GeneralCase> {};

TEST_P(GeneralRows, ShowTheStorageTheFrequencyAndASampleDate)
{
    const GeneralCase &c = GetParam();
    SettingsModel s;
    s.storageLocation = c.location;
    // Only a custom location needs a folder. It is placed inside the fixture's storage.
    if (c.location == StorageLocation::Custom)
        s.customDirectoryPath = f.path(QStringLiteral("custom"));
    s.backupFrequency = c.frequency;
    s.dateFormat = QString::fromLatin1(c.dateFormat);
    load(s);
    // Taken after the load, so a difference at the end can only come from opening the page.
    const std::optional<QString> before = f.stored();
    auto *general = new GeneralSettingsMobile(*controller);
    openInStack(general);
    // The row tells iCloud from everything else: a custom folder reads "Local Storage" just like
    // the default location.
    EXPECT_EQ(general->storageText(), QString::fromLatin1(c.storage));
    EXPECT_EQ(general->backupFrequencyText(), QString::fromLatin1(c.backup));
    EXPECT_EQ(general->isBackupSectionShown(), *c.backup != 0);
    EXPECT_EQ(general->isICloudFooterShown(), *c.backup != 0);
    // The row shows a fixed sample, 21 March 2024 at 14:30, in the stored format: "dd/MM/yyyy
    // HH:mm" gives "21/03/2024 14:30".
    EXPECT_EQ(general->dateFormatText(), QString::fromLatin1(c.date));
    EXPECT_EQ(f.stored(), before);   // showing writes nothing
}

// Daily is stored in the two local cases as well and must still show no backup text, so the
// location decides about the section, not the frequency. The plain "yyyy-MM-dd" is expected to
// show the time too.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeneralRows,
    ::testing::Values(GeneralCase{"default_location", StorageLocation::DefaultLocation, ICloudBackupFrequency::Daily,
                                  "yyyy-MM-dd", "Local Storage", "", "2024-03-21 14:30"},
                      GeneralCase{"custom_folder", StorageLocation::Custom, ICloudBackupFrequency::Daily,
                                  "dd/MM/yyyy HH:mm", "Local Storage", "", "21/03/2024 14:30"},
                      GeneralCase{"icloud_after_sync", StorageLocation::ICloudDrive, ICloudBackupFrequency::AfterSync,
                                  "MMM dd, yyyy HH:mm", "iCloud Drive", "After Sync", "Mar 21, 2024 14:30"},
                      GeneralCase{"icloud_on_close", StorageLocation::ICloudDrive, ICloudBackupFrequency::OnAppClose,
                                  "dd MMM yyyy HH:mm", "iCloud Drive", "On App Close", "21 Mar 2024 14:30"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MobileSettings, TheDateFormatPickerStoresTheChoiceAndTheRowFollows)
{
    load(SettingsModel{});
    auto *general = new GeneralSettingsMobile(*controller);
    openInStack(general);
    shoot(QStringLiteral("settings_mobile_general"));
    general->pickDateFormat();
    ZavorizDialog *picker = dialog();
    ASSERT_NE(picker, nullptr);
    // Finishing the dialog with a value stands in for a tap on that entry; the value is the format
    // pattern, not the sample text shown for it.
    picker->finish(QVariant(QStringLiteral("dd.MM.yyyy HH:mm")));
    ASSERT_TRUE(eventually([&] { return controller->settings().dateFormat == QStringLiteral("dd.MM.yyyy HH:mm"); }));
    // The row has to follow the controller without being reopened: the new pattern turns the
    // sample into "21.03.2024 14:30".
    EXPECT_EQ(general->dateFormatText(), QStringLiteral("21.03.2024 14:30"));
    // The controller shows the choice at once and stores it in the background.
    EXPECT_TRUE(eventually([&] { return f.stored().value_or(QString()).contains(QStringLiteral("dd.MM.yyyy HH:mm")); }));
}

TEST_F(MobileSettings, APickerValueNotOfferedChangesNothing)
{
    load(SettingsModel{});
    // The stored text is kept to prove that nothing was written, not even the same settings again
    // in another form.
    const std::optional<QString> before = f.stored();
    auto *general = new GeneralSettingsMobile(*controller);
    openInStack(general);
    general->pickDateFormat();
    ZavorizDialog *picker = dialog();
    ASSERT_NE(picker, nullptr);
    // finish() accepts any value, so the page has to compare the result with the formats it
    // offers. This string is none of them and must be dropped.
    picker->finish(QVariant(QStringLiteral("'); DROP")));
    QApplication::processEvents();
    // The default record was loaded, so an untouched setting equals that of a fresh model.
    EXPECT_EQ(controller->settings().dateFormat, SettingsModel{}.dateFormat);
    EXPECT_EQ(f.stored(), before);
}

// The views and the registry let go of the account before its clients and fakes go.
class AccountPage : public MobileSettings {
protected:
    void TearDown() override
    {
        stack.reset();
        // The registry holds a shared pointer to the notifier. If it stayed registered, the reset
        // in ~AccountWorld would drop only one of the owners, and the notifier would outlive the
        // client and the endpoints it refers to.
        registry.unregister<AuthNotifier>();
        world.reset();
        // The base class resets the stack once more, which does nothing on an empty pointer, and
        // restores the theme.
        MobileSettings::TearDown();
    }
    // Created by each test, since the linked services differ. It stays a pointer so that
    // TearDown() can end it at the right moment.
    std::unique_ptr<AccountWorld> world;
};

TEST_F(AccountPage, SignedInShowsTheConnectedServicesAndDeletesOnlyWhenConfirmed)
{
    world = std::make_unique<AccountWorld>(std::vector<std::string>{"oura", "polar"});
    ASSERT_TRUE(world->signIn());
    // The registry becomes a second owner of the same notifier that is passed to the page below,
    // so whatever looks it up there sees the same sign-in.
    registry.registerNow<AuthNotifier>(world->account);
    load(SettingsModel{});
    openSettingsPage(500, world->account.get());
    ASSERT_NE(page->mobilePage(), nullptr);
    EXPECT_TRUE(page->mobilePage()->accountHeader()->isSignedIn());
    shoot(QStringLiteral("settings_mobile_list_signed_in"));

    page->mobilePage()->accountHeader()->header()->row()->click();
    QApplication::processEvents();
    ASSERT_EQ(stack->depth(), 1);
    EXPECT_EQ(stack->topTitle(), QStringLiteral("Account"));
    auto *account = stack->topPage()->findChild<AccountSettingsMobile *>();
    ASSERT_NE(account, nullptr);
    // Each entry joins the name of the linked service with the way it is connected.
    EXPECT_EQ(account->connectedServices(), (QStringList{"oura: OAUTH", "polar: OAUTH"}));
    ASSERT_NE(account->deleteAccountRow(), nullptr);
    shoot(QStringLiteral("settings_mobile_account"));

    // Declined: nothing is deleted.
    account->deleteAccountRow()->click();
    ZavorizDialog *ask = dialog();
    ASSERT_NE(ask, nullptr);
    press(ask, QStringLiteral("Cancel"));
    QApplication::processEvents();
    // The backend keeps the calls it received, so an empty list shows that no request was sent,
    // which the page alone could not prove.
    EXPECT_TRUE(world->backend.callsTo("DELETE", "/api/users/me").empty());
    EXPECT_TRUE(world->account->userInfo().has_value());

    // Confirmed: the account is deleted and the page shows the signed-out form.
    account->deleteAccountRow()->click();
    // The first dialog was closed by Cancel, so the second click needs a new one; the old pointer
    // must not be used again.
    ask = dialog();
    ASSERT_NE(ask, nullptr);
    press(ask, QStringLiteral("Delete Account"));
    // Two waits for two steps: the request first reaches the backend, then the notifier drops the
    // user. The page is checked after the second, when it can show the signed-out state.
    ASSERT_TRUE(eventually([&] { return !world->backend.callsTo("DELETE", "/api/users/me").empty(); }, 20000));
    ASSERT_TRUE(eventually([&] { return !world->account->userInfo().has_value(); }, 20000));
    // The same page object is asked again: it changes in place, and its delete row is gone once
    // nobody is signed in.
    EXPECT_EQ(account->deleteAccountRow(), nullptr);
    EXPECT_FALSE(account->accountHeader()->isSignedIn());
}

// On the desktop page: the confirmation says what deleting means; a deletion the backend refuses
// is shown and logged, and the account stays.
TEST_F(AccountPage, DesktopDeleteAsksFirstAndARefusedDeletionIsReported)
{
    world = std::make_unique<AccountWorld>(std::vector<std::string>{});
    ASSERT_TRUE(world->signIn());
    registry.registerNow<AuthNotifier>(world->account);
    QStringList toasts;
    QObject receiver;   // ends the connection with the list
    // Each toast is kept as title and message in one string, so a single comparison covers both.
    QObject::connect(&registry.get<ToastService>(), &ToastService::toastRequested, &receiver,
                     [&toasts](const Toast &toast) { toasts << toast.title + QStringLiteral(" / ") + toast.message; });
    load(SettingsModel{});
    // A width of 1100 gives the desktop layout, which the null mobile page below confirms.
    openSettingsPage(1100, world->account.get());
    ASSERT_EQ(page->mobilePage(), nullptr);
    ASSERT_TRUE(page->isDeleteAccountShown());
    QAbstractButton *remove = nullptr;
    // The button is found by its visible text among all buttons of the page. This runs before the
    // dialog opens, whose own button carries the same text.
    for (QAbstractButton *b : page->findChildren<QAbstractButton *>())
        if (b->text() == QStringLiteral("Delete Account"))
            remove = b;
    ASSERT_NE(remove, nullptr);
    // Set before the deletion starts, so the backend answers the DELETE request with a server
    // error.
    world->backend.setDeleteStatus(500);
    remove->click();
    ZavorizDialog *ask = dialog();
    ASSERT_NE(ask, nullptr);
    // The texts of all labels are joined, so the check does not depend on how the dialog divides
    // its wording among them.
    QString shown;
    for (QLabel *label : ask->findChildren<QLabel *>())
        shown += label->text() + QLatin1Char('\n');
    EXPECT_TRUE(shown.contains(
        QStringLiteral("Are you sure you want to delete your account? This action cannot be undone.")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("This action is permanent and cannot be reversed."))) << shown.toStdString();
    // The capture has to start before the button is pressed, or the message about the failure
    // could be logged too early to be seen.
    const testing::LogCapture log;
    press(ask, QStringLiteral("Delete Account"));
    ASSERT_TRUE(eventually([&] { return toasts.contains(QStringLiteral("Error / Failed to delete account. Please try again later.")); },
                           20000))
        << toasts.join('\n').toStdString();
    // Only the fixed beginning of the message is compared; the text after the colon describes the
    // error and may vary.
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to delete account: "))) << qPrintable(log.messages().join('\n'));
    // A refused deletion must not sign the user out: the user info stays and the delete button can
    // be used again.
    EXPECT_TRUE(world->account->userInfo().has_value());
    EXPECT_TRUE(page->isDeleteAccountShown());
}

TEST_F(AccountPage, WithoutConnectedIntegrationsThereIsNoServicesSection)
{
    world = std::make_unique<AccountWorld>(std::vector<std::string>{});
    ASSERT_TRUE(world->signIn());
    load(SettingsModel{});
    // The view is built directly, without the list page that normally pushes it, and is given the
    // notifier as a plain pointer.
    auto *account = new AccountSettingsMobile(*controller, world->account.get(), {});
    openInStack(account);
    EXPECT_TRUE(account->connectedServices().isEmpty());
    // The missing services must not take the rest of the page with them: the delete row is still
    // there.
    EXPECT_NE(account->deleteAccountRow(), nullptr);
}

TEST(IosSettingsScroll, TheScrollBarShowsOnlyAroundScrolling)
{
    QList<QWidget *> rows;
    // Forty rows of at least 44 pixels make 1760 pixels of content for a view 300 high, so there
    // is enough to scroll to both positions below.
    for (int i = 0; i < 40; ++i) {
        auto *row = new QLabel(QStringLiteral("Row %1").arg(i));
        row->setMinimumHeight(44);
        rows << row;
    }
    IosSettingsScrollView view(rows);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(400, 300);
    view.show();
    QApplication::processEvents();
    // Showing and laying out the view must not count as scrolling.
    EXPECT_EQ(view.scrollBarOpacity(), 0.0);
    view.verticalScrollBar()->setValue(200);
    // The bar is polled up to exactly 1.0, so the next step starts from a fully visible bar and
    // not in the middle of a fade.
    EXPECT_TRUE(eventually([&] { return view.scrollBarOpacity() == 1.0; }));
    // It stays while scrolling goes on, then fades once scrolling has stopped.
    view.verticalScrollBar()->setValue(300);
    // Read straight after the second move with no events processed in between: the new scroll must
    // not make the bar start again from transparent.
    EXPECT_EQ(view.scrollBarOpacity(), 1.0);
    EXPECT_TRUE(eventually([&] { return view.scrollBarOpacity() == 0.0; }));
}

} // namespace
} // namespace zavoriz
