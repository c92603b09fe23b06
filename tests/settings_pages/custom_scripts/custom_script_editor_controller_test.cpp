// The script editor's state: templates, the name check, used metrics, formatting, saving and
// deleting through the scripts page over real stores, result variables and test runs.
#include "settings_pages/custom_scripts/custom_script_editor_controller.h"

#include "custom_metrics/file_custom_metric_repository.h"
#include "custom_metrics/file_custom_script_repository.h"
#include "settings_pages/custom_scripts/settings_custom_scripts_page_controller.h"
#include "support/log_capture.h"
#include "support/scripts_file_spoiler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

namespace zavoriz {
namespace {

// Waits for a future that finishes on this thread's event loop.
template <typename T> void settle(QFuture<T> future)
{
    // Processes events instead of blocking, because work that continues on this thread would not
    // run during a blocking wait. The result is not fetched, so a future that ended with an
    // exception counts as finished and does not throw here.
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // One more pass delivers what was queued at the moment the future finished.
    QCoreApplication::processEvents();
}

// Reads a file whole for a before and after comparison. A file that cannot be opened gives a
// marker text, so an absent file differs from an empty one and two absent ones compare equal.
QByteArray storedBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class ScriptEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The editor starts following the store before the test body runs; settling a read of the
        // scripts then also processes events, so the first load does not arrive in the middle of a
        // test.
        editor.start();
        settle(scripts.getScripts());
    }

    // The order is needed: the script store is built on the metric store in the same directory,
    // the page on both, and the editor on the page's host. Destruction runs the other way, so the
    // editor goes before what it uses.
    QTemporaryDir dir;
    FileCustomMetricRepository metrics{dir.path()};
    FileCustomScriptRepository scripts{metrics, dir.path()};
    SettingsCustomScriptsPageController page{&scripts, &metrics, MetricQueryContext{}};
    CustomScriptEditorController editor{&scripts, page.editorHost()};
};

TEST(ScriptTemplates, AreTheTemplatesByteForByte)
{
    const QString session = CustomScriptEditorController::boilerplateFunction(ScriptType::Session);
    EXPECT_EQ(session.size(), 561);
    // The last line has no line break after it, so 14 lines means 13 breaks.
    EXPECT_EQ(session.count(QLatin1Char('\n')) + 1, 14);
    EXPECT_TRUE(session.endsWith(QLatin1Char('}')));
    const QString date = CustomScriptEditorController::boilerplateFunction(ScriptType::Date);
    EXPECT_EQ(date.size(), 957);
    const QStringList lines = date.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 21);
    // These lines end in spaces that belong to the template. Tools that trim line ends would
    // change the text and its size of 957. Indexes count from 0.
    EXPECT_EQ(lines[3], "  // ");
    EXPECT_EQ(lines[8], "  // ");
    EXPECT_EQ(lines[12], "  //   ");
    EXPECT_EQ(lines[18], "  ");
    EXPECT_EQ(scriptUsedMetrics(date), (QStringList{"hr_tss", "fitness"}));
}

TEST_F(ScriptEditor, StartsWithTheSessionTemplate)
{
    EXPECT_EQ(editor.scriptType(), ScriptType::Session);
    EXPECT_EQ(editor.code(), CustomScriptEditorController::boilerplateFunction(ScriptType::Session));
    EXPECT_EQ(editor.code().size(), 561);
    EXPECT_TRUE(editor.name().isEmpty());
    EXPECT_FALSE(editor.selectedScript());
    EXPECT_FALSE(editor.nameError());
    EXPECT_FALSE(editor.syntaxError());
    // The names come from scanning the template's text, so changing the template changes this list
    // too.
    EXPECT_EQ(editor.usedMetrics(), (QStringList{"hrv_7day", "distance"}));
}

// One row of the name check. The name field becomes the test's suffix, so it may hold only
// letters, digits and underscores; an empty message means that the script name is accepted.
struct NameCase {
    const char *name;
    QString scriptName;
    QString code;
    std::optional<QString> message;
};
class ScriptNameCheck : public ::testing::TestWithParam<NameCase> {};

