/*
 * Builds complete FIT activity files in memory as input for tests. Most builders collect data
 * messages in file order, with file_id first, records before the lap that closes them and the
 * session near the end, and pass them to encode(), which hands them to the library's builder.
 * Other shapes are put together byte by byte or patched into an encoded file, and that code has to
 * keep sizes, definitions and CRCs consistent itself. Record values follow from formulas over the
 * time index, not from random numbers, so expected results can be computed beside the file.
 */
#include "training/fit_import/fit_activity_writer.h"

#include "training/fit/codec/crc.h"
#include "training/fit/codec/field.h"
#include "training/fit/codec/fit_file_builder.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <span>

namespace fitwrite {
namespace {

// A rejected value means the fixture itself is wrong, so the process stops here rather than going
// on with an incomplete file.
void check(const fit::Status &s)
{
    if (!s)
        std::abort();
}

// The fields that lap and session share: timestamp (253) is the end, field 2 the start, and 7 and
// 8 hold the same duration as elapsed and as timer time, so there are no pauses.
fit::DataMessage summary(uint16_t global, int64_t startMs, double seconds)
{
    fit::DataMessage m = fit::DataMessage::forWriting(global);
    check(m.setInteger(253, startMs + int64_t(seconds * 1000)));
    check(m.setInteger(2, startMs));
    check(m.setReal(7, seconds));
    check(m.setReal(8, seconds));
    return m;
}

} // namespace

void set(fit::DataMessage &m, uint8_t field, int64_t value)
{
    check(m.setInteger(field, value));
}

void setReal(fit::DataMessage &m, uint8_t field, double value)
{
    check(m.setReal(field, value));
}

// The type is written each time; an optional that is empty leaves its field out altogether instead
// of writing a zero or an invalid value.
fit::DataMessage fileId(const FileIdParams &params)
{
    fit::DataMessage m = fit::DataMessage::forWriting(0);
    set(m, 0, params.type);
    if (params.manufacturer)
        set(m, 1, *params.manufacturer);
    if (params.product)
        set(m, 2, *params.product);
    if (params.serialNumber)
        set(m, 3, *params.serialNumber);
    if (params.timeCreated)
        set(m, 4, *params.timeCreated);
    if (params.productName)
        check(m.setText(8, *params.productName));
    return m;
}

fit::DataMessage session(int64_t startMs, double seconds, std::optional<int> sport,
                         std::optional<std::string> profileName)
{
    fit::DataMessage m = summary(18, startMs, seconds);
    if (sport)
        set(m, 5, *sport);
    if (profileName)
        check(m.setText(110, *profileName));
    return m;
}

fit::DataMessage lap(int64_t startMs, double seconds)
{
    return summary(19, startMs, seconds);
}

// Unlike in summary(), elapsed and timer time go into fields 3 and 4 here, not 7 and 8.
fit::DataMessage length(int64_t startMs, double seconds)
{
    fit::DataMessage m = fit::DataMessage::forWriting(101);
    check(m.setInteger(253, startMs + int64_t(seconds * 1000)));
    check(m.setInteger(2, startMs));
    check(m.setReal(3, seconds));
    check(m.setReal(4, seconds));
    return m;
}

// One record at second t, with values that can be predicted: heart rate runs from 120 to 179,
// cadence from 80 to 94 and power from 180 to 299, while distance grows by 3 m a second to match
// the fixed speed.
fit::DataMessage record(int64_t ms, int t, bool gps)
{
    fit::DataMessage r = fit::DataMessage::forWriting(20);
    set(r, 253, ms);
    if (gps) {
        setReal(r, 0, 47.3769 + 0.001 * std::sin(t / 300.0));
        setReal(r, 1, 8.5417 + 0.001 * std::cos(t / 300.0));
    }
    setReal(r, 2, 420 + 10 * std::sin(t / 600.0));
    set(r, 3, 120 + (t * 7) % 60);
    set(r, 4, 80 + t % 15);
    setReal(r, 5, t * 3.0);
    setReal(r, 6, 3.0);
    set(r, 7, 180 + (t * 13) % 120);
    return r;
}

std::vector<uint8_t> encode(const std::vector<fit::DataMessage> &messages)
{
    fit::FitFileBuilder builder;
    for (const fit::DataMessage &m : messages)
        check(builder.add(m));
    auto bytes = builder.build().toBytes();
    if (!bytes)
        std::abort();
    return std::move(bytes).value();
}

namespace {

// Returns the list without encoding it, so that callers can insert further messages first. The
// order is file_id, the developer field's description if wanted, then the records with a lap after
// the last record of each, and one session at the end. lapSeconds must not be 0, as it is used as
// a divisor.
std::vector<fit::DataMessage> runMessages(int seconds, int lapSeconds, bool gps, bool developerFields,
                                          const FileIdParams &file, int64_t startMs)
{
    std::vector<fit::DataMessage> messages;
    messages.push_back(fileId(file));
    std::optional<fit::Field> devField;
    if (developerFields) {
        // Message 207 introduces developer index 0 and message 206 describes field 0 under that
        // index. Both have to come before the first record that carries the field, or a reader
        // could not tell its type.
        fit::DataMessage developerId = fit::DataMessage::forWriting(207);
        set(developerId, 3, 0);
        messages.push_back(developerId);
        fit::DataMessage description = fit::DataMessage::forWriting(206);
        set(description, 0, 0);
        set(description, 1, 0);
        set(description, 2, 0x84);
        check(description.setText(3, "stride_power"));
        messages.push_back(description);
        // Has to agree with the description above: field 0, the same name, and UInt16 for code
        // 0x84.
        devField = fit::Field::create(0, "stride_power", fit::BaseType::UInt16, std::nullopt, std::nullopt,
                                      "", 0, true)
                       .value();
    }
    int lapStart = 0;
    for (int t = 0; t < seconds; ++t) {
        fit::DataMessage r = record(startMs + int64_t(t) * 1000, t, gps);
        if (devField) {
            fit::DeveloperField dev{0, *devField};
            check(dev.field.setValue(fit::FieldValue(int64_t(200 + t % 50))));
            r.addDeveloperField(dev);
        }
        messages.push_back(r);
        // A lap ends at each multiple of lapSeconds and at the last second. With 1000 s and laps
        // of 300 they last 300, 300, 300 and 100 s; if the end falls on a multiple, the one
        // condition still yields a single lap.
        if ((t + 1) % lapSeconds == 0 || t + 1 == seconds) {
            fit::DataMessage l = lap(startMs + int64_t(lapStart) * 1000, t + 1 - lapStart);
            setReal(l, 9, (t + 1 - lapStart) * 3.0);
            set(l, 11, (t + 1 - lapStart) / 10);
            set(l, 15, 150);
            set(l, 25, 1);
            messages.push_back(l);
            lapStart = t + 1;
        }
    }
    fit::DataMessage s = session(startMs, seconds);
    setReal(s, 9, seconds * 3.0);
    setReal(s, 14, 3.0);
    setReal(s, 15, 3.5);
    set(s, 16, 148);
    set(s, 17, 179);
    messages.push_back(s);
    return messages;
}

} // namespace

std::vector<uint8_t> runActivity(int seconds, int lapSeconds, bool gps, bool developerFields,
                                 const FileIdParams &file, int64_t startMs)
{
    return encode(runMessages(seconds, lapSeconds, gps, developerFields, file, startMs));
}

std::vector<uint8_t> runWithSegments(int seconds, int lapSeconds)
{
    std::vector<fit::DataMessage> messages;
    int64_t lapEnd = 0;
    uint16_t index = 0;
    for (fit::DataMessage &m : runMessages(seconds, lapSeconds, true, false, {}, kStartMs)) {
        // Read before the message is moved away below.
        const bool isLap = m.globalId() == 19;
        if (isLap)
            lapEnd = m.getTimestamp(253).value_or(kStartMs);
        messages.push_back(std::move(m));
        if (!isLap)
            continue;
        fit::DataMessage id = fit::DataMessage::forWriting(148);
        check(id.setText(0, "Climb " + std::to_string(index)));
        set(id, 2, 1);
        messages.push_back(id);
        // The segment covers the last 60 s of the lap: it ends with the lap's timestamp, starts
        // 60000 ms earlier and gives 60 s as its elapsed time.
        fit::DataMessage segmentLap = fit::DataMessage::forWriting(142);
        set(segmentLap, 254, index);
        set(segmentLap, 253, lapEnd);
        set(segmentLap, 2, lapEnd - 60000);
        setReal(segmentLap, 3, 52.5);
        setReal(segmentLap, 7, 60.0);
        setReal(segmentLap, 9, 250.0);
        set(segmentLap, 23, 1);
        messages.push_back(segmentLap);
        for (int p = 0; p < 2; ++p) {
            fit::DataMessage point = fit::DataMessage::forWriting(150);
            set(point, 254, p);
            setReal(point, 1, 52.5 + p * 0.001);
            setReal(point, 2, 13.4);
            setReal(point, 3, p * 250.0);
            setReal(point, 4, 40.0 + p);
            messages.push_back(point);
        }
        ++index;
    }
    return encode(messages);
}

// Writes records whose definition gives two fields a size that does not fit their type: distance
// (5) is a uint32 of one byte and speed (6) a uint16 of three. The builder makes only the
// surrounding messages; the records are assembled here and slipped in.
std::vector<uint8_t> misfitRide(int seconds)
{
    fit::DataMessage s = session(kStartMs, seconds, 2, std::string("Ride"));
    setReal(s, 9, seconds * 5.0);
    fit::DataMessage l = lap(kStartMs, seconds);
    fit::FitFileBuilder builder;
    check(builder.add(fileId()));
    check(builder.add(l));
    check(builder.add(s));
    fit::FitFile file = builder.build();
    // The records inserted further down change the bytes that a CRC covers, so both values are
    // cleared.
    file.crc = 0;
    file.parts.front().crc = 0;

    // Under local id 1, so the builder's definitions under local id 0 stay in force.
    const auto definition = std::make_shared<const fit::DefinitionMessage>(
        20, fit::Endian::Little,
        std::vector<fit::FieldDefinition>{{253, 4, fit::BaseType::UInt32},
                                          {3, 1, fit::BaseType::UInt8},
                                          {5, 1, fit::BaseType::UInt32},
                                          {6, 3, fit::BaseType::UInt16},
                                          {4, 1, fit::BaseType::UInt8},
                                          {7, 2, fit::BaseType::UInt16}});
    std::vector<fit::FitRecord> records;
    fit::FitRecord head;
    head.header.localId = 1;
    head.header.isDefinition = true;
    head.definition = definition;
    records.push_back(head);
    const auto layout = fit::MessageFactory::layoutFor(definition, {}).value();
    for (int t = 0; t < seconds; ++t) {
        const uint32_t fitSeconds = uint32_t((kStartMs + int64_t(t) * 1000) / 1000 - 631065600);
        const uint16_t power = uint16_t(200 + t % 40);
        // Twelve bytes in the order of the definition: 4 for the time, 1 heart rate, 1 distance, 3
        // speed, 1 cadence and 2 power. Another order or count would shift the fields after it.
        auto bytes = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{
            uint8_t(fitSeconds), uint8_t(fitSeconds >> 8), uint8_t(fitSeconds >> 16), uint8_t(fitSeconds >> 24),
            uint8_t(130 + t % 20), uint8_t(t), 0x10, 0x27, 0x00, uint8_t(85 + t % 10), uint8_t(power),
            uint8_t(power >> 8)});
        fit::FitRecord r;
        r.header.localId = 1;
        r.message = fit::DataMessage::decoded(layout, std::move(bytes), 0);
        records.push_back(std::move(r));
    }
    // file_id (definition and data) first, then the records, then the lap and the session.
    file.records.insert(file.records.begin() + 2, records.begin(), records.end());
    // The count has to include the inserted records and their definition.
    file.parts.front().recordCount = file.records.size();
    auto bytes = file.toBytes();
    if (!bytes)
        std::abort();
    return std::move(bytes).value();
}

