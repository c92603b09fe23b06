// What the wellness reader and its parsers give for every file of the fixtures, the wellness files
// made here and thousands of cut and changed copies of them, compared line by line with what they
// gave before the reader streamed its records: the header notices, every value of every record
// (each read by number, as a field, as an integer and as a real) or the error and its text, the
// monitoring day, the daily activity and the sleep night or their errors. Days and nights are
// read in local time and were written in UTC, so the case reads them in UTC. With
// ZAVORIZ_WRITE_WELLNESS_GOLDEN=1 it writes the file anew instead of comparing.

#include "fit_codec/error.h"
#include "fit_codec/fit_file.h"
#include "fit_codec/parsers/monitoring_parser.h"
#include "fit_codec/parsers/sleep_parser.h"
#include "fit_codec/utils/crc.h"
#include "packages/fit_codec/fit_bytes.h"
#include "packages/fit_codec/wellness_files.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace wellness;

// One file to read. The name heads its result lines in the golden text and must not start with a
// space, since the comparison tells name lines from result lines by that.
struct Input {
    std::string name;
    Bytes bytes;
};

std::string hex64(uint64_t v)
{
    char out[20];
    std::snprintf(out, sizeof out, "%016" PRIx64, v);
    return out;
}

// Folds the text into 64 bits by xor and multiply, byte by byte, wrapping at 2^64. The golden file
// holds these hashes, so a change to either constant means writing it anew.
uint64_t fnv1a(const std::string &text)
{
    uint64_t h = 1469598103934665603ull;
    for (const char c : text) {
        // Without the cast a byte of 0x80 or more would be sign-extended where char is signed, and
        // the hash would depend on the platform.
        h ^= uint8_t(c);
        h *= 1099511628211ull;
    }
    return h;
}

// Long texts are cut to their start and the hash of the whole.
std::string compact(const std::string &text)
{
    // A text of 161 characters becomes its first 100, "...#", 16 hash digits, "/" and "161", 124
    // in all. A difference behind the first 100 then shows in the hash or the length.
    if (text.size() <= 160)
        return text;
    return text.substr(0, 100) + "...#" + hex64(fnv1a(text)) + "/" + std::to_string(text.size());
}

// Reals by their exact bits, so that a last-bit change shows.
void putReal(std::string &out, double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%a", v);
    out += text;
}

std::string real(double v)
{
    std::string out;
    putReal(out, v);
    return out;
}

void putInteger(std::string &out, int64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "%" PRId64, v);
    out += text;
}

