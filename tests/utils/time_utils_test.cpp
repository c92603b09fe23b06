/*
 * Checks the calendar helpers, the ISO date-time texts, duration parsing, number statistics and
 * LocalTimeCache. Expected values are either literals or come from QDateTime and QDate, which
 * serve as the reference for long walks over instants and days. A cache keeps state between calls,
 * so its tests send many instants through one object, in and out of order, and compare the answers
 * with Qt's own or with those of a second cache. Local times follow the zone of the process; the
 * test with named zones sets the zone first and builds its date-times, caches and scopes
 * afterwards.
 */
#include "utils/data_utils.h"
#include "utils/iso_date_time.h"
#include "utils/time_utils.h"
#include "utils/util.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace zavoriz;

namespace {

// Local midnight is the form the day helpers return, so comparing with it also checks that the
// time of day was dropped.
QDateTime midnightOf(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::LocalTime);
}

TEST(Calendar, WeeksMonthsAndYears)
{
    // Weeks start on Monday: 10 March 2024 is a Sunday and belongs to the week of the 4th, while a
    // Monday keeps its date and loses its time.
    EXPECT_EQ(weekOnly(QDateTime(QDate(2024, 3, 10), QTime(18, 0))), midnightOf(2024, 3, 4));
    EXPECT_EQ(weekOnly(QDateTime(QDate(2024, 3, 4), QTime(18, 0))), midnightOf(2024, 3, 4));
    // The Monday may lie in the year before: 1 January 2023 is a Sunday, six days after 26
    // December 2022.
    EXPECT_EQ(weekOnly(midnightOf(2023, 1, 1)), midnightOf(2022, 12, 26));
    EXPECT_EQ(lastDayOfMonth(midnightOf(2024, 2, 10)), midnightOf(2024, 2, 29));
    EXPECT_EQ(lastDayOfYear(midnightOf(2024, 2, 10)), midnightOf(2024, 12, 31));
    // Week numbers count from 1 January and are not ISO 8601 numbers, which would put 1 January
    // 2023 in week 52 and 1 January 2021 in week 53 of the year before.
    EXPECT_EQ(weekOfYear(midnightOf(2023, 1, 1)), 1);
    EXPECT_EQ(weekOfYear(midnightOf(2021, 1, 1)), 1);
    EXPECT_EQ(weekOfYear(midnightOf(2023, 12, 31)), 53); // 1 January 2023 is a Sunday
    // The week number is carried over to the reference year: 2 January 2021 is in week 1, and week
    // 1 of 2024 begins on Monday 1 January.
    EXPECT_EQ(normalizeWeekToReferenceYear(midnightOf(2021, 1, 2), 2024), midnightOf(2024, 1, 1));
}

TEST(Calendar, StartOfWeekCountsElapsedHours)
{
    // Unlike weekOnly, startOfWeek keeps the time of day. Wednesday is two days after Monday, so
    // 48 hours come off and the result is Monday 4 March at 09:30.
    const QDateTime wednesday(QDate(2024, 3, 6), QTime(9, 30), Qt::LocalTime);
    EXPECT_EQ(startOfWeek(wednesday), wednesday.addMSecs(-2LL * 86'400'000));
    EXPECT_EQ(startOfWeek(wednesday).time(), QTime(9, 30));
}

TEST(Calendar, DaysOfARange)
{
    // Both ends count: a range that starts and ends on one day has one day, and 1 to 8 March has
    // eight, not seven.
    const DateTimeRange one{midnightOf(2024, 3, 1), midnightOf(2024, 3, 1)};
    EXPECT_EQ(countOfDaysInRange(one), 1);
    EXPECT_EQ(daysInRange(one), std::vector<QDateTime>{midnightOf(2024, 3, 1)});
    EXPECT_EQ(countOfDaysInRange({midnightOf(2024, 3, 1), midnightOf(2024, 3, 8)}), 8);
}

