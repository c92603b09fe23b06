/*
 * Tests two chat cards: the confirmation shown before a training template is created, and the
 * snippet that shows a planned session. tempoRun supplies the template, the cards are built
 * directly from it, and cardText reads them back through the object names of their labels. Where a
 * state between click and answer matters, the test holds the QPromise behind the confirm callback
 * and so decides when the card may leave its creating phase. Tests that measure geometry or pixels
 * first show the card off screen and process events, since sizes mean nothing before layout. The
 * last suite writes screenshots in both themes.
 */
#include "chat/views/planned_session_snippet.h"
#include "chat/views/training_template_confirmation.h"

#include "agent/api/wait_for_future.h"
#include "chat/views/chat_view_support.h"
#include "chat/views/chat_view_test_support.h"
#include "common_components/views/zavoriz_progress_spinner.h"
#include "common_components/views/zavoriz_button.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPromise>

#include <stdexcept>

namespace zavoriz {
namespace {

// Several tests assert on these values: 0.75 comes out as the chip "45min", 5000 as "5.0km" and
// the four default steps as "4 steps". Changing one here means changing the expected texts too.
TrainingSessionTemplate tempoRun()
{
    TrainingSessionTemplate t;
    t.id = QStringLiteral("confirmation_17");
    t.title = QStringLiteral("Tempo run with strides");
    t.description = QStringLiteral("Warm up easy, then 3 x 8 minutes at threshold with 2 minutes jog between.\nFinish with strides.");
    t.workoutType = WorkoutType::Run;
    t.totalTimePlanned = 0.75;
    t.distancePlanned = 5000;
    t.structure.resize(4);
    t.createdDate = QDateTime(QDate(2025, 3, 1), QTime(8, 0));
    return t;
}

QString cardText(const QWidget &view, const char *name)
{
    const QLabel *label = view.findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// The second card has the two optional totals reset and no steps, and each missing total must drop
// its chip instead of showing a zero.
TEST(TemplateConfirmation, ShowsTheTemplatesTotalsAsChips)
{
    TrainingTemplateConfirmation card(tempoRun(), {}, {});
    EXPECT_EQ(card.chipTexts(), QStringList({"45min", "5.0km", "4 steps"}));
    EXPECT_EQ(cardText(card, "workoutTypeLabel"), "Run");
    TrainingSessionTemplate bare = tempoRun();
    bare.totalTimePlanned.reset();
    bare.distancePlanned.reset();
    bare.structure.clear();
    TrainingTemplateConfirmation plain(bare, {}, {});
    EXPECT_TRUE(plain.chipTexts().isEmpty());
}

// Lays a card out at a width, at the height it asks for there.
void layOut(QWidget &card, int width)
{
    // Lets show() run the normal layout and polish without a window appearing on the screen.
    card.setAttribute(Qt::WA_DontShowOnScreen);
    // The height of 100 is provisional. The width has to be settled first, because wrapped text
    // decides the height.
    card.resize(width, 100);
    card.show();
    QApplication::processEvents();
    // heightForWidth is -1 for a widget whose height does not depend on its width, and the size
    // hint then wins.
    card.resize(width, std::max(card.heightForWidth(width), card.sizeHint().height()));
    QApplication::processEvents();
}

// The title may take two lines, the description and the notes three. Each text is cut by the card
// itself, so the label's own text holds the shortened version.
TEST(TemplateConfirmation, LongTitlesAndDescriptionsAreCutWithAnEllipsis)
{
    TrainingSessionTemplate t = tempoRun();
    t.title = QStringLiteral(
        "Long aerobic ride with three blocks of sweet spot and a cadence drill in each recovery "
        "between them, then an easy spin home along the river");
    t.description = QStringLiteral("Warm up.\nBlock one.\nBlock two.\nBlock three.\nCool down.\nStretch.");
    TrainingTemplateConfirmation card(t, {}, {});
    layOut(card, 360);
    const QLabel *title = card.findChild<QLabel *>(QStringLiteral("templateTitle"));
    const QLabel *description = card.findChild<QLabel *>(QStringLiteral("templateDescription"));
    ASSERT_TRUE(title && description);
    // The title given above has no line break, so the one found here was put in by the card when
    // it fitted the text to 360 pixels.
    EXPECT_EQ(title->text().split('\n').size(), 2) << title->text().toStdString();
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026))) << title->text().toStdString();
    // Six lines go in and three come out, with the ellipsis directly after the third and no space
    // between.
    EXPECT_EQ(description->text(), QStringLiteral("Warm up.\nBlock one.\nBlock two.\u2026"));
    // Two pixels of slack on top of three line heights.
    EXPECT_LE(description->height(), 3 * description->fontMetrics().lineSpacing() + 2);
    // Text that fits is shown whole.
    TrainingTemplateConfirmation fits(tempoRun(), {}, {});
    layOut(fits, 760);
    EXPECT_EQ(cardText(fits, "templateTitle"), "Tempo run with strides");

