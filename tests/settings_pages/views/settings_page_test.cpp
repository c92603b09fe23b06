/*
 * Checks the settings page in its desktop form: the storage, backup and date format controls, the
 * log buttons, and how the cards fit when a sidebar narrows the page. A test puts a settings
 * record into storage, lets a controller load it, and only then builds the page on that
 * controller, so the first state shown comes from the stored record. From there it acts on the
 * page's controls and compares the page with the controller's settings. One test swaps the storage
 * for an in-memory repository to count saves, and two replace the global file revealer to record
 * which folder would be opened.
 */
#include "settings_pages/views/settings_page.h"

#include "core/service_registry.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/toast_service.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_card.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "platform/file_revealer.h"
#include "settings_pages/settings_page_controller.h"
#include "settings/storage_fixture.h"
#include "support/test_support.h"

#include "app/await_future.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

namespace zavoriz {
namespace {

using testing::awaitFuture;

class SettingsPageView : public ::testing::Test {
protected:
    // The theme belongs to the application, not to a test, so it is set here and again in
    // TearDown(). The toast service is registered before a controller is built from the registry.
    void SetUp() override
    {
        applyApplicationTheme(false);
        registry.registerNow<ToastService>(std::make_shared<ToastService>());
    }
    void TearDown() override { applyApplicationTheme(false); }
    // Stores the record, loads it and shows the page in a wide window with no account. A clock can
    // be passed in to make texts that depend on the current time predictable.
    void open(const SettingsModel &stored, std::function<QDateTime()> clock = {})
    {
        f.store(stored);
        controller = std::make_unique<SettingsController>(registry, f.environment());
        // An empty function counts as false and leaves the controller with its own clock. A given
        // one is set before the page is built, so the first text already uses it.
        if (clock)
            controller->setClock(std::move(clock));
        awaitFuture(controller->loadAppSettings());
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(1000, 1150);
        auto *layout = new QVBoxLayout(window.get());
        // The null account stands for signed out; the callback counts requests to sign in.
        page = new SettingsPage(*controller, nullptr, [this](QWidget *) { ++signIns; });
        layout->addWidget(page);
        window->show();
        QApplication::processEvents();
    }
    // A desktop window whose page is narrowed by the navigation sidebar.
    void openBesideTheSidebar(const SettingsModel &stored)
    {
        f.store(stored);
        controller = std::make_unique<SettingsController>(registry, f.environment());
        awaitFuture(controller->loadAppSettings());
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(900, 900);
        auto *layout = new QHBoxLayout(window.get());
        auto *sidebar = new QWidget;
        // Of the 900 pixels the sidebar takes 250 and the page gets the rest through its stretch
        // factor, so it has at most 650, less the margins and spacing of the layout.
        sidebar->setFixedWidth(250);
        layout->addWidget(sidebar);
        page = new SettingsPage(*controller, nullptr, [](QWidget *) {});
        layout->addWidget(page, 1);
        window->show();
        QApplication::processEvents();
    }
    // The card a control sits on.
    static QWidget *cardAround(QWidget *control)
    {
        // Climbs from the control's parent until it meets a card. It ends with null when there is
        // none above the control, so callers assert on the result.
        QWidget *card = control->parentWidget();
        while (card && !dynamic_cast<ZavorizCard *>(card))
            card = card->parentWidget();
        return card;
    }
    QLabel *currentLocation() const
    {
        // The label has no accessor on the page and its text depends on the folder, so its tooltip
        // identifies it.
        for (QLabel *label : page->findChildren<QLabel *>())
            if (label->toolTip() == QStringLiteral("Open in file explorer"))
                return label;
        return nullptr;
    }
    void shoot(const QString &name)
    {
        // Ends on the dark theme; TearDown() brings back the light one, so a test that takes
        // further pictures after this has to set the theme itself.
        for (bool dark : {false, true}) {
            applyApplicationTheme(dark);
            refreshKitControls(window.get());
            QApplication::processEvents();
            testing::saveScreenshot(*window, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
        }
    }

    // The controller uses the registry and the environment, and the page in the window uses the
    // controller. Declared in this order they are destroyed from the window backwards.
    testing::StorageFixture f;
    ServiceRegistry registry;
    std::unique_ptr<SettingsController> controller;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    SettingsPage *page = nullptr;
    int signIns = 0;
};

TEST_F(SettingsPageView, SignedOutWithLocalStorage)
{
    open(SettingsModel{});
    // The dropdown shows its formats as a sample date and not as patterns.
    EXPECT_EQ(page->dateFormatDropdown()->shownText(), QStringLiteral("2024-03-21 14:30"));
    EXPECT_TRUE(page->localStorageButton()->isChecked());
    EXPECT_FALSE(page->iCloudDriveButton()->isChecked());
    EXPECT_FALSE(page->isBackupSectionShown());
    EXPECT_FALSE(page->isRestartNoticeShown());
    EXPECT_FALSE(page->isDeleteAccountShown());
    EXPECT_TRUE(page->accountText().contains(QStringLiteral("No user info found")));
    shoot(QStringLiteral("settings_general"));
}

// The request log and the application logs have no menu entry: the page's buttons lead there.
TEST_F(SettingsPageView, TheLogButtonsLeadToTheLogPages)
{
    open(SettingsModel{});
    QStringList shown;
    // The first callback belongs to the request log and the second to the application logs. Both
    // only note that they ran, so no log page is needed here.
    page->setLogPages({[&] { shown << QStringLiteral("request log"); }, [&] { shown << QStringLiteral("application logs"); }});
    ASSERT_NE(page->requestLogButton(), nullptr);
    ASSERT_NE(page->applicationLogsButton(), nullptr);
    EXPECT_TRUE(page->requestLogButton()->isVisible());
    EXPECT_EQ(page->requestLogButton()->text(), QStringLiteral("Request Log"));
    EXPECT_EQ(page->applicationLogsButton()->text(), QStringLiteral("Application Logs"));
    // A simulated mouse click passes through the widget's event handling, unlike click(), so the
    // button has to be shown and enabled to react.
    QTest::mouseClick(page->requestLogButton(), Qt::LeftButton);
    QTest::mouseClick(page->applicationLogsButton(), Qt::LeftButton);
    // The list keeps the order of the calls, so swapped buttons would fail as surely as a dead
    // one.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("request log"), QStringLiteral("application logs")}));
}

TEST_F(SettingsPageView, ICloudDriveShowsTheBackupSectionWithTheLastBackup)
{
    SettingsModel s;
    s.storageLocation = StorageLocation::ICloudDrive;
    s.backupFrequency = ICloudBackupFrequency::Daily;
    // A fixed moment makes the age of the backup exact: 90 seconds before it is one whole minute
    // and a half, shown as "1 minute ago". With the real clock the text would depend on the day of
    // the run.
    const QDateTime now(QDate(2024, 3, 21), QTime(14, 30));
    s.lastICloudBackup = now.addSecs(-90);
    open(s, [now] { return now; });
    EXPECT_TRUE(page->iCloudDriveButton()->isChecked());
    EXPECT_TRUE(page->isBackupSectionShown());
    EXPECT_EQ(page->lastBackupText(), QStringLiteral("Last backup: 1 minute ago"));
    EXPECT_TRUE(page->backupNowButton()->isEnabled());
    shoot(QStringLiteral("settings_general_icloud"));
}

TEST_F(SettingsPageView, ACustomFolderSelectsNoRow)
{
    SettingsModel s;
    s.storageLocation = StorageLocation::Custom;
    s.customDirectoryPath = f.path(QStringLiteral("custom"));
    open(s);
    // A custom folder is neither of the two offered places, so both buttons stay off instead of
    // one being chosen as a fallback.
    EXPECT_FALSE(page->localStorageButton()->isChecked());
    EXPECT_FALSE(page->iCloudDriveButton()->isChecked());
    EXPECT_FALSE(page->isBackupSectionShown());
}

TEST_F(SettingsPageView, ChoosingAFormatStoresIt)
{
    open(SettingsModel{});
    QComboBox *combo = page->dateFormatDropdown()->comboBox();
    ASSERT_NE(combo, nullptr);
    // The entry is found by the sample it shows; the pattern behind it, "dd.MM.yyyy HH:mm", is
    // what the setting has to hold afterwards.
    const int index = combo->findText(QStringLiteral("21.03.2024 14:30"));
    ASSERT_GE(index, 0);
    // activated is the signal for a choice made by the user. Setting the current index from code
    // does not emit it, so it is emitted here by hand.
    emit combo->activated(index);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return controller->settings().dateFormat == QStringLiteral("dd.MM.yyyy HH:mm"); }, 10000));
    EXPECT_EQ(controller->settings().dateFormat, QStringLiteral("dd.MM.yyyy HH:mm"));
    // Emitting the signal does not move the combo box itself, so the new text shows that the
    // dropdown follows the setting.
    EXPECT_EQ(page->dateFormatDropdown()->shownText(), QStringLiteral("21.03.2024 14:30"));
}

