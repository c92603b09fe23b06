// Every page of the main navigation and the two log pages, reached as a person reaches them,
// each showing its real content (screenshots journey_<page>_<size>.png); the Home toolbar after
// the round; the command palette from its hot key.

#include "journeys/journey.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_controller.h"

#include "application_logs/views/application_logs_page.h"
#include "app/commands/command_palette_controller.h"
#include "app/commands/views/command_dialog.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_widget_timerange_picker.h"
#include "common_components/top_bar/views/desktop_window_top_bar.h"
#include "http_logs/views/http_logs_settings_page.h"
#include "app/navigation/views/base_navigation.h"
#include "app/navigation/views/desktop_sidebar_navigation.h"
#include "navigation/views/placeholder_page.h"
#include "navigation/zavoriz_destination.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QVariantAnimation>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

namespace zavoriz::testing {
namespace {

class PagesJourney : public Journey {
protected:
    // Runs "Refresh <name> for time range" from the palette and gives the range dialog it opens.
    ZavorizDialog *openSyncRangeDialog(const QString &displayName)
    {
        press(&window(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        if (!waitUntil([] { return openCommandDialog() != nullptr; }))
            return nullptr;
        CommandDialog *palette = openCommandDialog();
        const QString name = QStringLiteral("Refresh %1 for time range").arg(displayName);
        typeIntoFocus(name);
        auto position = [&] { return shownCommandPosition(*palette, name); };
        if (!waitUntil([&] { return position() >= 0; }))
            return nullptr;
        while (palette->controller().selectedIndex() < position())
            press(palette->searchField(), Qt::Key_Down);
        press(palette->searchField(), Qt::Key_Return);
        const QString title = QStringLiteral("Manual Sync Range - ") + displayName;
        auto rangeDialog = [title] {
            ZavorizDialog *dialog = ZavorizDialog::topmost(nullptr);
            return dialog && dialog->title() == title ? dialog : nullptr;
        };
        if (!waitUntil([&] { return rangeDialog() != nullptr; }))
            return nullptr;
        return rangeDialog();
    }

    void cancelDialog(ZavorizDialog *dialog)
    {
        QAbstractButton *cancel = nullptr;
        for (QAbstractButton *button : dialog->actionButtons())
            if (button->text() == QStringLiteral("Cancel"))
                cancel = button;
        ASSERT_NE(cancel, nullptr);
        QPointer<ZavorizDialog> guard(dialog);
        click(cancel);
        EXPECT_TRUE(waitUntil([&] { return guard.isNull() || ZavorizDialog::topmost(nullptr) != guard; }));
    }
};

int firstNumberIn(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("(\\d+)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

TEST_P(PagesJourney, EveryPageAndTheLogPagesShowTheirContentAndHomeKeepsItsToolbar)
{
    const QList<JourneyPage> pages = everyJourneyPage();
    // On the wide window the sidebar is opened out with its toggle, as a person with room does;
    // the narrow one keeps the icons and their popups.
    if (GetParam().width() >= 1200 && navigation().sidebar()->isCollapsed()) {
        ASSERT_NO_FATAL_FAILURE(click(navigation().sidebar()->toggleButton()));
        ASSERT_TRUE(waitUntil([&] {
            return navigation().sidebar() && !navigation().sidebar()->isCollapsed() &&
                   navigation().sidebar()->width() == DesktopSidebarNavigation::kExpandedWidth;
        }));
    }
    for (const JourneyPage &c : pages) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(showPage(c.page));
        QWidget *page = navigation().currentPage();
        // The real page, not a stand-in for a missing service.
        EXPECT_EQ(qobject_cast<PlaceholderPage *>(page), nullptr);
        if (c.page == HttpLogsPageIndex) {
            // The update check, made shortly after start-up, is in the request log.
            auto *log = qobject_cast<HttpLogsSettingsPage *>(page);
            ASSERT_NE(log, nullptr);
            EXPECT_TRUE(waitUntil([&] {
                log->renderNow();
                return firstNumberIn(log->statisticsText()) >= 1;
            })) << log->statisticsText().toStdString();
            EXPECT_TRUE(log->emptyText().isEmpty()) << log->emptyText().toStdString();
        }
        if (c.page == ApplicationLogsPageIndex) {
            // Today's log, with this run's start-up in it.
            auto *logs = qobject_cast<ApplicationLogsPage *>(page);
            ASSERT_NE(logs, nullptr);
            EXPECT_TRUE(waitUntil([&] { return firstNumberIn(logs->statisticsText()) >= 1; }))
                << logs->statisticsText().toStdString();
            EXPECT_TRUE(logs->emptyText().isEmpty()) << logs->emptyText().toStdString();
        }
        screenshot(QString::fromLatin1(c.name));
    }

    // Home again: the dashboard picker, refresh and edit are all there, at their size.
    ASSERT_NO_FATAL_FAILURE(showPage(HomePageIndex));
    QWidget *controls = navigation().topBar()->dashboardControls();
    EXPECT_TRUE(waitUntil([&] { return controls->isVisible() && controls->size() == controls->sizeHint(); }))
        << controls->width() << "x" << controls->height();
    EXPECT_EQ(shown<QWidget>(controls, QStringLiteral("dashboardDropdown")).size(), 1);
    EXPECT_EQ(shown<QWidget>(controls, QStringLiteral("editDashboardButton")).size(), 1);
    EXPECT_GE(controls->width(), 300);
    screenshot(QStringLiteral("home_again"));
}

// After the top bar's theme button, every page is drawn in the light theme (screenshots
// journey_light_<page>_<size>.png); the button brings the dark one back.
TEST_P(PagesJourney, EveryPageTakesTheLightThemeFromTheTopBar)
{
    ThemeController &theme = app().registry().get<ThemeController>();
    ASSERT_TRUE(theme.isDarkMode());
    ASSERT_NO_FATAL_FAILURE(click(firstShown<QWidget>(navigation().topBar(), QStringLiteral("themeButton"))));
    ASSERT_TRUE(waitUntil([&] { return !theme.isDarkMode(); }));
    for (const auto &[page, name] : everyJourneyPage()) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(showPage(page));
        // The page's background is the light theme's, not the dark one's.
        const QColor background = navigation().currentPage()->grab().toImage().pixelColor(2, 2);
        EXPECT_GT(background.lightness(), 128) << background.name().toStdString();
        screenshot(QStringLiteral("light_") + QString::fromLatin1(name));
    }
    ASSERT_NO_FATAL_FAILURE(click(firstShown<QWidget>(navigation().topBar(), QStringLiteral("themeButton"))));
    EXPECT_TRUE(waitUntil([&] { return theme.isDarkMode(); }));
}

// Ctrl+Shift+P opens the palette and what is typed lands in its search; the import command
// found there opens the file dialog for several files.
TEST_P(PagesJourney, ThePaletteHotKeyTakesTheTypingAndFindsTheImport)
{
    ASSERT_NO_FATAL_FAILURE(press(&window(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier));
    ASSERT_TRUE(waitUntil([] { return openCommandDialog() != nullptr; }));
    CommandDialog *palette = openCommandDialog();
    // It appears over 300 ms, sliding down into its place; typing meanwhile already counts.
    auto *appear = palette->findChild<QVariantAnimation *>(QStringLiteral("paletteAppearance"));
    ASSERT_NE(appear, nullptr);
    EXPECT_EQ(appear->duration(), CommandDialog::appearMs);
    typeIntoFocus(QStringLiteral("import"));
    EXPECT_EQ(palette->searchField()->text(), QStringLiteral("import"));
    ASSERT_TRUE(waitUntil(
        [&] { return !palette->findChild<QVariantAnimation *>(QStringLiteral("paletteAppearance")); }));
    ZavorizDialog *holder = ZavorizDialog::topmost(&window());
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->panel()->graphicsEffect(), nullptr);
    EXPECT_GE(holder->panel()->y(), 0);
    const QString import = QStringLiteral("Import training file (.tcx, .fit)");
    auto position = [&] { return shownCommandPosition(*palette, import); };
    ASSERT_TRUE(waitUntil([&] { return position() > 0; }));
    screenshot(QStringLiteral("palette"));
    const int picksBefore = app().fileDialogs().picks();
    for (int i = 0; i < position(); ++i)
        press(palette->searchField(), Qt::Key_Down);
    EXPECT_EQ(palette->controller().selectedIndex(), position());
    press(palette->searchField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return app().fileDialogs().picks() == picksBefore + 1; }));
    EXPECT_TRUE(app().fileDialogs().lastPickAllowedSeveral());
    EXPECT_EQ(app().fileDialogs().lastPickExtensions(),
              (QStringList{QStringLiteral("tcx"), QStringLiteral("fit")}));
    EXPECT_TRUE(waitUntil([] { return openCommandDialog() == nullptr; }));
}

// "Refresh Polar for time range" asks for the range in a dialog holding the widget time-range
// picker, which shows the last 28 days; "Cancel" closes it and starts nothing.
TEST_P(PagesJourney, TheSyncRangeDialogShowsTheTimeRangePickerOverTheLast28Days)
{
    const QDateTime before = QDateTime::currentDateTime();
    ZavorizDialog *dialog = openSyncRangeDialog(QStringLiteral("Polar"));
    ASSERT_NE(dialog, nullptr);
    auto *picker = dialog->findChild<ZavorizWidgetTimeRangePicker *>();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    ASSERT_TRUE(picker->timeRange().start && picker->timeRange().end);
    EXPECT_EQ(picker->timeRange().start->secsTo(*picker->timeRange().end), 2419200);
    EXPECT_GE(*picker->timeRange().end, before.addSecs(-1));
    screenshot(QStringLiteral("sync_range_dialog"));
    cancelDialog(dialog);
}

// The range dialog is wide enough for the picker's controls on one line, whichever name its
// text ends with: nothing of it hides below the fold of a scrolling body.
TEST_P(PagesJourney, TheSyncRangeDialogShowsItsWholeContentForEveryIntegration)
{
    for (const QString name : {QStringLiteral("Polar"), QStringLiteral("Oura")}) {
        ZavorizDialog *dialog = openSyncRangeDialog(name);
        ASSERT_NE(dialog, nullptr) << name.toStdString();
        auto *picker = dialog->findChild<ZavorizWidgetTimeRangePicker *>();
        ASSERT_NE(picker, nullptr);
        QApplication::processEvents();
        const QList<QWidget *> controls =
            picker->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        int top = -1;
        for (QWidget *control : controls) {
            if (!control->isVisible())
                continue;
            if (top < 0)
                top = control->y();
            EXPECT_EQ(control->y(), top) << name.toStdString() << ": a control wrapped to a second line";
        }
        for (QScrollBar *bar : dialog->findChildren<QScrollBar *>())
            EXPECT_FALSE(bar->isVisible() && bar->orientation() == Qt::Vertical && bar->maximum() > 0)
                << name.toStdString() << ": the dialog's body scrolls";
        ASSERT_NO_FATAL_FAILURE(cancelDialog(dialog));
    }
}

JOURNEY_AT_BOTH_SIZES(PagesJourney);

} // namespace
} // namespace zavoriz::testing
