#pragma once

#include "training/fit/codec/messages/device_info_message.h"
#include "training/fit/codec/messages/file_id_message.h"
#include "training/fit/import/fit_parser.h"

#include "utils/time_utils.h"

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

// What the files of the FIT activity import share: the figures over samples, how decoded values
// are taken, and the pieces that pass from one step of parseFit to the next. Nothing outside
// src/training/fit/import includes it.
namespace zavoriz::fit_import {

// The names the import gives the two makers it tells apart (and so the integrations of their
// sessions), and what it cannot name.
inline const QString &garminName()
{
    static const QString name = QStringLiteral("garmin");
    return name;
}

inline const QString &polarName()
{
    static const QString name = QStringLiteral("polar");
    return name;
}

inline const QString &unknownName()
{
    static const QString name = QStringLiteral("unknown");
    return name;
}

// Statistics over plain numbers: values that are not finite are skipped. The optional forms give
// none without a finite value (a figure the samples do not hold); the plain ones give 0 then.
template <typename Range> std::optional<double> optionalAverageOf(const Range &values)
{
    double sum = 0;
    int count = 0;
    for (double v : values)
        if (std::isfinite(v)) {
            sum += v;
            ++count;
        }
    return count == 0 ? std::nullopt : std::optional<double>(sum / count);
}

template <typename Range, typename Better>
std::optional<double> optionalBestOf(const Range &values, Better better)
{
    std::optional<double> best;
    for (double v : values)
        if (std::isfinite(v) && (!best || better(v, *best)))
            best = v;
    return best;
}

template <typename Range> std::optional<double> optionalMaxOf(const Range &values)
{
    return optionalBestOf(values, [](double a, double b) { return a > b; });
}

template <typename Range> std::optional<double> optionalMinOf(const Range &values)
{
    return optionalBestOf(values, [](double a, double b) { return a < b; });
}

template <typename Range> double averageOf(const Range &values)
{
    return optionalAverageOf(values).value_or(0);
}

template <typename Range> double maxOf(const Range &values)
{
    return optionalMaxOf(values).value_or(0);
}

template <typename Range> double minOf(const Range &values)
{
    return optionalMinOf(values).value_or(0);
}

// The larger of a figure and another, either of which may be absent.
inline std::optional<double> largerOf(std::optional<double> a, std::optional<double> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return std::max(*a, *b);
}

// A whole number of a decimal figure (heart rate), cut toward zero.
inline std::optional<qint64> wholeOf(std::optional<double> v)
{
    return v ? std::optional<qint64>(qint64(*v)) : std::nullopt;
}

// The values of a series as numbers, in its order, read in place (the statistics above take
// them as a range, so no list of them is made).
template <typename T> class ValuesOf {
public:
    explicit ValuesOf(const SampleSeries<T> &series) : m_entries(series.entries()) {}
    explicit ValuesOf(const std::vector<typename SampleSeries<T>::Entry> &entries) : m_entries(entries) {}
    class Iterator {
    public:
        using Base = typename std::vector<typename SampleSeries<T>::Entry>::const_iterator;
        explicit Iterator(Base at) : m_at(at) {}
        double operator*() const { return double(m_at->second); }
        Iterator &operator++()
        {
            ++m_at;
            return *this;
        }
        bool operator!=(const Iterator &other) const { return m_at != other.m_at; }

    private:
        Base m_at;
    };
    Iterator begin() const { return Iterator(m_entries.begin()); }
    Iterator end() const { return Iterator(m_entries.end()); }

private:
    const std::vector<typename SampleSeries<T>::Entry> &m_entries;
};

template <typename T> ValuesOf<T> valuesOf(const SampleSeries<T> &series)
{
    return ValuesOf<T>(series);
}

// A decoded number as the import takes it: a real that is not finite reads as absent, as an
// unreadable value would (a device's float field may hold NaN or an infinity).
template <typename T> std::optional<T> readable(std::optional<T> value)
{
    if constexpr (std::is_floating_point_v<T>) {
        if (value && !std::isfinite(*value))
            return std::nullopt;
    }
    return value;
}

// A cadence as the file splits it: the whole turns a minute and, where the file gives it, the
// fraction of its fractional_cadence field (in 1/128 of a turn). None without the whole.
inline std::optional<double> cadenceOf(std::optional<int64_t> whole, std::optional<double> fraction)
{
    if (!whole)
        return std::nullopt;
    return double(*whole) + (fraction && *fraction >= 0 && *fraction < 1 ? *fraction : 0.0);
}

// FIT's sport number of running, whose cadence the file counts per foot (strides a minute).
constexpr int64_t kFitRunning = 1;

// `prefix`, "_" and `number` in decimal, as QString::number writes it, made in one allocation.
inline QString joinedWithNumber(const QString &prefix, int64_t number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    QString text;
    text.reserve(prefix.size() + 1 + qsizetype(end - digits));
    text += prefix;
    text += QLatin1Char('_');
    text += QLatin1String(digits, qsizetype(end - digits));
    return text;
}

inline QDateTime localTime(int64_t unixMs)
{
    return QDateTime::fromMSecsSinceEpoch(unixMs, Qt::LocalTime);
}

// start.addSecs(seconds) for start = localTime(startMs): one conversion of the C library instead
// of three (addSecs converts start back to an instant, then the sum to local time). Instants of
// the years 1900 to 2199 make the round trip exactly; others, and sums past 64 bits, take addSecs.
inline QDateTime localTimeAfter(int64_t startMs, const QDateTime &start, int64_t seconds)
{
    constexpr int64_t from1900 = -2'208'988'800'000, until2200 = 7'258'118'400'000;
    int64_t ms = 0;
    if (startMs < from1900 || startMs >= until2200 || !start.isValid() ||
        __builtin_mul_overflow(seconds, int64_t(1000), &ms) || __builtin_add_overflow(startMs, ms, &ms))
        return start.addSecs(seconds);
    return localTime(ms);
}

// Whole seconds as a duration. A value no duration holds (a damaged file's field) saturates.
inline TrainingDuration wholeSeconds(double seconds)
{
    constexpr double limit = double(std::numeric_limits<TrainingDuration::rep>::max() / 1'000'000);
    if (!(std::abs(seconds) < limit))
        return seconds < 0 ? TrainingDuration::min() : TrainingDuration::max();
    return std::chrono::seconds(int64_t(std::trunc(seconds)));
}

// Milliseconds from `from` to `to`; a span past 64 bits (only a damaged file's times lie so far
// apart) saturates.
inline int64_t msBetween(const QDateTime &from, const QDateTime &to)
{
    int64_t ms = 0;
    if (__builtin_sub_overflow(epochMSecs(to), epochMSecs(from), &ms))
        return to > from ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return ms;
}

// The duration from `from` to `to`, saturating where no duration holds it.
inline TrainingDuration durationBetween(const QDateTime &from, const QDateTime &to)
{
    constexpr int64_t limit = std::numeric_limits<TrainingDuration::rep>::max() / 1000;
    const int64_t ms = msBetween(from, to);
    if (ms > limit || ms < -limit)
        return ms < 0 ? TrainingDuration::min() : TrainingDuration::max();
    return std::chrono::milliseconds(ms);
}

inline qint64 secondsOf(TrainingDuration d)
{
    return std::chrono::duration_cast<std::chrono::seconds>(d).count();
}

// Elapsed time over distance, in minutes per kilometre; 0 without a distance or a duration.
inline double paceOf(TrainingDuration duration, double metres)
{
    const qint64 seconds = secondsOf(duration);
    if (metres <= 0 || seconds <= 0)
        return 0;
    return (double(seconds) / 60.0) / (metres / 1000.0);
}

// The same for a summary figure: none without a distance or a duration.
inline std::optional<double> optionalPaceOf(TrainingDuration duration, double metres)
{
    const double pace = paceOf(duration, metres);
    return pace > 0 ? std::optional<double>(pace) : std::nullopt;
}

// Distance over elapsed time, in km/h: none without a distance or a duration.
inline std::optional<double> optionalSpeedOf(TrainingDuration duration, double metres)
{
    const qint64 seconds = secondsOf(duration);
    if (metres <= 0 || seconds <= 0)
        return std::nullopt;
    return metres / double(seconds) * 3.6;
}

// Why a FIT file of this file type holds no session, in the athlete's words: "This is a workout
// file, not a recorded activity".
QString notARecordedActivity(std::optional<int64_t> fileType);

// The FIT sport numbers whose names are common enough to name a session that carries no sport
// profile name; anything else is "unknown".
QString sportName(int64_t sport);

// The device_info message of the device that made the file (device index 0, the "creator").
inline bool isCreatorDeviceInfo(const fit::DataMessage &message)
{
    return message.globalId() == fit::DeviceInfoMessage::globalNumber && message.getInteger(0) == 0;
}

// The recording device from the file_id message, completed by the creator's device_info.
Device deviceOf(const std::optional<fit::FileIdMessage> &id,
                const std::optional<fit::DataMessage> &creator = std::nullopt);
// The session id from the file_id message (see createIdFromFileIdMessage), its time_created
// placed by the file's time base.
std::optional<QString> idFromFileId(const std::optional<fit::FileIdMessage> &id,
                                    const std::vector<TrainingSubSession> &subSessions,
                                    const FitTimeBase &times = {});

// One record message, its values read once.
struct RecordValues {
    qint64 ms = 0;
    std::optional<qint64> hr;
    std::optional<double> power;
    std::optional<double> altitude;
    std::optional<GeoPosition> position;
    std::optional<double> distance;
    std::optional<double> speed; // km/h
    std::optional<double> cadence;

