/*
 * Pins down how training sessions, their sub-sessions and laps turn into maps, JSON and text and
 * come back, and what their equality and hash look at. Most tests take the session that
 * makeSession builds, change a few fields of it or of its map, and compare the outcome with
 * written-out values. The expected key names stand in the space-separated texts below; keysOf and
 * split bring both sides into the same list form, and prefixed derives the names of the
 * domain-prefixed form.
 */
#include "training/model/training_session_model.h"

#include "training_fixtures.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cmath>
#include <limits>
#include <unordered_set>

using namespace zavoriz;
using namespace zavoriz::testing_training;

namespace {

// Takes the keys in the map's iteration order and sorts nothing, so comparing with an expected
// list checks the order of writing as well as presence.
QStringList keysOf(const Value &map)
{
    QStringList keys;
    for (const auto &[key, value] : map.asMap())
        keys << key;
    return keys;
}

// QString::split keeps empty parts by default: a doubled or trailing space in a key text would
// become an empty key and break the comparison.
QStringList split(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '));
}

// Keys of the plain session map, 63 in all. The spelling mixes startTime with cadence_average and
// has ascen_total; TrainingSession::fromMap depends on that last name, as the case
// ascent_under_snake_name shows. Adjacent literals are joined with nothing between them, so a line
// that is followed by another must end in a space.
const char *sessionKeys =
    "id type integration sessions date startTime endTime cadence_average distance distanceUnits duration "
    "durationUnits calories pace_average altitude_average altitude_max altitude_min ascen_total "
    "descent_total "
    "cadence_max speed_max speed_avg notes power_average trigger_method power_max steps_total hr_average "
    "hr_max "
    "device device_id cardio_load muscle_load perceived_load cardio_load_interpretation "
    "muscle_load_interpretation "
    "perceived_load_interpretation user_rpe protein_percentage fat_percentage carbs_percentage running_index "
    "hr_zone_1 hr_zone_2 hr_zone_3 hr_zone_4 hr_zone_5 hr_zone_6 hr_zone_7 hr_zone_8 training_effect "
    "aerobic_training_effect anaerobic_training_effect primary_benefit pace_max hr_duration_in_zones "
    "pace_percentage_in_zones pace_duration_in_zones pace_zone_1 pace_zone_2 pace_zone_3 pace_zone_4 "
    "pace_zone_5";

// The names after the prefix: the 63 of the plain map in the same order, with start_time,
// end_time, distance_units, duration_units and ascent_total spelled differently, then nine sample
// series that the plain map leaves to the laps.
const char *sessionPrefixedFields =
    "id type integration sessions date start_time end_time cadence_average distance distance_units duration "
    "duration_units calories pace_average altitude_average altitude_max altitude_min ascent_total "
    "descent_total "
    "cadence_max speed_max speed_avg notes power_average trigger_method power_max steps_total hr_average "
    "hr_max "
    "device device_id cardio_load muscle_load perceived_load cardio_load_interpretation "
    "muscle_load_interpretation "
    "perceived_load_interpretation user_rpe protein_percentage fat_percentage carbs_percentage running_index "
    "hr_zone_1 hr_zone_2 hr_zone_3 hr_zone_4 hr_zone_5 hr_zone_6 hr_zone_7 hr_zone_8 training_effect "
    "aerobic_training_effect anaerobic_training_effect primary_benefit pace_max hr_duration_in_zones "
    "pace_percentage_in_zones pace_duration_in_zones pace_zone_1 pace_zone_2 pace_zone_3 pace_zone_4 "
    "pace_zone_5 "
    "power_samples hr_samples altitude_samples position_samples distance_samples speed_samples time_samples "
    "cadence_samples pace_samples";

// A sub-session has no integration key, which is why its prefixed form takes the integration as an
// argument. date is here, but the prefixed form drops it, as prefixed does for withDate false.
const char *subSessionKeys =
    "id session_id type date start_time end_time cadence_average distance distance_units duration "
    "duration_units "
    "calories pace_average altitude_average altitude_max altitude_min ascent_total descent_total cadence_max "
    "pace_max speed_max speed_avg notes power_average trigger_method power_max steps_total hr_average hr_max "
    "laps "
    "training_effect aerobic_training_effect anaerobic_training_effect primary_benefit hr_duration_in_zones "
    "pace_percentage_in_zones pace_duration_in_zones";

const char *lapKeys =
    "id sub_session_id session_id hr_samples altitude_samples position_samples distance_samples "
    "speed_samples "
    "time_samples cadence_samples power_samples pace_samples start_time end_time type cadence_average "
    "distance "
    "distance_units duration duration_units calories pace_average altitude_average altitude_max altitude_min "
    "ascent_total descent_total cadence_max speed_max speed_avg notes power_average trigger_method power_max "
    "steps_total hr_average hr_max hr_percentage_in_zones hr_duration_in_zones pace_max pace_min "
    "pace_duration_in_zones";

// Puts the bare domainType and id first, then the prefixed fields. With garmin, the field id gives
// garmin.training.id, so the id is expected twice: once bare and once prefixed.
QStringList prefixed(const QString &integration, const QStringList &fields, bool withDate = true)
{
    QStringList keys{QStringLiteral("domainType"), QStringLiteral("id")};
    for (const QString &f : fields)
        if (withDate || f != QLatin1String("date"))
            keys << integration + QStringLiteral(".training.") + f;
    return keys;
}

} // namespace