// The three kinds stay apart in the text: the integer 5 gives 5, the real 5 gives 0x1.4p+2 and the
// text gives "5" in its quotes.
void put(std::string &out, const fit_codec::Value &v)
{
    if (const auto *i = std::get_if<int64_t>(&v))
        return putInteger(out, *i);
    if (const auto *d = std::get_if<double>(&v))
        return putReal(out, *d);
    out += '"';
    for (const char c : std::get<std::string>(v)) {
        // Quotes, backslashes and control bytes are escaped, so a text that holds a quote cannot
        // be taken for two values. The cast keeps bytes of 0x80 and more from counting as
        // negative, below 0x20; they go out unchanged.
        if (uint8_t(c) < 0x20 || c == '"' || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", unsigned(uint8_t(c)));
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

// An absent value is a bare dash, which the other forms do not give: a negative number has more
// behind it and a text has quotes.
void put(std::string &out, const std::optional<fit_codec::Value> &v)
{
    if (v)
        put(out, *v);
    else
        out += '-';
}

void put(std::string &out, const std::optional<int64_t> &v)
{
    if (v)
        putInteger(out, *v);
    else
        out += '-';
}

void put(std::string &out, const std::optional<double> &v)
{
    if (v)
        putReal(out, *v);
    else
        out += '-';
}

template <typename T> std::string text(const T &v)
{
    std::string out;
    put(out, v);
    return out;
}

// What a read gives, or the error it raises.
template <typename Read> void attempt(std::string &out, Read &&read)
{
    // What read wrote to out before it threw stays there with the error behind it, so the text
    // also shows how far the read got. FitError has a handler of its own to keep the number of its
    // kind; something thrown that is neither it nor a std::exception goes on to the caller.
    try {
        read();
    } catch (const fit_codec::FitError &e) {
        out += "error ";
        putInteger(out, int(e.kind()));
        out += ' ';
        out += e.what();
    } catch (const std::exception &e) {
        out += "exception ";
        out += e.what();
    }
}

// For reads that return their text. The append comes after read has returned, so on an error the
// result is the error alone, with nothing half-written before it.
template <typename Read> std::string attempt(Read &&read)
{
    std::string out;
    attempt(out, [&] { out += read(); });
    return out;
}

// A field 3 named x, of size 4 and with the single value 100, gives 3:x:4=[100,]. The attempt
// covers the values alone: when getValues fails, the error stands inside the brackets and the
// closing one still follows.
void putField(std::string &out, const fit_codec::Field &f)
{
    putInteger(out, f.id());
    out += ':';
    out += f.name();
    out += ':';
    putInteger(out, f.size());
    out += "=[";
    attempt(out, [&] {
        for (const std::optional<fit_codec::Value> &v : f.getValues()) {
            put(out, v);
            out += ',';
        }
    });
    out += ']';
}

// Every record: its header, a definition's entries, or a data message's values read each way.
void putDecode(std::string &out, const fit_codec::FitFile &file)
{
    const fit_codec::FitFileHeader &h = file.header();
    out += "header ";
    putInteger(out, h.protocolVersion.major);
    out += '.';
    putInteger(out, h.protocolVersion.minor);
    out += ' ';
    out += h.profileVersion.text();
    out += ' ';
    putInteger(out, h.recordsLength);
    out += ' ';
    put(out, h.crc ? std::optional<int64_t>(*h.crc) : std::nullopt);
    out += '\n';
    for (const fit_codec::FitRecord &r : file.records()) {
        out += "record ";
        // Flags follow the local type: d for a definition, x for developer fields, c for a
        // compressed time. A definition of local type 3 with developer fields starts as 3dx.
        putInteger(out, r.header.localId);
        out += r.header.isDefinition ? "d" : "";
        out += r.header.hasDeveloperFields ? "x" : "";
        out += r.header.isTimeCompressed ? "c" : "";
        out += ' ';
        putInteger(out, r.length);
        const fit_codec::Message &m = r.messageObject();
        out += ' ';
        putInteger(out, m.globalId());
        out += m.endian() == fit_codec::Endian::Big ? "b " : "l ";
        putInteger(out, m.size());
        out += ' ';
        putInteger(out, m.localId());
        if (r.definition) {
            for (const fit_codec::FieldDefinition &d : r.definition->fieldDefinitions()) {
                out += ' ';
                putInteger(out, d.id);
                out += '/';
                putInteger(out, d.size);
                out += '/';
                putInteger(out, int(d.type));
            }
            for (const fit_codec::DeveloperFieldDefinition &d : r.definition->developerFieldDefinitions()) {
                out += " dev";
                putInteger(out, d.developerDataIndex);
                out += '/';
                putInteger(out, d.id);
                out += '/';
                putInteger(out, d.size);
            }
            out += " data ";
            putInteger(out, r.definition->definedDataSize());
            out += '\n';
            continue;
        }
        const fit_codec::DataMessage &data = *r.message;
        out += ' ';
        out += data.name();
        out += '\n';
        // These four are asked of each data message whether it defines them or not, so the answers
        // for absent fields are compared too. A number that is also defined is read twice: fields
        // 253 and 3 give 0, 1, 253, 254, 253, 3.
        std::vector<uint8_t> numbers = {0, 1, 253, 254};
        for (const fit_codec::FieldDefinition &d : data.definitionMessage()->fieldDefinitions())
            numbers.push_back(d.id);
        for (const uint8_t n : numbers) {
            out += " #";
            putInteger(out, n);
            out += ' ';
            // Each getter has an attempt of its own, so that an error from one does not hide what
            // the others give for the same number.
            attempt(out, [&] { put(out, data.value(n)); });
            out += ' ';
            attempt(out, [&] { put(out, data.plainValue(n)); });
            out += ' ';
            attempt(out, [&] { put(out, data.integerValue(n)); });
            out += ' ';
            attempt(out, [&] { put(out, data.realValue(n)); });
            out += ' ';
            attempt(out, [&] { put(out, data.plainInteger(n)); });
            out += ' ';
            attempt(out, [&] {
                if (const fit_codec::Field *f = data.getField(n))
                    putField(out, *f);
                else
                    out += "nofield";
            });
            out += '\n';
        }
        out += " fields";
        for (const fit_codec::Field *f : data.fields()) {
            out += ' ';
            putField(out, *f);
        }
        out += "\n developer";
        for (const fit_codec::DeveloperField &f : data.developerFields()) {
            out += ' ';
            putInteger(out, f.developerDataIndex());
            out += '/';
            putField(out, f);
            out += '/';
            out += f.units();
        }
        out += '\n';
    }
}

// Writes the count, then time:value pairs: 60 at 1000 and 61 at 2000 give 2{1000:60,2000:61,}. The
// count stands first so that it survives the cut that compact makes. The value's type picks its
// form at compile time: phase name, exact real or plain number.
template <typename Samples> std::string samplesText(const Samples &samples)
{
    std::string out = std::to_string(samples.size()) + "{";
    for (const auto &[time, value] : samples) {
        out += std::to_string(time) + ":";
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, fit_codec::ParsedSleepPhase>)
            out += std::string(fit_codec::parsedSleepPhaseText(value));
        else if constexpr (std::is_same_v<std::decay_t<decltype(value)>, double>)
            out += real(value);
        else
            out += std::to_string(value);
        out += ",";
    }
    return compact(out + "}");
}

std::string dayText(const fit_codec::ParsedDailyActivity &d)
{
    return d.toString() + " " + std::to_string(d.date) + " steps " + std::to_string(d.steps) + " distance " +
           real(d.distanceMeters) + " active " + std::to_string(d.activeTimeSeconds) + " kcal " +
           std::to_string(d.activeCalories) + "/" + std::to_string(d.bmrCalories) + " hr " +
           std::to_string(d.minHeartRate) + "/" + std::to_string(d.maxHeartRate) + "/" +
           std::to_string(d.averageHeartRate) + " intensity " + std::to_string(d.moderateIntensitySeconds) +
           "/" + std::to_string(d.vigorousIntensitySeconds) + " rest " + std::to_string(d.floorsClimbed) +
           "/" + std::to_string(d.averageStressLevel) + "/" + std::to_string(d.maxStressLevel) + "/" +
           std::to_string(d.restStressDurationSeconds) + "/" +
           std::to_string(d.activityStressDurationSeconds) + " hrSamples " + samplesText(d.heartRateSamples) +
           " levels " + samplesText(d.activityLevelSamples);
}

std::string sleepText(const fit_codec::ParsedSleep &s)
{
    return s.toString() + " " + std::to_string(s.date) + " " + std::to_string(s.duration) + " hrv " +
           std::to_string(s.hrvAverage) + "/" + std::to_string(s.hrvMax) + "/" + text(s.hrvMin) + " phases " +
           text(s.remSeconds) + "/" + text(s.deepSeconds) + "/" + text(s.lightSeconds) + "/" +
           text(s.awakeSeconds) + " stress " + text(s.stressMax) + "/" + text(s.stressMin) + "/" +
           text(s.stressAverage) + " scores " + text(s.overallSleepScore) + "/" + text(s.sleepRecoveryScore) +
           "/" + text(s.sleepDurationScore) + "/" + text(s.deepSleepScore) + "/" + text(s.lightSleepScore) +
           "/" + text(s.remSleepScore) + "/" + text(s.awakeningsCountScore) + "/" +
           text(s.sleepRestlessnessScore) + "/" + text(s.averageStressDuringSleep) + " hr " +
           samplesText(s.heartRateSamples) + " hrv " + samplesText(s.hrvSamples) + " respiration " +
           samplesText(s.respirationSamples) + " spo2 " + samplesText(s.spo2Samples) + " stress " +
           samplesText(s.stressSamples) + " levels " + samplesText(s.phases);
}

// Shared by the notice sink that the test installs, which adds one for a notice, and by outcomeOf,
// which sets it to zero before a read and copies it afterwards.
int &noticeCount()
{
    static int count = 0;
    return count;
}

// One line per way of reading the input.
std::string outcomeOf(const Input &input)
{
    noticeCount() = 0;
    const std::string decode = attempt([&] {
        const fit_codec::FitFile file = fit_codec::FitFile::fromBytes(input.bytes);
        std::string text;
        text.reserve(size_t(1) << 20);
        putDecode(text, file);
        // Only the count, the hash and the length reach the golden line. A changed value shows as
        // another hash without saying which record it is in; the dump itself has to be printed to
        // find it.
        return std::to_string(file.records().size()) + " records #" + hex64(fnv1a(text)) + "/" +
               std::to_string(text.size());
    });
    const int decodeNotices = noticeCount();
    noticeCount() = 0;
    const std::string monitoring = attempt([&] {
        const std::optional<fit_codec::ParsedDailyActivity> day = fit_codec::parseMonitoring(input.bytes);
        return day ? dayText(*day) : std::string("none");
    });
    const int monitoringNotices = noticeCount();
    // Called outside attempt, so an exception here would leave the loop over the inputs and fail
    // the test. Notices raised by these two calls appear in no line, and the next input starts
    // again from zero.
    const std::optional<fit_codec::ParsedDailyActivity> daily = fit_codec::parseDailyActivity(input.bytes);
    const std::optional<fit_codec::ParsedSleep> sleep = fit_codec::parseSleep(input.bytes);
    const std::string dailyText = daily ? dayText(*daily) : std::string("none");
    // Result lines start with a space and the name line does not, which the comparison relies on.
    // "as monitoring" also stands when both are none; when parseMonitoring raised an error and
    // there is no day, the daily line says none.
    return input.name + "\n decode " + std::to_string(decodeNotices) + " " + decode + "\n monitoring " +
           std::to_string(monitoringNotices) + " " + monitoring + "\n daily " +
           (dailyText == monitoring ? std::string("as monitoring") : dailyText) + "\n sleep " +
           (sleep ? sleepText(*sleep) : std::string("none")) + "\n";
}

// A day of monitoring written out of time order: repeated times, messages without a time, heart
// rates of 0, every activity type, records that change their layout, and sleep levels between.
Bytes shuffledDay()
{
    // With 0 to 39 steps of 30 seconds from 23:50, the times run to 00:09:30, so the messages fall
    // on two days, and 300 draws from 40 times must repeat some.
    const int64_t start = localMs(2024, 6, 1, 23, 50);
    std::vector<fit::DataMessage> messages;
    // The seed is fixed, the standard sets the sequence of mt19937, and % stands where a library's
    // own distribution could differ, so the bytes come out the same everywhere. Adding, moving or
    // removing a draw shifts the ones after it and changes the file.
    std::mt19937 rng(20240601);
    for (int i = 0; i < 300; ++i) {
        const int64_t time = start + int64_t(rng() % 40) * 30000;
        const double type = double(rng() % 9);
        switch (rng() % 5) {
        case 0:
            messages.push_back(
                monitoring(time, {{5, type}, {3, double(rng() % 9000)}, {27, double(rng() % 3)}}));
            break;
        case 1:
            messages.push_back(monitoring(time, {{27, double(40 + rng() % 100)}, {7, double(rng() % 5)}}));
            break;
        case 2:
            messages.push_back(
                message(55, {{5, type}, {3, double(rng() % 9000)}, {1, double(rng() % 3000)}}));
            break;
        case 3:
            // The draws stand in braces, whose elements are evaluated from left to right; as plain
            // function arguments their order would be up to the compiler.
            messages.push_back(monitoring(time, {{5, type},
                                                 {3, double(rng() % 9000)},
                                                 {1, double(rng() % 3000)},
                                                 {19, double(rng() % 800)},
                                                 {2, double(rng() % 100000) / 7},
                                                 {4, double(rng() % 50000) / 3},
                                                 {33, double(rng() % 90)},
                                                 {34, double(rng() % 60)},
                                                 {27, double(rng() % 200)},
                                                 {7, double(rng() % 5)}}));
            break;
        default:
            messages.push_back(sleepLevel(time, int(rng() % 5)));
            break;
        }
    }
    return encode(messages);
}

// Monitoring records as devices may write them: big-endian, under compressed-timestamp headers,
// with developer fields, an undefined local type, odd field sizes and a field the profile lacks.
Bytes handMadeDay()
{
    using namespace fitbytes;
    const uint32_t start = 1086000000; // FIT seconds
    Builder b;
    b.definition(0, 0, {{0, 1, 0x00}});
    b.data(0x00, {32});
    // The last argument makes this definition big-endian, and its data are written high byte
    // first: for i = 2 the bytes 0, 0, 2, 20 of field 3 are 2 * 256 + 20 = 532.
    b.definition(1, 55, {{253, 4, 0x86}, {5, 1, 0x00}, {3, 4, 0x86}, {27, 1, 0x02}}, false, {}, true);
    for (uint32_t i = 0; i < 5; ++i)
        b.data(0x01, cat({{uint8_t((start + i * 60) >> 24), uint8_t((start + i * 60) >> 16),
                           uint8_t((start + i * 60) >> 8), uint8_t(start + i * 60)},
                          {uint8_t(i % 2 ? 6 : 1)},
                          {0, 0, uint8_t(i), uint8_t(10 * i)},
                          {uint8_t(60 + i)}}));
    // Describes field 3 of developer index 0 as "hr" in "bpm". It comes before definition 3, whose
    // developer field {3, 2, 0} refers to it.
    b.definition(2, 206, {{0, 1, 0x02}, {1, 1, 0x02}, {2, 1, 0x02}, {3, 3, 0x07}, {8, 4, 0x07}});
    b.data(0x02, {0, 3, 0x84, 'h', 'r', 0, 'b', 'p', 'm', 0});
    // Field 27 has a one-byte type in two bytes, so it holds two values; field 1 has a two-byte
    // type in three bytes, which does not divide. With the developer field a data record takes 4 +
    // 2 + 1 + 3 + 3 + 2 = 15 bytes.
    b.definition(3, 55, {{253, 4, 0x86}, {27, 2, 0x02}, {7, 1, 0x00}, {250, 3, 0x02}, {1, 3, 0x84}}, true,
                 {{3, 2, 0}});
    for (uint32_t i = 0; i < 4; ++i)
        b.data(0x03, cat({le32(start + 300 + i * 60),
                          {uint8_t(70 + i), 90},
                          {uint8_t(i)},
                          {1, 2, 3},
                          {7, 7, 7},
                          le16(uint16_t(500 + i))}));
    // 0xE3 is 1 11 00011 in bits: a compressed-time header for local type 3 with time offset 3.
    // The record carries its own field 253 as well, start + 600.
    b.data(0xE3, cat({le32(start + 600), {75, 0}, {2}, {1, 2, 3}, {7, 7, 7}, le16(600)}));
    b.data(0x07, {33}); // no local type 7: read as the earliest defined, the file_id
    return b.file();
}

std::vector<Input> fixtureInputs()
{
    std::vector<Input> inputs;
    for (zavoriz::testing::FixtureFile &file : zavoriz::testing::fitFixtureFiles())
        inputs.push_back({std::move(file.name), std::move(file.bytes)});
    return inputs;
}

std::vector<Input> allInputs()
{
    const std::vector<Input> fixtures = fixtureInputs();
    const std::vector<Input> made = {{"monitoring_day", monitoringDay()},
                                     {"sample", sampleFile()},
                                     {"rich", richFile()},
                                     {"numbers", numbersFile()},
                                     {"shuffled_day", shuffledDay()},
                                     {"hand_made_day", handMadeDay()}};
    std::vector<Input> inputs = fixtures;
    inputs.insert(inputs.end(), made.begin(), made.end());
    // One generator serves all the copies in turn, so a new fixture, a new made file or another
    // count shifts the random edits of the inputs after it, and the golden file has to be written
    // anew.
    std::mt19937 rng(20241219);
    const auto changedCopies = [&](const Input &original, int count) {
        for (int round = 0; round < count; ++round) {
            Bytes bytes = original.bytes;
            mutate(bytes, rng, round);
            inputs.push_back({original.name + " changed " + std::to_string(round), std::move(bytes)});
        }
    };
    // A few bytes of the records changed and the file CRC made right again: most such copies
    // decode, with values, sizes, types and field numbers no device writes.
    const auto valueChanges = [&](const Input &original, int count) {
        for (int round = 0; round < count && original.bytes.size() > 20; ++round) {
            Bytes bytes = original.bytes;
            const int changes = 1 + int(rng() % 4);
            // Positions run from 14, behind a 14-byte header, up to the two bytes of the CRC: in a
            // file of 100 bytes, 14 + (0 to 83) is 14 to 97. The size condition above keeps the
            // divisor over zero.
            for (int i = 0; i < changes; ++i)
                bytes[14 + rng() % (bytes.size() - 16)] = uint8_t(rng());
            const uint16_t crc = fit_codec::crc16(std::span<const uint8_t>(bytes.data(), bytes.size() - 2));
            bytes[bytes.size() - 2] = uint8_t(crc);
            bytes[bytes.size() - 1] = uint8_t(crc >> 8);
            inputs.push_back({original.name + " values " + std::to_string(round), std::move(bytes)});
        }
    };
    for (const Input &f : fixtures) {
        changedCopies(f, 6);
        valueChanges(f, 3);
    }
    for (const Input &m : made) {
        changedCopies(m, m.bytes.size() > 4096 ? 30 : 400);
        valueChanges(m, m.bytes.size() > 4096 ? 30 : 400);
        // Large files get about 97 cuts: 970 bytes give a step of 10 and the lengths 0, 10, up to
        // 960. Below 194 bytes the step is 1 and each shorter length is tried. Length 0 is the
        // empty input.
        const size_t step = std::max<size_t>(1, m.bytes.size() / 97);
        for (size_t n = 0; n < m.bytes.size(); n += step)
            inputs.push_back({m.name + " cut " + std::to_string(n),
                              Bytes(m.bytes.begin(), m.bytes.begin() + std::ptrdiff_t(n))});
    }
    return inputs;
}

// Local time is UTC while it lives (the outcomes were written in UTC); the zone is read again
// at both ends, as the C library reads it once otherwise.
class UtcZone {
public:
    UtcZone()
    {
        // Copied into a string, since setenv may change or free the memory that getenv points to.
        // Without a variable m_saved stays empty, and the destructor removes TZ instead of leaving
        // it set to an empty text.
        if (const char *zone = std::getenv("TZ"))
            m_saved = zone;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~UtcZone()
    {
        if (m_saved)
            setenv("TZ", m_saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_saved;
};

TEST(WellnessReaderGolden, EveryFileGivesTheSameValuesErrorsDaysAndNightsAsBefore)
{
    // Has to stand before allInputs, because localMs turns local dates into the times of the made
    // files, and it has a name so that it lives until the test ends.
    const UtcZone utc;
    fit_codec::FitFile::setNoticeSink([](const std::string &) { ++noticeCount(); });
    std::string all;
    for (const Input &input : allInputs())
        all += outcomeOf(input);
    // Replaced once the outcomes are in, so that notices from later tests no longer reach the
    // counter.
    fit_codec::FitFile::setNoticeSink([](const std::string &) {});
    const QString path = zavoriz::testing::fixturePath(QStringLiteral("wellness/reader_golden.txt"));
    // Being set is enough, whatever the value. Such a run returns before the comparison, so its
    // pass says nothing about the results.
    if (std::getenv("ZAVORIZ_WRITE_WELLNESS_GOLDEN") != nullptr) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(all.data(), qint64(all.size()));
        return;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray expected = file.readAll();
    const std::string want(expected.constData(), size_t(expected.size()));
    // a and b walk the expected and the new text line by line in step. One line too many puts the
    // rest out of step, and the limit of 10 keeps that from flooding the output.
    size_t a = 0, b = 0;
    std::string input;
    int differences = 0;
    while ((a < want.size() || b < all.size()) && differences < 10) {
        const size_t ea = std::min(want.find('\n', a), want.size());
        const size_t eb = std::min(all.find('\n', b), all.size());
        // After a last line without a newline the position lies one past the end, where substr
        // would throw, so it is checked first; the text that ran out reads <end>.
        const std::string w = a < want.size() ? want.substr(a, ea - a) : "<end>";
        const std::string g = b < all.size() ? all.substr(b, eb - b) : "<end>";
        if (!w.empty() && w[0] != ' ')
            input = w;
        if (w != g) {
            ADD_FAILURE() << "input " << input << "\n want: " << w << "\n got:  " << g;
            ++differences;
        }
        a = ea + 1;
        b = eb + 1;
    }
}

} // namespace
