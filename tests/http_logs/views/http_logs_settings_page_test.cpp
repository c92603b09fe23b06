/*
 * Checks the settings page that lists logged HTTP requests. Entries go into a RequestLogProvider
 * and filters into an HttpLogsController, and the tests read the result from the page's list
 * model, statistics line and empty text. The page draws changes with a delay, so a test that adds
 * entries or sets filters forces the drawing with renderNow() or waits for it. The last two tests
 * need no page and check the method colours and the controller's handling of unknown filter
 * values.
 */
#include "http_logs/views/http_logs_settings_page.h"

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_text_field.h"
#include "http_logs/http_logs_controller.h"
#include "http_logs/request_log_provider.h"
#include "http_logs/views/http_log_list_model.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <memory>

namespace zavoriz {
namespace {

HttpRequestLog request(const QString &id, const QString &method, const QString &url, std::optional<int> status,
                       std::optional<qint64> time = {}, std::optional<QString> error = {})
{
    HttpRequestLog entry;
    entry.id = id;
    entry.method = method;
    entry.url = url;
    entry.statusCode = status;
    // A fixed time keeps the saved screenshots from differing between runs.
    entry.timestamp = QDateTime(QDate(2024, 5, 1), QTime(9, 30, 12, 345));
    entry.responseTime = time;
    entry.errorMessage = error;
    // A status or an error means the request has ended; with neither it is still running.
    entry.isComplete = status.has_value() || error.has_value();
    return entry;
}

class HttpLogsPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        applyApplicationTheme(false);
        // The window is laid out and can be captured without appearing on the screen.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(900, 700);
        auto *layout = new QVBoxLayout(window.get());
        // Adding the page to the layout makes the window its parent and owner, so `page` is a
        // plain pointer that must not be deleted.
        page = new HttpLogsSettingsPage(log, controller);
        layout->addWidget(page);
        window->show();
    }
    // Two successes (200 and 204), two errors (409 and a host not found) and one request still
    // running. The addresses differ in the case and ending of "user" for the address filter.
    void fill()
    {
        log.addLog(request("1", "GET", "https://api.zavoriz.app/api/users/me", 200, 120));
        log.addLog(request("2", "POST", "https://api.zavoriz.app/api/user", 409, 80));
        log.addLog(request("3", "GET", "https://api.zavoriz.app/downloads", std::nullopt, std::nullopt,
                           QStringLiteral("Host api.zavoriz.app not found")));
        log.addLog(request("4", "PATCH", "https://api.zavoriz.app/api/Users/settings", 204, 40));
        log.addLog(request("5", "GET", "https://api.zavoriz.app/api/oura/proxy/v2/usercollection/sleep", std::nullopt));
        page->renderNow();
    }
    // Read from the list model, so it gives the rows as last drawn, not the log's current
    // contents.
    QStringList shownIds() const
    {
        QStringList ids;
        for (int row = 0; row < page->model()->rowCount(); ++row)
            ids << page->model()->entry(row).id;
        return ids;
    }

    // The log and the controller come before the window, so they are destroyed after it and
    // outlive the page that uses them.
    RequestLogProvider log;
    HttpLogsController controller;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    HttpLogsSettingsPage *page = nullptr;
};

TEST_F(HttpLogsPage, EmptyLogSaysSoWithZeroCountsAndClearAllDisabled)
{
    EXPECT_EQ(page->emptyText(), QStringLiteral("No HTTP requests logged yet"));
    EXPECT_EQ(page->statisticsText(), QStringLiteral("Total 0 · Success 0 · Errors 0 · Avg Time 0ms"));
    EXPECT_FALSE(page->clearButton()->isEnabled());
    testing::saveScreenshot(*window, QStringLiteral("settings_http_logs_empty_light"));
}

TEST_F(HttpLogsPage, NewestFirstWithCountsOfTheWholeLog)
{
    fill();
    EXPECT_EQ(shownIds(), (QStringList{"5", "4", "3", "2", "1"}));
    // The average is (120 + 80 + 40) / 3 = 80; the failed and the running request have no time and
    // do not enter it.
    EXPECT_EQ(page->statisticsText(), QStringLiteral("Total 5 · Success 2 · Errors 2 · Avg Time 80ms"));
    EXPECT_TRUE(page->clearButton()->isEnabled());
    EXPECT_TRUE(page->emptyText().isEmpty());
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        // The controls are refreshed after the theme changes, and pending events are handled
        // before the picture is taken, so that it shows the new colours.
        refreshKitControls(window.get());
        QApplication::processEvents();
        testing::saveScreenshot(*window, dark ? QStringLiteral("settings_http_logs_dark") : QStringLiteral("settings_http_logs_light"));
    }
    // The theme belongs to the whole application, so the light one is put back.
    applyApplicationTheme(false);
}

