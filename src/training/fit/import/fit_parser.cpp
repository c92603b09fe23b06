#include "training/fit/import/fit_parser.h"

#include "utils/heap_settings.h"
#include "utils/logging/zavoriz_logger.h"
#include "training/fit/codec/crc.h"
#include "training/fit/codec/field_plan.h"
#include "training/fit/codec/fit_file.h"
#include "training/fit/codec/messages/device_info_message.h"
#include "training/fit/codec/messages/file_id_message.h"
#include "training/fit/codec/messages/lap_message.h"
#include "training/fit/codec/messages/record_message.h"
#include "training/fit/codec/messages/session_message.h"
#include "training/fit/import/fit_import_support.h"
#include "training/fit/profile/generated/profile_types.h"
#include "training/util/speed_units.h"

#include <QDate>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

namespace zavoriz {

using fit_import::averageOf;
using fit_import::garminName;
using fit_import::localTime;
using fit_import::maxOf;
using fit_import::minOf;
using fit_import::optionalAverageOf;
using fit_import::optionalMaxOf;
using fit_import::optionalMinOf;
using fit_import::paceOf;
using fit_import::polarName;
using fit_import::readable;
using fit_import::RecordValues;
using fit_import::secondsOf;
using fit_import::sportName;
using fit_import::unknownName;
using fit_import::wholeSeconds;

namespace {

// Reads the values the import takes from each record message, as the record's typed getters
// give them, through one plan that finds each field once per definition. One per pass.
class RecordReader {
public:
    RecordValues read(const fit::DataMessage &r)
    {
        m_plan.read(r, m_values);
        RecordValues v;
        v.ms = readable(integer(kTimestamp)).value_or(0);
        v.hr = readable(integer(kHeartRate));
        if (auto p = readable(integer(kPower)))
            v.power = double(*p);
        v.altitude = readable(real(kAltitude));
        const auto lat = readable(real(kPositionLat));
        const auto lng = readable(real(kPositionLong));
        if (lat && lng)
            v.position = GeoPosition{*lat, *lng};
        v.distance = readable(real(kDistance));
        if (auto s = readable(real(kSpeed)))
            v.speed = metresPerSecondToKmh(*s);
        if (auto s = readable(real(kEnhancedSpeed)))
            v.speed = metresPerSecondToKmh(*s);
        if (auto a = readable(real(kEnhancedAltitude)))
            v.altitude = *a;
        v.cadence = fit_import::cadenceOf(readable(integer(kCadence)), readable(real(kFractionalCadence)));
        return v;
    }

private:
    // The plan's fields, in the order of m_plan (the record message's field numbers).
    enum Index {
        kTimestamp,
        kHeartRate,
        kPower,
        kAltitude,
        kPositionLat,
        kPositionLong,
        kDistance,
        kSpeed,
        kEnhancedSpeed,
        kEnhancedAltitude,
        kCadence,
        kFractionalCadence,
        kCount
    };
    std::optional<int64_t> integer(Index i) const
    {
        return m_values[i].present ? std::optional<int64_t>(m_values[i].integer) : std::nullopt;
    }
    std::optional<double> real(Index i) const
    {
        return m_values[i].present ? std::optional<double>(m_values[i].real) : std::nullopt;
    }

