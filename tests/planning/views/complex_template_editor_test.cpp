// The template editor screen as a widget: Save off from the start, phases added through the
// empty state, pending phase edits flushed into a save, the assistant's rewrite taking over the
// phase list, the chat panel from its factory, and its look (create, edit, chat open).
#include "planning/templates/views/complex_template_editor.h"

#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_text_field.h"
#include "data/database.h"
#include "planning/template_store_answer.h"
#include "planning/templates/template_tag_helpers.h"
#include "planning/templates/template_editor_updates.h"
#include "planning/templates/views/phase_editor_widget.h"
#include "planning/templates/views/template_editor_chat_panel.h"
#include "planning/templates/views/training_template_graph_widget.h"
#include "planning/views/planning_view_support.h"
#include "settings/athlete_settings/athlete_settings_file.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

#include <algorithm>
#include <cstdlib>

namespace zavoriz {
namespace {

// Stores nothing: records what the editor handed over and answers as told (true by default).
class EditorScreenHost final : public TemplateEditorHost, public testing::TemplateStoreAnswer {
public:
    PlanningSettings settings;
    std::vector<TrainingSessionTemplate> saved;

    PlanningSettings planningSettings() const override { return settings; }
    QFuture<bool> saveTemplate(const TrainingSessionTemplate &t) override
    {
        saved.push_back(t);
        return reply();
    }
    QFuture<bool> updateTemplate(const TrainingSessionTemplate &t) override
    {
        saved.push_back(t);
        return reply();
    }
};

TrainingSessionTemplate intervalTemplate()
{
    QString error;
    auto t = TrainingSessionTemplate::fromMap(*Value::parseJson(R"({"id": "t1", "title": "Threshold Intervals",
        "description": "Four hard efforts with easy jogs", "workoutType": "run", "garminWorkoutId": "77",
        "createdDate": 1700000000000, "structure": [
          {"name": "Warm up", "intensityClass": "warmUp", "length": {"value": 600},
           "intensityTarget": {"unit": "heartRate", "value": 120, "minValue": 110, "maxValue": 130}},
          {"name": "Intervals", "type": "repetition", "length": {}, "repeatCondition": {"value": 4}, "steps": [
            {"name": "Hard", "length": {"value": 180}, "intensityTarget": {"unit": "heartRate", "value": 160, "minValue": 155, "maxValue": 165}},
            {"name": "Easy", "intensityClass": "rest", "length": {"value": 120}}]},
          {"name": "Cool down", "intensityClass": "coolDown", "length": {"value": 300}}]})"),
                                              &error);
    EXPECT_TRUE(t.has_value()) << error.toStdString();
    return *t;
}

void settle()
{
    // The phase list is rebuilt after the current event; deleted widgets go with the next pass.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

template <typename T>
T *child(QWidget &parent, const char *name)
{
    return parent.findChild<T *>(QString::fromLatin1(name));
}

class TemplateEditorScreen : public ::testing::Test {
protected:
    EditorScreenHost host;
    AthleteSettingsNotifier athlete{AthleteSettings::defaultSettings(), StorageEnvironment{}};

    TemplateEditorServices services() { return {&host, nullptr, &athlete, nullptr}; }
};

TEST_F(TemplateEditorScreen, ANewTemplateStartsEmptyWithSaveOff)
{
    ComplexTemplateEditor editor(std::nullopt, {}, services());
    ASSERT_NE(editor.saveButton(), nullptr);
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    EXPECT_EQ(editor.saveButton()->text(), "Save");
    EXPECT_NE(child<QWidget>(editor, "emptyPhases"), nullptr);
    EXPECT_EQ(editor.graph(), nullptr);
    // Tags wait for the first save.
    EXPECT_FALSE(editor.tagInputSlot()->findChild<QLineEdit *>()->isEnabled());

    editor.titleField()->setText(QStringLiteral("  Tempo  "));
    EXPECT_TRUE(editor.saveButton()->isEnabled());
}

TEST_F(TemplateEditorScreen, TheEmptyStateAddsTheFirstPhaseAndTheGraphAppears)
{
    ComplexTemplateEditor editor(std::nullopt, {}, services());
    child<KitButton>(editor, "addFirstPhase")->click();
    settle();
    ASSERT_EQ(editor.phaseEditors().size(), 1u);
    EXPECT_EQ(editor.phaseEditors()[0]->nameField()->text(), "New Phase 1");
    EXPECT_EQ(child<QWidget>(editor, "emptyPhases"), nullptr);
    ASSERT_NE(editor.graph(), nullptr);

    child<KitButton>(editor, "addPhase")->click();
    settle();
    ASSERT_EQ(editor.phaseEditors().size(), 2u);
    EXPECT_EQ(editor.phaseEditors()[1]->nameField()->text(), "New Phase 2");
    EXPECT_TRUE(editor.phaseEditors()[1]->isLast());
    EXPECT_FALSE(editor.phaseEditors()[0]->isLast());
}

TEST_F(TemplateEditorScreen, SavingTakesAPhaseNameStillInItsPause)
{
    bool wentBack = false;
    ComplexTemplateEditor editor(intervalTemplate(), [&] { wentBack = true; }, services());
    ASSERT_EQ(editor.phaseEditors().size(), 3u);
    EXPECT_EQ(editor.saveButton()->text(), "Update");
    editor.phaseEditors()[2]->nameField()->setText(QStringLiteral("Jog home"));
    editor.saveButton()->click();   // well inside the 300 + 500 ms the name would wait
    ASSERT_EQ(host.saved.size(), 1u);
    const TrainingSessionTemplate &stored = host.saved[0];
    ASSERT_EQ(stored.structure.size(), 3u);
    EXPECT_EQ(stored.structure[2].name, "Jog home");
    EXPECT_EQ(stored.garminWorkoutId, std::optional<QString>("77"));
    settle();   // the answer arrives through the editor's future watcher
    EXPECT_TRUE(wentBack);
}

// A save that fails tells why in a snackbar and leaves the editor open with its content.
TEST_F(TemplateEditorScreen, AFailedSaveSaysSoAndStaysOpen)
{
    struct Case {
        bool existing;
        const char *failure;
        const char *title;
        const char *description;
    };
    for (const Case &c : {Case{false, "", "Error", "Failed to create template"},
                          Case{true, "", "Error", "Failed to update template"},
                          Case{true, "disk full", "Error saving template", "Error: disk full"}}) {
        SCOPED_TRACE(c.description);
        host.answer = false;
        host.failure = QString::fromUtf8(c.failure);
        bool wentBack = false;
        QWidget window;
        auto *editor = new ComplexTemplateEditor(c.existing ? std::optional(intervalTemplate()) : std::nullopt,
                                                 [&] { wentBack = true; }, services());
        editor->setParent(&window);
        editor->titleField()->setText(QStringLiteral("Tempo"));
        ZavorizToaster *toaster = ZavorizToaster::of(editor);
        QSignalSpy shown(toaster, &ZavorizToaster::toastShown);
        editor->saveButton()->click();
        ASSERT_TRUE(shown.count() > 0 || shown.wait(10000));
        EXPECT_EQ(toaster->title(), c.title);
        EXPECT_EQ(toaster->description(), c.description);
        EXPECT_FALSE(wentBack);
        EXPECT_EQ(editor->titleField()->text(), "Tempo");
    }
}

TEST_F(TemplateEditorScreen, TheAssistantsRewriteReplacesThePhaseEditors)
{
    ComplexTemplateEditor editor(intervalTemplate(), {}, services());
    TrainingSessionTemplate rewritten = intervalTemplate();
    rewritten.id = QStringLiteral("ignored");
    rewritten.title = QStringLiteral("Short Intervals");
    rewritten.structure.resize(1);
    templateEditorUpdateController().publish(rewritten);
    settle();
    EXPECT_EQ(editor.titleField()->text(), "Short Intervals");
    ASSERT_EQ(editor.phaseEditors().size(), 1u);
    EXPECT_EQ(editor.phaseEditors()[0]->nameField()->text(), "Warm up");
    EXPECT_EQ(editor.controller().templateForSave(QDateTime::currentDateTime()).id, "t1");
}

TEST_F(TemplateEditorScreen, TheChatComesFromItsFactoryWithTheTemplateInEachMessage)
{
    TemplateEditorChatOptions seen;
    TemplateEditorChatPanel::setFactory([&seen](TemplateEditorChatOptions options, QWidget *parent) {
        auto *chat = new QLabel(QStringLiteral("chat"), parent);
        if (options.header)
            options.header->setParent(chat);
        seen = std::move(options);
        return chat;
    });
    ComplexTemplateEditor editor(intervalTemplate(), {}, services());
    child<KitButton>(editor, "chatButton")->click();
    TemplateEditorChatPanel::setFactory({});
    ASSERT_NE(editor.chatPanel(), nullptr);
    EXPECT_EQ(qobject_cast<QLabel *>(editor.chatPanel())->text(), "chat");
    EXPECT_TRUE(editor.controller().isChatOpen());
    EXPECT_NE(child<KitButton>(editor, "closeChatButton"), nullptr);
    EXPECT_EQ(seen.conversationContext.toJsonText(), R"({"modules":["training","scheduling"]})");
    ASSERT_TRUE(seen.messageDecorator);
    const QString sent = seen.messageDecorator(QStringLiteral("Make it a 5K run"));
    EXPECT_TRUE(sent.contains(QLatin1String("Threshold Intervals")));
    EXPECT_TRUE(sent.contains(QLatin1String("<user_input>\nMake it a 5K run\n</user_input>")));
}

// The pixels of the button's picture that are (near) the colour.
int pixelsNear(const QImage &image, const QColor &color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) < 12 && std::abs(c.green() - color.green()) < 12 &&
                std::abs(c.blue() - color.blue()) < 12)
                ++count;
        }
    return count;
}

