// The script editor, its result tree, the scripting help and the custom-scripts page, drawn
// offscreen over real script and metric stores.
#include "settings_pages/custom_scripts/views/custom_script_text_field.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/views/application_theme.h"
#include "chat/views/custom_code_block.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_text_field.h"
#include "custom_metrics/file_custom_metric_repository.h"
#include "custom_metrics/file_custom_script_repository.h"
#include "settings_pages/custom_scripts/custom_script_editor_controller.h"
#include "settings_pages/custom_scripts/settings_custom_scripts_page_controller.h"
#include "settings_pages/custom_scripts/views/custom_zavoriz_script_help_widget.h"
#include "settings_pages/custom_scripts/views/json_tree_widget.h"
#include "settings_pages/custom_scripts/views/script_code_editor.h"
#include "settings_pages/custom_scripts/views/settings_custom_scripts_page.h"
#include "common_components/views/middle_button_auto_scroll.h"
#include "common_components/window/views/zavoriz_resizable_window.h"
#include "common_components/window/window_geometry.h"
#include "data/database.h"
#include "training/components/training_session_search_controller.h"
#include "training/components/views/training_session_simple_search_widget.h"
#include "training/data/save_training_session.h"
#include "training/training_fixtures.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QRegularExpression>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace zavoriz {
namespace {

template <typename T> void settleView(QFuture<T> future)
{
    // Runs the event loop instead of blocking, since work handed back to this thread could not
    // finish while the thread only waited.
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // One more pass delivers what was queued as the future finished, so the widgets are up to date
    // when the caller looks at them.
    QCoreApplication::processEvents();
}

QByteArray contentOf(const QString &path)
{
    // The marker for an unreadable file keeps a missing store from comparing equal to an empty
    // one.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QAbstractButton *dialogButton(ZavorizDialog *dialog, const QString &label)
{
    // The first button with exactly this label wins; callers must check for null, which means the
    // dialog has no such button.
    for (QAbstractButton *b : dialog->actionButtons())
        if (b->text() == label)
            return b;
    return nullptr;
}

// Shows the whole settings page over real stores in a temporary folder. Tests act through the
// buttons or the editor's controller and then check the widgets, the controller and the files
// against each other.
class ScriptEditorView : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        applyApplicationTheme(false);
        // The window is laid out and can be drawn as if shown, but does not appear on the screen.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(1500, 1000);
        auto *layout = new QVBoxLayout(window.get());
        // Adding the page to the layout makes it a child of the window, which then owns it. The
        // callback only counts how often help is asked for.
        page = new SettingsCustomScriptsPage(pageController, [this] { ++helpOpened; });
        layout->addWidget(page);
        window->show();
        // Lets the script list be read and the page react to it before a test begins.
        settleView(scripts.getScripts());
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Closes dialogs until none is left, so that one left open by a failed test is not found
        // by the next. The loop relies on a dismissed dialog no longer being the topmost.
        while (ZavorizDialog *d = ZavorizDialog::topmost(nullptr))
            d->dismiss();
        QApplication::processEvents();
        // The theme belongs to the application, not to the window, so it is put back to light for
        // the tests that follow.
        applyApplicationTheme(false);
    }
    CustomScriptEditorController &editor() { return page->editorController(); }
    CustomScriptTextField &view() { return *page->editor(); }
    void press(const QString &tooltip)
    {
        // Buttons are found by their tooltip. A missing one ends only this helper, and the test
        // itself goes on with the failure recorded.
        KitButton *b = view().button(tooltip);
        ASSERT_NE(b, nullptr) << tooltip.toStdString();
        b->click();
        QApplication::processEvents();
    }
    void shoot(const QString &name)
    {
        for (bool dark : {false, true}) {
            applyApplicationTheme(dark);
            // Controls that exist already have to be refreshed after a theme change before the
            // picture is taken.
            refreshKitControls(window.get());
            QApplication::processEvents();
            testing::saveScreenshot(*window,
                                    name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
        }
        // Back to light, so that checks after a screenshot run under the theme the test started
        // with.
        applyApplicationTheme(false);
        refreshKitControls(window.get());
    }

    QTemporaryDir dir;
    FileCustomMetricRepository metrics{dir.path()};
    FileCustomScriptRepository scripts{metrics, dir.path()};
    SettingsCustomScriptsPageController pageController{&scripts, &metrics, MetricQueryContext{}};
    // Declared after the stores and the page controller, so it is destroyed before them and the
    // page never outlives what it refers to.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    SettingsCustomScriptsPage *page = nullptr;
    int helpOpened = 0;
};

TEST_F(ScriptEditorView, StartsWithTheHighlightedSessionTemplate)
{
    ScriptCodeEditor *code = view().codeEditor();
    EXPECT_EQ(code->text(), CustomScriptEditorController::boilerplateFunction(ScriptType::Session));
    // Pins the length of the session template; changing the template means changing this number
    // too.
    EXPECT_EQ(code->text().size(), 561);
    EXPECT_EQ(code->gutterWidth(), 80);
    // Classes are asked for by character position: dynamic fills 0 to 6, a space follows, and the
    // function name starts at 8.
    EXPECT_EQ(code->classAt(0), "built_in"); // dynamic
    EXPECT_EQ(code->classAt(8), "title");    // calculate_session_metric
    EXPECT_EQ(code->classAt(code->text().indexOf("//")), "comment");
    EXPECT_EQ(code->classAt(code->text().indexOf("return")), "keyword");
    EXPECT_EQ(code->classAt(code->text().indexOf("\"session_metric\"")), "string");
    // Fold lines count from 0, and the first line opens the function's block.
    EXPECT_TRUE(code->isFoldHeader(0));
    EXPECT_TRUE(code->markedLines().isEmpty());
    // Nothing has been saved or loaded yet, so there is no script to delete, but the template can
    // already be run.
    EXPECT_FALSE(view().button("Delete Script")->isEnabled());
    EXPECT_TRUE(view().button("Execute Script")->isEnabled());
    // Counts the labels with this caption, so a panel built twice would show up as 2.
    QStringList chips;
    for (QLabel *l : view().findChildren<QLabel *>())
        if (l->text() == "Used metrics")
            chips << l->text();
    EXPECT_EQ(chips.size(), 1);
    shoot(QStringLiteral("metrics_script_editor"));
}

TEST_F(ScriptEditorView, TypingFollowsTheControllerAndMarksTheSyntaxErrorLine)
{
    ScriptCodeEditor *code = view().codeEditor();
    // The return line lacks its semicolon, which is the only syntax error, and the script reads a
    // single key, a.
    const QString broken = QStringLiteral("dynamic calc(Map m) {\n  return m[\"a\"]\n}\n");
    code->setText(broken);
    emit code->textEdited(code->text()); // as typing does
    QApplication::processEvents();
    EXPECT_EQ(editor().code(), broken);
    // The used metrics are taken from the text even though it does not parse.
    EXPECT_EQ(editor().usedMetrics(), QStringList{"a"});
    ASSERT_TRUE(editor().syntaxError());
    EXPECT_EQ(code->markedLines(), QList<int>{editor().syntaxError()->line - 1});
    press("Format Code");
    EXPECT_EQ(code->text(), broken); // a failed format changes nothing
    // calc is the function in the script and is accepted, while calcx below appears nowhere in the
    // text and brings up the error.
    view().nameField()->setText(QStringLiteral("calc"));
    QApplication::processEvents();
    EXPECT_EQ(view().nameField()->errorText(), QString());
    view().nameField()->setText(QStringLiteral("calcx"));
    QApplication::processEvents();
    EXPECT_EQ(view().nameField()->errorText(),
              QStringLiteral("Script name \"calcx\" must appear as a function name in the script content"));
    shoot(QStringLiteral("metrics_script_editor_error"));
}

TEST_F(ScriptEditorView, DeleteAsksFirst)
{
    // The editor still holds the session template, so the name has to be that of its function.
    editor().setName(QStringLiteral("calculate_session_metric"));
    settleView(editor().saveScript());
    ASSERT_TRUE(editor().selectedScript());
    ASSERT_EQ(scripts.getScripts().result().size(), 1);
    EXPECT_TRUE(view().button("Delete Script")->isEnabled());

    press("Delete Script");
    ZavorizDialog *dialog = ZavorizDialog::topmost(window.get());
    ASSERT_NE(dialog, nullptr);
    // The title and the question are both plain labels in the dialog, so all label texts are
    // gathered and searched.
    QStringList texts;
    for (QLabel *l : dialog->findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains("Delete Script")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("Are you sure you want to delete this script?"));
    // Closing the dialog without an answer must count as no: the script is still stored
    // afterwards.
    dialog->dismiss();
    QApplication::processEvents();
    EXPECT_EQ(scripts.getScripts().result().size(), 1);

    press("Delete Script");
    dialog = ZavorizDialog::topmost(window.get());
    ASSERT_NE(dialog, nullptr);
    QAbstractButton *confirm = dialogButton(dialog, "Delete");
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    // The click only starts the deletion, so events are processed until the store is empty, for at
    // most ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scripts.getScripts().result().isEmpty(); }, 10000));
    QApplication::processEvents();
    EXPECT_TRUE(scripts.getScripts().result().isEmpty());
    // With its script gone the editor returns to the state of a new one: nothing selected and the
    // session template in the field.
    EXPECT_FALSE(editor().selectedScript());
    EXPECT_EQ(view().codeEditor()->text(),
              CustomScriptEditorController::boilerplateFunction(ScriptType::Session));
}

TEST_F(ScriptEditorView, SavedScriptsFillTheDropdownAndLoad)
{
    // Saved through the store and not through the editor, so the editor has to learn of the new
    // script by itself.
    ASSERT_TRUE(scripts
                    .saveScript("d", "dynamic d(List rows) => {'n': rows.length};", ScriptType::Date, {},
                                {ZavorizQuerableMetric{"custom.n", "Number of days", false, false}})
                    .result()
                    .ok());
    QApplication::processEvents();
    ASSERT_EQ(editor().savedScripts().size(), 1);
    editor().loadScript(editor().savedScripts()[0].id);
    QApplication::processEvents();
    EXPECT_EQ(view().nameField()->text(), "d");
    EXPECT_EQ(view().codeEditor()->text(), "dynamic d(List rows) => {'n': rows.length};");
    EXPECT_TRUE(view().button("Delete Script")->isEnabled());
    // One added space is enough to make the text differ from the stored script, and Delete is then
    // disabled although the script was loaded.
    view().codeEditor()->setText(view().codeEditor()->text() + " ");
    emit view().codeEditor()->textEdited(view().codeEditor()->text());
    EXPECT_FALSE(view().button("Delete Script")->isEnabled());
    // Opens the form for a new variable so that it is in the picture; nothing is checked after it.
    editor().startAddingVariable();
    QApplication::processEvents();
    shoot(QStringLiteral("metrics_script_editor_date"));
}

TEST_F(ScriptEditorView, TestRunShowsErrorsAndTheResultTreeAndWritesNoStore)
{
    ASSERT_TRUE(scripts
                    .saveScript("kept", "dynamic kept(Map m) => {};", ScriptType::Session, {},
                                {ZavorizQuerableMetric{"custom.kept", "kept", false, false}})
                    .result()
                    .ok());
    // Taken after the script and its metric are stored, so both files exist and any later write to
    // them would show.
    const QByteArray scriptsBefore = contentOf(QDir(dir.path()).filePath("custom_scripts.json"));
    const QByteArray metricsBefore = contentOf(QDir(dir.path()).filePath("custom_metrics.json"));
    // The name is valid and the template parses, so the missing test session is the one thing that
    // stops this run.
    editor().setName(QStringLiteral("calculate_session_metric"));
    press("Execute Script");
    // Waits for a result as well as for the end of the run, because not running is also true
    // before a run has begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor().isRunning() && editor().lastResult(); }, 10000));
    QApplication::processEvents();
    ASSERT_TRUE(editor().lastResult());
    QStringList texts;
    for (QLabel *l : view().findChildren<QLabel *>())
        if (l->isVisibleTo(window.get()))
            texts << l->text();
    EXPECT_TRUE(texts.contains("Script Errors:"));
    EXPECT_TRUE(texts.contains("No training session selected for testing"));
    JsonTreeWidget *tree = view().resultTree();
    ASSERT_NE(tree, nullptr);
    // A refused run still has a result, an empty map, which the tree shows as a single row.
    EXPECT_EQ(tree->rowTexts(), QStringList{"Object (0)"});
    EXPECT_EQ(contentOf(QDir(dir.path()).filePath("custom_scripts.json")), scriptsBefore);
    EXPECT_EQ(contentOf(QDir(dir.path()).filePath("custom_metrics.json")), metricsBefore);
    shoot(QStringLiteral("metrics_test_results_errors"));
}

TEST(ScriptEditorOutput, ShowsLogsAndTheResultTree)
{
    applyApplicationTheme(false);
    CustomScriptEditorHost host;
    // Every run gives the same ready answer whatever the script says, so this test covers only how
    // output is shown, without stores or a script run.
    host.execute = [](const CustomZavorizScript &, const ValueMap &) {
        CustomScriptEvaluateResult result;
        // A list holding one object with a number, a text, a flag and a null, so that each has its
        // own way of being written in the tree.
        result.originalResult = Value(ValueList{Value(ValueMap{{"session_metric", Value(12.5)},
                                                               {"label", Value(QStringLiteral("abc"))},
                                                               {"test_mode", Value(true)},
                                                               {"missing", Value()}})});
        result.logs = QStringList{"Distance read: 12.5", "Label: abc"};
        return QtFuture::makeReadyFuture(result);
    };
    host.loadTestSessions = [] {
        return QtFuture::makeReadyFuture(QList<ScriptTestSession>{
            {"s1", "2024-03-01 07:30 · running", Value(ValueMap{{"polar.training.distance", Value(12.5)}})}});
    };
    // Declared before the window, so the view inside the window is destroyed before the controller
    // it uses.
    CustomScriptEditorController controller(nullptr, host);
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(1500, 900);
    auto *layout = new QVBoxLayout(&window);
    auto *view = new CustomScriptTextField(controller, {});
    layout->addWidget(view);
    window.show();
    controller.start();
    QApplication::processEvents();
    // The session is picked by id, so the events before this have to be processed first for the
    // list of test sessions to arrive.
    controller.setTestSession(QStringLiteral("s1"));
    controller.setName(QStringLiteral("calculate_session_metric"));
    settleView(controller.executeScript());
    JsonTreeWidget *tree = view->resultTree();
    ASSERT_NE(tree, nullptr);
    // A key is made of the node's name and its depth: the root has no name and is _0, and its
    // element 0 is 0_1. The root has to be opened first for the element's row to appear.
    tree->toggle("_0");
    tree->toggle("0_1");
    // The rows keep the order in which the keys were put in, not the alphabetical one; texts are
    // quoted and a missing value reads null.
    EXPECT_EQ(tree->rowTexts(), (QStringList{"Array (1)", "0: Object (4)", "session_metric: 12.5",
                                             "label: \"abc\"", "test_mode: true", "missing: null"}));
    QStringList texts;
    for (QLabel *l : view->findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains("Script Logs:"));
    EXPECT_TRUE(texts.contains("Distance read: 12.5"));
    EXPECT_FALSE(texts.contains("Script Errors:"));
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        refreshKitControls(&window);
        QApplication::processEvents();
        // Deletes at once the widgets that were marked for later deletion, so only the current
        // ones are found. The tree is then looked up again because the earlier pointer may belong
        // to a replaced one.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_NE(view->resultTree(), nullptr);
        EXPECT_TRUE(view->resultTree()->isExpanded("0_1")); // a theme change keeps the tree open
        testing::saveScreenshot(window, dark ? QStringLiteral("metrics_test_results_dark")
                                             : QStringLiteral("metrics_test_results_light"));
    }
    applyApplicationTheme(false);
}