// Builds the ride and adds up its totals from the same values that go into the records, so a test
// can compare an import with the summary. summary may be null. seconds and lapSeconds must be
// above 0, since both are divisors.
std::vector<uint8_t> powerRide(const RideParams &p, RideSummary *summary)
{
    std::vector<fit::DataMessage> messages;
    messages.push_back(fileId(p.file));
    fit::DataMessage creator = fit::DataMessage::forWriting(23);
    set(creator, 253, p.startMs);
    set(creator, 0, 0);
    if (p.file.manufacturer)
        set(creator, 2, *p.file.manufacturer);
    // The creating device can differ from the product in file_id. Without a value of its own it
    // takes the one from file_id, and if that is empty too the field is left out.
    if (const auto product = p.creatorProduct ? p.creatorProduct : p.file.product)
        set(creator, 4, *product);
    if (const auto serial = p.creatorSerialNumber ? p.creatorSerialNumber : p.file.serialNumber)
        set(creator, 3, *serial);
    setReal(creator, 5, 3.1);
    messages.push_back(creator);
    fit::DataMessage start = fit::DataMessage::forWriting(21);
    set(start, 253, p.startMs);
    set(start, 0, 0); // timer
    set(start, 1, 0); // start
    messages.push_back(start);

    RideSummary sum;
    double distance = 0, lapDistance = 0, previousAltitude = 0;
    double ascent = 0, descent = 0, lapAscent = 0;
    double powerSum = 0, power4Sum = 0, hrSum = 0, lapPowerSum = 0, lapHrSum = 0;
    int64_t lapMaxPower = 0, lapMaxHr = 0;
    int lapStart = 0;
    for (int t = 0; t < p.seconds; ++t) {
        // Between 7.4 and 10.2 m/s; the upper end is written as the session's maximum speed
        // further down.
        const double speed = 8.8 + 1.4 * std::sin(t / 53.0);
        distance += speed;
        lapDistance += speed;
        // A climb and a descent of about 100 m every ten minutes.
        const double altitude = 310 + 50 * std::sin(t / 95.0);
        // The first record has no altitude before it; a delta from the initial 0 would count as a
        // climb of 310 m.
        if (t > 0) {
            const double delta = altitude - previousAltitude;
            (delta > 0 ? ascent : descent) += std::abs(delta);
            if (delta > 0)
                lapAscent += delta;
        }
        previousAltitude = altitude;
        int64_t power = int64_t(std::lround(262 + 58 * std::sin(t / 41.0) + 21 * std::cos(t / 7.0)));
        // One second in every five minutes, at 150, 450, 750 and so on. The wave itself stays
        // below 342 W, so a ride longer than 150 s peaks at 619.
        if (t % 300 == 150)
            power = 619; // a sprint
        const int64_t hr = 128 + (t * 3) % 37 + t / 120;
        fit::DataMessage r = fit::DataMessage::forWriting(20);
        set(r, 253, p.startMs + int64_t(t) * 1000);
        setReal(r, 0, 48.1372 + 0.0004 * t * std::cos(t / 400.0));
        setReal(r, 1, 11.5755 + 0.0005 * t * std::sin(t / 400.0));
        setReal(r, 2, altitude);
        set(r, 3, hr);
        set(r, 4, 82 + t % 11);
        setReal(r, 5, distance);
        setReal(r, 6, speed);
        set(r, 7, power);
        messages.push_back(r);
        powerSum += double(power);
        power4Sum += std::pow(double(power), 4);
        hrSum += double(hr);
        lapPowerSum += double(power);
        lapHrSum += double(hr);
        sum.maxPower = std::max(sum.maxPower, power);
        sum.maxHeartRate = std::max(sum.maxHeartRate, hr);
        lapMaxPower = std::max(lapMaxPower, power);
        lapMaxHr = std::max(lapMaxHr, hr);
        if ((t + 1) % p.lapSeconds == 0 || t + 1 == p.seconds) {
            const int n = t + 1 - lapStart;
            fit::DataMessage l = lap(p.startMs + int64_t(lapStart) * 1000, n);
            setReal(l, 9, lapDistance);
            set(l, 11, n / 4);
            setReal(l, 13, lapDistance / n);
            // Turned off, heart rate is found in the records alone, neither in the laps nor in the
            // session.
            if (p.sessionHeartRate) {
                set(l, 15, int64_t(lapHrSum / n));
                set(l, 16, lapMaxHr);
            }
            set(l, 19, int64_t(std::lround(lapPowerSum / n)));
            set(l, 20, lapMaxPower);
            set(l, 21, int64_t(std::lround(lapAscent)));
            set(l, 25, 2);
            messages.push_back(l);
            lapStart = t + 1;
            lapDistance = lapPowerSum = lapHrSum = lapAscent = 0;
            lapMaxPower = lapMaxHr = 0;
        }
    }
    sum.distance = distance;
    sum.avgPower = int64_t(std::lround(powerSum / p.seconds));
    // The fourth root of the mean fourth power weighs hard seconds more than the plain average
    // does: half the time at 200 W and half at 300 W gives 264, not 250. The powers go in second
    // by second, with no rolling average.
    sum.normalizedPower = int64_t(std::lround(std::pow(power4Sum / p.seconds, 0.25)));
    const double intensity = double(sum.normalizedPower) / 250.0; // an FTP of 250 W
    // Scaling with 1000 and dividing by 10 after rounding keeps one decimal. An hour at 250 W
    // gives 3600 * 250 * 1 / 900000 * 1000 = 1000, so 100.0.
    sum.trainingStress =
        std::round(p.seconds * sum.normalizedPower * intensity / (250.0 * 3600.0) * 1000) / 10;
    sum.ascent = int64_t(std::lround(ascent));
    sum.descent = int64_t(std::lround(descent));
    sum.avgHeartRate = int64_t(hrSum / p.seconds);

    fit::DataMessage s = session(p.startMs, p.seconds, 2, std::string("Road"));
    setReal(s, 9, distance);
    set(s, 11, p.seconds / 4);
    setReal(s, 14, distance / p.seconds);
    setReal(s, 15, 10.2);
    if (p.sessionHeartRate) {
        set(s, 16, sum.avgHeartRate);
        set(s, 17, sum.maxHeartRate);
    }
    set(s, 18, 87);
    set(s, 19, 92);
    set(s, 20, sum.avgPower);
    set(s, 21, sum.maxPower);
    set(s, 22, sum.ascent);
    set(s, 23, sum.descent);
    set(s, 34, sum.normalizedPower);
    setReal(s, 35, sum.trainingStress);
    messages.push_back(s);
    fit::DataMessage activity = fit::DataMessage::forWriting(34);
    set(activity, 253, p.startMs + int64_t(p.seconds) * 1000);
    setReal(activity, 0, p.seconds);
    set(activity, 1, 1);
    messages.push_back(activity);
    if (summary)
        *summary = sum;
    return encode(messages);
}

