#include "training/fit/import/fit_parser.h"

#include "utils/heap_settings.h"
#include "utils/logging/zavoriz_logger.h"
#include "training/fit/codec/crc.h"
#include "training/fit/codec/fit_file.h"
#include "training/fit/codec/messages/device_info_message.h"
#include "training/fit/codec/messages/file_id_message.h"
#include "training/fit/codec/messages/lap_message.h"
#include "training/fit/codec/messages/record_message.h"
#include "training/fit/codec/messages/session_message.h"
#include "training/fit/profile/generated/profile_types.h"
#include "training/util/speed_units.h"

#include <QDate>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace zavoriz {
namespace {

const QString kGarmin = QStringLiteral("garmin");
const QString kPolar = QStringLiteral("polar");
const QString kUnknown = QStringLiteral("unknown");

// Statistics over plain numbers: values that are not finite are skipped; no finite value gives 0.
template <typename Range> double averageOf(const Range &values)
{
    double sum = 0;
    int count = 0;
    for (double v : values)
        if (std::isfinite(v)) {
            sum += v;
            ++count;
        }
    return count == 0 ? 0 : sum / count;
}

template <typename Range> double maxOf(const Range &values)
{
    bool any = false;
    double best = 0;
    for (double v : values)
        if (std::isfinite(v) && (!any || v > best)) {
            best = v;
            any = true;
        }
    return best;
}

template <typename Range> double minOf(const Range &values)
{
    bool any = false;
    double best = 0;
    for (double v : values)
        if (std::isfinite(v) && (!any || v < best)) {
            best = v;
            any = true;
        }
    return best;
}

template <typename T> std::vector<double> valuesOf(const SampleSeries<T> &series)
{
    std::vector<double> out;
    out.reserve(series.size());
    for (const auto &entry : series)
        out.push_back(double(entry.second));
    return out;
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

QDateTime localTime(int64_t unixMs)
{
    return QDateTime::fromMSecsSinceEpoch(unixMs, Qt::LocalTime);
}

TrainingDuration wholeSeconds(double seconds)
{
    return std::chrono::seconds(int64_t(std::trunc(seconds)));
}

qint64 secondsOf(TrainingDuration d)
{
    return std::chrono::duration_cast<std::chrono::seconds>(d).count();
}

// The FIT sport numbers whose names are common enough to name a session that carries no sport
// profile name; anything else is "unknown".
QString sportName(int64_t sport)
{
    static const char *const names[] = {"generic",
                                        "running",
                                        "cycling",
                                        "transition",
                                        "fitness equipment",
                                        "swimming",
                                        "basketball",
                                        "soccer",
                                        "tennis",
                                        "american football",
                                        "training",
                                        "walking",
                                        "cross country skiing",
                                        "alpine skiing",
                                        "snowboarding",
                                        "rowing",
                                        "mountaineering",
                                        "hiking",
                                        "multisport",
                                        "paddling"};
    if (sport >= 0 && sport < int64_t(std::size(names)))
        return QString::fromLatin1(names[sport]);
    return kUnknown;
}

std::optional<fit::FileIdMessage> firstFileId(const fit::FitFile &file)
{
    for (const fit::FitRecord &record : file.records)
        if (!record.isDefinition())
            if (auto id = record.message.as<fit::FileIdMessage>())
                return id;
    return std::nullopt;
}

// The device_info message of the device that made the file (device index 0, the "creator").
bool isCreatorDeviceInfo(const fit::DataMessage &message)
{
    return message.globalId() == fit::DeviceInfoMessage::globalNumber && message.getInteger(0) == 0;
}

std::optional<fit::DataMessage> creatorDeviceInfo(const fit::FitFile &file)
{
    for (const fit::FitRecord &record : file.records)
        if (!record.isDefinition() && isCreatorDeviceInfo(record.message))
            return record.message;
    return std::nullopt;
}

QString manufacturerText(std::optional<int64_t> number)
{
    if (!number)
        return kUnknown;
    const std::optional<fit::Manufacturer> m = fit::ManufacturerExt::fromValue(*number);
    if (m == fit::Manufacturer::garmin)
        return kGarmin;
    if (m == fit::Manufacturer::polarElectro)
        return kPolar;
    return kUnknown; // another maker, or a number the profile does not know
}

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
    bool carriesSamples() const { return hr || power || altitude || position || distance || speed || cadence; }
    // The samples it adds to one lap (a speed adds its pace too).
    int sampleCount() const
    {
        return int(hr.has_value()) + int(power.has_value()) + int(altitude.has_value()) +
               int(position.has_value()) + int(distance.has_value()) + 2 * int(speed.has_value()) +
               int(cadence.has_value());
    }
};

RecordValues readRecord(const fit::RecordMessage &r)
{
    RecordValues v;
    v.ms = readable(r.timestamp()).value_or(0);
    v.hr = readable(r.heartRate());
    if (auto p = readable(r.power()))
        v.power = double(*p);
    v.altitude = readable(r.altitude());
    const auto lat = readable(r.positionLat());
    const auto lng = readable(r.positionLong());
    if (lat && lng)
        v.position = GeoPosition{*lat, *lng};
    v.distance = readable(r.distance());
    if (auto s = readable(r.speed()))
        v.speed = metresPerSecondToKmh(*s);
    if (auto s = readable(r.enhancedSpeed()))
        v.speed = metresPerSecondToKmh(*s);
    if (auto a = readable(r.enhancedAltitude()))
        v.altitude = *a;
    if (auto c = readable(r.cadence()))
        v.cadence = double(*c);
    return v;
}

// Finds, for one instant, the laps that take its record: every lap that contains it (both ends
// included), or when none does, every lap nearest to it. Laps are indexed by start once, so a
// lookup costs a binary search plus the laps it returns.
class LapIndex {
public:
    explicit LapIndex(const std::vector<Lap> &laps)
    {
        for (size_t i = 0; i < laps.size(); ++i)
            m_spans.push_back(
                {laps[i].startTime.toMSecsSinceEpoch(), laps[i].endTime.toMSecsSinceEpoch(), i});
        std::stable_sort(m_spans.begin(), m_spans.end(),
                         [](const Span &a, const Span &b) { return a.start < b.start; });
        qint64 running = std::numeric_limits<qint64>::min();
        for (const Span &s : m_spans) {
            running = std::max(running, s.end);
            m_maxEnd.push_back(running);
        }
    }

