/*
 * Checks how the settings record is written to JSON, read back, printed, copied and compared, and
 * how the HTTP server password is hashed and verified. Literal JSON goes through one small reading
 * helper, and two tables drive the parameterised suites: one of stored texts that must parse or
 * throw, one of password pairs that must match or fail. The password tests work both through the
 * settings record and directly on the hashing functions, including a hand-built hash in the first
 * stored form. No state is shared between tests, so each one builds the records it needs.
 */
#include "settings/http_api_password.h"
#include "settings/settings_model.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <QTimeZone>

#include <string>

using namespace zavoriz;

namespace {

// Parses a JSON literal and lets any exception from fromJson through, which the refusal cases
// depend on. The QByteArray is built from a bare pointer, so the text ends at its first NUL.
SettingsModel read(const char *json)
{
    return SettingsModel::fromJson(QByteArray(json));
}

} // namespace

TEST(SettingsModel, DefaultsSerialiseToTheTenKeysInOrder)
{
    // The whole text is compared byte for byte, so key order, the explicit nulls and the type
    // prefix on enum values are all part of the stored format. Adding, renaming or moving a key
    // makes this fail.
    EXPECT_EQ(SettingsModel::defaults().toJson(),
              QByteArray(R"({"storageLocation":"StorageLocation.defaultLocation","customDirectoryPath":null,)"
                         R"("customDirectoryBookmark":null,"dateFormat":"yyyy-MM-dd","customLLMUrl":null,)"
                         R"("httpServer":{"enabled":false,"port":19001,"username":null,"password":null},)"
                         R"("iCloudBackupEnabled":false,"backupFrequency":"ICloudBackupFrequency.afterSync",)"
                         R"("lastICloudBackup":null,"lastICloudRestore":null})"));
}

TEST(SettingsModel, DefaultJsonAndEmptyObjectReadBackAsDefaults)
{
    EXPECT_EQ(SettingsModel::fromJson(SettingsModel::defaults().toJson()), SettingsModel::defaults());
    // A missing key gives the field's default value. The next check asks the same of an explicit
    // null, even for fields that cannot be empty, and wants unknown keys ignored whatever their
    // value.
    EXPECT_EQ(read("{}"), SettingsModel::defaults());
    EXPECT_EQ(read(R"({"storageLocation":null,"httpServer":null,"unknownKey":[1,2]})"),
              SettingsModel::defaults());
}

TEST(SettingsModel, FullRecordRoundTrips)
{
    // Every field gets a value other than its default, so one that is forgotten in writing or in
    // reading comes back as the default and breaks the equality below. A new field should be set
    // here too.
    SettingsModel s;
    s.storageLocation = StorageLocation::Custom;
    s.customDirectoryPath = QStringLiteral("/data/zavoriz");
    s.customDirectoryBookmark = QStringLiteral("/data/zavoriz");
    s.dateFormat = QStringLiteral("dd.MM.yyyy");
    s.customLLMUrl = QStringLiteral("http://localhost:9000");
    s.httpServer.enabled = true;
    s.httpServer.port = 8080;
    s.httpServer.username = QStringLiteral("me");
    // The record holds a salted hash from here on. The round trip can only be equal if reading
    // recognises that hash and keeps it, since hashing it again would give another text.
    s.httpServer.setPassword(QStringLiteral("secret"));
    s.iCloudBackupEnabled = true;
    s.backupFrequency = ICloudBackupFrequency::Daily;
    // One time is local and the other UTC, because they are written differently: local time has no
    // suffix and UTC ends in Z. Both carry three digits of milliseconds, even when these are zero.
    s.lastICloudBackup = QDateTime(QDate(2024, 3, 21), QTime(14, 30, 5, 123), Qt::LocalTime);
    s.lastICloudRestore = QDateTime(QDate(2024, 3, 22), QTime(8, 0, 0), Qt::UTC);
    const QByteArray json = s.toJson();
    EXPECT_TRUE(json.contains(R"("lastICloudBackup":"2024-03-21T14:30:05.123")"));
    EXPECT_TRUE(json.contains(R"("lastICloudRestore":"2024-03-22T08:00:00.000Z")"));
    EXPECT_TRUE(json.contains(R"("backupFrequency":"ICloudBackupFrequency.daily")"));
    EXPECT_EQ(SettingsModel::fromJson(json), s);
    // Equal records must have equal hashes, or lookups in hashed containers would miss them.
    EXPECT_EQ(SettingsModel::fromJson(json).hash(), s.hash());
}

