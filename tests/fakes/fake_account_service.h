#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zavoriz::testing {

// One call as a fake service received it.
struct FakeCall {
    std::string method;
    std::string path;          // without the query
    std::string query;         // raw, e.g. "grant_type=password"
    std::string authorization; // the Authorization header, "" when absent
    std::string apiKey;        // the apikey header
    std::string body;
};

// The account user behind a valid access token.
struct FakeAccountUser {
    std::string id;
    std::string email;
};

// A hosted account service on 127.0.0.1 (port 0) speaking the JSON of CloudAccountClient:
// password sign-in and sign-up (a password under six characters refused as "weak_password"),
// refresh-token grants and sign-out, with tokens it issues and
// can expire or revoke. Thread-safe. Destroy clients before it.
class FakeAccountService {
public:
    explicit FakeAccountService(std::string apiKey = "test-key");
    ~FakeAccountService();

    QString baseUrl() const;

    // Adds an account; returns its id.
    std::string addUser(const std::string &email, const std::string &password);
    // Lifetime of the access tokens issued from now on (negative: already expired).
    void setAccessTokenLifetime(int seconds);
    // When set, sign-up answers the new user without a session (the address awaits confirmation).
    void setConfirmationRequired(bool required);
    // When set, sign-up answers 200 with this body (a JSON text) and creates no account.
    void setSignUpAnswer(std::optional<std::string> body);
    // Refresh grants answer 400 "refresh_token_not_found" from now on.
    void revokeRefreshTokens();

    // The user of an issued token that has not expired. Sign-out ends the account's refresh
    // tokens; access tokens stay valid until they expire.
    std::optional<FakeAccountUser> userForAccessToken(const std::string &token) const;
    std::vector<FakeCall> calls() const;
    std::vector<FakeCall> callsTo(const std::string &path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zavoriz::testing
