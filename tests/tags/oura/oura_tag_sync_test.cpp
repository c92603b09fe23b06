/*
 * Runs the Oura tag synchronisation against a fake proxy and a database in a temporary folder,
 * then checks what was stored, reported and requested. The first fixture calls the functions in
 * process: one gives a report whose error field carries a refusal, the other fails its future
 * instead. The second fixture starts the command line tool as its own process, with an environment
 * that points at the fake and at a folder of the test's own. Reports compare as stored tags, kinds
 * and error, so {4, 3, {}} means four tags, three kinds and no error.
 */
#include "tags/oura/oura_tag_sync.h"

#include "platform/http_client.h"
#include "data/database.h"
#include "fakes/fake_oura_proxy.h"
#include "providers/api_error_handler.h"
#include "tags/abstract_tag.h"
#include "tags/tag_entity.h"
#include "tags/tags_test_support.h"
#include "support/log_capture.h"
#include "utils/fetch_failed_error.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace zavoriz {
namespace {

using testing::FakeOuraProxy;
using testing::FakeOuraTagPage;
using testing::finishes;

// Neither end names a zone, so both are local times; the request carries their dates, 2024-05-01
// and 2024-05-28.
const QDateTime kStart(QDate(2024, 5, 1), QTime(0, 0));
const QDateTime kEnd(QDate(2024, 5, 28), QTime(23, 59, 59));

std::string item(const std::string &id, const std::string &code, const std::string &extra = {})
{
    // `extra` goes in just before the closing brace, so it has to begin with a comma. The times
    // carry +02:00: 07:00 here is 05:00 UTC.
    return R"({"id":")" + id + R"(","tag_type_code":")" + code +
           R"(","start_time":"2024-05-03T07:00:00+02:00","end_time":"2024-05-03T08:00:00+02:00","start_day":"2024-05-03","end_day":"2024-05-03")" +
           extra + "}";
}

class OuraTagSync : public ::testing::Test {
protected:
    OuraTagSyncServices services()
    {
        // The services point at the fixture's own members, so a test has to wait for its sync to
        // end before it returns.
        return OuraTagSyncServices{&db, &http, proxy.proxyUrl(),
                                   [this](const ApiError &e) { errors.push_back(e); }};
    }
    OuraTagSyncReport run(const QString &token = QStringLiteral("oura-token"),
                          const QDateTime &start = kStart)
    {
        QFuture<OuraTagSyncReport> report = syncOuraTagsForRangeWithReport(start, kEnd, token, services());
        // A method that returns a value cannot use ASSERT, so after a timeout the test goes on and
        // result() waits for the future.
        EXPECT_TRUE(finishes(report, 10000));
        return report.result();
    }
    std::vector<TypedTag> stored() { return getAllTypedTags(db).result(); }

    // `db` is built on `dir`, so the folder comes first; in the reverse order of destruction the
    // database goes before its folder is removed.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    FakeOuraProxy proxy;
    HttpClient http{
        HttpClientOptions{.connectTimeout = std::chrono::milliseconds(5000), .consoleTrace = false}};
    std::vector<ApiError> errors;
};

TEST_F(OuraTagSync, ThreePagesAreFetchedWithTheirTokensAndASecondRunStoresNothingNew)
{
    // The tokens hold a space, an ampersand and an equals sign, which reach the fake whole only
    // when they are encoded in the query. Two of the four tags share a kind, which gives three
    // kinds.
    proxy.setPages(
        {FakeOuraTagPage{"[" + item("t1", "tag_generic_sauna") + "]", "page two"},
         FakeOuraTagPage{
             "[" + item("t2", "tag_generic_alcohol") + "," + item("t3", "tag_generic_sauna") + "]", "p3&x=1"},
         FakeOuraTagPage{"[" + item("t4", "tag_generic_nap") + "]", std::nullopt}});
    const OuraTagSyncReport first = run();
    EXPECT_EQ(first, (OuraTagSyncReport{4, 3, {}}));
    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].query.count("next_token"), 0u);
    EXPECT_EQ(requests[1].query.find("next_token")->second, "page two");
    EXPECT_EQ(requests[2].query.find("next_token")->second, "p3&x=1");
    EXPECT_EQ(requests[2].query.count("x"), 0u); // the token stays one value
    EXPECT_EQ(requests[0].query.find("start_date")->second, "2024-05-01");
    EXPECT_EQ(requests[0].query.find("end_date")->second, "2024-05-28");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer oura-token");

    const std::vector<TypedTag> before = stored();
    ASSERT_EQ(before.size(), 4u);
    EXPECT_EQ(run(), (OuraTagSyncReport{0, 0, {}}));
    EXPECT_EQ(stored(), before);
}

