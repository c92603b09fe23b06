#pragma once

#include "training/fit/codec/data_message.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Builds small FIT activity files with our own encoder, for the import tests and benchmarks.
namespace fitwrite {

constexpr int64_t kStartMs = 1714548600000; // 2024-05-01T07:30:00Z

struct FileIdParams {
    int type = 4;
    std::optional<int> manufacturer = 1;
    std::optional<int> product = 3906;
    std::optional<std::string> productName;
    std::optional<int64_t> serialNumber = 3456789012;
    std::optional<int64_t> timeCreated = kStartMs;
};

fit::DataMessage fileId(const FileIdParams &params = {});
// A session or lap message with start_time, total_elapsed_time and timestamp set.
fit::DataMessage session(int64_t startMs, double seconds, std::optional<int> sport = 1,
                         std::optional<std::string> profileName = std::string("Run"));
fit::DataMessage lap(int64_t startMs, double seconds);
// A record with timestamp, heart rate, speed (m/s), altitude, distance, cadence and power;
// position when `gps`.
fit::DataMessage record(int64_t ms, int second, bool gps = true);
fit::DataMessage length(int64_t startMs, double seconds);
void set(fit::DataMessage &m, uint8_t field, int64_t value);
void setReal(fit::DataMessage &m, uint8_t field, double value);

// The bytes of a file holding these messages, in order.
std::vector<uint8_t> encode(const std::vector<fit::DataMessage> &messages);

// A Garmin run of `seconds` one-second records with a lap every `lapSeconds`.
std::vector<uint8_t> runActivity(int seconds, int lapSeconds = 900, bool gps = true,
                                 bool developerFields = false, const FileIdParams &file = {},
                                 int64_t startMs = kStartMs);

// The run of runActivity(seconds, lapSeconds) with a segment id, a segment lap and two segment
// points after each lap, as a watch that times segments writes them.
std::vector<uint8_t> runWithSegments(int seconds, int lapSeconds);

// A ride of `seconds` records as some devices write them: the record definition gives distance
// (uint32) one byte and speed (uint16) three, between fields of fitting sizes (timestamp, heart
// rate, cadence, power). One lap, one cycling session.
std::vector<uint8_t> misfitRide(int seconds);

// A ride as a bike computer with a power meter writes it (Garmin Edge 500 by default): a
// device_info of the creator, one record a second (position, altitude climbing and falling,
// heart rate, cadence, distance, speed and power), a lap every `lapSeconds` and a cycling
// session whose summary gives average and maximum power, normalized power, training stress
// score, total ascent and descent, and (when `sessionHeartRate`) average and maximum heart rate.
struct RideParams {
    int seconds = 1200;
    int lapSeconds = 600;
    int64_t startMs = kStartMs;
    FileIdParams file = {.product = 1036, .serialNumber = 3811234567, .timeCreated = kStartMs};
    bool sessionHeartRate = true;
    // What the creator's device_info says, when it says more than the file_id.
    std::optional<int> creatorProduct;
    std::optional<int64_t> creatorSerialNumber;
};
struct RideSummary {
    double distance = 0; // metres, the last record's
    int64_t avgPower = 0, maxPower = 0, normalizedPower = 0;
    double trainingStress = 0;
    int64_t ascent = 0, descent = 0;
    int64_t avgHeartRate = 0, maxHeartRate = 0; // of the records
};
std::vector<uint8_t> powerRide(const RideParams &params = {}, RideSummary *summary = nullptr);

// A pool swim as a watch with a swim heart-rate strap writes it: no records; 25 m lengths of
// `lengthSeconds`, a lap every four lengths, a swimming session; the heart rate only in hr
// messages: the first pairs the clock (timestamp and fractional timestamp) with the first beat's
// event time, each further one carries eight beats, their event times packed as 12-bit values.
// `beats` receives each beat's time (Unix ms) and filtered bpm as the file gives them.
struct HrBeat {
    int64_t ms = 0;
    int bpm = 0;
};
std::vector<uint8_t> poolSwimWithHr(int lengths, double lengthSeconds, std::vector<HrBeat> *beats = nullptr,
                                    int64_t startMs = kStartMs);

// A run like runActivity whose times (records, laps, session, events) count from the device's
// power-on (FIT times below 0x10000000 s, starting at `powerOnSeconds`), while the file_id's
// time_created is the absolute time `absoluteMs`. With `correlation`, a timestamp_correlation
// message pairs `absoluteMs` with the relative time of the first record instead, and
// time_created is left out.
std::vector<uint8_t> deviceRelativeRun(int seconds, uint32_t powerOnSeconds, bool correlation = false,
                                       int64_t absoluteMs = kStartMs);

// A run of `seconds` records (file, records, lap, session) whose record definition gives its
// cadence field a base type code the format does not have (0x77), with a CRC that fits: the codec
// alone refuses it. Empty when the encoder wrote no such definition.
std::vector<uint8_t> runWithUnknownBaseType(int seconds, int64_t startMs = kStartMs);

// The files in tests/fixtures/fit/ shaped as watches and bike computers write them, one a day from
// kStartMs on: a Garmin Edge 500 ride with a power meter; a ride of a fēnix 2 whose file_id names
// no product or serial (its device_info does) and whose lap and session messages give no heart
// rate; a pool swim with its heart rate in hr messages (a Garmin Swim); a run whose times count
// from the watch's power-on (a fēnix 7); an Edge 500 ride cut short inside a record, before its
// lap, session and CRC; a run whose record definition holds a base type the format does not have.
struct FixtureFile {
    const char *name; // in tests/fixtures/fit/
    std::vector<uint8_t> (*make)();
};
const std::vector<FixtureFile> &fieldFixtures();

// A run as a Forerunner of 2010 writes it: file_id, then records every 1 to 7 seconds under a
// compressed timestamp header (the five low bits of the time, counted on from the last full
// timestamp; their definition has no timestamp field), and lap, session and activity messages
// with full timestamps. The full timestamps before and between the records are those of a
// timer-start event and the first record (`FirstRecord`), or only those of a message of the
// device's own that the FIT profile does not know (`UnknownMessage`: global number 22, written
// at the start and every five minutes). The session starts at the FIT time `startFitSeconds`
// (648283464: 2010-07-17T06:44:24Z) and lasts about `seconds`. `recordMs` receives each
// record's time (Unix ms) as the file means it.
constexpr uint32_t kForerunnerStart = 648283464;
enum class FullTimestamps { FirstRecord, UnknownMessage };
std::vector<uint8_t> compressedTimestampRun(int seconds, uint32_t startFitSeconds = kForerunnerStart,
                                            std::vector<int64_t> *recordMs = nullptr,
                                            FullTimestamps full = FullTimestamps::FirstRecord);

// The same bytes with the FIT CRC at their end written anew (after patching a byte).
void rewriteCrc(std::vector<uint8_t> &bytes);

// The file as a device leaves it that stopped writing inside its last record (of
// `lastRecordSize` bytes) after `kept` of its bytes and then wrote two bytes that are no CRC of
// the records; its header declares exactly that size.
std::vector<uint8_t> cutInsideLastRecord(const std::vector<uint8_t> &whole, size_t lastRecordSize,
                                         size_t kept);

// A file of the smallest records with samples, as a strap logger writes them: `records`
// one-second records of timestamp and heart rate (and speed when asked), one lap and one running
// session from kStartMs. Written byte by byte, so that a file of millions of records is made in a
// moment.
std::vector<uint8_t> heartRateRecordsFile(int records, bool withSpeed = false);

// A file_id, a one-minute session and `count` one-byte records (record messages whose definition
// has no field): a file of many tiny records, for the memory bound of the readers.
std::vector<uint8_t> tinyRecordsFile(size_t count);

} // namespace fitwrite