TEST_P(ScriptNameCheck, NeedsTheNameAsAFunction)
{
    const NameCase &c = GetParam();
    EXPECT_EQ(CustomScriptEditorController::validateScriptNameAndContent(c.scriptName, c.code), c.message);
}

// Built during static initialisation, so boilerplateFunction() must work before an application
// object exists.
const QString sessionTemplate = CustomScriptEditorController::boilerplateFunction(ScriptType::Session);

// The name is trimmed first: two spaces count as empty, while the padded template name passes.
// "calc" fails although the template's function name starts with it, since an opening bracket has
// to follow the name, with a space allowed as in "a.b (1)". The dot is matched literally, so
// "axb(" does not satisfy "a.b". The check reads plain text, which is why a name inside a comment
// is enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptNameCheck,
    ::testing::Values(
        NameCase{"empty", "  ", sessionTemplate, QString("Script name cannot be empty")},
        NameCase{"template_name", " calculate_session_metric ", sessionTemplate, std::nullopt},
        NameCase{"calc", "calc", sessionTemplate,
                 QString("Script name \"calc\" must appear as a function name in the script content")},
        NameCase{"dot_is_literal", "a.b", "dynamic axb(Map m) => m;",
                 QString("Script name \"a.b\" must appear as a function name in the script content")},
        NameCase{"dot_matches_itself", "a.b", "x = a.b (1);", std::nullopt},
        NameCase{"in_a_comment", "f", "// f(\n", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ScriptEditor, FailedFormatLeavesTheTextByteForByte)
{
    // Neither the map nor the function body is closed, and the spacing is uneven, so a partial
    // reformat would show in the comparison below.
    const QString broken = QStringLiteral("dynamic f(Map m) {\n   return {'a': m['x']  \n");
    editor.setCode(broken);
    // The spy is set up after setCode(), so it counts the notices of the formatting alone. A
    // notice carries its kind, title and message at positions 0, 1 and 2.
    QSignalSpy notices(&editor, &CustomScriptEditorController::notify);
    const testing::LogCapture log;
    EXPECT_FALSE(editor.formatCode());
    EXPECT_TRUE(log.contains("Error formatting code: "));
    EXPECT_EQ(editor.code(), broken);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0][1].toString(), "Error");
    EXPECT_TRUE(notices[0][2].toString().startsWith("Failed to format code: "))
        << notices[0][2].toString().toStdString();
    ASSERT_TRUE(editor.syntaxError());
    // Only a lower bound is checked, which leaves open where exactly the parser gives up.
    EXPECT_GE(editor.syntaxError()->line, 2);
}

TEST_F(ScriptEditor, FormatReindents)
{
    editor.setCode(QStringLiteral("dynamic f(Map m) {\nreturn m;\n}"));
    QSignalSpy notices(&editor, &CustomScriptEditorController::notify);
    EXPECT_TRUE(editor.formatCode());
    // The body gains two spaces of indent, and no line break is added at the end.
    EXPECT_EQ(editor.code(), QStringLiteral("dynamic f(Map m) {\n  return m;\n}"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0][0].value<SnackbarType>(), SnackbarType::Success);
    EXPECT_EQ(notices[0][1].toString(), "Success");
    EXPECT_EQ(notices[0][2].toString(), "Code formatted successfully");
}

TEST_F(ScriptEditor, SaveWithEmptyNameCallsNothing)
{
    settle(editor.saveScript());
    EXPECT_EQ(editor.nameError(), QString("Script name cannot be empty"));
    // The absent file proves that the store was not written. SetUp has already read the store, so
    // this also shows that reading does not create the file.
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("custom_scripts.json")));
}

