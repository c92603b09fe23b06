#include "fit_codec/error.h"
#include "fit_codec/fit_file.h"
#include "fit_codec/utils/crc.h"
#include "fit_codec/parsers/monitoring_parser.h"
#include "fit_codec/parsers/sleep_parser.h"

#include "packages/fit_codec/fit_bytes.h"
#include "packages/fit_codec/wellness_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <sstream>
#include <type_traits>
#include <variant>

namespace {

using namespace wellness;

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

// Developer fields, a generic big-endian message, texts and value lists.
Bytes richFile()
{
    using namespace fitbytes;
    Builder b;
    b.definition(0, 0, {{0, 1, 0x00}});
    b.data(0x00, {49});
    b.definition(1, 206, {{0, 1, 0x02}, {1, 1, 0x02}, {2, 1, 0x02}, {3, 6, 0x07}, {8, 4, 0x07}});
    b.data(0x01, {0, 0, 0x84, 'p', 'o', 'w', 'e', 'r', 0, 'b', 'p', 'm', 0});
    b.definition(2, 275, {{253, 4, 0x86}, {0, 1, 0x00}}, true, {{0, 2, 0}});
    for (uint32_t i = 0; i < 6; ++i)
        b.data(0x02, cat({le32(1078000000 + i * 600), {uint8_t(i % 4)}, le16(uint16_t(100 + i))}));
    b.definition(3, 65280, {{0, 2, 0x84}, {1, 4, 0x88}}, false, {}, true);
    b.data(0x03, {0, 7, 0x3F, 0xC0, 0, 0});
    b.definition(4, 78, {{0, 6, 0x84}});
    b.data(0x04, cat({le16(800), le16(65535), le16(900)}));
    b.definition(5, 305, {{253, 4, 0x86}, {0, 2, 0x84}, {1, 3, 0x02}});
    b.data(0x05, cat({le32(1078000010), le16(0), {96, 255, 94}}));
    return b.file();
}

// Numbers of every integer width, signed and not, valid, negative and invalid, in both byte orders.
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
    const Bytes invalid = cat({{0x7F},
                               {0xFF, 0x7F},
                               {0xFF, 0xFF, 0xFF, 0x7F},
                               Bytes(7, 0xFF),
                               {0x7F},
                               Bytes(8, 0xFF),
                               {0xFF},
                               {0, 0},
                               {0, 0, 0, 0}});
    for (const uint8_t local : {uint8_t(1), uint8_t(2)}) {
        b.data(local, negative);
        b.data(local, invalid);
    }
    return b.file();
}

// Edits a few bytes at random; half the rounds then make the records length and CRC consistent
// again, so decoding goes deep.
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
        if (bytes.empty())
            bytes.push_back(0);
    }
    if (round % 4 < 2 && bytes.size() >= 16 && bytes[0] == 14) {
        const uint32_t length = uint32_t(bytes.size() - 16);
        for (int i = 0; i < 4; ++i)
            bytes[size_t(4 + i)] = uint8_t(length >> (8 * i));
        const uint16_t crc = fit_codec::crc16(std::span<const uint8_t>(bytes.data(), bytes.size() - 2));
        bytes[bytes.size() - 2] = uint8_t(crc);
        bytes[bytes.size() - 1] = uint8_t(crc >> 8);
    }
}

// The reader either decodes or raises a FitError; it never crashes, and the parsers never raise.
void decodeAnything(const Bytes &bytes)
{
    try {
        fit_codec::FitFile::fromBytes(bytes);
    } catch (const fit_codec::FitError &) {
    }
    (void)fit_codec::parseSleep(bytes);
    (void)fit_codec::parseDailyActivity(bytes);
}

TEST(WellnessReaderRobustness, TruncationsNeverCrash)
{
    fit_codec::FitFile::setNoticeSink([](const std::string &) {});
    const Bytes file = sampleFile();
    ASSERT_TRUE(fit_codec::parseSleep(file));
    for (size_t n = 0; n < file.size(); ++n)
        decodeAnything(Bytes(file.begin(), file.begin() + std::ptrdiff_t(n)));
}

TEST(WellnessReaderRobustness, MutationsNeverCrash)
{
    fit_codec::FitFile::setNoticeSink([](const std::string &) {});
    const Bytes files[] = {sampleFile(), richFile()};
    ASSERT_TRUE(fit_codec::parseSleep(files[1]));
    std::mt19937 rng(20240304);
    for (int round = 0; round < 4000; ++round) {
        Bytes bytes = files[round % 2];
        mutate(bytes, rng, round);
        decodeAnything(bytes);
    }
}