TEST(Calendar, DateOnlyFormat)
{
    EXPECT_EQ(getDateOnlyFormat("dd.MM.yyyy HH:mm"), "dd.MM.yyyy");
    EXPECT_EQ(getDateOnlyFormat("dd/MM/yyyy HH:mm"), "dd/MM/yyyy");
    EXPECT_EQ(getDateOnlyFormat("yyyy-MM-dd HH:mm"), "yyyy-MM-dd");
    // A format without a date part falls back to yyyy-MM-dd instead of giving an empty format.
    EXPECT_EQ(getDateOnlyFormat("HH:mm"), "yyyy-MM-dd");
    EXPECT_EQ(getDateOnlyFormat("MM/dd/yyyy h:mm a"), "MM/dd/yyyy");
}

// The date-time texts of the settings file, the log and the API's answers: the same as the
// toolkit's "yyyy-MM-dd" and "HH:mm:ss.zzz" formats give, for local and UTC times, at the ends of
// the years written with four digits and past them, and for invalid values.
TEST(Calendar, IsoDateTimeTextsAreTheToolkitFormats)
{
    // Builds the expected text from Qt's own formatting. A time with a fixed offset is not UTC by
    // its spec, so it is converted to local time and gets no Z.
    const auto toolkit = [](const QDateTime &time, QChar separator) {
        const bool utc = time.timeSpec() == Qt::UTC;
        const QDateTime t = utc ? time : time.toLocalTime();
        return t.date().toString(QStringLiteral("yyyy-MM-dd")) + separator +
               t.time().toString(QStringLiteral("HH:mm:ss.zzz")) + (utc ? QStringLiteral("Z") : QString());
    };
    std::vector<QDateTime> times;
    // Ten dates with four clock times in two specs give 80 values; the null QDate makes invalid
    // date-times whose clock time was still given.
    for (const Qt::TimeSpec spec : {Qt::LocalTime, Qt::UTC}) {
        for (const QDate &date :
             {QDate(2024, 3, 21), QDate(2024, 2, 29), QDate(1, 1, 1), QDate(9, 10, 5), QDate(999, 12, 31),
              QDate(9999, 12, 31), QDate(10000, 1, 1), QDate(-1, 6, 1), QDate(1970, 1, 1), QDate()}) {
            for (const QTime &clock :
                 {QTime(0, 0), QTime(14, 30, 5, 123), QTime(23, 59, 59, 999), QTime(9, 5, 7, 8)})
                times.emplace_back(date, clock, spec);
        }
    }
    // A default-constructed date-time is invalid too, but was never given a date, time or spec.
    times.emplace_back();
    times.push_back(QDateTime::fromMSecsSinceEpoch(1711031405123, Qt::UTC));
    // The same instant as the line above, 14:30:05.123 UTC, held with an offset of one hour, so
    // the formatters must convert it and not print its own 15:30.
    times.push_back(QDateTime::fromMSecsSinceEpoch(1711031405123, Qt::OffsetFromUTC, 3600));
    for (const QDateTime &time : times) {
        SCOPED_TRACE(time.toString(Qt::ISODateWithMs).toStdString());
        EXPECT_EQ(formatIsoDateTime(time), toolkit(time, QLatin1Char('T')));
        EXPECT_EQ(formatPlainDateTime(time), toolkit(time, QLatin1Char(' ')));
    }
    EXPECT_EQ(formatIsoDateTime(QDateTime(QDate(2024, 3, 21), QTime(14, 30, 5, 123), Qt::UTC)),
              QStringLiteral("2024-03-21T14:30:05.123Z"));
}

TEST(Calendar, ParseDuration)
{
    using std::chrono::milliseconds;
    EXPECT_EQ(parseDuration("PT1H30M"), milliseconds(90 * 60 * 1000));
    EXPECT_EQ(parseDuration("-PT5.5S"), milliseconds(-5500));
    // Fractions are rounded to whole milliseconds: 0.0005 s is half a millisecond and becomes 1,
    // not 0.
    EXPECT_EQ(parseDuration("PT0.0005S"), milliseconds(1));
    // Empty text is a duration of zero, whereas a number too large for 64 bits gives no value at
    // all.
    EXPECT_EQ(parseDuration(""), milliseconds(0));
    EXPECT_EQ(parseDuration("PT99999999999999999999H"), std::nullopt);
}