    void lapsFor(qint64 t, std::vector<size_t> &out) const
    {
        out.clear();
        if (m_spans.empty())
            return;
        // Spans [0, upper) start at or before t.
        const size_t upper = size_t(std::upper_bound(m_spans.begin(), m_spans.end(), t,
                                                     [](qint64 v, const Span &s) { return v < s.start; }) -
                                    m_spans.begin());
        for (size_t j = upper; j-- > 0 && m_maxEnd[j] >= t;)
            if (m_spans[j].end >= t)
                out.push_back(m_spans[j].lap);
        if (!out.empty()) {
            std::sort(out.begin(), out.end());
            return;
        }
        // Not inside any lap: the nearest ones, before or after.
        const qint64 before = upper > 0 ? t - m_maxEnd[upper - 1] : std::numeric_limits<qint64>::max();
        const qint64 after =
            upper < m_spans.size() ? m_spans[upper].start - t : std::numeric_limits<qint64>::max();
        const qint64 best = std::min(before, after);
        if (before == best)
            for (size_t j = upper; j-- > 0 && m_maxEnd[j] == m_maxEnd[upper - 1];)
                if (m_spans[j].end == m_maxEnd[upper - 1])
                    out.push_back(m_spans[j].lap);
        if (after == best)
            for (size_t j = upper; j < m_spans.size() && m_spans[j].start == m_spans[upper].start; ++j)
                out.push_back(m_spans[j].lap);
        std::sort(out.begin(), out.end());
    }

private:
    struct Span {
        qint64 start;
        qint64 end;
        size_t lap;
    };
    std::vector<Span> m_spans;
    std::vector<qint64> m_maxEnd; // largest end among spans [0, i]
};

void addSamples(Lap &lap, const RecordValues &r)
{
    if (r.hr)
        lap.hrSamples.set(r.ms, *r.hr);
    if (r.power)
        lap.powerSamples.set(r.ms, *r.power);
    if (r.altitude)
        lap.altitudeSamples.set(r.ms, *r.altitude);
    if (r.position)
        lap.positionSamples.set(r.ms, *r.position);
    if (r.distance)
        lap.distanceSamples.set(r.ms, *r.distance);
    if (r.speed)
        lap.speedSamples.set(r.ms, *r.speed);
    if (r.cadence)
        lap.cadenceSamples.set(r.ms, *r.cadence);
}

void fillLapFigures(Lap &lap)
{
    for (size_t i = 0; i < lap.speedSamples.size(); ++i) {
        const auto &[time, speed] = lap.speedSamples.entries()[i];
        lap.paceSamples.set(time, speed == 0 ? std::numeric_limits<double>::infinity() : 60.0 / speed);
    }
    if (lap.altitudeAverage == 0 && !lap.altitudeSamples.isEmpty()) {
        const std::vector<double> altitudes = valuesOf(lap.altitudeSamples);
        lap.altitudeAverage = averageOf(altitudes);
        lap.altitudeMax = maxOf(altitudes);
        lap.altitudeMin = minOf(altitudes);
    } else {
        lap.altitudeAverage = lap.altitudeMax = lap.altitudeMin = 0;
    }
    const std::vector<double> paces = valuesOf(lap.paceSamples);
    lap.paceAverage = averageOf(paces);
    lap.paceMax = maxOf(paces);
    lap.paceMin = minOf(paces);
}

bool lapWithin(const Lap &lap, const TrainingSubSession &sub)
{
    if (lap.startTime < sub.startTime)
        return false;
    const qint64 overshootSeconds =
        (lap.endTime.toMSecsSinceEpoch() - sub.endTime.toMSecsSinceEpoch()) / 1000;
    return overshootSeconds < 5;
}

qint64 gapBetween(const Lap &lap, const TrainingSubSession &sub)
{
    const qint64 ls = lap.startTime.toMSecsSinceEpoch(), le = lap.endTime.toMSecsSinceEpoch();
    const qint64 ss = sub.startTime.toMSecsSinceEpoch(), se = sub.endTime.toMSecsSinceEpoch();
    if (le < ss)
        return ss - le;
    if (ls > se)
        return ls - se;
    return 0; // overlapping
}

} // namespace

