/*
 * Drives the manual-input form with simulated clicks and keystrokes and checks what it shows, what
 * ends up in the database and when it asks to close. The fixture stores two manual metrics and one
 * formula metric, then open() places a dialog in a window kept off the screen and waits for its
 * checkboxes to load. Tests act on the form inside that dialog and learn about closing from the
 * fixture's counter. A test that needs sessions fills the shared session list before it calls
 * open(). One test builds the view directly on a controller of its own and therefore also deletes
 * it.
 */
#include "custom_metrics/views/custom_metric_add_manual_input_view.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_text_field.h"
#include "data/database.h"
#include "custom_metrics/custom_metric_manual_input_repository.h"
#include "custom_metrics/custom_metric_test_support.h"
#include "custom_metrics/file_custom_metric_repository.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cstdlib>
#include <memory>

namespace zavoriz {
namespace {

using testing::manualMetric;
using testing::waitFor;
using testing::waitUntil;

// Pixels of the image within a small distance of the colour (anti-aliased edges excluded).
int pixelsNear(const QImage &image, const QColor &colour)
{
    // A pixel counts only when all three channels are within 12 of the target. For a target red of
    // 100, reds from 88 to 112 pass, and green and blue must pass in the same way.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= 12 && std::abs(c.green() - colour.green()) <= 12
                && std::abs(c.blue() - colour.blue()) <= 12)
                ++count;
        }
    return count;
}

class ManualInputForm : public ::testing::Test, protected testing::ManualInputStores {
protected:
    // The formula metric is stored so that the tests can prove it is left out: three metrics are
    // saved, but the form must offer only two.
    void SetUp() override
    {
        applyApplicationTheme(false);
        waitFor(repository.saveCustomMetric(weight));
        waitFor(repository.saveCustomMetric(mood));
        waitFor(repository.saveCustomMetric(testing::formulaMetric("custom.load", "a * b")));
        // Qt treats the window as shown, so layouts run and isVisible() works, while nothing
        // appears on the screen.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(700, 640);
        new QVBoxLayout(window.get());
    }
    void TearDown() override { applyApplicationTheme(false); }

    // The window's layout makes the dialog a child of the window, so the returned pointer stays
    // valid as long as the window does and callers must not delete it. The wait expects exactly
    // two checkboxes, which ties this helper to the two manual metrics saved in SetUp().
    AddManualInputDialog *open(const QDateTime &date)
    {
        auto *dialog = new AddManualInputDialog(date, services);
        QObject::connect(dialog, &AddManualInputDialog::closeRequested, [this] { ++closed; });
        window->layout()->addWidget(dialog);
        window->show();
        waitUntil([&] { return dialog->form()->metricCheckboxes().size() == 2; });
        return dialog;
    }

    // Members of this class are destroyed before the base class that holds the stores, so the
    // dialogs in the window go before the services they were given.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    int closed = 0;
};

TEST_F(ManualInputForm, OffersManualInputMetricsWithoutPrefix)
{
    AddManualInputView *form = open(QDateTime(QDate(2024, 5, 1), QTime(12, 0)))->form();
    QStringList labels;
    for (ZavorizCheckbox *box : form->metricCheckboxes())
        labels << box->text();
    // The metric stored as "custom.weight" is offered as "weight", and the formula metric
    // "custom.load" does not appear.
    EXPECT_EQ(labels, (QStringList{"weight", "mood"}));
    EXPECT_EQ(form->dateButton()->text(), "2024-05-01");
    // Only the date of the value passed to open() is taken over: noon goes in, and the time field
    // still starts at 00:00:00.
    EXPECT_EQ(form->timeEdit()->time(), QTime(0, 0, 0));
}