    // A record without any of these adds no sample anywhere.
    bool carriesSamples() const
    {
        return hr || power || altitude || position || distance || speed || cadence;
    }
    // The samples it adds to one lap (a speed adds its pace too).
    int sampleCount() const
    {
        return int(hr.has_value()) + int(power.has_value()) + int(altitude.has_value()) +
               int(position.has_value()) + int(distance.has_value()) + 2 * int(speed.has_value()) +
               int(cadence.has_value());
    }
};

// Calls its argument for each record, in the file's order.
using RecordSource = std::function<void(const std::function<void(const RecordValues &)> &)>;

// Gives each record's samples to the laps that contain its instant, or to the nearest ones, and
// then fills each lap's figures from its samples. The records come from `records` as they are
// read, so that they are never all held at once.
void fillLapsFromRecords(std::vector<Lap> &laps, const RecordSource &records);

// A run's cadence as the app shows it, in steps a minute: the file counts one foot, so the
// sub-session's figures, its laps' figures and their cadence samples are doubled.
void countBothFeet(TrainingSubSession &sub);

// A sub-session whose message leaves out heart rate, cadence, power or speed takes them from the
// samples of its laps; its pace is its time over its distance.
void fillSubSessionFromSamples(TrainingSubSession &sub);

} // namespace zavoriz::fit_import
