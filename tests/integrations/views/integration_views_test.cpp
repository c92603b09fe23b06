/*
 * Drives the integration pages and their dialogs as real widgets in off-screen windows and checks
 * what a user would see. Each test builds a page over controllers from the fixture, hosts it in a
 * window, clicks or taps, lets events run, and then reads labels, buttons and controller state.
 * The fixture's world takes the place of the outside: it records opened addresses, started syncs
 * and toasts, and lets a test move an import forward by hand. Views share state through their
 * controllers, so a range or selection set on one side must appear on the other. Results that
 * arrive later need waitUntil before the page is read.
 */
#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/views/application_theme.h"
#include "platform/zavoriz_config.h"
#include "common_components/views/labeled_data.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/popover_controller.h"
#include "common_components/views/zavoriz_widget_timerange_picker.h"
#include "core/queryable_metrics_provider.h"
#include "data/database.h"
#include "integrations/apple_health/apple_health_integration_info_controller.h"
#include "integrations/integration_test_support.h"
#include "integrations/integration_view_controller.h"
#include "integrations/sync_loading_controller.h"
#include "integrations/integrations_page_controller.h"
#include "integrations/oauth/oauth_helper.h"
#include "integrations/views/apple_health_integration_info.h"
#include "integrations/views/garmin_integration_info.h"
#include "integrations/views/integration_dialogs.h"
#include "integrations/views/integration_view.h"
#include "integrations/views/integrations_page.h"
#include "integrations/views/oura_integration_info.h"
#include "integrations/views/polar_integration_info.h"

#include "integrations/pages/integration_pages_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace zavoriz;
using namespace zavoriz::testing;

namespace {

// Runs the pending events so that a click or a controller change reaches the widgets before a test
// reads them. It sleeps for no time, so work that ends later, such as a list width that is still
// changing or a reply from the backend, has to be awaited with waitUntil instead.
void settle()
{
    // Handling one event can post another, for example a queued call that changes a label and so
    // asks for a new layout. Several passes let such a chain run to its end.
    for (int i = 0; i < 6; ++i)
        QApplication::processEvents();
}

// The texts of the kit buttons that are shown inside `root`.
QStringList buttonTexts(QWidget *root)
{
    // isVisibleTo(root) asks whether the button would show if root did, so a button inside a
    // hidden section is left out while the state of root itself does not matter. Buttons without
    // text, such as bare icons, are skipped.
    QStringList texts;
    for (KitButton *button : root->findChildren<KitButton *>())
        if (button->isVisibleTo(root) && !button->text().isEmpty())
            texts << button->text();
    return texts;
}

// Finds a button by its exact text, unlike showsText, which accepts a part. A hidden button counts
// as absent and gives nullptr, so tests also use it to prove that a button is gone.
KitButton *button(QWidget *root, const QString &text)
{
    for (KitButton *b : root->findChildren<KitButton *>())
        if (b->text() == text && b->isVisibleTo(root))
            return b;
    return nullptr;
}

// Looks for the text as a part of a single visible label. The comparison is case sensitive, and a
// sentence split over two labels is not found. It reads the text the label holds, so for a label
// whose text was shortened it sees the shortened form.
bool showsText(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root) && label->text().contains(text))
            return true;
    return false;
}

// Presses the page's "Import History" and gives the history import dialog it opened over
// `window`, or none.
HistoryImportDialog *openImportDialog(QWidget *page, QWidget *window)
{
    // The button is missing while an import runs, because the page then shows progress in its
    // place. The caller gets nullptr in that case and has to check for it.
    KitButton *open = button(page, "Import History");
    if (!open)
        return nullptr;
    open->click();
    settle();
    // The dialog is looked up through the window and not through the page, and settle has to run
    // first so that the click has taken effect.
    ZavorizDialog *dialog = ZavorizDialog::topmost(window);
    return dialog ? dialog->findChild<HistoryImportDialog *>() : nullptr;
}

// A window-like host of the given size.
std::unique_ptr<QWidget> host(QWidget *view, QSize size)
{
    auto window = std::make_unique<QWidget>();
    // The window counts as shown, gets its layout and can be grabbed, but never appears on the
    // screen. Without show() the isVisible checks in the tests would fail for each widget inside.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the view to the layout makes it a child of the window. The returned pointer therefore
    // owns the view too: resetting it deletes the page, and tests that create a page with new do
    // not delete it themselves.
    layout->addWidget(view);
    window->resize(size);
    window->show();
    settle();
    return window;
}

// The integration pages over a signed-in account with the given links, their controllers in a
// registry of the test's own.
class IntegrationViews : public ::testing::Test {
protected:
    // The names are the providers already linked to the account. The default leaves Oura out, so
    // its page starts disconnected, while IntegrationViewsOuraOnly turns this round for the Garmin
    // and Polar pages.
    explicit IntegrationViews(std::vector<std::string> linked = {"polar", "strava", "garmin"})
        : world(std::move(linked))
    {
        // The account is read through a lambda on each call, not once here, because the
        // controllers are built in the constructor and the sign-in happens only later, in SetUp.
        registry.registerNow<IntegrationsPageController>(
            std::make_shared<IntegrationsPageController>([this] { return world.account.get(); }));
        garmin = &registry.registerNow<GarminIntegrationInfoController>(
            std::make_shared<GarminIntegrationInfoController>(world.services(), world.garminImport()));
        polar = &registry.registerNow<PolarIntegrationInfoController>(
            std::make_shared<PolarIntegrationInfoController>(world.services(), world.polarImport()));
        oura = &registry.registerNow<OuraIntegrationInfoController>(
            std::make_shared<OuraIntegrationInfoController>(world.services()));
    }
    void SetUp() override { world.signIn(); }
    void TearDown() override
    {
        // The theme belongs to the whole application and outlives a test. One that ends in the
        // light theme, such as the contrast test, would otherwise pass it on to the next.
        applyApplicationTheme(true);
        // Drops the registry's hold on the controllers. The windows are locals of the test body
        // and are gone by now, so no page is left that refers to a controller when this runs. The
        // raw pointers below must not be used afterwards.
        registry.clear();
    }

    IntegrationsPageController &pageController() { return registry.get<IntegrationsPageController>(); }

    // Builds the view in the light and the dark theme and saves integrations_<name>_<theme>.png.
    void screenshots(const QString &name, const std::function<QWidget *()> &build, QSize size,
                     const std::function<void(QWidget *window)> &prepare = {})
    {
        // The theme is set before the view is built, so each picture shows a page created under
        // its own theme. The build function is called once per theme because the window deletes
        // its view. Dark comes last, which also leaves the application in the theme TearDown sets.
        for (const bool dark : {false, true}) {
            applyApplicationTheme(dark);
            auto window = host(build(), size);
            // The hook runs on a window that is already shown and laid out, so it can tap entries
            // or open dialogs as a user would. The settle after it lets those changes be drawn
            // before the picture is taken.
            if (prepare)
                prepare(window.get());
            settle();
            EXPECT_FALSE(saveScreenshot(
                             *window, QStringLiteral("integrations_%1_%2").arg(name, dark ? "dark" : "light"))
                             .isEmpty());
            window.reset();
            settle();
        }
    }