TEST(LocalTimeCache, AgreesWithQDateTimeAcrossAYear)
{
    LocalTimeCache cache;
    const qint64 start = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
    // The step is an hour and 7.777 seconds, so the samples drift through the minutes and seconds
    // instead of hitting full hours. 2024 is a leap year, hence 366 days.
    for (qint64 ms = start; ms < start + 366LL * 86'400'000; ms += 3'600'000 + 7'777) {
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
        const LocalTimeCache::Fields f = cache.fields(ms);
        ASSERT_EQ(f.date(), t.date()) << ms;
        ASSERT_EQ(f.hour, t.time().hour()) << ms;
        ASSERT_EQ(f.minute, t.time().minute()) << ms;
        ASSERT_EQ(f.second, t.time().second()) << ms;
        ASSERT_EQ(f.weekday, t.date().dayOfWeek()) << ms;
    }
}

// Rows of years ask for one instant a day, in any order: the offsets kept between the zone's
// changes must still be the offsets of each instant.
TEST(LocalTimeCache, AgreesWithQDateTimeOverYearsOfDaysInAnyOrder)
{
    LocalTimeCache cache;
    const qint64 start = QDateTime(QDate(2014, 1, 1), QTime(7, 0), Qt::LocalTime).toMSecsSinceEpoch();
    std::vector<qint64> instants;
    // A day and 37 minutes per step moves the clock time along, so the samples pass through the
    // hours of the day in about 39 steps. The 3653 days end in early January 2024.
    for (qint64 ms = start; ms < start + 3653LL * 86'400'000; ms += 86'400'000 + 37 * 60'000)
        instants.push_back(ms);
    // Then back and forth across the whole span, and around a change in Berlin (2024-03-31 01:00 UTC).
    for (size_t i = 0; i + 1 < instants.size(); i += 97)
        instants.push_back(instants[instants.size() - 1 - i]);
    // This change lies after the walk above, so the cache meets it for the first time here.
    const qint64 change = QDateTime(QDate(2024, 3, 31), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
    // The deltas jump from one side of the change to the other, down to a single millisecond, so
    // an offset kept for the wrong side shows at once. The second -1 asks again after the later
    // side has been read.
    for (qint64 delta : {-1LL, 0LL, 1LL, -900'000LL, 900'000LL, -1LL, 3'600'000LL, -3'600'001LL})
        instants.push_back(change + delta);
    for (const qint64 ms : instants) {
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
        const LocalTimeCache::Fields f = cache.fields(ms);
        ASSERT_EQ(f.date(), t.date()) << ms;
        ASSERT_EQ(f.hour, t.time().hour()) << ms;
        ASSERT_EQ(f.minute, t.time().minute()) << ms;
    }
}

// A row's local calendar fields, read from a local date-time as it holds them, are the fields
// of its instant; UTC date-times and epoch milliseconds keep their own readings.
TEST(LocalTimeCache, RowFieldsAgreeWithTheRowInstantAcrossTheYear)
{
    // The reference cache is separate, so an entry wrongly kept in the tested cache cannot also
    // shape the expected fields.
    LocalTimeCache cache, reference;
    const qint64 start = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    for (qint64 ms = start; ms < start + 366LL * 86'400'000; ms += 1'800'000 + 1'234) {
        // One instant in the three forms a row may hold: epoch milliseconds, a local date-time and
        // a UTC date-time.
        for (const Value &at : {Value(ms), Value(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime)),
                                Value(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC))}) {
            const ValueMap row{{"garmin.training.start_time", at}};
            const std::optional<RowInstant> instant = getSuitableInstantFromDataPoint(row);
            const std::optional<LocalTimeCache::Fields> f = getSuitableLocalFieldsFromDataPoint(row, cache);
            ASSERT_TRUE(instant && f) << ms;
            // A UTC value may bring its own fixed offset, which has to be passed on; with the
            // milliseconds alone the reference would answer in the local zone.
            const LocalTimeCache::Fields expected =
                reference.fields(instant->ms, instant->fixedOffsetSeconds);
            ASSERT_EQ(f->date(), expected.date()) << at.toString().toStdString();
            ASSERT_EQ(f->hour, expected.hour) << at.toString().toStdString();
            ASSERT_EQ(f->minute, expected.minute) << at.toString().toStdString();
            ASSERT_EQ(f->second, expected.second) << at.toString().toStdString();
            ASSERT_EQ(f->millisecond, expected.millisecond) << at.toString().toStdString();
            ASSERT_EQ(f->weekday, expected.weekday) << at.toString().toStdString();
        }
    }
    // No fields come back when the row has no date key, nor when the key's text cannot be read.
    EXPECT_FALSE(getSuitableLocalFieldsFromDataPoint(ValueMap{{"v", 1}}, cache));
    EXPECT_FALSE(getSuitableLocalFieldsFromDataPoint(ValueMap{{"time", "not a date"}}, cache));
}