TEST(TrainingSessionMapForm, SessionPlainKeysInOrder)
{
    const QStringList keys = keysOf(makeSession().toMap());
    EXPECT_EQ(keys.size(), 63);
    EXPECT_EQ(keys, split(sessionKeys));
}

TEST(TrainingSessionMapForm, SessionPrefixedKeysInOrder)
{
    const QStringList keys = keysOf(makeSession().toMapDomainPrefixed());
    EXPECT_EQ(keys.size(), 74);
    EXPECT_EQ(keys, prefixed(QStringLiteral("garmin"), split(sessionPrefixedFields)));
}

TEST(TrainingSessionMapForm, SubSessionAndLapKeysInOrder)
{
    // The session must stay in a variable: sub and lap below are references into it and would
    // dangle if they were taken from a temporary.
    const TrainingSession s = makeSession();
    const TrainingSubSession &sub = s.sessions.front();
    EXPECT_EQ(keysOf(sub.toMap()), split(subSessionKeys));
    EXPECT_EQ(keysOf(sub.toMap()).size(), 37);
    // The fixture's session is a garmin one; asking for polar shows that the prefix comes from the
    // argument.
    EXPECT_EQ(keysOf(sub.toMapDomainPrefixed(QStringLiteral("polar"))),
              prefixed(QStringLiteral("polar"), split(subSessionKeys), false));
    // 37 plain keys, less date, plus domainType and the bare id give 38.
    EXPECT_EQ(keysOf(sub.toMapDomainPrefixed(QStringLiteral("polar"))).size(), 38);
    const Lap &lap = sub.laps.front();
    EXPECT_EQ(keysOf(lap.toMap()), split(lapKeys));
    EXPECT_EQ(keysOf(lap.toMap()).size(), 42);
    EXPECT_EQ(keysOf(lap.toMapDomainPrefixed(QStringLiteral("polar"))),
              prefixed(QStringLiteral("polar"), split(lapKeys)));
}

TEST(TrainingSessionMapForm, WritesInstantsAsMillisAndDurationsAsWholeSeconds)
{
    TrainingSession s = makeSession();
    // 90.9 seconds are written as 90, and the 59.999 seconds of the zone below as 59: the fraction
    // is cut off, where rounding would give 91 and 60.
    s.duration = std::chrono::microseconds(90'900'000);
    s.hrDurationInZones = {{QStringLiteral("Zone 1"), std::chrono::microseconds(59'999'000)}};
    Lap &lap = s.sessions[0].laps[0];
    lap.hrSamples.clear();
    // 07:30 UTC on 1 May 2024 is 1714548600000 milliseconds after the epoch, the key both series
    // are looked up by below.
    lap.hrSamples.set(utc(7, 30), 142);
    lap.positionSamples.clear();
    lap.positionSamples.set(utc(7, 30), GeoPosition{52.5, 13.4});
    const Value map = s.toMap();
    EXPECT_EQ(map["duration"], Value(90));
    EXPECT_EQ(map["hr_duration_in_zones"]["Zone 1"], Value(59));
    EXPECT_EQ(map["startTime"], Value(qint64(local(7, 30).toMSecsSinceEpoch())));
    const Value lapMap = map["sessions"].at(0)["laps"].at(0);
    EXPECT_EQ(lapMap["hr_samples"]["1714548600000"], Value(142));
    EXPECT_EQ(lapMap["position_samples"]["1714548600000"], Value::map({{"lat", 52.5}, {"lng", 13.4}}));
    EXPECT_TRUE(lapMap["speed_samples"].asMap().begin()->second.isDouble());

    const Value prefixedMap = s.toMapDomainPrefixed();
    // The prefixed form lists samples at session level as maps of time and value, with the time as
    // text, unlike the lap's own map, which uses the time as key.
    const Value hrList = prefixedMap["garmin.training.hr_samples"];
    ASSERT_TRUE(hrList.isList());
    EXPECT_EQ(hrList.at(0), Value::map({{"time", "1714548600000"}, {"value", 142}}));
    // Lap 1 has 1 hr sample now, laps 2 and 3 keep theirs: listed lap after lap, nothing merged.
    EXPECT_EQ(hrList.size(), 1u + 30u + 30u);
}