bool isValidFile(std::optional<int64_t> type)
{
    if (!type)
        return false;
    const std::optional<fit::FileType> t = fit::FileTypeExt::fromValue(*type);
    return t == fit::FileType::activity || t == fit::FileType::workout;
}

QString parseFitSport(const QString &text)
{
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? text : text.mid(dot + 1)).toLower();
}

QString parseProductName(int64_t product, std::optional<int64_t> manufacturer)
{
    if (!manufacturer || fit::ManufacturerExt::fromValue(*manufacturer) != fit::Manufacturer::garmin)
        return kUnknown;
    const std::optional<fit::GarminProduct> p = fit::GarminProductExt::fromValue(product);
    if (!p)
        return kUnknown; // a product newer than the profile, or none
    return QString::fromUtf8(fit::toString(*p));
}

namespace {

Device deviceOf(const std::optional<fit::FileIdMessage> &id,
                const std::optional<fit::DataMessage> &creator = std::nullopt);
std::optional<QString> idFromFileId(const std::optional<fit::FileIdMessage> &id,
                                    const std::vector<TrainingSubSession> &subSessions,
                                    const FitTimeBase &times = {});

} // namespace

Device parseDevice(const fit::FitFile &file)
{
    return deviceOf(firstFileId(file), creatorDeviceInfo(file));
}

namespace {

Device deviceOf(const std::optional<fit::FileIdMessage> &id, const std::optional<fit::DataMessage> &creator)
{
    Device device{.serialNumber = QStringLiteral("-1"), .deviceType = kUnknown};
    if (!id) {
        device.manufacturer = kUnknown;
        device.product = kUnknown;
        return device;
    }
    device.manufacturer = manufacturerText(id->manufacturer());
    // The creator's device_info completes what the file_id leaves out, when it names the same maker.
    const bool sameMaker = creator && (!id->manufacturer() || creator->getInteger(2) == id->manufacturer());
    std::optional<int64_t> product = id->product();
    std::optional<std::string> productName = id->productName();
    std::optional<int64_t> serial = id->serialNumber();
    if (sameMaker) {
        if (!product)
            product = creator->getInteger(4);
        if (!productName)
            productName = creator->getText(27);
        if (!serial)
            serial = creator->getInteger(3);
    }
    if (productName && !productName->empty())
        device.product = QString::fromStdString(*productName);
    else
        device.product = parseProductName(product.value_or(-1), id->manufacturer());
    // Each watch keeps a device row of its own: the serial number tells two of one maker apart.
    if (serial)
        device.serialNumber = QString::number(*serial);
    return device;
}

} // namespace

std::optional<QString> createIdFromFileIdMessage(const fit::FitFile &file,
                                                 const std::vector<TrainingSubSession> &subSessions)
{
    return idFromFileId(firstFileId(file), subSessions);
}

namespace {

std::optional<QString> idFromFileId(const std::optional<fit::FileIdMessage> &id,
                                    const std::vector<TrainingSubSession> &subSessions,
                                    const FitTimeBase &times)
{
    if (!id)
        return std::nullopt;
    std::optional<int64_t> created = id->timeCreated();
    if (created)
        created = times.resolve(*created);
    if (!created && !subSessions.empty())
        created = subSessions.front().startTime.toMSecsSinceEpoch();
    const QString manufacturer = manufacturerText(id->manufacturer());
    if (manufacturer == kPolar && !subSessions.empty())
        return subSessions.front().type + QLatin1Char('_') +
               QString::number(subSessions.front().startTime.toMSecsSinceEpoch());
    if (!created)
        return std::nullopt;
    if (manufacturer == kGarmin)
        return QString::number(*created);
    const std::optional<int64_t> suffix = id->serialNumber() ? id->serialNumber() : id->type();
    return QString::number(*created) + QLatin1Char('_') + (suffix ? QString::number(*suffix) : QString());
}

} // namespace

