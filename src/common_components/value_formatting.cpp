/*
 * Turns a query value into display text for the metric its variable string names. formatKey
 * reduces the variable to a key, ruleFor looks the key up in kRules, and
 * attemptToFormatVariableData applies the rule found; apart from sleep durations, a value that
 * does not fit its rule keeps its plain text. Durations and minute offsets pass through wholeCount
 * first, so an integer and a double of the same size read alike.
 */
#include "common_components/value_formatting.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

namespace zavoriz {

namespace {

// The rule that a format key selects.
enum class Rule {
    Distance,
    TwoDecimals,
    SleepDuration,
    TimeOfDayMillis,
    MinutesFromMidnightWithValue,
    MinutesFromMidnight,
    Duration,
    HoursMinutesFromSeconds,
    HoursMinutesFromMinutes,
    Speed,
    Fallback,
};

struct RuleEntry {
    const char *key;
    Rule rule;
};

// Keys are compared exactly, case included, and the first match wins. Those with a dot match
// two-part variables, which formatKey leaves whole; the others match the third part of longer ones
// or a bare name.
constexpr RuleEntry kRules[] = {
    {"distance", Rule::Distance},
    {"training.total_distance", Rule::TwoDecimals},
    {"sleep.duration", Rule::SleepDuration},
    {"sleep.start_time", Rule::TimeOfDayMillis},
    {"sleep.end_time", Rule::TimeOfDayMillis},
    {"start_time", Rule::TimeOfDayMillis},
    {"end_time", Rule::TimeOfDayMillis},
    {"start_time_from_midnight_minutes", Rule::MinutesFromMidnightWithValue},
    {"end_time_from_midnight_minutes", Rule::MinutesFromMidnight},
    {"hr_zone_1", Rule::Duration},
    {"hr_zone_2", Rule::Duration},
    {"hr_zone_3", Rule::Duration},
    {"hr_zone_4", Rule::Duration},
    {"hr_zone_5", Rule::Duration},
    {"hr_zone_6", Rule::Duration},
    {"hr_zone_7", Rule::Duration},
    {"hr_zone_8", Rule::Duration},
    {"pace_zone_1", Rule::Duration},
    {"pace_zone_2", Rule::Duration},
    {"pace_zone_3", Rule::Duration},
    {"pace_zone_4", Rule::Duration},
    {"pace_zone_5", Rule::Duration},
    {"duration", Rule::Duration},
    {"awake_duration", Rule::Duration},
    {"deep_sleep_duration", Rule::Duration},
    {"light_sleep_duration", Rule::Duration},
    {"rem_sleep_duration", Rule::Duration},
    {"medium_activity_time", Rule::Duration},
    {"high_activity_time", Rule::Duration},
    {"low_activity_time", Rule::Duration},
    {"sedentary_time", Rule::Duration},
    {"non_wear_time", Rule::Duration},
    {"training.duration", Rule::Duration},
    {"recovery_high", Rule::HoursMinutesFromSeconds},
    {"latency", Rule::HoursMinutesFromSeconds},
    {"stress_high", Rule::HoursMinutesFromMinutes},
    {"speed_avg", Rule::Speed},
    {"speed_max", Rule::Speed},
};

Rule ruleFor(const QString &key)
{
    for (const RuleEntry &entry : kRules) {
        if (key == QLatin1String(entry.key))
            return entry.rule;
    }
    return Rule::Fallback;
}

// Takes "duration" out of "a.b.duration", "a.b.duration.sum" and "a.b.duration.x.average". Other
// forms come back whole, so four parts with another ending match no key and get the fallback rule.
QString formatKey(const QString &variable)
{
    const QStringList parts = variable.split(QLatin1Char('.'));
    if (parts.size() == 3)
        return parts[2];
    if (parts.size() == 4) {
        for (const char *suffix : {".average", ".sum", ".max", ".min"}) {
            if (variable.endsWith(QLatin1String(suffix)))
                return parts[2];
        }
    }
    if (parts.size() == 5 && variable.endsWith(QLatin1String(".average")))
        return parts[2];
    return variable;
}

// A whole count from an int or a finite double (truncated toward zero); nullopt otherwise.
std::optional<int64_t> wholeCount(const Value &value)
{
    if (value.isInt())
        return value.toInt();
    if (value.isDouble()) {
        const double d = value.toDouble();
        // 9.2e18 lies just under 2^63, so the cast below stays within int64_t; for a larger double
        // it would be undefined.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return int64_t(std::trunc(d));
    }
    return std::nullopt;
}

// Instants a time of day is taken from lie within 100,000,000 days of the epoch; a count
// that reaches beyond (or would overflow on the way) has no time of day and falls back.
constexpr int64_t kMaxEpochMillis = 8'640'000'000'000'000;

bool isWithinDates(int64_t millis)
{
    return millis >= -kMaxEpochMillis && millis <= kMaxEpochMillis;
}

// Local midnight of 1 January 2024; minute offsets are added to it. Nullopt beyond the dates.
std::optional<QString> minutesAfterMidnight(int64_t minutes)
{
    const QDateTime base(QDate(2024, 1, 1), QTime(0, 0));
    // The bound on the minutes is tested first so that the multiplication by 60000 cannot
    // overflow.
    if (minutes > kMaxEpochMillis / 60000 || minutes < -kMaxEpochMillis / 60000 ||
        !isWithinDates(base.toMSecsSinceEpoch() + minutes * 60000))
        return std::nullopt;
    // Only the time is printed, so the day wraps: 450 gives 07:30, -30 gives 23:30 and 1500 gives
    // 01:00.
    return base.addSecs(minutes * 60).toString(QStringLiteral("HH:mm"));
}

QString hoursAndMinutes(int64_t minutes)
{
    // The sign is taken off first so that it stands once in front: -95 gives "-1h 35m", without a
    // second minus on the minutes.
    const bool negative = minutes < 0;
    const int64_t m = negative ? -minutes : minutes;
    return QStringLiteral("%1%2h %3m").arg(negative ? QStringLiteral("-") : QString()).arg(m / 60).arg(m % 60);
}

// The time-of-day formatter is only a pattern here; kept as one shared constant.
const QString &timeOfDayFormat()
{
    static const QString pattern = QStringLiteral("HH:mm");
    return pattern;
}

}  // namespace

// Prints the exact decimal expansion and rounds it by hand on the text. For 0.125 with two
// decimals the kept digits are 012 and the next is 5, so they become 013 and read "0.13"; 1.005 is
// stored slightly below that value, its next digit is 4 and it stays "1.00".
QString toStringAsFixed(double value, int decimals)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e21)
        return Value(value).toString();
    decimals = std::clamp(decimals, 0, 20);
    // Enough digits to print the exact binary value: a double with binary exponent e has at
    // most 53 - e fractional binary digits, and each gives exactly one decimal digit.
    int exponent = 0;
    std::frexp(value, &exponent);
    // At least decimals + 1 digits, so that the digit that decides the rounding exists. 0.125 has
    // exponent -2 and gets 55. The cap still covers the smallest double, 2^-1074, which ends after
    // 1074 digits.
    const int precision = std::clamp(53 - exponent, decimals + 1, 1100);
    std::string exact(precision + 400, '\0');
    const int length = std::snprintf(exact.data(), exact.size(), "%.*f", precision, std::fabs(value));
    exact.resize(std::max(length, 0));

    const size_t dot = exact.find('.');
    std::string digits = exact.substr(0, dot) + exact.substr(dot + 1, decimals);
    const char next = exact[dot + 1 + decimals];
    // One digit is enough to decide because the text itself is exact: 5 or more means at least
    // half. The sign was taken off by fabs, so halves go away from zero.
    if (next >= '5') {
        // Round the magnitude up: carry through the digits.
        int i = int(digits.size()) - 1;
        while (i >= 0) {
            if (digits[i] == '9') {
                digits[i] = '0';
                --i;
            } else {
                ++digits[i];
                break;
            }
        }
        // The carry ran off the front: 9.5 without decimals keeps the digit 9, which turns to 0
        // and becomes 10. integerDigits is computed afterwards so that it includes the added
        // digit.
        if (i < 0)
            digits.insert(digits.begin(), '1');
    }
    const size_t integerDigits = digits.size() - decimals;
    // The sign comes from the input, not from the rounded digits, so -0.001 with two decimals
    // gives "-0.00".
    std::string out = std::signbit(value) ? "-" : "";
    out += digits.substr(0, integerDigits);
    if (decimals > 0)
        out += "." + digits.substr(integerDigits);
    return QString::fromLatin1(out.c_str());
}