TEST_F(ScriptEditor, SaveSelectsTheStoredScriptOfThatName)
{
    // The name has to be the function name in the template, or the name check would stop the save.
    editor.setName(QStringLiteral("calculate_session_metric"));
    editor.startAddingVariable();
    editor.setVariableFormName(QStringLiteral("session_metric"));
    editor.setVariableFormDescription(QStringLiteral("The distance"));
    ASSERT_TRUE(editor.saveVariable());
    QSignalSpy notices(&editor, &CustomScriptEditorController::notify);
    settle(editor.saveScript());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0][0].value<SnackbarType>(), SnackbarType::Success);
    EXPECT_EQ(notices[0][1].toString(), "Success");
    EXPECT_EQ(notices[0][2].toString(), "Script saved successfully");
    const QList<CustomZavorizScript> stored = scripts.getScripts().result();
    // The list is read from the repository itself, so the id compared below is the one the store
    // gave, not one the editor made up.
    ASSERT_EQ(stored.size(), 1);
    ASSERT_TRUE(editor.selectedScript());
    EXPECT_EQ(editor.selectedScript()->id, stored[0].id);
    // The text is stored whole, and the used metrics are stored as taken from it.
    EXPECT_EQ(stored[0].script.size(), 561);
    EXPECT_EQ(stored[0].usedMetrics, (QStringList{"hrv_7day", "distance"}));
    EXPECT_EQ(editor.savedScripts().size(), 1);
    EXPECT_FALSE(editor.isSaving());

    // Still selected after the store's change arrives; an edit drops the selection.
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor.selectedScript());
    editor.setName(QStringLiteral("calculate_session_metricx"));
    EXPECT_FALSE(editor.selectedScript());
    // No stored script has the longer name, so saving now would create a second script and replace
    // none.
    EXPECT_TRUE(editor.saveReplacesAnotherScript() == false);
    editor.setName(QStringLiteral("calculate_session_metric"));
    // Typing the old name back does not restore the selection. The editor now holds an unselected
    // script whose name is taken, so saving would replace the stored one, and the next check
    // reports that.
    EXPECT_FALSE(editor.selectedScript());
    EXPECT_TRUE(editor.saveReplacesAnotherScript());
}

TEST_F(ScriptEditor, LoadThenDeleteResetsTheEditor)
{
    // Saved directly on the store, past the editor, so the editor learns of it through the change
    // it follows; processing events below delivers it.
    ASSERT_TRUE(scripts
                    .saveScript("d", "dynamic d(List rows) => {'n': rows.length};", ScriptType::Date, {},
                                {ZavorizQuerableMetric{"custom.n", "count", false, false}})
                    .result()
                    .ok());
    QCoreApplication::processEvents();
    ASSERT_EQ(editor.savedScripts().size(), 1);
    editor.loadScript(editor.savedScripts()[0].id);
    EXPECT_EQ(editor.name(), "d");
    EXPECT_EQ(editor.scriptType(), ScriptType::Date);
    EXPECT_EQ(editor.resultVariables().size(), 1);
    EXPECT_TRUE(editor.selectedScript());
    // Loaded code differs from the template but does not count as an edit, so switching the type
    // needs no question yet.
    EXPECT_FALSE(editor.typeChangeDiscardsEdits());
    settle(editor.deleteScript());
    EXPECT_TRUE(scripts.getScripts().result().isEmpty());
    EXPECT_FALSE(editor.selectedScript());
    EXPECT_TRUE(editor.name().isEmpty());
    // The reset keeps the type of the deleted script: the text is the date template, although a
    // new editor starts with the session one.
    EXPECT_EQ(editor.code(), CustomScriptEditorController::boilerplateFunction(ScriptType::Date));
    EXPECT_TRUE(editor.resultVariables().isEmpty());
}