// With the stored sessions at hand, the test session is found with the session search field
// and the session template's run over it ends without errors.
TEST(ScriptEditorSessionSearch, ASessionFoundBySearchIsTheTestSession)
{
    applyApplicationTheme(false);
    QTemporaryDir dir;
    ZavorizDatabase database(dir.path());
    database.open().waitForFinished();
    saveTrainingSession(database, testing_training::makeSession(QStringLiteral("run-1"))).waitForFinished();
    FileCustomMetricRepository metrics(dir.path());
    FileCustomScriptRepository scripts(metrics, dir.path());
    MetricQueryContext context;
    // The context has to be filled before the page controller is built from it below.
    context.database = &database;
    context.customMetrics = &metrics;
    context.scripts = &scripts;
    SettingsCustomScriptsPageController pageController(&scripts, &metrics, context);
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(1500, 1000);
    auto *layout = new QVBoxLayout(&window);
    auto *page = new SettingsCustomScriptsPage(pageController, {});
    layout->addWidget(page);
    window.show();
    QApplication::processEvents();

    // The editor builds its test panel again when the stored sessions have been read, so the
    // search field is looked up anew on every try (and typed into again when it is a new one).
    TrainingSessionSimpleSearchWidget *search = nullptr;
    // Up to 200 tries with 50 ms between them, so about ten seconds before the checks below fail.
    for (int i = 0; i < 200; ++i) {
        search = page->editor()->sessionSearch();
        ASSERT_NE(search, nullptr);
        // Types only when the text is not there yet; clearing a field that is still in use on
        // every try would start its search over and over.
        if (search->field()->lineEdit()->text() != QStringLiteral("multi")) {
            search->field()->lineEdit()->clear();
            QTest::keyClicks(search->field()->lineEdit(), QStringLiteral("multi"));
        }
        if (search->resultList()->count() > 0)
            break;
        QTest::qWait(50);
    }
    // Looked up once more, so the pick is made in the field that is on the page now.
    search = page->editor()->sessionSearch();
    ASSERT_EQ(search->resultList()->count(), 1);
    search->selectResult(0);
    // Picking a result starts reading the session, so the test waits until the controller has it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->editorController().testSession().has_value(); }, 10000));
    EXPECT_EQ(page->editorController().testSession()->id, QStringLiteral("run-1"));
    QApplication::processEvents();
    // Removes a panel that was replaced after the pick, so the checks below look at the one that
    // stays.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(page->editor()->sessionSearch(), nullptr);
    EXPECT_FALSE(page->editor()->sessionSearch()->text().isEmpty()); // the panel keeps the pick

    // A run and its result change only the output: the search field, with what is typed in it,
    // stays the one the user is typing into.
    QPointer<TrainingSessionSimpleSearchWidget> searchBeforeRun = page->editor()->sessionSearch();
    // Differs from both the search word and the picked session's text, so a field that was rebuilt
    // during the run would give itself away.
    searchBeforeRun->field()->lineEdit()->setText(QStringLiteral("run"));
    page->editorController().setName(QStringLiteral("calculate_session_metric"));
    QFuture<void> run = page->editorController().executeScript();
    settleView(run);
    // Without this a replaced field could still be waiting for its deletion, and the guarded
    // pointer, which turns null only when the widget is destroyed, would not show it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(page->editorController().lastResult().has_value());
    EXPECT_TRUE(page->editorController().lastResult()->errors.isEmpty())
        << page->editorController().lastResult()->errors.join('\n').toStdString();
    ASSERT_FALSE(searchBeforeRun.isNull());
    EXPECT_EQ(page->editor()->sessionSearch(), searchBeforeRun.data());
    EXPECT_EQ(searchBeforeRun->field()->lineEdit()->text(), QStringLiteral("run"));
    testing::saveScreenshot(window, QStringLiteral("metrics_script_editor_session_search_light"));
}