    using Read = fit::FieldPlan::Read;
    fit::FieldPlan m_plan{{{253, Read::Timestamp},
                           {3, Read::Integer},
                           {7, Read::Integer},
                           {2, Read::Real},
                           {0, Read::Real},
                           {1, Read::Real},
                           {5, Read::Real},
                           {6, Read::Real},
                           {73, Read::Real},
                           {78, Read::Real},
                           {4, Read::Integer},
                           {53, Read::Real}}};
    std::array<fit::FieldPlan::Value, kCount> m_values{};
};

bool lapWithin(const Lap &lap, const TrainingSubSession &sub)
{
    if (lap.startTime < sub.startTime)
        return false;
    const qint64 overshootSeconds = fit_import::msBetween(sub.endTime, lap.endTime) / 1000;
    return overshootSeconds < 5;
}

qint64 gapBetween(const Lap &lap, const TrainingSubSession &sub)
{
    const qint64 ls = epochMSecs(lap.startTime), le = epochMSecs(lap.endTime);
    const qint64 ss = epochMSecs(sub.startTime), se = epochMSecs(sub.endTime);
    if (le < ss)
        return ss - le;
    if (ls > se)
        return ls - se;
    return 0; // overlapping
}

// The sport the laps of a leg name most often (a lap's type is its FIT sport number as text);
// none when no lap names one.
std::optional<int64_t> sportOfLaps(const std::vector<Lap> &laps)
{
    std::map<int64_t, int> counts;
    for (const Lap &lap : laps) {
        bool ok = false;
        const int64_t sport = lap.type.toLongLong(&ok);
        if (ok)
            ++counts[sport];
    }
    std::optional<int64_t> most;
    int mostCount = 0;
    for (const auto &[sport, count] : counts)
        if (count > mostCount) {
            most = sport;
            mostCount = count;
        }
    return most;
}

// A multisport file may give every leg the name of the activity's profile ("Triathlon") beside
// the leg's own sport. A profile name that legs of different sports share names none of them:
// those legs go by their sport.
void nameLegsByTheirSport(std::vector<TrainingSubSession> &legs,
                          const std::vector<fit::SessionMessage> &messages)
{
    if (messages.size() < 2 || messages.size() != legs.size())
        return;
    // (profile name, sport) of each leg that gives both, and those pairs sorted: the legs of one
    // profile name lie together, their sports in order, so the first and last tell whether they
    // differ.
    std::vector<std::pair<QString, int64_t>> named;
    named.reserve(messages.size());
    std::vector<size_t> namedOf(messages.size(), messages.size()); // messages.size(): none
    for (size_t i = 0; i < messages.size(); ++i)
        if (const auto profile = readable(messages[i].sportProfileName()); profile) {
            if (const auto sport = readable(messages[i].sport())) {
                namedOf[i] = named.size();
                named.emplace_back(parseFitSport(QString::fromStdString(*profile)), *sport);
            }
        }
    std::vector<std::pair<QString, int64_t>> sorted = named;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < legs.size(); ++i) {
        if (namedOf[i] == messages.size())
            continue;
        const auto &[profile, sport] = named[namedOf[i]];
        const auto first =
            std::lower_bound(sorted.begin(), sorted.end(), profile,
                             [](const auto &entry, const QString &p) { return entry.first < p; });
        const auto last =
            std::upper_bound(sorted.begin(), sorted.end(), profile,
                             [](const QString &p, const auto &entry) { return p < entry.first; });
        if (first->second != std::prev(last)->second)
            legs[i].type = sportName(sport);
    }
}

// The calories of laps added up: none when no lap gives any (a lap keeps 0 for none).
std::optional<qint64> caloriesOfLaps(const std::vector<Lap> &laps)
{
    qint64 sum = 0;
    for (const Lap &lap : laps)
        sum += lap.caloriesTotal;
    return sum > 0 ? std::optional<qint64>(sum) : std::nullopt;
}

// The altitude figures of a sub-session from its laps that carry altitude samples; none when no
// lap does (a pool swim).
void fillAltitudeFromLaps(TrainingSubSession &sub)
{
    std::vector<double> averages, maxima, minima;
    for (const Lap &lap : sub.laps) {
        if (lap.altitudeSamples.isEmpty())
            continue;
        averages.push_back(lap.altitudeAverage);
        maxima.push_back(lap.altitudeMax);
        minima.push_back(lap.altitudeMin);
    }
    if (!sub.altitudeAverage)
        sub.altitudeAverage = optionalAverageOf(averages);
    if (!sub.altitudeMax)
        sub.altitudeMax = optionalMaxOf(maxima);
    if (!sub.altitudeMin)
        sub.altitudeMin = optionalMinOf(minima);
}

// The sum of a figure over sub-sessions: none when none of them gives it.
template <typename T>
std::optional<T> sumOf(const std::vector<TrainingSubSession> &subs,
                       std::optional<T> TrainingSubSession::*field)
{
    std::optional<T> sum;
    for (const TrainingSubSession &sub : subs)
        if (sub.*field)
            sum = sum.value_or(0) + *(sub.*field);
    return sum;
}

constexpr uint16_t kSportMessage = 12;
constexpr uint16_t kHrMessage = 132;
constexpr uint16_t kTimestampCorrelation = 162;

// The instants and the largest distance of the records that carry samples, before the time base
// is applied: device-relative and absolute instants apart, so that either kind's first and last
// are still known once the relative ones are moved onto the absolute time line.
struct RecordSpan {
    std::optional<qint64> firstRelative, lastRelative, firstAbsolute, lastAbsolute;
    std::optional<double> distance; // none when no record gives one

    void note(const RecordValues &r)
    {
        if (r.ms == 0)
            return;
        if (r.distance)
            distance = std::max(distance.value_or(*r.distance), *r.distance);
        auto &first = FitTimeBase::isRelative(r.ms) ? firstRelative : firstAbsolute;
        auto &last = FitTimeBase::isRelative(r.ms) ? lastRelative : lastAbsolute;
        first = std::min(first.value_or(r.ms), r.ms);
        last = std::max(last.value_or(r.ms), r.ms);
    }
};

// What the first pass over the decoded records keeps: the messages the session is made of and
// what the records say about the file, never the records themselves. Their samples are read in
// a second pass straight into the laps, once the laps are known (they come last in the file), so
// a file of millions of small records never has them all held as records and as samples at once.
// Records as the first pass keeps them for the second, each in as few bytes as its values take:
// its time, a byte naming the values it has, and those values bit for bit (73 bytes for a
// record with all of them, where a RecordValues takes 144). Kept in blocks, so the list grows
// without copying what it holds.
class KeptRecords {
public:
    static constexpr size_t kMostBytes = 8 + 1 + 8 * 8; // a time, the byte, eight numbers

    size_t bytes() const { return m_bytes; }

    void add(const RecordValues &r)
    {
        if (m_blocks.empty() || kBlockBytes - m_used < kMostBytes) {
            if (!m_blocks.empty())
                m_ends.push_back(m_used);
            m_blocks.emplace_back(new uint8_t[kBlockBytes]);
            m_used = 0;
        }
        uint8_t *const start = m_blocks.back().get() + m_used;
        uint8_t *p = start;
        put(p, r.ms);
        uint8_t &has = *p++;
        has = 0;
        const auto optional = [&](const auto &value, uint8_t bit) {
            if (value) {
                has |= bit;
                put(p, *value);
            }
        };
        optional(r.hr, kHr);
        optional(r.power, kPower);
        optional(r.altitude, kAltitude);
        if (r.position) {
            has |= kPosition;
            put(p, r.position->lat);
            put(p, r.position->lng);
        }
        optional(r.distance, kDistance);
        optional(r.speed, kSpeed);
        optional(r.cadence, kCadence);
        m_used += size_t(p - start);
        m_bytes += size_t(p - start);
    }

