/*
 * Finds out whether a newer macOS version can be downloaded and posts a notice about it. Two
 * timers, one for the first check and one for the repeats, lead to checkForUpdates(), which
 * fetches the list, picks the newest version from the file names, compares it with the running one
 * and hands a newer one to showUpdateDialog(). The parsing helpers throw UpdateCheckError, which
 * checkForUpdates() turns into a log entry. The flags m_checking and m_automatic decide whether a
 * check may start.
 */
#include "app_update/app_update_service.h"

#include "platform/http_client.h"
#include "common_components/notification_controller.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QPromise>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace zavoriz {

namespace {

Logger updateLog()
{
    return getLogger(QStringLiteral("update"));
}

// Every part must be a number, also those after the third: "1.2.3" gives 1, 2, 3, while "1.2" and
// "1.2.3-beta" throw. The caller may therefore read three entries without checking the size.
QList<int> versionParts(const QString &version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    if (parts.size() < 3)
        throw UpdateCheckError(QStringLiteral("Version %1 has fewer than three parts").arg(version).toStdString());
    QList<int> numbers;
    for (const QString &part : parts) {
        bool ok = false;
        const int number = part.toInt(&ok, 10);
        if (!ok)
            throw UpdateCheckError(QStringLiteral("Version %1 has a part that is not a number").arg(version).toStdString());
        numbers.append(number);
    }
    return numbers;
}

} // namespace

AppUpdateService::AppUpdateService(HttpClient &http, NotificationsProvider notifications, Options options,
                                   QObject *parent)
    : QObject(parent), m_http(http), m_notifications(std::move(notifications)), m_options(std::move(options)),
      m_firstCheck(new QTimer(this)), m_periodic(new QTimer(this))
{
    m_firstCheck->setSingleShot(true);
    connect(m_firstCheck, &QTimer::timeout, this, [this] { checkForUpdates(); });
    connect(m_periodic, &QTimer::timeout, this, [this] { checkForUpdates(); });
}

AppUpdateService::~AppUpdateService() = default;

bool AppUpdateService::isScheduled() const
{
    // The periodic timer alone answers this, because the first-check timer goes idle once it has
    // fired.
    return m_periodic->isActive();
}

QFuture<AppUpdateService *> AppUpdateService::init()
{
    scheduleUpdateChecks();
    QPromise<AppUpdateService *> promise;
    promise.start();
    promise.addResult(this);
    promise.finish();
    return promise.future();
}

void AppUpdateService::scheduleUpdateChecks()
{
    // Both delays count from this call: with the defaults the first check comes after 5 s and the
    // next after 3600 s, not an hour after the first. Calling again restarts both.
    m_firstCheck->start(m_options.firstCheckDelayMs);
    m_periodic->stop();
    m_periodic->start(m_options.checkIntervalMs);
}

QFuture<void> AppUpdateService::checkForUpdates()
{
    // Shared, because the failure handler and the continuations below need the same promise and a
    // QPromise can be moved but not copied.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    // A refused check gives a finished future just like one that ran, so the future does not tell
    // them apart.
    if (m_checking || !m_automatic) {
        done->finish();
        return done->future();
    }
    setChecking(true);
    const QString current = m_options.currentVersion;
    updateLog().debug(QStringLiteral("Checking for updates; this is version ") + current);
    auto fail = [this, done](const QString &error) {
        updateLog().error(QStringLiteral("The update check failed; the next one runs as scheduled"), error);
        // Without this reset every later check would return at once as if one were still running.
        setChecking(false);
        done->finish();
    };
    onFailedIn(thenIn(getLatestAppVersions(), this,
                      [this, current, done, fail](const QMap<QString, QStringList> &versions) {
                          try {
                              const std::optional<QString> latest = getLatestAppVersion(versions);
                              if (latest && isNewerVersion(current, *latest))
                                  showUpdateDialog(*latest);
                          } catch (...) {
                              fail(describeException(std::current_exception()));
                              // fail() has already finished the promise, so the success path below
                              // must not run as well.
                              return;
                          }
                          // The flag is cleared before the promise finishes, so whoever waits on
                          // the future finds isChecking() false.
                          setChecking(false);
                          done->finish();
                      }),
               this, [fail] { fail(describeException(std::current_exception())); });
    return done->future();
}

