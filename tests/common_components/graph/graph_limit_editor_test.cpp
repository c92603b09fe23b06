// The limit record's map form and the limit editors, driven as a person would, with the
// debouncer on a manual timer.

#include "common_components/theme/views/application_theme.h"
#include "common_components/graph/graph_limit_edits.h"
#include "common_components/graph/views/graph_limit_editor.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_text_field.h"
#include "core/record_reading.h"
#include "core/value.h"
#include "support/layout_audit.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

namespace zavoriz {
namespace {

// Checks how limits are parsed, compared and written, then drives the two editors through fixtures
// that close the loop a host would: an editor hands up a whole list, the callback stores and
// counts it, and passes it back through setLimits. Tests then read the stored list and the hand-up
// count, so an edit applied too early, twice or not at all shows. Value edits wait on a timer that
// ignores its interval and holds one action, which runs when a test calls fire. The editors can
// also apply a waiting edit themselves, and several tests depend on that.
class ManualTimer final : public DebounceTimer {
public:
    // The timer is handed over in a unique_ptr, so it writes its own address to the caller's
    // pointer, which stays usable just as long as the timer lives.
    explicit ManualTimer(ManualTimer **self) { *self = this; }
    // A second start replaces the waiting action without running it, as a debouncer does when
    // typing goes on.
    void start(int, std::function<void()> action) override { m_action = std::move(action); }
    void stop() override { m_action = nullptr; }
    bool isActive() const override { return bool(m_action); }
    void fire()
    {
        // The member is emptied before the call because the action may start the timer again;
        // clearing it afterwards would drop that new action. With nothing waiting, fire does
        // nothing.
        auto action = std::move(m_action);
        m_action = nullptr;
        if (action)
            action();
    }

private:
    std::function<void()> m_action;
};

// What a person's choice in the dropdown's list does.
void choose(ZavorizDropdownButton *dropdown, int index)
{
    // Qt emits activated for a user's choice but not for setCurrentIndex, so the signal is sent by
    // hand after the index is set.
    dropdown->comboBox()->setCurrentIndex(index);
    emit dropdown->comboBox()->activated(index);
}

Value json(const char *text)
{
    // The parse result is dereferenced at once, so this is just for literals known to be valid
    // JSON.
    return *Value::parseJson(QByteArray(text));
}

// A colour button's text and icon read on any colour it is given (random variable colours
// include bright greens, where white text has 2:1), in both themes.
TEST(ColourButton, ItsTextReadsOnEveryColour)
{
    for (bool dark : {true, false}) {
        applyApplicationTheme(dark);
        // The fifth colour has alpha 0x40, about a quarter opaque, so the host's filled background
        // shows through and the readable text colour depends on the theme as well.
        for (quint32 argb : {0xFF0CD13Fu, 0xFFFFEB3Bu, 0xFF1A237Eu, 0xFFE53935u, 0x40FF0000u, 0xFF9E9E9Eu}) {
            SCOPED_TRACE(QString::number(argb, 16).toStdString() + (dark ? " dark" : " light"));
            QWidget host;
            host.setAutoFillBackground(true);
            host.resize(200, 60);
            auto *button = new ZavorizButton(QStringLiteral("Color"), [] {}, &host);
            button->move(20, 15);
            paintColorButton(button, argb);
            host.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, 10000));
            QList<testing::LayoutFinding> low;
            // Other kinds of layout finding are passed over; contrast alone decides this test.
            for (const testing::LayoutFinding &finding : testing::auditLayout(host))
                if (finding.kind == testing::LayoutFindingKind::LowContrast)
                    low << finding;
            EXPECT_TRUE(low.isEmpty()) << testing::describeLayoutFindings(low).toStdString();
        }
    }
    // The theme is application-wide, so dark is put back for whatever runs next.
    applyApplicationTheme(true);
}

TEST(GraphLimitMap, ReadsAColourAloneWithDefaults)
{
    // 4282682111 is 0xFF448AFF. It is above the signed 32-bit maximum of 2147483647, so an opaque
    // colour must be read through a wider or unsigned type.
    const GraphLimit limit = GraphLimit::fromMap(json(R"({"color": 4282682111})"));
    EXPECT_EQ(limit.id, "");
    EXPECT_EQ(limit.value, 0.0);
    EXPECT_EQ(limit.type, LimitType::MoreThan);
    EXPECT_EQ(limit.color, 0xFF448AFFu);
}