    PlannedTrainingSession session;
    session.id = QStringLiteral("p1");
    session.scheduledDate = QDateTime::currentDateTime().addDays(1);
    session.notes = QStringLiteral("Easy.\nStrides.\nDrills.\nCore.");
    PlannedSessionSnippet snippet(session, t, {});
    layOut(snippet, 360);
    EXPECT_EQ(cardText(snippet, "snippetNotes"), QStringLiteral("Easy.\nStrides.\nDrills.\u2026"));
    EXPECT_EQ(cardText(snippet, "snippetTitle").split('\n').size(), 2);
}

TEST(TemplateConfirmation, WhileCreatingTheSpinnerStandsInsideTheCreateButton)
{
    // A QPromise cannot be copied, so the callback captures a shared pointer. The test keeps its
    // own handle to end the creation later.
    auto pending = std::make_shared<QPromise<void>>();
    TrainingTemplateConfirmation card(tempoRun(), [pending] {
        pending->start();
        return pending->future();
    }, {});
    // Clicked before the card is shown, so the layout below is already that of the creating state.
    card.confirmButton()->click();
    card.setAttribute(Qt::WA_DontShowOnScreen);
    card.resize(560, 400);
    card.show();
    QApplication::processEvents();
    const QList<ZavorizProgressSpinner *> spinners = card.findChildren<ZavorizProgressSpinner *>();
    ASSERT_EQ(spinners.size(), 1);
    KitButton *confirm = card.confirmButton();
    // Both rectangles are mapped to the card's coordinates, because pos() is relative to each
    // widget's own parent and could not be compared directly.
    const QRect button(confirm->mapTo(&card, QPoint(0, 0)), confirm->size());
    const QRect spinner(spinners[0]->mapTo(&card, QPoint(0, 0)), spinners[0]->size());
    EXPECT_TRUE(button.contains(spinner)) << "spinner at x " << spinner.x() << ", button from " << button.x();
    const QLabel *label = confirm->findChild<QLabel *>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("Creating..."));
    EXPECT_GT(label->x(), spinners[0]->x() + 16);   // the text follows the spinner
    EXPECT_EQ(card.cancelButton()->width(), confirm->width());   // the two buttons stay equal
    pending->finish();
}

