/*
 * Converts the application settings between their JSON text, a generic value tree and typed
 * fields. Reading goes through one set of field readers in two modes: strict, where the first bad
 * field throws, and lenient, where bad fields are listed and take their defaults. Writing emits
 * every key, with null for an absent value, which reads back as absent. An API password found in
 * clear is hashed while reading, so the typed record carries a hash. Comparing, hashing and
 * printing the record are written by hand and have to be kept in step with its fields.
 */
#include "settings/settings_model.h"

#include "settings/http_api_password.h"
#include "utils/iso_date_time.h"

#include <QHash>
#include <QStringList>

#include <array>

namespace zavoriz {

namespace {

// Indexed by the StorageLocation value and cast back to it when read, so the order has to follow
// the enum. These texts are also what stored records contain: changing one makes existing records
// unreadable in that field.
constexpr std::array<const char *, 3> storageLocationNames = {"defaultLocation", "custom", "iCloudDrive"};
// Follows the order of ICloudBackupFrequency, under the same rule as the list above.
constexpr std::array<const char *, 4> backupFrequencyNames = {"afterSync", "onAppClose", "manual", "daily"};

// Matches an enumeration text against its members: the qualified "Type.member" form, or the
// member name equal to the text's last dot-separated segment. Case-sensitive, first match wins.
template <size_t N>
std::optional<int> parseEnum(const QString &text, const char *typeName,
                             const std::array<const char *, N> &names)
{
    if (text.isEmpty())
        return std::nullopt;
    // "StorageLocation.custom" gives "custom", and a bare "custom" has no dot and stays whole. The
    // prefix is not checked, so "Other.custom" matches too.
    const QString last = text.section(QLatin1Char('.'), -1);
    for (size_t i = 0; i < N; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        if (text == QString::fromLatin1(typeName) + QLatin1Char('.') + name || last == name)
            return int(i);
    }
    return std::nullopt;
}

[[noreturn]] void fail(const QString &message)
{
    throw SettingsFormatError(message.toStdString());
}

// What a stored value is, for error texts: they name the field and the kind of value found,
// never the value itself (a password may be in it).
QString kindOf(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Bool:
        return QStringLiteral("a boolean");
    case Value::Type::Int:
    case Value::Type::Double:
        return QStringLiteral("a number");
    case Value::Type::String:
        return QStringLiteral("a text");
    case Value::Type::List:
        return QStringLiteral("a list");
    case Value::Type::Map:
        return QStringLiteral("an object");
    default:
        return QStringLiteral("a value of another kind");
    }
}

// Reads the fields of a settings record. Strict (no list given): the first unreadable field
// throws SettingsFormatError. Lenient: each unreadable field is noted and takes its default.
class FieldReader {
public:
    explicit FieldReader(QStringList *problems = nullptr) : m_problems(problems) {}

    // In strict mode this does not return, so the fallback that callers return after it matters
    // only in lenient mode.
    void problem(const QString &message) const
    {
        if (!m_problems)
            fail(message);
        m_problems->append(message);
    }

    // A missing key and a null both give none without a problem; only a present value of another
    // kind is reported. The other readers below treat missing and null alike in the same way, with
    // their fallback.
    std::optional<QString> optionalText(const Value &map, const char *key) const
    {
        const Value *v = present(map, key);
        if (!v)
            return std::nullopt;
        if (!v->isString()) {
            problem(QStringLiteral("\"%1\" must be a text, got %2").arg(QLatin1String(key), kindOf(*v)));
            return std::nullopt;
        }
        return v->toQString();
    }

    QString text(const Value &map, const char *key, const QString &fallback) const
    {
        const Value *v = present(map, key);
        if (!v)
            return fallback;
        if (!v->isString()) {
            problem(QStringLiteral("\"%1\" must be a text, got %2").arg(QLatin1String(key), kindOf(*v)));
            return fallback;
        }
        return v->toQString();
    }

