// zavoriz-tool update-check, log-parse, graph-series and chat-markers run as a process: JSON
// lines on standard output, {"error": ...} with exit status 1 where the command defines one.
#include "fakes/fake_http_server.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

using testing::FakeHttpServer;
using testing::FakeResponse;

// One finished tool process, with each non-blank output line parsed as a JSON object. A line that
// is not an object becomes an empty QJsonObject, so bad output shows up as a failed comparison and
// not as a parse error.
struct ViewToolRun {
    int exitCode = -1;
    QList<QJsonObject> lines;
};

class ViewTools : public ::testing::Test {
protected:
    // The default base URL is a port on the local machine where no server is expected to answer,
    // so a test that passes no address cannot reach a real service. The offline test depends on
    // this default. HOME stays the same for all runs of a test, so a later run sees what an
    // earlier one stored.
    ViewToolRun run(const QStringList &arguments, const QString &apiBaseUrl = QStringLiteral("http://127.0.0.1:9"))
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_dir.path());
        env.insert("TZ", "UTC");
        env.insert("ZAVORIZ_API_BASE_URL", apiBaseUrl);
        process.setProcessEnvironment(env);
        process.start(ZAVORIZ_TOOL_PATH, arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        ViewToolRun result{process.exitCode(), {}};
        for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
            if (!line.trimmed().isEmpty())
                result.lines << QJsonDocument::fromJson(line).object();
        }
        return result;
    }
    // Returns the full path, ready to be passed to the tool as an argument. Writing a name again
    // replaces the file.
    QString write(const QString &name, const QByteArray &text)
    {
        const QString path = QDir(m_dir.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_F(ViewTools, UpdateCheckComparesWithTheNewestDownload)
{
    // The server has to stay alive for both runs below, since each starts a new process that asks
    // it for /downloads.
    FakeHttpServer server;
    server.on("GET", "/downloads",
              FakeResponse::json(200, R"({"macos":["Zavoriz-1.4.9-macos.dmg","Zavoriz-1.4.10-macos.dmg"]})"));
    // 1.4.10 must beat 1.4.9, so the parts have to be compared as numbers: as text, "1.4.9" would
    // sort last.
    const ViewToolRun newer = run({"update-check", "--current", "1.4.2"}, server.baseUrl());
    ASSERT_EQ(newer.exitCode, 0);
    ASSERT_EQ(newer.lines.size(), 1);
    EXPECT_EQ(newer.lines[0], QJsonObject({{"current", "1.4.2"}, {"latest", "1.4.10"}, {"newer", true}}));
    // Running the newest version already must not count as newer.
    const ViewToolRun same = run({"update-check", "--current", "1.4.10"}, server.baseUrl());
    ASSERT_EQ(same.lines.size(), 1);
    EXPECT_FALSE(same.lines[0]["newer"].toBool());
}

TEST_F(ViewTools, UpdateCheckReportsAnUnreachableServer)
{
    // No address is given, so the request goes to the unanswered default port. The error has to
    // name the path that was asked for.
    const ViewToolRun offline = run({"update-check", "--current", "1.4.2"});
    EXPECT_EQ(offline.exitCode, 1);
    ASSERT_EQ(offline.lines.size(), 1);
    EXPECT_TRUE(offline.lines[0]["error"].toString().contains("/downloads")) << offline.lines[0]["error"].toString().toStdString();
}

TEST_F(ViewTools, LogParsePrintsEachEntryThenTheCounts)
{
    // Four lines of text give three entries, because the blank one is skipped; with the closing
    // line of counts that makes four lines of output.
    const QString file = write("day.txt", "2026-01-01T10:00:00.000 WARNING T disk almost full\n"
                                          "\n"
                                          "2026-01-01T10:00:01.500 ERROR sync Garmin answered 500\n"
                                          "a line without a time\n");
    const ViewToolRun r = run({"log-parse", file});
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.lines.size(), 4);
    EXPECT_EQ(r.lines[0], QJsonObject({{"timestamp", "2026-01-01T10:00:00.000"}, {"level", "WARNING"}, {"tag", "T"},
                                       {"message", "disk almost full"}}));
    EXPECT_EQ(r.lines[1]["level"].toString(), "ERROR");
    // A line without a time is not dropped: it is kept whole as the message, at level INFO and
    // with a null tag. It is also the one counted under info at the end.
    EXPECT_EQ(r.lines[2]["level"].toString(), "INFO");
    EXPECT_TRUE(r.lines[2]["tag"].isNull());
    EXPECT_EQ(r.lines[2]["message"].toString(), "a line without a time");
    EXPECT_EQ(r.lines[3], QJsonObject({{"total", 3}, {"errors", 1}, {"warnings", 1}, {"info", 1}}));
}

TEST_F(ViewTools, GraphSeriesFillsTheMissingDaysAndKeepsNegativeRunningTotals)
{
    // The two variables take different paths through the same rows: k1 is averaged per day, while
    // k2 keeps a running total across days. showMissingPoints asks for a point on days without
    // data.
    const QByteArray config = R"({"xAxisType":"date","baseGraphType":"basic","showMissingPoints":true,"variables":[
        {"key":"k1","variable":"oura.sleep.score","calculationType":"average","type":"line","color":4283215865},
        {"key":"k2","variable":"oura.sleep.steps","calculationType":"cumulative","type":"line","color":4283215865}]})";
    // On 1 March the scores are 2, 0, null, "text" and 4. The zero counts, while the null and the
    // text are left out, so the average is (2 + 0 + 4) / 3 = 2. Skipping the zero would give 3,
    // and reading the other two as zeros would give 1.2.
    const QString rows = write("rows.jsonl", "{\"date\":\"2024-03-01T08:00:00\",\"oura.sleep.score\":2,\"oura.sleep.steps\":5}\n"
                                             "{\"date\":\"2024-03-01T09:00:00\",\"oura.sleep.score\":0}\n"
                                             "{\"date\":\"2024-03-01T10:00:00\",\"oura.sleep.score\":null}\n"
                                             "{\"date\":\"2024-03-01T11:00:00\",\"oura.sleep.score\":\"text\"}\n"
                                             "{\"date\":\"2024-03-01T12:00:00\",\"oura.sleep.score\":4}\n"
                                             "{\"date\":\"2024-03-02T12:00:00\",\"oura.sleep.steps\":3}\n"
                                             "{\"date\":\"2024-03-03T12:00:00\",\"oura.sleep.score\":6,\"oura.sleep.steps\":-10}\n");
    const ViewToolRun r = run({"graph-series", "--config", write("config.json", config), "--rows", rows, "--start",
                           "2024-03-01T00:00:00", "--end", "2024-03-04T00:00:00"});
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.lines.size(), 2);
    EXPECT_EQ(r.lines[0]["key"].toString(), "k1");
    const QJsonArray score = r.lines[0]["data"].toArray();
    // The range ends at midnight on 4 March and that day still gets a point, hence four. The 2nd
    // and the 4th have no score and must be null, not 0.
    ASSERT_EQ(score.size(), 4);
    EXPECT_EQ(score[0].toObject()["date"].toString(), "2024-03-01T00:00:00.000");
    EXPECT_EQ(score[0].toObject()["oura.sleep.score.average"].toDouble(), 2.0);
    EXPECT_TRUE(score[1].toObject()["oura.sleep.score.average"].isNull());
    EXPECT_EQ(score[2].toObject()["oura.sleep.score.average"].toDouble(), 6.0);
    EXPECT_TRUE(score[3].toObject()["oura.sleep.score.average"].isNull());
    // The maximum is taken over the daily averages 2 and 6, and its date is the start of that day,
    // not the noon of the row.
    EXPECT_EQ(r.lines[0]["statistics"].toObject()["max"].toDouble(), 6.0);
    EXPECT_EQ(r.lines[0]["statistics"].toObject()["maxDate"].toString(), "2024-03-03T00:00:00.000");
    const QJsonArray steps = r.lines[1]["data"].toArray();
    // Only the first three points are fixed; whether the 4th gets one is left open.
    ASSERT_GE(steps.size(), 3);
    // The total runs 5, then 5 + 3 = 8, then 8 - 10 = -2. It must not be cut off at zero.
    EXPECT_EQ(steps[0].toObject()["oura.sleep.steps.cumulative"].toInt(), 5);
    EXPECT_EQ(steps[1].toObject()["oura.sleep.steps.cumulative"].toInt(), 8);
    EXPECT_EQ(steps[2].toObject()["oura.sleep.steps.cumulative"].toInt(), -2);
}