// A swim of 25 m lengths without records: heart rate comes in separate messages (132) with beat
// times from the strap's own clock. beats, if given, receives beats with their wall-clock times.
// The swim has to last longer than one second, or there would be no first event.
std::vector<uint8_t> poolSwimWithHr(int lengths, double lengthSeconds, std::vector<HrBeat> *beats,
                                    int64_t startMs)
{
    std::vector<fit::DataMessage> messages;
    messages.push_back(fileId({.product = 1499, .serialNumber = 3870001122, .timeCreated = startMs}));
    const double seconds = lengths * lengthSeconds;
    for (int i = 0; i < lengths; ++i) {
        fit::DataMessage len = length(startMs + int64_t(i * lengthSeconds * 1000), lengthSeconds);
        set(len, 5, 16);
        setReal(len, 6, 25.0 / lengthSeconds);
        set(len, 12, 1); // active
        messages.push_back(len);
        if ((i + 1) % 4 == 0 || i + 1 == lengths) {
            // Integer division finds the first length of the group of four: for i = 5 it is 4. Six
            // lengths thus give laps of 100 m and 50 m.
            const int first = i / 4 * 4;
            const double lapSeconds = (i + 1 - first) * lengthSeconds;
            fit::DataMessage l = lap(startMs + int64_t(first * lengthSeconds * 1000), lapSeconds);
            setReal(l, 9, (i + 1 - first) * 25.0);
            set(l, 25, 5);
            messages.push_back(l);
        }
    }
    // The beats: event times in 1/1024 s from an arbitrary start of the strap's clock.
    const int64_t anchorMs = startMs + 500; // timestamp startMs, fractional 0.5 s
    const int64_t firstEvent = 2'000'123;
    std::vector<int64_t> events;
    std::vector<int> bpms;
    // Stops before the last second of the swim. Time is counted in whole 1/1024 s steps: at 120
    // bpm the next beat is 512 steps later.
    for (int64_t e = firstEvent, k = 0; (e - firstEvent) * 1000 / 1024 < int64_t(seconds * 1000) - 1000;
         ++k) {
        const int bpm = 118 + int((k * 7) % 41);
        events.push_back(e);
        bpms.push_back(bpm);
        e += std::lround(1024.0 * 60.0 / bpm);
    }
    // The first message links the two clocks: a wall-clock time with its half second beside the
    // full event time. The messages after it hold just the low 12 bits, which mean nothing without
    // this start.
    fit::DataMessage head = fit::DataMessage::forWriting(132);
    set(head, 253, startMs);
    setReal(head, 0, 0.5);
    setReal(head, 9, double(events.front()) / 1024.0);
    set(head, 6, bpms.front());
    messages.push_back(head);
    // Beats go out in groups of eight. Up to seven left over at the end are neither written nor
    // listed in beats.
    for (size_t i = 1; i + 8 <= events.size(); i += 8) {
        fit::DataMessage hr = fit::DataMessage::forWriting(132);
        for (int k = 0; k < 8; ++k)
            check(hr.setValueAt(6, k, fit::FieldValue(int64_t(bpms[i + size_t(k)]))));
        for (int k = 0; k < 8; k += 2) {
            // Twelve bits of 1/1024 s wrap every 4 s. Beats are at most 521 steps apart, so a
            // reader can tell that a smaller number means one wrap.
            const int64_t a = events[i + size_t(k)] & 0xFFF, b = events[i + size_t(k) + 1] & 0xFFF;
            // Two 12-bit times fill three bytes, low bits first: 0x123 and 0x456 become 0x23,
            // 0x61, 0x45.
            const int64_t packed[3] = {a & 0xFF, (a >> 8) | ((b & 0x0F) << 4), b >> 4};
            for (int j = 0; j < 3; ++j)
                check(hr.setValueAt(10, k / 2 * 3 + j, fit::FieldValue(packed[j])));
        }
        messages.push_back(hr);
        if (beats && i == 1)
            beats->push_back({anchorMs, bpms.front()});
        if (beats)
            for (int k = 0; k < 8; ++k)
                beats->push_back(
                    {anchorMs + (events[i + size_t(k)] - firstEvent) * 1000 / 1024, bpms[i + size_t(k)]});
    }
    fit::DataMessage s = session(startMs, seconds, 5, std::string("Pool Swim"));
    set(s, 6, 17);
    setReal(s, 9, lengths * 25.0);
    setReal(s, 44, 25.0);
    messages.push_back(s);
    return encode(messages);
}