// The "Chat" button draws its icon rose in the dark theme and crimson in the light one, and
// takes the new colour when the theme switches under the open editor.
TEST_F(TemplateEditorScreen, TheChatIconIsRoseInTheDarkAndCrimsonInTheLight)
{
    const QColor rose(0xFE, 0xCA, 0xCA);
    const QColor crimson(0xC2, 0x18, 0x5B);
    applyApplicationTheme(true);
    ComplexTemplateEditor editor(intervalTemplate(), {}, services());
    editor.setAttribute(Qt::WA_DontShowOnScreen);
    editor.resize(1280, 860);
    editor.show();
    settle();
    for (const bool dark : {true, false, true}) {
        applyApplicationTheme(dark);
        settle();
        // The header is built anew on a theme switch; the old button waits for its deletion.
        KitButton *chat = nullptr;
        for (KitButton *b : editor.findChildren<KitButton *>(QStringLiteral("chatButton")))
            if (b->isVisibleTo(&editor))
                chat = b;
        ASSERT_NE(chat, nullptr);
        const QImage drawn = chat->grab().toImage();
        const QColor wanted = dark ? rose : crimson;
        EXPECT_EQ(chat->iconColor(), wanted) << (dark ? "dark" : "light");
        EXPECT_GT(pixelsNear(drawn, wanted), 8) << (dark ? "dark" : "light");
    }
}

