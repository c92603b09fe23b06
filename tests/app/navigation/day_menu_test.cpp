// The day menu as the application installs it: a click on a day of a progress calendar, then
// "Custom Metric Manual Input" or "Assign Tag", opens the real dialog for that day over the
// window, with the stores of the service registry (a database file and a metrics file in a
// temporary folder). Screenshots day_menu_<dialog>_<light|dark>.png.

#include "app/navigation/views/day_menu_records.h"

#include "core/service_registry.h"
#include "common_components/theme/views/application_theme.h"
#include "home/widgets/calendar/views/progress_calendar.h"
#include "common_components/day_menu_test_support.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_text_field.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/oura_sleep.h"
#include "custom_metrics/custom_metric_manual_input_repository.h"
#include "custom_metrics/custom_metric_test_support.h"
#include "custom_metrics/file_custom_metric_repository.h"
#include "custom_metrics/views/custom_metric_add_manual_input_view.h"
#include "platform/security_scoped_bookmarks.h"
#include "settings/macos_bookmark_service.h"
#include "settings/settings_provider.h"
#include "settings/storage_fixture.h"
#include "support/test_support.h"
#include "tags/assign_tag_controller.h"
#include "tags/views/assign_tag_dialog.h"
#include "tags/views/create_abstract_tag_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace zavoriz {
namespace {

using testing::waitFor;
using testing::waitUntil;

// Reads 07.03.2025 in the pattern SetUp gives the settings and 2025-03-07 in ISO form, so a text
// on the screen shows which of the two formats wrote it.
const QDate kDay(2025, 3, 7);

// The registry and the two day menu hooks belong to the whole process, not to the fixture: SetUp
// fills them with this test's own stores and TearDown empties them again. The tests reach the
// dialogs through choose(), which goes from the calendar cell to the menu entry to the dialog over
// the window.
class DayMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        applyApplicationTheme(false);
        // Starts from an empty registry, so that no service an earlier test registered is found in
        // place of these.
        registry.clear();
        registry.registerNow<ZavorizDatabase>(database);
        registry.registerNow<AbstractCustomMetricRepository>(metrics);
        SettingsModel settings = SettingsModel::defaults();
        settings.dateFormat = QStringLiteral("dd.MM.yyyy");
        registry.registerNow<SettingsNotifier>(
            std::make_shared<SettingsNotifier>(settings, storage.environment(), bookmarks));
        // The metric must be stored before a dialog opens: the manual input test waits for exactly
        // one checkbox. Its id is "custom.weight", its label "weight".
        waitFor(metrics->saveCustomMetric(testing::manualMetric(QStringLiteral("custom.weight"))));
        installDayMenuRecords(*database);
        installDayMenuActions();

        // The window counts as shown and is laid out, so it takes clicks and can be grabbed, but
        // it does not appear on the desktop.
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(1000, 800);
        calendar = new ProgressCalendar(&window);
        calendar->setGeometry(16, 16, 420, 420);
        CalendarConfiguration configuration;
        configuration.calendarType = CalendarType::Monthly;
        // The range runs from the first midnight of March to 23:59 on the 31st, which puts kDay
        // among the calendar's cells for choose() to find.
        calendar->setInputs(
            {CalendarInput{QDateTime(kDay, QTime(0, 0)), 72.5, 70.0}}, configuration,
            {QDateTime(QDate(2025, 3, 1), QTime(0, 0)), QDateTime(QDate(2025, 3, 31), QTime(23, 59))}, {});
        window.show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // A test may end with its dialog open, as the Assign Tag one does. Dialogs can lie over
        // each other, so the topmost is asked for anew after each dismissal until none is left.
        while (ZavorizDialog *open = ZavorizDialog::topmost(&window))
            open->dismiss();
        QApplication::processEvents();
        // Empty values take the process-wide hooks away before the registry and the fixture's
        // database go.
        setDayMenuActions({});
        setDayMenuRecordsHook({});
        registry.clear();
        applyApplicationTheme(false);
    }

    // Clicks the day as a person would and chooses the entry; the dialog it opened.
    ZavorizDialog *choose(const QString &entry)
    {
        // The cell is found by its date and clicked at its centre, so the test does not depend on
        // where the month's layout puts the 7th.
        for (const ProgressCalendar::DayCell &cell : calendar->cells()) {
            if (cell.input.date.date() == kDay)
                QTest::mouseClick(calendar, Qt::LeftButton, {}, cell.rect.center().toPoint());
        }
        // The menu's title is the day in the user's pattern.
        if (!QTest::qWaitFor([&] { return openContextMenu(calendar) != nullptr; }, 10000))
            return nullptr;
        // The entry at index 0 is the title, not a choice. It is read only after the wait above,
        // since the menu need not be open when the click returns.
        EXPECT_EQ(openContextMenu(calendar)->actions().value(0)->text(), QStringLiteral("07.03.2025"));
        if (!testing::chooseMenuEntry(calendar, entry))
            return nullptr;
        // The result of the wait is not looked at: after a timeout topmost() is still null, and
        // the callers assert on that.
        waitUntil([&] { return ZavorizDialog::topmost(&window) != nullptr; }, 10000);
        return ZavorizDialog::topmost(&window);
    }
    void shoot(const QString &name)
    {
        // Events are processed after each change of theme, so that the window is repainted before
        // it is grabbed. An empty result from saveScreenshot fails the test.
        for (const bool dark : {false, true}) {
            applyApplicationTheme(dark);
            QApplication::processEvents();
            EXPECT_FALSE(testing::saveScreenshot(
                             window, QStringLiteral("day_menu_%1_%2").arg(name, dark ? "dark" : "light"))
                             .isEmpty());
        }
        applyApplicationTheme(false);
    }

    // The folder comes first because the database and the metrics repository are built from its
    // path. Members are destroyed in reverse order, so the fixture's own hold on both stores ends
    // before the folder is removed.
    QTemporaryDir dir;
    testing::StorageFixture storage;
    PathBookmarks paths;
    MacOSBookmarkService bookmarks{paths};
    std::shared_ptr<ZavorizDatabase> database = std::make_shared<ZavorizDatabase>(dir.path());
    std::shared_ptr<FileCustomMetricRepository> metrics =
        std::make_shared<FileCustomMetricRepository>(dir.path());
    ServiceRegistry &registry = ServiceRegistry::instance();
    QWidget window;
    ProgressCalendar *calendar = nullptr;
};

