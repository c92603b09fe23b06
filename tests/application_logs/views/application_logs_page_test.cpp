/*
 * Drives the logs page as a user would, over a provider that reads day files from a temporary
 * directory. SetUp writes five lines into the file of the provider's selected day, and openPage
 * shows the page and waits until they are loaded. The tests then type, click or add lines to files
 * and read the result from the page, its list, its dialog or the provider. Loading, the date
 * picker and the folder opener answer through the event loop, so they are awaited with a limit of
 * 10 seconds. A second fixture covers the page without entries.
 */
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "application_logs/application_log_provider.h"
#include "application_logs/views/application_logs_page.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_text_field.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

namespace zavoriz {
namespace {

// The parameter is true for the dark theme and false for the light one.
class LogsPage : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        loadApplicationFonts();
        applyApplicationTheme(GetParam());
        QDir(dir.path()).mkpath(QStringLiteral("logs"));
        // The file of the day the provider shows (it picked the day when it was made).
        QFile file(QDir(dir.path()).filePath(QStringLiteral("logs/") + LogManager::logFileName(provider.selectedDate())));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The lines are dated 2024-05-01 although the file bears the selected day: the file name
        // alone decides which day they belong to. The last line has no time or level and is read
        // as an Info entry.
        file.write("2024-05-01T07:00:00.000 INFO startup Zavoriz starting; application directory /home/a/Documents/zavoriz\n"
                   "2024-05-01T07:00:00.050 DEBUG database Opened dev-zavoriz.sqlite at schema version 22\n"
                   "2024-05-01T07:00:05.120 WARNING sync Garmin answered 429; retrying in 30 s\n"
                   "2024-05-01T07:00:05.300 ERROR update The update check failed; the next one runs as scheduled: "
                   "GET https://api.example/downloads failed: Host not found\n"
                   "a line from a library\n");
    }
    // The page in a shown window of 1000 x 800, once it has read the five lines of the day.
    ApplicationLogsPage *openPage(QWidget &host)
    {
        // Lets the window be laid out and painted as if visible without putting it on the screen.
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(1000, 800);
        auto *page = new ApplicationLogsPage(provider, &host);
        page->resize(host.size());
        host.show();
        // EXPECT rather than ASSERT, which would need a function returning void.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !provider.isLoading() && provider.logs().size() == 5; }, 10000));
        return page;
    }

    // Declared before provider, so the folder is there when the provider is built and is removed
    // only after the provider is gone.
    QTemporaryDir dir;
    ApplicationLogProvider provider{[this] {
        QPromise<QString> promise;
        promise.start();
        promise.addResult(dir.path());
        promise.finish();
        return promise.future();
    }};
};