    // Gives each record back as it was added, in order.
    template <typename Each> void forEach(Each &&each) const
    {
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            const uint8_t *p = m_blocks[b].get();
            const uint8_t *const end = p + (b < m_ends.size() ? m_ends[b] : m_used);
            while (p < end) {
                RecordValues r;
                take(p, r.ms);
                const uint8_t has = *p++;
                const auto optional = [&](auto &value, uint8_t bit) {
                    if (has & bit) {
                        typename std::remove_reference_t<decltype(value)>::value_type v{};
                        take(p, v);
                        value = v;
                    }
                };
                optional(r.hr, kHr);
                optional(r.power, kPower);
                optional(r.altitude, kAltitude);
                if (has & kPosition) {
                    GeoPosition position;
                    take(p, position.lat);
                    take(p, position.lng);
                    r.position = position;
                }
                optional(r.distance, kDistance);
                optional(r.speed, kSpeed);
                optional(r.cadence, kCadence);
                each(r);
            }
        }
    }

    // Room in each lap's series for the samples the kept records give it, those whose time lies
    // in the lap (both ends included), so that its series fill without growing (a lap of an
    // hour's records otherwise copies its series a dozen times over). Only the times are read.
    // Laps in time order that do not overlap, as recorded laps are: other laps, and records that
    // lie in no lap, grow their series as they fill.
    void reserveIn(std::vector<Lap> &laps, const FitTimeBase &times) const
    {
        const size_t n = laps.size();
        std::vector<qint64> starts(n), ends(n);
        for (size_t i = 0; i < n; ++i) {
            starts[i] = epochMSecs(laps[i].startTime);
            ends[i] = epochMSecs(laps[i].endTime);
            if (ends[i] < starts[i] || (i > 0 && starts[i] < ends[i - 1]))
                return;
        }
        std::vector<std::array<size_t, 8>> counts(n);
        const auto count = [&counts](size_t lap, uint8_t has, size_t records) {
            for (unsigned bits = has; bits != 0; bits &= bits - 1)
                counts[lap][size_t(std::countr_zero(bits))] += records;
        };
        // Records come in time order, mostly many of the same values to a lap: a run of them
        // in one lap alone is counted once it ends.
        size_t last = n; // the lap of the record before, when it lay in that lap alone
        uint8_t runValues = 0;
        size_t runLength = 0;
        forEachTime([&](qint64 ms, uint8_t has) {
            const qint64 t = times.resolve(ms);
            if (t == 0)
                return; // placed nowhere
            if (last < n && starts[last] <= t && t <= ends[last] && (last == 0 || ends[last - 1] < t) &&
                (last + 1 == n || t < starts[last + 1])) {
                if (has == runValues) {
                    ++runLength;
                    return;
                }
                count(last, runValues, runLength);
                runValues = has;
                runLength = 1;
                return;
            }
            if (last < n)
                count(last, runValues, runLength);
            runLength = 0;
            // Ends rise with the starts: the first lap ending at or after t, and the next ones
            // while they start by t (a record on a lap boundary lies in both).
            const auto first = size_t(std::lower_bound(ends.begin(), ends.end(), t) - ends.begin());
            size_t i = first;
            for (; i < n && starts[i] <= t; ++i)
                count(i, has, 1);
            last = n;
            if (i == first + 1) {
                // It starts a run in that lap (counted already).
                last = first;
                runValues = has;
            }
        });
        if (last < n)
            count(last, runValues, runLength);
        for (size_t i = 0; i < n; ++i) {
            Lap &lap = laps[i];
            // A series holds an instant once: a lap holds no more samples than it has
            // milliseconds, however many records of one instant a file repeats.
            const quint64 most = quint64(ends[i]) - quint64(starts[i]) + 1;
            const auto room = [&counts, i, most](size_t kind) {
                return size_t(std::min<quint64>(counts[i][kind], most));
            };
            lap.hrSamples.reserve(lap.hrSamples.size() + room(0));
            lap.powerSamples.reserve(lap.powerSamples.size() + room(1));
            lap.altitudeSamples.reserve(lap.altitudeSamples.size() + room(2));
            lap.positionSamples.reserve(lap.positionSamples.size() + room(3));
            lap.distanceSamples.reserve(lap.distanceSamples.size() + room(4));
            lap.speedSamples.reserve(lap.speedSamples.size() + room(5));
            lap.cadenceSamples.reserve(lap.cadenceSamples.size() + room(6));
        }
    }

private:
    static constexpr size_t kBlockBytes = size_t(64) << 10;
    // Bit k of a record's byte names its k-th value, in the order add writes them.
    enum : uint8_t {
        kHr = 1,
        kPower = 2,
        kAltitude = 4,
        kPosition = 8,
        kDistance = 16,
        kSpeed = 32,
        kCadence = 64,
    };

    // Each record's time and the byte naming its values, in order; the values are skipped (eight
    // bytes each, a position two of them).
    template <typename Each> void forEachTime(Each &&each) const
    {
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            const uint8_t *p = m_blocks[b].get();
            const uint8_t *const end = p + (b < m_ends.size() ? m_ends[b] : m_used);
            while (p < end) {
                qint64 ms = 0;
                take(p, ms);
                const uint8_t has = *p++;
                p += 8 * size_t(std::popcount(has) + ((has & kPosition) ? 1 : 0));
                each(ms, has);
            }
        }
    }

    template <typename T> static void put(uint8_t *&p, T value)
    {
        std::memcpy(p, &value, sizeof value);
        p += sizeof value;
    }
    template <typename T> static void take(const uint8_t *&p, T &value)
    {
        std::memcpy(&value, p, sizeof value);
        p += sizeof value;
    }
    std::vector<std::unique_ptr<uint8_t[]>> m_blocks;
    std::vector<size_t> m_ends; // the bytes used of each full block
    size_t m_used = 0;          // of the last block
    size_t m_bytes = 0;
};