    // The order of these members matters: the world is built before the registry and destroyed
    // after it, so the services handed to the controllers outlive them. The three pointers are
    // plain views into objects the registry holds and own nothing.
    IntegrationPagesWorld world;
    ServiceRegistry registry;
    GarminIntegrationInfoController *garmin = nullptr;
    PolarIntegrationInfoController *polar = nullptr;
    OuraIntegrationInfoController *oura = nullptr;
};

// The same pages over an account linked to Oura alone, which makes Garmin and Polar start
// disconnected and gives Oura its connected state with the manual sync button.
class IntegrationViewsOuraOnly : public IntegrationViews {
protected:
    IntegrationViewsOuraOnly() : IntegrationViews({"oura"}) {}
};

} // namespace

TEST_F(IntegrationViews, SelectingPolarNarrowsTheListAndItsBackActionClosesThePanel)
{
    // The page takes its open entry from the controller, so the selection is cleared first to
    // start with the list alone.
    pageController().setSelectedIntegration(std::nullopt);
    auto *page = new IntegrationsPage(pageController(), registry);
    auto window = host(page, QSize(1280, 800));
    EXPECT_FALSE(page->isMobileLayout());
    // Without a panel the list takes 640, half of the window's 1280. With a panel open it narrows
    // to 400.
    EXPECT_EQ(page->listWidth(), 640);
    EXPECT_EQ(page->panel(), nullptr);

    page->tap(AvailableIntegration::polar());
    ASSERT_NE(page->panel(), nullptr);
    // The panel exists as soon as tap returns, but the list may reach its new width only after
    // some time, so the width is awaited and not read at once.
    ASSERT_TRUE(waitUntil([&] { return page->listWidth() == 400; }));
    EXPECT_NE(page->panel()->findChild<PolarIntegrationInfo *>(), nullptr);

    auto *close = page->panel()->findChild<KitButton *>(QStringLiteral("closeButton"));
    ASSERT_NE(close, nullptr);
    close->click();
    settle();
    EXPECT_EQ(page->panel(), nullptr);
    // Closing has to clear the controller's selection as well as the panel. A page built later
    // from the same controller would otherwise open with Polar again.
    EXPECT_FALSE(pageController().selectedIntegration().has_value());
    ASSERT_TRUE(waitUntil([&] { return page->listWidth() == 640; }));
}

// Beside the narrowed list of the smallest window with the sidebar open, each page fits its
// panel: its lines wrap, its export address is cut, and nothing runs past the panel's edge.
TEST_F(IntegrationViews, EveryPageFitsThePanelBesideTheNarrowedList)
{
    for (const AvailableIntegration &entry :
         {AvailableIntegration::garmin(), AvailableIntegration::polar(), AvailableIntegration::oura()}) {
        SCOPED_TRACE(entry.name.toStdString());
        pageController().setSelectedIntegration(std::nullopt);
        // The page beside an open sidebar of 250 in a window of 1000.
        auto *page = new IntegrationsPage(pageController(), registry);
        // The sidebar is stood in for by an empty widget of fixed width. It leaves 1000 - 250 =
        // 750 for the page, and with the list at 400 the panel gets at most 350.
        auto *row = new QWidget;
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(0);
        auto *sidebar = new QWidget;
        sidebar->setFixedWidth(250);
        rowLayout->addWidget(sidebar);
        rowLayout->addWidget(page, 1);
        auto window = host(row, QSize(1000, 800));
        // A width of 750 still has to give the list with a panel beside it. The mobile test below
        // uses 700, where the layout has changed, so the switch lies between these two widths.
        ASSERT_FALSE(page->isMobileLayout());
        page->tap(entry);
        ASSERT_NE(page->panel(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return page->listWidth() == 400; }));
        settle();
        auto *content = page->panel()->findChild<QWidget *>(QStringLiteral("pageContent"));
        ASSERT_NE(content, nullptr);
        ASSERT_NE(content->parentWidget(), nullptr);
        // A page with a line that cannot wrap would force its content wider than the parent that
        // holds it, and the excess would run past the edge. Comparing the two widths catches this
        // for whichever widget causes it.
        EXPECT_LE(content->width(), content->parentWidget()->width());
        window.reset();
        settle();
    }
    screenshots(
        "garmin_beside_open_sidebar",
        [this] {
            auto *row = new QWidget;
            auto *rowLayout = new QHBoxLayout(row);
            // Here a left margin of 250 takes the sidebar's place, so the picture shows the same
            // tight layout as the loop above.
            rowLayout->setContentsMargins(250, 0, 0, 0);
            rowLayout->addWidget(new IntegrationsPage(pageController(), registry), 1);
            return row;
        },
        QSize(1000, 800),
        [](QWidget *window) {
            auto *page = window->findChild<IntegrationsPage *>();
            page->tap(AvailableIntegration::garmin());
            // The picture has to wait for the narrowed list, or it would catch the page halfway
            // through the change of width.
            waitUntil([&] { return page->listWidth() == 400; });
        });
}

