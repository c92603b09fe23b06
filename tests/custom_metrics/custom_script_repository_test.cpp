// The script store: its file format, saving and replacing by name, deleting, and keeping the
// script-type custom metrics in step. Real files in a temporary directory.
#include "custom_metrics/file_custom_metric_repository.h"
#include "custom_metrics/file_custom_script_repository.h"
#include "support/log_capture.h"
#include "support/scripts_file_spoiler.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>

namespace zavoriz {
namespace {

ZavorizQuerableMetric variable(const QString &name)
{
    return ZavorizQuerableMetric{name, QStringLiteral("desc of ") + name, false, true};
}

// Members are built from top to bottom: the folder must exist before the stores take its path, and
// the metric store before the script store that is given it. Destruction runs the other way, so
// both stores are gone before the folder is removed.
class CustomScriptRepository : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FileCustomMetricRepository metrics{dir.path()};
    FileCustomScriptRepository scripts{metrics, dir.path()};

    QString path() const { return QDir(dir.path()).filePath(QStringLiteral("custom_scripts.json")); }
    // Reads through the metric store and keeps only script metrics, in stored order, so a test
    // sees what saving or deleting a script did to them.
    QList<CustomMetric> scriptMetrics()
    {
        QList<CustomMetric> out;
        for (const CustomMetric &m : metrics.getCustomMetrics().result())
            if (m.type == CustomMetricType::Script)
                out.append(m);
        return out;
    }
    // WriteOnly truncates, so the text replaces the whole file. ASSERT_TRUE can be used only in a
    // function returning void.
    void writeFile(const QByteArray &text)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Gives an empty array when the file cannot be opened, so a missing file and an empty one look
    // alike here.
    QByteArray readFile()
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(CustomScriptRepository, NoFileReadsAsEmptyList)
{
    EXPECT_TRUE(scripts.getScripts().result().isEmpty());
}

TEST_F(CustomScriptRepository, SavingANewNameAppendsWithFreshIdAndWritesTheFileFormat)
{
    ASSERT_TRUE(scripts
                    .saveScript("rtss", "dynamic rtss(Map m) => {};", ScriptType::Date,
                                {"garmin.sleep.duration"}, {variable("custom.rtss")})
                    .result()
                    .ok());
    const QList<CustomZavorizScript> list = scripts.getScripts().result();
    ASSERT_EQ(list.size(), 1);
    // The store makes up the id, so only its length can be checked; its actual value is spliced
    // into the expected text below.
    EXPECT_EQ(list[0].id.size(), 36);
    EXPECT_EQ(list[0].scriptType, ScriptType::Date);
    // Compares byte for byte, so the key order, the plain "date" and the lack of spaces and of a
    // final newline all belong to the format.
    EXPECT_EQ(
        readFile(),
        QByteArray(R"([{"id":")") + list[0].id.toUtf8() +
            R"(","name":"rtss","script":"dynamic rtss(Map m) => {};","scriptType":"date","usedMetrics":["garmin.sleep.duration"],)"
            R"("resultQuerableVariables":[{"variable":"custom.rtss","description":"desc of custom.rtss","isIntraDay":false,"isCategorizable":true}]}])");
}

TEST_F(CustomScriptRepository, SavingAnExistingNameKeepsIdAndPositionAndReplacesItsMetrics)
{
    // Script a yields two metrics and b one, hence the three script metrics in save order below.
    scripts.saveScript("a", "1", ScriptType::Session, {"x"}, {variable("custom.one"), variable("custom.two")})
        .result();
    scripts.saveScript("b", "2", ScriptType::Session, {}, {variable("custom.b")}).result();
    const QString idA = scripts.getScripts().result()[0].id;
    {
        const QList<CustomMetric> m = scriptMetrics();
        ASSERT_EQ(m.size(), 3);
        EXPECT_EQ(m[0].name, "custom.one");
        // A script metric's expression is the result variable's own name, its variables are the
        // script's used metrics, and scriptId ties it to its script.
        EXPECT_EQ(m[0].expression, "custom.one");
        EXPECT_EQ(m[0].scriptId, idA);
        EXPECT_EQ(m[0].variables, QStringList{"x"});
    }
    // No id is passed: the script is found by its name, and custom.two is no longer among its
    // results.
    scripts.saveScript("a", "3", ScriptType::Session, {"x"}, {variable("custom.one")}).result();
    const QList<CustomZavorizScript> list = scripts.getScripts().result();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].name, "a");
    EXPECT_EQ(list[0].id, idA);
    EXPECT_EQ(list[0].script, "3");
    QStringList names;
    for (const CustomMetric &m : scriptMetrics())
        names.append(m.name);
    // The script stays in place but its metrics are removed and added anew. From one, two, b the
    // save drops one and two, then appends one, which leaves b, one.
    EXPECT_EQ(names, (QStringList{"custom.b", "custom.one"}));
}

