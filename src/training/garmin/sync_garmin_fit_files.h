#pragma once

#include "providers/garmin/garmin_file_type.h"
#include "training/model/training_session_model.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace zavoriz {

class HttpClient;

// Saves one parsed session (saveTrainingSession, without override).
using TrainingSessionSaver = std::function<QFuture<void>(const TrainingSession &session)>;
// Keeps a downloaded file's bytes as <application directory>/files/<dateFolder>/<fileName>.
using ZavorizFileStore =
    std::function<QFuture<void>(const QString &dateFolder, const QString &fileName, const QByteArray &bytes)>;

// What the Garmin FIT-file import works with.
struct GarminFitFileSync {
    HttpClient *http = nullptr;
    QString apiBaseUrl;                 // the backend's origin (ZavorizConfig::apiBaseUrl)
    std::optional<QString> idToken;     // the account's token; none sends no request
    TrainingSessionSaver save;
    ZavorizFileStore storeCopy;
    std::chrono::milliseconds pause{100};   // before every download, so requests are spaced
};

// Imports the activity FIT files of the list, one after another on the UI thread: waits the
// pause, downloads the file with the account's token, parses it on a worker thread, saves the
// session and keeps a copy of the file under the session's date. Completes with the entries
// that went through all of it, in list order; everything else is skipped: an answer other than
// 200 (below 500 without a log line, a server error logged with its ApiError), a file without a
// session, a failed parse, save or copy (logged), and a name that cannot be one path segment
// (logged, never sent). Without a token nothing is sent and the list is empty. Never fails.
QFuture<QList<GarminZavorizFileInfo>> syncGarminFitFiles(const QList<GarminZavorizFileInfo> &files,
                                                         GarminFitFileSync sync);

}  // namespace zavoriz