TEST_F(TemplateEditorScreen, WithoutAChatFactoryThePanelSaysSo)
{
    ComplexTemplateEditor editor(std::nullopt, {}, services());
    editor.openChat();
    auto *notice = qobject_cast<QLabel *>(editor.chatPanel());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), "The assistant is not available.");
}

TEST_F(TemplateEditorScreen, ExportFolderIsShownOnlyWhenFitFilesAreWritten)
{
    host.settings.garminExportEnabled = true;
    ComplexTemplateEditor editor(intervalTemplate(), {}, services());
    // Without the settings notifier the directory is not known yet.
    EXPECT_TRUE(editor.shownExportFolder().isEmpty());
    bool loading = false;
    for (QLabel *label : editor.findChildren<QLabel *>())
        loading = loading || label->text() == "Loading app directory...";
    EXPECT_TRUE(loading);

    host.settings.garminExportEnabled = false;
    ComplexTemplateEditor off(intervalTemplate(), {}, services());
    for (QLabel *label : off.findChildren<QLabel *>())
        EXPECT_NE(label->text(), "Template Export");
}

TEST_F(TemplateEditorScreen, ManyTagsWrapInsideThePropertiesColumn)
{
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    for (const char *name :
         {"Threshold Session", "Long Aerobic Run", "Race Simulation", "Recovery Jog", "Hill Repeats"})
        createAndAddTemplateTag(db, QStringLiteral("t1"), QString::fromLatin1(name),
                                QStringLiteral("0xFF10B981"))
            .result();
    ComplexTemplateEditor editor(intervalTemplate(), {}, {&host, nullptr, &athlete, &db});
    editor.resize(1000, 800);
    editor.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.shownTags().size() == 5; }));
    settle();
    const QList<QWidget *> chips = editor.findChildren<QWidget *>(QStringLiteral("tagChip"));
    ASSERT_EQ(chips.size(), 5);
    // The properties keep their share of the width (30 of 100); the chips go onto further rows.
    QWidget *properties = editor.titleField()->parentWidget();
    EXPECT_LT(properties->width(), 360);
    QSet<int> rows;
    for (QWidget *chip : chips) {
        const QRect inProperties(chip->mapTo(properties, QPoint(0, 0)), chip->size());
        EXPECT_LE(inProperties.right(), properties->width());
        rows.insert(inProperties.top());
    }
    EXPECT_GT(rows.size(), 1);
    // The "Tags" label keeps its own height and the rows follow right under it: the column's
    // spare room stays below them.
    QLabel *label = nullptr;
    for (QLabel *l : properties->findChildren<QLabel *>())
        if (l->text() == QStringLiteral("Tags"))
            label = l;
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->height(), label->sizeHint().height() + 2);
    EXPECT_LE(*std::min_element(rows.begin(), rows.end()) -
                  label->mapTo(properties, QPoint(0, label->height())).y(),
              12);
}