TEST_F(ScriptEditor, AFailedDeleteKeepsTheScriptSelectedAndReportsIt)
{
    ASSERT_TRUE(
        scripts.saveScript("kept", "dynamic kept(Map m) => m;", ScriptType::Session, {}, {}).result().ok());
    CustomScriptEditorHost host = page.editorHost();
    // Only the remove call of the page's host is replaced by one that fails; saving and the other
    // calls stay as the page made them.
    host.remove = [](const QString &) {
        return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("disk full")));
    };
    CustomScriptEditorController failing(&scripts, host);
    failing.start();
    // The second editor needs its own first load before savedScripts() can be indexed.
    settle(scripts.getScripts());
    QCoreApplication::processEvents();
    ASSERT_EQ(failing.savedScripts().size(), 1);
    failing.loadScript(failing.savedScripts()[0].id);
    QSignalSpy notices(&failing, &CustomScriptEditorController::notify);
    settle(failing.deleteScript());
    ASSERT_EQ(notices.size(), 1);
    // The text of the exception is put after a fixed opening, so the cause reaches the user.
    EXPECT_EQ(notices[0][2].toString(), "Could not delete script: disk full");
    ASSERT_TRUE(failing.selectedScript());
    EXPECT_EQ(failing.name(), "kept");
    // The editor still shows the script and the store still has it, so the two agree after the
    // failure.
    EXPECT_EQ(scripts.getScripts().result().size(), 1);
}

TEST_F(ScriptEditor, StoreLosingTheSelectedScriptResets)
{
    ASSERT_TRUE(scripts.saveScript("k", "dynamic k(Map m) => m;", ScriptType::Session, {}, {}).result().ok());
    QCoreApplication::processEvents();
    editor.loadScript(editor.savedScripts()[0].id);
    // The script is deleted behind the editor's back. The editor has to notice from the store's
    // change that its selected script is gone.
    ASSERT_TRUE(scripts.deleteScript(editor.savedScripts()[0].id).result().ok());
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor.selectedScript());
    EXPECT_EQ(editor.code(), sessionTemplate);
}

// The scripts file is written over by another program while a save runs, so the store cannot
// read back what it holds: the editor logs the stream's error and offers and selects no script;
// what the user typed stays.
TEST(ScriptEditorStream, AnUnreadableStoreEmptiesTheListAndDropsTheSelection)
{
    QTemporaryDir dir;
    // The spoiler brings its own metric repository, which the script store is built on here, so
    // the common fixture cannot be used.
    testing::ScriptsFileSpoiler spoiler(dir.path(), "not json");
    const QString &path = spoiler.path;
    FileCustomMetricRepository &metrics = spoiler.metrics;
    FileCustomScriptRepository scripts{metrics, dir.path()};
    SettingsCustomScriptsPageController page{&scripts, &metrics, MetricQueryContext{}};
    CustomScriptEditorController editor{&scripts, page.editorHost()};
    editor.start();
    const ZavorizQuerableMetric result{"custom.k", "k", false, false};
    ASSERT_TRUE(
        scripts.saveScript("k", "dynamic k(Map m) => m;", ScriptType::Session, {}, {result}).result().ok());
    QCoreApplication::processEvents();
    ASSERT_EQ(editor.savedScripts().size(), 1);
    editor.loadScript(editor.savedScripts()[0].id);
    ASSERT_TRUE(editor.selectedScript());

    // The capture and both spies start after the normal load, so they record only what the spoiled
    // read causes.
    const testing::LogCapture log;
    QSignalSpy listed(&editor, &CustomScriptEditorController::savedScriptsChanged);
    QSignalSpy notices(&editor, &CustomScriptEditorController::notify);
    metrics.getCustomMetrics().waitForFinished(); // every earlier read done before the spoiling
    spoiler.armed = true;
    // The save itself still reports success; the damage shows only when the store reads its file
    // back and the list signal arrives.
    ASSERT_TRUE(scripts.saveScript("other", "dynamic other(Map m) => m;", ScriptType::Session, {}, {result})
                    .result()
                    .ok());
    ASSERT_TRUE(listed.wait(5000));
    EXPECT_TRUE(editor.savedScripts().isEmpty());
    EXPECT_FALSE(editor.selectedScript());
    // Name and code stay here, unlike after a deletion, where the editor resets: an unreadable
    // file does not mean that the script is gone.
    EXPECT_EQ(editor.name(), "k");
    EXPECT_EQ(editor.code(), "dynamic k(Map m) => m;");
    EXPECT_TRUE(log.contains(QStringLiteral("Error in scripts stream: ") + path +
                             QStringLiteral(" could not be read: ")))
        << qPrintable(log.messages().join('\n'));
    // The error is written to the log alone, and no notice is raised.
    EXPECT_EQ(notices.size(), 0);
}