    bool boolean(const Value &map, const char *key, bool fallback) const
    {
        const Value *v = present(map, key);
        if (!v)
            return fallback;
        if (!v->isBool()) {
            problem(QStringLiteral("\"%1\" must be a boolean, got %2").arg(QLatin1String(key), kindOf(*v)));
            return fallback;
        }
        return v->toBool();
    }

    qint64 integer(const Value &map, const char *key, qint64 fallback) const
    {
        const Value *v = present(map, key);
        if (!v)
            return fallback;
        if (!v->isInt()) {
            problem(QStringLiteral("\"%1\" must be an integer, got %2").arg(QLatin1String(key), kindOf(*v)));
            return fallback;
        }
        return v->toInt();
    }

    // A value that is not a text is a problem, but a text that cannot be parsed gives none
    // silently, even in strict mode.
    std::optional<QDateTime> optionalDate(const Value &map, const char *key) const
    {
        const Value *v = present(map, key);
        if (!v)
            return std::nullopt;
        if (!v->isString()) {
            problem(QStringLiteral("\"%1\" must be a date text, got %2").arg(QLatin1String(key), kindOf(*v)));
            return std::nullopt;
        }
        return parseIsoDateTime(v->toQString()); // text that is no date reads as no date
    }

    // Returns an index to cast to the enum. Missing and unknown values give 0, so the first
    // enumerator is the default: DefaultLocation and AfterSync here. An empty text matches nothing
    // and counts as unknown.
    template <size_t N>
    int enumeration(const Value &map, const char *key, const char *typeName,
                    const std::array<const char *, N> &names) const
    {
        const Value *v = present(map, key);
        if (!v)
            return 0;
        // The value's text form is matched, so a non-text value simply matches no member.
        const QString text = v->isString() ? v->toQString() : v->toString();
        const std::optional<int> index = parseEnum(text, typeName, names);
        if (!index) {
            problem(QStringLiteral("\"%1\" holds no known %2").arg(QLatin1String(key), QLatin1String(typeName)));
            return 0;
        }
        return *index;
    }

private:
    // Expects a map: both record readers check isMap() before they read a field. The pointer
    // refers into that map and is valid only as long as the map is.
    static const Value *present(const Value &map, const char *key)
    {
        const Value *v = map.asMap().find(QString::fromLatin1(key));
        return v && !v->isNull() ? v : nullptr;
    }