struct FileContent {
    std::optional<fit::FileIdMessage> fileId;
    std::optional<fit::DataMessage> creator;
    std::vector<fit::SessionMessage> sessions;
    std::vector<fit::LapMessage> laps;
    RecordSpan recordSpan;
    uint64_t sampleCount = 0; // the samples the records give one lap
    bool recordsCarryHr = false;
    HrMessageReader hr;
    std::optional<int64_t> sport;                           // of the first sport message
    std::optional<std::string> sportName;                   // its name
    std::optional<int64_t> lapSport;                        // of the first lap message that gives one
    std::optional<std::pair<int64_t, int64_t>> correlation; // (absolute, device-relative) ms
    std::optional<int64_t> firstRelative, largestRelative, lastAbsolute;
    size_t recordCount = 0;
    int unknownTypeFields = 0;
    RecordReader records;
    // The records that carry samples, in file order, while they take no more memory than
    // `keptBudget` bytes: then the second pass reads them from here instead of decoding the file
    // again. Past the budget they are let go and the second pass decodes.
    KeptRecords kept;
    size_t keptBudget = 0;
    bool keeping = false;

    void noteTime(std::optional<int64_t> ms)
    {
        if (!ms || *ms == 0)
            return;
        if (FitTimeBase::isRelative(*ms)) {
            if (!firstRelative)
                firstRelative = ms;
            largestRelative = std::max(largestRelative.value_or(*ms), *ms);
        } else {
            lastAbsolute = ms;
        }
    }

    void keep(const RecordValues &values)
    {
        if (!keeping)
            return;
        if (kept.bytes() + KeptRecords::kMostBytes > keptBudget) {
            keeping = false;
            kept = {};
            return;
        }
        kept.add(values);
    }

    void take(const fit::DataMessage &message)
    {
        noteTime(readable(message.getTimestamp(253)));
        switch (message.globalId()) {
        case fit::FileIdMessage::globalNumber:
            if (!fileId)
                fileId = message.as<fit::FileIdMessage>();
            return;
        case fit::SessionMessage::globalNumber:
            if (auto m = message.as<fit::SessionMessage>()) {
                noteTime(readable(m->startTime()));
                sessions.push_back(std::move(*m));
            }
            return;
        case fit::LapMessage::globalNumber:
            if (auto m = message.as<fit::LapMessage>()) {
                noteTime(readable(m->startTime()));
                if (!lapSport)
                    lapSport = readable(m->sport());
                laps.push_back(std::move(*m));
            }
            return;
        case fit::RecordMessage::globalNumber:
            if (message.profile()) {
                const RecordValues values = records.read(message);
                recordsCarryHr = recordsCarryHr || values.hr.has_value();
                if (values.carriesSamples()) {
                    recordSpan.note(values);
                    sampleCount += uint64_t(values.sampleCount());
                    keep(values);
                }
            }
            return;
        case fit::DeviceInfoMessage::globalNumber:
            if (!creator && fit_import::isCreatorDeviceInfo(message))
                creator = message;
            return;
        case kHrMessage:
            hr.read(message);
            return;
        case kSportMessage:
            if (!sport) {
                sport = readable(message.getInteger(0));
                sportName = message.getText(3);
            }
            return;
        case kTimestampCorrelation:
            if (!correlation) {
                const auto absolute = readable(message.getTimestamp(253));
                const auto relative = readable(message.getInteger(1));
                if (absolute && relative && !FitTimeBase::isRelative(*absolute))
                    correlation = std::pair{*absolute, *relative};
            }
            return;
        default:
            return;
        }
    }

    // Where the device-relative times of the file lie on its absolute time line.
    FitTimeBase timeBase() const
    {
        FitTimeBase base;
        if (!firstRelative)
            return base;
        const std::optional<int64_t> created = fileId ? readable(fileId->timeCreated()) : std::nullopt;
        if (correlation)
            base.offsetMs = FitTimeBase::offsetBetween(correlation->first, correlation->second);
        else if (created && !FitTimeBase::isRelative(*created))
            base.offsetMs = FitTimeBase::offsetBetween(*created, *firstRelative);
        else if (lastAbsolute)
            base.offsetMs = FitTimeBase::offsetBetween(*lastAbsolute, *largestRelative);
        return base;
    }
};

// The header names the FIT format and, when it carries a CRC of its own, that CRC holds: only
// then is a file that ends early, or whose checksum disagrees, taken as a damaged recording
// rather than as something else.
bool headerSaysFit(std::span<const uint8_t> bytes)
{
    return bytes.size() >= 12 && bytes[0] >= 12 && bytes.size() >= bytes[0] && bytes[8] == '.' &&
           bytes[9] == 'F' && bytes[10] == 'I' && bytes[11] == 'T';
}

bool headerCrcHolds(std::span<const uint8_t> bytes)
{
    if (bytes[0] < 14)
        return true;
    const uint16_t stored = uint16_t(bytes[12] | (bytes[13] << 8));
    return stored == 0 || stored == fit::crc16(bytes.first(12));
}

// Why a file that cannot be decoded is refused, in the athlete's words.
QString refusalOf(const fit::Error &e, std::span<const uint8_t> bytes, bool hasFileId)
{
    if (!headerSaysFit(bytes))
        return QStringLiteral("This is not a FIT file");
    if (!headerCrcHolds(bytes))
        return QStringLiteral("The file is damaged (the checksum of its header does not match)");
    if (e.crcMismatch)
        return QStringLiteral("The file is damaged (its checksum does not match)");
    if (e.truncated && !hasFileId)
        return QStringLiteral("The file is cut short before anything that can be imported");
    return QStringLiteral("The file is damaged (its records cannot be read)");
}