TEST_F(ScriptEditor, TypeSwitchReplacesTheTextAndAsksOnlyOverEdits)
{
    EXPECT_FALSE(editor.typeChangeDiscardsEdits());
    // A trailing comment is enough to make the text differ from the template and so count as an
    // edit.
    editor.setCode(editor.code() + QStringLiteral("\n// mine"));
    EXPECT_TRUE(editor.typeChangeDiscardsEdits());
    // The setter replaces the text without asking. Callers have to look at
    // typeChangeDiscardsEdits() first if the user is to be asked.
    editor.setScriptType(ScriptType::Date);
    EXPECT_EQ(editor.code(), CustomScriptEditorController::boilerplateFunction(ScriptType::Date));
    EXPECT_EQ(editor.usedMetrics(), (QStringList{"hr_tss", "fitness"}));
    editor.resetToDefaultState();
    EXPECT_EQ(editor.scriptType(), ScriptType::Date);
    EXPECT_EQ(editor.code(), CustomScriptEditorController::boilerplateFunction(ScriptType::Date));
}

TEST_F(ScriptEditor, ResultVariablesLeaveTheUsedMetrics)
{
    // Keys in either kind of quotes count as metrics. The empty key, the variable x and the number
    // 1 do not, so three of the six lookups remain.
    editor.setCode(QStringLiteral(
        "dynamic f(Map m) => {'a': m[\"polar.training.distance\"], 'b': m['garmin.sleep.duration'], "
        "'c': m['custom.rtss'], 'd': m[''], 'e': m[x], 'f': m[1]};"));
    EXPECT_EQ(editor.usedMetrics(),
              (QStringList{"polar.training.distance", "garmin.sleep.duration", "custom.rtss"}));
    editor.startAddingVariable();
    // The name is trimmed and prefixed, so " rtss " becomes custom.rtss. A metric that the script
    // itself produces is then left out of the used ones.
    editor.setVariableFormName(QStringLiteral(" rtss "));
    editor.setVariableFormDescription(QStringLiteral("load"));
    ASSERT_TRUE(editor.saveVariable());
    EXPECT_EQ(editor.resultVariables()[0].variable, "custom.rtss");
    EXPECT_EQ(editor.usedMetrics(), (QStringList{"polar.training.distance", "garmin.sleep.duration"}));
    editor.removeVariable(0);
    // Removing the variable brings custom.rtss back, since the code still looks it up.
    EXPECT_EQ(editor.usedMetrics().size(), 3);
}