TEST_F(SettingsPageView, SwitchingToLocalStorageShowsTheRestartNotice)
{
    SettingsModel s;
    s.storageLocation = StorageLocation::ICloudDrive;
    open(s);
    // The stored location is iCloud, so this click is a real change; a click on the row already
    // selected must show no notice, as a test further down checks.
    page->localStorageButton()->click();
    // The switch may finish after the click has returned, so the notice is waited for before the
    // rest of the page is compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isRestartNoticeShown(); }, 10000));
    EXPECT_TRUE(page->isRestartNoticeShown());
    EXPECT_TRUE(page->localStorageButton()->isChecked());
    EXPECT_FALSE(page->isBackupSectionShown());
}

// Keeps the record in memory and counts the saves.
class CountingSettings final : public AbstractSettingsRepository {
public:
    // Inside the initializer the name stored in std::move() means the parameter, which hides the
    // member of the same name.
    explicit CountingSettings(SettingsModel stored) : stored(std::move(stored)) {}
    // The future is already finished, so a load never has to wait for a file.
    QFuture<SettingsModel> loadSettings() override { return QtFuture::makeReadyFuture(stored); }
    QFuture<void> saveSettings(const SettingsModel &settings) override
    {
        // The saved record replaces the one held here, so a later load returns it, as real storage
        // would.
        stored = settings;
        ++saves;
        return QtFuture::makeReadyFuture();
    }
    SettingsModel stored;
    int saves = 0;
};