QFuture<QMap<QString, QStringList>> AppUpdateService::getLatestAppVersions()
{
    // The downloads list is public: no Authorization header.
    const QUrl url(m_options.apiBaseUrl + QStringLiteral("/downloads"));
    return thenIn(m_http.get(url), this, [url](const HttpResult &result) {
        if (!result)
            throw UpdateCheckError(QStringLiteral("GET %1 failed: %2").arg(url.toString(), result.error().message).toStdString());
        const HttpResponse &response = result.response();
        if (response.statusCode < 200 || response.statusCode >= 300)
            throw UpdateCheckError(QStringLiteral("GET %1 answered %2").arg(url.toString()).arg(response.statusCode).toStdString());
        if (!response.data.isMap())
            throw UpdateCheckError(QStringLiteral("The downloads list is not a JSON object: %1")
                                       .arg(QString::fromUtf8(response.body.left(200)))
                                       .toStdString());
        QMap<QString, QStringList> versions;
        for (const auto &[platform, files] : response.data.asMap()) {
            // One malformed entry fails the whole list, even under a platform that
            // getLatestAppVersion() does not look at.
            if (!files.isList())
                throw UpdateCheckError(QStringLiteral("The downloads of %1 are not a list").arg(platform).toStdString());
            QStringList names;
            for (const Value &file : files.asList()) {
                if (!file.isString())
                    throw UpdateCheckError(QStringLiteral("A download of %1 is not a file name").arg(platform).toStdString());
                names.append(file.toQString());
            }
            versions.insert(platform, names);
        }
        return versions;
    });
}

std::optional<QString> AppUpdateService::getLatestAppVersion(const QMap<QString, QStringList> &versions)
{
    // A missing key is an error, whereas an empty list under it gives no version and so ends the
    // check quietly without a notice.
    if (!versions.contains(QStringLiteral("macos")))
        throw UpdateCheckError("Unsupported platform, macos not found in response");
    std::optional<QString> latest;
    for (const QString &fileName : versions.value(QStringLiteral("macos"))) {
        const QString version = versionOfFileName(fileName);
        // The comparison is strict, so of equal versions the first one stays.
        if (!latest || isNewerVersion(*latest, version))
            latest = version;
    }
    return latest;
}

QString AppUpdateService::versionOfFileName(const QString &fileName)
{
    // In "Zavoriz-1.10.0-macos.dmg" the hyphens are at 7 and 14, so six characters from position 8
    // are taken: "1.10.0".
    const qsizetype first = fileName.indexOf(QLatin1Char('-'));
    const qsizetype second = first < 0 ? -1 : fileName.indexOf(QLatin1Char('-'), first + 1);
    if (second < 0)
        throw UpdateCheckError(QStringLiteral("The file name %1 has no version between hyphens").arg(fileName).toStdString());
    return fileName.mid(first + 1, second - first - 1);
}

bool AppUpdateService::isNewerVersion(const QString &current, const QString &other)
{
    const QList<int> a = versionParts(current);
    const QList<int> b = versionParts(other);
    // The first differing part decides. From 1.9.5 to 1.10.0 the second parts give 10 > 9, so the
    // other is newer; as text "10" would sort before "9". Equal versions run through the loop and
    // are not newer.
    for (int i = 0; i < 3; ++i) {
        if (b.at(i) > a.at(i))
            return true;
        if (b.at(i) < a.at(i))
            return false;
    }
    return false;
}

void AppUpdateService::showUpdateDialog(const QString &version)
{
    // An empty std::function throws when called, so it is tested first. Without a controller the
    // version is only logged and updateNoticePosted is not emitted.
    NotificationController *notifications = m_notifications ? m_notifications() : nullptr;
    if (!notifications) {
        updateLog().warning(QStringLiteral("Version %1 is available; no notifications to show it").arg(version));
        return;
    }
    const QString downloads = m_options.downloadsPageUrl;
    const auto openUrl = m_options.openUrl;
    QList<NotificationAction> actions;
    actions.append({QStringLiteral("Go to downloads page"), [openUrl, downloads] {
                        if (openUrl && !downloads.isEmpty())
                            openUrl(downloads);
                    }});
    actions.append({QStringLiteral("Later"), [this, notifications] {
                        notifications->dismissAll();
                        // The timers keep running and isScheduled() stays true, but
                        // checkForUpdates() returns at once from here on, as nothing in this class
                        // sets the flag back.
                        m_automatic = false;
                    }});
    notifications->show(actions, QStringLiteral("A new version (%1) is available.").arg(version));
    emit updateNoticePosted(version);
}

void AppUpdateService::setChecking(bool checking)
{
    if (m_checking == checking)
        return;
    m_checking = checking;
    emit checkingChanged(checking);
}

} // namespace zavoriz

#include "moc_app_update_service.cpp"