std::optional<TrainingSubSession> fromSessionMessage(const fit::SessionMessage &m, QString *error,
                                                     const FitTimeBase &times)
{
    std::optional<int64_t> start = readable(m.startTime());
    if (start)
        start = times.resolve(*start);
    const std::optional<double> elapsed = readable(m.totalElapsedTime());
    if (!start || !elapsed) {
        if (error)
            *error = QStringLiteral("A session message has no %1")
                         .arg(start ? QStringLiteral("total_elapsed_time") : QStringLiteral("start_time"));
        return std::nullopt;
    }
    TrainingSubSession s;
    s.startTime = localTime(*start);
    s.duration = wholeSeconds(*elapsed);
    s.endTime = s.startTime.addSecs(secondsOf(s.duration));
    QString idSport = QStringLiteral("Unknown");
    if (auto sport = readable(m.sport())) {
        const std::optional<std::string> profile = readable(m.sportProfileName());
        s.type = profile ? parseFitSport(QString::fromStdString(*profile)) : sportName(*sport);
        idSport = s.type;
    } else {
        s.type = kUnknown;
    }
    s.id = idSport + QLatin1Char('_') + QString::number(*start);
    s.totalDistance = readable(m.totalDistance()).value_or(0);
    s.caloriesTotal = readable(m.totalCalories()).value_or(0);
    s.speedMax =
        metresPerSecondToKmh(readable(m.enhancedMaxSpeed()) ? *readable(m.enhancedMaxSpeed()) : readable(m.maxSpeed()).value_or(0));
    s.speedAvg =
        metresPerSecondToKmh(readable(m.enhancedAvgSpeed()) ? *readable(m.enhancedAvgSpeed()) : readable(m.avgSpeed()).value_or(0));
    s.hrAverage = readable(m.avgHeartRate()).value_or(0);
    s.hrMax = readable(m.maxHeartRate()).value_or(0);
    s.cadenceAverage = double(readable(m.avgCadence()).value_or(0));
    s.cadenceMax = double(readable(m.maxCadence()).value_or(0));
    s.powerAverage = double(readable(m.avgPower()).value_or(0));
    s.powerMax = double(readable(m.maxPower()).value_or(0));
    s.ascentTotal = double(readable(m.totalAscent()).value_or(0));
    s.descentTotal = double(readable(m.totalDescent()).value_or(0));
    if (auto trigger = readable(m.trigger()))
        s.triggerMethod = QString::number(*trigger);
    s.aerobicTrainingEffect = readable(m.totalTrainingEffect()).value_or(0);
    s.anaerobicTrainingEffect = readable(m.totalAnaerobicTrainingEffect()).value_or(0);
    s.exerciseLoad = readable(m.trainingLoadPeak()).value_or(0);
    return s;
}

std::optional<Lap> fromLapMessage(const fit::LapMessage &m, QString *error, const FitTimeBase &times)
{
    std::optional<int64_t> start = readable(m.startTime());
    if (start)
        start = times.resolve(*start);
    const std::optional<double> elapsed = readable(m.totalElapsedTime());
    if (!start || !elapsed) {
        if (error)
            *error = QStringLiteral("A lap message has no %1")
                         .arg(start ? QStringLiteral("total_elapsed_time") : QStringLiteral("start_time"));
        return std::nullopt;
    }
    Lap lap;
    lap.startTime = localTime(*start);
    lap.duration = wholeSeconds(*elapsed);
    lap.endTime = lap.startTime.addSecs(secondsOf(lap.duration));
    lap.id = QString::number(*start);
    lap.type = readable(m.sport()) ? QString::number(*readable(m.sport())) : QStringLiteral("Unknown");
    if (auto trigger = readable(m.lapTrigger()))
        lap.triggerMethod = QString::number(*trigger);
    lap.totalDistance = readable(m.totalDistance()).value_or(0);
    lap.caloriesTotal = readable(m.totalCalories()).value_or(0);
    lap.speedMax =
        metresPerSecondToKmh(readable(m.enhancedMaxSpeed()) ? *readable(m.enhancedMaxSpeed()) : readable(m.maxSpeed()).value_or(0));
    lap.speedAvg =
        metresPerSecondToKmh(readable(m.enhancedAvgSpeed()) ? *readable(m.enhancedAvgSpeed()) : readable(m.avgSpeed()).value_or(0));
    lap.hrAverage = readable(m.avgHeartRate()).value_or(0);
    lap.hrMax = readable(m.maxHeartRate()).value_or(0);
    lap.cadenceAverage = double(readable(m.avgCadence()).value_or(0));
    lap.cadenceMax = double(readable(m.maxCadence()).value_or(0));
    lap.powerAverage = double(readable(m.avgPower()).value_or(0));
    lap.powerMax = double(readable(m.maxPower()).value_or(0));
    lap.ascentTotal = double(readable(m.totalAscent()).value_or(0));
    lap.descentTotal = double(readable(m.totalDescent()).value_or(0));
    return lap;
}

ActivityParseResult parseFit(const QByteArray &bytes, const std::optional<QString> &idFromIntegration,
                             const std::optional<QString> &integration, const FitImportBounds &bounds)
{
    return parseFit(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())),
        idFromIntegration, integration, bounds);
}