// The row is given as a function because the page does not exist yet when the parameters are
// created; the test calls it on the page it has built.
struct SelectedRowCase {
    const char *name;
    StorageLocation location;
    std::function<QRadioButton *(SettingsPage &)> row;
};

class SettingsPageSelectedRow : public SettingsPageView,
                                public ::testing::WithParamInterface<SelectedRowCase> {};

// A click on the row already selected changes nothing: no save, no notice, still selected.
TEST_P(SettingsPageSelectedRow, ClickedAgainChangesNothing)
{
    SettingsModel s;
    s.storageLocation = GetParam().location;
    s.backupFrequency = ICloudBackupFrequency::Daily;
    // The test shares the repository with the controller so that it can read the counter
    // afterwards. This is why the setup of open(), which leaves the controller on its default
    // storage, is written out again here.
    auto repository = std::make_shared<CountingSettings>(s);
    controller = std::make_unique<SettingsController>(registry, f.environment(), repository);
    awaitFuture(controller->loadAppSettings());
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->resize(1000, 1150);
    page = new SettingsPage(*controller, nullptr, [](QWidget *) {});
    (new QVBoxLayout(window.get()))->addWidget(page);
    window->show();
    QApplication::processEvents();
    QRadioButton *row = GetParam().row(*page);
    ASSERT_NE(row, nullptr);
    // The case is about a row already selected. If another one were active, the click would be a
    // real change and the counts below would mean nothing.
    ASSERT_TRUE(row->isChecked());

    row->click();
    QApplication::processEvents();
    // The counter covers the whole life of the controller, so loading the record and building the
    // page must not save either.
    EXPECT_EQ(repository->saves, 0);
    // The JSON text covers the whole record, so a change to a field this test does not name is
    // noticed too.
    EXPECT_EQ(controller->settings().toJson(), s.toJson());
    EXPECT_TRUE(row->isChecked());
    EXPECT_FALSE(page->isRestartNoticeShown());
}

