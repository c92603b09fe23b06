#pragma once

#include "platform/http_client.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>

namespace zavoriz {

// What a provider's answer carries, which bounds how large it may be and how long it may take:
// an answer past its bound ends the call with "answerTooLarge" before more of it is held, one
// that is not whole by its deadline (however steadily it drips) with "answerTimedOut", both
// naming the provider.
enum class ProviderAnswerKind {
    Records,   // the records of one window or day: sleep periods, summaries, samples, tags (32 MiB, 5 min)
    Exercises, // exercises with their samples, zones and routes (128 MiB, 10 min)
    File,      // one data file: an activity FIT file, a sleep, stress or daily file (64 MiB, 10 min)
    Small,     // a file list, the user's record, a commit or a delete (4 MiB, 1 min)
};

struct ProviderAnswerBounds {
    qint64 maxBytes = 0;
    std::chrono::milliseconds deadline{0};
};

ProviderAnswerBounds providerAnswerBounds(ProviderAnswerKind kind);

// A call to the makers' backend for `provider` ("Oura", "Polar", "Garmin"): the account's bearer
// token, and the bounds of the answer's kind. The client's own bounds are the ceiling, so a
// client made with lower ones (a test's) lowers them.
HttpRequest providerRequest(const HttpClient &client, const QByteArray &method, const QUrl &url,
                            const QString &token, const QString &provider, ProviderAnswerKind kind);
inline HttpRequest providerGet(const HttpClient &client, const QUrl &url, const QString &token,
                               const QString &provider, ProviderAnswerKind kind)
{
    return providerRequest(client, "GET", url, token, provider, kind);
}

} // namespace zavoriz