TEST(TrainingSessionMapForm, LocalAndUtcInstantsOfOneMomentWriteTheSameNumber)
{
    Lap a{.id = QStringLiteral("a"), .startTime = utc(7, 30), .endTime = utc(8, 0)};
    Lap b{.id = QStringLiteral("a"), .startTime = utc(7, 30).toLocalTime(), .endTime = utc(8, 0)};
    EXPECT_EQ(a.toMap()["start_time"], b.toMap()["start_time"]);
}

TEST(TrainingSessionMapForm, AbsentValuesAreNullAndSessionsEmpty)
{
    TrainingSession s{.id = QStringLiteral("x"),
                      .type = QStringLiteral("running"),
                      .integration = QStringLiteral("polar"),
                      .date = local(0, 0),
                      .startTime = local(7, 0),
                      .endTime = local(8, 0),
                      .duration = std::chrono::seconds(3600)};
    const Value map = s.toMap();
    // The key is written even without a value; contains is asked first to tell a written null from
    // an absent key.
    EXPECT_TRUE(map.contains(QStringLiteral("device")));
    EXPECT_TRUE(map["device"].isNull());
    EXPECT_TRUE(map["device_id"].isNull());
    EXPECT_TRUE(map["cardio_load"].isNull());
    EXPECT_TRUE(map["hr_zone_3"].isNull());
    EXPECT_TRUE(map["protein_percentage"].isNull());
    EXPECT_TRUE(map["steps_total"].isNull());
    EXPECT_TRUE(map["training_effect"].isNull());
    EXPECT_EQ(map["sessions"], Value::list());
    const Value p = s.toMapDomainPrefixed();
    // A series that no lap holds still has its key in the prefixed form, with an empty list rather
    // than null.
    for (const char *series : {"power_samples", "hr_samples", "pace_samples", "position_samples"})
        EXPECT_EQ(p[QStringLiteral("polar.training.") + QLatin1String(series)], Value::list()) << series;
    EXPECT_EQ(p["domainType"], Value("training"));
}

// A load or training effect the source did not give is written as null and read back absent; a
// recorded 0 stays 0.
TEST(TrainingSessionMapForm, AbsentTrainingEffectsAreNullAndReadBackAbsent)
{
    TrainingSession s = makeSession();
    s.exerciseLoad = std::nullopt;
    s.aerobicTrainingEffect = 0.0;
    s.anaerobicTrainingEffect = std::nullopt;
    s.sessions[1].exerciseLoad = 0.0;
    s.sessions[1].aerobicTrainingEffect = std::nullopt;
    const Value map = s.toMap();
    // exerciseLoad is the field behind the key training_effect, on the session as on the
    // sub-session.
    EXPECT_TRUE(map["training_effect"].isNull());
    EXPECT_EQ(map["aerobic_training_effect"], Value(0.0));
    EXPECT_TRUE(map["anaerobic_training_effect"].isNull());
    EXPECT_TRUE(map.contains(QStringLiteral("anaerobic_training_effect")));
    EXPECT_EQ(map["sessions"].at(1)["training_effect"], Value(0.0));
    EXPECT_TRUE(map["sessions"].at(1)["aerobic_training_effect"].isNull());
    const Value prefixed = s.toMapDomainPrefixed();
    EXPECT_TRUE(prefixed["garmin.training.training_effect"].isNull());
    EXPECT_TRUE(
        prefixed["garmin.training.sessions"].at(1)["garmin.training.aerobic_training_effect"].isNull());
    const std::optional<Value> parsed = Value::parseJson(s.toJson());
    ASSERT_TRUE(parsed);
    const std::optional<TrainingSession> back = TrainingSession::fromMap(*parsed);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);
    EXPECT_FALSE(back->exerciseLoad);
    EXPECT_EQ(back->aerobicTrainingEffect, 0.0);
    EXPECT_FALSE(back->sessions[1].aerobicTrainingEffect);
    EXPECT_EQ(back->sessions[1].exerciseLoad, 0.0);
}