TEST_F(ScriptEditorView, HelpOpensThroughTheHost)
{
    // Each press has to reach the host: a button that opened help once and closed it on the second
    // press would be counted as 1.
    press("Scripting Help");
    press("Scripting Help");
    EXPECT_EQ(helpOpened, 2);
}

TEST(JsonTree, ListsExpandNodeByNode)
{
    applyApplicationTheme(false);
    JsonTreeWidget tree(
        Value(ValueList{Value(ValueMap{
            {"a", Value(QStringLiteral("abc"))}, {"b", Value(1.5)}, {"c", Value(true)}, {"d", Value()}})}),
        QStringLiteral("Script Result"));
    // Only the root is listed at the start, with its number of elements, and each level has to be
    // opened separately.
    EXPECT_EQ(tree.rowTexts(), QStringList{"Array (1)"});
    tree.toggle("_0");
    EXPECT_EQ(tree.rowTexts(), (QStringList{"Array (1)", "0: Object (4)"}));
    tree.toggle("0_1");
    EXPECT_EQ(tree.rowTexts(),
              (QStringList{"Array (1)", "0: Object (4)", "a: \"abc\"", "b: 1.5", "c: true", "d: null"}));
    // Closing the root hides the rows below it, including those of the object that is still open.
    tree.toggle("_0");
    EXPECT_EQ(tree.rowTexts(), QStringList{"Array (1)"});
}