TEST_P(LogsPage, ShowsTheDayNewestFirstWithCountsAndFilters)
{
    QWidget host;
    ApplicationLogsPage *page = openPage(host);
    QStringList opened;
    // Takes the place of the page's own opener and only notes the path; returning true reports
    // that the folder was shown.
    page->setFolderOpener([&](const QString &path) {
        opened << path;
        return true;
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(page->listView()->model()->rowCount(), 5);
    // The DEBUG line counts only in the total: 1 error, 1 warning and 2 Info entries, one of them
    // the line from a library, add up to 4 of the 5.
    EXPECT_EQ(page->statisticsText(), QStringLiteral("Total 5 · Errors 1 · Warnings 1 · Info 2"));
    testing::saveScreenshot(host, QStringLiteral("shell_logs_") + (GetParam() ? QStringLiteral("dark") : QStringLiteral("light")));

    QTest::keyClicks(page->messageField()->lineEdit(), QStringLiteral("nothing like it"));
    EXPECT_EQ(provider.messageFilter(), QStringLiteral("nothing like it"));
    EXPECT_EQ(page->emptyText(), QStringLiteral("No logs match the current filters"));

    page->openLogsFolder();
    // The path arrives through the event loop, and the list must not be empty when first is called
    // on it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 10000));
    EXPECT_EQ(opened.first(), QDir(dir.path()).filePath(QStringLiteral("logs")));
}

// Each entry is a card of its own: its border stands out from the page's card it lies on.
TEST_P(LogsPage, EachEntryCardHasAVisibleBorder)
{
    QWidget host;
    ApplicationLogsPage *page = openPage(host);
    QCoreApplication::processEvents();
    QListView *list = page->listView();
    const QRect first = list->visualRect(list->model()->index(0, 0));
    ASSERT_FALSE(first.isEmpty());
    // The viewport is grabbed because visualRect gives positions in viewport coordinates.
    const QImage image = list->viewport()->grab().toImage();
    const int x = first.center().x();
    const QColor border = image.pixelColor(x, first.top());
    const QColor inside = image.pixelColor(x, first.top() + 6);
    // Lightness runs from 0 to 255; a border in the card's own colour would give a difference of
    // 0.
    EXPECT_GE(std::abs(border.lightness() - inside.lightness()), 12)
        << border.name().toStdString() << " on " << inside.name().toStdString();
}

// A message with a word wider than the card (a JSON text, a long address) wraps within the word:
// its card grows by the lines it takes instead of cutting the message off at the right.
TEST_P(LogsPage, AWordWiderThanTheCardWrapsWithinIt)
{
    QWidget host;
    ApplicationLogsPage *page = openPage(host);
    QFile file(QDir(dir.path())
                   .filePath(QStringLiteral("logs/") + LogManager::logFileName(provider.selectedDate())));
    ASSERT_TRUE(file.open(QIODevice::Append));
    // The braces hold one word without a space: the repeated part has 25 characters, so 1 + 20 x
    // 25 + 19 makes 520, more than a card in a window 1000 pixels wide can hold on one line.
    file.write("2024-05-01T07:10:00.000 DEBUG calendar updateWidget: {" +
               QByteArray("\"showWeekDayLabels\":true,").repeated(20) + "\"isVertical\":false}\n");
    file.write("2024-05-01T07:10:01.000 DEBUG calendar updateWidget: {}\n");
    file.close();
    provider.refreshLogs();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !provider.isLoading() && provider.logs().size() == 7; }, 10000));
    QCoreApplication::processEvents();
    QListView *list = page->listView();
    // The line appended last is the newest and takes row 0, the long one before it row 1.
    const int shortCard = list->visualRect(list->model()->index(0, 0)).height();
    const int longCard = list->visualRect(list->model()->index(1, 0)).height();
    const int line = QFontMetrics(textFont(TextStyle::MediumBody)).lineSpacing();
    // The two entries have the same level and tag, so the extra height comes from the message: at
    // least 3 further text lines, hence 4 or more in all.
    EXPECT_GE(longCard, shortCard + 3 * line) << longCard << " against " << shortCard;
}

// Lines written while the page was away show when it is opened again.
TEST_P(LogsPage, OpeningThePageAgainReadsTheLinesWrittenMeanwhile)
{
    QWidget host;
    ApplicationLogsPage *page = openPage(host);
    page->hide(); // another page of the main window is shown
    QFile file(QDir(dir.path())
                   .filePath(QStringLiteral("logs/") + LogManager::logFileName(provider.selectedDate())));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("2024-05-01T07:10:00.000 INFO sync Garmin sync finished\n");
    file.close();
    // Nothing else asks for a refresh here, so showing the page has to raise the entries from 5 to
    // 6.
    page->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !provider.isLoading() && provider.logs().size() == 6; }, 10000))
        << provider.logs().size() << " entries";
}

TEST_P(LogsPage, AFolderThatCannotBeShownGivesAnErrorToast)
{
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(1000, 800);
    auto *page = new ApplicationLogsPage(provider, &host);
    page->setFolderOpener([](const QString &) { return false; });
    host.show();
    page->openLogsFolder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ZavorizToaster::of(page)->isShowingToast(); }, 10000));
    EXPECT_EQ(ZavorizToaster::of(page)->title(), QStringLiteral("Error"));
    EXPECT_TRUE(ZavorizToaster::of(page)->description().startsWith(QStringLiteral("Could not open logs folder: ")));
}

