/*
 * Turns nights of sleep into map records under a common set of keys, whether they come from a JSON
 * list in an export or from a FIT file. The JSON path checks each list item, converts it and hands
 * it to a callback while reading goes on; the FIT path reads a size-limited file, lets fit_codec
 * decode it and converts the result. Both take score names from one table and grade scores by one
 * scale. A separate byte scan tells cheaply whether a FIT file is worth that full decode. No state
 * is kept between calls.
 */
#include "integrations/garmin/history_file_parsing/garmin_sleep_parser.h"

#include "integrations/garmin/history_file_parsing/garmin_export_json.h"
#include "training/fit/import/fit_parser.h"
#include "utils/bounded_file_read.h"
#include "utils/logging/zavoriz_logger.h"

#include "fit_codec/models/parsed_sleep.h"
#include "fit_codec/parsers/sleep_parser.h"
#include "fit_codec/profile/messages/generated/messages.h"

#include <QFile>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace zavoriz {

using namespace garmin_export;

namespace {

Logger garminSleepParseLog()
{
    return getLogger(QStringLiteral("garmin_sleep_import"));
}

// Ties one score component to its key in the finished record, its key in the JSON scores and its
// member in ParsedSleep.
struct ScorePart {
    const char *part;
    const char *jsonScore;
    std::optional<int64_t> fit_codec::ParsedSleep::*fitScore;
};

// Both converters loop over this table, so a component added here reaches JSON and FIT records
// alike. The record's key can differ from the source's: "stress" is filled from "recoveryScore".
constexpr ScorePart scoreParts[] = {
    {"totalDuration", "durationScore", &fit_codec::ParsedSleep::sleepDurationScore},
    {"stress", "recoveryScore", &fit_codec::ParsedSleep::sleepRecoveryScore},
    {"awakeCount", "awakeningsCountScore", &fit_codec::ParsedSleep::awakeningsCountScore},
    {"remPercentage", "remScore", &fit_codec::ParsedSleep::remSleepScore},
    {"restlessness", "restfulnessScore", &fit_codec::ParsedSleep::sleepRestlessnessScore},
    {"lightPercentage", "lightScore", &fit_codec::ParsedSleep::lightSleepScore},
    {"deepPercentage", "deepScore", &fit_codec::ParsedSleep::deepSleepScore},
};

Value qualifierOnly(const QString &qualifier)
{
    return Value(ValueMap{{QStringLiteral("qualifierKey"), qualifier}});
}

// A null duration becomes 0, so the record has a value for each phase. Other values pass through
// as they are, with no check of type or range.
Value phaseDuration(const Value &night, const char *key)
{
    const Value &v = night[key];
    return v.isNull() ? Value(qint64(0)) : v;
}

// Relies on the caller having checked that the date and the start are strings: both optionals are
// dereferenced untested. Throws when a time does not parse, which the caller turns into one
// skipped night.
Value parseJsonNight(const Value &night)
{
    const QString date = *optionalText(night, "calendarDate");
    const QString startText = *optionalText(night, "sleepStartTimestampGMT");
    // Without an end the night ends where it starts, so its duration comes out as 0 rather than
    // the night being dropped.
    const QString endText = optionalText(night, "sleepEndTimestampGMT").value_or(startText);
    const std::optional<qint64> start = epochSeconds(startText, false);
    const std::optional<qint64> end = epochSeconds(endText, false);
    if (!start || !end)
        throw ExportValueError(QStringLiteral("a sleep time that does not parse"));
    ValueMap record;
    record.reserve(20);
    record.insert(QStringLiteral("summaryId"), QStringLiteral("garmin_sleep_") + date);
    record.insert(QStringLiteral("calendarDate"), date);
    record.insert(QStringLiteral("startTimeInSeconds"), *start);
    record.insert(QStringLiteral("startTimeOffsetInSeconds"), qint64(0));
    record.insert(QStringLiteral("durationInSeconds"), *end - *start);
    record.insert(QStringLiteral("totalNapDurationInSeconds"), qint64(0));
    record.insert(QStringLiteral("unmeasurableSleepInSeconds"), phaseDuration(night, "unmeasurableSeconds"));
    record.insert(QStringLiteral("deepSleepDurationInSeconds"), phaseDuration(night, "deepSleepSeconds"));
    record.insert(QStringLiteral("lightSleepDurationInSeconds"), phaseDuration(night, "lightSleepSeconds"));
    record.insert(QStringLiteral("remSleepInSeconds"), phaseDuration(night, "remSleepSeconds"));
    record.insert(QStringLiteral("awakeDurationInSeconds"), phaseDuration(night, "awakeSleepSeconds"));
    // No levels are taken from the JSON; the empty map keeps the key present, as in FIT records.
    record.insert(QStringLiteral("sleepLevelsMap"), Value(ValueMap{}));
    record.insert(QStringLiteral("validation"),
                  optionalText(night, "sleepWindowConfirmationType").value_or(QStringLiteral("AUTO")));
    record.insert(QStringLiteral("timeOffsetSleepSpo2"), Value());
    record.insert(QStringLiteral("timeOffsetSleepRespiration"), Value());
    const Value &scores = night["sleepScores"];
    // Without an overall score neither score key is inserted, while the FIT converter inserts both
    // with null. Readers of a record must cope with a missing key as well as a null one.
    if (scores.isMap() && !scores["overallScore"].isNull()) {
        record.insert(
            QStringLiteral("overallSleepScore"),
            Value(ValueMap{{QStringLiteral("value"), scores["overallScore"]},
                           {QStringLiteral("qualifierKey"),
                            optionalText(scores, "feedback").value_or(QStringLiteral("UNKNOWN"))}}));
        ValueMap parts;
        // Each component in the table gets an entry here: one whose score is not an integer is
        // graded UNKNOWN instead of being left out.
        for (const ScorePart &part : scoreParts) {
            const Value &score = scores[part.jsonScore];
            parts.insert(QLatin1String(part.part),
                         qualifierOnly(score.isInt() ? sleepScoreQualifier(score.toInt())
                                                     : QStringLiteral("UNKNOWN")));
        }
        record.insert(QStringLiteral("sleepScores"), Value(std::move(parts)));
    }
    return Value(std::move(record));
}

// Keys: whole seconds from the start, in numeric order; a later sample of one second wins.
template <typename T> Value sampleMap(const std::map<int64_t, T> &samples, int64_t startMs)
{
    // Collected under numeric keys first, because as text "100" would sort before "20". With a
    // start of 1000000 ms, a sample at 1060000 ms gets the key "60", and one at 940000 ms gets
    // "-60".
    std::map<qint64, Value> bySecond;
    for (const auto &[time, value] : samples)
        bySecond[roundedSeconds(time - startMs)] = Value(value);
    // No samples gives null, not an empty map.
    if (bySecond.empty())
        return Value();
    ValueMap map;
    map.reserve(bySecond.size());
    for (const auto &[second, value] : bySecond)
        map.insert(QString::number(second), value);
    return Value(std::move(map));
}

// Awake is also the fallback: its case breaks out to the last return, where a value outside the
// enumerators ends up too.
QString phaseName(fit_codec::ParsedSleepPhase phase)
{
    switch (phase) {
    case fit_codec::ParsedSleepPhase::rem:
        return QStringLiteral("rem");
    case fit_codec::ParsedSleepPhase::deep:
        return QStringLiteral("deep");
    case fit_codec::ParsedSleepPhase::light:
        return QStringLiteral("light");
    case fit_codec::ParsedSleepPhase::awake:
        break;
    }
    return QStringLiteral("awake");
}

} // namespace

