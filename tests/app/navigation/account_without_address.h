#pragma once

#include "authentication/auth_notifier.h"
#include "authentication/user_endpoints.h"
#include "core/service_registry.h"
#include "fakes/fake_account_service.h"
#include "platform/cloud_account_client.h"
#include "platform/http_client.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace zavoriz::testing {

// An account signed in over the fake account service whose user has no e-mail address, as the
// registry's AuthNotifier. The backend of the user record is unreachable (the record stays
// none). It leaves the registry when it goes, the notifier before the client and the client
// before the service. Views that read the account go first. UI thread.
class AccountWithoutAddress {
public:
    AccountWithoutAddress()
    {
        HttpClientOptions options;
        options.consoleTrace = false;
        m_http = std::make_unique<HttpClient>(options);
        m_users = std::make_unique<UserEndpoints>(*m_http, QStringLiteral("http://127.0.0.1:9"));
        m_client = std::make_unique<CloudAccountClient>(
            CloudAccountClient::Options{m_service.baseUrl(), QStringLiteral("test-key"),
                                        m_dir.filePath(QStringLiteral("session.json")), 10000});
        m_account = std::make_shared<AuthNotifier>(
            *m_client, *m_users,
            [](const AvailableIntegration &, const SyncDateRange &) { return QtFuture::makeReadyFuture(); });
        ServiceRegistry::instance().registerNow<AuthNotifier>(m_account);
    }
    ~AccountWithoutAddress()
    {
        ServiceRegistry::instance().unregister<AuthNotifier>();
        m_account.reset();
        m_client.reset();
    }

    // Signs up without an address; true once the notifier holds the signed-in user.
    bool signIn()
    {
        QFuture<void> started = m_account->initialize();
        if (!QTest::qWaitFor([&] { return started.isFinished(); }, 10000))
            return false;
        QFuture<SignUpAnswer> signedUp = m_client->signUp(QString(), QStringLiteral("battery staple"));
        return QTest::qWaitFor([&] { return signedUp.isFinished() && m_account->sessionUser().has_value(); },
                               10000) &&
               m_account->sessionUser()->email.isEmpty();
    }

private:
    FakeAccountService m_service;
    QTemporaryDir m_dir;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<UserEndpoints> m_users;
    std::unique_ptr<CloudAccountClient> m_client;
    std::shared_ptr<AuthNotifier> m_account;
};

} // namespace zavoriz::testing