TEST(TrainingSessionMapForm, RoundTripThroughJsonGivesAnEqualSession)
{
    const TrainingSession s = makeSession();
    const std::optional<Value> parsed = Value::parseJson(s.toJson());
    ASSERT_TRUE(parsed);
    QString error;
    const std::optional<TrainingSession> back = TrainingSession::fromMap(*parsed, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(*back, s);
    EXPECT_EQ(back->hash(), s.hash());
    EXPECT_EQ(back->sessions[0].laps[0].positionSamples, s.sessions[0].laps[0].positionSamples);
    // Zone figures such as hrZone5 and paceZone1 do not count for equality, nor does
    // startTimeUtcOffset, so the comparison above says nothing about such fields and they are
    // checked one by one.
    EXPECT_EQ(back->hrZone1, std::optional<qint64>(20));
    EXPECT_EQ(back->paceZone4, std::optional<qint64>(1800));
    EXPECT_EQ(back->startTimeUtcOffset, 0);
    // QDateTime compares by instant whatever the time spec, so that the time comes back as local
    // time needs its own check.
    EXPECT_EQ(back->startTime.timeSpec(), Qt::LocalTime);
}

TEST(TrainingSessionMapForm, FieldsThatAreNotReadComeBackEmpty)
{
    // These fields get values that differ from the defaults; reading back the defaults then shows
    // that the way through the map drops them. running_index has a key among the written ones, yet
    // the reader leaves the field empty.
    TrainingSession s = makeSession();
    s.polarCardioLoad = 33;
    s.runningIndex = 50;
    s.startTimeUtcOffset = 7200;
    s.sessions[0].laps[0].powerDurationInZones = {{QStringLiteral("Z1"), std::chrono::seconds(5)}};
    const std::optional<TrainingSession> back = TrainingSession::fromMap(s.toMap());
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->polarCardioLoad);
    EXPECT_FALSE(back->runningIndex);
    EXPECT_EQ(back->startTimeUtcOffset, 0);
    EXPECT_TRUE(back->sessions[0].laps[0].powerDurationInZones.isEmpty());
}

// One way to spoil a valid session map. The change runs on a fresh map, so the refusal can be put
// down to that single change.
struct BadMapCase {
    // Becomes part of the test's name in googletest, so it must be unique in the suite and hold
    // just letters, digits and underscores.
    const char *name;
    std::function<void(Value &)> change;
};

class SessionFromMapFails : public testing::TestWithParam<BadMapCase> {};

TEST_P(SessionFromMapFails, ReportsAnErrorAndNoSession)
{
    Value map = makeSession().toMap();
    GetParam().change(map);
    QString error;
    EXPECT_FALSE(TrainingSession::fromMap(map, &error));
    EXPECT_FALSE(error.isEmpty());
}