TEST(GraphLimitMap, WritesValueColorTypeIdAndReadsBackEqual)
{
    const GraphLimit limit{"a-1", 120, 0xFF448AFFu, LimitType::LessThan};
    // Compared as exact text, so key order counts, and a whole value is written with a decimal:
    // 120 becomes 120.0.
    EXPECT_EQ(limit.toJson(), R"({"value":120.0,"color":4282682111,"type":"lessThan","id":"a-1"})");
    const GraphLimit back = GraphLimit::fromMap(limit.toMap());
    EXPECT_EQ(back, limit);
    // Equality leaves the id out, so the comparison above would pass with a lost id; it needs its
    // own check.
    EXPECT_EQ(back.id, "a-1");
}

// The name becomes part of the test's name, where GoogleTest accepts letters, digits and
// underscores, hence wrong_case.
struct TypeCase {
    const char *name;
    const char *type;
    LimitType expected;
};
class GraphLimitType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(GraphLimitType, ReadsByNameWithMoreThanAsDefault)
{
    const TypeCase &c = GetParam();
    // The colour is there because reading fails without one; the type is spliced in, giving for
    // example {"color": 1, "type": "lessThan"}.
    const QByteArray text = QByteArray(R"({"color": 1, "type": ")") + c.type + "\"}";
    EXPECT_EQ(GraphLimit::fromMap(*Value::parseJson(text)).type, c.expected);
}

// Matching is case-sensitive with an optional "LimitType." prefix; an unknown or empty name falls
// back to MoreThan and does not throw.
INSTANTIATE_TEST_SUITE_P(Names, GraphLimitType,
                         ::testing::Values(TypeCase{"qualified", "LimitType.lessThan", LimitType::LessThan},
                                         TypeCase{"plain", "lessThan", LimitType::LessThan},
                                         TypeCase{"wrong_case", "lessthan", LimitType::MoreThan},
                                         TypeCase{"empty", "", LimitType::MoreThan}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GraphLimitMap, LimitsDifferingOnlyInIdAreEqualWithOneHash)
{
    const GraphLimit a{"a", 5, 7, LimitType::LessThan};
    const GraphLimit b{"b", 5, 7, LimitType::LessThan};
    EXPECT_EQ(a, b);
    // Equal limits must hash alike, or a QHash or QSet could hold both as separate keys.
    EXPECT_EQ(qHash(a), qHash(b));
}

TEST(GraphLimitMap, AColourThatIsNotAnIntegerFailsNamingTheKey)
{
    // The colour is missing, then a string, then a fraction; none of them may fall back to a
    // default as value and type do.
    for (const char *text : {R"({"value": 3})", R"({"color": "red"})", R"({"color": 1.5})"}) {
        try {
            GraphLimit::fromMap(json(text));
            // Reached when no exception came; the failure is non-fatal, so the remaining texts are
            // still tried.
            ADD_FAILURE() << text;
        } catch (const RecordReadError &error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains("color")) << error.what();
        }
    }
}

TEST(GraphLimitEdits, ReadsDecimalNumbersOnly)
{
    // Surrounding spaces are trimmed and exponents accepted, while trailing letters and hex give
    // nullopt, so a partly numeric text never yields a number.
    EXPECT_EQ(parseLimitValue(" 12.5 "), 12.5);
    EXPECT_EQ(parseLimitValue("-3e2"), -300.0);
    EXPECT_EQ(parseLimitValue(".5"), 0.5);
    EXPECT_EQ(parseLimitValue(""), std::nullopt);
    EXPECT_EQ(parseLimitValue("12a"), std::nullopt);
    EXPECT_EQ(parseLimitValue("0x10"), std::nullopt);
    EXPECT_EQ(limitValueText(120), "120.0");
}

// Stores each list the editor hands up and rebuilds the editor with it, as a variable editor does.
class LimitEditorTest : public ::testing::Test {
protected:
    void SetUp() override { applyApplicationTheme(true); }