TEST_F(ViewTools, ChatMarkersSplitAMessageIntoMarkdownAndWidgets)
{
    // Four markers, each followed by something different: nothing, a complete configuration, an
    // object without a type, and JSON that is never closed. The spaces inside [ sleep ] are
    // trimmed from the name.
    const QString file = write("message.txt", "Hello\n"
                                              "@@widget[ sleep ]\n"
                                              "@@widget[a]\n{\"type\":\"graph\"}\n"
                                              "@@widget[b]\n{}\n"
                                              "@@widget[c]\n{\"type\":\"graph\"\n");
    const ViewToolRun r = run({"chat-markers", file});
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.lines.size(), 6);
    EXPECT_EQ(r.lines[0], QJsonObject({{"markdown", "Hello"}}));
    EXPECT_EQ(r.lines[1], QJsonObject({{"widget", "sleep"}}));
    EXPECT_EQ(r.lines[2]["widget"].toString(), "a");
    // The message gives only the type; the name, size, empty filters and columns and the seven-day
    // range are defaults filled in by the tool.
    const QJsonObject config = r.lines[2]["config"].toObject();
    EXPECT_EQ(config["name"].toString(), "Embedded Widget");
    EXPECT_EQ(config["width"].toInt(), 2);
    EXPECT_EQ(config["height"].toInt(), 2);
    EXPECT_EQ(config["filters"].toArray(), QJsonArray());
    EXPECT_EQ(config["columns"].toArray(), QJsonArray());
    EXPECT_EQ(config["timeRange"].toObject(), QJsonObject({{"type", "past_days"}, {"value", 7}}));
    // An empty object parses, so it is taken as the configuration and refused for its missing
    // type. The error takes the place of the widget, and the rest of the message is still
    // processed.
    EXPECT_EQ(r.lines[3], QJsonObject({{"widgetError", "b"},
                                       {"message", "Invalid argument(s): Invalid JSON configuration: Invalid argument(s): "
                                                   "Widget configuration must include \"type\" field"}}));
    // Text that does not parse as a configuration leaves c a plain widget, and the text itself
    // comes back as markdown, so nothing of the message is lost.
    EXPECT_EQ(r.lines[4], QJsonObject({{"widget", "c"}}));
    EXPECT_EQ(r.lines[5], QJsonObject({{"markdown", "{\"type\":\"graph\""}}));
}

