#pragma once

#include "core/value.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace zavoriz {

// A stored settings record that cannot be read: a value of the wrong kind, an unknown
// enumeration text, malformed JSON or a JSON text that is not an object.
class SettingsFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the user's data lives.
enum class StorageLocation { DefaultLocation, Custom, ICloudDrive };

// Which automatic trigger backs the database up to iCloud Drive.
enum class ICloudBackupFrequency { AfterSync, OnAppClose, Manual, Daily };

QString storageLocationName(StorageLocation location);        // "defaultLocation"
QString backupFrequencyName(ICloudBackupFrequency frequency); // "afterSync"

// The local HTTP API server. `password` never holds the clear text: it holds the salted hash
// made by hashHttpApiPassword (settings/http_api_password.h); setPassword() hashes for callers.
struct HttpServerSettings {
    bool enabled = false;
    qint64 port = 19001;
    std::optional<QString> username;
    std::optional<QString> password;

    // Stores the salted hash of a clear-text password (none clears it).
    void setPassword(const std::optional<QString> &clearText);
    // True when Basic authentication is configured and the pair matches it.
    bool checkCredentials(const QString &user, const QString &clearPassword) const;

    // Throws SettingsFormatError on a value of the wrong kind.
    static HttpServerSettings fromMap(const Value &map);
    Value toMap() const;
    QString toString() const; // the password prints as [HIDDEN]
    size_t hash() const;
    bool operator==(const HttpServerSettings &) const = default;
};

struct StoredSettings;

// The user's application-wide settings, stored as JSON under the preferences key "app_settings".
// An immutable value: change it through copyWith (or by copying and assigning a field).
struct SettingsModel {
    StorageLocation storageLocation = StorageLocation::DefaultLocation;
    std::optional<QString> customDirectoryPath;
    std::optional<QString> customDirectoryBookmark;
    QString dateFormat = QStringLiteral("yyyy-MM-dd");
    std::optional<QString> customLLMUrl;
    HttpServerSettings httpServer;
    bool iCloudBackupEnabled = false;
    ICloudBackupFrequency backupFrequency = ICloudBackupFrequency::AfterSync;
    std::optional<QDateTime> lastICloudBackup;
    std::optional<QDateTime> lastICloudRestore;

    static SettingsModel defaults() { return {}; }

    // Throw SettingsFormatError for an unreadable record. Missing keys and nulls give the
    // defaults; enumerations are read in qualified ("StorageLocation.custom") or bare form.
    static SettingsModel fromMap(const Value &map);
    static SettingsModel fromJson(const QByteArray &json);
    // Never fails: what can be read of a stored text, every unreadable part at its default (all
    // of them when the text is no JSON object), with one line per such part. Error texts name
    // the field and the kind of value found, never the value.
    static StoredSettings readStored(const QByteArray &json);

    Value toMap() const;
    QByteArray toJson() const; // compact; the text stored under "app_settings"

    // Only the named fields can be replaced; the rest is copied.
    struct Changes {
        std::optional<StorageLocation> storageLocation;
        std::optional<QString> customDirectoryPath;
        std::optional<QString> customDirectoryBookmark;
        std::optional<QString> dateFormat;
        std::optional<ICloudBackupFrequency> backupFrequency;
        std::optional<QDateTime> lastICloudBackup;
    };
    SettingsModel copyWith(const Changes &changes) const;
    // Copies that drop the custom folder, as leaving or re-selecting one needs.
    SettingsModel withoutCustomDirectoryPath() const;
    SettingsModel withoutCustomDirectoryBookmark() const;

    // What logs may contain: the bookmark prints as [BOOKMARK_DATA], the password as [HIDDEN].
    QString toString() const;
    size_t hash() const;
    bool operator==(const SettingsModel &other) const;

    // True when storageLocation is Custom and the path is present and not empty.
    bool hasCustomDirectory() const;
};

// A stored settings text as far as it could be read; `problems` is empty when all of it was.
struct StoredSettings {
    SettingsModel settings;
    QStringList problems;
};

} // namespace zavoriz