TEST_F(ManualInputForm, InvalidNumberKeepsTheFormOpenWithItsErrors)
{
    AddManualInputView *form = open(QDateTime(QDate(2024, 5, 1), QTime(12, 0)))->form();
    // Ticking a metric creates its value field, so the fields are looked up after the clicks and
    // checked for null before use.
    QTest::mouseClick(form->metricCheckboxes()[0], Qt::LeftButton);
    QTest::mouseClick(form->metricCheckboxes()[1], Qt::LeftButton);
    ASSERT_NE(form->valueField(weight), nullptr);
    ASSERT_NE(form->valueField(mood), nullptr);
    EXPECT_EQ(form->valueField(weight)->lineEdit()->placeholderText(), "Enter a number");
    EXPECT_EQ(form->valueField(mood)->lineEdit()->placeholderText(), "Enter a value");
    // A comma is not accepted as the decimal separator, so "12,5" has to fail. The mood field is
    // left empty to get the other kind of error in the same save.
    QTest::keyClicks(form->valueField(weight)->lineEdit(), "12,5");
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    waitUntil([&] { return !form->errorLabel()->text().isEmpty(); });
    EXPECT_EQ(form->errorLabel()->text(), "Please enter a valid number");
    EXPECT_FALSE(form->errorLabel()->isHidden());
    EXPECT_EQ(form->valueField(weight)->errorText(), "Please enter a valid number");
    EXPECT_EQ(form->valueField(mood)->errorText(), "Required");
    // Handles events that are still queued, so a close request that was merely late would be
    // counted before the check for zero.
    QCoreApplication::processEvents();
    EXPECT_EQ(closed, 0);
    for (const bool dark : {false, true}) {
        applyApplicationTheme(dark);
        QCoreApplication::processEvents();
        zavoriz::testing::saveScreenshot(*window, QStringLiteral("metrics_manual_input_errors_") + (dark ? "dark" : "light"));
    }
    // Typing clears the field's error.
    QTest::keyClicks(form->valueField(mood)->lineEdit(), "ok");
    EXPECT_EQ(form->valueField(mood)->errorText(), "");
}

TEST_F(ManualInputForm, CompleteSaveStoresAtThePickedMinuteAndCloses)
{
    AddManualInputView *form = open(QDateTime(QDate(2024, 5, 1), QTime(12, 0)))->form();
    QTest::mouseClick(form->metricCheckboxes()[0], Qt::LeftButton);
    form->timeEdit()->setTime(QTime(7, 30, 45));
    QTest::keyClicks(form->valueField(weight)->lineEdit(), "1e3");
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    // The database is read only after the form has asked to close, so the value must be stored by
    // then.
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
    const ManualInputValues values = waitFor(getCustomMetricManualInputValues(database)({"custom.weight"})).result();
    ASSERT_EQ(values.size(), 1);
    // The text is stored as typed: "1e3" passes as a number but is not rewritten as 1000.
    EXPECT_EQ(values[0].value, "1e3");
    // Seconds are dropped, so the picked 07:30:45 is stored as 07:30:00.
    EXPECT_EQ(values[0].datetime, QDateTime(QDate(2024, 5, 1), QTime(7, 30)));
}

TEST_F(ManualInputForm, SessionTabListsSessionsAndTogglesTheSelection)
{
    sessions = {TrainingSession{}, TrainingSession{}};
    sessions[0].id = "s1";
    sessions[0].type = "running";
    sessions[0].startTime = QDateTime(QDate(2024, 4, 30), QTime(6, 45));
    sessions[1].id = "s2";
    sessions[1].type = "cycling";
    sessions[1].startTime = QDateTime(QDate(2024, 4, 28), QTime(17, 5));
    AddManualInputView *form = open(QDateTime(QDate(2024, 5, 1), QTime(12, 0)))->form();
    form->tabs()->setCurrentIndex(1);
    EXPECT_EQ(form->controller().inputMode(), InputMode::Session);
    ASSERT_TRUE(waitUntil([&] { return form->sessionTiles().size() == 2; }));
    QTest::mouseClick(form->sessionTiles()[1], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return form->controller().isSessionSelected("s2"); }));
    QTest::mouseClick(form->metricCheckboxes()[0], Qt::LeftButton);
    QCoreApplication::processEvents();
    for (const bool dark : {false, true}) {
        applyApplicationTheme(dark);
        QCoreApplication::processEvents();
        zavoriz::testing::saveScreenshot(*window, QStringLiteral("metrics_manual_input_sessions_") + (dark ? "dark" : "light"));
        // The selected session's check is drawn in the theme's primary colour, also after a switch.
        ZavorizListTile *tile = form->sessionTiles()[1];
        // Grabs only the right-hand 40 pixels of the tile, where the check is drawn, to keep the
        // tile's text out of the count. At least four pixels must be near the primary colour and
        // none near the text colour, so a check drawn in the wrong colour fails in either theme.
        const QImage check = tile->grab(QRect(tile->width() - 40, 0, 40, tile->height())).toImage();
        EXPECT_GE(pixelsNear(check, currentTheme().primary), 4) << (dark ? "dark" : "light");
        EXPECT_EQ(pixelsNear(check, currentTheme().onSurface), 0) << (dark ? "dark" : "light");
    }
    // A second click on the same tile takes the selection back.
    QTest::mouseClick(form->sessionTiles()[1], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !form->controller().isSessionSelected("s2"); }));
}

