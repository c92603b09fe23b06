/*
 * Drives the manual-input form controller through whole save attempts and checks which values
 * reach the database and which messages the form shows. A test puts sessions, metrics or a
 * replacement database in place first, because building the controller already runs its start-up
 * loading. It then selects metrics, types values, optionally picks a time or sessions, and saves.
 * Stored values are read back by metric name through the repository function instead of the
 * controller, so a check does not rest on the form's own state.
 */
#include "custom_metrics/custom_metric_add_manual_input_controller.h"

#include "custom_metric_test_support.h"
#include "data/database.h"
#include "custom_metrics/custom_metric_manual_input_repository.h"
#include "custom_metrics/file_custom_metric_repository.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace zavoriz {
namespace {

using testing::manualMetric;
using testing::waitFor;

// Only id, type and start time are filled in; the other session fields keep their defaults.
TrainingSession session(const QString &id, const QString &type, const QDateTime &start)
{
    TrainingSession s;
    s.id = id;
    s.type = type;
    s.startTime = start;
    return s;
}

class ManualInputEntry : public ::testing::Test, protected testing::ManualInputStores {
protected:
    // The clock stands still at 1 May 2024, 18:45:12, so a test that gives no date can expect 1
    // May in the stored row.
    void SetUp() override { services.now = [] { return QDateTime(QDate(2024, 5, 1), QTime(18, 45, 12)); }; }

    // Returns only once the session list has finished loading. The metric list is not waited for,
    // so a test that reads availableMetrics() has to wait for it itself.
    std::unique_ptr<CustomMetricAddManualInputController> makeController()
    {
        auto controller = std::make_unique<CustomMetricAddManualInputController>(services);
        controller->onInit();
        testing::waitUntil([&] { return !controller->sessionsLoading(); });
        return controller;
    }

    // Takes the full stored name, prefix included, such as "custom.weight".
    ManualInputValues stored(const QString &name)
    {
        return waitFor(getCustomMetricManualInputValues(database)({name})).result();
    }