QString printDuration(std::chrono::microseconds duration)
{
    const int64_t us = duration.count();
    const bool negative = us < 0;
    // Work in whole seconds of the absolute value; the unsigned form avoids overflow at min().
    const uint64_t totalSeconds = (negative ? uint64_t(0) - uint64_t(us) : uint64_t(us)) / 1000000u;
    const uint64_t hours = totalSeconds / 3600;
    const uint64_t minutes = totalSeconds / 60 % 60;
    const uint64_t seconds = totalSeconds % 60;
    // Two digits are a minimum, so 100 hours print as 100:00:00. The sign is decided before the
    // fractions are dropped: -0.5 s gives "-00:00:00".
    return QStringLiteral("%1%2:%3:%4")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

QString formatSleepDuration(int64_t seconds)
{
    const bool negative = seconds < 0;
    const uint64_t s = negative ? uint64_t(0) - uint64_t(seconds) : uint64_t(seconds);
    const QString text = QStringLiteral("%1%2:%3:%4")
                             .arg(negative ? QStringLiteral("-") : QString())
                             .arg(s / 3600)
                             .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(s % 60, 2, 10, QLatin1Char('0'));
    // 27000 s give 7:30:00, padded to 07:30:00; longer texts such as 100:00:00 are not cut. A
    // minus counts as a character, so -7:30:00 is already eight wide and gets no zero.
    return text.rightJustified(8, QLatin1Char('0'));
}

QString attemptToFormatVariableData(const QString &variable, const Value &value)
{
    const QString plain = value.toString();
    switch (ruleFor(formatKey(variable))) {
    // An integer keeps its plain form, a double gets two decimals, and a string is parsed first,
    // so "12.5" gives 12.50.
    case Rule::Distance:
        if (value.isDouble())
            return toStringAsFixed(value.toDouble(), 2);
        if (value.isInt())
            return QString::number(value.toInt());
        if (value.isString()) {
            bool ok = false;
            const double d = value.toQString().trimmed().toDouble(&ok);
            return ok ? toStringAsFixed(d, 2) : plain;
        }
        return plain;
    case Rule::TwoDecimals:
        if (value.isNumber())
            return toStringAsFixed(value.toDouble(), 2);
        return plain;
    case Rule::SleepDuration: {
        // Null is tested first to keep its plain text; other values without a whole count, such as
        // text, give "0".
        if (value.isNull())
            return plain;
        const std::optional<int64_t> seconds = wholeCount(value);
        return seconds ? formatSleepDuration(*seconds) : QStringLiteral("0");
    }
    case Rule::TimeOfDayMillis:
        // Integers only: a double gets its plain text even when it is whole.
        if (!value.isInt() || !isWithinDates(value.toInt()))
            return plain;
        return QDateTime::fromMSecsSinceEpoch(value.toInt(), QTimeZone::systemTimeZone())
            .toString(timeOfDayFormat());
    case Rule::MinutesFromMidnightWithValue: {
        const std::optional<int64_t> minutes = wholeCount(value);
        const std::optional<QString> time = minutes ? minutesAfterMidnight(*minutes) : std::nullopt;
        return time ? QStringLiteral("%1 (%2)").arg(*time, plain) : plain;
    }
    case Rule::MinutesFromMidnight: {
        const std::optional<int64_t> minutes = wholeCount(value);
        const std::optional<QString> time = minutes ? minutesAfterMidnight(*minutes) : std::nullopt;
        return time.value_or(plain);
    }
    case Rule::Duration: {
        const std::optional<int64_t> seconds = wholeCount(value);
        // printDuration takes microseconds, so the seconds are multiplied by a million on the way
        // in; counts that would overflow there keep their plain text.
        if (!seconds || *seconds > std::numeric_limits<int64_t>::max() / 1000000
            || *seconds < std::numeric_limits<int64_t>::min() / 1000000)
            return plain;
        return printDuration(std::chrono::seconds(*seconds));
    }
    case Rule::HoursMinutesFromSeconds: {
        const std::optional<int64_t> seconds = wholeCount(value);
        // The division drops the odd seconds: 5430 s are 90 minutes and give "1h 30m".
        return seconds ? hoursAndMinutes(*seconds / 60) : plain;
    }
    case Rule::HoursMinutesFromMinutes: {
        const std::optional<int64_t> minutes = wholeCount(value);
        return minutes ? hoursAndMinutes(*minutes) : plain;
    }
    case Rule::Speed:
        // Only doubles are converted: 2.5 becomes 9 and reads "9.00 km/h", while an integer keeps
        // its plain text without a unit.
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            return plain;
        return toStringAsFixed(value.toDouble() * 3.6, 2) + QStringLiteral(" km/h");
    case Rule::Fallback:
        if (value.isDouble())
            return toStringAsFixed(value.toDouble(), 2);
        return plain;
    }
    return plain;
}

QString missingValueText()
{
    return QStringLiteral("-");
}

}  // namespace zavoriz