TEST_F(ScriptEditor, VariableFormChecks)
{
    editor.startAddingVariable();
    // The name is checked before the description. A failed save keeps the form and its entries, so
    // the steps below fill in one field at a time.
    EXPECT_FALSE(editor.saveVariable());
    EXPECT_EQ(editor.variableForm().message, QString("Variable name cannot be empty"));
    editor.setVariableFormName(QStringLiteral("custom.load"));
    EXPECT_FALSE(editor.saveVariable());
    EXPECT_EQ(editor.variableForm().message, QString("Variable description cannot be empty"));
    editor.setVariableFormDescription(QStringLiteral("d"));
    ASSERT_TRUE(editor.saveVariable());
    EXPECT_EQ(editor.resultVariables()[0].variable, "custom.load"); // no second prefix
    editor.startAddingVariable();
    // The clash is found on the prefixed name: "load" would become custom.load, which is already
    // in the list.
    editor.setVariableFormName(QStringLiteral("load"));
    editor.setVariableFormDescription(QStringLiteral("d"));
    EXPECT_FALSE(editor.saveVariable());
    EXPECT_EQ(editor.variableForm().message, QString("Variable with this name already exists"));
    editor.cancelVariable();
    editor.startAddingVariable();
    editor.setVariableFormName(QStringLiteral("other"));
    editor.setVariableFormDescription(QStringLiteral("d"));
    ASSERT_TRUE(editor.saveVariable());
    editor.startEditingVariable(0);
    // The form shows the name without its prefix, and saving puts it back.
    EXPECT_EQ(editor.variableForm().name, "load");
    // The duplicate check must pass over the entry being edited, or an unchanged entry would clash
    // with itself.
    ASSERT_TRUE(editor.saveVariable()); // unchanged: stays in place
    EXPECT_EQ(editor.resultVariables()[0].variable, "custom.load");
    // Removing the entry being edited: saving adds, and never replaces the other one.
    editor.startEditingVariable(0);
    // After this custom.other moves to index 0, the index the form was opened for. Saving by that
    // old index would overwrite it, so the new entry has to be appended at index 1.
    editor.removeVariable(0);
    // The description is still in the form from startEditingVariable(), so a new name is enough to
    // save.
    editor.setVariableFormName(QStringLiteral("again"));
    ASSERT_TRUE(editor.saveVariable());
    ASSERT_EQ(editor.resultVariables().size(), 2);
    EXPECT_EQ(editor.resultVariables()[0].variable, "custom.other");
    EXPECT_EQ(editor.resultVariables()[1].variable, "custom.again");
}

TEST(ScriptTestRange, DefaultsToTheThirtyDaysBeforeYesterday)
{
    // For 1 March 2025 the end is 28 February at midnight, local time.
    const auto [start, end] = CustomScriptEditorController::defaultTestRange(QDate(2025, 3, 1));
    EXPECT_EQ(end, QDateTime(QDate(2025, 2, 28), QTime(0, 0), Qt::LocalTime));
    // 2592000 seconds are 30 times 86400, which gives 29 January at midnight. The span is measured
    // in seconds, so a clock change inside it would move the local hour of the start.
    EXPECT_EQ(start, end.addSecs(-2592000));
}

TEST_F(ScriptEditor, TestRunWithoutSessionWritesNoStore)
{
    // Puts a script and its result variable into the stores first, so that the comparison has
    // content that a stray write could alter.
    ASSERT_TRUE(scripts
                    .saveScript("kept", "dynamic kept(Map m) => {};", ScriptType::Session, {},
                                {ZavorizQuerableMetric{"custom.kept", "kept", false, false}})
                    .result()
                    .ok());
    const QByteArray scriptsBefore = storedBytes(QDir(dir.path()).filePath("custom_scripts.json"));
    const QByteArray metricsBefore = storedBytes(QDir(dir.path()).filePath("custom_metrics.json"));
    // A name found in the template keeps the name check out of the way, so that the missing
    // session is the one error reported.
    editor.setName(QStringLiteral("calculate_session_metric"));
    settle(editor.executeScript());
    EXPECT_FALSE(editor.isRunning());
    ASSERT_TRUE(editor.lastResult());
    EXPECT_EQ(editor.lastResult()->errors, QStringList{"No training session selected for testing"});
    // The result is an empty map, which is not the same as having no result: lastResult() is set
    // even when the run could not start.
    EXPECT_EQ(editor.lastResult()->originalResult, Value(ValueMap{}));
    EXPECT_EQ(storedBytes(QDir(dir.path()).filePath("custom_scripts.json")), scriptsBefore);
    EXPECT_EQ(storedBytes(QDir(dir.path()).filePath("custom_metrics.json")), metricsBefore);
}