// One stored text and what reading it must do. When readable is false the text has to be refused
// and check stays empty; calling an empty std::function would throw.
struct StoredFormCase {
    const char *name;
    const char *json;
    bool readable;
    std::function<void(const SettingsModel &)> check;
};

class SettingsStoredForm : public ::testing::TestWithParam<StoredFormCase> {};

TEST_P(SettingsStoredForm, ReadsOrRefuses)
{
    const StoredFormCase &c = GetParam();
    // Refused cases return here, before the empty check could be called.
    if (!c.readable) {
        EXPECT_THROW(read(c.json), SettingsFormatError);
        return;
    }
    const SettingsModel s = read(c.json);
    c.check(s);
}

// Enum values are matched on the name after the dot, whatever stands before it: "Other.custom"
// reads as Custom. The name itself is case-sensitive, and an empty or unknown one is refused.
// Values of the wrong JSON type are refused as well, so 8080.5 or "8080" is no port. Dates are
// more lenient: a text that is no date, such as "yesterday", reads as no value, while a number
// throws.
INSTANTIATE_TEST_SUITE_P(
    Forms, SettingsStoredForm,
    ::testing::Values(
        StoredFormCase{
            "bare_enum", R"({"storageLocation":"iCloudDrive"})", true,
            [](const SettingsModel &s) { EXPECT_EQ(s.storageLocation, StorageLocation::ICloudDrive); }},
        StoredFormCase{
            "qualified_enum", R"({"storageLocation":"StorageLocation.iCloudDrive"})", true,
            [](const SettingsModel &s) { EXPECT_EQ(s.storageLocation, StorageLocation::ICloudDrive); }},
        StoredFormCase{"other_prefix_enum", R"({"storageLocation":"Other.custom"})", true,
                       [](const SettingsModel &s) { EXPECT_EQ(s.storageLocation, StorageLocation::Custom); }},
        StoredFormCase{"capitals_enum", R"({"storageLocation":"ICLOUDDRIVE"})", false, nullptr},
        StoredFormCase{"empty_enum", R"({"storageLocation":""})", false, nullptr},
        StoredFormCase{"unknown_enum", R"({"storageLocation":"somewhere"})", false, nullptr},
        StoredFormCase{
            "bare_frequency", R"({"backupFrequency":"onAppClose"})", true,
            [](const SettingsModel &s) { EXPECT_EQ(s.backupFrequency, ICloudBackupFrequency::OnAppClose); }},
        StoredFormCase{
            "qualified_frequency", R"({"backupFrequency":"ICloudBackupFrequency.manual"})", true,
            [](const SettingsModel &s) { EXPECT_EQ(s.backupFrequency, ICloudBackupFrequency::Manual); }},
        StoredFormCase{"unknown_frequency", R"({"backupFrequency":"hourly"})", false, nullptr},
        StoredFormCase{"port_int", R"({"httpServer":{"port":8080}})", true,
                       [](const SettingsModel &s) { EXPECT_EQ(s.httpServer.port, 8080); }},
        StoredFormCase{"port_80", R"({"httpServer":{"port":80}})", true,
                       [](const SettingsModel &s) { EXPECT_EQ(s.httpServer.port, 80); }},
        StoredFormCase{"port_text", R"({"httpServer":{"port":"8080"}})", false, nullptr},
        StoredFormCase{"port_fraction", R"({"httpServer":{"port":8080.5}})", false, nullptr},
        StoredFormCase{"server_not_object", R"({"httpServer":true})", false, nullptr},
        StoredFormCase{"enabled_not_bool", R"({"httpServer":{"enabled":1}})", false, nullptr},
        StoredFormCase{"date_word", R"({"lastICloudBackup":"yesterday"})", true,
                       [](const SettingsModel &s) { EXPECT_FALSE(s.lastICloudBackup.has_value()); }},
        StoredFormCase{"date_number", R"({"lastICloudBackup":12345})", false, nullptr},
        StoredFormCase{"date_alone", R"({"lastICloudBackup":"2024-03-21"})", true,
                       [](const SettingsModel &s) {
                           // A date without a time is read as midnight local time, not UTC.
                           EXPECT_EQ(*s.lastICloudBackup,
                                     QDateTime(QDate(2024, 3, 21), QTime(0, 0), Qt::LocalTime));
                       }},
        StoredFormCase{"date_micros_zone", R"({"lastICloudRestore":"2024-03-21T14:30:05.123456+02:00"})",
                       true,
                       [](const SettingsModel &s) {
                           // The zone flag needs its own check because QDateTime compares
                           // instants, so the equality below would hold for any zone. 14:30:05 at
                           // +02:00 becomes 12:30:05 UTC, and .123456 seconds is cut to 123
                           // milliseconds.
                           EXPECT_EQ(s.lastICloudRestore->timeSpec(), Qt::UTC);
                           EXPECT_EQ(*s.lastICloudRestore,
                                     QDateTime(QDate(2024, 3, 21), QTime(12, 30, 5, 123), Qt::UTC));
                       }},
        StoredFormCase{"path_not_text", R"({"customDirectoryPath":5})", false, nullptr},
        StoredFormCase{"date_format_not_text", R"({"dateFormat":false})", false, nullptr},
        StoredFormCase{"backup_enabled_not_bool", R"({"iCloudBackupEnabled":"yes"})", false, nullptr},
        StoredFormCase{"not_object", R"([1,2])", false, nullptr},
        StoredFormCase{"not_json", R"(not json)", false, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SettingsModel, TextFormHidesBookmarkAndPassword)
{
    SettingsModel s;
    s.customDirectoryPath = QStringLiteral("/data");
    s.customDirectoryBookmark = QStringLiteral("bookmark-bytes");
    s.httpServer.username = QStringLiteral("me");
    s.httpServer.setPassword(QStringLiteral("secret"));
    const QString text = s.toString();
    // A placeholder takes the place of a value that is set, while an unset one prints as null, as
    // the default record below shows. A log line thus tells whether a bookmark or password exists
    // without showing it.
    EXPECT_TRUE(text.contains(QStringLiteral("customDirectoryBookmark: [BOOKMARK_DATA]")));
    EXPECT_TRUE(text.contains(QStringLiteral("password: [HIDDEN]")));
    EXPECT_FALSE(text.contains(QStringLiteral("bookmark-bytes")));
    EXPECT_FALSE(text.contains(QStringLiteral("secret")));
    EXPECT_EQ(
        SettingsModel::defaults().toString(),
        QStringLiteral(
            "SettingsModel(storageLocation: StorageLocation.defaultLocation, customDirectoryPath: null, "
            "customDirectoryBookmark: null, dateFormat: yyyy-MM-dd, customLLMUrl: null, "
            "httpServer: HttpServerSettings(enabled: false, port: 19001, username: null, password: "
            "null), iCloudBackupEnabled: false, backupFrequency: ICloudBackupFrequency.afterSync, "
            "lastICloudBackup: null, lastICloudRestore: null)"));
}

TEST(SettingsModel, CopyWithDateFormatKeepsTheOtherFields)
{
    SettingsModel s;
    s.httpServer.enabled = true;
    s.iCloudBackupEnabled = true;
    s.lastICloudRestore = QDateTime(QDate(2024, 1, 1), QTime(1, 2, 3), Qt::LocalTime);
    s.customLLMUrl = QStringLiteral("http://x");
    // Only the fields set in Changes are replaced; the others are taken from the source record.
    SettingsModel::Changes changes;
    changes.dateFormat = QStringLiteral("MM/dd/yyyy");
    const SettingsModel copy = s.copyWith(changes);
    EXPECT_EQ(copy.dateFormat, QStringLiteral("MM/dd/yyyy"));
    // Comparing against a full copy of the source covers the fields that were not changed in a
    // single check.
    SettingsModel expected = s;
    expected.dateFormat = copy.dateFormat;
    EXPECT_EQ(copy, expected);
}

TEST(SettingsModel, RecordsDifferingOnlyInRestoreTimeOrZoneFlagAreNotEqual)
{
    SettingsModel a, b;
    b.lastICloudRestore = QDateTime::currentDateTime();
    EXPECT_FALSE(a == b);
    SettingsModel c = b, d = b;
    // QDateTime's own equality calls these two times equal, so the record has to compare the zone
    // flag as well. They are written to JSON differently, with and without the Z.
    d.lastICloudRestore = c.lastICloudRestore->toUTC(); // same instant, other zone flag
    EXPECT_FALSE(c == d);
}

TEST(HttpApiPassword, StoresOnlyASaltedHashAndVerifiesAgainstIt)
{
    HttpServerSettings s;
    s.username = QStringLiteral("me");
    s.setPassword(QStringLiteral("secret"));
    ASSERT_TRUE(s.password.has_value());
    EXPECT_FALSE(s.password->contains(QStringLiteral("secret")));
    EXPECT_TRUE(isHttpApiPasswordHash(*s.password));
    // Each call draws its own salt, so two hashes of one password differ. Checking a password
    // therefore means hashing it again with the stored salt, never comparing two fresh hashes.
    EXPECT_NE(*s.password, hashHttpApiPassword(QStringLiteral("secret"))); // salted
    EXPECT_TRUE(s.checkCredentials(QStringLiteral("me"), QStringLiteral("secret")));
    EXPECT_FALSE(s.checkCredentials(QStringLiteral("me"), QStringLiteral("Secret")));
    EXPECT_FALSE(s.checkCredentials(QStringLiteral("you"), QStringLiteral("secret")));
    EXPECT_FALSE(s.toMap().toJsonText().contains("secret"));
}

TEST(HttpApiPassword, ClearTextFromAnOlderSettingsTextIsHashedOnRead)
{
    // "legacy" does not have the form of a hash, so reading takes it as clear text and hashes it
    // at once. The same credentials keep working, and the next write holds only the hash.
    const SettingsModel s = read(R"({"httpServer":{"username":"me","password":"legacy"}})");
    ASSERT_TRUE(s.httpServer.password.has_value());
    EXPECT_TRUE(isHttpApiPasswordHash(*s.httpServer.password));
    EXPECT_TRUE(s.httpServer.checkCredentials(QStringLiteral("me"), QStringLiteral("legacy")));
    EXPECT_FALSE(s.toJson().contains("legacy"));
}

namespace {

// A hash in the first stored form: PBKDF2 over the password's bytes alone.
QString rawBytesHash(const QByteArray &password, int rounds)
{
    // A fixed salt makes the result the same on every run.
    const QByteArray salt("0123456789abcdef");
    // 32 bytes is the length of a SHA-256 digest and has to agree with the output length passed
    // below.
    QByteArray out(32, '\0');
    PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                      reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), rounds,
                      EVP_sha256(), 32, reinterpret_cast<unsigned char *>(out.data()));
    // The stored text has four parts separated by dollar signs: scheme, rounds, salt and hash, the
    // last two in Base64. Base64 never contains a dollar sign, so the parts can be split again.
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(rounds)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(out.toBase64()));
}

