// Arbitrary bytes as what one client sends on one connection to the local HTTP API: one request
// or several (request line, headers, sized and chunked bodies, pipelined, Basic credentials),
// arriving in pieces whose size the first byte picks. They go through the connection reader's
// framing, the toolkit's request parsing, the whole request chain (authentication included) and
// the router to the handlers, over an empty database and planner folder as the tests use them,
// all on this thread. What comes back must be HTTP answers; a crash, a sanitizer report or a
// hang is a fault. The planner's files are removed after each run, so that runs do not add up.

#include "data/database.h"
#include "fuzz_log.h"
#include "http_api/http_api_server.h"
#include "settings/http_api_password.h"
#include "utils/time_utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace zavoriz;

namespace {

struct Api {
    Api()
    {
        // Memory-backed where there is such a folder: the planner's saves sync their files.
        const QString base = QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/zavoriz-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/zavoriz-fuzz-XXXXXX");
        folder = std::make_unique<QTemporaryDir>(base);
        database = std::make_unique<ZavorizDatabase>(folder->filePath(QStringLiteral("db")));
        planner = folder->filePath(QStringLiteral("planner"));
        QDir().mkpath(planner);
        HttpApiServices services;
        services.database = database.get();
        services.dataDirectory = planner;
        services.queryContext.database = database.get();
        // The user "athlete" with the password "secret", hashed with few rounds: a run checks
        // credentials in microseconds, not in the tens of milliseconds of the real hash.
        HttpServerSettings authentication;
        authentication.enabled = true;
        authentication.username = QStringLiteral("athlete");
        authentication.password = hashHttpApiPassword(QStringLiteral("secret"), 2);
        server = std::make_unique<HttpApiServer>(0, authentication, services);
    }

    // Lists the folder only when its time has changed since the last clearing (each file made or
    // removed in it sets the time, to the nanosecond): most runs that name POST write nothing, and
    // the listing cost them a few per cent.
    void clearPlanner()
    {
        std::error_code error;
        const auto changed = std::filesystem::last_write_time(planner.toStdString(), error);
        if (!error && changed == cleared)
            return;
        const QStringList files = QDir(planner).entryList(QDir::Files | QDir::Hidden);
        for (const QString &file : files)
            QFile::remove(planner + QLatin1Char('/') + file);
        cleared = std::filesystem::last_write_time(planner.toStdString(), error);
    }

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<ZavorizDatabase> database;
    QString planner;
    std::filesystem::file_time_type cleared{};
    std::unique_ptr<HttpApiServer> server;
};

Api &api()
{
    // For the process: the fuzzer exits without destroying it, but the folder goes at exit.
    static Api *instance = [] {
        Api *made = new Api();
        std::atexit([] { api().folder->remove(); });
        return made;
    }();
    return *instance;
}

} // namespace

// A few pipelined requests with small bodies fit in this (scripts/fuzz passes it as -max_len), and
// so does a head past the limit of header lines; the limits of the head's bytes (64 KiB) and of
// the body are tested with declared lengths. A run costs about its length (a read can be a
// single byte), so more would only make each run longer.
constexpr std::size_t maxInputBytes = 2048;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    pinLocalTimeZone(); // as the app does at start
    dropLogEvents();
    (void)api();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > maxInputBytes)
        return 0;
    // The first byte: the whole input at once (its top bit) or pieces of 1 to 128 bytes.
    const std::size_t piece = data[0] & 0x80 ? size : std::size_t(data[0] & 0x7f) + 1;
    const std::string_view bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    std::vector<std::string_view> reads;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        reads.push_back(bytes.substr(at, piece));
    const std::string answers = api().server->serveBytes(reads);
    if (!answers.empty() && answers.rfind("HTTP/1.1 ", 0) != 0)
        std::abort();
    if (bytes.find("POST") != std::string_view::npos) // only a POST writes the planner's files
        api().clearPlanner();
    return 0;
}