    // Null selects strict mode. Otherwise it is the caller's list, which has to outlive the
    // reader.
    QStringList *m_problems;
};

HttpServerSettings readHttpServer(const Value &map, const FieldReader &reader)
{
    HttpServerSettings s;
    if (!map.isMap()) {
        reader.problem(QStringLiteral("\"httpServer\" must be an object, got %1").arg(kindOf(map)));
        return s;
    }
    s.enabled = reader.boolean(map, "enabled", false);
    // The fallback is the member's own initial value, 19001, so the default port is written down
    // in one place.
    s.port = reader.integer(map, "port", s.port);
    s.username = reader.optionalText(map, "username");
    // A text that is already a hash has to be kept as it is: hashed a second time, it would no
    // longer match the user's password.
    s.password = reader.optionalText(map, "password");
    // A password from an older settings text may still be in clear: keep only its hash.
    if (s.password && !isHttpApiPasswordHash(*s.password))
        s.setPassword(*s.password);
    return s;
}

// The fields are read independently, so in lenient mode one bad field costs only itself. In strict
// mode the order here decides which of several bad fields the exception names.
SettingsModel readSettings(const Value &map, const FieldReader &reader)
{
    SettingsModel s;
    if (!map.isMap()) {
        reader.problem(QStringLiteral("settings must be a JSON object, got %1").arg(kindOf(map)));
        return s;
    }
    s.storageLocation =
        StorageLocation(reader.enumeration(map, "storageLocation", "StorageLocation", storageLocationNames));
    s.customDirectoryPath = reader.optionalText(map, "customDirectoryPath");
    s.customDirectoryBookmark = reader.optionalText(map, "customDirectoryBookmark");
    s.dateFormat = reader.text(map, "dateFormat", s.dateFormat);
    s.customLLMUrl = reader.optionalText(map, "customLLMUrl");
    // Without this key the server settings keep their defaults: off, port 19001, no user name and
    // no password.
    if (const Value *server = map.asMap().find(QStringLiteral("httpServer")); server && !server->isNull())
        s.httpServer = readHttpServer(*server, reader);
    s.iCloudBackupEnabled = reader.boolean(map, "iCloudBackupEnabled", false);
    s.backupFrequency = ICloudBackupFrequency(
        reader.enumeration(map, "backupFrequency", "ICloudBackupFrequency", backupFrequencyNames));
    s.lastICloudBackup = reader.optionalDate(map, "lastICloudBackup");
    s.lastICloudRestore = reader.optionalDate(map, "lastICloudRestore");
    return s;
}

// None becomes a null value rather than a left-out key; present() reads that null as missing, so
// none survives a round trip.
Value optionalValue(const std::optional<QString> &text)
{
    return text ? Value(*text) : Value();
}

Value optionalDateValue(const std::optional<QDateTime> &time)
{
    return time ? Value(formatIsoDateTime(*time)) : Value();
}

// For printed text only: none and the literal text "null" look the same here, so the result cannot
// be read back.
QString nullable(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("null");
}

QString nullableDate(const std::optional<QDateTime> &time)
{
    return time ? formatPlainDateTime(*time) : QStringLiteral("null");
}

bool sameOptionalDate(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Both sides are present or both are none at this point, so checking one is enough before the
    // dates are dereferenced.
    return !a || sameDateTime(*a, *b);
}

size_t hashOf(const std::optional<QString> &text)
{
    // None has a fixed hash of its own; the number has no other role than being the same on every
    // call.
    return text ? qHash(*text) : 0x9e3779b9u;
}

size_t hashOf(const std::optional<QDateTime> &time)
{
    // The UTC flag flips the lowest bit, so the same millisecond count held as UTC and as local
    // time gives two different hashes.
    return time ? qHash(time->toMSecsSinceEpoch()) ^ size_t(time->timeSpec() == Qt::UTC) : 0x7f4a7c15u;
}

} // namespace

// The enum value is used as an unchecked index, so it has to be a declared enumerator; a cast from
// some other integer would read outside the array.
QString storageLocationName(StorageLocation location)
{
    return QString::fromLatin1(storageLocationNames[size_t(location)]);
}

QString backupFrequencyName(ICloudBackupFrequency frequency)
{
    return QString::fromLatin1(backupFrequencyNames[size_t(frequency)]);
}

// HttpServerSettings

void HttpServerSettings::setPassword(const std::optional<QString> &clearText)
{
    // Only none clears the password. An empty text is still a present value and gets hashed like
    // any other.
    if (clearText)
        password = hashHttpApiPassword(*clearText);
    else
        password.reset();
}

bool HttpServerSettings::checkCredentials(const QString &user, const QString &clearPassword) const
{
    if (!username || !password)
        return false;
    // The password is checked before the user name is compared, so a wrong user name still costs
    // the full hash computation instead of answering early.
    const bool passwordOk = verifyHttpApiPassword(clearPassword, *password);
    return passwordOk && user == *username;
}

HttpServerSettings HttpServerSettings::fromMap(const Value &map)
{
    // A reader without a problem list is strict, so the first bad field throws.
    return readHttpServer(map, FieldReader());
}

Value HttpServerSettings::toMap() const
{
    // The password entry is the stored hash, written in full; toString() is the form that hides
    // it.
    return Value::map({{QStringLiteral("enabled"), enabled},
                       {QStringLiteral("port"), port},
                       {QStringLiteral("username"), optionalValue(username)},
                       {QStringLiteral("password"), optionalValue(password)}});
}