    GraphLimitEditor *make(std::vector<GraphLimit> limits)
    {
        stored = limits;
        // A second make in the same test replaces the window, which deletes the earlier editor
        // with it; handUps is not reset.
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 400);
        auto *layout = new QVBoxLayout(m_window.get());
        editor = new GraphLimitEditor(
            limits,
            [this](const std::vector<GraphLimit> &next) {
                // The lambda reads the editor member when called, and that is set once the
                // constructor has returned, so it counts on no hand-up during construction.
                stored = next;
                ++handUps;
                // The new list arrives while the editor is still inside its own hand-up, so
                // setLimits has to cope with being called from there.
                editor->setLimits(next);
            },
            nullptr, std::make_unique<ManualTimer>(&timer));
        // The editor is built without a parent; adding it to the layout makes the window its
        // owner.
        layout->addWidget(editor);
        layout->addStretch(1);
        m_window->show();
        refreshKitControls(m_window.get());
        QApplication::processEvents();
        return editor;
    }

    static std::vector<GraphLimit> three()
    {
        return {{"a", 100, 0xFFFF0000u, LimitType::MoreThan},
                {"b", 150, 0xFF00FF00u, LimitType::MoreThan},
                {"c", 50, 0xFF0000FFu, LimitType::LessThan}};
    }

    std::unique_ptr<QWidget> m_window;
    GraphLimitEditor *editor = nullptr;
    ManualTimer *timer = nullptr;
    std::vector<GraphLimit> stored;
    int handUps = 0;
};

// The editor's height must make room for the new-line card with or without lines: the popover
// that hosts it sizes itself from that height.
TEST_F(LimitEditorTest, ItsHeightHoldsTheNewLineCardWithAndWithoutLines)
{
    for (const std::vector<GraphLimit> &limits : {std::vector<GraphLimit>{}, three()}) {
        SCOPED_TRACE(limits.size());
        make(limits);
        QWidget *add = editor->addButton();
        // The button's rectangle is mapped into the editor's coordinates, since its own position
        // is relative to its direct parent.
        const QRect addRect(add->mapTo(editor, QPoint(0, 0)), add->size());
        // QRect::bottom() is top + height - 1, hence the + 1: a button at y 10 and 20 high has
        // bottom 29 and needs an editor height of 30.
        EXPECT_GE(editor->heightForWidth(editor->width()), addRect.bottom() + 1);
        EXPECT_TRUE(editor->rect().contains(addRect));
    }
}

TEST_F(LimitEditorTest, AddingWithoutAValueShowsRequiredUntilTyping)
{
    make({});
    editor->addButton()->click();
    EXPECT_EQ(handUps, 0);
    EXPECT_EQ(editor->newValueField()->errorText(), "Required");
    QTest::keyClicks(editor->newValueField()->lineEdit(), "1");
    EXPECT_EQ(editor->newValueField()->errorText(), "");
}

TEST_F(LimitEditorTest, AddingAppendsAndResetsTheRowToLessThanAndBlack)
{
    make({});
    editor->state().setNewColor(0xFF112233u);
    choose(editor->newTypeDropdown(), 0);   // moreThan
    QTest::keyClicks(editor->newValueField()->lineEdit(), "120");
    // The timer is not fired in this test, so adding must take the typed text without waiting for
    // it.
    editor->addButton()->click();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].value, 120.0);
    EXPECT_EQ(stored[0].type, LimitType::MoreThan);
    EXPECT_EQ(stored[0].color, 0xFF112233u);
    // The editor makes the id itself, so the test pins its length and not its text.
    EXPECT_EQ(stored[0].id.size(), 36);
    EXPECT_EQ(editor->newValueField()->lineEdit()->text(), "");
    EXPECT_EQ(editor->state().newType(), LimitType::LessThan);
    EXPECT_EQ(editor->state().newColor(), limitBlack);
    EXPECT_EQ(editor->lineValueField(0)->text(), "120.0");
}

TEST_F(LimitEditorTest, ValueEditsOfTwoLinesApplyBoth)
{
    make(three());
    QLineEdit *first = editor->lineValueField(0);
    first->selectAll();
    QTest::keyClicks(first, "110");
    EXPECT_EQ(handUps, 0);
    // This pointer must outlive a refresh: the first key typed here hands up line one's edit and
    // calls setLimits, and the remaining keys still have to land in the same field.
    QLineEdit *second = editor->lineValueField(1);
    second->selectAll();
    QTest::keyClicks(second, "160");   // the first line's edit is applied before this one starts
    // One timer serves all lines, so starting it for the second line would drop the first line's
    // action had that not been applied beforehand.
    EXPECT_EQ(handUps, 1);
    EXPECT_EQ(stored[0].value, 110.0);
    timer->fire();
    EXPECT_EQ(handUps, 2);
    EXPECT_EQ(stored[1].value, 160.0);
    // The second edit must build on the list that already holds 110; working from the original
    // list would bring back 100.
    EXPECT_EQ(stored[0].value, 110.0);
}

