/*
 * Serves password sign-in, token refresh, sign-up and sign-out over HTTP from accounts and tokens
 * held in memory. The constructor registers the handlers, binds a free port and runs the server on
 * its own thread; the destructor stops that server and joins the thread. A handler logs the
 * request, checks the API key, then takes the one mutex that the public setters and getters lock
 * as well. Tokens handed out over HTTP can be resolved in-process through userForAccessToken,
 * which is how other code can accept them.
 */
#include "fakes/fake_account_service.h"

#include "fakes/fake_json_answer.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace zavoriz::testing {

namespace {

using json = nlohmann::ordered_json;

qint64 nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

struct FakeAccountService::Impl {
    struct Account {
        std::string id;
        std::string email;
        std::string password;
    };
    struct Token {
        std::string userId;
        qint64 expiresAt = 0;
    };

    std::string apiKey;
    httplib::Server server;
    std::thread thread;
    int port = 0;

    // Guards the members below it, which server threads and the test thread both use. apiKey and
    // port are set before the listening thread starts, so they are read without it.
    mutable std::mutex mutex;
    std::vector<Account> accounts;
    // Entries stay here after expiry and sign-out; userForAccessToken compares the time instead of
    // relying on removal.
    std::map<std::string, Token> accessTokens;
    std::map<std::string, std::string> refreshTokens; // token -> user id
    int lifetime = 3600;
    int issued = 0;
    bool confirmationRequired = false;
    std::optional<std::string> signUpAnswer;
    std::vector<FakeCall> calls;

    // Caller holds the mutex. The pointer aims into the accounts vector, so a later push_back may
    // leave it dangling; use it under the same lock.
    const Account *accountById(const std::string &id) const
    {
        for (const Account &a : accounts)
            if (a.id == id)
                return &a;
        return nullptr;
    }

    // Caller holds the mutex.
    json issue(const Account &account)
    {
        // One counter numbers both tokens: the first call gives access-1 and refresh-1, the next
        // access-2 and refresh-2, so no token text repeats.
        ++issued;
        const std::string access = "access-" + std::to_string(issued);
        const std::string refresh = "refresh-" + std::to_string(issued);
        // With a lifetime of 3600 and a clock reading 1000 the token ends at 4600; a negative
        // lifetime puts the end in the past.
        const qint64 expiresAt = nowSeconds() + lifetime;
        accessTokens[access] = {account.id, expiresAt};
        refreshTokens[refresh] = account.id;
        return json{{"access_token", access},
                    {"token_type", "bearer"},
                    {"expires_in", lifetime},
                    {"expires_at", expiresAt},
                    {"refresh_token", refresh},
                    {"user", {{"id", account.id}, {"email", account.email}, {"aud", "authenticated"}}}};
    }

    // Locks the mutex itself, so a handler must call it before taking its own lock: std::mutex is
    // not recursive. It also runs before the key check, which puts refused requests in the log
    // too.
    void record(const httplib::Request &req)
    {
        FakeCall call{
            req.method, req.path, {}, req.get_header_value("Authorization"), req.get_header_value("apikey"),
            req.body};
        // Rebuilt from the parsed parameters: a=1 and b=2 become "a=1&b=2", with the "&" put
        // before each pair but the first.
        std::string query;
        for (const auto &[key, value] : req.params)
            query += (query.empty() ? "" : "&") + key + "=" + value;
        call.query = query;
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
    }