// Lower bounds are inclusive: 80 is EXCELLENT, 79 and 60 are GOOD, 40 is FAIR, 39 is POOR. There
// is no range check, so a negative score is POOR and one above 100 is EXCELLENT.
QString sleepScoreQualifier(qint64 score)
{
    if (score >= 80)
        return QStringLiteral("EXCELLENT");
    if (score >= 60)
        return QStringLiteral("GOOD");
    if (score >= 40)
        return QStringLiteral("FAIR");
    return QStringLiteral("POOR");
}

// Returns how many records went to the callback, never 0: a list that fails, is empty or has only
// skipped nights gives nullopt. Since records are delivered during reading, the callback may
// already have received some when a later failure yields nullopt.
std::optional<qsizetype> parseGarminSleepData(const QString &path, const std::function<void(Value)> &each)
{
    qsizetype nights = 0;
    qsizetype records = 0;
    // Each night is made from its item as the file is read: the file's nights are never all held.
    const auto night = [&](const Value &read) {
        // Counted before the checks, so that a file with only unusable nights is told apart from
        // one with no nights.
        ++nights;
        if (!read.isMap() || !read["sleepStartTimestampGMT"].isString() || !read["calendarDate"].isString()) {
            garminSleepParseLog().warning(
                QStringLiteral("Skipping a sleep record without start or date in %1").arg(path));
            return;
        }
        std::optional<Value> record;
        try {
            record = parseJsonNight(read);
        } catch (const std::exception &e) {
            garminSleepParseLog().warning(QStringLiteral("Failed to parse a sleep record in %1").arg(path),
                                          QString::fromUtf8(e.what()));
            return;
        }
        ++records;
        // Called outside the try block, so an exception from the callback is not mistaken for a
        // bad record and skipped.
        each(std::move(*record));
    };
    try {
        forEachJsonListItem(path, night);
    } catch (const ExportValueError &e) {
        garminSleepParseLog().error(QStringLiteral("Failed to parse sleep data from %1").arg(path),
                                    QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    if (nights == 0) {
        garminSleepParseLog().warning(QStringLiteral("No sleep records in %1").arg(path));
        return std::nullopt;
    }
    garminSleepParseLog().info(
        QStringLiteral("Successfully parsed %1 sleep records from %2").arg(records).arg(path));
    // Three nights that all fail are logged as 0 records and reported as nullopt.
    if (records == 0)
        return std::nullopt;
    return records;
}

// Gathers the records in a local list, so those received before a failure are dropped with it.
std::optional<ValueList> parseGarminSleepData(const QString &path)
{
    ValueList records;
    if (!parseGarminSleepData(path, [&records](Value record) { records.push_back(std::move(record)); }))
        return std::nullopt;
    return records;
}

// Times in ParsedSleep are milliseconds, while the record holds whole seconds. Sample and phase
// keys are offsets from the start of the night.
Value convertParsedSleepToMap(const fit_codec::ParsedSleep &sleep)
{
    const QString date = localDateText(sleep.date);
    const int64_t start = sleep.startTime;
    ValueMap record;
    record.reserve(26);
    // The fallback id has the same form as the JSON path's.
    record.insert(QStringLiteral("summaryId"), sleep.id.empty() ? QStringLiteral("garmin_sleep_") + date
                                                                : QString::fromStdString(sleep.id));
    record.insert(QStringLiteral("calendarDate"), date);
    record.insert(QStringLiteral("startTimeInSeconds"), qint64(start / 1000));
    record.insert(QStringLiteral("startTimeOffsetInSeconds"), localOffsetSeconds(start));
    record.insert(QStringLiteral("durationInSeconds"), qint64(sleep.duration / 1000));
    record.insert(QStringLiteral("totalNapDurationInSeconds"), qint64(0));
    record.insert(QStringLiteral("unmeasurableSleepInSeconds"), qint64(0));
    record.insert(QStringLiteral("deepSleepDurationInSeconds"), qint64(sleep.deepSeconds.value_or(0)));
    record.insert(QStringLiteral("lightSleepDurationInSeconds"), qint64(sleep.lightSeconds.value_or(0)));
    record.insert(QStringLiteral("remSleepInSeconds"), qint64(sleep.remSeconds.value_or(0)));
    record.insert(QStringLiteral("awakeDurationInSeconds"), qint64(sleep.awakeSeconds.value_or(0)));
    // Keyed by rounded second, so of two phases falling on the same second the one visited last
    // stays.
    std::map<qint64, QString> levels;
    for (const auto &[time, phase] : sleep.phases)
        levels[roundedSeconds(time - start)] = phaseName(phase);
    ValueMap levelMap;
    for (const auto &[second, name] : levels)
        levelMap.insert(QString::number(second), name);
    record.insert(QStringLiteral("sleepLevelsMap"), Value(std::move(levelMap)));
    record.insert(QStringLiteral("validation"), QStringLiteral("FIT"));
    record.insert(QStringLiteral("timeOffsetSleepSpo2"), sampleMap(sleep.spo2Samples, start));
    record.insert(QStringLiteral("timeOffsetSleepRespiration"), Value());
    // A negative average is stored as 0.
    record.insert(QStringLiteral("hrvAverage"), qint64(std::max<int64_t>(sleep.hrvAverage, 0)));
    record.insert(QStringLiteral("hrvMin"), sleep.hrvMin ? Value(qint64(*sleep.hrvMin)) : Value());
    record.insert(QStringLiteral("hrvMax"), qint64(sleep.hrvMax));
    record.insert(QStringLiteral("hrvSamples"), sampleMap(sleep.hrvSamples, start));
    // The whole-number average is preferred; the fractional one is used only in its absence,
    // rounded with halves away from zero (23.5 becomes 24). With neither, the value stays null.
    Value stressAverage;
    if (sleep.stressAverage)
        stressAverage = qint64(*sleep.stressAverage);
    else if (sleep.averageStressDuringSleep)
        stressAverage = qint64(std::llround(*sleep.averageStressDuringSleep));
    record.insert(QStringLiteral("stressAverage"), stressAverage);
    record.insert(QStringLiteral("stressMin"), sleep.stressMin ? Value(qint64(*sleep.stressMin)) : Value());
    record.insert(QStringLiteral("stressMax"), sleep.stressMax ? Value(qint64(*sleep.stressMax)) : Value());
    record.insert(QStringLiteral("stressSamples"), sampleMap(sleep.stressSamples, start));
    record.insert(QStringLiteral("heartRateSamples"), sampleMap(sleep.heartRateSamples, start));
    if (sleep.overallSleepScore)
        record.insert(
            QStringLiteral("overallSleepScore"),
            Value(ValueMap{{QStringLiteral("value"), qint64(*sleep.overallSleepScore)},
                           {QStringLiteral("qualifierKey"), sleepScoreQualifier(*sleep.overallSleepScore)}}));
    else
        record.insert(QStringLiteral("overallSleepScore"), Value());
    ValueMap parts;
    // Unlike in the JSON path, components without a score are left out, and if none has one the
    // whole entry is null.
    for (const ScorePart &part : scoreParts) {
        if (const std::optional<int64_t> &score = sleep.*part.fitScore)
            parts.insert(QLatin1String(part.part), qualifierOnly(sleepScoreQualifier(*score)));
    }
    record.insert(QStringLiteral("sleepScores"), parts.isEmpty() ? Value() : Value(std::move(parts)));
    return Value(std::move(record));
}

// The parser gets a view of the bytes, not a copy. Nothing is caught here; the overload taking a
// path does that.
std::optional<Value> parseSleepDataFromFitBytes(const QByteArray &bytes)
{
    const std::optional<fit_codec::ParsedSleep> parsed = fit_codec::parseSleep(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())));
    if (!parsed)
        return std::nullopt;
    return convertParsedSleepToMap(*parsed);
}