// Runs twice, first with a creation that succeeds and then with one that throws. A success ends in
// Created, a failure goes back to Proposed so that the user can try again.
TEST(TemplateConfirmation, CreatingThenCreatedOrBackToProposed)
{
    for (const bool fails : {false, true}) {
        auto promise = std::make_shared<QPromise<void>>();
        int cancels = 0;
        TrainingTemplateConfirmation card(tempoRun(), [promise] {
            promise->start();
            return promise->future();
        }, [&cancels] { ++cancels; });
        // The phase is checked with no event processing in between, so the card has to enter
        // Creating within the click itself.
        card.confirmButton()->click();
        EXPECT_EQ(card.phase(), TrainingTemplateConfirmation::Phase::Creating);
        EXPECT_EQ(cardText(card, "confirmationTitle"), "Creating Template...");
        // Cancel must have no effect while the creation is running, hence the count stays at zero.
        card.cancelButton()->click();
        EXPECT_EQ(cancels, 0);
        // Starts before the exception is set, or the error line could be written before anything
        // captures it.
        zavoriz::testing::LogCapture log;
        if (fails)
            promise->setException(std::make_exception_ptr(std::runtime_error("disk full")));
        // Needed after setException as well: the future counts as finished only once finish() is
        // called.
        promise->finish();
        ASSERT_TRUE(waitForFuture(promise->future()));
        // A finished future does not mean the card has reacted yet. This delivers what is still
        // queued for it.
        QCoreApplication::processEvents();
        if (fails) {
            EXPECT_TRUE(log.contains(QStringLiteral("Error confirming template creation: disk full")));
            EXPECT_EQ(card.phase(), TrainingTemplateConfirmation::Phase::Proposed);
            EXPECT_TRUE(card.confirmButton());
        } else {
            EXPECT_EQ(card.phase(), TrainingTemplateConfirmation::Phase::Created);
            EXPECT_EQ(cardText(card, "confirmationText"), "Training template \"Tempo run with strides\" has been created successfully!");
            // Once created there is nothing left to confirm or cancel, and the details button
            // takes the place of both.
            EXPECT_FALSE(card.confirmButton());
            EXPECT_FALSE(card.cancelButton());
            EXPECT_TRUE(card.detailsButton());
        }
    }
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores. A
// negative secondsAhead lies in the past.
struct DateCase {
    const char *name;
    qint64 secondsAhead;
    const char *prefix;
};

class SnippetDates : public ::testing::TestWithParam<DateCase> {};

TEST_P(SnippetDates, NameTheDayFromNow)
{
    // A fixed "now" late in the evening, a Tuesday, so that even a few hours ahead cross midnight.
    const QDateTime now(QDate(2025, 2, 25), QTime(22, 0));
    const QDateTime date = now.addSecs(GetParam().secondsAhead);
    const QString clock = date.toString(QStringLiteral("HH:mm"));
    EXPECT_EQ(PlannedSessionSnippet::formatScheduledDate(date, now), QString::fromUtf8(GetParam().prefix) + clock);
}

// The names follow whole periods of 24 hours, not calendar days. From 25 February 22:00, 10 hours
// ahead is 08:00 on the 26th but still "Today", and 30 hours ahead is 04:00 on the 27th but
// "Tomorrow". 30 hours back counts as one day, "Yesterday". Three days ahead gives the weekday,
// while eight days ahead or three days back give the date, day before month.
INSTANTIATE_TEST_SUITE_P(
    Days, SnippetDates,
    ::testing::Values(DateCase{"in_30_hours", 30 * 3600, "Tomorrow at "}, DateCase{"in_10_hours_after_midnight", 10 * 3600, "Today at "},
                      DateCase{"in_3_days", 3 * 86400, "Friday at "}, DateCase{"day_ago", -30 * 3600, "Yesterday at "},
                      DateCase{"in_8_days", 8 * 86400, "5/3/2025 at "}, DateCase{"3_days_ago", -3 * 86400, "22/2/2025 at "}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PlannedSnippet, ShowsABadgeOnlyWhenNotScheduledAndDefaultsWithoutTemplate)
{
    PlannedTrainingSession session;
    session.id = QStringLiteral("p1");
    session.scheduledDate = QDateTime::currentDateTime().addDays(1);
    session.status = PlannedSessionStatus::Completed;
    PlannedSessionSnippet done(session, std::nullopt, {});
    EXPECT_EQ(cardText(done, "statusBadge"), "Completed");
    EXPECT_EQ(cardText(done, "snippetTitle"), "Training Session");
    EXPECT_EQ(cardText(done, "workoutTypeLabel"), "Other");
    session.status = PlannedSessionStatus::Scheduled;
    PlannedSessionSnippet scheduled(session, tempoRun(), {});
    EXPECT_EQ(cardText(scheduled, "statusBadge"), "<none>");
    EXPECT_EQ(cardText(scheduled, "snippetTitle"), "Tempo run with strides");
    EXPECT_EQ(PlannedSessionSnippet::statusColor(PlannedSessionStatus::Completed).rgba(), 0xFF43A047u);
}

TEST(PlannedSnippet, ShowMoreIsFollowedByItsChevron)
{
    PlannedTrainingSession session;
    session.id = QStringLiteral("p1");
    session.scheduledDate = QDateTime::currentDateTime().addDays(1);
    PlannedSessionSnippet snippet(session, std::nullopt, {});
    layOut(snippet, 560);
    auto *more = snippet.findChild<KitButton *>(QStringLiteral("showMore"));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->text(), "Show More");
    // The glyph in pure red, the label in pure green: where each is drawn.
    more->setCustomIconColor(QColor(255, 0, 0));
    more->setCustomLabelColor(QColor(0, 255, 0));
    const QImage image = more->grab().toImage();
    int lastGreen = -1;
    int firstRed = -1;
    // Columns are scanned from left to right, so lastGreen ends at the label's rightmost column
    // and firstRed stays at the glyph's leftmost one. The colour limits leave out edge pixels
    // blended with the background.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.green() > 200 && c.red() < 60 && c.blue() < 60)
                lastGreen = x;
            if (firstRed < 0 && c.red() > 200 && c.green() < 60 && c.blue() < 60)
                firstRed = x;
        }
    // Still -1 if the colour was never found, which would make the comparison below meaningless.
    ASSERT_GE(lastGreen, 0);
    ASSERT_GE(firstRed, 0);
    EXPECT_GT(firstRed, lastGreen);
}