// The passwords are std::string rather than const char pointers, so that a NUL counts as part of
// the text instead of ending it.
struct PasswordCase {
    const char *name;
    std::string stored;    // the password that was set
    bool firstForm;        // its hash in the first stored form
    std::string candidate; // what a client sends
    bool matches;
};

class HttpApiPasswordBytes : public ::testing::TestWithParam<PasswordCase> {};

} // namespace

// Only the very bytes that were set match: NULs, prefixes and suffixes never do.
TEST_P(HttpApiPasswordBytes, MatchOnlyTheWholeBytes)
{
    const PasswordCase &c = GetParam();
    // The explicit length keeps NULs in the QString; without it the conversion would stop at the
    // first one, and "secret\0x" would become "secret".
    const QString stored = QString::fromUtf8(c.stored.data(), qsizetype(c.stored.size()));
    const QString candidate = QString::fromUtf8(c.candidate.data(), qsizetype(c.candidate.size()));
    const QString hash =
        c.firstForm ? rawBytesHash(stored.toUtf8(), 1000) : hashHttpApiPassword(stored, 1000);
    // Without this check, a text that is not recognised as a hash would let every non-matching
    // case pass for the wrong reason.
    ASSERT_TRUE(isHttpApiPasswordHash(hash)) << hash.toStdString();
    EXPECT_EQ(verifyHttpApiPassword(candidate, hash), c.matches);
}

