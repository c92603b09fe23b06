#pragma once

#include "providers/garmin/garmin_file_type.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

namespace zavoriz {

class HttpClient;
class ToastService;

// The Garmin data files the makers' backend collected for the account, at
// <apiBaseUrl>/api/garmin/data, each call with the account's token. UI thread.
struct GarminDataFiles {
    HttpClient *http = nullptr;
    QString apiBaseUrl;
    std::optional<QString> idToken;
    ToastService *toasts = nullptr;   // none: problems are only logged

    // The listed files in the backend's order. Every problem after the token (a refused or
    // failed request, a body without "data") is logged, shown as an error toast "Error" and
    // gives an empty list; an entry without a usable "filename" or an ISO 8601 "lastModified"
    // is logged and skipped. Without a
    // token nothing is sent and the list is empty. Never fails.
    QFuture<QList<GarminZavorizFileInfo>> listGarminFiles() const;
    // The same, but none where listGarminFiles gives an empty list after a problem it showed
    // (a refused or failed request, a body without "data", no token).
    QFuture<std::optional<QList<GarminZavorizFileInfo>>> readGarminFileList() const;
    // Deletes one file (its name percent-encoded as one path segment). Fails for a name that
    // cannot be one segment (unsent), without a token, and for any answer but 200:
    // "Failed to delete file, status code: <status>, message: <reason>".
    QFuture<void> deleteGarminFile(const QString &filename) const;
};

// Writes bytes to <appDirectory>/files/<folder>/<fileName> atomically, creating the folders.
// Folder and file name must each be one path component; anything else, and a failed write,
// throws std::runtime_error naming the path.
void saveZavorizFile(const QString &appDirectory, const QString &folder, const QString &fileName,
                     const QByteArray &bytes);

}  // namespace zavoriz