// A sub-session for a file whose session message was lost (cut off with the end of the file):
// it spans the records and laps, takes the sport of the file's sport message (or of its first
// lap) and the distance
// of its last distance sample; the rest is filled from the samples like any other.
// Nullopt when neither the records, the beats nor the laps carry a time: there is nothing to
// date the activity by.
std::optional<TrainingSubSession> subSessionFromRecords(const FileContent &content,
                                                        const std::vector<Lap> &laps,
                                                        const std::vector<RecordValues> &beats,
                                                        const FitTimeBase &times)
{
    qint64 first = std::numeric_limits<qint64>::max(), last = std::numeric_limits<qint64>::min();
    const RecordSpan &span = content.recordSpan;
    for (const std::optional<qint64> &ms :
         {span.firstRelative, span.lastRelative, span.firstAbsolute, span.lastAbsolute}) {
        if (!ms)
            continue;
        first = std::min<qint64>(first, times.resolve(*ms));
        last = std::max<qint64>(last, times.resolve(*ms));
    }
    for (const RecordValues &beat : beats) {
        if (beat.ms == 0)
            continue;
        first = std::min(first, beat.ms);
        last = std::max(last, beat.ms);
    }
    const std::optional<double> distance = span.distance;
    for (const Lap &lap : laps) {
        first = std::min(first, epochMSecs(lap.startTime));
        last = std::max(last, epochMSecs(lap.endTime));
    }
    if (first > last)
        return std::nullopt;
    TrainingSubSession s;
    s.startTime = localTime(first);
    s.duration = wholeSeconds(double(last - first) / 1000.0);
    s.endTime = fit_import::localTimeAfter(first, s.startTime, secondsOf(s.duration));
    QString idSport = QStringLiteral("Unknown");
    if (content.sportName && !content.sportName->empty())
        s.type = parseFitSport(QString::fromStdString(*content.sportName));
    else if (content.sport)
        s.type = sportName(*content.sport);
    else if (content.lapSport)
        s.type = sportName(*content.lapSport);
    else
        s.type = unknownName();
    if (s.type != unknownName())
        idSport = s.type;
    s.id = fit_import::joinedWithNumber(idSport, first);
    s.totalDistance = distance;
    s.caloriesTotal = caloriesOfLaps(laps);
    return s;
}

} // namespace

ActivityParseResult parseFit(const QByteArray &bytes, const std::optional<QString> &idFromIntegration,
                             const std::optional<QString> &integration, const FitImportBounds &bounds)
{
    return parseFit(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())),
        idFromIntegration, integration, bounds);
}

