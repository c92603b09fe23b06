#pragma once

#include "platform/http_client.h"
#include "authentication/auth_notifier.h"
#include "authentication/user_endpoints.h"
#include "common_components/toast_service.h"
#include "integrations/garmin/garmin_integration_info_controller.h"
#include "integrations/integration_info_controller.h"
#include "providers/integrations.h"
#include "integrations/polar/polar_integration_info_controller.h"
#include "platform/cloud_account_client.h"
#include "platform/file_dialogs.h"
#include "platform/url_opener.h"

#include "fakes/fake_account_service.h"
#include "fakes/fake_backend.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace zavoriz::testing {

// Runs the event loop until the condition holds (20 s at most).
template <typename Predicate>
bool waitUntil(Predicate predicate)
{
    QElapsedTimer guard;
    guard.start();
    while (!predicate() && guard.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return predicate();
}

template <typename T>
QFuture<T> waitFor(QFuture<T> future)
{
    EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
    QCoreApplication::processEvents();
    return future;
}

// Answers the open-file and choose-folder dialogs from queues (empty: cancelled) and records
// what was asked.
class ScriptedFileDialogs final : public FileDialogs {
public:
    std::deque<std::optional<QStringList>> files;
    std::deque<std::optional<QString>> folders;
    std::vector<QStringList> askedExtensions;
    std::vector<bool> askedMultiple;
    int folderCalls = 0;

    std::optional<QStringList> pickFiles(const QString &, const QStringList &extensions, bool multiple) override
    {
        askedExtensions.push_back(extensions);
        askedMultiple.push_back(multiple);
        if (files.empty())
            return std::nullopt;
        auto answer = files.front();
        files.pop_front();
        return answer;
    }
    std::optional<QString> chooseDirectory(const QString &, const QString &) override
    {
        ++folderCalls;
        if (folders.empty())
            return std::nullopt;
        auto answer = folders.front();
        folders.pop_front();
        return answer;
    }
};

// An archive importer that records its calls and finishes when the test says so.
struct FakeImporter {
    struct Call {
        QString path;
        QStringList kinds;
        bool overrideExisting = false;
        std::optional<QDateTime> start;
        std::optional<QDateTime> end;
    };
    std::vector<Call> calls;
    ImportProgress onProgress;
    std::shared_ptr<QPromise<HistoryImportCounts>> running;
    int cancels = 0;

    RunningHistoryImport start(Call call, ImportProgress reportTo)
    {
        calls.push_back(std::move(call));
        onProgress = std::move(reportTo);
        running = std::make_shared<QPromise<HistoryImportCounts>>();
        running->start();
        return {running->future(), [this] { ++cancels; }};
    }
    // The importer reports its progress (a share for Garmin, an increment for Polar).
    void progress(double value, const QString &status = {}) { onProgress({value, status}); }
    void succeed(const HistoryImportCounts &counts)
    {
        running->addResult(counts);
        running->finish();
    }
    void fail(const char *message)
    {
        running->setException(std::make_exception_ptr(std::runtime_error(message)));
        running->finish();
    }

    GarminArchiveImport garmin()
    {
        return [this](const QString &path, const QList<GarminHistoryFileType> &kinds, bool overrideExisting,
                      const std::optional<QDateTime> &from, const std::optional<QDateTime> &to,
                      ImportProgress onProgress) {
            QStringList names;
            for (GarminHistoryFileType kind : kinds)
                names << memberName(kind);
            return start({path, names, overrideExisting, from, to}, std::move(onProgress));
        };
    }
    PolarArchiveImport polar()
    {
        return [this](const PolarArchiveImportRequest &request, ImportProgress onProgress) {
            QStringList names;
            for (PolarHistoryFileType kind : request.kinds)
                names << memberName(kind);
            return start({request.path, names, request.overrideExisting, request.start, request.end},
                         std::move(onProgress));
        };
    }
};

// The account world of the integration pages: the account service and the makers' backend as
// fakes on 127.0.0.1, the real account notifier over them, a recording URL opener, scripted
// file dialogs, recorded toasts and synchronisations. The fakes come first so that every
// client is destroyed before them.
class IntegrationPagesWorld {
public:
    FakeAccountService service;
    FakeBackend backend{[this](const std::string &token) { return service.userForAccessToken(token); }};
    std::string userId = service.addUser("athlete@example.com", "correct horse");
    QTemporaryDir dir;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<UserEndpoints> users;
    std::unique_ptr<CloudAccountClient> client;
    std::unique_ptr<AuthNotifier> account;
    ToastService toastService;
    std::vector<Toast> toasts;
    ScriptedFileDialogs dialogs;
    QStringList openedUrls;
    struct SyncCall {
        AvailableIntegration entry;
        SyncDateRange range;
    };
    std::vector<SyncCall> syncs;
    // What the account notifier synchronises after a sign-in, and how many of the linked names
    // it can synchronise.
    QStringList accountSyncs;
    qsizetype syncableLinks = 0;
    FakeImporter importer;

    GarminArchiveImport garminImport() { return importer.garmin(); }
    PolarArchiveImport polarImport() { return importer.polar(); }

    explicit IntegrationPagesWorld(std::vector<std::string> linked = {"polar", "strava", "garmin"})
    {
        HttpClientOptions options;
        options.consoleTrace = false;
        http = std::make_unique<HttpClient>(options);
        users = std::make_unique<UserEndpoints>(*http, backend.baseUrl());
        for (const std::string &name : linked)
            syncableLinks += availableIntegrationByName(QString::fromStdString(name)).has_value() ? 1 : 0;
        backend.addUserRecord({userId, "athlete@example.com"}, std::move(linked));
        client = std::make_unique<CloudAccountClient>(CloudAccountClient::Options{
            service.baseUrl(), QStringLiteral("test-key"), dir.filePath(QStringLiteral("session.json")), 20000});
        account = std::make_unique<AuthNotifier>(*client, *users, [this](const AvailableIntegration &entry, const SyncDateRange &) {
            accountSyncs << entry.name;
            return QtFuture::makeReadyFuture();
        });
        QObject::connect(&toastService, &ToastService::toastRequested, [this](const Toast &t) { toasts.push_back(t); });
        UrlOpener::setHandler([this](const QString &url) {
            openedUrls << url;
            return true;
        });
    }
    ~IntegrationPagesWorld()
    {
        UrlOpener::setHandler({});
        account.reset();
        client.reset();
        users.reset();
        http.reset();
    }

    void signIn()
    {
        waitFor(account->initialize());
        waitFor(account->signInWithEmailAndPassword(QStringLiteral("athlete@example.com"),
                                                    QStringLiteral("correct horse")));
        ASSERT_TRUE(waitUntil([this] { return account->userInfo().has_value(); }));
        // The notifier handles the sign-in in the background: it reads the record once more and
        // then synchronises the linked integrations. Waiting for that keeps its read out of what
        // a test counts.
        ASSERT_TRUE(waitUntil([this] { return accountSyncs.size() >= syncableLinks; }));
    }

    IntegrationPageServices services()
    {
        IntegrationPageServices s;
        s.account = [this] { return account.get(); };
        s.http = [this] { return http.get(); };
        s.fileDialogs = [this] { return &dialogs; };
        s.toasts = [this] { return &toastService; };
        s.sync = [this](const AvailableIntegration &entry, const SyncDateRange &range) {
            syncs.push_back({entry, range});
            return QtFuture::makeReadyFuture();
        };
        s.apiBaseUrl = backend.baseUrl();
        return s;
    }
};

}  // namespace zavoriz::testing
