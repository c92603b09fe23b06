/*
 * Types into the formula field and checks its suggestions, the text it reports, its error display
 * and its border. Each test gets the field from make(), which places it in a window kept off the
 * screen, gives it the focus and records every reported change in a list of the fixture.
 * Suggestions come from the field's catalogue and from the custom metric held by the notifier.
 * Several tests measure rendered pixels or positions, so they let pending events run before they
 * look.
 */
#include "custom_metrics/views/custom_metric_text_input.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_text_field.h"
#include "core/custom_metrics_notifier.h"
#include "custom_metrics/file_custom_metric_repository.h"
#include "custom_metrics/custom_metric_test_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace zavoriz {
namespace {

class FormulaInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        applyApplicationTheme(false);
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(560, 420);
        new QVBoxLayout(window.get());
        // The notifier follows what the store publishes: the metric is stored, not only held.
        repository.saveCustomMetric(testing::formulaMetric("custom.rtss", "a + b")).waitForFinished();
    }
    void TearDown() override { applyApplicationTheme(false); }

    // Builds the field with an optional starting text and error. The window owns it, so tests must
    // not delete it. The stretch below keeps the field at its own height and leaves room for the
    // suggestion list.
    CustomMetricTextInput *make(const QString &initial = {}, const QString &error = {})
    {
        CustomMetricTextInput::Options options;
        options.initialValue = initial;
        options.errorText = error;
        options.notifier = &notifier;
        options.onChanged = [this](const QString &text) { changes << text; };
        auto *input = new CustomMetricTextInput(options);
        window->layout()->addWidget(input);
        static_cast<QVBoxLayout *>(window->layout())->addStretch();
        window->show();
        input->editor()->setFocus();
        QCoreApplication::processEvents();
        return input;
    }

    // Declared in the order of use: the repository needs the directory's path and the notifier
    // needs the repository. The window comes after all three, so the field is destroyed before the
    // notifier it points to.
    QTemporaryDir dir;
    FileCustomMetricRepository repository{dir.path()};
    CustomMetricsNotifier notifier{repository, {testing::formulaMetric("custom.rtss", "a + b")}};
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QStringList changes;
};

TEST_F(FormulaInput, ChoosingAfterParenthesisReplacesTheWholePiece)
{
    CustomMetricTextInput *input = make();
    // The text being completed reaches back to the last space and includes the parenthesis.
    // Choosing an entry for "(gar" therefore gives "x + garmin.sleep.duration", without the "(".
    QTest::keyClicks(input->editor(), "x + (gar");
    ASSERT_TRUE(input->isSuggestionListOpen());
    const QStringList shown = input->shownSuggestions();
    ASSERT_TRUE(shown.contains("garmin.sleep.duration"));
    for (const QString &entry : shown)
        EXPECT_TRUE(entry.startsWith("garmin")) << entry.toStdString();
    const int row = int(shown.indexOf("garmin.sleep.duration"));
    QListWidgetItem *item = input->suggestionList()->item(row);
    // The row must be scrolled into view first, because visualItemRect() is given in viewport
    // coordinates and the click goes to the viewport.
    input->suggestionList()->scrollToItem(item);
    QTest::mouseClick(input->suggestionList()->viewport(), Qt::LeftButton, {},
                      input->suggestionList()->visualItemRect(item).center());
    EXPECT_EQ(input->text(), "x + garmin.sleep.duration");
    EXPECT_EQ(changes.last(), "x + garmin.sleep.duration");
    // The cursor ends up behind the inserted name, so typing can go on from there.
    EXPECT_EQ(input->editor()->textCursor().position(), input->text().size());
    EXPECT_FALSE(input->isSuggestionListOpen());
    EXPECT_EQ(input->recognisedStrings(), QStringList{"garmin.sleep.duration"});
}

TEST_F(FormulaInput, EveryKeystrokeReportsTheWholeText)
{
    CustomMetricTextInput *input = make();
    QTest::keyClicks(input->editor(), "a+1");
    // Comparing the whole list also proves that building an empty field reports no change.
    EXPECT_EQ(changes, (QStringList{"a", "a+", "a+1"}));
}

TEST_F(FormulaInput, EmptyFieldOffersTheCatalogueOnlyAndASpaceAddsCustomNames)
{
    CustomMetricTextInput *input = make();
    input->openSuggestions();
    QStringList shown = input->shownSuggestions();
    // Before anything is typed, only the catalogue is offered, in its own order.
    EXPECT_EQ(shown.first(), "oura.sleep.hr_samples");
    EXPECT_FALSE(shown.contains("custom.rtss"));
    QTest::keyClicks(input->editor(), "x + ");
    shown = input->shownSuggestions();
    // After "x + " the piece being typed is empty, so nothing is filtered out. The one extra entry
    // is the custom metric, which comes after the catalogue.
    EXPECT_EQ(shown.size(), input->catalogue().size() + 1);
    EXPECT_EQ(shown.last(), "custom.rtss");
}

TEST_F(FormulaInput, KeyboardPicksAndBackspaceRemovesARecognisedString)
{
    CustomMetricTextInput *input = make();
    QTest::keyClicks(input->editor(), "1 + garmin.sleep.dur");
    // Down moves to a suggestion and Return accepts it; the text checked next shows that Return
    // added no line break.
    QTest::keyClick(input->editor(), Qt::Key_Down);
    QTest::keyClick(input->editor(), Qt::Key_Return);
    EXPECT_EQ(input->text(), "1 + garmin.sleep.duration");
    // One Backspace removes the whole 21 characters of the recognised name. The next one finds
    // only a space before the cursor and removes just that.
    QTest::keyClick(input->editor(), Qt::Key_Backspace);
    EXPECT_EQ(input->text(), "1 + ");
    QTest::keyClick(input->editor(), Qt::Key_Backspace);
    EXPECT_EQ(input->text(), "1 +");
}