// The run's times count from the device's power-on. Adding powerOnSeconds to the FIT epoch makes
// the stored timestamp that small number, 1000 for instance, in place of a real date. The real
// time is given either by a correlation message or by time_created in file_id, not by both.
std::vector<uint8_t> deviceRelativeRun(int seconds, uint32_t powerOnSeconds, bool correlation,
                                       int64_t absoluteMs)
{
    const int64_t relativeStartMs = (631065600 + int64_t(powerOnSeconds)) * 1000;
    const int64_t correlatedMs = absoluteMs;
    FileIdParams file;
    file.timeCreated = correlation ? std::nullopt : std::optional<int64_t>(absoluteMs);
    if (!correlation)
        return runActivity(seconds, 900, true, false, file, relativeStartMs);
    std::vector<fit::DataMessage> messages = runMessages(seconds, 900, true, false, file, relativeStartMs);
    fit::DataMessage corr = fit::DataMessage::forWriting(162);
    set(corr, 253, correlatedMs);
    set(corr, 1, relativeStartMs);
    // Right after file_id, so the link between the clocks is known before the first relative
    // timestamp.
    messages.insert(messages.begin() + 1, corr);
    return encode(messages);
}

std::vector<uint8_t> runWithUnknownBaseType(int seconds, int64_t startMs)
{
    FileIdParams file;
    file.timeCreated = startMs;
    std::vector<fit::DataMessage> m{fileId(file)};
    for (int t = 0; t < seconds; ++t)
        m.push_back(record(startMs + int64_t(t) * 1000, t));
    m.push_back(lap(startMs, seconds));
    m.push_back(session(startMs, seconds));
    std::vector<uint8_t> bytes = encode(m);
    // The record definition (local 0, little-endian, global 20): its cadence field (4, one byte,
    // uint8 0x02) gets the base type code 0x77.
    for (size_t i = 12; i + 5 < bytes.size(); ++i)
        if (bytes[i] == 0x40 && bytes[i + 1] == 0 && bytes[i + 2] == 0 && bytes[i + 3] == 20 && bytes[i + 4] == 0)
            for (size_t f = 0; f < bytes[i + 5]; ++f) {
                uint8_t *triple = &bytes[i + 6 + 3 * f];
                if (triple[0] == 4) {
                    // Only the type code changes. The size stays 1, so the data records keep their
                    // layout.
                    triple[2] = 0x77;
                    // The patched byte is covered by the CRC; without this a reader would stop at
                    // the CRC and not at the type.
                    rewriteCrc(bytes);
                    return bytes;
                }
            }
    return {}; // the encoder wrote no such definition
}