TEST(ScriptHelp, CodeBlocksCopyTheirWholeText)
{
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        CustomZavorizScriptHelpWidget help;
        help.setAttribute(Qt::WA_DontShowOnScreen);
        help.resize(760, 1400);
        help.show();
        QApplication::processEvents();
        const QList<CustomCodeBlock *> blocks = help.codeBlocks();
        ASSERT_EQ(blocks.size(), 3);
        EXPECT_TRUE(blocks[2]->code().startsWith("// Script Name: hr_tss\n"));
        // The Markdown fence marks around the code must not end up in the text that is copied.
        EXPECT_FALSE(blocks[2]->code().contains("```"));
        // The third block, a full script, is copied with its own button, and the clipboard must
        // then hold exactly the block's code.
        blocks[2]->copyButton()->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), blocks[2]->code());
        QString html;
        // The help text is spread over several labels, so their HTML is joined and searched as
        // one.
        for (QLabel *l : help.textBlocks())
            html += l->text();
        // The main heading is 16 px and the section headings 13 px; the check for 14 px further
        // down makes sure no text falls back to another size.
        EXPECT_TRUE(html.contains("font-size:16px") && html.contains("Zavoriz Scripting Help"));
        EXPECT_TRUE(html.contains("font-size:13px") && html.contains("Important Notes:"));
        // Every list item (the notes' tight list as the loose list of script types) is in the
        // paragraphs' size.
        EXPECT_GE(html.count("<li style=\"font-size:12px;"), 7);
        EXPECT_FALSE(html.contains("font-size:14px"));
        // The four notes open with their bold labels.
        for (const char *note : {"Function Name", "Error Handling", "Performance", "Data Keys"})
            EXPECT_TRUE(html.contains(QRegularExpression(
                QStringLiteral("font-weight:600;[^>]*>%1</span>:").arg(QLatin1String(note)))))
                << note;
        // Bold text keeps the text colour: the help sets no colour of its own for it.
        const QColor text = currentTheme().onSurface;
        // Builds the colour the way the help writes it: a text colour of 32, 32, 32 gives
        // rgba(32,32,32,1.00).
        const QString textColour =
            QStringLiteral("rgba(%1,%2,%3,1.00)").arg(text.red()).arg(text.green()).arg(text.blue());
        // Equal counts mean that every bold piece is directly followed by the normal text colour;
        // a single one with another colour would make the first count smaller.
        EXPECT_EQ(html.count(QStringLiteral("font-weight:600; color:") + textColour),
                  html.count("font-weight:600;"));
        testing::saveScreenshot(help, dark ? QStringLiteral("metrics_script_help_dark")
                                           : QStringLiteral("metrics_script_help_light"));
    }
    applyApplicationTheme(false);
}