// The frequency row is taken by its index, 3. value() gives null when there is no such button, and
// the test's first checks confirm that it exists and is the one selected for Daily.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsPageSelectedRow,
    ::testing::Values(SelectedRowCase{"local_storage", StorageLocation::DefaultLocation,
                                      [](SettingsPage &p) { return p.localStorageButton(); }},
                      SelectedRowCase{"backup_frequency", StorageLocation::ICloudDrive,
                                      [](SettingsPage &p) { return p.backupFrequencyButtons().value(3); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsPageView, TheDateFormatDropdownFitsItsCardBesideTheSidebar)
{
    openBesideTheSidebar(SettingsModel{});
    QComboBox *combo = page->dateFormatDropdown()->comboBox();
    ASSERT_NE(combo, nullptr);
    QWidget *card = cardAround(combo);
    ASSERT_NE(card, nullptr);
    // The last pixel column of the card, at width - 1, is mapped into the page and must not lie
    // beyond the page's own last column.
    EXPECT_LE(card->mapTo(page, QPoint(card->width() - 1, 0)).x(), page->width() - 1)
        << "the card runs past the page's right edge";
    // The position is taken relative to the card, since the combo box may sit in nested widgets
    // with coordinates of their own.
    const QRect inCard(combo->mapTo(card, QPoint(0, 0)), combo->size());
    // It takes the card's width, with the same margin on both sides.
    EXPECT_NEAR(card->width() - 1 - inCard.right(), inCard.left(), 2);
    testing::saveScreenshot(*window, QStringLiteral("settings_general_narrow_light"));
}

// A deep folder is shown cut in the middle: its card stays on the page, and a click still shows
// the whole folder.
TEST_F(SettingsPageView, ADeepFolderIsCutInTheMiddleAndItsCardStaysOnThePage)
{
    QStringList revealed;
    // The handler is global and replaces the call to the file manager, so nothing opens on the
    // desktop. Returning true reports success to the page.
    FileRevealer::setHandler([&](const QString &path) {
        revealed << path;
        return true;
    });
    SettingsModel s;
    s.storageLocation = StorageLocation::Custom;
    // Six levels of 29 characters each, with the slash, add 174 characters to the path, far more
    // than the narrowed card can show on one line.
    s.customDirectoryPath =
        f.path(QStringLiteral("seasons") + QStringLiteral("/marathon-block-training-2024").repeated(6));
    // The folder is really created, so the page deals with a location that exists.
    ASSERT_TRUE(QDir().mkpath(*s.customDirectoryPath));
    openBesideTheSidebar(s);
    QLabel *location = currentLocation();
    ASSERT_NE(location, nullptr);
    QWidget *card = cardAround(location);
    ASSERT_NE(card, nullptr);
    EXPECT_LE(card->mapTo(page, QPoint(card->width() - 1, 0)).x(), page->width() - 1)
        << "the card runs past the page's right edge";
    // U+2026 is the single ellipsis character, the sign that the text was shortened.
    EXPECT_TRUE(location->text().contains(QChar(0x2026))) << location->text().toStdString();
    EXPECT_LE(location->mapTo(card, QPoint(location->width(), 0)).x(), card->width());
    // The label reacts to a link in its text, so emitting the signal stands in for a click on it.
    emit location->linkActivated(QStringLiteral("open"));
    // The handler refers to a local list, so it has to be removed before the test ends, or a later
    // call would write to a list that is gone.
    FileRevealer::setHandler({});
    // The path passed on is the controller's full one and not the shortened text of the label.
    EXPECT_EQ(revealed, QStringList{controller->currentDirectory()});
    // Only the beginning is compared, which allows the directory in use to lie below the chosen
    // folder.
    EXPECT_TRUE(controller->currentDirectory().startsWith(*s.customDirectoryPath))
        << controller->currentDirectory().toStdString();
    testing::saveScreenshot(*window, QStringLiteral("settings_general_deep_folder_light"));
}

TEST_F(SettingsPageView, ClickingTheCurrentLocationShowsTheFolderInTheFileManager)
{
    QStringList revealed;
    FileRevealer::setHandler([&](const QString &path) {
        revealed << path;
        return true;
    });
    open(SettingsModel{});
    // Without this, an empty directory could equal an empty path reported by the page and the
    // comparison at the end would prove nothing.
    ASSERT_FALSE(controller->currentDirectory().isEmpty());
    QLabel *location = nullptr;
    for (QLabel *label : page->findChildren<QLabel *>())
        if (label->toolTip() == QStringLiteral("Open in file explorer"))
            location = label;
    ASSERT_NE(location, nullptr);
    // Here the window is wide and the location is the default one, so this covers the plain click
    // apart from any shortening.
    emit location->linkActivated(QStringLiteral("open"));
    FileRevealer::setHandler({});
    EXPECT_EQ(revealed, QStringList{controller->currentDirectory()});
}

} // namespace
} // namespace zavoriz