TEST_F(OuraTagSync, UnauthorizedStoresNothingAndReportsTheUserMessage)
{
    // The page does hold a tag, so an empty store comes from the refused token and not from an
    // empty answer.
    proxy.setPages({FakeOuraTagPage{"[" + item("t1", "tag_generic_sauna") + "]", std::nullopt}});
    const testing::LogCapture log;
    const OuraTagSyncReport report = run(QStringLiteral("expired"));
    EXPECT_EQ(report.error, QStringLiteral("Your Oura connection has expired. Please reconnect."));
    EXPECT_TRUE(
        log.contains("Failed to fetch Oura tag data Your Oura connection has expired. Please reconnect."));
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(getAbstractTagRows(db).result().empty());
    // The test does not count on the callback having run by the time the report is ready, so it
    // waits before reading errors[0].
    ASSERT_TRUE(testing::eventually([&] { return !errors.empty(); }));
    EXPECT_EQ(errors[0].errorCode, QStringLiteral("integrationUnauthorized"));
    EXPECT_EQ(errors[0].message, QStringLiteral("Oura tags sync failed"));
    EXPECT_EQ(errors[0].httpStatus, 401);
}

TEST_F(OuraTagSync, AServerErrorIsReadFromItsBody)
{
    // The code in the body decides the message: a 503 with integrationTokenExpired reads to the
    // user like the 401, while the reported status stays 503.
    proxy.setStatus(503, "integrationTokenExpired");
    const OuraTagSyncReport report = run();
    EXPECT_EQ(report.error, QStringLiteral("Your Oura connection has expired. Please reconnect."));
    ASSERT_TRUE(testing::eventually([&] { return !errors.empty(); }));
    EXPECT_EQ(errors[0].errorCode, QStringLiteral("integrationTokenExpired"));
    EXPECT_EQ(errors[0].httpStatus, 503);
    EXPECT_TRUE(stored().empty());
}

// A refused fetch fails the synchronisation of the window with the user's message, so the Oura
// run does not take the window's tags for synced.
TEST_F(OuraTagSync, ARefusedFetchFailsTheSyncWithTheUserMessage)
{
    proxy.setPages({FakeOuraTagPage{"[" + item("t1", "tag_generic_sauna") + "]", std::nullopt}});
    QFuture<void> sync = syncOuraTagsForRange(kStart, kEnd, QStringLiteral("expired"), services());
    ASSERT_TRUE(finishes(sync, 10000));
    std::string failure;
    // waitForFinished() throws the failure stored in the future. Without one, `failure` stays
    // empty and the comparison below fails.
    try {
        sync.waitForFinished();
    } catch (const FetchFailedError &e) {
        failure = e.what();
    }
    EXPECT_EQ(failure, "Your Oura connection has expired. Please reconnect.");
    EXPECT_TRUE(stored().empty());
}