const std::vector<FixtureFile> &fieldFixtures()
{
    constexpr int64_t day = 86400000;
    // The list is built once, but each file is made only when its function is called. The starts
    // passed in lie whole days apart.
    static const std::vector<FixtureFile> files{
        {"edge500_power_ride.fit", [] { return powerRide(); }},
        {"fenix2_ride_hr_in_records_only.fit",
         [] {
             return powerRide({.startMs = kStartMs + day,
                               .file = {.product = std::nullopt, .serialNumber = std::nullopt,
                                        .timeCreated = kStartMs + day},
                               .sessionHeartRate = false,
                               .creatorProduct = 1967,
                               .creatorSerialNumber = 3900000042});
         }},
        {"pool_swim_hr_messages.fit", [] { return poolSwimWithHr(60, 30, nullptr, kStartMs + 2 * day); }},
        {"device_relative_run.fit", [] { return deviceRelativeRun(1200, 1000, false, kStartMs + 3 * day); }},
        {"edge500_ride_cut_short.fit",
         [] {
             const std::vector<uint8_t> whole = powerRide({.startMs = kStartMs + 4 * day,
                                                           .file = {.product = 1036,
                                                                    .serialNumber = 3811234567,
                                                                    .timeCreated = kStartMs + 4 * day}});
             // Keeps nine tenths of the bytes plus 7: of 1000 bytes, 907. The header still
             // announces the full size, and the CRC at the end is gone.
             return std::vector<uint8_t>(whole.begin(), whole.begin() + long(whole.size() * 9 / 10) + 7);
         }},
        {"run_unknown_base_type.fit", [] { return runWithUnknownBaseType(600, kStartMs + 5 * day); }},
    };
    return files;
}