TEST_F(DayMenu, ManualInputOpensTheEntryFormForTheDayAndStoresTheValue)
{
    ZavorizDialog *dialog = choose(QStringLiteral("Custom Metric Manual Input"));
    ASSERT_NE(dialog, nullptr);
    auto *content = qobject_cast<AddManualInputDialog *>(dialog->content());
    ASSERT_NE(content, nullptr);
    AddManualInputView *form = content->form();
    // The form fills its list of metrics some time after it opens, so the checkbox is waited for
    // before it is indexed.
    ASSERT_TRUE(waitUntil([&] { return form->metricCheckboxes().size() == 1; }));
    EXPECT_EQ(form->metricCheckboxes()[0]->text(), QStringLiteral("weight"));
    EXPECT_EQ(form->controller().selectedDate().date(), kDay);
    EXPECT_EQ(form->dateButton()->text(), QStringLiteral("2025-03-07"));
    // The form has its full width in a desktop window, room for the session list's rows.
    EXPECT_EQ(dialog->panel()->width(), 700);
    shoot(QStringLiteral("manual_input"));

    QTest::mouseClick(form->metricCheckboxes()[0], Qt::LeftButton);
    // The value field is looked up by the selected metric, so the checkbox has to be clicked
    // first.
    ASSERT_NE(form->valueField(form->controller().selectedMetrics().value(0)), nullptr);
    QTest::keyClicks(form->valueField(form->controller().selectedMetrics()[0])->lineEdit(),
                     QStringLiteral("71.4"));
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    // The closing of the dialog is the sign that the save went through; the database is read only
    // after it.
    ASSERT_TRUE(waitUntil([&] { return ZavorizDialog::topmost(&window) == nullptr; }));
    const ManualInputValues values =
        waitFor(getCustomMetricManualInputValues(*database)({QStringLiteral("custom.weight")})).result();
    ASSERT_EQ(values.size(), 1);
    // The value comes back as the text that was typed, and its time is the midnight of the clicked
    // day, not the moment of the entry.
    EXPECT_EQ(values[0].value, QStringLiteral("71.4"));
    EXPECT_EQ(values[0].datetime, QDateTime(kDay, QTime(0, 0)));
}

TEST_F(DayMenu, AssignTagOpensTheTagAssignmentForTheDay)
{
    ZavorizDialog *dialog = choose(QStringLiteral("Assign Tag"));
    ASSERT_NE(dialog, nullptr);
    auto *view = qobject_cast<AssignTagView *>(dialog->content());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->controller().title(), QStringLiteral("Assign Tag To Date"));
    EXPECT_EQ(view->controller().state().date.date(), kDay);
    ASSERT_NE(view->dateButton(), nullptr);
    EXPECT_EQ(view->dateButton()->text(), QStringLiteral("07.03.2025")); // the user's pattern
    shoot(QStringLiteral("assign_tag"));
}

// The day offers its main sleep: the night that ended on it, not a nap of the afternoon nor the
// night that began that evening and ended the next morning.
TEST_F(DayMenu, OffersTheMainSleepThatEndedOnTheDay)
{
    // Stores one sleep and waits for the insert, so that the three rows are in the table before
    // the records are loaded.
    const auto store = [&](const char *id, const char *type, const QDate &day, const QDateTime &start,
                           const QDateTime &end) {
        OuraSleep row;
        row.id = QString::fromLatin1(id);
        row.type = QString::fromLatin1(type);
        row.day = day.toString(Qt::ISODate);
        row.bedtimeStart = start;
        row.bedtimeEnd = end;
        waitFor(insertRow(*database, ouraSleepsTable(), row));
    };
    // The night runs from 23:00 on the 6th to 07:00 on the 7th, the nap from 14:00 to 14:40 on the
    // 7th, and the next night from 23:00 on the 7th to 07:00 on the 8th. All three touch the 7th,
    // but only the first is its main sleep.
    store("night", "long_sleep", kDay, QDateTime(kDay.addDays(-1), QTime(23, 0)),
          QDateTime(kDay, QTime(7, 0)));
    store("nap", "sleep", kDay, QDateTime(kDay, QTime(14, 0)), QDateTime(kDay, QTime(14, 40)));
    store("next", "long_sleep", kDay.addDays(1), QDateTime(kDay, QTime(23, 0)),
          QDateTime(kDay.addDays(1), QTime(7, 0)));

    // No database is passed: the loader works through what installDayMenuRecords put in place in
    // SetUp.
    const DayMenuRecords records = waitFor(loadDayMenuRecords(kDay)).result();
    ASSERT_EQ(records.sleeps.size(), 1);
    EXPECT_EQ(records.sleeps[0].integration, QStringLiteral("oura"));
    EXPECT_EQ(records.sleeps[0].date.date(), kDay);
    // The night left out for the 7th is the one found for the 8th, so it was passed over by its
    // day and not lost.
    EXPECT_EQ(waitFor(loadDayMenuRecords(kDay.addDays(1))).result().sleeps.size(), 1);
}

} // namespace
} // namespace zavoriz