void HrMessageReader::read(const fit::DataMessage &hr)
{
    std::vector<int64_t> bpms;
    for (const fit::FieldValue &v : hr.getValues(6))
        if (const auto *bpm = std::get_if<int64_t>(&v))
            bpms.push_back(*bpm);
    // Events in 1/1024 s: the full form first, then the packed 12-bit form (two in three bytes),
    // each 12-bit value the low bits of an event after the previous one.
    std::vector<int64_t> events;
    for (const fit::FieldValue &v : hr.getValues(9))
        if (const std::optional<double> seconds = fit::toDouble(v))
            events.push_back(int64_t(std::llround(*seconds * 1024)));
    const std::optional<int64_t> timestamp = hr.getTimestamp(253);
    if (timestamp && !events.empty()) {
        const double fraction = hr.getReal(0).value_or(0);
        m_anchorMs = *timestamp + int64_t(std::llround(fraction * 1000));
        m_anchorEvent = events.front();
    }
    if (!events.empty())
        m_lastEvent = events.back();
    std::vector<uint8_t> packed;
    for (const fit::FieldValue &v : hr.getValues(10))
        if (const auto *byte = std::get_if<int64_t>(&v))
            packed.push_back(uint8_t(*byte));
    if (!packed.empty() && m_lastEvent) {
        auto follow = [this, &events](int64_t low) {
            int64_t full = (*m_lastEvent & ~int64_t(0xFFF)) | low;
            if (full < *m_lastEvent)
                full += 0x1000;
            events.push_back(full);
            m_lastEvent = full;
        };
        for (size_t i = 0; i + 1 < packed.size(); i += 3) {
            follow(packed[i] | int64_t(packed[i + 1] & 0x0F) << 8);
            if (i + 2 < packed.size())
                follow((packed[i + 1] >> 4) | int64_t(packed[i + 2]) << 4);
        }
    }
    if (!m_anchorMs)
        return; // nothing places these beats in time yet
    for (size_t i = 0; i < events.size() && i < bpms.size(); ++i) {
        if (bpms[i] <= 0 || bpms[i] >= 255)
            continue;
        m_beats.push_back({*m_anchorMs + (events[i] - m_anchorEvent) * 1000 / 1024, bpms[i]});
    }
}

namespace {

constexpr uint16_t kSportMessage = 12;
constexpr uint16_t kHrMessage = 132;
constexpr uint16_t kTimestampCorrelation = 162;

// The instants and the largest distance of the records that carry samples, before the time base
// is applied: device-relative and absolute instants apart, so that either kind's first and last
// are still known once the relative ones are moved onto the absolute time line.
struct RecordSpan {
    std::optional<qint64> firstRelative, lastRelative, firstAbsolute, lastAbsolute;
    double distance = 0;

    void note(const RecordValues &r)
    {
        if (r.ms == 0)
            return;
        if (r.distance)
            distance = std::max(distance, *r.distance);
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
            if (auto r = message.as<fit::RecordMessage>()) {
                const RecordValues values = readRecord(*r);
                recordsCarryHr = recordsCarryHr || values.hr.has_value();
                if (values.carriesSamples()) {
                    recordSpan.note(values);
                    sampleCount += uint64_t(values.sampleCount());
                }
            }
            return;
        case fit::DeviceInfoMessage::globalNumber:
            if (!creator && isCreatorDeviceInfo(message))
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
            base.offsetMs = correlation->first - correlation->second;
        else if (created && !FitTimeBase::isRelative(*created))
            base.offsetMs = *created - *firstRelative;
        else if (lastAbsolute)
            base.offsetMs = *lastAbsolute - *largestRelative;
        return base;
    }
};

// The header names the FIT format and, when it carries a CRC of its own, that CRC holds: only
// then is a file that ends early taken as one cut short rather than as something else.
bool headerSaysFit(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 12 || bytes[0] < 12 || bytes.size() < bytes[0] || bytes[8] != '.' || bytes[9] != 'F' ||
        bytes[10] != 'I' || bytes[11] != 'T')
        return false;
    if (bytes[0] >= 14) {
        const uint16_t stored = uint16_t(bytes[12] | (bytes[13] << 8));
        if (stored != 0 && stored != fit::crc16(bytes.first(12)))
            return false;
    }
    return true;
}

// Elapsed time over distance, in minutes per kilometre; 0 without a distance or a duration.
double paceOf(TrainingDuration duration, double metres)
{
    const qint64 seconds = secondsOf(duration);
    if (metres <= 0 || seconds <= 0)
        return 0;
    return (double(seconds) / 60.0) / (metres / 1000.0);
}

// A lap whose message gives no heart rate takes it from its samples (other figures keep what the
// lap message says), and its pace is its time over its distance.
void fillLapFromSamples(Lap &lap)
{
    if (lap.hrAverage == 0 && !lap.hrSamples.isEmpty())
        lap.hrAverage = qint64(averageOf(valuesOf(lap.hrSamples)));
    if (lap.hrMax == 0 && !lap.hrSamples.isEmpty())
        lap.hrMax = qint64(maxOf(valuesOf(lap.hrSamples)));
    if (const double pace = paceOf(lap.duration, lap.totalDistance); pace > 0)
        lap.paceAverage = pace;
}