// With a fixed offset the fields are plain calendar arithmetic: the proleptic Gregorian calendar
// of QDate, year 1 to 9999, leap centuries included; outside that QDate's own answer.
TEST(LocalTimeCache, CalendarFieldsMatchQDateOverTheWholeCalendar)
{
    LocalTimeCache cache;
    const QDate epoch(1970, 1, 1);
    // Days are counted from 1970-01-01. -719162 is 1 January of year 1 and 2932896 is 31 December
    // 9999, each listed with its neighbour outside the range. 11016 is 29 February 2000, a leap
    // century, and 47541 is 1 March 2100, in a century year without a leap day.
    std::vector<qint64> days{-719163, -719162, -719162 + 59, 0,       -1,      11016,
                             11017,   11075,   47541,        2932896, 2932897, -800000};
    // 613 leaves a remainder of 4 when divided by 7, so the weekday changes from sample to sample.
    for (qint64 day = -719162; day <= 2932896; day += 613)
        days.push_back(day);
    for (const qint64 day : days) {
        const QDate expected = epoch.addDays(day);
        // 45,296,789 ms is 12:34:56.789. Before 1970 the division must round down: day -1 gives
        // -41,103,211 ms, which truncation would place on day 0 with a negative time.
        const LocalTimeCache::Fields f = cache.fields(day * 86'400'000 + 45'296'789, 0);
        ASSERT_EQ(f.date(), expected) << day;
        ASSERT_EQ(f.weekday, expected.dayOfWeek()) << day;
        ASSERT_EQ(f.hour, 12) << day;
        ASSERT_EQ(f.millisecond, 789) << day;
    }
}

TEST(Statistics, NumberLists)
{
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    // NaN and infinity are left out of both the sum and the count: (1 + 2) / 2 = 1.5. With no
    // finite number left the average is 0, not a division by zero.
    EXPECT_EQ(getAverageForNumberList({1, 2, nan, inf}), Value(1.5));
    EXPECT_EQ(getAverageForNumberList({nan}), Value(0));
    EXPECT_EQ(getAverageForNumberList({}), Value(0));
    // Integer and real zeros are both skipped, so 3 wins; a list of nothing but zeros still gives
    // 0.
    EXPECT_EQ(getMinNonZeroForNumberList({0, 0.0, 5, 3}), Value(3));
    EXPECT_EQ(getMinNonZeroForNumberList({0, 0}), Value(0));
    EXPECT_EQ(getMinForNumberList({5, 2, 2.0}), Value(2.0));
    EXPECT_EQ(getSumForNumberList({1, 2}), Value(3));
}

