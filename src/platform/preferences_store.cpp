#include "platform/preferences_store.h"

#include "utils/bounded_file_read.h"
#include "utils/logging/zavoriz_logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <stdexcept>

namespace zavoriz {

namespace {

// The store holds a few settings documents of a few KB each. QSettings reads its file whole; one
// larger than this is neither read nor written.
constexpr qint64 kMaxPreferencesFileBytes = qint64(16) << 20;

constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerFile | QFileDevice::ExeOwner;

// The store holds the API password's hash: readable by its owner only, also when an older
// version wrote it for everyone.
void keepPreferencesPrivate(const QSettings &settings)
{
    QFile::setPermissions(settings.fileName(), kOwnerFile);
}

}  // namespace

QSettingsPreferencesStore::QSettingsPreferencesStore()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("zavoriz"), QStringLiteral("zavoriz")))
{
    m_file = m_settings->fileName();
    // An older installation left the file and its folder (ours alone: "zavoriz" in the
    // configuration folder) readable for everyone; they are the user's from the start on.
    const QFileInfo file(m_settings->fileName());
    if (file.exists())
        keepPreferencesPrivate(*m_settings);
    if (file.dir().dirName() == QLatin1String("zavoriz") && QFileInfo(file.path()).isDir())
        QFile::setPermissions(file.path(), kOwnerFolder);
}

QSettingsPreferencesStore::QSettingsPreferencesStore(const QString &iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)), m_file(iniFile)
{
    if (QFileInfo::exists(iniFile))
        keepPreferencesPrivate(*m_settings);
}

QSettingsPreferencesStore::~QSettingsPreferencesStore() = default;

QString QSettingsPreferencesStore::tooLargeError() const
{
    if (QFileInfo(m_file).size() <= kMaxPreferencesFileBytes)
        return {};
    const QString error =
        QStringLiteral("The preferences file %1 is larger than %2; it is neither read nor changed")
            .arg(m_file, byteSizeText(kMaxPreferencesFileBytes));
    if (!m_reportedTooLarge) {
        m_reportedTooLarge = true;
        getLogger(QStringLiteral("preferences")).error(error);
    }
    return error;
}

std::optional<QString> QSettingsPreferencesStore::string(const QString &key) const
{
    const std::lock_guard lock(m_lock);
    if (!tooLargeError().isEmpty())
        return std::nullopt;
    const QVariant v = settings().value(key);
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

bool QSettingsPreferencesStore::contains(const QString &key) const
{
    const std::lock_guard lock(m_lock);
    if (!tooLargeError().isEmpty())
        return false;
    return settings().contains(key);
}

void QSettingsPreferencesStore::setString(const QString &key, const QString &value)
{
    const std::lock_guard lock(m_lock);
    if (const QString error = tooLargeError(); !error.isEmpty())
        throw std::runtime_error(error.toStdString());
    settings().setValue(key, value);
    syncOrThrow();
}

void QSettingsPreferencesStore::remove(const QString &key)
{
    const std::lock_guard lock(m_lock);
    if (const QString error = tooLargeError(); !error.isEmpty())
        throw std::runtime_error(error.toStdString());
    settings().remove(key);
    syncOrThrow();
}

QSettings &QSettingsPreferencesStore::settings() const
{
    // QSettings keeps the first error it met (a file it could not read or write) for good: while
    // it has one, every call reads the file afresh.
    if (!m_settings || m_settings->status() != QSettings::NoError)
        m_settings = std::make_unique<QSettings>(m_file, QSettings::IniFormat);
    return *m_settings;
}

void QSettingsPreferencesStore::syncOrThrow()
{
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError) {
        keepPreferencesPrivate(*m_settings);
        return;
    }
    // The next call reads the file afresh, without the change that could not be written.
    m_settings.reset();
    throw std::runtime_error(("Could not write the preferences file " + m_file).toStdString());
}

PreferencesStore &defaultPreferencesStore()
{
    static QSettingsPreferencesStore store;
    return store;
}

}  // namespace zavoriz