TEST(ScriptEditorHost, SaveFailureKeepsTextAndReportsIt)
{
    CustomScriptEditorHost host;
    // Only save is filled in, and the editor gets no repository, so this failure depends on
    // nothing but the host's answer.
    host.save = [](const CustomZavorizScript &, const ValueMap &) {
        return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("disk full")));
    };
    CustomScriptEditorController editor(nullptr, host);
    // Without a name that fits the template the save would end at the name check and not reach the
    // host.
    editor.setName(QStringLiteral("calculate_session_metric"));
    QSignalSpy notices(&editor, &CustomScriptEditorController::notify);
    settle(editor.saveScript());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0][2].toString(), "Could not save script: disk full");
    EXPECT_EQ(editor.name(), "calculate_session_metric");
    EXPECT_FALSE(editor.selectedScript());
    // The saving flag has to be cleared on failure as well, or the editor would look busy for
    // good.
    EXPECT_FALSE(editor.isSaving());
}

// A store whose read fails (the file store never does: it answers an empty list).
class UnreadableScripts final : public AbstractCustomScriptRepository {
public:
    QFuture<QList<CustomZavorizScript>> getScripts() override
    {
        return QtFuture::makeExceptionalFuture<QList<CustomZavorizScript>>(
            std::make_exception_ptr(std::runtime_error("no access")));
    }
    // This and deleteScript() exist to satisfy the interface and answer with a default result; the
    // test below only starts the editor.
    QFuture<CustomScriptStoreResult> saveScript(const QString &, const QString &, ScriptType,
                                                const QStringList &,
                                                const QList<ZavorizQuerableMetric> &) override
    {
        return QtFuture::makeReadyFuture(CustomScriptStoreResult{});
    }
    QFuture<CustomScriptStoreResult> deleteScript(const QString &) override
    {
        return QtFuture::makeReadyFuture(CustomScriptStoreResult{});
    }
};

TEST(ScriptEditorStore, AFailedFirstLoadIsReportedAndTheListStaysEmpty)
{
    // Declared before the editor, which keeps a pointer to it.
    UnreadableScripts store;
    CustomScriptEditorController editor(&store, CustomScriptEditorHost{});
    QSignalSpy notices(&editor, &CustomScriptEditorController::notify);
    const testing::LogCapture log;
    editor.start();
    // The notice may come during start() or later. wait() sees only signals sent after it is
    // called, so the spy is checked first.
    ASSERT_TRUE(!notices.isEmpty() || notices.wait(10000));
    EXPECT_EQ(notices[0][2].toString(), "Could not load saved scripts: no access");
    EXPECT_TRUE(log.contains("Error loading initial scripts: no access"));
    EXPECT_TRUE(editor.savedScripts().isEmpty());
}

// A host whose session list and session reads are counted; the list gives summaries only.
struct CountingSessionHost {
    int listed = 0;
    QStringList read;
    // The calls made here keep a pointer to this object, so it must stay in place and outlive the
    // editor; the tests therefore declare it first.
    CustomScriptEditorHost host()
    {
        CustomScriptEditorHost h;
        h.loadTestSessions = [this] {
            ++listed;
            // The null value marks a summary: the session is known by id and date but has not been
            // read.
            return QtFuture::makeReadyFuture(QList<ScriptTestSession>{{"s1", "2024-03-01 07:30", Value()},
                                                                      {"s2", "2024-03-02 07:30", Value()}});
        };
        h.loadTestSession = [this](const QString &id) {
            read.append(id);
            // The id "gone" stands for a session that cannot be read; the answer is a finished
            // future without a value, not an exception.
            if (id == QStringLiteral("gone"))
                return QtFuture::makeReadyFuture(std::optional<Value>{});
            // The id is put into the session's content, so a test can tell which session reached
            // the run.
            return QtFuture::makeReadyFuture(
                std::optional<Value>(Value(ValueMap{{"polar.training.id", Value(id)}})));
        };
        return h;
    }
};