TEST_F(CustomScriptRepository, DeletingRemovesScriptAndItsMetricsAndPublishes)
{
    scripts.saveScript("a", "1", ScriptType::Session, {}, {variable("custom.a")}).result();
    scripts.saveScript("b", "2", ScriptType::Session, {}, {variable("custom.b")}).result();
    const QString idA = scripts.getScripts().result()[0].id;
    // Made after the two saves, so it counts only what the delete publishes.
    QSignalSpy spy(&scripts, &AbstractCustomScriptRepository::scriptsChanged);
    ASSERT_TRUE(scripts.deleteScript(idA).result().ok());
    // Read without running the event loop: the signal has to be out by the time result() returns.
    ASSERT_EQ(spy.size(), 1);
    const auto published = spy.last().at(0).value<QList<CustomZavorizScript>>();
    ASSERT_EQ(published.size(), 1);
    EXPECT_EQ(published[0].name, "b");
    ASSERT_EQ(scriptMetrics().size(), 1);
    EXPECT_EQ(scriptMetrics()[0].name, "custom.b");
}

TEST_F(CustomScriptRepository, DeletingAnUnknownIdRewritesUnchangedAndStillPublishes)
{
    scripts.saveScript("a", "1", ScriptType::Session, {}, {}).result();
    const QByteArray before = readFile();
    QSignalSpy spy(&scripts, &AbstractCustomScriptRepository::scriptsChanged);
    // An id that matches no script is not an error; the result is still ok.
    ASSERT_TRUE(scripts.deleteScript("nope").result().ok());
    EXPECT_EQ(spy.size(), 1);
    EXPECT_EQ(readFile(), before);
}

TEST_F(CustomScriptRepository, MissingOrUnknownScriptTypeReadsAsSession)
{
    // The first record has no scriptType, the second has a qualified name, which is not accepted
    // here, and the third has the plain "date" that the store writes. Metric types work the other
    // way round and are stored qualified. A null usedMetrics reads as an empty list.
    writeFile(
        R"([{"id":"1","name":"a","script":"s"},{"id":"2","name":"b","script":"s","scriptType":"ScriptType.date"},)"
        R"({"id":"3","name":"c","script":"s","scriptType":"date","usedMetrics":null}])");
    const QList<CustomZavorizScript> list = scripts.getScripts().result();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].scriptType, ScriptType::Session);
    EXPECT_EQ(list[1].scriptType, ScriptType::Session);
    EXPECT_EQ(list[2].scriptType, ScriptType::Date);
    EXPECT_TRUE(list[2].usedMetrics.isEmpty());
}

TEST_F(CustomScriptRepository, UnreadableFileReadsAsEmptyAndIsNeverOverwritten)
{
    // Three kinds of damage: valid JSON that is no list, a list element with a number as its id
    // and no other fields, and JSON that is cut short.
    for (const QByteArray &bad :
         {QByteArray(R"({"not":"an array"})"), QByteArray("[{\"id\":1}]"), QByteArray("[{")}) {
        writeFile(bad);
        {
            const testing::LogCapture log;
            EXPECT_TRUE(scripts.getScripts().result().isEmpty()) << bad.constData();
            EXPECT_TRUE(log.contains("Error loading custom scripts: ")) << bad.constData();
        }
        // Reading gives an empty list, but a change has to fail: writing from that empty list
        // would destroy scripts that could still be recovered by hand.
        const CustomScriptStoreResult r = scripts.saveScript("x", "y", ScriptType::Session, {}, {}).result();
        EXPECT_FALSE(r.ok()) << bad.constData();
        EXPECT_FALSE(scripts.deleteScript("1").result().ok());
        EXPECT_EQ(readFile(), bad);
    }
}

// A scripts file far larger than any the editor writes is refused by its size, before it is read,
// and kept: the error names the file.
TEST_F(CustomScriptRepository, AFileLargerThanTheBoundIsRefusedUnreadAndKept)
{
    writeFile("[");
    // 33 shifted left by 20 is 34,603,008 bytes, one MiB over the limit of 32 MiB.
    const qint64 size = qint64(33) << 20;
    ASSERT_TRUE(QFile::resize(path(), size)); // sparse
    {
        const testing::LogCapture log;
        EXPECT_TRUE(scripts.getScripts().result().isEmpty());
        EXPECT_TRUE(log.contains(path() + QStringLiteral(" is larger than 32 MiB")))
            << qPrintable(log.messages().join('\n'));
    }
    // Only the size is compared afterwards, which avoids loading the large file into the test.
    EXPECT_FALSE(scripts.saveScript("x", "y", ScriptType::Session, {}, {}).result().ok());
    EXPECT_EQ(QFileInfo(path()).size(), size);
}