    // Saves the form; true when the done handler ran.
    bool save(CustomMetricAddManualInputController &controller)
    {
        bool done = false;
        QFuture<bool> saved = waitFor(controller.saveMultipleValues([&done] { done = true; }));
        EXPECT_TRUE(saved.isFinished());
        // The handler writes to a local variable by reference, so a successful save is waited on
        // until the handler has run. A refused save ends the wait at once, because its handler is
        // not expected.
        testing::waitUntil([&] { return done || !saved.result(); }, 10000);
        // Handler and result must agree: a form that closes on a refused save would lose the
        // input, and one that stays open after a good save invites a second entry.
        EXPECT_EQ(done, saved.result());
        return done;
    }
};

struct NumberCase {
    const char *name;
    QString text;
    QString message;   // empty: stored
};
class ManualInputNumber : public ManualInputEntry, public ::testing::WithParamInterface<NumberCase> {};

// Runs one typed text through the whole form. An empty expected message means the save closes the
// form and leaves exactly one row; otherwise the form stays open and no row exists.
TEST_P(ManualInputNumber, StoresOnlyDecimalNumbers)
{
    const NumberCase &c = GetParam();
    auto controller = makeController();
    controller->setSelectedMetrics({weight});
    controller->setValueText(weight, c.text);
    const bool closed = save(*controller);
    EXPECT_EQ(controller->errorMessage(), c.message);
    EXPECT_EQ(closed, c.message.isEmpty());
    const ManualInputValues values = stored("custom.weight");
    if (c.message.isEmpty()) {
        ASSERT_EQ(values.size(), 1);
        // The text is stored as typed: "1e3" comes back as "1e3", not as 1000.
        EXPECT_EQ(values[0].value, c.text);
        EXPECT_EQ(values[0].type, "number");
    } else {
        EXPECT_TRUE(values.isEmpty());
        // A refusal shows twice, as the message of the form and on the field that caused it.
        EXPECT_EQ(controller->errorForMetric(weight), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ManualInputNumber,
                         ::testing::Values(NumberCase{"exponent", "1e3", ""}, NumberCase{"decimal", "72.5", ""},
                                           NumberCase{"comma", "12,5", "Please enter a valid number"},
                                           NumberCase{"word", "abc", "Please enter a valid number"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ManualInputEntry, PickedTimeIsStoredWithoutSeconds)
{
    auto controller = makeController();
    controller->setSelectedMetrics({weight});
    // The 45 seconds are passed in on purpose: 7:30:45 must be stored as 7:30:00.
    controller->setPickedTime(7, 30, 45);
    controller->setValueText(weight, "70");
    ASSERT_TRUE(save(*controller));
    const ManualInputValues values = stored("custom.weight");
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[0].datetime, QDateTime(QDate(2024, 5, 1), QTime(7, 30)));
}

TEST_F(ManualInputEntry, UntouchedTimeIsMidnightOfTheSelectedDate)
{
    auto controller = makeController();
    // Only the day of this argument counts. Its 15:20 must not reach the row, since no time was
    // picked, and 9 March must replace the day given by the fixed clock.
    controller->initializeWithDate(QDateTime(QDate(2024, 3, 9), QTime(15, 20)));
    controller->setSelectedMetrics({mood});
    controller->setValueText(mood, "  tired ");
    ASSERT_TRUE(save(*controller));
    const ManualInputValues values = stored("custom.mood");
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[0].datetime, QDateTime(QDate(2024, 3, 9), QTime(0, 0)));
    EXPECT_EQ(values[0].value, "  tired ");   // as typed
    EXPECT_EQ(values[0].type, "text");
}

TEST_F(ManualInputEntry, SessionModeStoresOneValuePerSelectedSession)
{
    // The sessions start at different times and are selected below in the opposite order to this
    // list, so neither start time nor list order can make the checks pass by accident.
    sessions = {session("s1", "running", QDateTime(QDate(2024, 4, 2), QTime(7, 0))),
                session("s2", "cycling", QDateTime(QDate(2024, 4, 1), QTime(17, 5)))};
    auto controller = makeController();
    // Tab index 1 is session mode; the next line confirms the mapping.
    controller->setActiveTab(1);
    EXPECT_EQ(controller->inputMode(), InputMode::Session);
    controller->setSelectedMetrics({weight});
    controller->setValueText(weight, "71");
    controller->selectSession("s2");
    controller->selectSession("s1");
    ASSERT_TRUE(save(*controller));
    ManualInputValues values = stored("custom.weight");
    ASSERT_EQ(values.size(), 2);
    QStringList ids;
    for (const auto &value : values) {
        ids << value.trainingSessionId.value_or(QString());
        // Rows of one save share a single datetime. The sessions began on 2 April at 7:00 and 1
        // April at 17:05, so copying the start times would make this fail.
        EXPECT_EQ(value.datetime, values[0].datetime);
        EXPECT_EQ(value.value, "71");
    }
    // Sorted because the order in which rows are read back is not part of what is checked.
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"s1", "s2"}));
}

TEST_F(ManualInputEntry, SessionModeWithoutSessionStoresNothingAndStaysOpen)
{
    auto controller = makeController();
    controller->setActiveTab(1);
    controller->setSelectedMetrics({weight});
    // The value is valid, so the absent session is the only reason left to refuse.
    controller->setValueText(weight, "71");
    EXPECT_FALSE(save(*controller));
    EXPECT_EQ(controller->errorMessage(), "Please select a session");
    EXPECT_TRUE(stored("custom.weight").isEmpty());
}