// What a read gave, or the error it raised.
template <typename T> std::string outcome(const std::function<std::optional<T>()> &read)
{
    try {
        const std::optional<T> v = read();
        if (!v)
            return "none";
        if constexpr (std::is_same_v<T, fit_codec::Value>)
            return std::visit(
                [](const auto &x) {
                    std::ostringstream out;
                    out << x;
                    return out.str();
                },
                *v);
        else {
            std::ostringstream out;
            out << *v;
            return out.str();
        }
    } catch (const std::exception &e) {
        return std::string("error: ") + e.what();
    }
}

// The sub-field the profile rule picks, worked out from the message's field objects.
const fit_codec::SubField *subFieldByFields(const fit_codec::Field &field, const fit_codec::DataMessage &m)
{
    for (const fit_codec::SubField &s : field.subFields())
        for (const auto &[number, refValues] : s.referenceMap) {
            const fit_codec::Field *ref = m.getField(number);
            if (ref == nullptr || ref->size() == 0)
                continue;
            const std::optional<int64_t> v = fit_codec::valueAsInteger(ref->getValue());
            if (v && std::find(refValues.begin(), refValues.end(), *v) != refValues.end())
                return &s;
        }
    return nullptr;
}

// A message decodes a value by number straight from its bytes: for every field number of every
// record, what it gives is what its field objects give.
void expectValuesMatchFields(const fit_codec::FitFile &file)
{
    using fit_codec::Value;
    for (const fit_codec::FitRecord &r : file.records()) {
        if (!r.message)
            continue;
        const fit_codec::DataMessage &m = *r.message;
        for (int n = 0; n < 256; ++n) {
            const auto number = uint8_t(n);
            const fit_codec::Field *f = m.getField(number);
            const bool empty = f == nullptr || f->size() == 0;
            const std::function<std::optional<Value>()> byField = [&]() -> std::optional<Value> {
                return empty ? std::nullopt : f->getValue(subFieldByFields(*f, m));
            };
            const std::function<std::optional<Value>()> plainByField = [&]() -> std::optional<Value> {
                return empty ? std::nullopt : f->getValue();
            };
            const std::string where = std::string(m.name()) + " field " + std::to_string(n);
            EXPECT_EQ(outcome<Value>([&] { return m.value(number); }), outcome(byField)) << where;
            EXPECT_EQ(outcome<Value>([&] { return m.plainValue(number); }), outcome(plainByField)) << where;
            EXPECT_EQ(outcome<int64_t>([&] { return m.integerValue(number); }),
                      outcome<int64_t>([&] { return fit_codec::valueAsInteger(byField()); }))
                << where;
            EXPECT_EQ(outcome<double>([&] { return m.realValue(number); }),
                      outcome<double>([&] { return fit_codec::valueAsReal(byField()); }))
                << where;
            EXPECT_EQ(outcome<int64_t>([&] { return m.plainInteger(number); }),
                      outcome<int64_t>([&] { return fit_codec::valueAsInteger(plainByField()); }))
                << where;
        }
    }
}

TEST(WellnessReaderRobustness, ValuesByNumberMatchTheFieldObjects)
{
    fit_codec::FitFile::setNoticeSink([](const std::string &) {});
    const Bytes files[] = {sampleFile(), richFile(), numbersFile()};
    for (const Bytes &file : files)
        expectValuesMatchFields(fit_codec::FitFile::fromBytes(file));
    const fit_codec::FitFile numbers = fit_codec::FitFile::fromBytes(files[2]);
    ASSERT_EQ(numbers.records().size(), 8u);
    ASSERT_TRUE(numbers.records()[4].message && numbers.records()[5].message);
    const fit_codec::DataMessage &negative = *numbers.records()[4].message;
    for (const uint8_t n : {0, 1, 2, 3})
        EXPECT_EQ(negative.integerValue(n), -2) << int(n);
    EXPECT_EQ(negative.integerValue(4), 1);
    EXPECT_EQ(negative.integerValue(5), 0x80);
    EXPECT_EQ(negative.integerValue(6), 7);
    EXPECT_EQ(negative.integerValue(7), std::nullopt);
    for (uint8_t n = 0; n < 8; ++n)
        EXPECT_EQ(numbers.records()[5].message->value(n), std::nullopt) << int(n);
    std::mt19937 rng(20241217);
    int decoded = 0;
    for (int round = 0; round < 3000 && !HasFailure(); ++round) {
        Bytes bytes = files[round % 3];
        mutate(bytes, rng, round);
        try {
            const fit_codec::FitFile file = fit_codec::FitFile::fromBytes(bytes);
            expectValuesMatchFields(file);
            ++decoded;
        } catch (const fit_codec::FitError &) {
        }
    }
    EXPECT_GT(decoded, 30);
}

} // namespace
