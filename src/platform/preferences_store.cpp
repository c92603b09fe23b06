#include "platform/preferences_store.h"

#include <QFile>
#include <QSettings>

namespace zavoriz {

QSettingsPreferencesStore::QSettingsPreferencesStore()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("zavoriz"), QStringLiteral("zavoriz")))
{
}

QSettingsPreferencesStore::QSettingsPreferencesStore(const QString &iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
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

namespace {

// The store holds the API password's hash: readable by its owner only, also when an older
// version wrote it for everyone.
void keepPreferencesPrivate(const QSettings &settings)
{
    QFile::setPermissions(settings.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace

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
