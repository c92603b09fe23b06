#pragma once

#include "training/fit/codec/data_message.h"

#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <random>
#include <vector>

// Wellness files written with the app's FIT encoder, for the parser tests and the benchmark.
namespace wellness {

using Bytes = std::vector<uint8_t>;

// Unix milliseconds of a local date and time.
inline int64_t localMs(int year, int month, int day, int hour, int minute, int second = 0)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return int64_t(std::mktime(&tm)) * 1000;
}

fit::DataMessage fileId(int type);
fit::DataMessage sleepLevel(int64_t time, int level);
fit::DataMessage monitoring(int64_t time, std::initializer_list<std::pair<uint8_t, double>> values);
fit::DataMessage message(uint16_t global, std::initializer_list<std::pair<uint8_t, double>> values);
// Encodes the messages, a file_id first when `withFileId`.
Bytes encode(const std::vector<fit::DataMessage> &messages, bool withFileId = true);

// One day of monitoring at one message a minute, with steps, calories, distance and heart rate.
const Bytes &monitoringDay();
// Twenty minutes of sleep levels and monitoring, a sleep assessment and a field description.
Bytes sampleFile();
// Developer fields, a generic big-endian message, texts and value lists.
Bytes richFile();
// Numbers of every integer width, signed and not, valid, negative and invalid, in both byte orders.
Bytes numbersFile();
// Edits a few bytes at random; half the rounds then make the records length and CRC consistent
// again, so decoding goes deep.
void mutate(Bytes &bytes, std::mt19937 &rng, int round);

} // namespace wellness
