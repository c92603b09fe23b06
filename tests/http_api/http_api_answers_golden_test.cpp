// The answers of the local HTTP API to what its fuzz target sends are the bytes they were when
// the golden file was written: the fuzz target's seeds and a fixed sample of what its runs
// found, each replayed as one connection's reads through serveBytes, with the target's pieces
// (the first byte picks them), its authentication and an empty database and planner folder. What
// differs on every run (the time an error or a record was made, a new record's id) is masked with
// as many characters, so that the lengths stay. With ZAVORIZ_WRITE_HTTP_ANSWERS=<file> set, the
// test writes that file from the server it runs instead of comparing.
#include "http_api/http_api_server.h"

#include "data/database.h"
#include "settings/http_api_password.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <string>
#include <string_view>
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

// The times and ids of a run, each character replaced (the byte counts of the answers stay).
std::string masked(const std::string &answers)
{
    static const QRegularExpression varying(QStringLiteral(
        "\"(?:timestamp|createdDate|createdAt)\":\"([^\"]*)\""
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
    return std::string(bytes.constData(), std::size_t(bytes.size()));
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
    const QStringList names = QDir(inputsFolder).entryList(QDir::Files, QDir::Name);
    ASSERT_GT(names.size(), 300);
    const QByteArray writeTo = qgetenv("ZAVORIZ_WRITE_HTTP_ANSWERS");
    QByteArray written;
    const std::map<std::string, std::string> golden = readGolden(goldenFile);
    if (writeTo.isEmpty())
        ASSERT_EQ(golden.size(), std::size_t(names.size())) << "one golden answer per input";
    int compared = 0;
    for (const QString &name : names) {
        QFile file(QDir(inputsFolder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray input = file.readAll();
        ASSERT_TRUE(input.size() >= 1 && input.size() <= 2048) << name.toStdString();
        const std::string answers = api.answer(std::string_view(input.constData(), std::size_t(input.size())));
        if (!writeTo.isEmpty()) {
            written += "@@ " + name.toUtf8() + ' ' + QByteArray::number(qsizetype(answers.size())) + '\n';
            written += QByteArray(answers.data(), qsizetype(answers.size())) + '\n';
            continue;
        }
        const auto expected = golden.find(name.toStdString());
        ASSERT_NE(expected, golden.end()) << name.toStdString();
        EXPECT_EQ(answers, expected->second) << name.toStdString();
        ++compared;
    }
    if (!writeTo.isEmpty()) {
        QFile out(QString::fromLocal8Bit(writeTo));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(written), written.size());
        GTEST_SKIP() << "wrote " << writeTo.toStdString();
    }
    EXPECT_EQ(compared, names.size());
}

} // namespace
} // namespace zavoriz