// The copy button stands in the code box's top-right corner: no line of code runs under it, at
// the width the help window opens with and at a narrow one.
TEST(ScriptHelp, NoCodeRunsUnderTheCopyButton)
{
    for (const int width : {760, 420}) {
        CustomZavorizScriptHelpWidget help;
        help.setAttribute(Qt::WA_DontShowOnScreen);
        help.resize(width, 1400);
        help.show();
        QApplication::processEvents();
        for (CustomCodeBlock *block : help.codeBlocks()) {
            QLabel *code = block->codeLabel();
            // The label's text area is moved into the block's coordinates so that it can be
            // compared with the button. The contents rectangle leaves out the label's margins,
            // which may lie under the button.
            const QRect text(code->mapTo(block, code->contentsRect().topLeft()), code->contentsRect().size());
            // A rectangle's right side is its last pixel column, so the text must end at least one
            // column before the button begins.
            EXPECT_LT(text.right(), block->copyButton()->geometry().left())
                << width << ": " << block->code().left(30).toStdString();
        }
    }
}

// The help opens in an in-app window half as wide as the main window: on a window of 1000 its
// text and code boxes wrap inside the window, none of them cut off at its right edge.
TEST(ScriptHelp, FitsTheWindowItOpensIn)
{
    // Stands in for the main window, which the help window is placed in and sized by.
    QWidget layer;
    layer.setAttribute(Qt::WA_DontShowOnScreen);
    layer.resize(1000, 760);
    auto *help = new CustomZavorizScriptHelpWidget;
    auto *window =
        new ZavorizResizableWindow(QStringLiteral("Zavoriz Scripting Help"), help, true, true, {}, &layer);
    // Uses the function that computes opening positions, so the test follows the real opening size
    // instead of a number of its own.
    window->setGeometry(openingRectangle(QSizeF(layer.size()), 0).toRect());
    layer.show();
    QApplication::processEvents();
    const QRect shown = QRect(QPoint(0, 0), window->size());
    // The mapped point is one past the last column, while right() is the last column itself: in a
    // window 500 wide right() is 499, and help that ends exactly at the edge gives 500, which is
    // still allowed.
    EXPECT_LE(help->mapTo(window, QPoint(help->width(), 0)).x(), shown.right() + 1);
    QList<QWidget *> blocks;
    for (QLabel *label : help->textBlocks())
        blocks << label;
    for (CustomCodeBlock *block : help->codeBlocks())
        blocks << block;
    // Without any blocks the loop below would pass without having checked anything.
    ASSERT_FALSE(blocks.isEmpty());
    for (QWidget *block : blocks)
        EXPECT_LT(block->mapTo(window, QPoint(block->width(), 0)).x(), shown.right())
            << block->metaObject()->className();
}

TEST(MiddleButtonAutoScroll, ScrollsOutsideTheDeadZone)
{
    // Distances up to 9 in either direction do not scroll. From 10 on the step is a fifth of the
    // distance with its sign kept, so 10 gives 2 and -50 gives -10.
    EXPECT_EQ(MiddleButtonAutoScroll::stepFor(9), 0);
    EXPECT_EQ(MiddleButtonAutoScroll::stepFor(-9), 0);
    EXPECT_EQ(MiddleButtonAutoScroll::stepFor(10), 2);
    EXPECT_EQ(MiddleButtonAutoScroll::stepFor(-50), -10);
}

} // namespace
} // namespace zavoriz