// "all" and an empty address leave a filter open; `shown` lists the expected ids from newest to
// oldest.
struct FilterCase {
    const char *name;
    const char *status;
    const char *method;
    const char *address;
    QStringList shown;
};
class HttpLogsFilters : public HttpLogsPage, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(HttpLogsFilters, ListTheMatchingRequestsWhileTheCountsStayWhole)
{
    const FilterCase &c = GetParam();
    fill();
    controller.setStatusFilter(QString::fromLatin1(c.status));
    controller.setMethodFilter(QString::fromLatin1(c.method));
    page->addressField()->setText(QString::fromLatin1(c.address));
    page->renderNow();
    EXPECT_EQ(shownIds(), c.shown);
    // The same text as without filters: the statistics describe the log, not the rows shown.
    EXPECT_EQ(page->statisticsText(), QStringLiteral("Total 5 · Success 2 · Errors 2 · Avg Time 80ms"));
    // An empty list has its own text here, different from the one for an empty log.
    EXPECT_EQ(page->emptyText(), c.shown.isEmpty() ? QStringLiteral("No requests match the current filters") : QString());
}

// "USERS" finds "/api/users/me" and "/api/Users/settings", but neither "/api/user" nor
// "usercollection", which lack the s after "user". In the combined case success leaves 4 and 1,
// and GET then drops 4, a PATCH.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpLogsFilters,
    ::testing::Values(FilterCase{"all", "all", "all", "", {"5", "4", "3", "2", "1"}},
                      // 4xx and failed requests without a status; a running one is neither.
                      FilterCase{"errors", "errors", "all", "", {"3", "2"}},
                      FilterCase{"success", "success", "all", "", {"4", "1"}},
                      FilterCase{"delete_none", "all", "DELETE", "", {}},
                      FilterCase{"get", "all", "GET", "", {"5", "3", "1"}},
                      FilterCase{"address_any_case", "all", "all", "USERS", {"4", "1"}},
                      FilterCase{"combined", "success", "GET", "users", {"1"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HttpLogsPage, DropdownsSetTheControllersFilters)
{
    fill();
    QComboBox *status = page->statusDropdown()->comboBox();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->itemText(0), QStringLiteral("All Status"));
    EXPECT_EQ(status->itemText(2), QStringLiteral("Errors Only"));
    status->setCurrentIndex(2);
    // QComboBox emits activated only when a user chooses an item, so the test emits it after
    // setting the index.
    emit status->activated(2);
    EXPECT_EQ(controller.statusFilter(), QStringLiteral("errors"));
    QComboBox *method = page->methodDropdown()->comboBox();
    EXPECT_EQ(method->itemText(0), QStringLiteral("All Methods"));
    EXPECT_EQ(method->count(), 5); // PATCH is not offered
    method->setCurrentIndex(1);
    emit method->activated(1);
    EXPECT_EQ(controller.methodFilter(), QStringLiteral("GET"));
    page->renderNow();
    // GET alone would show 5, 3 and 1, and errors alone 3 and 2; only 3 is in both.
    EXPECT_EQ(shownIds(), QStringList{"3"});
}

TEST_F(HttpLogsPage, ABurstOfRequestsIsDrawnOnceAndClearAllEmptiesAtOnce)
{
    // The model is reset once for each drawing, so counting resets counts drawings.
    QSignalSpy resets(page->model(), &QAbstractItemModel::modelReset);
    for (int i = 0; i < 50; ++i)
        log.addLog(request(QString::number(i), "GET", "https://api.zavoriz.app/x", 200, 10));
    // Adding entries has only scheduled a drawing; none can run before the event loop does.
    EXPECT_TRUE(page->hasPendingRender());
    ASSERT_TRUE(resets.wait(10000));
    // Gives a second drawing the chance to happen, so that the count of 1 below would reveal it.
    QApplication::processEvents();
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(page->model()->rowCount(), 50);

    page->clearButton()->click();
    page->renderNow();
    EXPECT_EQ(page->model()->rowCount(), 0);
    EXPECT_EQ(page->emptyText(), QStringLiteral("No HTTP requests logged yet"));
    EXPECT_EQ(page->statisticsText(), QStringLiteral("Total 0 · Success 0 · Errors 0 · Avg Time 0ms"));
}

TEST(HttpLogsMethodColor, PatchIsPurpleAndUnknownGrey)
{
    // Method names are matched in any case, and one without a colour of its own, such as OPTIONS,
    // gets grey.
    EXPECT_EQ(httpMethodColor(QStringLiteral("patch")), QColor(0x9C, 0x27, 0xB0));
    EXPECT_EQ(httpMethodColor(QStringLiteral("GET")), QColor(0x21, 0x96, 0xF3));
    EXPECT_EQ(httpMethodColor(QStringLiteral("delete")), QColor(0xF4, 0x43, 0x36));
    EXPECT_EQ(httpMethodColor(QStringLiteral("OPTIONS")), QColor(0x9E, 0x9E, 0x9E));
}

TEST(HttpLogsControllerFilters, UnknownFilterValuesAreIgnored)
{
    HttpLogsController controller;
    QSignalSpy changed(&controller, &HttpLogsController::statusFilterChanged);
    controller.setStatusFilter(QStringLiteral("bogus"));
    // PATCH has a colour but is not among the methods offered as a filter, so it is refused like a
    // made-up value.
    controller.setMethodFilter(QStringLiteral("PATCH"));
    EXPECT_EQ(controller.statusFilter(), QStringLiteral("all"));
    EXPECT_EQ(controller.methodFilter(), QStringLiteral("all"));
    // A refused value leaves the filter as it was and emits no change signal.
    EXPECT_EQ(changed.size(), 0);
}

} // namespace
} // namespace zavoriz
