#include "providers/provider_request.h"

#include <algorithm>

namespace zavoriz {

using namespace std::chrono_literals;

ProviderAnswerBounds providerAnswerBounds(ProviderAnswerKind kind)
{
    // A window of 28 days of Oura sleep takes a few MB, its heart rate less; a month of Polar
    // exercises with one-second samples and routes some tens; a FIT file as large as the
    // activity import reads. The deadlines let the largest answer come at a few hundred kB/s.
    switch (kind) {
    case ProviderAnswerKind::Records:
        return {qint64(32) << 20, 300s};
    case ProviderAnswerKind::Exercises:
        return {qint64(128) << 20, 600s};
    case ProviderAnswerKind::File:
        return {qint64(64) << 20, 600s};
    case ProviderAnswerKind::Small:
        return {qint64(4) << 20, 60s};
    }
    return {qint64(4) << 20, 60s};
}

HttpRequest providerRequest(const HttpClient &client, const QByteArray &method, const QUrl &url,
                            const QString &token, const QString &provider, ProviderAnswerKind kind)
{
    const ProviderAnswerBounds bounds = providerAnswerBounds(kind);
    HttpRequest request;
    request.method = method;
    request.url = url;
    if (!token.isEmpty())
        request.setHeader("Authorization", "Bearer " + token.toUtf8());
    request.maxBodyBytes = std::min(bounds.maxBytes, client.options().maxBodyBytes);
    request.deadline = std::min(bounds.deadline, client.options().answerDeadline);
    request.answerSource = provider;
    return request;
}

} // namespace zavoriz