TEST_F(LimitEditorTest, APendingValueEditIsAppliedWhenTheEditorCloses)
{
    make(three());
    QLineEdit *field = editor->lineValueField(2);
    field->selectAll();
    QTest::keyClicks(field, "40");
    EXPECT_TRUE(editor->state().isValueEditPending());
    // Hiding alone must apply the edit; the timer is not fired.
    editor->hide();
    EXPECT_EQ(handUps, 1);
    EXPECT_EQ(stored[2].value, 40.0);
}

TEST_F(LimitEditorTest, ASavedColourMovesTheLineLastWhileATypeKeepsItFirst)
{
    make(three());
    choose(editor->lineTypeDropdown(0), 1);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].id, "a");
    EXPECT_EQ(stored[0].type, LimitType::LessThan);
    // A picked colour is held back until it is saved, and saving moves the line to the end: a, b,
    // c becomes b, c, a.
    editor->pickLineColor(0, QColor(0x12, 0x34, 0x56));
    editor->saveLimitBeingEdited();
    EXPECT_EQ(stored.back().id, "a");
    // A QColor made from three components is opaque, which gives the leading FF.
    EXPECT_EQ(stored.back().color, 0xFF123456u);
    EXPECT_EQ(stored.front().id, "b");
}

TEST_F(LimitEditorTest, ACancelledColourIsNeverAppliedLater)
{
    make(three());
    editor->pickLineColor(1, Qt::yellow);
    // Discarding has to forget the held pick as well, or the next save would turn line b yellow.
    editor->discardLimitBeingEdited();
    EXPECT_EQ(handUps, 0);
    editor->saveLimitBeingEdited();   // another dialog's Save without a pick of its own
    EXPECT_EQ(handUps, 0);
}

TEST_F(LimitEditorTest, RemovingTheOnlyLineHandsUpAnEmptyList)
{
    make({{"a", 1, 0xFF000000u, LimitType::MoreThan}});
    editor->lineRemoveButton(0)->click();
    EXPECT_EQ(handUps, 1);
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(editor->lineCount(), 0);
}

TEST_F(LimitEditorTest, Screenshots)
{
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        make(three());
        // Clicked with no value so that the picture includes the "Required" error.
        editor->addButton()->click();
        QApplication::processEvents();
        EXPECT_FALSE(testing::saveScreenshot(*m_window, QStringLiteral("graph_editors_limits_%1").arg(dark ? "dark" : "light")).isEmpty());
    }
}

class MobileLimitEditorTest : public ::testing::Test {
protected:
    void SetUp() override { applyApplicationTheme(true); }

    GraphLimitEditorMobile *make(std::vector<GraphLimit> limits)
    {
        stored = limits;
        m_window = std::make_unique<QWidget>();
        m_window->resize(420, 760);
        auto *layout = new QVBoxLayout(m_window.get());
        editor = new GraphLimitEditorMobile(
            limits,
            [this](const std::vector<GraphLimit> &next) {
                stored = next;
                ++handUps;
                editor->setLimits(next);
            },
            nullptr, std::make_unique<ManualTimer>(&timer));
        layout->addWidget(editor);
        layout->addStretch(1);
        m_window->show();
        refreshKitControls(m_window.get());
        QApplication::processEvents();
        return editor;
    }

    // The texts of the sheet's visible labels.
    QStringList sheetTexts() const
    {
        QStringList out;
        for (QLabel *l : editor->sheet()->findChildren<QLabel *>())
            if (l->isVisibleTo(editor->sheet()))
                out << l->text();
        return out;
    }

    int existingRows() const
    {
        int n = 0;
        // Rows are found by object name, so renaming that object in the sheet would make this
        // count 0.
        for (QWidget *w : editor->sheet()->findChildren<QWidget *>("existingVisualization"))
            n += w->isVisibleTo(editor->sheet()) ? 1 : 0;
        return n;
    }

    std::unique_ptr<QWidget> m_window;
    GraphLimitEditorMobile *editor = nullptr;
    ManualTimer *timer = nullptr;
    std::vector<GraphLimit> stored;
    int handUps = 0;
};

