#pragma once

#include "data/result.h"
#include "providers/sync_function.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace zavoriz {

class SyncLoadingController;
class ToastService;

// What every provider run reports to and reads. UI thread.
struct ProviderSyncContext {
    SyncLoadingController *progress = nullptr;
    ToastService *toasts = nullptr;                       // none: no notifications
    std::function<std::optional<QString>()> idToken;      // the account's token, none signed out
};

// One integration's run over a range, as the synchronisation runner calls it.
using SyncRun = std::function<QFuture<void>(const SyncDateRange &range)>;

// A provider step over one chunk or window of a run: start, end and the account's token.
using ProviderRangeStep = std::function<QFuture<void>(const QDateTime &start, const QDateTime &end, const QString &token)>;

// The run found no signed-in account: nothing was sent.
class MissingTokenError final : public std::runtime_error {
public:
    MissingTokenError() : std::runtime_error(message().toStdString()) {}
    static QString message() { return QStringLiteral("No Bearer token found. Please sign in."); }
};

// The text of an exception for progress messages and logs.
QString syncErrorText(std::exception_ptr error);

}  // namespace zavoriz
