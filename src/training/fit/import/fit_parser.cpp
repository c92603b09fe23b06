#include "training/fit/import/fit_parser.h"

#include "utils/logging/zavoriz_logger.h"
#include "training/fit/codec/fit_file.h"
#include "training/fit/codec/messages/file_id_message.h"
#include "training/fit/codec/messages/lap_message.h"
#include "training/fit/codec/messages/record_message.h"
#include "training/fit/codec/messages/session_message.h"
#include "training/fit/profile/generated/profile_types.h"
#include "training/util/speed_units.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>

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

Device deviceOf(const std::optional<fit::FileIdMessage> &id);
std::optional<QString> idFromFileId(const std::optional<fit::FileIdMessage> &id,
                                    const std::vector<TrainingSubSession> &subSessions);

} // namespace

Device parseDevice(const fit::FitFile &file)
{
    return deviceOf(firstFileId(file));
}

namespace {

Device deviceOf(const std::optional<fit::FileIdMessage> &id)
{
    Device device{.serialNumber = QStringLiteral("-1"), .deviceType = kUnknown};
    if (!id) {
        device.manufacturer = kUnknown;
        device.product = kUnknown;
        return device;
    }
    device.manufacturer = manufacturerText(id->manufacturer());
    if (auto name = id->productName())
        device.product = QString::fromStdString(*name);
    else
        device.product = parseProductName(id->product().value_or(-1), id->manufacturer());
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
                                    const std::vector<TrainingSubSession> &subSessions)
{
    if (!id)
        return std::nullopt;
    std::optional<int64_t> created = id->timeCreated();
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

std::optional<TrainingSubSession> fromSessionMessage(const fit::SessionMessage &m, QString *error)
{
    const std::optional<int64_t> start = readable(m.startTime());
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

std::optional<Lap> fromLapMessage(const fit::LapMessage &m, QString *error)
{
    const std::optional<int64_t> start = readable(m.startTime());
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
                             const std::optional<QString> &integration)
{
    return parseFit(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())),
        idFromIntegration, integration);
}

ActivityParseResult parseFit(std::span<const uint8_t> bytes, const std::optional<QString> &idFromIntegration,
                             const std::optional<QString> &integrationArgument)
{
    // One pass over the records, keeping only what the import uses: a file of millions of tiny
    // records costs memory in proportion to the values it carries, not to its record count.
    std::optional<fit::FileIdMessage> fileId;
    std::vector<TrainingSubSession> subSessions;
    std::vector<RecordValues> records;
    std::vector<Lap> laps;
    QString error; // the first message that cannot be converted
    const fit::Result<fit::FitFile> decoded = fit::FitFile::decode(
        std::vector<uint8_t>(bytes.begin(), bytes.end()), [&](const fit::FitRecord &record) {
            if (record.isDefinition() || !error.isEmpty())
                return;
            if (auto id = record.message.as<fit::FileIdMessage>()) {
                if (!fileId)
                    fileId = std::move(id);
            } else if (auto m = record.message.as<fit::SessionMessage>()) {
                if (auto sub = fromSessionMessage(*m, &error))
                    subSessions.push_back(std::move(*sub));
            } else if (auto r = record.message.as<fit::RecordMessage>()) {
                RecordValues values = readRecord(*r);
                if (values.carriesSamples())
                    records.push_back(values);
            } else if (auto l = record.message.as<fit::LapMessage>()) {
                if (auto lap = fromLapMessage(*l, &error))
                    laps.push_back(std::move(*lap));
            }
        });
    if (!decoded)
        return ActivityParseResult::failure(QString::fromStdString(decoded.error().message));
    if (!fileId)
        return ActivityParseResult::skipped(QStringLiteral("The file has no file_id message"));
    if (!isValidFile(fileId->type()))
        return ActivityParseResult::skipped(
            QStringLiteral("Not an activity file (file type %1)")
                .arg(fileId->type() ? QString::number(*fileId->type()) : QStringLiteral("missing")));
    if (!error.isEmpty())
        return ActivityParseResult::failure(error);
    records.shrink_to_fit();

    const Device device = deviceOf(fileId);
    const QString integration = integrationArgument.value_or(device.manufacturer);

    if (subSessions.empty())
        return ActivityParseResult::failure(QStringLiteral("The activity file has no session message"));

    const std::optional<QString> id =
        idFromIntegration ? idFromIntegration : idFromFileId(fileId, subSessions);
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

    // Samples: each record goes to the laps that contain it, or to the nearest ones.
    {
        const LapIndex index(laps);
        std::vector<size_t> targets;
        for (const RecordValues &r : records) {
            index.lapsFor(r.ms, targets);
            if (targets.empty())
                continue;
            for (size_t lapIndex : targets)
                addSamples(laps[lapIndex], r);
        }
        for (Lap &lap : laps)
            fillLapFigures(lap);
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
    for (size_t s = 0; s < subSessions.size(); ++s) {
        TrainingSubSession &sub = subSessions[s];
        for (size_t i : lapsOf[s]) {
            Lap lap = laps[i];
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
                .warning(QStringLiteral("warning: laps and sub sessions do not match: %1 %2, session: %3, lap: %4")
                             .arg(sub.laps.size())
                             .arg(laps.size())
                             .arg(sub.id, laps.front().id));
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
        session.paceAverage = only.paceAverage;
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
        session.paceAverage = averageOf(pace);
        session.paceMax = maxOf(pace);
        session.hrAverage = qint64(averageOf(hr));
        session.hrMax = qint64(maxOf(hr));
    }
    session.sessions = std::move(subSessions);
    return ActivityParseResult::ofSession(std::move(session));
}

} // namespace zavoriz