TEST_F(ManualInputForm, ALongSessionListScrollsInItsOwnHeight)
{
    // Years of sessions: the list scrolls in its 200 pixels, and the form (so its dialog) stays
    // as tall as on the date tab, with no empty band under the list.
    for (int i = 0; i < 60; ++i) {
        // The ids run from s0 to s59, one session a day, from 1 April to 30 May 2024.
        TrainingSession session;
        session.id = QStringLiteral("s%1").arg(i);
        session.type = QStringLiteral("running");
        session.startTime = QDateTime(QDate(2024, 4, 1).addDays(i), QTime(7, 0));
        sessions.push_back(session);
    }
    AddManualInputView *form = open(QDateTime(QDate(2024, 5, 1), QTime(12, 0)))->form();
    ASSERT_TRUE(waitUntil([&] { return !form->controller().sessionsLoading(); }));
    // Measured once loading has ended, so the two heights differ only by the tab that is showing.
    const int onDateTab = form->sizeHint().height();
    form->tabs()->setCurrentIndex(1);
    ASSERT_TRUE(waitUntil([&] { return form->sessionTiles().size() == 60; }));
    EXPECT_EQ(form->sizeHint().height(), onDateTab);
}

TEST_F(ManualInputForm, WithoutSessionsTheTabSaysSo)
{
    AddManualInputView *form = open(QDateTime(QDate(2024, 5, 1), QTime(12, 0)))->form();
    form->tabs()->setCurrentIndex(1);
    // isVisible() also requires every parent to be shown, so this holds only while the session tab
    // is the open one.
    ASSERT_TRUE(waitUntil([&] { return form->sessionsMessage()->isVisible(); }));
    EXPECT_EQ(form->sessionsMessage()->text(), "No training sessions found");
}

TEST_F(ManualInputForm, OpenedForOneMetricShowsItAndNoCheckboxes)
{
    CustomMetricAddManualInputController controller(services);
    // Passing a metric in the options fixes the form to it: the value field is there at once,
    // without a click on a checkbox.
    auto *form = new AddManualInputView(controller, AddManualInputView::Options{[] {}, QDateTime::currentDateTime(), weight});
    window->layout()->addWidget(form);
    window->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->metricCheckboxes().isEmpty());
    ASSERT_NE(form->valueField(weight), nullptr);
    EXPECT_EQ(form->valueField(weight)->label(), "weight");
    for (const bool dark : {false, true}) {
        applyApplicationTheme(dark);
        QCoreApplication::processEvents();
        zavoriz::testing::saveScreenshot(*window, QStringLiteral("metrics_manual_input_one_metric_") + (dark ? "dark" : "light"));
    }
    // The controller is a local variable and would be gone before the window, so the form that
    // refers to it has to be deleted first.
    delete form;
}

TEST_F(ManualInputForm, DialogScreenshots)
{
    open(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
    for (const bool dark : {false, true}) {
        applyApplicationTheme(dark);
        QCoreApplication::processEvents();
        EXPECT_FALSE(zavoriz::testing::saveScreenshot(*window, QStringLiteral("metrics_manual_input_") + (dark ? "dark" : "light")).isEmpty());
    }
}

} // namespace
} // namespace zavoriz