// The time out of range is 9e15 milliseconds, about 285,000 years after 1970: a number, but
// refused as an instant.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionFromMapFails,
    testing::Values(
        BadMapCase{"missing_id", [](Value &m) { m.asMap().remove(QStringLiteral("id")); }},
        BadMapCase{"ascent_under_snake_name",
                   [](Value &m) {
                       // The value is moved to the name that sub-sessions and laps use. The
                       // session reader looks for ascen_total, so it finds none and refuses the
                       // map.
                       m["ascent_total"] = m["ascen_total"];
                       m.asMap().remove(QStringLiteral("ascen_total"));
                   }},
        BadMapCase{"text_for_number", [](Value &m) { m["distance"] = "far"; }},
        BadMapCase{"sub_session_without_laps",
                   [](Value &m) { m["sessions"].asList()[0].asMap().remove(QStringLiteral("laps")); }},
        BadMapCase{
            "sample_key_not_integer",
            [](Value &m) {
                m["sessions"].asList()[0]["laps"].asList()[0]["hr_samples"] = Value::map({{"07:30", 100}});
            }},
        BadMapCase{"position_without_lat",
                   [](Value &m) {
                       m["sessions"].asList()[0]["laps"].asList()[0]["position_samples"] =
                           Value::map({{"60000", Value::map({{"lng", 1.0}})}});
                   }},
        BadMapCase{"time_out_of_range", [](Value &m) { m["startTime"] = qint64(9e15); }},
        BadMapCase{"device_without_texts",
                   [](Value &m) {
                       m["device"] = Value::map({{"id", 1}});
                   }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TrainingSessionMapForm, SubSessionAndLapReadersApplyTheirDefaults)
{
    // Holds little more than the times, duration and laps; without an id the sub-session is still
    // accepted, while a session map without an id is refused.
    const Value subMap =
        Value::map({{"start_time", 0}, {"end_time", 60000}, {"duration", 60}, {"laps", Value::list()}});
    const std::optional<TrainingSubSession> sub = TrainingSubSession::fromMap(subMap);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->type, QString()); // not the constructor's "Unknown"
    EXPECT_EQ(TrainingSubSession{}.type, QStringLiteral("Unknown"));
    const Value lapMap = Value::map({{"start_time", 0},
                                     {"end_time", 60000},
                                     {"duration", 60},
                                     {"hr_samples", Value::map({{"60000", 150}})},
                                     {"calories", 12.9}});
    const std::optional<Lap> lap = Lap::fromMap(lapMap);
    ASSERT_TRUE(lap);
    // 12.9 is cut to 12, not rounded to 13.
    EXPECT_EQ(lap->caloriesTotal, 12);
    ASSERT_EQ(lap->hrSamples.size(), 1u);
    EXPECT_EQ(lap->hrSamples.entries()[0].first, 60000);
    EXPECT_TRUE(lap->speedSamples.isEmpty());
    EXPECT_FALSE(Lap::fromMap(Value::map({{"end_time", 0}, {"duration", 1}})));
}

TEST(TrainingSessionValues, IgnoredFieldsDoNotChangeEqualityOrHash)
{
    const TrainingSession a = makeSession();
    TrainingSession b = a;
    // Changes just fields that equality passes over. hash must pass over them too, since equal
    // sessions with different hashes would break hashed containers.
    b.date = b.date.addDays(1);
    b.paceMax = 3;
    b.startTimeUtcOffset = 3600;
    b.hrZone5 = 99;
    b.paceZone1 = 10;
    b.proteinPercentage = 20;
    b.runningIndex = 51;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());

    TrainingSubSession s1 = a.sessions[0];
    TrainingSubSession s2 = s1;
    s2.paceMax = 9;
    s2.exerciseLoad = 99;
    s2.primaryBenefit = QStringLiteral("other");
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(s1.hash(), s2.hash());

    Lap l1 = s1.laps[0];
    Lap l2 = l1;
    l2.powerDurationInZones = {{QStringLiteral("Z"), std::chrono::seconds(1)}};
    EXPECT_EQ(l1, l2);
    // Pace samples count for equality but not for the hash. That is allowed: unequal laps may
    // share a hash, equal ones may not differ in it.
    l2.paceSamples.set(local(6, 0), 5.0);
    EXPECT_NE(l1, l2);
    EXPECT_EQ(l1.hash(), l2.hash());
}

TEST(TrainingSessionValues, ComparedFieldsAndNaN)
{
    const TrainingSession a = makeSession();
    TrainingSession b = a;
    b.sessions[1].laps[0].hrSamples.set(local(23, 0), 1);
    EXPECT_NE(a, b);
    TrainingSession c = a;
    c.device->manufacturer = QStringLiteral("polar");
    EXPECT_NE(a, c);
    EXPECT_NE(a.hash(), c.hash());

    // A NaN differs from itself, so a copy that holds one is unequal to its source; comparing an
    // object with itself still gives true.
    TrainingSession nan = a;
    nan.cadenceAverage = std::numeric_limits<double>::quiet_NaN();
    const TrainingSession copy = nan;
    EXPECT_TRUE(nan == nan);
    EXPECT_FALSE(nan == copy);
}