// The samples of a sub-session's laps, each instant once (a record on a lap boundary lies in both).
// In time order; of an instant in several laps, the value of the last. A plain sorted list, not
// a tree: a sub-session of millions of samples costs two numbers for each.
template <typename T>
std::vector<double> samplesOf(const TrainingSubSession &sub, SampleSeries<T> Lap::*series)
{
    std::vector<std::pair<qint64, double>> byTime;
    size_t count = 0;
    for (const Lap &lap : sub.laps)
        count += (lap.*series).size();
    byTime.reserve(count);
    for (const Lap &lap : sub.laps)
        for (const auto &[time, value] : lap.*series)
            byTime.emplace_back(time, double(value));
    std::stable_sort(byTime.begin(), byTime.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<double> out;
    out.reserve(byTime.size());
    for (size_t i = 0; i < byTime.size(); ++i)
        if (i + 1 == byTime.size() || byTime[i + 1].first != byTime[i].first)
            out.push_back(byTime[i].second);
    return out;
}

// A sub-session whose message leaves out heart rate, cadence, power or speed takes them from the
// samples of its laps; its pace is its time over its distance.
void fillSubSessionFromSamples(TrainingSubSession &sub)
{
    if (sub.hrAverage == 0 || sub.hrMax == 0) {
        const std::vector<double> hr = samplesOf(sub, &Lap::hrSamples);
        if (!hr.empty()) {
            if (sub.hrAverage == 0)
                sub.hrAverage = qint64(averageOf(hr));
            if (sub.hrMax == 0)
                sub.hrMax = qint64(maxOf(hr));
        }
    }
    if (sub.cadenceAverage == 0) {
        const std::vector<double> cadence = samplesOf(sub, &Lap::cadenceSamples);
        if (!cadence.empty()) {
            sub.cadenceAverage = averageOf(cadence);
            sub.cadenceMax = std::max(sub.cadenceMax, maxOf(cadence));
        }
    }
    if (sub.powerAverage == 0) {
        const std::vector<double> power = samplesOf(sub, &Lap::powerSamples);
        if (!power.empty()) {
            sub.powerAverage = averageOf(power);
            sub.powerMax = std::max(sub.powerMax, maxOf(power));
        }
    }
    if (sub.speedMax == 0) {
        const std::vector<double> speed = samplesOf(sub, &Lap::speedSamples);
        sub.speedMax = maxOf(speed);
    }
    if (sub.speedAvg == 0 && sub.totalDistance > 0 && secondsOf(sub.duration) > 0)
        sub.speedAvg = sub.totalDistance / double(secondsOf(sub.duration)) * 3.6;
    sub.paceAverage = paceOf(sub.duration, sub.totalDistance);
}

// A sub-session for a file whose session message was lost (cut off with the end of the file):
// it spans the records and laps, takes the sport of the file's sport message (or of its first
// lap) and the distance
// of its last distance sample; the rest is filled from the samples like any other.
TrainingSubSession subSessionFromRecords(const FileContent &content, const std::vector<Lap> &laps,
                                         const std::vector<RecordValues> &beats, const FitTimeBase &times)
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
    const double distance = span.distance;
    for (const Lap &lap : laps) {
        first = std::min(first, lap.startTime.toMSecsSinceEpoch());
        last = std::max(last, lap.endTime.toMSecsSinceEpoch());
    }
    TrainingSubSession s;
    if (first > last)
        first = last = 0;
    s.startTime = localTime(first);
    s.duration = wholeSeconds(double(last - first) / 1000.0);
    s.endTime = s.startTime.addSecs(secondsOf(s.duration));
    QString idSport = QStringLiteral("Unknown");
    if (content.sportName && !content.sportName->empty())
        s.type = parseFitSport(QString::fromStdString(*content.sportName));
    else if (content.sport)
        s.type = sportName(*content.sport);
    else if (content.lapSport)
        s.type = sportName(*content.lapSport);
    else
        s.type = kUnknown;
    if (s.type != kUnknown)
        idSport = s.type;
    s.id = idSport + QLatin1Char('_') + QString::number(first);
    s.totalDistance = distance;
    for (const Lap &lap : laps)
        s.caloriesTotal += lap.caloriesTotal;
    return s;
}

} // namespace