namespace {

// Contrast ratio of two opaque colours, 1 to 21.
double integrationTileContrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        // Turns a stored channel value from 0 to 1 into linear light, with a straight line near
        // black and a power curve above it. Mid grey of 0.5 becomes about 0.214, so its contrast
        // with white is 1.05 / 0.264, close to 4.
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        // The three weights add up to 1, so white has luminance 1 and black 0. Green counts most
        // and blue least, as the eye sees them.
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

TEST_F(IntegrationViews, TheSelectedEntryKeepsItsTextReadableInBothThemes)
{
    // The entry is selected before the page is built, so the tile is in its selected state from
    // the first time it is drawn.
    pageController().setSelectedIntegration(AvailableIntegration::polar());
    auto *page = new IntegrationsPage(pageController(), registry);
    auto window = host(page, QSize(1280, 900));
    auto *tile = page->findChild<QWidget *>(QStringLiteral("tile_polar"));
    ASSERT_NE(tile, nullptr);
    // The same page lives through both themes, so this also checks that an open tile takes on new
    // colours when the theme changes. The settle is needed before the grab, or the tile could
    // still carry the old ones.
    for (const bool dark : {true, false}) {
        applyApplicationTheme(dark);
        settle();
        const QImage image = tile->grab().toImage();
        // A spot of the tile's background beside the title, clear of text and corner.
        const QColor fill = image.pixelColor(image.width() - 24, 8);
        // 4.5 is the usual accessibility minimum for text of normal size. The fill comes from the
        // drawn tile and the text colour from the theme, so a selection colour that is too close
        // to the text fails in the theme where it happens.
        EXPECT_GE(integrationTileContrast(fill, currentTheme().onSurface), 4.5)
            << (dark ? "dark " : "light ") << fill.name().toStdString();
    }
    pageController().setSelectedIntegration(std::nullopt);
}

TEST_F(IntegrationViews, BelowTheMobileWidthATapPushesTheEntrysPage)
{
    std::vector<std::pair<QString, QPointer<QWidget>>> pushed;
    IntegrationsPage::Shell shell;
    // Stands in for the navigation of a mobile shell. The view is taken out of its parent so that
    // it does not die with the page or its window, which makes the test its owner. The QPointer
    // turns null if something else deletes the view.
    shell.push = [&pushed](QWidget *view, const QString &title) {
        view->setParent(nullptr);
        pushed.emplace_back(title, view);
    };
    shell.pop = [] {};
    auto *page = new IntegrationsPage(pageController(), registry, shell);
    auto window = host(page, QSize(1280, 800));
    ASSERT_FALSE(page->isMobileLayout());
    // The window starts wide and is then narrowed, which proves that the layout follows a resize
    // and is not fixed when the page is built.
    window->resize(700, 900);
    settle();
    ASSERT_TRUE(page->isMobileLayout());
    page->tap(AvailableIntegration::polar());
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].first, "Polar Flow");
    // The cast gives null both for a view that was deleted and for one of another type, so the
    // next check covers both.
    auto *view = qobject_cast<IntegrationView *>(pushed[0].second.data());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->entry(), AvailableIntegration::polar());
    // The pushed view has had no parent since the push, so no window deletes it.
    delete view;
}

TEST_F(IntegrationViews, Screenshots)
{
    pageController().setSelectedIntegration(std::nullopt);
    screenshots(
        "list", [this] { return new IntegrationsPage(pageController(), registry); }, QSize(1280, 800));
    screenshots(
        "mobile_list", [this] { return new IntegrationsPage(pageController(), registry); }, QSize(420, 800));
    // The panel in this picture comes from the controller's selection alone: no tap is needed, as
    // a new page opens with the entry that is already selected.
    pageController().setSelectedIntegration(AvailableIntegration::polar());
    screenshots(
        "polar_panel", [this] { return new IntegrationsPage(pageController(), registry); }, QSize(1280, 900));
    pageController().setSelectedIntegration(std::nullopt);
    screenshots(
        "garmin_connected", [this] { return new GarminIntegrationInfo(*garmin, [] {}); }, QSize(900, 1300));
    screenshots(
        "polar_connected", [this] { return new PolarIntegrationInfo(*polar, [] {}); }, QSize(900, 1100));
    // A null metrics provider is allowed for this page. It then shows its text for missing data
    // instead of the metrics.
    screenshots(
        "apple_health", [] { return new AppleHealthIntegrationInfo(nullptr, [] {}); }, QSize(900, 500));
    screenshots(
        "oura_disconnected", [this] { return new OuraIntegrationInfo(*oura, [] {}); }, QSize(900, 900));
}

TEST_F(IntegrationViews, GarminConnectedOffersDisconnectAndManualSyncOnly)
{
    auto *page = new GarminIntegrationInfo(*garmin, [] {});
    auto window = host(page, QSize(1000, 1200));
    // The connection state reaches the controller some time after the page is built. Reading the
    // buttons earlier could find the page still in its disconnected form.
    ASSERT_TRUE(waitUntil([&] { return garmin->isConnected(); }));
    settle();
    const QStringList texts = buttonTexts(page);
    EXPECT_TRUE(texts.contains("Disconnect"));
    EXPECT_TRUE(texts.contains("Manual Sync"));
    EXPECT_FALSE(texts.contains("Connect with Garmin Connect"));
    EXPECT_FALSE(showsText(page, "Clicking connect"));
    EXPECT_EQ(button(page, "Disconnect")->width(), 120);
    EXPECT_TRUE(showsText(page, "Enabled"));
    auto *chips = page->findChild<MetricChips *>(QStringLiteral("metricChips"));
    ASSERT_NE(chips, nullptr);
    EXPECT_EQ(chips->variables().size(), 104);
    // Each variable has to have a chip of its own, so the two counts must agree. When a metric is
    // added to or taken from the Garmin list, both numbers change together.
    EXPECT_EQ(chips->findChildren<OutlinedText *>().size(), 104);

    // Disconnect: 204 at the fake backend and the page shows the disconnected state.
    button(page, "Disconnect")->click();
    // The click only starts the request. The state changes once the backend has answered, and the
    // page that is already open has to follow without being built again.
    ASSERT_TRUE(waitUntil([&] { return !garmin->isConnected(); }));
    settle();
    EXPECT_TRUE(buttonTexts(page).contains("Connect with Garmin Connect"));
    EXPECT_TRUE(showsText(page, "Disabled"));
}

// One case for the shortening of a metric description: name becomes the end of the test's name,
// description is the input and shown is the expected chip text.
struct GarminNameCase {
    const char *name;
    const char *description;
    const char *shown;
};
class GarminMetricNames : public ::testing::TestWithParam<GarminNameCase> {};

// The cases fix the rule: a description is cut at its first full stop or comma, and a parenthesis
// that the cut leaves open is dropped with the space before it. So "qualifier (e.g., excellent"
// ends at "qualifier", while the closed "(basal metabolic rate)" stays whole.
TEST_P(GarminMetricNames, StopAtTheFirstSentenceWithoutAnOpenParenthesis)
{
    EXPECT_EQ(garminMetricName(QString::fromUtf8(GetParam().description)),
              QString::fromUtf8(GetParam().shown));
}

// The last argument builds each test's name from the case, as in "comma". GoogleTest accepts only
// letters, digits and underscores there and needs each name to be different within the suite.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, GarminMetricNames,
    ::testing::Values(GarminNameCase{"sentence",
                                     "HR zone 5. This is the duration of time in the fifth HR zone.",
                                     "HR zone 5"},
                      GarminNameCase{"comma", "Primary benefit of the training session, type is a category",
                                     "Primary benefit of the training session"},
                      GarminNameCase{"open_parenthesis",
                                     "Overall sleep score qualifier (e.g., excellent, good, fair, poor)",
                                     "Overall sleep score qualifier"},
                      GarminNameCase{"closed_parenthesis", "BMR (basal metabolic rate) calories",
                                     "BMR (basal metabolic rate) calories"},
                      GarminNameCase{"whole", "Total distance covered", "Total distance covered"}),
    [](const auto &info) { return std::string(info.param.name); });

