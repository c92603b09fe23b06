/*
 * Lists and deletes the Garmin files the backend holds, and writes file bytes below the app's
 * directory. Listing has one implementation, readGarminFileList, whose optional separates a
 * failure (no value) from an account without files (an empty list); listGarminFiles drops that
 * distinction. Both requests need a token, and their answers are handled in continuations given
 * uiThread(). Once a request is sent, a listing problem ends in a log line, a toast and an empty
 * optional, whereas deleting reports through a failed future and saving through an exception.
 */
#include "integrations/garmin/garmin_data_files.h"

#include "platform/http_client.h"
#include "common_components/toast_service.h"
#include "providers/api_error_handler.h"
#include "providers/provider_request.h"
#include "training/garmin/sync_garmin_fit_files.h"
#include "utils/atomic_file.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QDir>
#include <QUrl>

#include <stdexcept>

namespace zavoriz {

namespace {

Logger garminFilesLog()
{
    return getLogger(QStringLiteral("garmin"));
}

// Fallback for deleteGarminFile when the response carries no phrase of its own: a bare 204 ends up
// as "Failed to delete file, status code: 204, message: No Content". A status outside the table,
// such as 500, reads "Unexpected status".
QString reasonPhrase(int status)
{
    switch (status) {
    case 200: return QStringLiteral("OK");
    case 201: return QStringLiteral("Created");
    case 202: return QStringLiteral("Accepted");
    case 204: return QStringLiteral("No Content");
    case 301: return QStringLiteral("Moved Permanently");
    case 302: return QStringLiteral("Found");
    case 304: return QStringLiteral("Not Modified");
    case 400: return QStringLiteral("Bad Request");
    case 401: return QStringLiteral("Unauthorized");
    case 403: return QStringLiteral("Forbidden");
    case 404: return QStringLiteral("Not Found");
    case 409: return QStringLiteral("Conflict");
    case 429: return QStringLiteral("Too Many Requests");
    default: return QStringLiteral("Unexpected status");
    }
}

// One path component: no separator, no "." or "..", no NUL.
bool isSinglePathComponent(const QString &name)
{
    // The dot names are compared whole, so "..a" passes. The backslash is refused on every
    // platform, not just where it separates folders.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

}  // namespace

QFuture<QList<GarminZavorizFileInfo>> GarminDataFiles::listGarminFiles() const
{
    // A failure and an empty listing look the same from here on; a caller that must tell them
    // apart, for instance before dropping local entries, needs readGarminFileList.
    return andThen(readGarminFileList(), [](const std::optional<QList<GarminZavorizFileInfo>> &files) {
        return files.value_or(QList<GarminZavorizFileInfo>{});
    });
}

QFuture<std::optional<QList<GarminZavorizFileInfo>>> GarminDataFiles::readGarminFileList() const
{
    using Listing = std::optional<QList<GarminZavorizFileInfo>>;
    // An empty token counts as none. This case is logged but shows no toast, unlike the failures
    // below.
    if (!idToken || idToken->isEmpty()) {
        garminFilesLog().info(QStringLiteral("No Bearer token found; the Garmin files are not listed"));
        return readyFuture(Listing());
    }
    // The continuation captures this copy instead of the object, so the GarminDataFiles may be
    // gone when the answer arrives; the toast service itself must still exist then.
    ToastService *toastService = toasts;
    const auto fail = [toastService](const QString &message) {
        if (toastService)
            toastService->showError(QStringLiteral("Error"), message);
        return Listing();
    };
    const QString generic = QStringLiteral("Failed to list Garmin data files, please try again later");
    return thenIn(
        http->send(providerGet(*http, QUrl(apiBaseUrl + QStringLiteral("/api/garmin/data")), *idToken,
                               QStringLiteral("Garmin"), ProviderAnswerKind::Records)),
        uiThread(), [fail, generic](const HttpResult &result) -> Listing {
            if (!result) {
                const ApiError error = parseApiError(result);
                garminFilesLog().error(QStringLiteral("Failed to list Garmin files: ") + QString::fromUtf8(error.toJson()),
                                       result.error().message);
                return fail(getUserFriendlyMessage(error.errorCode, QStringLiteral("Garmin")));
            }
            const HttpResponse &response = result.response();
            // Any other status that arrives as a response has no ApiError to take a message from,
            // hence the generic text.
            if (response.statusCode != 200) {
                garminFilesLog().error(QStringLiteral("Failed to list Garmin files: status %1").arg(response.statusCode));
                return fail(generic);
            }
            // Data that is already a decoded map is used as it is; otherwise the raw body is
            // parsed. If that fails too, body stays a non-map and the next check rejects it.
            Value body = response.data;
            if (!body.isMap()) {
                if (std::optional<Value> parsed = Value::parseJson(response.body))
                    body = *parsed;
            }
            if (!body.isMap() || !body["data"].isList()) {
                garminFilesLog().error(QStringLiteral("Failed to list Garmin files: the answer has no \"data\" list"));
                return fail(generic);
            }
            QList<GarminZavorizFileInfo> files;
            // Counts skipped entries too, so the logged number is the zero-based position in the
            // backend's list: if the second of three entries has no name, the log says entry 1 and
            // the third is still 2.
            int index = 0;
            for (const Value &entry : body["data"].asList()) {
                const Value &name = entry["filename"];
                const Value &modified = entry["lastModified"];
                // A value that is not a string becomes an invalid time, so it takes the same
                // branch as text that does not parse.
                const QDateTime lastModified = modified.isString()
                                                   ? QDateTime::fromString(modified.toQString(), Qt::ISODateWithMs)
                                                   : QDateTime();
                if (!name.isString() || name.toQString().isEmpty()) {
                    garminFilesLog().warning(
                        QStringLiteral("Skipping Garmin file entry %1: it has no file name").arg(index));
                } else if (!lastModified.isValid()) {
                    garminFilesLog().warning(
                        QStringLiteral("Skipping Garmin file entry %1: it has no valid \"lastModified\"").arg(index));
                } else {
                    GarminZavorizFileInfo file = GarminZavorizFileInfo::fromName(name.toQString());
                    // fromName sees only the name, so the time has to be set from the entry.
                    file.lastModified = lastModified;
                    files.append(file);
                }
                ++index;
            }
            return files;
        });
}

QFuture<void> GarminDataFiles::deleteGarminFile(const QString &filename) const
{
    // An empty URL marks a name that cannot be used. It is checked before the token, so such a
    // name is reported as the cause even when signed out.
    const QString url = garminDataFileUrl(apiBaseUrl, filename);
    if (url.isEmpty())
        return failedFuture(std::make_exception_ptr(std::invalid_argument(
            QStringLiteral("Refusing to delete the Garmin file with an unusable name: %1").arg(filename).toStdString())));
    if (!idToken || idToken->isEmpty())
        return failedFuture(std::make_exception_ptr(std::runtime_error("No Bearer token found. Please sign in.")));
    return thenIn(http->send(providerRequest(*http, "DELETE", QUrl(url), *idToken, QStringLiteral("Garmin"),
                                             ProviderAnswerKind::Small)),
                  uiThread(), [](const HttpResult &result) {
                      // Throwing in the continuation fails the returned future; callers can tell a
                      // failed request (ApiErrorException) from an unexpected status
                      // (std::runtime_error).
                      if (!result)
                          throw ApiErrorException(parseApiError(result));
                      const HttpResponse &response = result.response();
                      const int status = response.statusCode;
                      // The reason phrase the backend sent; a status line without one (HTTP/2
                      // has none) gets the usual phrase of its status.
                      if (status != 200)
                          throw std::runtime_error(
                              QStringLiteral("Failed to delete file, status code: %1, message: %2")
                                  .arg(status)
                                  .arg(response.statusMessage.isEmpty() ? reasonPhrase(status)
                                                                        : response.statusMessage)
                                  .toStdString());
                  });
}

void saveZavorizFile(const QString &appDirectory, const QString &folder, const QString &fileName,
                     const QByteArray &bytes)
{
    // Checked before the path is built: a folder of ".." would otherwise turn files/../name into a
    // file outside the files folder.
    if (!isSinglePathComponent(folder) || !isSinglePathComponent(fileName))
        throw std::invalid_argument(
            QStringLiteral("Refusing to write the file %1/%2: not a single path component each").arg(folder, fileName).toStdString());
    const QString path = QDir(appDirectory).filePath(QStringLiteral("files/%1/%2").arg(folder, fileName));
    // The result is the failure text, empty on success.
    const QString failure = writeFileAtomically(path, bytes);
    if (!failure.isEmpty())
        throw std::runtime_error(failure.toStdString());
}

}  // namespace zavoriz