TEST(Statistics, VariablesOverRows)
{
    // The four shapes a row may have: a map of numbers, a plain number, text, and no such
    // variable.
    const ValueList rows{Value::map({{"v", Value::map({{"a", 1}, {"b", 2}})}}), Value::map({{"v", 3}}),
                         Value::map({{"v", "text"}}), Value::map({{"w", 1}})};
    // A map adds the sum of its numbers, while the text and the missing variable add nothing: (1 +
    // 2) + 3 = 6.
    EXPECT_EQ(getSumForVariable("v", rows), Value(6));
    const ValueList one{Value::map({{"v", Value::map({{"a", 1}})}})};
    // A single row accumulates to 0; two rows of 1 give 2.
    EXPECT_EQ(getCumulativeForVariable("v", one), Value(0));
    EXPECT_EQ(getCumulativeForVariable("v", {one[0], one[0]}), Value(2));
    // Results are rounded to three decimals: 1.23456 becomes 1.235, and 0.12345 below becomes
    // 0.123.
    EXPECT_EQ(getMaxForVariables({"v", "w"}, {Value::map({{"v", 1.23456}, {"w", 0.5}})}), Value(1.235));
    EXPECT_EQ(getMaxForVariables({"x"}, {Value::map({{"v", 1}})}), Value(0));
    EXPECT_EQ(getMinForVariables({"v", "w"},
                                 {Value::map({{"v", 1.23456}, {"w", 0.5}}), Value::map({{"v", 0.12345}})}),
              Value(0.123));
    EXPECT_EQ(getMinForVariables({"v", "w"}, rows), Value(1.0));
    // Where no row has the variable, or no variable is named, the minimum is 0 and not an infinite
    // starting value.
    EXPECT_EQ(getMinForVariables({"x"}, {Value::map({{"v", 1}})}), Value(0));
    EXPECT_EQ(getMinForVariables({}, rows), Value(0));
}

} // namespace

