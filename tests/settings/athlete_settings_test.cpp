#include "settings/athlete_settings/athlete_settings.h"
#include "settings/athlete_settings/athlete_settings_file.h"

#include "settings/storage_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace zavoriz;
using zavoriz::testing::StorageFixture;

namespace {

AthleteSettings readJson(const char *json)
{
    return AthleteSettings::fromMap(*Value::parseJson(QByteArray(json)));
}

void writeFile(StorageFixture &f, const QByteArray &content)
{
    QFile file(athleteSettingsFilePath(f.environment()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray fileContent(StorageFixture &f)
{
    QFile file(athleteSettingsFilePath(f.environment()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

PowerZone power(const char *name, double lower, double upper)
{
    return {QString::fromLatin1(name), lower, upper, powerZoneColor};
}

} // namespace

TEST(AthleteSettings, EmptyObjectReadsWithNoZonesAndDefaultNumbers)
{
    const AthleteSettings s = readJson("{}");
    EXPECT_TRUE(s.heartRateZones.empty());
    EXPECT_TRUE(s.paceZones.empty());
    EXPECT_TRUE(s.powerZones.empty());
    EXPECT_EQ(s.maxHeartRate, 180);
    EXPECT_EQ(s.ftp, 250);
    EXPECT_EQ(s.speedUnit, SpeedUnit::Meters);
    EXPECT_TRUE(s.sessionSpecificPowerZones.empty());
    EXPECT_FALSE(s.acuteLoadMetric.has_value());
}

TEST(AthleteSettings, DefaultsRoundTripWithIntegerAndRealBounds)
{
    const QByteArray json = AthleteSettings::defaultSettings().toMap().toJsonText();
    EXPECT_TRUE(json.startsWith(
        R"({"heartRateZones":[{"name":"Zone 1","lowerBound":0,"upperBound":117,"color":4294198070})"));
    EXPECT_TRUE(json.contains(R"({"name":"Zone 1","lowerBound":7.47,"upperBound":6.07,"color":4280391411})"));
    EXPECT_TRUE(json.contains(
        R"({"name":"Z1 Active Recovery","lowerBound":0.0,"upperBound":55.0,"color":4294940672})"));
    EXPECT_TRUE(json.endsWith(
        R"("maxHeartRate":180,"ftp":250,"speedUnit":"meters","sessionSpecificHeartRateZones":{},)"
        R"("sessionSpecificPaceZones":{},"sessionSpecificPowerZones":{},"acuteLoadMetric":null,)"
        R"("chronicLoadMetric":null})"));
    EXPECT_EQ(AthleteSettings::fromMap(*Value::parseJson(json)), AthleteSettings::defaultSettings());
}

struct AthleteReadCase {
    const char *name;
    const char *json;
    bool readable;
};

class AthleteSettingsRead : public ::testing::TestWithParam<AthleteReadCase> {};

TEST_P(AthleteSettingsRead, ReadsOrFails)
{
    if (GetParam().readable)
        EXPECT_NO_THROW(readJson(GetParam().json));
    else
        EXPECT_THROW(readJson(GetParam().json), AthleteSettingsFormatError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AthleteSettingsRead,
    ::testing::Values(
        AthleteReadCase{"hr_bound_real", R"({"heartRateZones":[{"name":"Z","lowerBound":120.0}]})", false},
        AthleteReadCase{"pace_bound_int", R"({"paceZones":[{"name":"Z","lowerBound":5}]})", true},
        AthleteReadCase{"bound_text", R"({"powerZones":[{"name":"Z","lowerBound":"5"}]})", false},
        AthleteReadCase{"zone_without_name", R"({"powerZones":[{"lowerBound":5}]})", false},
        AthleteReadCase{"zones_not_array", R"({"powerZones":{}})", false},
        AthleteReadCase{"zone_not_object", R"({"powerZones":[3]})", false},
        AthleteReadCase{"max_hr_real", R"({"maxHeartRate":180.0})", false},
        AthleteReadCase{"ftp_real", R"({"ftp":250.5})", false},
        AthleteReadCase{"speed_unit_miles", R"({"speedUnit":"miles"})", true},
        AthleteReadCase{"speed_unit_unknown", R"({"speedUnit":"yards"})", false},
        AthleteReadCase{"sport_sets_null_member", R"({"sessionSpecificPowerZones":{"cycling":null}})", true},
        AthleteReadCase{"sport_sets_not_object", R"({"sessionSpecificPowerZones":[]})", false},
        AthleteReadCase{"metric_not_text", R"({"acuteLoadMetric":3})", false},
        AthleteReadCase{"nulls_everywhere", R"({"heartRateZones":null,"maxHeartRate":null,"speedUnit":null})",
                        true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AthleteSettings, ZoneDetailsAreReadAsWritten)
{
    const AthleteSettings s =
        readJson(R"({"paceZones":[{"name":"P","lowerBound":5}],)"
                 R"("heartRateZones":[{"name":"H","upperBound":150}],)"
                 R"("sessionSpecificPowerZones":{"running":null,"cycling":[{"name":"C"}]}})");
    EXPECT_EQ(s.paceZones[0].lowerBound, 5.0);
    EXPECT_EQ(s.paceZones[0].color, paceZoneColor); // no colour given: the kind's colour
    EXPECT_EQ(s.heartRateZones[0].lowerBound, 0);
    EXPECT_EQ(s.heartRateZones[0].color, heartRateZoneColor);
    ASSERT_EQ(s.sessionSpecificPowerZones.size(), 2u);
    EXPECT_EQ(s.sessionSpecificPowerZones[0].first, QStringLiteral("running"));
    EXPECT_TRUE(s.sessionSpecificPowerZones[0].second.empty());
}

TEST(AthleteSettings, DefaultPaceZonesPerUnit)
{
    const auto miles = AthleteSettings::getDefaultPaceZones(SpeedUnit::Miles);
    EXPECT_EQ(miles[4].lowerBound, 6.42);
    EXPECT_EQ(miles[4].upperBound, 8.0);
    EXPECT_EQ(miles[3].lowerBound, 8.0);
    EXPECT_EQ(miles[3].upperBound, 8.83);
    const auto meters = AthleteSettings::getDefaultPaceZones(SpeedUnit::Meters);
    EXPECT_EQ(meters[4].lowerBound, 3.45);
    EXPECT_EQ(meters[4].upperBound, 0.1);
}

TEST(AthleteSettings, CopyWithKeepsWhatIsNotGiven)
{
    AthleteSettings s = AthleteSettings::defaultSettings();
    s.acuteLoadMetric = QStringLiteral("atl");
    EXPECT_EQ(s.copyWith({}), s);
    AthleteSettings::Changes changes;
    changes.ftp = 300;
    const AthleteSettings copy = s.copyWith(changes);
    EXPECT_EQ(copy.ftp, 300);
    EXPECT_EQ(copy.acuteLoadMetric, QStringLiteral("atl"));
    EXPECT_EQ(copy.hash(), s.copyWith(changes).hash());
}

TEST(AthleteSettingsFile, MissingFileGivesDefaultsAndCreatesOnlyTheFolder)
{
    StorageFixture f;
    EXPECT_EQ(loadAthleteSettings(f.environment()).result(), AthleteSettings::defaultSettings());
    EXPECT_TRUE(QFileInfo(f.documentsZavoriz() + QStringLiteral("/settings")).isDir());
    EXPECT_FALSE(QFileInfo::exists(f.documentsZavoriz() + QStringLiteral("/settings/athlete_settings.json")));
}

TEST(AthleteSettingsFile, EmptyFileGivesDefaultsAndEmptyObjectGivesNoZones)
{
    StorageFixture f;
    writeFile(f, "");
    EXPECT_EQ(loadAthleteSettings(f.environment()).result(), AthleteSettings::defaultSettings());
    writeFile(f, "{}");
    const AthleteSettings s = loadAthleteSettings(f.environment()).result();
    EXPECT_TRUE(s.heartRateZones.empty());
    EXPECT_EQ(s.maxHeartRate, 180);
}

TEST(AthleteSettingsFile, BrokenFilesFailToLoadAndTheProviderUsesDefaults)
{
    for (const QByteArray &content : {QByteArray("[]"), QByteArray("  \n"), QByteArray("{bad")}) {
        StorageFixture f;
        writeFile(f, content);
        EXPECT_ANY_THROW(loadAthleteSettings(f.environment()).result()) << content.constData();
        EXPECT_EQ(loadAthleteSettingsOrDefaults(f.environment()).result(),
                  AthleteSettings::defaultSettings());
        EXPECT_EQ(fileContent(f), content); // nothing overwritten
    }
}

// The provider holds the defaults for a file that does not read; a save then keeps that file
// beside the new one instead of replacing what the athlete had.
TEST(AthleteSettingsFile, ASaveKeepsAFileThatDoesNotReadBesideIt)
{
    StorageFixture f;
    const QString path = athleteSettingsFilePath(f.environment());
    writeFile(f, "{\"maxHeartRate\": 191,");
    AthleteSettings::Changes changes;
    changes.maxHeartRate = 175;
    const AthleteSettings changed = AthleteSettings::defaultSettings().copyWith(changes);
    saveAthleteSettings(changed, f.environment()).waitForFinished();
    EXPECT_EQ(loadAthleteSettings(f.environment()).result(), changed);
    QFile backup(path + QStringLiteral(".bak"));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), QByteArray("{\"maxHeartRate\": 191,"));

    // A second broken file goes to the next free name; a file that reads is replaced as always.
    writeFile(f, "[]");
    saveAthleteSettings(changed, f.environment()).waitForFinished();
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".1.bak")));
    saveAthleteSettings(AthleteSettings::defaultSettings(), f.environment()).waitForFinished();
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".2.bak")));
    EXPECT_EQ(loadAthleteSettings(f.environment()).result(), AthleteSettings::defaultSettings());
}

TEST(AthleteSettingsFile, SavesCompactlyAndTheSameBytesTwice)
{
    StorageFixture f;
    saveAthleteSettings(AthleteSettings::defaultSettings(), f.environment()).waitForFinished();
    const QByteArray first = fileContent(f);
    EXPECT_EQ(first, AthleteSettings::defaultSettings().toMap().toJsonText());
    EXPECT_FALSE(first.contains(' ') && first.contains(": "));
    saveAthleteSettings(AthleteSettings::defaultSettings(), f.environment()).waitForFinished();
    EXPECT_EQ(fileContent(f), first);
}

TEST(AthleteSettingsFile, FollowsTheSettingsDirectoryIntoICloud)
{
    StorageFixture f;
    const QString iCloud = f.enableICloud();
    SettingsModel s;
    s.storageLocation = StorageLocation::ICloudDrive;
    f.store(s);
    saveAthleteSettings(AthleteSettings::defaultSettings(), f.environment()).waitForFinished();
    EXPECT_TRUE(QFileInfo::exists(iCloud + QStringLiteral("/Zavoriz/settings/athlete_settings.json")));
}

TEST(AthleteSettingsFile, PowerUpdatePrefersCyclingElseTheFirstSport)
{
    StorageFixture f;
    ZoneSets<PowerZone> sets = {{QStringLiteral("running"), {power("R", 1, 2)}},
                                {QStringLiteral("cycling"), {power("C", 3, 4)}}};
    updatePowerZonesFromGarmin(sets, 280, f.environment()).waitForFinished();
    AthleteSettings s = loadAthleteSettings(f.environment()).result();
    EXPECT_EQ(s.powerZones, sets[1].second);
    EXPECT_EQ(s.ftp, 280);
    EXPECT_EQ(s.sessionSpecificPowerZones, sets);

    ZoneSets<PowerZone> noCycling = {{QStringLiteral("swimming"), {power("S", 5, 6)}},
                                     {QStringLiteral("running"), {power("R", 1, 2)}}};
    updatePowerZonesFromGarmin(noCycling, 290, f.environment()).waitForFinished();
    s = loadAthleteSettings(f.environment()).result();
    EXPECT_EQ(s.powerZones, noCycling[0].second);
    EXPECT_EQ(s.sessionSpecificPowerZones, noCycling);
}

TEST(AthleteSettingsFile, EmptyPowerUpdateFailsBeforeWriting)
{
    StorageFixture f;
    EXPECT_ANY_THROW(updatePowerZonesFromGarmin({}, 250, f.environment()).waitForFinished());
    EXPECT_FALSE(QFileInfo::exists(athleteSettingsFilePath(f.environment())));
}

TEST(AthleteSettingsFile, HeartRateUpdateKeepsEverythingElse)
{
    StorageFixture f;
    updatePowerZonesFromGarmin({{QStringLiteral("cycling"), {power("C", 3, 4)}}}, 280, f.environment())
        .waitForFinished();
    updateHeartRateZonesFromGarmin({{QStringLiteral("G1"), 0, 100, heartRateZoneColor}}, 190, f.environment())
        .waitForFinished();
    const AthleteSettings s = loadAthleteSettings(f.environment()).result();
    EXPECT_EQ(s.maxHeartRate, 190);
    EXPECT_EQ(s.heartRateZones.size(), 1u);
    EXPECT_EQ(s.ftp, 280);
    EXPECT_EQ(s.sessionSpecificPowerZones.size(), 1u);
}

TEST(AthleteSettingsFile, WritesAndReadsRunInTheOrderAsked)
{
    // Nothing waits between the calls: each read sees every write asked before it, and the file
    // ends with the last write, as when the editor and the notifier both write one change.
    StorageFixture f;
    std::vector<QFuture<AthleteSettings>> reads;
    for (qint64 max = 100; max < 140; ++max) {
        AthleteSettings s = AthleteSettings::defaultSettings();
        s.maxHeartRate = max;
        saveAthleteSettings(s, f.environment());
        if (max % 10 == 0)
            updatePowerZonesFromGarmin({{QStringLiteral("cycling"), {power("C", 3, 4)}}}, max, f.environment());
        reads.push_back(loadAthleteSettings(f.environment()));
    }
    for (qint64 i = 0; i < qint64(reads.size()); ++i) {
        const AthleteSettings read = reads[size_t(i)].result();
        EXPECT_EQ(read.maxHeartRate, 100 + i);
        EXPECT_EQ(read.ftp, i % 10 == 0 ? 100 + i : AthleteSettings::defaultSettings().ftp) << i;
    }
}

TEST(AthleteSettingsNotifier, EqualUpdateNeitherNotifiesNorWrites)
{
    StorageFixture f;
    AthleteSettingsNotifier notifier(AthleteSettings::defaultSettings(), f.environment());
    QSignalSpy changed(&notifier, &AthleteSettingsNotifier::settingsChanged);
    notifier.updateSettings(AthleteSettings::defaultSettings()).waitForFinished();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(athleteSettingsFilePath(f.environment())));

