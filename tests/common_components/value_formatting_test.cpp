/*
 * Pins the texts shown for measured values, durations and dates, and the sport that a session's
 * type text stands for. Most checks are tables: a small struct holds an input and its expected
 * result, a parameterised test compares the two, and the lists below it supply the rows. A new
 * rule therefore usually needs only a new row. The sport kinds are then checked against their
 * icons and cadence units. The tests share no state and can run in any order.
 */
#include "common_components/date_format_helper.h"
#include "common_components/material_icons.h"
#include "common_components/value_formatting.h"
#include "utils/sport_kind.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <limits>
#include <utility>

namespace zavoriz {
namespace {

// Milliseconds since the epoch for a clock time on 5 March 2024 in the machine's own zone. The
// formatter shows local time, so localMillis(22, 45) reads "22:45" wherever the test runs, while a
// fixed number would fit only one zone.
qint64 localMillis(int h, int m)
{
    return QDateTime(QDate(2024, 3, 5), QTime(h, m), QTimeZone::systemTimeZone()).toMSecsSinceEpoch();
}

// The dotted name in `variable` selects the rule, and the type held by `value` decides whether
// that rule applies. So 5000 and 5000.0 are different cases, and a row must use the type that the
// stored data would have.
struct FormatCase {
    const char *name;
    QString variable;
    Value value;
    QString expected;
};

class FormatVariableData : public ::testing::TestWithParam<FormatCase> {};

// The rows cover the fallbacks as much as the rules: a value that a rule cannot use comes out as
// its plain text, as with "abc" for a duration, and a missing value reads "null" whatever the
// variable. One exception is the bare sleep duration, where text gives "0".
TEST_P(FormatVariableData, GivesTheDisplayText)
{
    const FormatCase &c = GetParam();
    EXPECT_EQ(attemptToFormatVariableData(c.variable, c.value), c.expected) << c.variable.toStdString();
}

// Inside this namespace the name hides the C library's function `nan`, so the table's rows get the
// number.
const double nan = std::numeric_limits<double>::quiet_NaN();
// Has no time of day, so the minutes-from-midnight rule must give "Infinity" and not try to
// convert it.
const double inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    AllRules, FormatVariableData,
    ::testing::Values(
        // durations
        FormatCase{"duration", "garmin.training.duration", 3725, "01:02:05"},
        FormatCase{"duration_average_truncated", "garmin.training.duration.average", 3725.9, "01:02:05"},
        FormatCase{"hr_zone", "garmin.training.hr_zone_3", 59, "00:00:59"},
        FormatCase{"training_duration_bare", "training.duration", 360000, "100:00:00"},
        FormatCase{"duration_five_parts_average", "garmin.training.duration.day.average", 61, "00:01:01"},
        FormatCase{"duration_nan", "garmin.training.duration", nan, "NaN"},
        FormatCase{"duration_text", "garmin.training.duration", "abc", "abc"},
        FormatCase{"sleep_duration_bare", "sleep.duration", 27000, "07:30:00"},
        FormatCase{"sleep_duration_long", "sleep.duration", 45000.7, "12:30:00"},
        FormatCase{"sleep_duration_text", "sleep.duration", "x", "0"},
        // distances
        FormatCase{"distance_real", "garmin.training.distance", 12.3456, "12.35"},
        FormatCase{"distance_text", "distance", "12.3456", "12.35"},
        FormatCase{"distance_text_not_number", "distance", "abc", "abc"},
        FormatCase{"distance_int", "distance", 5000, "5000"},
        FormatCase{"total_distance", "training.total_distance", 5000, "5000.00"},
        // times of day
        FormatCase{"start_time_millis", "oura.sleep.start_time", Value(localMillis(22, 45)), "22:45"},
        FormatCase{"start_time_real", "oura.sleep.start_time", 1700000000000.0, "1700000000000.0"},
        FormatCase{"end_time_bare", "end_time", Value(localMillis(6, 5)), "06:05"},
        FormatCase{"from_midnight_with_value", "polar.sleep.start_time_from_midnight_minutes", 1380.0,
                   "23:00 (1380.0)"},
        FormatCase{"from_midnight_int", "start_time_from_midnight_minutes", 390, "06:30 (390)"},
        FormatCase{"from_midnight_next_day", "start_time_from_midnight_minutes", 1470, "00:30 (1470)"},
        FormatCase{"from_midnight_previous_day", "start_time_from_midnight_minutes", -30, "23:30 (-30)"},
        FormatCase{"end_from_midnight", "end_time_from_midnight_minutes", 1380.0, "23:00"},
        FormatCase{"end_from_midnight_int", "end_time_from_midnight_minutes", 390, "06:30"},
        FormatCase{"from_midnight_infinite", "end_time_from_midnight_minutes", inf, "Infinity"},
        // latency, recovery, stress
        FormatCase{"latency", "oura.sleep.latency", 5400, "1h 30m"},
        FormatCase{"latency_under_minute", "latency", 59, "0h 0m"},
        FormatCase{"recovery_high", "garmin.stress.recovery_high", 3660.5, "1h 1m"},
        FormatCase{"stress_high", "garmin.stress.stress_high", 95, "1h 35m"},
        // speeds
        FormatCase{"speed_avg", "speed_avg", 2.5, "9.00 km/h"},
        FormatCase{"speed_avg_int_falls_back", "speed_avg", 3, "3"},
        FormatCase{"speed_max", "garmin.training.speed_max", 10.0, "36.00 km/h"},
        // plain numbers and rounding
        FormatCase{"rollup_int", "garmin.training.hr_average.max", 152, "152"},
        FormatCase{"rollup_real", "garmin.training.hr_average.max", 152.4, "152.40"},
        FormatCase{"four_parts_without_suffix", "garmin.training.duration.week", 3725, "3725"},
        FormatCase{"four_parts_without_suffix_real", "garmin.training.duration.week", 1.5, "1.50"},
        FormatCase{"half_away_from_zero", "x", 0.125, "0.13"},
        FormatCase{"stored_below_half", "x", 1.005, "1.00"}, FormatCase{"whole_real", "x", 2.0, "2.00"},
        FormatCase{"negative_half", "x", -0.125, "-0.13"}, FormatCase{"text_plain", "x", "hello", "hello"},
        // missing values
        FormatCase{"missing_plain", "x", Value(), "null"},
        FormatCase{"missing_duration", "garmin.training.duration", Value(), "null"},
        FormatCase{"missing_distance", "distance", Value(), "null"},
        FormatCase{"missing_sleep_duration", "sleep.duration", Value(), "null"},
        FormatCase{"missing_start_time", "start_time", Value(), "null"},
        FormatCase{"missing_latency", "latency", Value(), "null"},
        FormatCase{"missing_speed", "speed_avg", Value(), "null"},
        FormatCase{"missing_from_midnight", "start_time_from_midnight_minutes", Value(), "null"},
        // counts beyond the dates a time of day can be taken from fall back to their text
        FormatCase{"start_time_beyond_dates", "start_time", Value(std::numeric_limits<qint64>::max()),
                   "9223372036854775807"},
        FormatCase{"start_time_before_dates", "oura.sleep.end_time",
                   Value(std::numeric_limits<qint64>::min()), "-9223372036854775808"},
        FormatCase{"from_midnight_beyond_dates", "start_time_from_midnight_minutes", Value(qint64(1) << 60),
                   "1152921504606846976"},
        FormatCase{"end_from_midnight_beyond_dates", "end_time_from_midnight_minutes", 1e18,
                   "1000000000000000000.0"}),
    [](const auto &info) { return std::string(info.param.name); });

// A number, how many decimals to keep, and the exact text expected for it.
struct FixedCase {
    double value;
    int decimals;
    const char *expected;
};

class ToStringAsFixed : public ::testing::TestWithParam<FixedCase> {};

// "Exact" means the binary value the double really holds, not the decimal written in the source.
// Multiplying by a power of ten and rounding would not do, because the product is itself rounded
// and can land on a tie that the value never had.
TEST_P(ToStringAsFixed, RoundsTheExactValueHalfAwayFromZero)
{
    const FixedCase &c = GetParam();
    EXPECT_EQ(toStringAsFixed(c.value, c.decimals), QString::fromLatin1(c.expected));
}

// 5.25 and 0.125 are exact in binary, so they are true ties and move away from zero, to "5.3" and
// "0.13"; -2.5 becomes "-3" for the same reason. 1.005 and 9.995 are stored slightly below what is
// written, so they round down to "1.00" and "9.99". 9.999 carries into a new digit, "10.00". A
// negative number that rounds to zero keeps its sign, "-0.00". From 1e21 on the text switches to
// exponent form and ignores the decimals.
INSTANTIATE_TEST_SUITE_P(Cases, ToStringAsFixed,
                         ::testing::Values(FixedCase{5.25, 1, "5.3"}, FixedCase{0.125, 2, "0.13"},
                                         FixedCase{1.005, 2, "1.00"}, FixedCase{2.0, 2, "2.00"},
                                         FixedCase{0.5, 0, "1"}, FixedCase{-2.5, 0, "-3"},
                                         FixedCase{9.995, 2, "9.99"}, FixedCase{9.999, 2, "10.00"},
                                         FixedCase{-0.001, 2, "-0.00"}, FixedCase{1e-300, 2, "0.00"},
                                         FixedCase{123456789.125, 2, "123456789.13"},
                                         FixedCase{1e21, 2, "1e+21"}));

TEST(PrintDuration, WritesHoursMinutesSeconds)
{
    using namespace std::chrono;
    // 3723 = 1 * 3600 + 2 * 60 + 3.
    EXPECT_EQ(printDuration(seconds(3723)), "01:02:03");
    // One sign in front of the whole text; the parts themselves are written without a sign.
    EXPECT_EQ(printDuration(seconds(-3723)), "-01:02:03");
    // Hours are not wrapped into days and may take more than two digits.
    EXPECT_EQ(printDuration(seconds(360000)), "100:00:00");
    EXPECT_EQ(printDuration(seconds(0)), "00:00:00");
    // One millisecond short of a minute: the fraction is cut and not rounded up to "00:01:00".
    EXPECT_EQ(printDuration(milliseconds(59999)), "00:00:59");
    // The smallest 64-bit count has no positive counterpart, so simply negating it would overflow.
    // Only the sign is checked here.
    EXPECT_EQ(printDuration(microseconds(std::numeric_limits<int64_t>::min())).left(1), "-");
}

TEST(DateFormatHelper, FormatsWithTheUsersPattern)
{
    // The one-digit minute and second show that the time is padded to two digits.
    const QDateTime at(QDate(2024, 12, 31), QTime(18, 5, 9));
    // The pattern covers only the date; the hours and minutes are added by the helper.
    EXPECT_EQ(DateFormatHelper::formatDateTime("dd.MM.yyyy", at), "31.12.2024 18:05");
    EXPECT_EQ(DateFormatHelper::formatDateTimeWithSecondsWithoutListening("dd.MM.yyyy", at), "31.12.2024 18:05:09");
    EXPECT_EQ(DateFormatHelper::formatDate("yyyy-MM-dd", at), "2024-12-31");
    EXPECT_EQ(DateFormatHelper::formatDateWithoutListening("dd.MM.yyyy", at), "31.12.2024");
    // A formatter made from a pattern adds nothing of its own, so no time follows the date.
    EXPECT_EQ(DateFormatHelper::getDateFormatter("M/d/yyyy").format(at), "12/31/2024");
}

// The patterns the settings offer carry a time of their own: a date-time shows its time once,
// the helper's own (with seconds where asked) after the pattern's date.
TEST(DateFormatHelper, APatternWithATimeShowsTheTimeOnce)
{
    const QDateTime at(QDate(2024, 12, 31), QTime(18, 5, 9));
    // Appending the time to the whole pattern would give "31.12.2024 18:05 18:05", so the
    // pattern's own time has to go first.
    EXPECT_EQ(DateFormatHelper::formatDateTime("dd.MM.yyyy HH:mm", at), "31.12.2024 18:05");
    EXPECT_EQ(DateFormatHelper::formatDateTimeWithSecondsWithoutListening("dd.MM.yyyy HH:mm", at),
              "31.12.2024 18:05:09");
    EXPECT_EQ(DateFormatHelper::formatDateTimeWithSecondsWithoutListening("MM/dd/yyyy HH:mm", at),
              "12/31/2024 18:05:09");
    EXPECT_EQ(DateFormatHelper::formatDateTimeWithSecondsWithoutListening("yyyy-MM-dd HH:mm", at),
              "2024-12-31 18:05:09");
}

TEST(DateFormatHelper, FixedFormattersUseTheirPatterns)
{
    // Day, month and hour have one digit, so a padded pattern ("07.03.2024") can be told from an
    // unpadded one ("3 2024").
    const QDateTime at(QDate(2024, 3, 7), QTime(8, 4, 0));
    EXPECT_EQ(DateFormatHelper::getSimpleDateFormat().format(at), "2024-03-07");
    EXPECT_EQ(DateFormatHelper::getDefaultDateFormatter().format(at), "07.03.2024");
    EXPECT_EQ(DateFormatHelper::getIntraDayDateFormat().format(at), "08:04");
    EXPECT_EQ(DateFormatHelper::getTimeFormat().format(at), "07.03 08:04");
    EXPECT_EQ(DateFormatHelper::getSimpleMonthYearFormatter().format(at), "3 2024");
    EXPECT_EQ(DateFormatHelper::getSimpleMonthFormatter().format(at), "3");
    EXPECT_EQ(DateFormatHelper::formatTime(at), "08:04");
    // The week formatters have no week field and print the letter.
    EXPECT_EQ(DateFormatHelper::getWeekYearFormatter().format(at), "w 2024");
    EXPECT_EQ(DateFormatHelper::getSimpleWeekFormatter().format(at), "w");
    // Month names depend on the language, so it is fixed here; with the machine's own locale the
    // two checks below would fail on a system that is not English.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma inside them would split the macro's argument.
    EXPECT_EQ((DateFormatter{"MMM dd yyyy", english}.format(at)), "Mar 07 2024");
    EXPECT_EQ((DateFormatter{"MMMM yyyy", english}.format(at)), "March 2024");
}

TEST(DateFormatHelper, DateOnlyPatternDropsTheTime)
{
    // The space between date and time goes as well, so the result can be used as a pattern without
    // trimming.
    EXPECT_EQ(DateFormatHelper::dateOnlyPattern("dd.MM.yyyy HH:mm"), "dd.MM.yyyy");
    EXPECT_EQ(DateFormatHelper::dateOnlyPattern("yyyy-MM-dd HH:mm:ss"), "yyyy-MM-dd");
    // Nothing is left once the time is gone, so the helper falls back to the ISO order; an empty
    // pattern would be of no use to a date field.
    EXPECT_EQ(DateFormatHelper::dateOnlyPattern("HH:mm"), "yyyy-MM-dd");
    // The marker for morning and afternoon counts as part of the time and is dropped with it.
    EXPECT_EQ(DateFormatHelper::dateOnlyPattern("M/d/yyyy h:mm a"), "M/d/yyyy");
    // The hint is the pattern in lower case, meant to be read by people. It cannot serve as a
    // pattern itself, since "mm" stands for minutes there.
    EXPECT_EQ(DateFormatHelper::dateHint("dd.MM.yyyy"), "dd.mm.yyyy");
}

// --- Sports of sessions ---

struct SportCase {
    // The text as it is stored with the session: any letter case, with words separated by spaces,
    // underscores or hyphens or joined as in "bikeToRunTransition".
    const char *type;
    SportKind kind;
};
// The lists below guard against matching on parts of a text too eagerly. "MOTORSPORTS_ROADRACING"
// contains "road" and "horseback_riding" contains "riding", yet neither is a bike ride.
// "bikeToRunTransition" names two sports and is still Other, and so is "OFFROADTRIATHLON", while
// "OFFROADTRIATHLON_RUNNING" is the running leg and counts as Run.
class SportKindOfType : public ::testing::TestWithParam<SportCase> {};

// The type texts the imports store, source by source.
TEST_P(SportKindOfType, NamesTheSport)
{
    // The type is printed with a failure because these lists name no cases, so the test's own name
    // carries just an index.
    EXPECT_EQ(sportKindOf(QString::fromLatin1(GetParam().type)), GetParam().kind) << GetParam().type;
}

using K = SportKind;
// FIT: the sport's name when the file names no profile (every sport the reader knows, and
// "unknown" without one), the device's profile name in lower case when it does, and
// "multisport" for a file of several sessions.
INSTANTIATE_TEST_SUITE_P(
    FitSports, SportKindOfType,
    ::testing::Values(SportCase{"generic", K::Other}, SportCase{"running", K::Run},
                      SportCase{"cycling", K::Ride}, SportCase{"transition", K::Other},
                      SportCase{"fitness equipment", K::Other}, SportCase{"swimming", K::Swim},
                      SportCase{"basketball", K::Other}, SportCase{"soccer", K::Other},
                      SportCase{"tennis", K::Other}, SportCase{"american football", K::Other},
                      SportCase{"training", K::Other}, SportCase{"walking", K::Walk},
                      SportCase{"cross country skiing", K::Other}, SportCase{"alpine skiing", K::Other},
                      SportCase{"snowboarding", K::Other}, SportCase{"rowing", K::Other},
                      SportCase{"mountaineering", K::Other}, SportCase{"hiking", K::Walk},
                      SportCase{"multisport", K::Other}, SportCase{"paddling", K::Other},
                      SportCase{"unknown", K::Other}, SportCase{"", K::Other}));
// Users can name profiles freely, so single words decide, and their precedence matters. "road"
// alone is a ride, but "road walking" is a walk; "swimrun" counts as swimming. "mountain" is a
// ride while "ski mountaineering" is not, so a plain search for "mountain" would be wrong.
// "indoor" says nothing by itself: "bike indoor" is a ride, "row indoor" is Other. "Road" beside
// "road" shows that letter case does not matter.
INSTANTIATE_TEST_SUITE_P(
    FitProfileNames, SportKindOfType,
    ::testing::Values(
        SportCase{"road", K::Ride}, SportCase{"Road", K::Ride}, SportCase{"mountain", K::Ride},
        SportCase{"mtb", K::Ride}, SportCase{"gravel", K::Ride}, SportCase{"cyclocross", K::Ride},
        SportCase{"bike", K::Ride}, SportCase{"bike indoor", K::Ride}, SportCase{"indoor cycling", K::Ride},
        SportCase{"virtual ride", K::Ride}, SportCase{"e-bike", K::Ride}, SportCase{"bmx", K::Ride},
        SportCase{"commute", K::Ride}, SportCase{"run", K::Run}, SportCase{"trail run", K::Run},
        SportCase{"treadmill", K::Run}, SportCase{"track run", K::Run}, SportCase{"walk", K::Walk},
        SportCase{"hike", K::Walk}, SportCase{"road walking", K::Walk}, SportCase{"pool swim", K::Swim},
        SportCase{"lap swimming", K::Swim}, SportCase{"open water", K::Swim}, SportCase{"pool", K::Swim},
        SportCase{"swimrun", K::Swim}, SportCase{"triathlon", K::Other}, SportCase{"duathlon", K::Other},
        SportCase{"strength", K::Strength}, SportCase{"cardio", K::Other}, SportCase{"yoga", K::Other},
        SportCase{"hiit", K::Other}, SportCase{"row indoor", K::Other}, SportCase{"xc classic ski", K::Other},
        SportCase{"sup", K::Other}, SportCase{"golf", K::Other}, SportCase{"climb", K::Other},
        SportCase{"ski mountaineering", K::Other}, SportCase{"indoor", K::Other}));
// TCX: the Sport attribute of an activity.
INSTANTIATE_TEST_SUITE_P(TcxSports, SportKindOfType,
                         ::testing::Values(SportCase{"Running", K::Run}, SportCase{"Biking", K::Ride},
                                           SportCase{"Other", K::Other}));
// Polar: the sport keys a sync stores, and the FIT sports the export import maps them to.
INSTANTIATE_TEST_SUITE_P(
    PolarSports, SportKindOfType,
    ::testing::Values(
        SportCase{"ROAD_BIKING", K::Ride}, SportCase{"MOUNTAIN_BIKING", K::Ride},
        SportCase{"INDOOR_CYCLING", K::Ride}, SportCase{"SPINNING", K::Ride}, SportCase{"E_BIKE", K::Ride},
        SportCase{"ORIENTEERING_MTB", K::Ride}, SportCase{"TRIATHLON_CYCLING", K::Ride},
        SportCase{"OFFROADDUATHLON_CYCLING", K::Ride}, SportCase{"RUNNING", K::Run},
        SportCase{"ROAD_RUNNING", K::Run}, SportCase{"TREADMILL_RUNNING", K::Run},
        SportCase{"JOGGING", K::Run}, SportCase{"OFFROADTRIATHLON_RUNNING", K::Run},
        SportCase{"POOL_SWIMMING", K::Swim}, SportCase{"OPEN_WATER_SWIMMING", K::Swim},
        SportCase{"OFFROADTRIATHLON_SWIMMING", K::Swim}, SportCase{"WALKING", K::Walk},
        SportCase{"NORDIC_WALKING", K::Walk}, SportCase{"HIKING", K::Walk},
        SportCase{"STRENGTH_TRAINING", K::Strength}, SportCase{"LES_MILLS_GRIT_STRENGTH", K::Strength},
        SportCase{"OFFROADTRIATHLON", K::Other}, SportCase{"OFFROADDUATHLON", K::Other},
        SportCase{"TRIATHLON", K::Other}, SportCase{"FREE_MULTISPORT", K::Other},
        SportCase{"MOTORSPORTS_ROADRACING", K::Other}, SportCase{"MOTORSPORTS_MOTOCROSS", K::Other},
        SportCase{"GYMNASTICK", K::Other}, SportCase{"RIDING", K::Other}, SportCase{"OTHER_INDOOR", K::Other},
        SportCase{"motorcycling", K::Other}, SportCase{"e_biking", K::Ride},
        SportCase{"horseback_riding", K::Other}, SportCase{"driving", K::Other},
        SportCase{"cross_country_skiing", K::Other}, SportCase{"stand_up_paddleboarding", K::Other}));
// Apple Health: the workout names it maps HealthKit's types to.
INSTANTIATE_TEST_SUITE_P(AppleHealthWorkouts, SportKindOfType,
                         ::testing::Values(SportCase{"running", K::Run}, SportCase{"cycling", K::Ride},
                                           SportCase{"swimming", K::Swim}, SportCase{"strength", K::Strength},
                                           SportCase{"walking", K::Walk}, SportCase{"hiking", K::Walk},
                                           SportCase{"gymnastics", K::Other},
                                           SportCase{"wheelchair", K::Other},
                                           SportCase{"elliptical", K::Other}, SportCase{"dancing", K::Other},
                                           SportCase{"skiing", K::Other}));
// Garmin: the legs of a multisport activity and the transitions between them.
INSTANTIATE_TEST_SUITE_P(GarminLegs, SportKindOfType,
                         ::testing::Values(SportCase{"swimToBikeTransition", K::Other},
                                           SportCase{"bikeToRunTransition", K::Other},
                                           SportCase{"multi_sport", K::Other},
                                           SportCase{"road_biking", K::Ride}));

// The picture of each kind is a glyph of the icon font.
TEST(SportKind, EachKindHasItsPicture)
{
    // Written out by hand: a kind added to the enum is not checked until it gets a row here.
    const std::pair<SportKind, const char *> pictures[] = {
        {K::Ride, "directions_bike"},    {K::Swim, "pool"},
        {K::Run, "directions_run"},      {K::Walk, "directions_walk"},
        {K::Strength, "fitness_center"}, {K::Other, "sports"}};
    for (const auto &[kind, icon] : pictures) {
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(sportIconName(kind), icon);
        // The name alone proves little, as a misspelt one in both places would still match.
        // Looking the glyph up shows that the icon font has it.
        EXPECT_FALSE(materialIcon(sportIconName(kind)).isNull()) << icon;
    }
}

TEST(SportKind, CadenceUnitIsRpmOnlyOnABike)
{
    EXPECT_EQ(cadenceUnitOf(SportKind::Ride), QStringLiteral("rpm"));
    EXPECT_EQ(cadenceUnitOf(SportKind::Run), QStringLiteral("spm"));
    // Swimming shares the unit of running, so the choice is between a ride and the rest, not
    // between a run and the rest.
    EXPECT_EQ(cadenceUnitOf(SportKind::Swim), QStringLiteral("spm"));
}

}  // namespace
}  // namespace zavoriz