namespace {

// FIT bytes written by hand, record by record, for shapes our encoder does not write.
class RawFit {
public:
    struct Field {
        uint8_t number, size, type;
    };
    void define(uint8_t local, uint16_t global, const std::vector<Field> &fields)
    {
        m_records.insert(m_records.end(), {uint8_t(0x40 | local), 0, 0, uint8_t(global), uint8_t(global >> 8),
                                           uint8_t(fields.size())});
        for (const Field &f : fields)
            m_records.insert(m_records.end(), {f.number, f.size, f.type});
    }
    // Writes the header alone. The values must follow in the order and widths of the definition;
    // nothing here checks them.
    void data(uint8_t header) { m_records.push_back(header); }
    void u8(uint64_t v) { put(v, 1); }
    void u16(uint64_t v) { put(v, 2); }
    void u32(uint64_t v) { put(v, 4); }
    // A 12-byte header has no CRC of its own. The CRC at the end covers header and records.
    std::vector<uint8_t> bytes() const
    {
        const uint32_t n = uint32_t(m_records.size());
        std::vector<uint8_t> out{
            12,  0x10, 0x64, 0x00, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24),
            '.', 'F',  'I',  'T'};
        out.insert(out.end(), m_records.begin(), m_records.end());
        const uint16_t crc = fit::crc16(out);
        out.push_back(uint8_t(crc));
        out.push_back(uint8_t(crc >> 8));
        return out;
    }

private:
    // Low byte first, as define() announces little-endian: 0x0AF0 in two bytes becomes F0 0A.
    // Higher bits are dropped.
    void put(uint64_t v, int size)
    {
        for (int i = 0; i < size; ++i)
            m_records.push_back(uint8_t(v >> (8 * i)));
    }
    std::vector<uint8_t> m_records;
};

constexpr uint8_t kEnum = 0x00, kUInt8 = 0x02, kUInt16 = 0x84, kUInt32 = 0x86, kUInt32z = 0x8C;

} // namespace