using namespace std::string_literals;

// HMAC fills a key shorter than its 64-byte block with zeros, so PBKDF2 gives the same output for
// "secret" and "secret\0". Recomputing the hash over the raw bytes is thus not enough to tell them
// apart, which the first-form cases with a NUL after pin down. The 100-byte passwords exceed the
// block, where HMAC hashes the key first. The s suffix keeps the NULs: "secret\0"s has seven
// characters.
INSTANTIATE_TEST_SUITE_P(
    Candidates, HttpApiPasswordBytes,
    ::testing::Values(PasswordCase{"exact", "secret", false, "secret", true},
                      PasswordCase{"one_nul_after", "secret", false, "secret\0"s, false},
                      PasswordCase{"two_nuls_after", "secret", false, "secret\0\0"s, false},
                      PasswordCase{"nul_before", "secret", false, "\0secret"s, false},
                      PasswordCase{"nul_then_more", "secret", false, "secret\0x"s, false},
                      PasswordCase{"prefix", "secret", false, "secre", false},
                      PasswordCase{"suffix", "secret", false, "secrets", false},
                      PasswordCase{"empty", "secret", false, "", false},
                      PasswordCase{"other_case", "secret", false, "Secret", false},
                      PasswordCase{"inner_nul_exact", "sec\0ret"s, false, "sec\0ret"s, true},
                      PasswordCase{"inner_nul_cut_there", "sec\0ret"s, false, "sec", false},
                      PasswordCase{"set_with_nul_exact", "secret\0"s, false, "secret\0"s, true},
                      PasswordCase{"set_with_nul_without_it", "secret\0"s, false, "secret", false},
                      PasswordCase{"long_exact", std::string(100, 'p'), false, std::string(100, 'p'), true},
                      PasswordCase{"long_with_nul", std::string(100, 'p'), false,
                                   std::string(100, 'p') + "\0"s, false},
                      PasswordCase{"first_form_exact", "secret", true, "secret", true},
                      PasswordCase{"first_form_one_nul_after", "secret", true, "secret\0"s, false},
                      PasswordCase{"first_form_two_nuls_after", "secret", true, "secret\0\0"s, false},
                      PasswordCase{"first_form_suffix", "secret", true, "secrets", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HttpApiPassword, MalformedStoredHashNeverMatches)
{
    // The password equals the stored text here, yet clear text never counts as a match. A round
    // count that is no number and an empty hash also give false rather than an exception.
    EXPECT_FALSE(verifyHttpApiPassword(QStringLiteral("x"), QStringLiteral("x")));
    EXPECT_FALSE(verifyHttpApiPassword(QStringLiteral("x"), QStringLiteral("pbkdf2-sha256$abc$$")));
    EXPECT_FALSE(verifyHttpApiPassword(QString(), QString()));
}