// Every chip of the page reads as a whole name: none leaves a parenthesis open.
TEST_F(IntegrationViews, GarminMetricChipsCloseWhatTheyOpen)
{
    auto *page = new GarminIntegrationInfo(*garmin, [] {});
    auto window = host(page, QSize(1000, 1200));
    settle();
    auto *chips = page->findChild<MetricChips *>(QStringLiteral("metricChips"));
    ASSERT_NE(chips, nullptr);
    QStringList shown;
    for (const OutlinedText *chip : chips->findChildren<OutlinedText *>())
        shown << chip->shownText();
    // Besides checking one known name, this makes sure that chips were found at all. With an empty
    // list the loop below would pass without testing anything.
    EXPECT_TRUE(shown.contains("Overall sleep score qualifier"));
    // Counting is enough here: a name cut to "qualifier (e.g" has one opening and no closing
    // parenthesis and fails, while "BMR (basal metabolic rate) calories" has one of each and
    // passes.
    for (const QString &text : shown)
        EXPECT_LE(text.count(QLatin1Char('(')), text.count(QLatin1Char(')'))) << text.toStdString();
}

TEST_F(IntegrationViewsOuraOnly, GarminDisconnectedOnAMobileWindow)
{
    auto *page = new GarminIntegrationInfo(*garmin, [] {});
    auto window = host(page, QSize(500, 1400));
    settle();
    EXPECT_TRUE(page->isMobileLayout());
    // At 500 wide the page is in its mobile form, which has no close button of its own. The wide
    // form of the same kind of page has one.
    EXPECT_EQ(page->findChild<KitButton *>(QStringLiteral("closeButton")), nullptr);
    const QStringList texts = buttonTexts(page);
    EXPECT_FALSE(texts.contains("Disconnect"));
    EXPECT_FALSE(texts.contains("Manual Sync"));
    KitButton *connect = button(page, "Connect with Garmin Connect");
    ASSERT_NE(connect, nullptr);
    EXPECT_GT(connect->width(), 400); // the page's width less its margins
    EXPECT_TRUE(
        showsText(page, "If no browser window opens, you can manually sign in at " + webDashboardAddress()));
    connect->click();
    // The world records the address in place of a browser. Comparing with a list of one entry also
    // proves that a single click opens the page once and not twice.
    EXPECT_EQ(world.openedUrls, QStringList{ZavorizConfig::development().webBaseUrl + "/oauth-start/garmin"});
    screenshots(
        "garmin_disconnected", [this] { return new GarminIntegrationInfo(*garmin, [] {}); },
        QSize(900, 1300));
}

TEST_F(IntegrationViews, PolarConnectOpensTheStartPageThenToastsWhileThePageIsShown)
{
    // Makes the backend accept the removal of the connection, so that the disconnect further down
    // succeeds.
    world.backend.setConnectionDeleteStatus(204);
    auto *page = new PolarIntegrationInfo(*polar, [] {});
    auto window = host(page, QSize(1000, 1000));
    ASSERT_TRUE(waitUntil([&] { return polar->isConnected(); }));
    settle();
    EXPECT_FALSE(buttonTexts(page).contains("Disconnect")); // Polar offers none
    EXPECT_TRUE(showsText(page, "Due to how the Polar API works"));
    EXPECT_TRUE(showsText(page, "If you would like to import your data from whole Polar history"));

    // The same page disconnected (the backend no longer lists polar).
    waitFor(polar->disconnectOauth());
    settle();
    EXPECT_TRUE(showsText(page, "Due to how the Polar API works"));
    KitButton *connect = button(page, "Connect with Polar");
    ASSERT_NE(connect, nullptr);
    connect->click();
    settle();
    EXPECT_EQ(world.openedUrls, QStringList{ZavorizConfig::development().webBaseUrl + "/oauth-start/polar"});
    // The toast belongs to the window and not to the page, which is why it is looked up there. It
    // appears after the events have run, a gap the next test makes use of.
    ZavorizToaster *toaster = ZavorizToaster::of(window.get());
    ASSERT_TRUE(toaster->isShowingToast());
    EXPECT_EQ(toaster->title(), "OAuth Started");
    EXPECT_EQ(toaster->description(), "Please complete the authorization in your browser and return here.");
}

TEST_F(IntegrationViewsOuraOnly, NoOAuthToastWhenThePageClosedFirst)
{
    auto *page = new PolarIntegrationInfo(*polar, [] {});
    auto window = host(page, QSize(1000, 1000));
    KitButton *connect = button(page, "Connect with Polar");
    ASSERT_NE(connect, nullptr);
    connect->click();
    // Deletes the page between the click and the moment its toast would appear. What is still
    // pending must then neither touch the dead page nor show a toast in the window that remains.
    // Deleting the page also takes it out of the window, so it is not deleted a second time.
    delete page;
    settle();
    EXPECT_EQ(world.openedUrls.size(), 1);
    EXPECT_FALSE(ZavorizToaster::of(window.get())->isShowingToast());
}

TEST_F(IntegrationViews, OuraListsItsFiftyFiveVariablesAndAppleHealthItsEmptyText)
{
    auto *page = new OuraIntegrationInfo(*oura, [] {});
    auto window = host(page, QSize(900, 900));
    auto *chips = page->findChild<MetricChips *>(QStringLiteral("metricChips"));
    ASSERT_NE(chips, nullptr);
    EXPECT_EQ(chips->variables().size(), 55);
    for (const QString &v : chips->variables())
        EXPECT_TRUE(v.contains("oura"));
    // The order counts as well as the number: the sleep variables come first in the list.
    EXPECT_TRUE(chips->variables().first().startsWith("oura.sleep."));
    EXPECT_TRUE(buttonTexts(page).contains("Connect with Oura Account"));

    auto *apple = new AppleHealthIntegrationInfo(nullptr, [] {});
    auto appleWindow = host(apple, QSize(900, 500));
    EXPECT_TRUE(showsText(
        apple, "No Apple Health data found in database. Connect your Apple Health account and import "
               "data to see available metrics."));
    EXPECT_NE(apple->findChild<KitButton *>(QStringLiteral("closeButton")), nullptr);
    // Narrowing the open page has to take its close button away while the text stays, so the
    // change of layout must not lose the page's content.
    appleWindow->resize(500, 500);
    settle();
    EXPECT_EQ(apple->findChild<KitButton *>(QStringLiteral("closeButton")), nullptr);
    EXPECT_TRUE(showsText(apple, "No Apple Health data found"));
}