class CardScreenshots : public ::testing::TestWithParam<bool> {
protected:
    // The theme belongs to the whole application, so a light run would otherwise carry over into
    // the tests that follow.
    void TearDown() override { applyApplicationTheme(true); }
};

TEST_P(CardScreenshots, ConfirmationStatesAndPlannedSession)
{
    const bool dark = GetParam();
    applyApplicationTheme(dark);
    TrainingTemplateConfirmation proposed(tempoRun(), {}, {});
    testing::chatScreenshot(proposed, QStringLiteral("confirmation_proposed"), dark, 560);
    // Left unfinished until the screenshot is taken, which keeps this card in its creating state.
    auto pending = std::make_shared<QPromise<void>>();
    TrainingTemplateConfirmation creating(tempoRun(), [pending] {
        pending->start();
        return pending->future();
    }, {});
    creating.confirmButton()->click();
    testing::chatScreenshot(creating, QStringLiteral("confirmation_creating"), dark, 560);
    TrainingTemplateConfirmation created(tempoRun(), [] { return QtFuture::makeReadyFuture(); }, {});
    created.confirmButton()->click();
    // The future is ready at once, but the card may still need the event loop to reach its created
    // state before it is drawn.
    QCoreApplication::processEvents();
    testing::chatScreenshot(created, QStringLiteral("confirmation_created"), dark, 560);
    pending->finish();

    PlannedTrainingSession session;
    session.id = QStringLiteral("p1");
    session.scheduledDate = QDateTime::currentDateTime().addSecs(30 * 3600);
    // Any status but Scheduled would do here; a scheduled session has no badge to draw.
    session.status = PlannedSessionStatus::Rescheduled;
    session.notes = QStringLiteral("Keep the strides relaxed; stop if the calf tightens.");
    PlannedSessionSnippet snippet(session, tempoRun(), {});
    testing::chatScreenshot(snippet, QStringLiteral("planned_session"), dark, 560);
}

INSTANTIATE_TEST_SUITE_P(Themes, CardScreenshots, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? std::string("dark") : std::string("light"); });

}  // namespace
}  // namespace zavoriz