TEST(ScriptEditorTestSessions, StartReadsNoSessionAndTheListIsReadOnce)
{
    CountingSessionHost counting;
    CustomScriptEditorController editor(nullptr, counting.host());
    editor.start();
    QCoreApplication::processEvents();
    EXPECT_EQ(counting.listed, 0);
    EXPECT_TRUE(counting.read.isEmpty());
    QSignalSpy changed(&editor, &CustomScriptEditorController::testChanged);
    editor.loadTestSessions();
    // Asked again before events are processed, while the first list is still on its way; the count
    // of one shows that the second call starts no new read.
    editor.loadTestSessions();
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(counting.listed, 1);
    EXPECT_EQ(editor.testSessions().size(), 2);
    EXPECT_TRUE(counting.read.isEmpty()); // listing reads no session whole
}

TEST(ScriptEditorTestSessions, OnlyTheChosenSessionIsReadAndHandedToTheRun)
{
    CountingSessionHost counting;
    CustomScriptEditorController editor(nullptr, counting.host());
    QSignalSpy changed(&editor, &CustomScriptEditorController::testChanged);
    editor.loadTestSessions();
    ASSERT_TRUE(changed.wait(10000));
    // Chosen by id from the loaded list. The summary is selected at once, and the whole session
    // follows after the event loop has run.
    editor.setTestSession(QStringLiteral("s2"));
    ASSERT_TRUE(editor.testSession());
    EXPECT_FALSE(editor.testParameters().contains(QStringLiteral("selectedSession"))); // not read yet
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.testSession()->session.isNull(); }, 10000));
    EXPECT_EQ(counting.read, QStringList{"s2"});
    // The parameter is absent until the read is done and then holds the session's full content, so
    // a run is not handed a bare summary.
    EXPECT_EQ(editor.testParameters().value(QStringLiteral("selectedSession")),
              Value(ValueMap{{"polar.training.id", Value(QStringLiteral("s2"))}}));
    editor.setTestSession(QStringLiteral("s2")); // the same again keeps what was read
    QCoreApplication::processEvents();
    EXPECT_EQ(counting.read, QStringList{"s2"});
}

TEST(ScriptEditorTestSessions, ARunStartedWhileTheChosenSessionIsReadWaitsForIt)
{
    CountingSessionHost counting;
    CustomScriptEditorHost host = counting.host();
    // Filled by the replaced execute call and captured by reference, so it is declared before the
    // editor that holds the call.
    ValueMap handed;
    host.execute = [&handed](const CustomZavorizScript &, const ValueMap &parameters) {
        handed = parameters;
        return QtFuture::makeReadyFuture(CustomScriptEvaluateResult{Value(ValueMap{}), {}, {}});
    };
    CustomScriptEditorController editor(nullptr, host);
    editor.setName(QStringLiteral("calculate_session_metric"));
    // Takes the summary itself, so the session list need not be loaded first as it is for
    // setTestSession().
    editor.chooseTestSession(ScriptTestSession{"s1", "2024-03-01 07:30", Value()});
    // No events are processed between choosing and running, so the session's content has not
    // arrived yet. The run has to wait for it, or the parameters checked below would lack it.
    settle(editor.executeScript());
    EXPECT_EQ(handed.value(QStringLiteral("selectedSession")),
              Value(ValueMap{{"polar.training.id", Value(QStringLiteral("s1"))}}));
}

TEST(ScriptEditorTestSessions, AChosenSessionThatCannotBeReadIsDropped)
{
    CountingSessionHost counting;
    CustomScriptEditorController editor(nullptr, counting.host());
    editor.chooseTestSession(ScriptTestSession{"gone", "2024-03-03 07:30", Value()});
    // The choice is set at first and withdrawn once the read comes back without a value, so the
    // test waits for it to disappear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.testSession().has_value(); }, 10000));
    EXPECT_EQ(counting.read, QStringList{"gone"});
    // With the choice gone no parameter is left over from it, so a later run would not be given
    // the unread session.
    EXPECT_TRUE(editor.testParameters().isEmpty());
}

} // namespace
} // namespace zavoriz