TEST_F(IntegrationViews, AppleHealthShowsWhereItsDataComesFromAndHowTheImportGoes)
{
    MemoryPreferencesStore preferences;
    SyncLoadingController progress(preferences);
    // This name hides the fixture's registry on purpose of scope: the page gets no controller
    // through its constructor, so the controller is put into the application-wide registry. An
    // earlier entry is removed first so that the page meets the one tied to this test's progress.
    ServiceRegistry &registry = ServiceRegistry::instance();
    registry.unregister<AppleHealthIntegrationInfoController>();
    registry.registerNow<AppleHealthIntegrationInfoController>(
        std::make_shared<AppleHealthIntegrationInfoController>(progress));
    auto *page = new AppleHealthIntegrationInfo(nullptr, [] {});
    auto window = host(page, QSize(900, 600));
    EXPECT_TRUE(showsText(page, "HealthKit is not available on this computer"));
    EXPECT_TRUE(showsText(page, "No import yet"));

    const AvailableIntegration apple = AvailableIntegration::appleHealth();
    // A run goes through start, progress reports and finish. While it is in progress the page
    // shows the text of the latest report, here 0 of 17 data types done.
    progress.startSync(apple);
    progress.updateSyncProgress(apple.name, DomainType::Sensing, 0, SyncDataTypeStatus::InProgress,
                                QStringLiteral("Syncing 17 data types..."), 17);
    settle();
    EXPECT_TRUE(showsText(page, "Syncing 17 data types..."));
    progress.updateSyncProgress(apple.name, DomainType::Sensing, 17, SyncDataTypeStatus::Completed,
                                QStringLiteral("Synced all 17 data types successfully"), 17);
    progress.finishSync(apple, true);
    settle();
    // After a successful finish the time of the last import replaces the running text, which must
    // not stay behind.
    EXPECT_TRUE(showsText(page, "Last import: "));
    EXPECT_FALSE(showsText(page, "Syncing 17 data types..."));

    progress.startSync(apple);
    progress.updateSyncProgress(apple.name, DomainType::Sensing, 0, SyncDataTypeStatus::Failed,
                                QStringLiteral("Apple Health sync failed: HealthKit read refused"));
    // After a failed finish the message of the failure has to stay on the page, unlike the
    // progress text of a successful run, since it tells the user why nothing was imported.
    progress.finishSync(apple, false);
    settle();
    EXPECT_TRUE(showsText(page, "Apple Health sync failed: HealthKit read refused"));
    // The page goes first, then the controller. Both depend on progress, a local of this test, and
    // the application-wide registry would otherwise keep the controller beyond its life.
    window.reset();
    registry.unregister<AppleHealthIntegrationInfoController>();
}

TEST_F(IntegrationViews, AppleHealthListsTheMetricsOfTheStoredSources)
{
    // The folder is declared before the database, so it is removed only after the database in it
    // has been destroyed.
    QTemporaryDir dir;
    ZavorizDatabase database{dir.path()};
    // One night from one source: the two bedtimes are 25200 seconds apart, which is the 420
    // minutes of time_in_bed, with 400 of them asleep. Waiting for the insert makes sure that the
    // row is stored before the metrics are read.
    database
        .execute(QStringLiteral("INSERT INTO apple_health_sleeps (id, bedtime_start, bedtime_end, day, "
                                "total_sleep_duration, time_in_bed, "
                                "source_device_id, source_name, recording_method) VALUES ('w_2024-03-08', "
                                "1709935200, 1709960400, "
                                "'2024-03-08', 400, 420, 'd', 'Apple Watch', 'automatic')"))
        .waitForFinished();
    database
        .execute(QStringLiteral(
            "INSERT INTO apple_health_activities (id, day, date, steps, source_devices, source_name) "
            "VALUES ('w_2024-03-08', '2024-03-08', 1709856000, 9000, '[]', 'Apple Watch')"))
        .waitForFinished();
    QueryableMetricsProvider metrics(&database);
    // The spy is attached before initialize so that no change of the loading state is missed. The
    // wait below asks for two changes, one when loading starts and one when it ends.
    QSignalSpy loading(&metrics, &QueryableMetricsProvider::isLoadingChanged);
    const auto build = [&metrics] { return new AppleHealthIntegrationInfo(&metrics, [] {}); };
    auto *page = build();
    auto window = host(page, QSize(900, 700));
    // The page is built before the metrics are loaded and shows its text for missing data. The
    // same page has to fill itself once loading ends.
    EXPECT_TRUE(showsText(page, "No Apple Health data found"));
    metrics.initialize();
    ASSERT_TRUE(waitUntil([&] { return loading.count() >= 2; }));
    settle();
    auto *chips = page->findChild<MetricChips *>(QStringLiteral("metricChips"));
    ASSERT_NE(chips, nullptr);
    // The single source gives 13 sleep variables and 10 activity variables, 23 in all. Its name
    // "Apple Watch" turns into the prefix health_apple_watch, and sleep is listed before activity.
    ASSERT_EQ(chips->variables().size(), 13 + 10);
    EXPECT_EQ(chips->variables().first(), "health_apple_watch.sleep.total_sleep_duration");
    EXPECT_EQ(chips->variables().last(), "health_apple_watch.activity.heart_rate_count");
    EXPECT_FALSE(showsText(page, "No Apple Health data found"));
    window.reset();
    screenshots("apple_health_with_data", build, QSize(900, 700));
}