    // On false the 401 answer is already written, so the caller has to return without touching the
    // response.
    bool checkKey(const httplib::Request &req, httplib::Response &res)
    {
        if (req.get_header_value("apikey") == apiKey)
            return true;
        answerJson(res, 401, {{"message", "Invalid API key"}});
        return false;
    }
};

FakeAccountService::FakeAccountService(std::string apiKey) : m_impl(std::make_unique<Impl>())
{
    Impl &d = *m_impl;
    d.apiKey = std::move(apiKey);
    d.server.Post("/auth/v1/token", [&d](const httplib::Request &req, httplib::Response &res) {
        d.record(req);
        if (!d.checkKey(req, res))
            return;
        const json body = json::parse(req.body, nullptr, false);
        const std::string grant = req.get_param_value("grant_type");
        std::lock_guard lock(d.mutex);
        if (grant == "password") {
            const std::string email = body.value("email", "");
            const std::string password = body.value("password", "");
            for (const Impl::Account &account : d.accounts) {
                if (account.email == email && account.password == password)
                    return answerJson(res, 200, d.issue(account));
            }
            return answerJson(res, 400,
                          {{"error_code", "invalid_credentials"}, {"msg", "Invalid login credentials"}});
        }
        if (grant == "refresh_token") {
            const auto it = d.refreshTokens.find(body.value("refresh_token", ""));
            // The account is looked up before the erase below, because erasing invalidates the
            // iterator. The account pointer survives it, since it aims into another container.
            const Impl::Account *account = it == d.refreshTokens.end() ? nullptr : d.accountById(it->second);
            if (!account)
                return answerJson(res, 400,
                              {{"error_code", "refresh_token_not_found"}, {"msg", "Invalid Refresh Token"}});
            d.refreshTokens.erase(it); // refresh tokens are used once
            return answerJson(res, 200, d.issue(*account));
        }
        answerJson(res, 400, {{"error_code", "unsupported_grant_type"}, {"msg", "Unsupported grant type"}});
    });
    d.server.Post("/auth/v1/signup", [&d](const httplib::Request &req, httplib::Response &res) {
        d.record(req);
        if (!d.checkKey(req, res))
            return;
        const json body = json::parse(req.body, nullptr, false);
        std::lock_guard lock(d.mutex);
        // The scripted answer goes ahead of the duplicate and password checks, so it is sent even
        // for a known email or a short password.
        if (d.signUpAnswer) {
            res.status = 200;
            res.set_content(*d.signUpAnswer, "application/json");
            return;
        }
        const std::string email = body.is_object() ? body.value("email", "") : "";
        // Emails are compared exactly, including case. This check precedes the password check, so
        // a known email with a short password gets user_already_exists.
        for (const Impl::Account &account : d.accounts) {
            if (account.email == email)
                return answerJson(res, 422,
                              {{"error_code", "user_already_exists"}, {"msg", "User already registered"}});
        }
        // Like the hosted service: a password of fewer than six characters is refused.
        if (body.value("password", "").size() < 6)
            return answerJson(
                res, 422,
                {{"error_code", "weak_password"}, {"msg", "Password should be at least 6 characters"}});
        // The id follows from the list size: with two accounts stored, the new one is user-3.
        // Accounts are not removed, which keeps the numbers unique; addUser counts the same way.
        d.accounts.push_back(
            {"user-" + std::to_string(d.accounts.size() + 1), email, body.value("password", "")});
        // The account is already stored at this point; just the tokens are left out of the answer.
        if (d.confirmationRequired) // the user without a session, until the address is confirmed
            return answerJson(res, 200, {{"id", d.accounts.back().id}, {"email", email}, {"aud", "authenticated"}});
        answerJson(res, 200, d.issue(d.accounts.back()));
    });
    d.server.Post("/auth/v1/logout", [&d](const httplib::Request &req, httplib::Response &res) {
        d.record(req);
        if (!d.checkKey(req, res))
            return;
        const std::string auth = req.get_header_value("Authorization");
        std::lock_guard lock(d.mutex);
        // Like a hosted service with signed access tokens: the access token stays valid until it
        // expires, only the refresh tokens of the account end.
        const auto token =
            auth.rfind("Bearer ", 0) == 0 ? d.accessTokens.find(auth.substr(7)) : d.accessTokens.end();
        // Expiry is not looked at, so an expired access token still ends its account's refresh
        // tokens. An unknown token or a header without the "Bearer " prefix removes nothing and
        // still gets 204.
        if (token != d.accessTokens.end()) {
            // erase returns the iterator after the removed entry, so the loop must not advance it
            // a second time.
            for (auto it = d.refreshTokens.begin(); it != d.refreshTokens.end();)
                it = it->second == token->second.userId ? d.refreshTokens.erase(it) : std::next(it);
        }
        res.status = 204;
    });
    // Binding before the thread starts makes the port known to baseUrl as soon as the constructor
    // returns.
    d.port = d.server.bind_to_any_port("127.0.0.1");
    d.thread = std::thread([&d] { d.server.listen_after_bind(); });
    // Wait until the server runs, so that the first request or an early destruction does not race
    // with its start.
    while (!d.server.is_running())
        std::this_thread::yield();
}

FakeAccountService::~FakeAccountService()
{
    // stop makes the listening call return, which lets the join finish. Both must happen while
    // Impl is alive, because the handlers hold a reference to it.
    m_impl->server.stop();
    if (m_impl->thread.joinable())
        m_impl->thread.join();
}

QString FakeAccountService::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_impl->port);
}

std::string FakeAccountService::addUser(const std::string &email, const std::string &password)
{
    std::lock_guard lock(m_impl->mutex);
    const std::string id = "user-" + std::to_string(m_impl->accounts.size() + 1);
    m_impl->accounts.push_back({id, email, password});
    return id;
}

void FakeAccountService::setAccessTokenLifetime(int seconds)
{
    std::lock_guard lock(m_impl->mutex);
    // Tokens issued earlier keep the end time they were given.
    m_impl->lifetime = seconds;
}

void FakeAccountService::setConfirmationRequired(bool required)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->confirmationRequired = required;
}

void FakeAccountService::setSignUpAnswer(std::optional<std::string> body)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->signUpAnswer = std::move(body);
}

void FakeAccountService::revokeRefreshTokens()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->refreshTokens.clear();
}

std::optional<FakeAccountUser> FakeAccountService::userForAccessToken(const std::string &token) const
{
    std::lock_guard lock(m_impl->mutex);
    const auto it = m_impl->accessTokens.find(token);
    // The end second itself no longer counts: a token with expiresAt 4600 is accepted at 4599 and
    // refused at 4600.
    if (it == m_impl->accessTokens.end() || it->second.expiresAt <= nowSeconds())
        return std::nullopt;
    const Impl::Account *account = m_impl->accountById(it->second.userId);
    if (!account)
        return std::nullopt;
    return FakeAccountUser{account->id, account->email};
}

std::vector<FakeCall> FakeAccountService::calls() const
{
    std::lock_guard lock(m_impl->mutex);
    // Copied under the lock, so the caller can walk the list while the server goes on appending.
    return m_impl->calls;
}

std::vector<FakeCall> FakeAccountService::callsTo(const std::string &path) const
{
    std::vector<FakeCall> out;
    for (const FakeCall &call : calls())
        if (call.path == path)
            out.push_back(call);
    return out;
}

} // namespace zavoriz::testing