TEST_F(OuraTagSync, KindsFollowTheKindKeyAndMissingEndsTakeTheStart)
{
    // No zone, no end_day and a null end_time: the end has to be taken from the start.
    const std::string bare =
        R"({"id":"t9","tag_type_code":"tag_generic_nap","start_time":"2024-05-04T13:00:00","start_day":"2024-05-04","end_time":null})";
    // t1 and t2 share the code custom but differ in name, and the kind's id joins the two with an
    // underscore, so they make two kinds.
    proxy.setPages(
        {FakeOuraTagPage{"[" + item("t1", "custom", R"(,"custom_name":"Ice bath","comment":"cold")") + "," +
                             item("t2", "custom", R"(,"custom_name":"Massage")") + "," + bare + "]",
                         std::nullopt}});
    EXPECT_EQ(run(), (OuraTagSyncReport{3, 3, {}}));
    std::vector<AbstractTag> kinds = getAbstractTagRows(db).result();
    ASSERT_EQ(kinds.size(), 3u);
    EXPECT_EQ(kinds[0].id, QStringLiteral("custom_Ice bath"));
    EXPECT_EQ(kinds[0].customName, QStringLiteral("Ice bath"));
    EXPECT_EQ(kinds[0].integration, QStringLiteral("oura"));
    EXPECT_EQ(kinds[1].id, QStringLiteral("custom_Massage"));
    EXPECT_EQ(kinds[2].id, QStringLiteral("tag_generic_nap"));
    // Without a custom name the kind is named after its code less the leading tag_.
    EXPECT_EQ(kinds[2].customName, QStringLiteral("generic_nap"));
    bool ok = false;
    // The colour is stored as a decimal ARGB number, which can pass the range of a signed 32-bit
    // int. The top eight bits are the opacity: 4294901760 is 0xFFFF0000, and shifted right by 24
    // it gives 0xFF.
    const qint64 argb = kinds[0].color.toLongLong(&ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(argb >> 24, 0xFF);

    for (const TypedTag &t : stored()) {
        EXPECT_EQ(t.tag.integration, QStringLiteral("oura"));
        EXPECT_EQ(t.tag.sessionId, std::nullopt);
        if (t.tag.id == QLatin1String("t1")) {
            EXPECT_EQ(t.tag.abstractTagId, QStringLiteral("custom_Ice bath"));
            EXPECT_EQ(t.tag.comment, QStringLiteral("cold"));
            // 07:00 at +02:00 is 05:00 UTC, while the day is midnight in the local zone.
            EXPECT_EQ(t.tag.startTime, QDateTime(QDate(2024, 5, 3), QTime(5, 0), Qt::UTC));
            EXPECT_EQ(t.tag.startDay, QDateTime(QDate(2024, 5, 3), QTime(0, 0)));
        }
        if (t.tag.id == QLatin1String("t9")) {
            EXPECT_EQ(t.tag.endTime, t.tag.startTime);
            EXPECT_EQ(t.tag.endDay, t.tag.startDay);
        }
    }
}

TEST_F(OuraTagSync, ABadItemIsSkippedAndTheRestStored)
{
    // The bad items, one without a code and one whose start is no date, stand between good ones,
    // so t2 is stored only if the run goes on past them.
    proxy.setPages({FakeOuraTagPage{
        "[" + item("t1", "tag_generic_sauna") +
            R"(,{"id":"no_code","start_time":"2024-05-03T07:00:00","start_day":"2024-05-03"})"
            R"(,{"id":"bad_date","tag_type_code":"x","start_time":"tomorrow","start_day":"2024-05-03"},)" +
            item("t2", "tag_generic_nap") + "]",
        std::nullopt}});
    EXPECT_EQ(run(), (OuraTagSyncReport{2, 2, {}}));
    EXPECT_EQ(stored().size(), 2u);
}

// A window that starts in the afternoon of an item's day still sees the stored tag: it is not
// written again, so what the user changed on it (its comment, its session) stays.
TEST_F(OuraTagSync, AStoredTagOfTheWindowsFirstDayIsNotWrittenAgain)
{
    proxy.setPages({FakeOuraTagPage{"[" + item("t1", "tag_generic_sauna") + "]", std::nullopt}});
    EXPECT_EQ(run(), (OuraTagSyncReport{1, 1, {}}));
    // Changes a column that the proxy's item does not carry, so a second write of t1 would show as
    // a lost comment.
    ASSERT_TRUE(finishes(
        db.execute(QStringLiteral("UPDATE tags SET comment = 'after the run' WHERE id = 't1'")), 10000));
    const std::vector<TypedTag> before = stored();
    proxy.setPages({FakeOuraTagPage{"[" + item("t1", "tag_generic_sauna") + "]", std::nullopt}});
    EXPECT_EQ(run(QStringLiteral("oura-token"), QDateTime(QDate(2024, 5, 3), QTime(14, 30))),
              (OuraTagSyncReport{0, 0, {}}));
    EXPECT_EQ(stored(), before);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].tag.comment, QStringLiteral("after the run"));
}

// A tag the database refuses fails the synchronisation of the window: it is not taken for synced.
TEST_F(OuraTagSync, ATagTheDatabaseRefusesFailsTheSync)
{
    // ABORT undoes only the statement that hit it, so t1, inserted by an earlier statement, stays
    // while t2 fails.
    ASSERT_TRUE(finishes(
        db.execute(QStringLiteral("CREATE TRIGGER refuse_t2 BEFORE INSERT ON tags WHEN NEW.id = 't2' "
                                  "BEGIN SELECT RAISE(ABORT, 'disk is full'); END")),
        10000));
    proxy.setPages({FakeOuraTagPage{
        "[" + item("t1", "tag_generic_sauna") + "," + item("t2", "tag_generic_nap") + "]", std::nullopt}});
    QFuture<void> sync = syncOuraTagsForRange(kStart, kEnd, QStringLiteral("oura-token"), services());
    ASSERT_TRUE(finishes(sync, 10000));
    std::string failure;
    try {
        sync.waitForFinished();
    } catch (const std::exception &e) {
        failure = e.what();
    }
    EXPECT_NE(failure.find("Storing Oura tags failed"), std::string::npos) << failure;
    EXPECT_NE(failure.find("disk is full"), std::string::npos) << failure;
    const std::vector<TypedTag> kept = stored();
    ASSERT_EQ(kept.size(), 1u); // the tag before it stays
    EXPECT_EQ(kept[0].tag.id, QStringLiteral("t1"));
}