TEST_F(IntegrationViewsOuraOnly, ManualSyncDialogKeepsTheRangeAndSynchronisesIt)
{
    auto *page = new OuraIntegrationInfo(*oura, [] {});
    auto window = host(page, QSize(1000, 900));
    ASSERT_TRUE(waitUntil([&] { return oura->isConnected(); }));
    settle();
    const SyncDateRange initial = oura->dateRange();
    button(page, "Manual Sync")->click();
    settle();
    ZavorizDialog *dialog = ZavorizDialog::topmost(window.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(showsText(dialog, "Select the date range to manually sync from Oura."));
    // The widget time-range picker shows the controller's range without a quick selection.
    auto *picker = dialog->findChild<ZavorizWidgetTimeRangePicker *>();
    ASSERT_NE(picker, nullptr);
    // The range itself carries no quick selection. The picker shows that as its custom entry,
    // which the next check expects.
    EXPECT_EQ(picker->timeRange(), (ZavorizWidgetTimeRange{initial.start, initial.end, std::nullopt}));
    EXPECT_EQ(picker->selectedQuickSelection(),
              ZavorizWidgetTimeRangeQuickSelection::CustomDynamicFromCurrentDate);
    // A quick selection replaces the range at once, before any button is pressed.
    const QDateTime before = QDateTime::currentDateTime();
    picker->chooseQuickMenuEntry(ZavorizWidgetTimeRangeQuickSelection::Previous7days);
    settle();
    const SyncDateRange picked = oura->dateRange();
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_GE(picked.start, before.addDays(-7).addSecs(-1));
    EXPECT_LE(picked.start, after.addDays(-7).addSecs(1));
    EXPECT_GE(picked.end, before.addSecs(-1));
    EXPECT_LE(picked.end, after.addSecs(1));
    // A range chosen in the calendar too.
    picker->chooseCalendarRange(QDate(2024, 3, 1), QDate(2024, 3, 20));
    settle();
    // Days picked in the calendar become midnight at the start of each day, so the end is 00:00 on
    // 20 March and not the end of that day.
    const SyncDateRange chosen{QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                               QDateTime(QDate(2024, 3, 20), QTime(0, 0))};
    EXPECT_EQ(oura->dateRange(), chosen);
    button(dialog, "Cancel")->click();
    settle();
    EXPECT_EQ(ZavorizDialog::topmost(window.get()), nullptr);
    // Cancel closes the dialog without starting a sync but does not take the range back, because
    // each pick has already been written to the controller.
    EXPECT_EQ(oura->dateRange(), chosen);
    EXPECT_TRUE(world.syncs.empty());

    button(page, "Manual Sync")->click();
    settle();
    // The first dialog is closed, so its pointer is of no use any more and the new one has to be
    // looked up.
    dialog = ZavorizDialog::topmost(window.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<ZavorizWidgetTimeRangePicker *>()->timeRange(),
              (ZavorizWidgetTimeRange{chosen.start, chosen.end, std::nullopt}));
    // A range the controller gets while the dialog is open is what the picker shows.
    const SyncDateRange later = SyncDateRange::lastDays(3);
    oura->setDateRange(later);
    settle();
    EXPECT_EQ(dialog->findChild<ZavorizWidgetTimeRangePicker *>()->timeRange(),
              (ZavorizWidgetTimeRange{later.start, later.end, std::nullopt}));
    button(dialog, "Start Sync")->click();
    settle();
    ASSERT_EQ(world.syncs.size(), 1u);
    EXPECT_EQ(world.syncs[0].entry, AvailableIntegration::oura());
    // The sync has to use the range the controller was given last, not the one the dialog was
    // opened with.
    EXPECT_EQ(world.syncs[0].range, later);
}

// Both import dialogs choose their range with the widget time-range picker: it starts on the
// controller's range without a quick selection, each pick replaces that range at once (a pop-up
// of the picker staying open across it), a range without length blocks the import, and "Import
// all available dates" hides it.
TEST_F(IntegrationViews, ImportDialogsChooseTheirRangeWithTheTimeRangePicker)
{
    // Garmin and Polar share the controller type for history imports, so one run of steps serves
    // both. Only the page and the controller differ.
    struct Case {
        const char *name;
        HistoryImportInfoController *controller;
        std::function<QWidget *()> page;
    };
    for (const Case &c :
         {Case{"Garmin", garmin, [this] { return new GarminIntegrationInfo(*garmin, [] {}); }},
          Case{"Polar", polar, [this] { return new PolarIntegrationInfo(*polar, [] {}); }}}) {
        SCOPED_TRACE(c.name);
        // A source is set beforehand because a missing one also disables "Start Import". From here
        // on the range alone decides whether the button is enabled.
        c.controller->setHistoryDataPath(QStringLiteral("/exports/history"));
        const SyncDateRange initial = c.controller->importDateRange();
        QWidget *page = c.page();
        auto window = host(page, QSize(1000, 800));
        auto *content = openImportDialog(page, window.get());
        ASSERT_NE(content, nullptr);
        // The guarded pointer turns null when the picker is deleted. That is how the checks below
        // tell a picker that was updated in place from one that was built again.
        const QPointer<ZavorizWidgetTimeRangePicker> picker =
            content->findChild<ZavorizWidgetTimeRangePicker *>();
        ASSERT_FALSE(picker.isNull());
        EXPECT_TRUE(picker->isVisible());
        EXPECT_EQ(picker->timeRange(), (ZavorizWidgetTimeRange{initial.start, initial.end, std::nullopt}));
        EXPECT_EQ(picker->selectedQuickSelection(),
                  ZavorizWidgetTimeRangeQuickSelection::CustomDynamicFromCurrentDate);

        // A choice in the calendar pop-up's drop-down replaces the range; the pop-up stays open.
        picker->calendarPopover().show();
        settle();
        const QDateTime before = QDateTime::currentDateTime();
        picker->chooseInDropdown(ZavorizWidgetTimeRangeQuickSelection::Previous7days);
        settle();
        const QDateTime after = QDateTime::currentDateTime();
        const SyncDateRange week = c.controller->importDateRange();
        EXPECT_GE(week.start, before.addDays(-7).addSecs(-1));
        EXPECT_LE(week.start, after.addDays(-7).addSecs(1));
        ASSERT_FALSE(picker.isNull()) << "the picker was built anew for a new range";
        EXPECT_TRUE(picker->calendarPopover().isOpen());

        // A range without length blocks the import; a range of days allows it.
        const QDateTime march1(QDate(2024, 3, 1), QTime(0, 0));
        // The same day for both ends gives 00:00 to 00:00, a range without length. It is still
        // stored in the controller, and only the start of the import is blocked.
        picker->chooseCalendarRange(QDate(2024, 3, 1), QDate(2024, 3, 1));
        settle();
        EXPECT_EQ(c.controller->importDateRange(), (SyncDateRange{march1, march1}));
        EXPECT_FALSE(button(content, "Start Import")->isEnabled());
        picker->chooseCalendarRange(QDate(2024, 3, 1), QDate(2024, 3, 20));
        settle();
        EXPECT_EQ(c.controller->importDateRange(),
                  (SyncDateRange{march1, QDateTime(QDate(2024, 3, 20), QTime(0, 0))}));
        EXPECT_TRUE(button(content, "Start Import")->isEnabled());
        picker->calendarPopover().hide();

        // A range the controller gets while the dialog is open is what the picker shows.
        const SyncDateRange later = SyncDateRange::lastDays(3);
        c.controller->setImportDateRange(later);
        settle();
        ASSERT_FALSE(picker.isNull());
        EXPECT_EQ(picker->timeRange(), (ZavorizWidgetTimeRange{later.start, later.end, std::nullopt}));

        content->findChild<ZavorizCheckbox *>(QStringLiteral("importAllDates"))->click();
        settle();
        // The dialog may either hide the picker or delete it, and both count as gone. For the same
        // reason the picker is looked up again after the box is cleared.
        EXPECT_TRUE(picker.isNull() || !picker->isVisible());
        content->findChild<ZavorizCheckbox *>(QStringLiteral("importAllDates"))->click();
        settle();
        auto *shown = content->findChild<ZavorizWidgetTimeRangePicker *>();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
        // Hiding the range must not lose it: the picker comes back with the last one set, the
        // three days from above.
        EXPECT_EQ(shown->timeRange(), (ZavorizWidgetTimeRange{later.start, later.end, std::nullopt}));
        button(content, "Cancel")->click();
        settle();
        EXPECT_EQ(ZavorizDialog::topmost(window.get()), nullptr);
    }
}

TEST_F(IntegrationViews, GarminImportDialogFollowsTheChoicesAndTheRunningImport)
{
    auto *page = new GarminIntegrationInfo(*garmin, [] {});
    auto window = host(page, QSize(1000, 1400));
    auto *content = openImportDialog(page, window.get());
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(showsText(content, "No file or folder selected"));
    EXPECT_FALSE(button(content, "Start Import")->isEnabled()); // no source

    // The answer the world's file dialog will give: one choice with one archive. It has to be set
    // before the click that asks for it.
    world.dialogs.files = {QStringList{"/exports/garmin.zip"}};
    button(content, "Select Garmin Export (Zip or Folder)")->click();
    settle();
    EXPECT_TRUE(showsText(content, "/exports/garmin.zip"));
    EXPECT_TRUE(button(content, "Start Import")->isEnabled());

    // All kinds off: the red line and a disabled button.
    content->findChild<ZavorizCheckbox *>(QStringLiteral("importTrainingSessions"))->click();
    settle();
    EXPECT_TRUE(showsText(content, "Please select at least one data type"));
    EXPECT_FALSE(button(content, "Start Import")->isEnabled());
    content->findChild<ZavorizCheckbox *>(QStringLiteral("importDailyActivity"))->click();
    settle();
    EXPECT_FALSE(showsText(content, "Please select at least one data type"));

    // "Import all available dates" hides the range.
    EXPECT_TRUE(content->findChild<ZavorizWidgetTimeRangePicker *>()->isVisible());
    // Ticked and then cleared again, so the import below runs with a range as it would have
    // before.
    content->findChild<ZavorizCheckbox *>(QStringLiteral("importAllDates"))->click();
    settle();
    EXPECT_FALSE(content->findChild<ZavorizWidgetTimeRangePicker *>()->isVisible());
    content->findChild<ZavorizCheckbox *>(QStringLiteral("importAllDates"))->click();
    settle();

    button(content, "Start Import")->click();
    settle();
    ASSERT_EQ(world.importer.calls.size(), 1u);
    // One check box can stand for more than one kind of record: daily activity asks the importer
    // for both dailyWellness and dailyActivity.
    EXPECT_EQ(world.importer.calls[0].kinds, (QStringList{"dailyWellness", "dailyActivity"}));
    world.importer.progress(0.4);
    settle();
    EXPECT_TRUE(showsText(content, "Importing..."));
    // The start button stays in place with a new text while the import runs, but it is disabled so
    // that a second import cannot be started from it.
    KitButton *running = button(content, "Importing...");
    ASSERT_NE(running, nullptr);
    EXPECT_FALSE(running->isEnabled());

    // "Close" closes the dialog; the import goes on and the page shows its progress.
    button(content, "Close")->click();
    settle();
    EXPECT_EQ(ZavorizDialog::topmost(window.get()), nullptr);
    // Closing the dialog is not the same as stopping. The controller owns the running import, so
    // the page can go on showing its progress without the dialog.
    EXPECT_TRUE(garmin->isImporting());
    EXPECT_NE(page->findChild<QWidget *>(QStringLiteral("importProgress")), nullptr);
    world.importer.succeed({{"dailyActivity", 2}, {"dailyWellness", 1}});
    ASSERT_TRUE(waitUntil([&] { return !garmin->isImporting(); }));
    settle();
    EXPECT_TRUE(buttonTexts(page).contains("Import History"));
    // The importer reported 2 dailyActivity and 1 dailyWellness records, yet the message speaks of
    // 2 daily activity records. The wellness count is neither added nor listed.
    EXPECT_EQ(world.toasts.back().message, "Imported 2 daily activity records");
}

// The check boxes stay under the pointer while the dialog's lines come and go: the red line
// under the kinds and the range picker change the dialog's height below them, not its place.
TEST_F(IntegrationViews, GarminImportDialogKeepsItsCheckBoxesInPlaceAsLinesComeAndGo)
{
    garmin->setHistoryDataPath(QStringLiteral("/exports/garmin.zip"));
    auto *page = new GarminIntegrationInfo(*garmin, [] {});
    auto window = host(page, QSize(1000, 800));
    auto *content = openImportDialog(page, window.get());
    ASSERT_NE(content, nullptr);
    settle();
    // Gives a box's corner in the window's coordinates, so a move of the whole dialog shows up as
    // well as a move inside it. A box that is not found gives (-1, -1).
    const auto placeOf = [&](const char *name) {
        auto *box = content->findChild<ZavorizCheckbox *>(QString::fromLatin1(name));
        return box ? box->mapTo(window.get(), QPoint(0, 0)) : QPoint(-1, -1);
    };
    const QPoint sleep = placeOf("importSleepData");
    for (const char *kind : {"importTrainingSessions", "importDailyActivity", "importHeartRateZones",
                             "importPowerZones", "importSleepData"}) {
        auto *box = content->findChild<ZavorizCheckbox *>(QString::fromLatin1(kind));
        // A click toggles the box, so only those that are on are clicked. Afterwards no kind is
        // selected and the red line has to appear.
        if (box->state()) {
            box->click();
            settle();
        }
    }
    // Proves that the line really came. Without it the next comparison would hold simply because
    // nothing in the dialog had changed.
    ASSERT_TRUE(showsText(content, "Please select at least one data type"));
    EXPECT_EQ(placeOf("importSleepData"), sleep);
    content->findChild<ZavorizCheckbox *>(QStringLiteral("importSleepData"))->click();
    settle();
    ASSERT_FALSE(showsText(content, "Please select at least one data type"));
    EXPECT_EQ(placeOf("importSleepData"), sleep);

    const QPoint allDates = placeOf("importAllDates");
    content->findChild<ZavorizCheckbox *>(QStringLiteral("importAllDates"))->click();
    settle();
    ASSERT_FALSE(content->findChild<ZavorizWidgetTimeRangePicker *>()->isVisible());
    EXPECT_EQ(placeOf("importAllDates"), allDates);
}

// An import reports many times a second: the line and the bar move in place (the dialog is not
// built anew, so a click on it is never lost), "Stop Import" stops it, and its end closes the
// dialog into the notice.
TEST_F(IntegrationViews, GarminImportDialogMovesInPlaceCanBeStoppedAndClosesAtTheEnd)
{
    garmin->setHistoryDataPath(QStringLiteral("/exports/garmin.zip"));
    auto *page = new GarminIntegrationInfo(*garmin, [] {});
    auto window = host(page, QSize(1000, 1400));
    const auto openDialog = [&] { return openImportDialog(page, window.get()); };
    HistoryImportDialog *content = openDialog();
    ASSERT_NE(content, nullptr);
    button(content, "Start Import")->click();
    settle();
    ASSERT_EQ(world.importer.calls.size(), 1u);
    // Kept as a guarded pointer: if a progress report rebuilt the dialog, the button would be
    // deleted and the pointer would turn null.
    const QPointer<KitButton> stop = button(content, "Stop Import");
    ASSERT_FALSE(stop.isNull());

    struct Step {
        double share;
        const char *status;
    };
    for (const Step &step :
         {Step{0.1, "Unpacking the archive: 12.0 MB"}, Step{0.3, "Reading files: 3 of 10 (sleep data)"},
          Step{0.6, "Reading files: 6 of 10 (training sessions)"}}) {
        world.importer.progress(step.share, QString::fromLatin1(step.status));
        settle();
        EXPECT_FALSE(stop.isNull()) << "the dialog was built anew for " << step.status;
        auto *line = content->findChild<QLabel *>(QStringLiteral("importStatus"));
        auto *bar = content->findChild<QProgressBar *>(QStringLiteral("importProgress"));
        ASSERT_NE(line, nullptr);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(line->text(), step.status);
        // The bar counts in thousandths, so a share of 0.3 stands at 300.
        EXPECT_EQ(bar->value(), int(step.share * 1000));
        // The page beside it moves too.
        auto *pageLine = page->findChild<QLabel *>(QStringLiteral("importStatus"));
        ASSERT_NE(pageLine, nullptr);
        EXPECT_EQ(pageLine->text(), step.status);
    }

    stop->click();
    settle();
    // Stopping is a request: the importer has been told once, and the import still counts as
    // running until the importer reports its end. The button shows "Stopping..." in the meantime,
    // and another click on it must not send a second request.
    EXPECT_EQ(world.importer.cancels, 1);
    KitButton *stopping = button(content, "Stopping...");
    ASSERT_NE(stopping, nullptr);
    stopping->click();
    settle();
    EXPECT_EQ(world.importer.cancels, 1);
    // The importer reports a cancelled run as a failure. Since the user asked for it, the notice
    // says "Import Stopped" and has the type for information.
    world.importer.fail("The import was cancelled");
    ASSERT_TRUE(waitUntil([&] { return !garmin->isImporting(); }));
    settle();
    EXPECT_EQ(ZavorizDialog::topmost(window.get()), nullptr);
    EXPECT_EQ(world.toasts.back().title, "Import Stopped");
    EXPECT_EQ(world.toasts.back().type, SnackbarType::Info);

    // A whole import: the dialog closes into the summary.
    content = openDialog();
    ASSERT_NE(content, nullptr);
    button(content, "Start Import")->click();
    settle();
    world.importer.succeed({{"trainingSession", 4}, {"sleepData", 2}});
    ASSERT_TRUE(waitUntil([&] { return !garmin->isImporting(); }));
    settle();
    EXPECT_EQ(ZavorizDialog::topmost(window.get()), nullptr);
    EXPECT_EQ(world.toasts.back().title, "Import Complete");
    // Each kind gives a part of its own in the message, joined by commas: 4 trainingSession and 2
    // sleepData records become the two phrases here.
    EXPECT_EQ(world.toasts.back().message, "Imported 4 training sessions, Imported 2 sleep records");
}

TEST_F(IntegrationViews, PolarImportSourceIsCutWithAnEllipsisBesideItsButton)
{
    auto *page = new PolarIntegrationInfo(*polar, [] {});
    auto window = host(page, QSize(1000, 1000));
    const auto sourceLabel = [&]() -> QLabel * {
        HistoryImportDialog *content = openImportDialog(page, window.get());
        return content ? content->findChild<QLabel *>(QStringLiteral("sourcePath")) : nullptr;
    };
    // Measures the label's text in its own font against the room inside the label. A text that is
    // wider would be cut off at the edge without any sign of it.
    const auto fitsItsLabel = [](QLabel *label) {
        return QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->contentsRect().width();
    };
    QLabel *source = sourceLabel();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(fitsItsLabel(source)) << source->text().toStdString() << " in " << source->width();
    EXPECT_EQ(source->text(), "No directory selected");
    // The dialog has to go before the next one is opened, since the helper opens a new dialog
    // through the page and takes the topmost.
    ZavorizDialog::topmost(window.get())->dismiss();
    settle();

    const QString folder =
        QStringLiteral("/home/athlete/Documents/exports/polar-user-data-export_2024-11-03");
    polar->setHistoryDataPath(folder);
    source = sourceLabel();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(fitsItsLabel(source)) << source->text().toStdString() << " in " << source->width();
    // U+2026 is the single ellipsis character, not three dots. The cut lies in the middle, so both
    // the start of the path and the date at its end stay readable, and the tooltip keeps the whole
    // path.
    EXPECT_TRUE(source->text().contains(QChar(0x2026))) << source->text().toStdString();
    EXPECT_TRUE(source->text().startsWith("/home")) << source->text().toStdString();
    EXPECT_TRUE(source->text().endsWith("11-03")) << source->text().toStdString();
    EXPECT_EQ(source->toolTip(), folder);
}

TEST_F(IntegrationViews, DialogScreenshots)
{
    const auto openImport = [](QWidget *window) {
        button(window, "Import History")->click();
        settle();
    };
    garmin->setHistoryDataPath(QStringLiteral("/home/athlete/Downloads/garmin_export_2024.zip"));
    screenshots(
        "garmin_import", [this] { return new GarminIntegrationInfo(*garmin, [] {}); }, QSize(1000, 1100),
        openImport);
    // Starts the import through the controller, without a dialog, and keeps the result so that its
    // end can be awaited. At a progress of 0.4 it stays running for both pictures.
    auto running = garmin->importHistoricalData();
    world.importer.progress(0.4);
    // The page shows the progress in place of its button; the dialog opens again over it.
    screenshots(
        "garmin_import_running", [this] { return new GarminIntegrationInfo(*garmin, [] {}); },
        QSize(1000, 1100),
        [this](QWidget *window) {
            ASSERT_EQ(button(window, "Import History"), nullptr);
            // While an import runs the page has no "Import History" button to press, so the dialog
            // is opened directly over the window.
            HistoryImportDialog::show(window, *garmin, garminImportDialogTexts());
            settle();
        });
    world.importer.succeed({});
    // The Garmin run is ended and awaited before the Polar pictures, so that no import is left
    // running behind them.
    waitFor(running);
    screenshots(
        "polar_import", [this] { return new PolarIntegrationInfo(*polar, [] {}); }, QSize(1000, 1000),
        openImport);
    screenshots(
        "manual_sync", [this] { return new PolarIntegrationInfo(*polar, [] {}); }, QSize(1000, 1000),
        [this](QWidget *window) {
            // The sync button belongs to the connected state, so the picture waits for the
            // connection and then lets the page show it before the click.
            ASSERT_TRUE(waitUntil([&] { return polar->isConnected(); }));
            settle();
            button(window, "Manual Sync")->click();
            settle();
        });
}