TEST(TrainingSessionValues, HashSetKeepsOneOfTwoEqualSessions)
{
    // unordered_set needs a hash functor; with the hash it finds the bucket and with operator== it
    // drops the second session, so the two must agree.
    struct Hash {
        size_t operator()(const TrainingSession &s) const { return s.hash(); }
    };
    std::unordered_set<TrainingSession, Hash> set;
    set.insert(makeSession());
    set.insert(makeSession());
    EXPECT_EQ(set.size(), 1u);
}

TEST(TrainingSessionValues, TextForms)
{
    const TrainingSession s = makeSession();
    const QString text = s.toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("TrainingSession(id: s1, type: multisport, integration: "
                                               "garmin, sessions: [TrainingSubSession(id: s1-run")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(", device: Device(id: 7, serialNumber: SN1, manufacturer: "
                                             "garmin, product: Forerunner, deviceType: watch))")));
    const QString lapText = s.sessions[0].laps[0].toString();
    EXPECT_TRUE(lapText.startsWith(QStringLiteral("Lap(id: s1-l1, subSessionId: s1-run")));
    EXPECT_TRUE(lapText.contains(QStringLiteral(", calories: 3, ")));
    EXPECT_TRUE(lapText.endsWith(QStringLiteral(", paceDurationInZones: {})")));
}

TEST(TrainingSessionSamples, PresenceLooksAtEveryLap)
{
    TrainingSession s{.id = QStringLiteral("p"), .type = QStringLiteral("running")};
    EXPECT_FALSE(s.hasAnySamples());
    TrainingSubSession sub{.id = QStringLiteral("sub")};
    sub.laps.push_back(Lap{.id = QStringLiteral("l1")});
    // Samples go into the second lap alone, so a check that stopped at the first lap would answer
    // no.
    Lap second{.id = QStringLiteral("l2")};
    second.hrSamples.set(local(7, 0), 100);
    sub.laps.push_back(second);
    s.sessions.push_back(sub);
    EXPECT_TRUE(s.hasHrSamples());
    EXPECT_TRUE(s.hasAnySamples());
    EXPECT_FALSE(s.hasPowerSamples());

    // With pace as the one series left, hasPaceSamples says yes while hasAnySamples says no: pace
    // does not count among its series.
    TrainingSession paceOnly = s;
    paceOnly.sessions[0].laps[1].hrSamples.clear();
    paceOnly.sessions[0].laps[1].paceSamples.set(local(7, 0), 5.0);
    EXPECT_TRUE(paceOnly.hasPaceSamples());
    EXPECT_FALSE(paceOnly.hasAnySamples());
}

TEST(SampleSeries, RepeatedInstantKeepsFirstPlaceWithLaterValue)
{
    SampleSeries<double> series;
    series.set(local(7, 0, 0), 1);
    series.set(local(7, 0, 1), 2);
    // The instant of the first entry again: its value becomes 3 in place, and the entry neither
    // moves to the end nor is doubled.
    series.set(local(7, 0, 0), 3);
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series.entries()[0].second, 3);
    EXPECT_EQ(series.entries()[1].second, 2);
}

TEST(TrainingSessionMapForm, SubSessionWritesItsStartTwice)
{
    const TrainingSession session = makeSession();
    const TrainingSubSession &sub = session.sessions[0];
    const Value map = sub.toMap();
    EXPECT_EQ(map["date"], map["start_time"]);
    EXPECT_TRUE(map["ascent_total"].isNull()); // written, as a figure the session does not hold
    EXPECT_TRUE(map.contains(QStringLiteral("ascent_total")));
    EXPECT_FALSE(
        sub.toMapDomainPrefixed(QStringLiteral("garmin")).contains(QStringLiteral("garmin.training.date")));
    TrainingSession empty = makeSession();
    empty.sessions.clear();
    // An empty list of sub-sessions is read as valid, whereas the map below with nothing but an id
    // is refused.
    const std::optional<TrainingSession> back = TrainingSession::fromMap(empty.toMap());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->sessions.empty());
    EXPECT_FALSE(TrainingSession::fromMap(Value::map({{"id", "x"}})));
}