TEST_F(ManualInputEntry, MissingValueMarksItsFieldAndStoresNoOtherValue)
{
    auto controller = makeController();
    controller->setSelectedMetrics({weight, mood});
    controller->setValueText(mood, "good");
    EXPECT_FALSE(save(*controller));
    EXPECT_EQ(controller->errorForMetric(weight), "Required");
    EXPECT_EQ(controller->errorForMetric(mood), "");
    // The mood value was valid, yet it must not be written: validation has to cover the whole form
    // before the first row is stored, or a retry would store it twice.
    EXPECT_TRUE(stored("custom.mood").isEmpty());
    // Typing clears the field's error; the next save stores both.
    controller->setValueText(weight, "70.1");
    EXPECT_EQ(controller->errorForMetric(weight), "");
    EXPECT_TRUE(save(*controller));
    // One row, not two, shows that the refused first attempt left nothing behind.
    EXPECT_EQ(stored("custom.mood").size(), 1);
    EXPECT_EQ(stored("custom.weight").size(), 1);
}

// Typing again in a refused field takes back the form's message that repeated its refusal;
// a message about something else (no session chosen) stays.
TEST_F(ManualInputEntry, TypingInARefusedFieldClearsTheMessageAboutIt)
{
    auto controller = makeController();
    controller->setSelectedMetrics({weight});
    controller->setValueText(weight, "12,5");
    EXPECT_FALSE(save(*controller));
    EXPECT_EQ(controller->errorMessage(), "Please enter a valid number");
    controller->setValueText(weight, "12.5");
    EXPECT_EQ(controller->errorForMetric(weight), "");
    EXPECT_EQ(controller->errorMessage(), "");

    // The field now holds the valid "12.5", so this refusal comes from the missing session and
    // belongs to no field.
    controller->setActiveTab(1);
    EXPECT_FALSE(save(*controller));
    EXPECT_EQ(controller->errorMessage(), "Please select a session");
    controller->setValueText(weight, "12");
    EXPECT_EQ(controller->errorMessage(), "Please select a session");
}

TEST_F(ManualInputEntry, NoSelectedMetricIsRefused)
{
    auto controller = makeController();
    EXPECT_FALSE(save(*controller));
    EXPECT_EQ(controller->errorMessage(), "Please select at least one metric");
}

TEST_F(ManualInputEntry, StorageFailureIsReportedAndTheFormStaysOpen)
{
    // A plain file takes the place of a folder, so the database cannot be opened below it and the
    // save meets a real storage error.
    QFile blocker(dir.filePath("not_a_folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Declared before the controller so that it is destroyed after it; services holds only a
    // pointer to it.
    ZavorizDatabase broken(dir.filePath("not_a_folder/inside"));
    services.database = &broken;
    auto controller = makeController();
    controller->setSelectedMetrics({weight});
    controller->setValueText(weight, "70");
    EXPECT_FALSE(save(*controller));
    // Only the start is compared, as the rest is the text of the underlying storage error.
    EXPECT_TRUE(controller->errorMessage().startsWith("Failed to save value: ")) << controller->errorMessage().toStdString();
    // The busy flag has to be reset on the failure path too, otherwise the open form could not be
    // told from one still saving.
    EXPECT_FALSE(controller->isSaving());
}

TEST_F(ManualInputEntry, LoadsMetricsAndSessionsAtStart)
{
    waitFor(repository.saveCustomMetric(weight));
    sessions = {session("s1", "running", QDateTime(QDate(2024, 4, 2), QTime(7, 0)))};
    auto controller = makeController();
    // Metrics load independently of the sessions that makeController waited for, hence this second
    // wait.
    testing::waitUntil([&] { return !controller->availableMetrics().isEmpty(); });
    ASSERT_EQ(controller->availableMetrics().size(), 1);
    EXPECT_EQ(controller->availableMetrics()[0].name, "custom.weight");
    ASSERT_EQ(controller->allSessions().size(), 1u);
    controller->selectSession("s1");
    EXPECT_TRUE(controller->isSessionSelected("s1"));
    controller->unselectSession("s1");
    EXPECT_FALSE(controller->isSessionSelected("s1"));
}

} // namespace
} // namespace zavoriz