namespace {

TEST(LocalTimeCache, MakesLocalMidnightsAndHoursOfEveryDay)
{
    LocalTimeCache cache;
    for (QDate d(2024, 1, 1); d.year() == 2024; d = d.addDays(1)) {
        ASSERT_EQ(cache.localDateTime(d), QDateTime(d, QTime(0, 0), Qt::LocalTime))
            << d.toString().toStdString();
        // 03:05 comes just after the hour that Berlin and New York skip in spring, so an offset
        // kept from midnight would be wrong on that day.
        ASSERT_EQ(cache.localDateTime(d, 3, 5), QDateTime(d, QTime(3, 5), Qt::LocalTime))
            << d.toString().toStdString();
    }
}

// The Value form is the same date-time at every hour of the year, the hours a change of the
// clock skips or repeats included (the tests run again in Berlin and New York).
TEST(LocalTimeCache, MakesTheSameLocalDateTimeAsAValue)
{
    LocalTimeCache cache, reference;
    for (QDate d(2024, 1, 1); d.year() == 2024; d = d.addDays(1)) {
        for (int hour = 0; hour < 24; ++hour) {
            // The half hour also tests a time inside a skipped or repeated hour, not just at its
            // edge.
            for (const int minute : {0, 30}) {
                const QDateTime expected = reference.localDateTime(d, hour, minute);
                const Value made = cache.localDateTimeValue(d, hour, minute);
                ASSERT_TRUE(made == Value(expected)) << qPrintable(expected.toString(Qt::ISODate));
                ASSERT_EQ(made.toDateTime().date(), expected.date())
                    << qPrintable(expected.toString(Qt::ISODate));
                ASSERT_EQ(made.toDateTime().time(), expected.time())
                    << qPrintable(expected.toString(Qt::ISODate));
                ASSERT_EQ(made.toString(), Value(expected).toString());
            }
        }
    }
    // A null date must give the Value of an invalid date-time, not some real day.
    EXPECT_TRUE(cache.localDateTimeValue(QDate()) == Value(QDateTime(QDate(), QTime(0, 0), Qt::LocalTime)));
}

// The instant read through the cache is the one the C library gives, in zones with and without
// changes of the clock (Lord Howe moves it by half an hour): every instant and local date-time
// near each change, those a change skips or repeats included, and a sparse walk of two years
// there and back, through one cache, through a scope, and without one.
TEST(LocalTimeCache, ReadsTheInstantOfEveryLocalDateTimeAsTheCLibraryDoes)
{
    for (const char *name : {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "UTC"}) {
        // Must come before the date-times, the cache and the scope below, because they read the
        // local zone.
        const zavoriz::testing::LocalZoneForTest zone(name);
        const qint64 start = QDateTime(QDate(2023, 10, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        const qint64 end = QDateTime(QDate(2025, 10, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        std::vector<QDateTime> times;
        for (qint64 ms = start; ms < end; ms += 53 * 60'000 + 13'017)
            times.push_back(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime));
        const QTimeZone system = QTimeZone::systemTimeZone();
        for (const QTimeZone::OffsetData &change :
             system.transitions(QDateTime::fromMSecsSinceEpoch(start, Qt::UTC),
                                QDateTime::fromMSecsSinceEpoch(end, Qt::UTC))) {
            const qint64 at = change.atUtc.toMSecsSinceEpoch();
            // Three days on each side of the change, in steps of five minutes and a millisecond,
            // which drift off the full minutes.
            for (qint64 ms = at - 3 * 86'400'000LL; ms < at + 3 * 86'400'000LL; ms += 5 * 60'000 + 1) {
                const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
                times.push_back(t);
                // In a repeated hour the date and time alone fit two instants, so this value may
                // stand for another instant than t does.
                times.push_back(QDateTime(t.date(), t.time(), Qt::LocalTime)); // made from its fields
            }
            for (qint64 ms : {at - 1, at, at + 1}) {
                const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
                times.push_back(t);
                times.push_back(QDateTime(t.date(), t.time(), Qt::LocalTime));
            }
        }
        // Guards against a list too short to prove anything. UTC has no changes, so the sparse
        // walk alone must supply the number, about 19,800 times.
        ASSERT_GT(times.size(), 10000u);
        // Appends the list in reverse. The index starts from the old size and counts down, so the
        // appended entries are not visited again.
        for (size_t i = times.size(); i-- > 0;)
            times.push_back(times[i]);
        LocalTimeCache cache;
        const LocalInstantScope scope;
        size_t differences = 0;
        for (const QDateTime &t : times) {
            const qint64 expected = t.toMSecsSinceEpoch();
            // The counter goes up for each differing time, but just the first nine are reported in
            // detail, which keeps a broad failure readable.
            if ((cache.msecsSinceEpoch(t) != expected || epochMSecs(t) != expected) && ++differences < 10)
                ADD_FAILURE() << name << " " << qPrintable(t.toString(Qt::ISODateWithMs)) << " " << expected;
        }
        EXPECT_EQ(differences, 0u) << name;
        // Values outside the usual case: UTC, a fixed offset, an invalid date-time, and years far
        // before and after the walk. The cache must give Qt's answer here too.
        for (const QDateTime &t : {QDateTime::fromMSecsSinceEpoch(start, Qt::UTC),
                                   QDateTime::fromMSecsSinceEpoch(start, Qt::OffsetFromUTC, 5400),
                                   QDateTime(), QDateTime(QDate(1850, 6, 1), QTime(12, 0), Qt::LocalTime),
                                   QDateTime(QDate(2400, 6, 1), QTime(12, 0), Qt::LocalTime)})
            EXPECT_EQ(cache.msecsSinceEpoch(t), t.toMSecsSinceEpoch()) << name;
    }
    // A change of the zone between scopes shows in the next one.
    std::optional<zavoriz::testing::LocalZoneForTest> zone(std::in_place, "UTC");
    // Local time is UTC when this is made. It stands for noon by the clock, so it names another
    // instant once the zone changes.
    const QDateTime noon(QDate(2024, 7, 1), QTime(12, 0), Qt::LocalTime);
    qint64 utcNoon = 0;
    {
        // The block ends this scope before the zone changes, as the next scope has to start with
        // the new zone.
        const LocalInstantScope scope;
        utcNoon = epochMSecs(noon);
        EXPECT_EQ(utcNoon, QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
    }
    zone.emplace("Europe/Berlin");
    const LocalInstantScope scope;
    EXPECT_EQ(epochMSecs(noon), utcNoon - 7'200'000); // noon in Berlin, in summer time
}

} // namespace