    AthleteSettings other = AthleteSettings::defaultSettings();
    other.ftp = 320;
    notifier.updateSettings(other).waitForFinished();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(loadAthleteSettings(f.environment()).result().ftp, 320);
}

// Zones from an export archive are written past the notifier; reloading takes the file's
// settings (telling listeners once) and writes nothing, and a file that cannot be read keeps
// what the notifier held.
TEST(AthleteSettingsNotifier, ReloadTakesTheFileAndKeepsItsSettingsWhenTheFileIsBroken)
{
    StorageFixture f;
    AthleteSettingsNotifier notifier(AthleteSettings::defaultSettings(), f.environment());
    QSignalSpy changed(&notifier, &AthleteSettingsNotifier::settingsChanged);
    updateHeartRateZonesFromGarmin({{QStringLiteral("Zone 1"), 100, 190, heartRateZoneColor}}, 190,
                                   f.environment())
        .waitForFinished();
    const QByteArray written = fileContent(f);

    QFuture<void> reloaded = notifier.reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloaded.isFinished(); }, 10000));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(notifier.settings().maxHeartRate, 190);
    ASSERT_EQ(notifier.settings().heartRateZones.size(), 1u);
    EXPECT_EQ(notifier.settings().heartRateZones.front().upperBound, 190);
    EXPECT_EQ(fileContent(f), written);

    reloaded = notifier.reload(); // the same settings: nobody is told again
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloaded.isFinished(); }, 10000));
    EXPECT_EQ(changed.count(), 1);

    writeFile(f, "{not json");
    reloaded = notifier.reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloaded.isFinished(); }, 10000));
    EXPECT_ANY_THROW(reloaded.waitForFinished());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(notifier.settings().maxHeartRate, 190);
}