TEST_F(OuraTagSync, ARepeatedPageTokenEndsThePaging)
{
    // The first answer's token is used once; the second answer gives the same one again, and
    // following it could go on without end. Both pages count, hence two tags of one kind from two
    // requests.
    proxy.setPages({FakeOuraTagPage{"[" + item("t1", "tag_generic_sauna") + "]", "again"},
                    FakeOuraTagPage{"[" + item("t2", "tag_generic_sauna") + "]", "again"}});
    EXPECT_EQ(run(), (OuraTagSyncReport{2, 1, {}}));
    EXPECT_EQ(proxy.requests().size(), 2u);
}

TEST_F(OuraTagSync, APageWithoutDataAddsNothing)
{
    // A page without data but with a token does not end the paging; the tag comes from the page
    // after it.
    proxy.setPages({FakeOuraTagPage{std::nullopt, "next"},
                    FakeOuraTagPage{"[" + item("t1", "tag_generic_sauna") + "]", std::nullopt}});
    EXPECT_EQ(run(), (OuraTagSyncReport{1, 1, {}}));
}

} // namespace
} // namespace zavoriz

#include <QProcess>
#include <QProcessEnvironment>

namespace zavoriz {
namespace {

// The tool against the fake: what a reviewer runs by hand.
class OuraTagSyncTool : public ::testing::Test {
protected:
    QProcess *tool(const QStringList &arguments)
    {
        // The caller owns the process; the tests put it in a unique_ptr.
        auto *process = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Home, documents and settings all lie in the fixture's folder, so a second command finds
        // what the first stored, apart from the files of whoever runs the tests.
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home.path() + QStringLiteral("/Documents"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("ZAVORIZ_API_BASE_URL"), proxy.baseUrl());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process->setProcessEnvironment(env);
        process->start(QStringLiteral(ZAVORIZ_TOOL_BINARY), arguments);
        EXPECT_TRUE(process->waitForFinished(60000));
        return process;
    }
    QString tokenFile(const QByteArray &token)
    {
        QFile file(home.filePath(QStringLiteral("token.txt")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(token + "\n");
        return file.fileName();
    }

    QTemporaryDir home;
    FakeOuraProxy proxy;
};

TEST_F(OuraTagSyncTool, StoresTheTagsThatTheTagsCommandThenLists)
{
    proxy.setPages({FakeOuraTagPage{
        "[" + item("t1", "tag_generic_sauna") + "," + item("t2", "tag_generic_nap") + "]", std::nullopt}});
    const QStringList range{QStringLiteral("--from"), QStringLiteral("2024-05-01"), QStringLiteral("--to"),
                            QStringLiteral("2024-05-28")};
    std::unique_ptr<QProcess> sync(
        tool(QStringList{QStringLiteral("oura-tag-sync")} + range +
             QStringList{QStringLiteral("--token-file"), tokenFile("oura-token")}));
    EXPECT_EQ(sync->exitCode(), 0) << sync->readAllStandardError().toStdString();
    EXPECT_EQ(sync->readAllStandardOutput().trimmed(), QByteArray(R"({"stored":2,"kinds":2})"));

    std::unique_ptr<QProcess> list(tool(QStringList{QStringLiteral("tags")} + range));
    EXPECT_EQ(list->exitCode(), 0);
    const QList<QByteArray> lines = list->readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    // The prefix stops after the t of the id, so either tag may come first.
    EXPECT_TRUE(lines[0].startsWith(R"({"integration":"oura","id":"t)")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(R"("session_id":null})"));
}

TEST_F(OuraTagSyncTool, AnExpiredTokenPrintsTheErrorAndFails)
{
    std::unique_ptr<QProcess> sync(
        tool({QStringLiteral("oura-tag-sync"), QStringLiteral("--from"), QStringLiteral("2024-05-01"),
              QStringLiteral("--to"), QStringLiteral("2024-05-02"), QStringLiteral("--token-file"),
              tokenFile("stale")}));
    EXPECT_EQ(sync->exitCode(), 1);
    // The error comes as JSON on standard output, where a caller also reads the result of a good
    // run.
    EXPECT_EQ(sync->readAllStandardOutput().trimmed(),
              QByteArray(R"({"error":"Your Oura connection has expired. Please reconnect."})"));
}

} // namespace
} // namespace zavoriz