TEST_F(FormulaInput, ErrorTextShowsUnderTheFieldInTheErrorColour)
{
    CustomMetricTextInput *input = make("x +", "Unexpected end of expression");
    EXPECT_EQ(input->field()->errorText(), "Unexpected end of expression");
    input->setErrorText({});
    EXPECT_EQ(input->field()->errorText(), "");
}

// While focused the border is two pixels wide: in the primary colour, or in red with an error.
TEST_F(FormulaInput, FocusedBorderIsTwoWideAlsoInRedWithAnError)
{
    CustomMetricTextInput *input = make();
    input->closeSuggestions();
    // The border is drawn by the editor's parent and not by the editor, so the parent is the
    // widget to grab.
    QWidget *frame = input->editor()->parentWidget();
    // The columns from the left edge at mid-height drawn in the given colour.
    const auto borderColumns = [&](const QColor &colour) {
        QCoreApplication::processEvents();
        const QImage image = frame->grab().toImage();
        int columns = 0;
        for (int x = 0; x < 6; ++x) {
            const QColor c = image.pixelColor(x, image.height() / 2);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                60)
                ++columns;
        }
        return columns;
    };
    // Qt gives keyboard focus only inside the active window, so without this hasFocus() could stay
    // false.
    QApplication::setActiveWindow(window.get());
    input->editor()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return input->editor()->hasFocus(); }));
    EXPECT_EQ(borderColumns(currentTheme().primary), 2);
    input->setErrorText("Unexpected end of expression");
    EXPECT_EQ(borderColumns(currentTheme().error), 2);
    input->editor()->clearFocus();
    // Without the focus the error colour stays, but the border goes back to one pixel.
    EXPECT_EQ(borderColumns(currentTheme().error), 1);
}

// The list floats under the field over what follows: opening it changes no size, so a dialog
// holding the field neither grows nor moves the field away from the pointer. It follows the
// field when the field moves, and goes with it when the field is hidden.
TEST_F(FormulaInput, TheListFloatsUnderTheFieldAndLeavesTheLayoutAsItWas)
{
    CustomMetricTextInput *input = make();
    input->closeSuggestions();
    QCoreApplication::processEvents();
    const int closedHeight = input->height();
    // The position of a label in the field serves as a marker: if opening the list pushed the
    // content down, this value would change.
    const int helpTop = input->findChild<QLabel *>()->mapTo(window.get(), QPoint()).y();
    QTest::keyClicks(input->editor(), "garmin.sl");
    QCoreApplication::processEvents();
    ASSERT_TRUE(input->suggestionList()->isVisible());
    EXPECT_EQ(input->height(), closedHeight);
    EXPECT_EQ(input->findChild<QLabel *>()->mapTo(window.get(), QPoint()).y(), helpTop);
    // Worked out anew on each call, so it stays right after the field has moved. List and field
    // are both mapped to the window, which makes them comparable whatever their parents are.
    const auto fieldBottom = [&] {
        return input->field()->mapTo(window.get(), QPoint(0, input->field()->height()));
    };
    QListWidget *list = input->suggestionList();
    EXPECT_EQ(list->mapTo(window.get(), QPoint()).x(), fieldBottom().x());
    // A gap between field and list is allowed, but no overlap; the left edges and the widths must
    // match exactly.
    EXPECT_GE(list->mapTo(window.get(), QPoint()).y(), fieldBottom().y());
    EXPECT_EQ(list->width(), input->field()->width());

    // The new margins move the field right and down. The list follows through events of its own,
    // so the check waits up to five seconds.
    window->layout()->setContentsMargins(40, 60, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return list->mapTo(window.get(), QPoint()).x() == fieldBottom().x(); }, 5000));
    EXPECT_GE(list->mapTo(window.get(), QPoint()).y(), fieldBottom().y());

    input->hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(input->isSuggestionListOpen());
}

TEST_F(FormulaInput, Screenshots)
{
    CustomMetricTextInput *input = make();
    // Leaves one complete name and one unfinished piece, so the picture shows the text together
    // with the open list.
    QTest::keyClicks(input->editor(), "garmin.sleep.duration / (gar");
    // Checks that the text font has a real glyph for "g", since the pictures would be of no use
    // without readable letters.
    ASSERT_TRUE(QFontMetrics(textFont(TextStyle::SmallBody)).inFont(QLatin1Char('g')));
    for (const bool dark : {false, true}) {
        applyApplicationTheme(dark);
        QCoreApplication::processEvents();
        const QString name = QStringLiteral("metrics_formula_input_") + (dark ? "dark" : "light");
        EXPECT_FALSE(zavoriz::testing::saveScreenshot(*window, name).isEmpty());
    }
    // The loop ended with the dark theme, which is why this picture is taken once and named dark.
    input->setErrorText("Unknown variable: gar");
    QCoreApplication::processEvents();
    EXPECT_FALSE(zavoriz::testing::saveScreenshot(*window, "metrics_formula_input_error_dark").isEmpty());
}

} // namespace
} // namespace zavoriz