// The picker offers only the days that have a log file: the others are dimmed, a click on one
// leaves the selection where it was, and a day with a file becomes the page's day.
TEST_P(LogsPage, TheDatePickerOffersOnlyDaysWithALogFile)
{
    QWidget host;
    ApplicationLogsPage *page = openPage(host);
    const QDate today = provider.selectedDate();
    const QDate withFile = today.addDays(-3);
    // Lies between the day with a file and today, so the calendar's range cannot exclude it; the
    // dimmed format and the reset of the selection have to.
    const QDate withoutFile = today.addDays(-2);
    QFile older(QDir(dir.path()).filePath(QStringLiteral("logs/") + LogManager::logFileName(withFile)));
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("2024-04-28T07:00:00.000 INFO startup Zavoriz starting\n");
    older.close();
    page->openDatePicker();
    ZavorizDialog *dialog = nullptr;
    // The dialog opens through the event loop, so the search is repeated until one is found.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = ZavorizDialog::topmost(page)) != nullptr; }, 10000));
    auto *calendar = dialog->findChild<QCalendarWidget *>(QStringLiteral("datePicker"));
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), today);
    EXPECT_EQ(calendar->minimumDate(), withFile);
    EXPECT_NE(calendar->dateTextFormat(withoutFile).foreground(),
              calendar->dateTextFormat(withFile).foreground());
    EXPECT_EQ(calendar->dateTextFormat(withFile).fontWeight(), QFont::Bold);
    EXPECT_NE(calendar->dateTextFormat(withoutFile).fontWeight(), QFont::Bold);
    // A theme switch while the picker is open dims the days in the new theme's colours.
    for (const bool dark : {!GetParam(), GetParam()}) {
        // The first pass switches to the other theme and the second back, so the day formats have
        // to follow two changes, and the test goes on in the theme it began with.
        applyApplicationTheme(dark);
        QCoreApplication::processEvents();
        EXPECT_EQ(calendar->dateTextFormat(withoutFile).foreground().color(),
                  withOpacity(currentTheme().onSurface, 0.6));
    }

    // Setting the date from code changes the selection as a click would; the picker itself has to
    // put it back to today.
    calendar->setSelectedDate(withoutFile);
    EXPECT_EQ(calendar->selectedDate(), today);
    calendar->setSelectedDate(withFile);
    EXPECT_EQ(calendar->selectedDate(), withFile);
    QAbstractButton *ok = nullptr;
    for (QAbstractButton *b : dialog->actionButtons())
        if (b->text() == QStringLiteral("OK"))
            ok = b;
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return provider.selectedDate() == withFile && !provider.isLoading(); }, 10000));
    EXPECT_EQ(provider.logs().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Themes, LogsPage, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? std::string("dark") : std::string("light"); });

// In place of the list the page shows a sign above its text: the empty-list glyph for a day
// without entries, the error glyph when the logs could not be loaded.
struct EmptyCase {
    const char *name;
    // With false the provider gets QString() as its folder, and the load is expected to fail.
    bool directoryKnown;
    // Both glyphs lie in Unicode's private use area, so only a font made for them has their
    // shapes; the inFont check at the end of the test covers that.
    char16_t glyph;
    const char *textStart;
};
class LogsPageEmpty : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(LogsPageEmpty, ShowsItsGlyphAboveTheText)
{
    const EmptyCase &c = GetParam();
    loadApplicationFonts();
    applyApplicationTheme(false);
    QTemporaryDir dir;
    const QString directory = c.directoryKnown ? dir.path() : QString();
    ApplicationLogProvider provider{[directory] {
        QPromise<QString> promise;
        promise.start();
        promise.addResult(directory);
        promise.finish();
        return promise.future();
    }};
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(1000, 800);
    auto *page = new ApplicationLogsPage(provider, &host);
    page->resize(host.size());
    // The page loads the day once it is shown.
    bool started = false;
    bool loaded = false;
    // Connected before the page is shown, since showing starts the load. isLoading is false before
    // the load too, so started remembers that a loading state has been seen, and only a later
    // change with isLoading false ends the wait.
    QObject::connect(&provider, &ApplicationLogProvider::changed, page, [&] {
        started = started || provider.isLoading();
        loaded = started && !provider.isLoading();
    });
    host.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->emptyText().startsWith(QString::fromLatin1(c.textStart))) << page->emptyText().toStdString();
    const QString glyph(outlineIcon(c.glyph));
    const QLabel *sign = nullptr;
    const QLabel *words = nullptr;
    // Hidden labels are passed over, as one could hold the same text without being seen.
    for (const QLabel *label : page->findChildren<QLabel *>()) {
        if (!label->isVisible())
            continue;
        if (label->text() == glyph)
            sign = label;
        if (label->text() == page->emptyText())
            words = label;
    }
    ASSERT_NE(sign, nullptr) << "no glyph shown";
    ASSERT_NE(words, nullptr);
    // Both positions are mapped to the page because the labels may have different parents.
    EXPECT_LT(sign->mapTo(page, QPoint(0, 0)).y(), words->mapTo(page, QPoint(0, 0)).y());
    EXPECT_TRUE(QFontMetrics(sign->font()).inFont(glyph.at(0)));
    testing::saveScreenshot(host, QStringLiteral("shell_logs_%1_light").arg(QString::fromLatin1(c.name)));
}

INSTANTIATE_TEST_SUITE_P(States, LogsPageEmpty,
                         ::testing::Values(EmptyCase{"no_file", true, 0xE0D0, "No logs found for this date"},
                                           EmptyCase{"load_failed", false, 0xE07A, "Failed to load logs: "}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace zavoriz