// Writes a run whose records, but for a possible first one, carry no timestamp field, only five
// bits of time in their header. Such bits need a full timestamp before them, which comes from an
// event and a complete first record or from a message with global number 22, depending on full.
// recordMs, if given, receives the Unix time of each record.
std::vector<uint8_t> compressedTimestampRun(int seconds, uint32_t start, std::vector<int64_t> *recordMs,
                                            FullTimestamps full)
{
    auto unixMs = [](uint32_t fitSeconds) { return (int64_t(fitSeconds) + 631065600) * 1000; };
    RawFit f;
    f.define(0, 0, {{0, 1, kEnum}, {1, 2, kUInt16}, {2, 2, kUInt16}, {3, 4, kUInt32z}, {4, 4, kUInt32}});
    f.data(0x00);
    f.u8(4);
    f.u16(1);
    f.u16(717); // Forerunner 405
    f.u32(3824911002);
    f.u32(start);
    // Records: heart rate, distance (1/100 m), speed (1/1000 m/s), altitude (1/5 m - 500).
    auto recordValues = [&](int t) {
        f.u8(uint64_t(130 + t % 30));
        f.u32(uint64_t(t) * 280); // 2.8 m/s
        f.u16(2800);
        f.u16(uint64_t((412 + t % 9 + 500) * 5));
    };
    auto compressed = [&](int t) {
        const uint32_t time = start + uint32_t(t);
        // Bit 7 marks the compressed form, bits 5 and 6 hold local id 3 and the rest is the time
        // modulo 32. After time 62 (low bits 30) a record at 65 has low bits 1 and header 0xE1;
        // the smaller number tells the reader that a multiple of 32 was passed.
        f.data(uint8_t(0x80 | (3 << 5) | (time & 0x1F)));
        recordValues(t);
        if (recordMs)
            recordMs->push_back(unixMs(time));
    };
    f.define(3, 20, {{3, 1, kUInt8}, {5, 4, kUInt32}, {6, 2, kUInt16}, {2, 2, kUInt16}});
    int t = 0;
    if (full == FullTimestamps::FirstRecord) {
        f.define(1, 21, {{253, 4, kUInt32}, {0, 1, kEnum}, {1, 1, kEnum}});
        f.data(0x01);
        f.u32(start);
        f.u8(0); // timer
        f.u8(0); // start
        f.define(2, 20,
                 {{253, 4, kUInt32}, {3, 1, kUInt8}, {5, 4, kUInt32}, {6, 2, kUInt16}, {2, 2, kUInt16}});
        f.data(0x02);
        f.u32(start);
        recordValues(0);
        if (recordMs)
            recordMs->push_back(unixMs(start));
    } else {
        f.define(1, 22, {{253, 4, kUInt32}, {0, 1, kUInt8}});
        f.data(0x01);
        f.u32(start);
        f.u8(1);
        compressed(0);
    }
    int lastFull = 0;
    // A step is at most 7 s, so t never goes past seconds. The first steps are 6 and 4 s, well
    // under the 32 s that five bits can span.
    for (int k = 1; t + 7 <= seconds; ++k) {
        t += 1 + (k * 5) % 7; // smart recording: 1 to 7 s apart
        // Sends a new full time at least 300 s after the last one, dated one second before the
        // next record and so not before the previous one.
        if (full == FullTimestamps::UnknownMessage && t - lastFull >= 300) {
            f.data(0x01);
            f.u32(start + uint32_t(t) - 1);
            f.u8(2);
            lastFull = t;
        }
        compressed(t);
    }
    // The time of the last record, which can lie a few seconds before start + seconds.
    const uint32_t end = start + uint32_t(t);
    // The lap (19), then the session (18) with its sport: timestamp, start, elapsed and timer time,
    // distance.
    for (const uint16_t global : {uint16_t(19), uint16_t(18)}) {
        std::vector<RawFit::Field> fields{
            {253, 4, kUInt32}, {2, 4, kUInt32}, {7, 4, kUInt32}, {8, 4, kUInt32}, {9, 4, kUInt32}};
        if (global == 18)
            fields.push_back({5, 1, kEnum});
        f.define(0, global, fields);
        f.data(0x00);
        f.u32(end);
        f.u32(start);
        f.u32(uint64_t(t) * 1000);
        f.u32(uint64_t(t) * 1000);
        f.u32(uint64_t(t) * 280);
        if (global == 18)
            f.u8(1); // running
    }
    f.define(0, 34, {{253, 4, kUInt32}, {0, 4, kUInt32}, {1, 2, kUInt16}});
    f.data(0x00);
    f.u32(end);
    f.u32(uint64_t(t) * 1000);
    f.u16(1);
    return f.bytes();
}

// Recomputes the last two bytes from all bytes before them, low byte first. The file must have at
// least those two.
void rewriteCrc(std::vector<uint8_t> &bytes)
{
    const uint16_t crc = fit::crc16(std::span<const uint8_t>(bytes.data(), bytes.size() - 2));
    bytes[bytes.size() - 2] = uint8_t(crc);
    bytes[bytes.size() - 1] = uint8_t(crc >> 8);
}

// Cuts the file inside its last record and adjusts the header, so the size is right although the
// record is not complete. With 100 bytes, a 14-byte header, a last record of 20 and kept = 5,
// lastRecord is 78, 83 bytes remain and the header says 69.
std::vector<uint8_t> cutInsideLastRecord(const std::vector<uint8_t> &whole, size_t lastRecordSize,
                                         size_t kept)
{
    const size_t lastRecord = whole.size() - 2 - lastRecordSize;
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(lastRecord + kept));
    cut.push_back(0xA1); // where the CRC goes: no CRC of these bytes
    cut.push_back(0xD5);
    const uint32_t records = uint32_t(cut.size() - 2 - whole[0]);
    for (int i = 0; i < 4; ++i)
        cut[size_t(4 + i)] = uint8_t(records >> (8 * i));
    if (whole[0] >= 14) {
        // Comes after the new size is written, because these 12 bytes include it.
        const uint16_t headerCrc = fit::crc16(std::span<const uint8_t>(cut.data(), 12));
        cut[12] = uint8_t(headerCrc);
        cut[13] = uint8_t(headerCrc >> 8);
    }
    return cut;
}

