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
                                 bool developerFields = false, const FileIdParams &file = {});

// A ride of `seconds` records as some devices write them: the record definition gives distance
// (uint32) one byte and speed (uint16) three, between fields of fitting sizes (timestamp, heart
// rate, cadence, power). One lap, one cycling session.
std::vector<uint8_t> misfitRide(int seconds);

// A file_id, a one-minute session and `count` one-byte records (record messages whose definition
// has no field): a file of many tiny records, for the memory bound of the readers.
std::vector<uint8_t> tinyRecordsFile(size_t count);

} // namespace fitwrite