ActivityParseResult parseFit(std::span<const uint8_t> bytes, const std::optional<QString> &idFromIntegration,
                             const std::optional<QString> &integrationArgument, const FitImportBounds &bounds)
{
    FileContent content;
    std::optional<fit::Result<fit::FitFile>> decoded =
        fit::FitFile::decode(std::vector<uint8_t>(bytes.begin(), bytes.end()),
                             [&content](const fit::FitRecord &record) {
                                 ++content.recordCount;
                                 if (record.isDefinition()) {
                                     if (record.definition)
                                         content.unknownTypeFields += record.definition->unknownTypeCount();
                                     return;
                                 }
                                 content.take(record.message);
                             },
                             {.unknownTypesAsBytes = true});
    // The bound of what one import holds: its samples, their texts in the lap rows and the
    // database's copy of a row while it is written take some 90 bytes for each sample.
    if (content.sampleCount > bounds.maxSamples)
        return ActivityParseResult::failure(
            QStringLiteral("The file holds %1 samples, more than the %2 one activity import takes")
                .arg(content.sampleCount)
                .arg(bounds.maxSamples));
    QStringList recovered;
    if (!*decoded) {
        const fit::Error &e = decoded->error();
        // A file cut short keeps what was written before the cut; anything else is refused.
        if (!e.truncated || !headerSaysFit(bytes) || !content.fileId)
            return ActivityParseResult::failure(QString::fromStdString(e.message));
        recovered << QStringLiteral(
                         "the file is cut short at byte %1 of %2 (%3); the %4 whole records before the "
                         "cut were imported")
                         .arg(e.offset)
                         .arg(bytes.size())
                         .arg(QString::fromStdString(e.message))
                         .arg(content.recordCount);
    }
    if (content.unknownTypeFields > 0)
        recovered << QStringLiteral(
                         "%1 field definition(s) of a base type the format does not know were skipped")
                         .arg(content.unknownTypeFields);
    const std::optional<fit::FileIdMessage> &fileId = content.fileId;
    if (!fileId)
        return ActivityParseResult::skipped(QStringLiteral("The file has no file_id message"));
    if (!isValidFile(fileId->type()))
        return ActivityParseResult::skipped(
            QStringLiteral("Not an activity file (file type %1)")
                .arg(fileId->type() ? QString::number(*fileId->type()) : QStringLiteral("missing")));

    const FitTimeBase times = content.timeBase();
    QString error; // the first message that cannot be converted
    std::vector<TrainingSubSession> subSessions;
    for (const fit::SessionMessage &m : content.sessions) {
        std::optional<TrainingSubSession> sub = fromSessionMessage(m, &error, times);
        if (!sub)
            return ActivityParseResult::failure(error);
        subSessions.push_back(std::move(*sub));
    }
    std::vector<Lap> laps;
    for (const fit::LapMessage &m : content.laps) {
        std::optional<Lap> lap = fromLapMessage(m, &error, times);
        if (!lap)
            return ActivityParseResult::failure(error);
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

    const Device device = deviceOf(fileId, content.creator);
    const QString integration = integrationArgument.value_or(device.manufacturer);

    if (subSessions.empty()) {
        const bool noRecords = content.sampleCount == 0 && beats.empty();
        if (recovered.isEmpty() || (noRecords && laps.empty()))
            return ActivityParseResult::failure(QStringLiteral("The activity file has no session message"));
        subSessions.push_back(subSessionFromRecords(content, laps, beats, times));
        recovered << QStringLiteral(
            "its session summary was lost with the end of the file and is made from the "
            "records");
    }

    const std::optional<QString> id =
        idFromIntegration ? idFromIntegration : idFromFileId(fileId, subSessions, times);
    if (!id)
        return ActivityParseResult::skipped(QStringLiteral("No session id can be made from the file"));

    // A trailing stretch after the last lap (Polar files leave it out) becomes a lap of its own.
    if (integration == kPolar && !laps.empty()) {
        const TrainingSubSession &last = subSessions.back();
        const qint64 gapSeconds =
            (last.endTime.toMSecsSinceEpoch() - laps.back().endTime.toMSecsSinceEpoch()) / 1000;
        if (gapSeconds > 2) {
            Lap gap;
            gap.id = QString::number(laps.back().endTime.toMSecsSinceEpoch());
            gap.startTime = laps.back().endTime;
            gap.endTime = last.endTime;
            gap.duration = std::chrono::milliseconds(gap.endTime.toMSecsSinceEpoch() -
                                                     gap.startTime.toMSecsSinceEpoch());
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
        lap.totalDistance = first.totalDistance;
        lap.caloriesTotal = first.caloriesTotal;
        lap.speedMax = first.speedMax;
        lap.speedAvg = first.speedAvg;
        lap.altitudeAverage = first.altitudeAverage;
        lap.altitudeMax = first.altitudeMax;
        lap.altitudeMin = first.altitudeMin;
        lap.ascentTotal = first.ascentTotal;
        lap.descentTotal = first.descentTotal;
        lap.powerAverage = first.powerAverage;
        lap.powerMax = first.powerMax;
        lap.hrAverage = first.hrAverage;
        lap.hrMax = first.hrMax;
        laps.push_back(std::move(lap));
    }

    // The first pass's messages are made into the session by now: let them go, and with them
    // the bytes they were decoded from, before the second pass decodes a copy of its own.
    content.fileId.reset();
    content.creator.reset();
    content.sessions = {};
    content.laps = {};
    decoded.reset();

    // Samples: each record goes to the laps that contain it, or to the nearest ones, as the
    // second pass reads it (the file was whole enough to read up to here the first time, and is
    // read the same way again: a cut ends it at the same record).
    {
        const LapIndex index(laps);
        std::vector<size_t> targets;
        const auto place = [&](const RecordValues &r) {
            index.lapsFor(r.ms, targets);
            for (size_t lapIndex : targets)
                addSamples(laps[lapIndex], r);
        };
        if (content.sampleCount > 0) // records without samples are not read twice
            fit::FitFile::decode(std::vector<uint8_t>(bytes.begin(), bytes.end()),
                                 [&place, &times](const fit::FitRecord &record) {
                                     if (record.isDefinition() ||
                                         record.message.globalId() != fit::RecordMessage::globalNumber)
                                         return;
                                     if (auto r = record.message.as<fit::RecordMessage>()) {
                                         RecordValues values = readRecord(*r);
                                         if (!values.carriesSamples())
                                             return;
                                         values.ms = times.resolve(values.ms);
                                         place(values);
                                     }
                                 },
                                 {.unknownTypesAsBytes = true});
        for (const RecordValues &beat : beats)
            place(beat);
        for (Lap &lap : laps) {
            fillLapFigures(lap);
            fillLapFromSamples(lap);
        }
    }

    // Laps to sub-sessions; a lap that lies in none goes to the nearest one rather than being lost.
    std::vector<std::vector<size_t>> lapsOf(subSessions.size());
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
        for (size_t i : lapsOf[s]) {
            Lap lap = --usesLeft[i] == 0 ? std::move(laps[i]) : laps[i];
            lap.subSessionId = sub.id;
            sub.laps.push_back(std::move(lap));
        }
        // These two texts are what users and support search the log for: keep them as they are.
        // They go to the log (which also prints to the console), not to standard output, where
        // the tool writes its JSON lines.
        if (sub.laps.empty())
            getLogger(QStringLiteral("fit_import")).warning(QStringLiteral("warning: No laps for session: ") + sub.id);
        else if (sub.laps.size() != laps.size())
            getLogger(QStringLiteral("fit_import"))
                .warning(
                    QStringLiteral("warning: laps and sub sessions do not match: %1 %2, session: %3, lap: %4")
                        .arg(sub.laps.size())
                        .arg(laps.size())
                        .arg(sub.id, firstLapId));
        if (sub.caloriesTotal == 0)
            for (const Lap &lap : sub.laps)
                sub.caloriesTotal += lap.caloriesTotal;
        std::vector<double> averages, maxima, minima;
        for (const Lap &lap : sub.laps) {
            averages.push_back(lap.altitudeAverage);
            maxima.push_back(lap.altitudeMax);
            minima.push_back(lap.altitudeMin);
        }
        if (sub.altitudeAverage == 0)
            sub.altitudeAverage = averageOf(averages);
        if (sub.altitudeMax == 0)
            sub.altitudeMax = maxOf(maxima);
        if (sub.altitudeMin == 0)
            sub.altitudeMin = minOf(minima);
        fillSubSessionFromSamples(sub);
    }

    TrainingSession session;
    session.id = *id;
    session.integration = integration;
    session.startTime = subSessions.front().startTime;
    session.endTime = subSessions.back().endTime;
    session.date = QDateTime(session.startTime.date(), QTime(0, 0), Qt::LocalTime);
    session.duration = std::chrono::milliseconds(session.endTime.toMSecsSinceEpoch() -
                                                 session.startTime.toMSecsSinceEpoch());
    session.device = device;

    if (integration == kGarmin)
        for (const TrainingSubSession &sub : decodedSubSessions) {
            session.exerciseLoad += sub.exerciseLoad;
            session.aerobicTrainingEffect += sub.aerobicTrainingEffect;
            session.anaerobicTrainingEffect += sub.anaerobicTrainingEffect;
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
        for (const TrainingSubSession &sub : subSessions) {
            session.totalDistance += sub.totalDistance;
            session.ascentTotal += sub.ascentTotal;
            session.descentTotal += sub.descentTotal;
            session.caloriesTotal += sub.caloriesTotal; // after the lap fill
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
        session.powerAverage = averageOf(power);
        session.powerMax = maxOf(power);
        session.cadenceAverage = averageOf(cadence);
        session.cadenceMax = maxOf(cadence);
        session.speedAvg = averageOf(speed);
        session.speedMax = maxOf(speed);
        session.altitudeAverage = averageOf(altitude);
        session.altitudeMax = maxOf(altitude);
        session.altitudeMin = minOf(altitude);
        session.paceMax = maxOf(pace);
        session.hrAverage = qint64(averageOf(hr));
        session.hrMax = qint64(maxOf(hr));
    }
    session.paceAverage = paceOf(session.duration, session.totalDistance);
    session.sessions = std::move(subSessions);
    // The two passes over a large file free much more than they keep (decoded records, copies of
    // the file, sorted samples): it goes back to the system before the session's rows are made.
    if (bytes.size() >= (size_t(1) << 20))
        releaseFreeHeap();
    ActivityParseResult result = ActivityParseResult::ofSession(std::move(session));
    if (!recovered.isEmpty())
        result.recovered = QStringLiteral("Recovered: ") + recovered.join(QStringLiteral("; "));
    return result;
}

} // namespace zavoriz