TEST_F(ViewTools, SessionStatsReadsAnImportedSessionAndRefusesAnUnknownId)
{
    // The import stores the session under the shared temporary home, which is how the separate
    // session-stats process can find it. Its generated id is read from the output, not assumed.
    const ViewToolRun imported = run({"import", QStringLiteral(ZAVORIZ_FIXTURES "/fit/misfit_ride.fit")});
    ASSERT_EQ(imported.exitCode, 0);
    ASSERT_FALSE(imported.lines.isEmpty());
    const QString id = imported.lines[0]["sessionId"].toString();
    ASSERT_FALSE(id.isEmpty());
    const ViewToolRun stats = run({"session-stats", id, "--from", "2024-05-01T07:00:00", "--to", "2024-05-01T12:00:00",
                               "--variables", "hr"});
    ASSERT_EQ(stats.exitCode, 0);
    // One summary line, three for the heart rate variable and one for the duration.
    ASSERT_EQ(stats.lines.size(), 5);
    EXPECT_EQ(stats.lines[0]["session"].toString(), id);
    EXPECT_EQ(stats.lines[0]["points"].toInt(), 60);
    EXPECT_EQ(stats.lines[0]["inRange"].toInt(), 60);
    EXPECT_EQ(stats.lines[1]["label"].toString(), "Avg HR");
    EXPECT_EQ(stats.lines[1]["unit"].toString(), "bpm");
    EXPECT_EQ(stats.lines[2]["label"].toString(), "Max HR");
    EXPECT_EQ(stats.lines[3]["label"].toString(), "Min HR");
    // Matches the width of the requested range, 07:00 to 12:00.
    EXPECT_EQ(stats.lines[4], QJsonObject({{"label", "Duration"}, {"value", "05:00:00"}, {"unit", ""}}));

    // An id that was never stored must end in one error object, not in empty statistics.
    const ViewToolRun unknown = run({"session-stats", "nope", "--from", "2024-05-01T07:00:00", "--to", "2024-05-01T12:00:00"});
    EXPECT_EQ(unknown.exitCode, 1);
    ASSERT_EQ(unknown.lines.size(), 1);
    EXPECT_TRUE(unknown.lines[0].contains("error"));
}

}  // namespace
}  // namespace zavoriz