TEST_F(MobileLimitEditorTest, AddingResetsTheRowToBlueAccentAndTheSheetFollows)
{
    make({});
    EXPECT_EQ(editor->rowTitle(), "Extra visualizations (0)");
    editor->showBottomSheet();
    ASSERT_NE(editor->sheet(), nullptr);
    EXPECT_EQ(existingRows(), 0);
    EXPECT_TRUE(sheetTexts().contains("Add New Visualization")) << sheetTexts().join('|').toStdString();
    EXPECT_FALSE(sheetTexts().contains("Existing Visualizations"));
    // The new row is filled through the state and not the sheet's widgets, so the checks below
    // show that the open sheet follows the state.
    editor->state().setNewColor(0xFF000000u);
    editor->state().setNewType(LimitType::MoreThan);
    editor->state().setNewValueText("90");
    ASSERT_TRUE(editor->state().addLimit());
    EXPECT_EQ(stored.size(), 1u);
    // Unlike the desktop editor, which goes back to black, this one resets the new row to the blue
    // accent.
    EXPECT_EQ(editor->state().newColor(), limitBlueAccent);
    EXPECT_EQ(editor->state().newType(), LimitType::LessThan);
    EXPECT_EQ(editor->state().newValueText(), "");
    EXPECT_EQ(editor->rowTitle(), "Extra visualizations (1)");
    // Lets queued updates run before the rows are counted.
    QApplication::processEvents();
    EXPECT_EQ(existingRows(), 1);
    EXPECT_TRUE(sheetTexts().contains("Existing Visualizations")) << sheetTexts().join('|').toStdString();
    applyApplicationTheme(false);
    QApplication::processEvents();
    EXPECT_FALSE(testing::saveScreenshot(*m_window, "graph_editors_limits_sheet_light").isEmpty());
    applyApplicationTheme(true);
    QApplication::processEvents();
    EXPECT_FALSE(testing::saveScreenshot(*m_window, "graph_editors_limits_sheet_dark").isEmpty());
    editor->state().removeLimit(0);
    EXPECT_TRUE(stored.empty());
    QApplication::processEvents();
    EXPECT_EQ(existingRows(), 0);
}

TEST_F(MobileLimitEditorTest, EditSheetIgnoresAnEmptyValueAndAppliesColoursInPlace)
{
    make({{"a", 10, 0xFF000000u, LimitType::MoreThan}, {"b", 20, 0xFF111111u, LimitType::MoreThan}});
    editor->showEditLimitBottomSheet(0);
    EXPECT_EQ(editor->editedIndex(), 0);
    editor->state().updateLimit(0, "value", QString());
    // Fired so that an edit wrongly left waiting would show up as a hand-up; with none waiting
    // this does nothing.
    timer->fire();
    EXPECT_EQ(handUps, 0);
    // Colours skip the timer, and here the line stays at index 0, where the desktop editor would
    // move it last.
    editor->state().updateLimit(0, "color", 0xFF00FF00u);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].id, "a");
    EXPECT_EQ(stored[0].color, 0xFF00FF00u);
}

// A value typed into the edit sheet keeps its field, its text and the keyboard focus when the
// debounced edit comes back, so typing can go on.
TEST_F(MobileLimitEditorTest, EditSheetKeepsTheValueFieldWhileTyping)
{
    make({{"a", 10, 0xFF000000u, LimitType::MoreThan}});
    // hasFocus is true just for a widget in the active window, so the window is activated before
    // focus is tested.
    QApplication::setActiveWindow(m_window.get());
    editor->showEditLimitBottomSheet(0);
    ASSERT_NE(editor->sheet(), nullptr);
    QApplication::processEvents();
    // QPointer turns null when its object is deleted, so the later check on it tells whether this
    // very field survived.
    QPointer<KitTextField> field = editor->sheet()->findChild<KitTextField *>();
    ASSERT_TRUE(field);
    field->lineEdit()->setFocus();
    field->lineEdit()->selectAll();
    QTest::keyClicks(field->lineEdit(), "12");
    timer->fire();
    QApplication::processEvents();
    // processEvents may leave deleteLater calls waiting; sending them now makes a replaced field
    // really disappear before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].value, 12.0);
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), "12");
    EXPECT_TRUE(field->lineEdit()->hasFocus());
    // Typing goes on at the cursor, so "12" becomes "125"; had the refresh selected the text
    // again, the result would be 5.
    QTest::keyClicks(field->lineEdit(), "5");
    timer->fire();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(stored[0].value, 125.0);
    // The type chosen in the sheet shows there too, in place.
    editor->state().updateLimit(0, "type", int(LimitType::LessThan));
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *type = editor->sheet()->findChild<ZavorizDropdownButton *>();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->value(), std::optional<QVariant>(int(LimitType::LessThan)));
    EXPECT_EQ(stored[0].type, LimitType::LessThan);
}

}  // namespace
}  // namespace zavoriz
