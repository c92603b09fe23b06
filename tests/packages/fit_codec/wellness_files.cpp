/*
 * Builds FIT files in memory for tests, in two ways. Some go through the app's encoder: message
 * turns pairs of field number and value into a data message, and encode puts a file_id in front
 * and returns the bytes. The others are laid out byte by byte with a Builder, which leaves sizes,
 * types and byte order to the caller. mutate then edits finished bytes. An encoding error aborts
 * the process, so no caller goes on with half a file.
 */
#include "packages/fit_codec/wellness_files.h"

#include "fit_codec/utils/crc.h"
#include "packages/fit_codec/fit_bytes.h"
#include "training/fit/codec/fit_file_builder.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>

namespace wellness {
namespace {

void check(const fit::Status &s)
{
    if (!s) {
        std::fprintf(stderr, "encoding a test file failed: %s\n", s.error().message.c_str());
        std::abort();
    }
}

} // namespace

// Scaled fields other than times take the real value as it is. The rest, numbers the profile does
// not know among them, are rounded to whole numbers with halves away from zero, so 2.5 goes in as
// 3.
fit::DataMessage message(uint16_t global, std::initializer_list<std::pair<uint8_t, double>> values)
{
    fit::DataMessage m = fit::DataMessage::forWriting(global);
    for (const auto &[number, value] : values) {
        const fit::profile::FieldDef *def = m.profile()->field(number);
        if (def && (def->isScaled() && !def->isDateTime()))
            check(m.setReal(number, value));
        else
            check(m.setInteger(number, int64_t(std::llround(value))));
    }
    return m;
}

fit::DataMessage fileId(int type)
{
    return message(0, {{0, double(type)}, {1, 1}, {2, 3906}});
}

// Unix milliseconds of present dates are far below 2^53, so passing the time as a double loses
// nothing.
fit::DataMessage sleepLevel(int64_t time, int level)
{
    return message(275, {{253, double(time)}, {0, double(level)}});
}

fit::DataMessage monitoring(int64_t time, std::initializer_list<std::pair<uint8_t, double>> values)
{
    fit::DataMessage m = message(55, values);
    check(m.setInteger(253, time));
    return m;
}

Bytes encode(const std::vector<fit::DataMessage> &messages, bool withFileId)
{
    fit::FitFileBuilder builder;
    if (withFileId)
        check(builder.add(fileId(32)));
    for (const fit::DataMessage &m : messages)
        check(builder.add(m));
    fit::Result<std::vector<uint8_t>> bytes = builder.build().toBytes();
    if (!bytes)
        std::abort();
    return bytes.value();
}

// Built at the first call and kept, so the local time zone in force at that call fixes the times
// for the rest of the process.
const Bytes &monitoringDay()
{
    static const Bytes bytes = [] {
        const int64_t start = localMs(2024, 3, 5, 0, 0);
        std::vector<fit::DataMessage> messages;
        // Fields such as 3 count up over the day, to 8 * 1439 = 11512 in the last minute, while
        // field 27 runs from 55 to 94 and starts over.
        for (int minute = 0; minute < 24 * 60; ++minute) {
            const double m = minute;
            messages.push_back(monitoring(start + int64_t(minute) * 60000, {{5, minute % 3 == 0 ? 1.0 : 6.0},
                                                                            {3, 8 * m},
                                                                            {1, 1500 + m / 2},
                                                                            {19, m / 3},
                                                                            {2, 5.5 * m},
                                                                            {4, 30 * m},
                                                                            {7, double(minute % 4)},
                                                                            {27, 55 + double(minute % 40)},
                                                                            {33, m / 60},
                                                                            {34, m / 120}}));
        }
        return encode(messages);
    }();
    return bytes;
}

Bytes sampleFile()
{
    const int64_t t = localMs(2024, 3, 4, 23, 0);
    std::vector<fit::DataMessage> m;
    for (int i = 0; i < 20; ++i) {
        m.push_back(sleepLevel(t + i * 60000, i % 4));
        m.push_back(
            monitoring(t + i * 60000, {{5, 6}, {3, double(100 * i)}, {27, double(50 + i)}, {1, 900}}));
    }
    m.push_back(message(346, {{6, 80}, {15, 21.0}}));
    m.push_back(message(206, {{0, 0}, {1, 0}, {2, 0x84}}));
    return encode(m);
}

Bytes richFile()
{
    using namespace fitbytes;
    Builder b;
    b.definition(0, 0, {{0, 1, 0x00}});
    b.data(0x00, {49});
    // The sizes include the ending zeros: "power" takes 6 bytes and "bpm" 4. The description comes
    // before the definition whose developer field 0 refers to it.
    b.definition(1, 206, {{0, 1, 0x02}, {1, 1, 0x02}, {2, 1, 0x02}, {3, 6, 0x07}, {8, 4, 0x07}});
    b.data(0x01, {0, 0, 0x84, 'p', 'o', 'w', 'e', 'r', 0, 'b', 'p', 'm', 0});
    b.definition(2, 275, {{253, 4, 0x86}, {0, 1, 0x00}}, true, {{0, 2, 0}});
    for (uint32_t i = 0; i < 6; ++i)
        b.data(0x02, cat({le32(1078000000 + i * 600), {uint8_t(i % 4)}, le16(uint16_t(100 + i))}));
    b.definition(3, 65280, {{0, 2, 0x84}, {1, 4, 0x88}}, false, {}, true);
    // Read big-endian, 0, 7 is 7 and 0x3FC00000 is the float 1.5.
    b.data(0x03, {0, 7, 0x3F, 0xC0, 0, 0});
    b.definition(4, 78, {{0, 6, 0x84}});
    // Six bytes of a two-byte type make a list of three, with the type's invalid value, 65535, in
    // the middle.
    b.data(0x04, cat({le16(800), le16(65535), le16(900)}));
    b.definition(5, 305, {{253, 4, 0x86}, {0, 2, 0x84}, {1, 3, 0x02}});
    b.data(0x05, cat({le32(1078000010), le16(0), {96, 255, 94}}));
    return b.file();
}

Bytes numbersFile()
{
    using namespace fitbytes;
    Builder b;
    b.definition(0, 0, {{0, 1, 0x00}});
    b.data(0x00, {49});
    const std::vector<Triple> fields = {{0, 1, 0x01}, {1, 2, 0x83}, {2, 4, 0x85}, {3, 8, 0x8E},
                                        {4, 8, 0x8F}, {5, 1, 0x0D}, {6, 2, 0x8B}, {7, 4, 0x8C}};
    b.definition(1, 65281, fields);
    b.definition(2, 65281, fields, false, {}, true);
    // sint8, sint16, sint32, sint64, uint64, byte, uint16z, uint32z: -2 (1, 0x80, 7 and 0 for the
    // unsigned ones), then each type's invalid value.
    const Bytes negative = cat({{0xFE},
                                {0xFE, 0xFF},
                                {0xFE, 0xFF, 0xFF, 0xFF},
                                Bytes(1, 0xFE),
                                Bytes(7, 0xFF),
                                {1, 0, 0, 0, 0, 0, 0, 0},
                                {0x80},
                                {7, 0},
                                {0, 0, 0, 0}});
    // In parentheses, Bytes(7, 0xFF) is seven bytes of 0xFF; with the 0x7F behind them they form
    // the largest sint64, low byte first.
    const Bytes invalid = cat({{0x7F},
                               {0xFF, 0x7F},
                               {0xFF, 0xFF, 0xFF, 0x7F},
                               Bytes(7, 0xFF),
                               {0x7F},
                               Bytes(8, 0xFF),
                               {0xFF},
                               {0, 0},
                               {0, 0, 0, 0}});
    // Both definitions get the same bytes, so the big-endian one reads other numbers from them:
    // 0xFE, 0xFF is -2 in little-endian and -257 in big-endian.
    for (const uint8_t local : {uint8_t(1), uint8_t(2)}) {
        b.data(local, negative);
        b.data(local, invalid);
    }
    return b.file();
}

// bytes must not be empty on entry, since positions are drawn modulo its size.
void mutate(Bytes &bytes, std::mt19937 &rng, int round)
{
    const int edits = 1 + int(rng() % 6);
    for (int e = 0; e < edits; ++e) {
        const size_t at = rng() % bytes.size();
        switch (rng() % 4) {
        case 0:
            bytes[at] = uint8_t(rng());
            break;
        case 1:
            bytes[at] ^= uint8_t(1u << (rng() % 8));
            break;
        case 2:
            bytes.erase(bytes.begin() + std::ptrdiff_t(at));
            break;
        default:
            bytes.insert(bytes.begin() + std::ptrdiff_t(at), uint8_t(rng()));
            break;
        }
        // An erase can take the last byte; the 0 put back keeps the next modulo from dividing by
        // zero.
        if (bytes.empty())
            bytes.push_back(0);
    }
    // Rounds 0 and 1 of each four are repaired, provided the bytes still have room for a 14-byte
    // header and a CRC and still begin with 14. A file of 116 bytes gets the length 100, low byte
    // first, and a CRC over its first 114 bytes.
    if (round % 4 < 2 && bytes.size() >= 16 && bytes[0] == 14) {
        const uint32_t length = uint32_t(bytes.size() - 16);
        for (int i = 0; i < 4; ++i)
            bytes[size_t(4 + i)] = uint8_t(length >> (8 * i));
        const uint16_t crc = fit_codec::crc16(std::span<const uint8_t>(bytes.data(), bytes.size() - 2));
        bytes[bytes.size() - 2] = uint8_t(crc);
        bytes[bytes.size() - 1] = uint8_t(crc >> 8);
    }
}

} // namespace wellness
