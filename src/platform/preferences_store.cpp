#include "platform/preferences_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace zavoriz {

namespace {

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
    // An older installation left the file and its folder (ours alone: "zavoriz" in the
    // configuration folder) readable for everyone; they are the user's from the start on.
    const QFileInfo file(m_settings->fileName());
    if (file.exists())
        keepPreferencesPrivate(*m_settings);
    if (file.dir().dirName() == QLatin1String("zavoriz") && QFileInfo(file.path()).isDir())
        QFile::setPermissions(file.path(), kOwnerFolder);
}

QSettingsPreferencesStore::QSettingsPreferencesStore(const QString &iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
    if (QFileInfo::exists(iniFile))
        keepPreferencesPrivate(*m_settings);
}

QSettingsPreferencesStore::~QSettingsPreferencesStore() = default;

std::optional<QString> QSettingsPreferencesStore::string(const QString &key) const
{
    const std::lock_guard lock(m_lock);
    const QVariant v = m_settings->value(key);
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

bool QSettingsPreferencesStore::contains(const QString &key) const
{
    const std::lock_guard lock(m_lock);
    return m_settings->contains(key);
}

void QSettingsPreferencesStore::setString(const QString &key, const QString &value)
{
    const std::lock_guard lock(m_lock);
    m_settings->setValue(key, value);
    m_settings->sync();
    keepPreferencesPrivate(*m_settings);
}

void QSettingsPreferencesStore::remove(const QString &key)
{
    const std::lock_guard lock(m_lock);
    m_settings->remove(key);
    m_settings->sync();
    keepPreferencesPrivate(*m_settings);
}

PreferencesStore &defaultPreferencesStore()
{
    static QSettingsPreferencesStore store;
    return store;
}

}  // namespace zavoriz