// Writes the bytes directly, with a 14-byte header: file_id, one record a second, a lap and a
// session, each under its own local id from 0 to 3.
std::vector<uint8_t> heartRateRecordsFile(int records, bool withSpeed)
{
    std::vector<uint8_t> body;
    const auto u16 = [&body](uint32_t v) {
        body.push_back(uint8_t(v));
        body.push_back(uint8_t(v >> 8));
    };
    const auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const uint32_t start = uint32_t(kStartMs / 1000 - 631065600); // FIT seconds
    // file_id: type, manufacturer, time_created
    body.insert(body.end(), {0x40, 0, 0, 0, 0, 3, 0, 1, 0x00, 1, 2, 0x84, 4, 4, 0x86});
    body.push_back(0x00);
    body.push_back(4);
    u16(1);
    u32(start);
    // record: timestamp, heart_rate (, speed)
    body.insert(body.end(), {0x41, 0, 0, 20, 0, uint8_t(withSpeed ? 3 : 2), 253, 4, 0x86, 3, 1, 0x02});
    if (withSpeed)
        body.insert(body.end(), {6, 2, 0x84});
    for (int i = 0; i < records; ++i) {
        body.push_back(0x01);
        u32(start + uint32_t(i));
        body.push_back(uint8_t(100 + i % 80));
        if (withSpeed)
            u16(3000);
    }
    // lap and session: timestamp, start_time, total_elapsed_time, total_timer_time (, sport)
    const uint32_t elapsed = uint32_t(records) * 1000;
    body.insert(body.end(), {0x42, 0, 0, 19, 0, 4, 253, 4, 0x86, 2, 4, 0x86, 7, 4, 0x86, 8, 4, 0x86});
    body.push_back(0x02);
    // The end is the time of the last record, while the duration counts each record as a full
    // second: 60 records end at start + 59 and last 60000 ms.
    for (uint32_t v : {start + uint32_t(records) - 1, start, elapsed, elapsed})
        u32(v);
    body.insert(body.end(),
                {0x43, 0, 0, 18, 0, 5, 253, 4, 0x86, 2, 4, 0x86, 7, 4, 0x86, 8, 4, 0x86, 5, 1, 0x00});
    body.push_back(0x03);
    for (uint32_t v : {start + uint32_t(records) - 1, start, elapsed, elapsed})
        u32(v);
    body.push_back(1);
    std::vector<uint8_t> file = {14, 0x20, 0x54, 0x08};
    for (int shift = 0; shift < 32; shift += 8)
        file.push_back(uint8_t(body.size() >> shift));
    file.insert(file.end(), {'.', 'F', 'I', 'T'});
    // Covers the 12 bytes so far; the file CRC below covers these two as well.
    const uint16_t headerCrc = fit::crc16(std::span<const uint8_t>(file));
    file.push_back(uint8_t(headerCrc));
    file.push_back(uint8_t(headerCrc >> 8));
    file.insert(file.end(), body.begin(), body.end());
    const uint16_t crc = fit::crc16(std::span<const uint8_t>(file));
    file.push_back(uint8_t(crc));
    file.push_back(uint8_t(crc >> 8));
    return file;
}

// Makes a file with many messages for its size: count data records of one byte each, appended to
// the data of a small encoded file. Size and CRCs are then written anew.
std::vector<uint8_t> tinyRecordsFile(size_t count)
{
    const std::vector<uint8_t> base = encode({fileId(), session(kStartMs, 60)});
    const size_t headerSize = base[0];
    std::vector<uint8_t> records(base.begin() + long(headerSize), base.end() - 2);
    // A definition of record (20) under local id 1 with no field, then its one-byte data records.
    const uint8_t definition[] = {0x41, 0, 0, 20, 0, 0};
    records.insert(records.end(), std::begin(definition), std::end(definition));
    // A definition without fields leaves just the header byte of each record, so count = 1000 adds
    // 1000 bytes after the six of the definition.
    records.insert(records.end(), count, uint8_t(0x01));
    std::vector<uint8_t> out(base.begin(), base.begin() + long(headerSize));
    const uint32_t length = uint32_t(records.size());
    for (int i = 0; i < 4; ++i)
        out[size_t(4 + i)] = uint8_t(length >> (8 * i));
    if (headerSize >= 14) {
        const uint16_t headerCrc = fit::crc16(std::span<const uint8_t>(out.data(), 12));
        out[12] = uint8_t(headerCrc);
        out[13] = uint8_t(headerCrc >> 8);
    }
    out.insert(out.end(), records.begin(), records.end());
    const uint16_t crc = fit::crc16(out);
    out.push_back(uint8_t(crc));
    out.push_back(uint8_t(crc >> 8));
    return out;
}

} // namespace fitwrite