// Adding a sub-phase to a phase far down the list, or a phase at the end, keeps the list where
// the athlete scrolled it: the new phase editor is not a reason to jump back to the graph.
TEST_F(TemplateEditorScreen, AddingPhasesKeepsTheListScrolledWhereItWas)
{
    ComplexTemplateEditor editor(intervalTemplate(), {}, services());
    editor.resize(1000, 800);
    editor.show();
    settle();
    auto *scroll = child<QScrollArea>(editor, "phaseScroll");
    ASSERT_NE(scroll, nullptr);
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 300; }));
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();

    // The cool-down, last in the list, becomes a repetition with one sub-phase. Its button keeps
    // the focus from the click while its editor makes way for the new one.
    QApplication::setActiveWindow(&editor);
    KitButton *subPhase = nullptr;
    for (KitButton *button : editor.phaseEditors()[2]->findChildren<KitButton *>())
        if (button->text() == QStringLiteral("Sub Phase"))
            subPhase = button;
    ASSERT_NE(subPhase, nullptr);
    subPhase->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(subPhase->hasFocus());
    subPhase->click();
    settle();
    ASSERT_EQ(editor.phaseEditors().size(), 3u);
    ASSERT_TRUE(editor.phaseEditors()[2]->state().step().steps.has_value());
    EXPECT_EQ(bar->value(), scrolled);
    // Nor does the focus land on a select, where the next arrow key would change a phase.
    EXPECT_EQ(qobject_cast<QComboBox *>(QApplication::focusWidget()), nullptr);

    child<KitButton>(editor, "addPhase")->click();
    settle();
    ASSERT_EQ(editor.phaseEditors().size(), 4u);
    EXPECT_EQ(bar->value(), scrolled);
}

TEST_F(TemplateEditorScreen, LooksRightInBothThemes)
{
    const QSize size(1280, 860);
    testing::savePlanningScreenshots("editor_create", [this] { return new ComplexTemplateEditor(std::nullopt, {}, services()); },
                                     size);
    testing::savePlanningScreenshots("editor_edit", [this] { return new ComplexTemplateEditor(intervalTemplate(), {}, services()); },
                                     size);
    testing::savePlanningScreenshots(
        "editor_chat",
        [this] {
            auto *editor = new ComplexTemplateEditor(intervalTemplate(), {}, services());
            editor->openChat();
            editor->findChild<QVariantAnimation *>()->setCurrentTime(300);   // the panel fully open
            return editor;
        },
        size);
}

}  // namespace
}  // namespace zavoriz