QString HttpServerSettings::toString() const
{
    // The user name and password marker are filled in by one arg() call. With separate calls, a
    // user name containing "%4" would itself be replaced by the marker.
    return QStringLiteral("HttpServerSettings(enabled: %1, port: %2, username: %3, password: %4)")
        .arg(enabled ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(port)
        .arg(nullable(username), password ? QStringLiteral("[HIDDEN]") : QStringLiteral("null"));
}

size_t HttpServerSettings::hash() const
{
    // The shift keeps equal texts from cancelling out: if user name and password both hash to h, a
    // plain XOR gives 0, while h ^ (h << 1) still depends on h.
    return qHash(enabled) ^ qHash(port) ^ hashOf(username) ^ (hashOf(password) << 1);
}

// SettingsModel

SettingsModel SettingsModel::fromMap(const Value &map)
{
    return readSettings(map, FieldReader());
}

SettingsModel SettingsModel::fromJson(const QByteArray &json)
{
    QString error;
    // A syntax error comes back as none with a message, which is turned into the same exception
    // type that a bad field raises.
    const std::optional<Value> value = Value::parseJson(json, &error);
    if (!value)
        fail(QStringLiteral("settings are not valid JSON: %1").arg(error));
    return fromMap(*value);
}

StoredSettings SettingsModel::readStored(const QByteArray &json)
{
    StoredSettings stored;
    QString error;
    const std::optional<Value> value = Value::parseJson(json, &error);
    // Text that is not JSON yields one problem and a fully default record, so callers have to look
    // at the problems to tell it from a stored record of defaults.
    if (!value) {
        stored.problems.append(QStringLiteral("settings are not valid JSON: %1").arg(error));
        return stored;
    }
    // The reader appends to the list inside the result while the settings are read, so both parts
    // are complete when this statement ends.
    stored.settings = readSettings(*value, FieldReader(&stored.problems));
    return stored;
}

Value SettingsModel::toMap() const
{
    // Enumerations are written in the qualified form, such as "StorageLocation.custom", which
    // parseEnum() accepts. The bookmark and the password hash are included in full, so this output
    // is for storage and not for logs.
    return Value::map({
        {QStringLiteral("storageLocation"),
         QStringLiteral("StorageLocation.") + storageLocationName(storageLocation)},
        {QStringLiteral("customDirectoryPath"), optionalValue(customDirectoryPath)},
        {QStringLiteral("customDirectoryBookmark"), optionalValue(customDirectoryBookmark)},
        {QStringLiteral("dateFormat"), dateFormat},
        {QStringLiteral("customLLMUrl"), optionalValue(customLLMUrl)},
        {QStringLiteral("httpServer"), httpServer.toMap()},
        {QStringLiteral("iCloudBackupEnabled"), iCloudBackupEnabled},
        {QStringLiteral("backupFrequency"),
         QStringLiteral("ICloudBackupFrequency.") + backupFrequencyName(backupFrequency)},
        {QStringLiteral("lastICloudBackup"), optionalDateValue(lastICloudBackup)},
        {QStringLiteral("lastICloudRestore"), optionalDateValue(lastICloudRestore)},
    });
}

QByteArray SettingsModel::toJson() const
{
    return toMap().toJsonText();
}

SettingsModel SettingsModel::copyWith(const Changes &changes) const
{
    // An unset change means "keep", so copyWith() cannot clear an optional field; the without...
    // methods do that for the custom folder. An empty text counts as set and replaces the old
    // value.
    SettingsModel copy = *this;
    if (changes.storageLocation)
        copy.storageLocation = *changes.storageLocation;
    if (changes.customDirectoryPath)
        copy.customDirectoryPath = changes.customDirectoryPath;
    if (changes.customDirectoryBookmark)
        copy.customDirectoryBookmark = changes.customDirectoryBookmark;
    if (changes.dateFormat)
        copy.dateFormat = *changes.dateFormat;
    if (changes.backupFrequency)
        copy.backupFrequency = *changes.backupFrequency;
    if (changes.lastICloudBackup)
        copy.lastICloudBackup = changes.lastICloudBackup;
    return copy;
}

SettingsModel SettingsModel::withoutCustomDirectoryPath() const
{
    SettingsModel copy = *this;
    // The storage location is left alone: a record set to Custom stays Custom, but
    // hasCustomDirectory() is false for it from here on.
    copy.customDirectoryPath.reset();
    return copy;
}

SettingsModel SettingsModel::withoutCustomDirectoryBookmark() const
{
    SettingsModel copy = *this;
    copy.customDirectoryBookmark.reset();
    return copy;
}

QString SettingsModel::toString() const
{
    // Joined piece by piece instead of through arg(), so a "%1" inside a path or URL prints as it
    // is. The folder path, the URL and the user name appear in full.
    return QStringLiteral("SettingsModel(storageLocation: StorageLocation.") +
           storageLocationName(storageLocation) + QStringLiteral(", customDirectoryPath: ") +
           nullable(customDirectoryPath) + QStringLiteral(", customDirectoryBookmark: ") +
           (customDirectoryBookmark ? QStringLiteral("[BOOKMARK_DATA]") : QStringLiteral("null")) +
           QStringLiteral(", dateFormat: ") + dateFormat + QStringLiteral(", customLLMUrl: ") +
           nullable(customLLMUrl) + QStringLiteral(", httpServer: ") + httpServer.toString() +
           QStringLiteral(", iCloudBackupEnabled: ") +
           (iCloudBackupEnabled ? QStringLiteral("true") : QStringLiteral("false")) +
           QStringLiteral(", backupFrequency: ICloudBackupFrequency.") +
           backupFrequencyName(backupFrequency) + QStringLiteral(", lastICloudBackup: ") +
           nullableDate(lastICloudBackup) + QStringLiteral(", lastICloudRestore: ") +
           nullableDate(lastICloudRestore) + QLatin1Char(')');
}

size_t SettingsModel::hash() const
{
    // The shifts keep fields with equal content apart, for example two absent backup dates, whose
    // equal hashes would otherwise cancel to 0. A field hashed here must also be compared in
    // operator==, or equal records could get different hashes.
    return qHash(int(storageLocation)) ^ hashOf(customDirectoryPath) ^
           (hashOf(customDirectoryBookmark) << 1) ^ qHash(dateFormat) ^ (hashOf(customLLMUrl) << 2) ^
           httpServer.hash() ^ qHash(iCloudBackupEnabled) ^ (qHash(int(backupFrequency)) << 3) ^
           hashOf(lastICloudBackup) ^ (hashOf(lastICloudRestore) << 1);
}

bool SettingsModel::operator==(const SettingsModel &other) const
{
    // The two dates go through sameOptionalDate() instead of the optional's own comparison, which
    // is why this operator is not defaulted. A new field has to be added here by hand, or records
    // differing only in it count as equal.
    return storageLocation == other.storageLocation && customDirectoryPath == other.customDirectoryPath &&
           customDirectoryBookmark == other.customDirectoryBookmark && dateFormat == other.dateFormat &&
           customLLMUrl == other.customLLMUrl && httpServer == other.httpServer &&
           iCloudBackupEnabled == other.iCloudBackupEnabled && backupFrequency == other.backupFrequency &&
           sameOptionalDate(lastICloudBackup, other.lastICloudBackup) &&
           sameOptionalDate(lastICloudRestore, other.lastICloudRestore);
}

bool SettingsModel::hasCustomDirectory() const
{
    // A path kept from earlier does not count while the location is DefaultLocation or
    // ICloudDrive. Whether the folder exists is not looked at.
    return storageLocation == StorageLocation::Custom && customDirectoryPath &&
           !customDirectoryPath->isEmpty();
}

} // namespace zavoriz