// Walks the FIT records by their lengths, decoding no field values, and looks for a definition of
// the sleep level message. False is returned only once the data size given in the header is used
// up without one; input the walk cannot follow gives true, leaving the verdict to the full parser.
bool mayHoldSleepLevels(const QByteArray &file)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(file.constData());
    const size_t size = size_t(file.size());
    // Only the header the reader reads without a remark; records from byte 12, or 14 after a
    // header CRC.
    if (size < 14 || (bytes[0] != 12 && bytes[0] != 14) || std::memcmp(bytes + 8, ".FIT", 4) != 0)
        return true;
    const auto u16 = [bytes](size_t at, bool bigEndian) {
        return bigEndian ? uint16_t(bytes[at] << 8 | bytes[at + 1])
                         : uint16_t(bytes[at] | bytes[at + 1] << 8);
    };
    // Little-endian data size: bytes 10 27 00 00 (hex) mean 10000. The top byte is widened to
    // unsigned before its shift, which could otherwise overflow int. The total is signed because a
    // last record may overshoot it and take it below zero.
    int64_t remaining =
        int64_t(uint32_t(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | uint32_t(bytes[7]) << 24));
    // The first byte is the header's own length, so records start right after it.
    size_t pos = bytes[0];
    // The data size of each local type's current definition, and the type defined first (a
    // data record of an undefined type is read with that one's definition).
    std::array<std::optional<size_t>, 16> dataSize;
    std::optional<int> firstDefined;
    // The data size leaves out the trailing CRC, so those bytes are not taken for a record. Each
    // pass consumes at least the header byte, so the loop ends.
    while (remaining >= 1) {
        if (pos >= size)
            return true;
        const uint8_t header = bytes[pos];
        size_t length = 1;
        // Bit 7 is tested first: it marks a compressed timestamp header, where bit 6 belongs to
        // the local type. So 43 (hex) is a definition of type 3, but C5 is a data record of type
        // 2.
        if (!(header & 0x80) && (header & 0x40)) {
            // A definition: reserved, architecture, global number, field count, fields, and with
            // the developer flag a developer field count and its fields.
            if (pos + 6 > size)
                return true;
            const bool bigEndian = bytes[pos + 2] != 0;
            if (u16(pos + 3, bigEndian) == fit_codec::SleepLevelMessage::globalNumber)
                return true;
            const size_t fields = bytes[pos + 5];
            // Bytes after the record header: five fixed ones and three per field. Four fields give
            // 17, and one developer field adds a count byte and three more, making 21.
            size_t body = 5 + 3 * fields;
            size_t data = 0;
            if (pos + 1 + body > size)
                return true;
            // The size is the second of a field's three bytes. Added up, the sizes give the length
            // of a data record without its header byte.
            for (size_t i = 0; i < fields; ++i)
                data += bytes[pos + 6 + 3 * i + 1];
            if (header & 0x20) {
                if (pos + 1 + body + 1 > size)
                    return true;
                const size_t developerFields = bytes[pos + 1 + body];
                if (pos + 1 + body + 1 + 3 * developerFields > size)
                    return true;
                for (size_t i = 0; i < developerFields; ++i)
                    data += bytes[pos + 1 + body + 1 + 3 * i + 1];
                body += 1 + 3 * developerFields;
            }
            const int local = header & 0x0F;
            // A later definition of the same local type replaces the size, so the data records
            // after it are measured by the new one.
            dataSize[size_t(local)] = data;
            if (!firstDefined)
                firstDefined = local;
            length += body;
        } else {
            // A compressed header has two bits for the local type, a normal one four, so the index
            // stays within the 16 entries.
            const int local = (header & 0x80) ? (header >> 5) & 0x03 : header & 0x0F;
            std::optional<size_t> data = dataSize[size_t(local)];
            if (!data && firstDefined)
                data = dataSize[size_t(*firstDefined)];
            if (!data)
                return true; // the reader fails here; let it say so
            // Added to the 1 already counted for the header: a definition with sizes summing to 14
            // moves the walk on by 15.
            length += *data;
        }
        pos += length;
        remaining -= int64_t(length);
    }
    return false;
}

std::optional<Value> parseSleepDataFromFit(const QString &path)
{
    try {
        const BoundedFileRead read = readFileUpTo(path, kMaxFitFileBytes);
        // Thrown to reach the handler below, so read failures and parser exceptions are logged in
        // one place. A file that is read but yields no sleep returns nullopt without an error
        // logged here.
        if (!read.ok())
            throw std::runtime_error(read.error.isEmpty() ? "no such file" : read.error.toStdString());
        return parseSleepDataFromFitBytes(read.bytes);
    } catch (const std::exception &e) {
        garminSleepParseLog().error(QStringLiteral("Failed to parse sleep FIT file: %1").arg(path),
                                    QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

} // namespace zavoriz
