#pragma once

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class QSettings;

namespace zavoriz {

// The key-value preferences store of the platform: text values under text keys.
// Any thread may call it; QSettings serialises access to the file.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    virtual std::optional<QString> string(const QString &key) const = 0;
    virtual bool contains(const QString &key) const = 0;
    // Throws when the value cannot be stored.
    virtual void setString(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
};

// The store of the desktop: QSettings in the user's configuration folder (under $HOME).
class QSettingsPreferencesStore final : public PreferencesStore {
public:
    QSettingsPreferencesStore();
    // A store in the given ini file, for tests and tools.
    explicit QSettingsPreferencesStore(const QString &iniFile);
    ~QSettingsPreferencesStore() override;

    std::optional<QString> string(const QString &key) const override;
    bool contains(const QString &key) const override;
    // Both write the file at once; they throw, keeping nothing of the change, when it cannot be
    // written.
    void setString(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    QSettings &settings() const; // made anew after a failed write
    // Why the file is not read (it is larger than any the store writes); empty when it may be.
    QString tooLargeError() const;
    void syncOrThrow();

    // Settings are read on worker threads (the planning and settings loads) while the UI thread
    // writes them; one QSettings object is not safe to share unguarded.
    mutable std::mutex m_lock;
    mutable std::unique_ptr<QSettings> m_settings;
    QString m_file;
    mutable bool m_reportedTooLarge = false;
};

// The process-wide store the app uses unless a caller passes another.
PreferencesStore &defaultPreferencesStore();

}  // namespace zavoriz