ActivityParseResult parseFit(std::span<const uint8_t> bytes, const std::optional<QString> &idFromIntegration,
                             const std::optional<QString> &integrationArgument, const FitImportBounds &bounds)
{
    // The file's laps and sessions are compared and measured many times over: their local
    // times are read with the zone's offset taken once.
    const LocalInstantScope instants;
    FileContent content;
    // A file's records are kept from the first pass for the second while they take at most a few
    // times the file's size (a file of tiny records is decoded twice instead).
    content.keeping = true;
    content.keptBudget = 4 * bytes.size() + (size_t(64) << 10);
    // One copy of the bytes for both passes (the decoded messages the first pass keeps view it).
    const auto shared = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
    std::optional<fit::Result<fit::FitFile>> decoded =
        fit::FitFile::decode(shared,
                             [&content](const fit::FitRecord &record) {
                                 ++content.recordCount;
                                 if (record.isDefinition()) {
                                     if (record.definition)
                                         content.unknownTypeFields += record.definition->unknownTypeCount();
                                     return;
                                 }
                                 content.take(record.message);
                             },
                             {.unknownTypesAsBytes = true, .warningTexts = false});
    // The bound of what one import holds: its samples, their texts in the lap rows and the
    // database's copy of a row while it is written take some 90 bytes for each sample.
    if (content.sampleCount > bounds.maxSamples) {
        const QString tooMany =
            QStringLiteral("The file holds %1 samples, more than the %2 one activity import takes")
                .arg(content.sampleCount)
                .arg(bounds.maxSamples);
        return ActivityParseResult::failure(tooMany, tooMany);
    }
    QStringList recovered, recoveredDetail;
    const bool damaged = !*decoded;
    // Another data type in the header is only worth a warning: the records decoded as FIT.
    if (!damaged && !headerSaysFit(bytes))
        getLogger(QStringLiteral("fit_import"))
            .warning(QStringLiteral("FIT header data type is not \".FIT\"; decoding goes on"));
    if (damaged) {
        const fit::Error &e = decoded->error();
        // A recording cut short keeps what was written before the cut, and one whose records all
        // decode keeps them when only the checksum disagrees; bytes that do not even decode as
        // records, or a file that does not say it is FIT, are refused.
        const bool damagedRecording =
            (e.truncated || e.crcMismatch) && headerSaysFit(bytes) && headerCrcHolds(bytes) && content.fileId;
        if (!damagedRecording)
            return ActivityParseResult::failure(QString::fromStdString(e.message),
                                                refusalOf(e, bytes, content.fileId.has_value()));
        if (e.truncated) {
            recovered << QStringLiteral(
                             "the file is cut short; the %1 whole records before the cut were imported")
                             .arg(content.recordCount);
            recoveredDetail << QStringLiteral("cut short at byte %1 of %2: %3")
                                   .arg(e.offset)
                                   .arg(bytes.size())
                                   .arg(QString::fromStdString(e.message));
        } else {
            recovered << QStringLiteral(
                             "the file's checksum does not match; its %1 records were imported as they are, "
                             "so some of its values may be wrong")
                             .arg(content.recordCount);
            recoveredDetail << QString::fromStdString(e.message);
        }
    }
    if (content.unknownTypeFields > 0)
        recovered << QStringLiteral(
                         "%1 field definition(s) of a base type the format does not know were skipped")
                         .arg(content.unknownTypeFields);
    const std::optional<fit::FileIdMessage> &fileId = content.fileId;
    if (!fileId)
        return ActivityParseResult::skipped(
            QStringLiteral("The file has no file_id message"),
            QStringLiteral("This file holds no recorded activity (it does not "
                           "say what kind of file it is)"));
    if (!isValidFile(fileId->type()))
        return ActivityParseResult::skipped(
            QStringLiteral("Not an activity file (file type %1)")
                .arg(fileId->type() ? QString::number(*fileId->type()) : QStringLiteral("missing")),
            fit_import::notARecordedActivity(fileId->type()));

    const FitTimeBase times = content.timeBase();
    QString error; // the first message that cannot be converted
    std::vector<TrainingSubSession> subSessions;
    std::vector<std::optional<int64_t>> fitSports; // the FIT sport number of each sub-session
    subSessions.reserve(content.sessions.size() + 1);
    fitSports.reserve(content.sessions.size() + 1);
    for (const fit::SessionMessage &m : content.sessions) {
        std::optional<TrainingSubSession> sub = fromSessionMessage(m, &error, times);
        if (!sub)
            return ActivityParseResult::failure(error,
                                                QStringLiteral("The file is damaged (a session in it has no "
                                                               "start or no duration)"));
        subSessions.push_back(std::move(*sub));
        fitSports.push_back(readable(m.sport()));
    }
    std::vector<Lap> laps;
    laps.reserve(content.laps.size() + 1); // and a gap lap, or the lap of the whole session
    for (const fit::LapMessage &m : content.laps) {
        std::optional<Lap> lap = fromLapMessage(m, &error, times);
        if (!lap)
            return ActivityParseResult::failure(
                error, QStringLiteral("The file is damaged (a lap in it has no start or no duration)"));
        laps.push_back(std::move(*lap));
    }
    // Heart rate kept in hr messages (a strap that stores beats under water), when the records
    // have none: one sample per second, the last beat of each second, after the records.
    std::vector<RecordValues> beats;
    if (!content.recordsCarryHr && !content.hr.beats().empty()) {
        std::map<qint64, qint64> perSecond;
        for (const HrMessageReader::Beat &beat : content.hr.beats()) {
            const qint64 ms = times.resolve(beat.ms);
            perSecond.insert_or_assign(ms - ((ms % 1000) + 1000) % 1000, beat.bpm);
        }
        for (const auto &[ms, bpm] : perSecond) {
            RecordValues beat;
            beat.ms = ms;
            beat.hr = bpm;
            beats.push_back(beat);
        }
    }

    const Device device = fit_import::deviceOf(fileId, content.creator);
    const QString integration = integrationArgument.value_or(device.manufacturer);

    if (subSessions.empty()) {
        // A workout is a plan for a session, not a recording of one.
        if (recovered.isEmpty() &&
            fit::FileTypeExt::fromValue(fileId->type().value_or(-1)) == fit::FileType::workout)
            return ActivityParseResult::skipped(QStringLiteral("A workout file without session messages"),
                                                fit_import::notARecordedActivity(fileId->type()));
        const bool noRecords = content.sampleCount == 0 && beats.empty();
        if (recovered.isEmpty() || (noRecords && laps.empty()))
            return ActivityParseResult::failure(
                QStringLiteral("The activity file has no session message"),
                QStringLiteral("The file holds no finished activity (it has no session summary)"));
        std::optional<TrainingSubSession> fromRecords = subSessionFromRecords(content, laps, beats, times);
        if (!fromRecords)
            return ActivityParseResult::failure(
                QStringLiteral("The activity file has no session message, and its records carry no time"),
                QStringLiteral("The file holds no finished activity (it has no session summary, and its "
                               "records have no time)"));
        subSessions.push_back(std::move(*fromRecords));
        fitSports.push_back(content.sport ? content.sport : content.lapSport);
        recovered << QStringLiteral(
            "its session summary was lost with the end of the file and is made from the "
            "records");
    }

    const std::optional<QString> id =
        idFromIntegration ? idFromIntegration : fit_import::idFromFileId(fileId, subSessions, times);
    if (!id)
        return ActivityParseResult::skipped(QStringLiteral("No session id can be made from the file"),
                                            QStringLiteral("The file does not say when it was recorded"));

    // A trailing stretch after the last lap (Polar files leave it out) becomes a lap of its own.
    if (integration == polarName() && !laps.empty()) {
        const TrainingSubSession &last = subSessions.back();
        const qint64 gapSeconds = fit_import::msBetween(laps.back().endTime, last.endTime) / 1000;
        if (gapSeconds > 2) {
            Lap gap;
            gap.id = QString::number(epochMSecs(laps.back().endTime));
            gap.startTime = laps.back().endTime;
            gap.endTime = last.endTime;
            gap.duration = fit_import::durationBetween(gap.startTime, gap.endTime);
            laps.push_back(std::move(gap));
        }
    }
    if (laps.empty()) {
        const TrainingSubSession &first = subSessions.front();
        Lap lap;
        lap.id = first.id;
        lap.startTime = first.startTime;
        lap.endTime = first.endTime;
        lap.duration = first.duration;
        lap.triggerMethod = first.triggerMethod;
        lap.type = first.type.toLower();
        // A lap keeps 0 for a figure the session does not give.
        lap.totalDistance = first.totalDistance.value_or(0);
        lap.caloriesTotal = first.caloriesTotal.value_or(0);
        lap.speedMax = first.speedMax.value_or(0);
        lap.speedAvg = first.speedAvg.value_or(0);
        lap.altitudeAverage = first.altitudeAverage.value_or(0);
        lap.altitudeMax = first.altitudeMax.value_or(0);
        lap.altitudeMin = first.altitudeMin.value_or(0);
        lap.ascentTotal = first.ascentTotal.value_or(0);
        lap.descentTotal = first.descentTotal.value_or(0);
        lap.powerAverage = first.powerAverage.value_or(0);
        lap.powerMax = first.powerMax.value_or(0);
        lap.hrAverage = first.hrAverage.value_or(0);
        lap.hrMax = first.hrMax.value_or(0);
        laps.push_back(std::move(lap));
    }

    // The first pass's lap messages are made into laps by now: let them go, and with them the
    // decoded file, before the second pass decodes the bytes again.
    content.laps = {};
    decoded.reset();

    // Samples: each record goes to the laps that contain it, or to the nearest ones, as the
    // second pass reads it (the file was whole enough to read up to here the first time, and is
    // read the same way again: a cut ends it at the same record), or as the first pass kept it.
    const bool recordsCarrySamples = content.sampleCount > 0; // those without are not read twice
    // What the source of the records needs, behind one pointer: the source then fits in the
    // function object's own space.
    const struct {
        FileContent &content;
        const FitTimeBase &times;
        const std::shared_ptr<const std::vector<uint8_t>> &shared;
        const std::vector<RecordValues> &beats;
        bool recordsCarrySamples;
    } source{content, times, shared, beats, recordsCarrySamples};
    if (content.keeping)
        content.kept.reserveIn(laps, times);
    fit_import::fillLapsFromRecords(
        laps, [s = &source](const std::function<void(const RecordValues &)> &place) {
            FileContent &content = s->content;
            const FitTimeBase &times = s->times;
            if (content.keeping) {
                content.kept.forEach([&place, &times](RecordValues &values) {
                    values.ms = times.resolve(values.ms);
                    place(values);
                });
            } else if (s->recordsCarrySamples) {
                RecordReader records;
                fit::FitFile::decode(s->shared,
                                     [&place, &times, &records](const fit::FitRecord &record) {
                                         if (record.isDefinition() ||
                                             record.message.globalId() != fit::RecordMessage::globalNumber ||
                                             !record.message.profile())
                                             return;
                                         RecordValues values = records.read(record.message);
                                         if (!values.carriesSamples())
                                             return;
                                         values.ms = times.resolve(values.ms);
                                         place(values);
                                     },
                                     {.unknownTypesAsBytes = true, .warningTexts = false});
            }
            for (const RecordValues &beat : s->beats)
                place(beat);
        });

    // Laps to sub-sessions; a lap that lies in none goes to the nearest one rather than being lost.
    std::vector<std::vector<size_t>> lapsOf(subSessions.size());
    if (subSessions.size() == 1)
        lapsOf.front().reserve(laps.size());
    for (size_t i = 0; i < laps.size(); ++i) {
        bool placed = false;
        for (size_t s = 0; s < subSessions.size(); ++s)
            if (lapWithin(laps[i], subSessions[s])) {
                lapsOf[s].push_back(i);
                placed = true;
            }
        if (!placed) {
            size_t nearest = 0;
            for (size_t s = 1; s < subSessions.size(); ++s)
                if (gapBetween(laps[i], subSessions[s]) < gapBetween(laps[i], subSessions[nearest]))
                    nearest = s;
            auto &list = lapsOf[nearest];
            list.insert(std::upper_bound(list.begin(), list.end(), i), i);
        }
    }
    nameLegsByTheirSport(subSessions, content.sessions);
    const std::vector<TrainingSubSession> decodedSubSessions = subSessions;
    // A lap with its samples goes to its sub-session whole: copied only for a lap that lies in
    // more than one, moved at its last use.
    const QString firstLapId = laps.front().id;
    std::vector<int> usesLeft(laps.size(), 0);
    for (const std::vector<size_t> &list : lapsOf)
        for (size_t i : list)
            ++usesLeft[i];
    for (size_t s = 0; s < subSessions.size(); ++s) {
        TrainingSubSession &sub = subSessions[s];
        sub.laps.reserve(lapsOf[s].size());
        for (size_t i : lapsOf[s]) {
            Lap lap = --usesLeft[i] == 0 ? std::move(laps[i]) : laps[i];
            lap.subSessionId = sub.id;
            sub.laps.push_back(std::move(lap));
        }
        // These two texts are what users and support search the log for: keep them as they are.
        // They go to the log (which also prints to the console), not to standard output, where
        // the tool writes its JSON lines.
        if (sub.laps.empty())
            getLogger(QStringLiteral("fit_import"))
                .warning(QStringLiteral("warning: No laps for session: ") + sub.id);
        else if (sub.laps.size() != laps.size())
            getLogger(QStringLiteral("fit_import"))
                .warning(
                    QStringLiteral("warning: laps and sub sessions do not match: %1 %2, session: %3, lap: %4")
                        .arg(sub.laps.size())
                        .arg(laps.size())
                        .arg(sub.id, firstLapId));
        // A session message without a sport: the leg takes the one its laps name.
        if (!fitSports[s]) {
            fitSports[s] = sportOfLaps(sub.laps);
            if (fitSports[s] && sub.type == unknownName())
                sub.type = sportName(*fitSports[s]);
        }
        if (fitSports[s] == fit_import::kFitRunning)
            fit_import::countBothFeet(sub);
        // A count of 0 is what a watch writes when the session summary counted none; its laps
        // may still have theirs.
        if (sub.caloriesTotal.value_or(0) == 0)
            if (const std::optional<qint64> fromLaps = caloriesOfLaps(sub.laps))
                sub.caloriesTotal = fromLaps;
        fillAltitudeFromLaps(sub);
        fit_import::fillSubSessionFromSamples(sub);
    }

    TrainingSession session;
    session.id = *id;
    session.integration = integration;
    session.startTime = subSessions.front().startTime;
    session.endTime = subSessions.back().endTime;
    session.date = QDateTime(session.startTime.date(), QTime(0, 0), Qt::LocalTime);
    session.duration = fit_import::durationBetween(session.startTime, session.endTime);
    session.device = device;

    // Only a Garmin watch's training effects are taken; a leg without one adds nothing, and a
    // file whose legs carry none leaves the session without it.
    if (integration == garminName()) {
        session.exerciseLoad = sumOf(decodedSubSessions, &TrainingSubSession::exerciseLoad);
        session.aerobicTrainingEffect = sumOf(decodedSubSessions, &TrainingSubSession::aerobicTrainingEffect);
        session.anaerobicTrainingEffect =
            sumOf(decodedSubSessions, &TrainingSubSession::anaerobicTrainingEffect);
    }

    if (subSessions.size() == 1) {
        const TrainingSubSession &only = subSessions.front();
        session.type = parseFitSport(only.type);
        session.totalDistance = only.totalDistance;
        session.ascentTotal = only.ascentTotal;
        session.descentTotal = only.descentTotal;
        session.caloriesTotal = only.caloriesTotal; // after the lap fill
        session.powerAverage = only.powerAverage;
        session.powerMax = only.powerMax;
        session.cadenceAverage = only.cadenceAverage;
        session.cadenceMax = only.cadenceMax;
        session.speedAvg = only.speedAvg;
        session.speedMax = only.speedMax;
        session.altitudeAverage = only.altitudeAverage;
        session.altitudeMax = only.altitudeMax;
        session.altitudeMin = only.altitudeMin;
        session.paceMax = only.paceMax;
        session.hrAverage = only.hrAverage;
        session.hrMax = only.hrMax;
    } else {
        session.type = QStringLiteral("multisport");
        std::vector<double> power, cadence, speed, altitude, pace, hr;
        {
            size_t counts[6] = {};
            for (const TrainingSubSession &sub : subSessions)
                for (const Lap &lap : sub.laps) {
                    counts[0] += lap.powerSamples.size();
                    counts[1] += lap.cadenceSamples.size();
                    counts[2] += lap.speedSamples.size();
                    counts[3] += lap.altitudeSamples.size();
                    counts[4] += lap.paceSamples.size();
                    counts[5] += lap.hrSamples.size();
                }
            power.reserve(counts[0]);
            cadence.reserve(counts[1]);
            speed.reserve(counts[2]);
            altitude.reserve(counts[3]);
            pace.reserve(counts[4]);
            hr.reserve(counts[5]);
        }
        session.ascentTotal = sumOf(subSessions, &TrainingSubSession::ascentTotal);
        session.descentTotal = sumOf(subSessions, &TrainingSubSession::descentTotal);
        session.caloriesTotal = sumOf(subSessions, &TrainingSubSession::caloriesTotal); // after the lap fill
        session.totalDistance = sumOf(subSessions, &TrainingSubSession::totalDistance);
        for (const TrainingSubSession &sub : subSessions) {
            for (const Lap &lap : sub.laps) {
                auto append = [](std::vector<double> &to, const auto &series) {
                    for (const auto &entry : series)
                        to.push_back(double(entry.second));
                };
                append(power, lap.powerSamples);
                append(cadence, lap.cadenceSamples);
                append(speed, lap.speedSamples);
                append(altitude, lap.altitudeSamples);
                append(pace, lap.paceSamples);
                append(hr, lap.hrSamples);
            }
        }
        session.powerAverage = optionalAverageOf(power);
        session.powerMax = optionalMaxOf(power);
        if (cadencesCountOneThing(subSessions)) {
            session.cadenceAverage = optionalAverageOf(cadence);
            session.cadenceMax = optionalMaxOf(cadence);
        }
        session.speedAvg = optionalAverageOf(speed);
        session.speedMax = optionalMaxOf(speed);
        session.altitudeAverage = optionalAverageOf(altitude);
        session.altitudeMax = optionalMaxOf(altitude);
        session.altitudeMin = optionalMinOf(altitude);
        session.paceMax = optionalMaxOf(pace);
        session.hrAverage = fit_import::wholeOf(optionalAverageOf(hr));
        session.hrMax = fit_import::wholeOf(optionalMaxOf(hr));
    }
    session.paceAverage = fit_import::optionalPaceOf(session.duration, session.totalDistance.value_or(0));
    if (const std::optional<double> speed =
            fit_import::optionalSpeedOf(session.duration, session.totalDistance.value_or(0)))
        session.speedAvg = speed;
    session.sessions = std::move(subSessions);
    // The two passes over a large file free much more than they keep (decoded records, the copy of
    // the file, sorted samples): it goes back to the system before the session's rows are made.
    if (bytes.size() >= (size_t(1) << 20))
        releaseFreeHeap();
    ActivityParseResult result = ActivityParseResult::ofSession(std::move(session));
    if (!recovered.isEmpty())
        result.recovered = QStringLiteral("Recovered: ") + recovered.join(QStringLiteral("; "));
    result.recoveredDetail = recoveredDetail.join(QStringLiteral("; "));
    result.damaged = damaged;
    return result;
}

} // namespace zavoriz
