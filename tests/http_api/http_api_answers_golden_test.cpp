// The answers of the local HTTP API to what its fuzz target sends are the bytes they were when
// the golden file was written: the fuzz target's seeds and a fixed sample of what its runs
// found, each replayed as one connection's reads through serveBytes, with the target's pieces
// (the first byte picks them), its authentication and an empty database and planner folder. What
// differs on every run (the time an error or a record was made, a new record's id) is masked with
// as many characters, so that the lengths stay. With ZAVORIZ_WRITE_HTTP_ANSWERS=<file> set, the
// test writes that file from the server it runs instead of comparing. Requests of every shape of
// Host and Origin join them.
#include "http_api/http_api_server.h"

#include "http_api_test_support.h"

#include "data/database.h"
#include "settings/http_api_password.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavoriz {
namespace {

const QString inputsFolder = testing::fixturePath(QStringLiteral("http_request/inputs"));
const QString goldenFile = testing::fixturePath(QStringLiteral("http_request/answers.golden"));

// As the fuzz target takes an input: at most 2048 bytes, the first picking the pieces (its top
// bit: all at once; else pieces of 1 to 128 bytes).
std::vector<std::string_view> readsOf(std::string_view input)
{
    std::vector<std::string_view> reads;
    const std::size_t piece = input[0] & 0x80 ? input.size() : std::size_t(input[0] & 0x7f) + 1;
    const std::string_view bytes = input.substr(1);
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        reads.push_back(bytes.substr(at, piece));
    return reads;
}

// The times and ids of a run, each character replaced (the byte counts of the answers stay);
// the milliseconds a query took, and so the length of its answer, masked whole.
std::string masked(const std::string &answers)
{
    static const QRegularExpression varying(
        QStringLiteral("\"(?:timestamp|createdDate|createdAt)\":\"([^\"]*)\""
                       "|([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})"));
    QString text = QString::fromLatin1(answers.data(), qsizetype(answers.size())); // byte for byte
    QRegularExpressionMatchIterator matches = varying.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const int group = match.capturedStart(1) >= 0 ? 1 : 2;
        for (qsizetype i = match.capturedStart(group); i < match.capturedEnd(group); ++i)
            text[i] = QLatin1Char('X');
    }
    const QByteArray bytes = text.toLatin1();
    const std::string same(bytes.constData(), std::size_t(bytes.size()));
    static const std::regex queryTime("\"queryTime\":[0-9]+");
    static const std::regex length("Content-Length: [0-9]+");
    return httpapitest::rewriteAnswers(same, [](std::string &head, std::string &body, std::size_t) {
        if (std::regex_search(body, queryTime)) {
            body = std::regex_replace(body, queryTime, "\"queryTime\":#");
            head = std::regex_replace(head, length, "Content-Length: #");
        }
    });
}

// Requests of every shape of Host and Origin that the loopback guard and the CORS headers read
// (case, white space and escapes around the names, ports, schemes, foreign names), to a route
// that needs credentials and to the preflight, each as one input read at once.
std::vector<std::pair<std::string, std::string>> hostAndOriginInputs()
{
    const std::vector<std::string> hosts{
        "127.0.0.1",         "localhost",       "LocalHost:19001", "[::1]",
        "[::1]:8080",        "  127.0.0.1  ",   "localhost:",      "localhost:123456",
        "localhost:1234567", "127.0.0.1:1a",    "localhost.evil",  "127.0.0.2",
        "%09localhost%0b",   "%C3%89localhost",
    };
    const std::vector<std::string> origins{
        "",
        "http://localhost:3000",
        "HTTPS://127.0.0.1",
        "http://%20localhost",
        "https://[::1]:",
        "null",
        "http://evil.example",
        "ftp://localhost",
        " http://LOCALHOST:99999 ",
        "http://localhost:999999",
    };
    const std::string credentials = "Authorization: Basic YXRobGV0ZTpzZWNyZXQ=\r\n"; // athlete:secret
    std::vector<std::pair<std::string, std::string>> inputs;
    for (std::size_t h = 0; h < hosts.size(); ++h) {
        for (std::size_t o = 0; o < origins.size(); ++o) {
            std::string headers = "Host: " + hosts[h] + "\r\n";
            if (!origins[o].empty())
                headers += "Origin: " + origins[o] + "\r\n";
            const std::string name = "host" + std::to_string(h) + "_origin" + std::to_string(o);
            inputs.push_back(
                {name + "_get", "\x80GET /health HTTP/1.1\r\n" + headers + credentials + "\r\n"});
            inputs.push_back({name + "_preflight", "\x80OPTIONS /x HTTP/1.1\r\n" + headers + "\r\n"});
        }
    }
    return inputs;
}