// The script is stored although its metrics cannot be: the broken metrics file is logged and
// left as it is.
TEST_F(CustomScriptRepository, UnreadableMetricsFileIsLoggedAndKeptWhileTheScriptIsSaved)
{
    // This first save runs while the metrics file is still sound, so the script already exists,
    // with a known id, when the file is broken.
    ASSERT_TRUE(scripts.saveScript("a", "1", ScriptType::Session, {}, {variable("custom.a")}).result().ok());
    const QString id = scripts.getScripts().result()[0].id;
    const QString metricsPath = QDir(dir.path()).filePath(QStringLiteral("custom_metrics.json"));
    {
        QFile f(metricsPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[{\"name\":");
    }
    const testing::LogCapture log;
    ASSERT_TRUE(scripts.saveScript("a", "2", ScriptType::Session, {}, {variable("custom.a")}).result().ok());
    EXPECT_EQ(scripts.getScripts().result()[0].script, "2");
    // Saving a known name first deletes the script's metrics and then creates one for each result
    // variable. The steps fail separately, so the log has two messages: one with the script id,
    // one with the variable name.
    EXPECT_TRUE(log.contains("Error deleting custom metrics for script " + id + ": "));
    EXPECT_TRUE(log.contains("Error creating custom metric for script result variable custom.a: "));
    QFile f(metricsPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[{\"name\":"));
}

// Another program writes over the scripts file while a save is under way: the script is
// written, but the list read back to publish it is unreadable. What follows the store learns of
// an error (never an empty list as if the scripts were gone), and the file is kept as found.
TEST(CustomScriptRepositoryStream, AFileMadeUnreadableUnderASaveReachesTheStreamAsAnError)
{
    QTemporaryDir dir;
    testing::ScriptsFileSpoiler spoiler(dir.path(), "[{\"id\":");
    const QString &path = spoiler.path;
    FileCustomMetricRepository &metrics = spoiler.metrics;
    FileCustomScriptRepository scripts{metrics, dir.path()};
    // Lists and read errors have separate signals, so the test can show that one was sent and the
    // other was not.
    QSignalSpy lists(&scripts, &AbstractCustomScriptRepository::scriptsChanged);
    QSignalSpy errors(&scripts, &AbstractCustomScriptRepository::scriptsUnreadable);
    metrics.getCustomMetrics().waitForFinished(); // its first read, before the file is spoiled
    spoiler.armed = true;
    const testing::LogCapture log;
    EXPECT_TRUE(scripts.saveScript("a", "1", ScriptType::Session, {}, {variable("custom.a")}).result().ok());
    // The flag must have been cleared during the save. This shows that the file was spoiled at
    // that moment; otherwise the checks below would prove nothing.
    EXPECT_FALSE(spoiler.armed);
    EXPECT_EQ(lists.size(), 0);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0][0].toString().startsWith(path + QStringLiteral(" could not be read: ")))
        << qPrintable(errors[0][0].toString());
    EXPECT_TRUE(log.contains(QStringLiteral("Error loading custom scripts: ") + path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[{\"id\":"));
}

TEST(CustomZavorizScriptRecord, MapRoundTrip)
{
    // Uses Date because a missing or unknown type reads as Session: with Session, a type lost on
    // the way would go unnoticed.
    CustomZavorizScript s{
        "id1",           "n", "src", {"a", "b"}, {ZavorizQuerableMetric{"custom.x", "d", true, false}},
        ScriptType::Date};
    EXPECT_EQ(CustomZavorizScript::fromMap(s.toMap()), s);
}

TEST(CustomZavorizScriptRecord, NamesMustBeDartIdentifiers)
{
    EXPECT_TRUE(isDartIdentifier("calculate_session_metric"));
    EXPECT_TRUE(isDartIdentifier("_x$1"));
    // Covers the empty name, a leading digit, a space, punctuation, a reserved word, a hyphen and
    // a letter outside ASCII. "class" is well formed and fails only because Dart reserves it.
    for (const char *bad : {"", "1abc", "a b", "a(){}; void evil", "class", "na-me", "é"})
        EXPECT_FALSE(isDartIdentifier(QString::fromUtf8(bad))) << bad;
}

} // namespace
} // namespace zavoriz