// "@@ <name> <byte count>\n<bytes>\n" for each input, in name order.
std::map<std::string, std::string> readGolden(const QString &path)
{
    std::map<std::string, std::string> golden;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return golden;
    const QByteArray all = file.readAll();
    const std::string_view text(all.constData(), std::size_t(all.size()));
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t lineEnd = text.find('\n', at);
        if (!text.substr(at).starts_with("@@ ") || lineEnd == std::string_view::npos)
            break;
        const std::string_view line = text.substr(at + 3, lineEnd - at - 3);
        const std::size_t space = line.rfind(' ');
        const std::size_t count = std::stoul(std::string(line.substr(space + 1)));
        golden[std::string(line.substr(0, space))] = std::string(text.substr(lineEnd + 1, count));
        at = lineEnd + 1 + count + 1;
    }
    return golden;
}

// The server of the fuzz target: "athlete" and "secret" (hashed with few rounds), an empty
// database, the planner's files in a folder emptied after each input.
struct FuzzTargetServer {
    FuzzTargetServer()
    {
        planner = folder.filePath(QStringLiteral("planner"));
        QDir().mkpath(planner);
        HttpApiServices services;
        services.database = &database;
        services.dataDirectory = planner;
        services.queryContext.database = &database;
        HttpServerSettings authentication;
        authentication.enabled = true;
        authentication.username = QStringLiteral("athlete");
        authentication.password = hashHttpApiPassword(QStringLiteral("secret"), 2);
        server = std::make_unique<HttpApiServer>(0, authentication, services);
    }

    std::string answer(std::string_view input)
    {
        const std::string answers = server->serveBytes(readsOf(input));
        for (const QString &file : QDir(planner).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(planner + QLatin1Char('/') + file);
        return masked(answers);
    }

    QTemporaryDir folder;
    ZavorizDatabase database{folder.filePath(QStringLiteral("db"))};
    QString planner;
    std::unique_ptr<HttpApiServer> server;
};

TEST(HttpApiAnswers, AreTheBytesOfTheGoldenForTheFuzzInputs)
{
    const testing::LocalZoneForTest zone("Europe/Berlin"); // answers name local times
    FuzzTargetServer api;
    std::vector<std::pair<std::string, std::string>> inputs;
    for (const QString &name : QDir(inputsFolder).entryList(QDir::Files, QDir::Name)) {
        QFile file(QDir(inputsFolder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray input = file.readAll();
        inputs.push_back({name.toStdString(), input.toStdString()});
    }
    ASSERT_GT(inputs.size(), 300U);
    for (auto &generated : hostAndOriginInputs())
        inputs.push_back(std::move(generated));
    const QByteArray writeTo = qgetenv("ZAVORIZ_WRITE_HTTP_ANSWERS");
    QByteArray written;
    const std::map<std::string, std::string> golden = readGolden(goldenFile);
    if (writeTo.isEmpty())
        ASSERT_EQ(golden.size(), inputs.size()) << "one golden answer per input";
    std::size_t compared = 0;
    for (const auto &[name, input] : inputs) {
        ASSERT_TRUE(input.size() >= 1 && input.size() <= 2048) << name;
        const std::string answers = api.answer(input);
        if (!writeTo.isEmpty()) {
            written += "@@ " + QByteArray::fromStdString(name) + ' ' +
                       QByteArray::number(qsizetype(answers.size())) + '\n';
            written += QByteArray::fromStdString(answers) + '\n';
            continue;
        }
        const auto expected = golden.find(name);
        ASSERT_NE(expected, golden.end()) << name;
        EXPECT_EQ(answers, expected->second) << name;
        ++compared;
    }
    if (!writeTo.isEmpty()) {
        QFile out(QString::fromLocal8Bit(writeTo));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(written), written.size());
        GTEST_SKIP() << "wrote " << writeTo.toStdString();
    }
    EXPECT_EQ(compared, inputs.size());
}

} // namespace
} // namespace zavoriz
