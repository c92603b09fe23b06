// A decoded message reads its values in place; a field object made for the same bytes reads them
// from raw values. Both must give the same values for every field of every message, on the real
// files of the fixtures and on copies of them with bytes changed (which give definitions of every
// base type, byte order and size).
#include "support/test_support.h"
#include "training/fit/codec/crc.h"
#include "training/fit/codec/field_plan.h"
#include "training/fit/fit_bytes.h"
#include "training/fit/codec/fit_file.h"
#include "training/fit/fit_sample_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct NamedFile {
    std::string name;
    Bytes bytes;
};

std::vector<NamedFile> fixtureFiles()
{
    std::vector<NamedFile> files;
    for (zavoriz::testing::FixtureFile &file : zavoriz::testing::fitFixtureFiles())
        files.push_back({std::move(file.name), std::move(file.bytes)});
    files.push_back({"generated_activity", fittest::makeActivityFile(600)});
    return files;
}

// Bytes changed at a few places spread by a fixed sequence, the file CRC made right again so that
// the decoder reads past them.
Bytes mutated(const Bytes &original, uint32_t seed)
{
    Bytes bytes = original;
    if (bytes.size() < 20)
        return bytes;
    uint32_t state = seed * 2654435761u + 1;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int i = 0; i < 4; ++i) {
        const size_t at = 14 + next() % (bytes.size() - 16);
        bytes[at] = uint8_t(next());
    }
    const uint16_t crc = fit::crc16({bytes.data(), bytes.size() - 2});
    bytes[bytes.size() - 2] = uint8_t(crc);
    bytes[bytes.size() - 1] = uint8_t(crc >> 8);
    return bytes;
}

// Equal values, reals by their bits (a NaN equals itself).
bool sameValues(const std::vector<fit::FieldValue> &a, const std::vector<fit::FieldValue> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].index() != b[i].index())
            return false;
        if (const auto *d = std::get_if<double>(&a[i])) {
            if (std::bit_cast<uint64_t>(*d) != std::bit_cast<uint64_t>(std::get<double>(b[i])))
                return false;
        } else if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// A value as an integer, a real rounded; none for a text or a real no int64 holds.
std::optional<int64_t> roundedInteger(const fit::FieldValue &value)
{
    if (const auto *i = std::get_if<int64_t>(&value))
        return *i;
    if (const auto *u = std::get_if<uint64_t>(&value))
        return int64_t(*u);
    if (const auto *d = std::get_if<double>(&value)) {
        const double rounded = std::round(*d);
        if (rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)
            return int64_t(rounded);
    }
    return std::nullopt;
}

// Compares the in-place reads of every message of the file with its field objects; counts the
// values compared.
// A plan of the three reads of many field numbers, one for the whole file (so it serves many
// layouts in turn) gives what the getters give.
void expectPlanReadsMatchGetters(const fit::FitFile &file, const std::string &name)
{
    std::vector<fit::FieldPlan::Wanted> wanted;
    for (int number = 0; number <= 80; ++number)
        for (const auto read :
             {fit::FieldPlan::Read::Integer, fit::FieldPlan::Read::Real, fit::FieldPlan::Read::Timestamp})
            wanted.push_back({uint8_t(number), read});
    for (const auto read :
         {fit::FieldPlan::Read::Integer, fit::FieldPlan::Read::Real, fit::FieldPlan::Read::Timestamp})
        wanted.push_back({253, read});
    fit::FieldPlan plan(wanted);
    std::vector<fit::FieldPlan::Value> values(plan.size());
    for (const fit::DataMessage *message : file.dataMessages()) {
        plan.read(*message, values);
        for (size_t i = 0; i < wanted.size(); ++i) {
            const fit::FieldPlan::Value &got = values[i];
            bool same = false;
            if (wanted[i].read == fit::FieldPlan::Read::Real) {
                const auto expected = message->getReal(wanted[i].number);
                same = got.present == expected.has_value() &&
                       (!expected || std::bit_cast<uint64_t>(got.real) == std::bit_cast<uint64_t>(*expected));
            } else {
                const auto expected = wanted[i].read == fit::FieldPlan::Read::Integer
                                          ? message->getInteger(wanted[i].number)
                                          : message->getTimestamp(wanted[i].number);
                same = got.present == expected.has_value() && (!expected || got.integer == *expected);
            }
            if (!same)
                ADD_FAILURE() << name << ", message " << message->name() << ", field "
                              << int(wanted[i].number) << ", read " << int(wanted[i].read);
        }
    }
}

void expectInPlaceReadsMatchFields(const fit::FitFile &file, const std::string &name, size_t &compared)
{
    expectPlanReadsMatchGetters(file, name);
    for (const fit::DataMessage *message : file.dataMessages()) {
        const std::string where = name + ", message " + std::string(message->name());
        std::vector<uint8_t> filled;
        for (const fit::Field &f : message->fields())
            if (f.size() != 0)
                filled.push_back(f.id());
        std::vector<uint8_t> visited;
        message->forEachFieldNumber([&](uint8_t number) { visited.push_back(number); });
        EXPECT_EQ(visited, filled) << where;
        for (const fit::Field &f : message->fields()) {
            const auto byNumber = message->getField(f.id());
            ASSERT_TRUE(byNumber) << where;
            const std::vector<fit::FieldValue> expected =
                byNumber->size() != 0 ? byNumber->getValues() : std::vector<fit::FieldValue>{};
            const std::vector<fit::FieldValue> inPlace = message->getValues(f.id());
            EXPECT_TRUE(sameValues(inPlace, expected)) << where << ", field " << int(f.id());
            std::vector<fit::FieldValue> appended{fit::FieldValue(int64_t(7))};
            message->appendValues(f.id(), appended);
            appended.erase(appended.begin());
            EXPECT_TRUE(sameValues(appended, expected)) << where << ", field " << int(f.id());
            compared += expected.size();
            // The typed getters give what the message's value of the field gives.
            const std::optional<fit::FieldValue> value = message->value(f.id());
            const std::optional<double> real = value ? fit::toDouble(*value) : std::nullopt;
            const std::optional<double> gotReal = message->getReal(f.id());
            EXPECT_EQ(gotReal.has_value(), real.has_value()) << where << ", field " << int(f.id());
            if (gotReal && real)
                EXPECT_EQ(std::bit_cast<uint64_t>(*gotReal), std::bit_cast<uint64_t>(*real))
                    << where << ", field " << int(f.id());
            EXPECT_EQ(message->getInteger(f.id()), value ? roundedInteger(*value) : std::nullopt)
                << where << ", field " << int(f.id());
        }
        const auto ms = message->getTimestamp(253);
        const std::optional<uint32_t> seconds =
            ms ? std::optional<uint32_t>(uint32_t(*ms / 1000 - fit::kFitEpochSeconds)) : std::nullopt;
        EXPECT_EQ(message->timestampSeconds(), seconds) << where;
    }
}

TEST(DataMessageValues, InPlaceReadsGiveWhatFieldObjectsGiveOnEveryFixture)
{
    const std::vector<NamedFile> files = fixtureFiles();
    ASSERT_GE(files.size(), 12u);
    size_t decoded = 0;
    size_t compared = 0;
    for (const NamedFile &f : files) {
        const auto file = fit::FitFile::fromBytes(f.bytes);
        if (!file)
            continue; // the file with a broken CRC
        ++decoded;
        expectInPlaceReadsMatchFields(file.value(), f.name, compared);
    }
    // All but the file with a broken CRC, the cut one and the one of an unknown base type.
    EXPECT_GE(decoded, files.size() - 3);
    EXPECT_GT(compared, 10000u);
}

TEST(DataMessageValues, InPlaceReadsGiveWhatFieldObjectsGiveOnChangedBytes)
{
    size_t decoded = 0;
    size_t compared = 0;
    for (const NamedFile &f : fixtureFiles()) {
        for (uint32_t seed = 0; seed < 5; ++seed) {
            const auto file = fit::FitFile::fromBytes(mutated(f.bytes, seed));
            if (!file)
                continue;
            ++decoded;
            expectInPlaceReadsMatchFields(file.value(), f.name + " changed by " + std::to_string(seed),
                                          compared);
        }
    }
    EXPECT_GT(decoded, 20u);
    EXPECT_GT(compared, 50000u);
}

// Messages of random contents in both byte orders: a message the profile does not know with a
// field of every base type (several values each, a text among them), and a record message whose
// fields are signed, scaled, offset, a date_time and arrays, of one, two and four bytes each.
TEST(DataMessageValues, InPlaceReadsGiveWhatFieldObjectsGiveForEveryBaseTypeAndByteOrder)
{
    const std::vector<fittest::Def> generic{
        {0, 3, 0x00},   {1, 3, 0x01},  {2, 3, 0x02},   {3, 6, 0x83},   {4, 6, 0x84},   {5, 12, 0x85},
        {6, 12, 0x86},  {7, 10, 0x07}, {8, 12, 0x88},  {9, 24, 0x89},  {10, 3, 0x0A},  {11, 6, 0x8B},
        {12, 12, 0x8C}, {13, 3, 0x0D}, {14, 24, 0x8E}, {15, 24, 0x8F}, {16, 24, 0x90}, {253, 4, 0x86}};
    const std::vector<fittest::Def> record{{253, 4, 0x86}, {0, 8, 0x85}, {1, 4, 0x85}, {2, 4, 0x84},
                                           {13, 3, 0x01},  {3, 2, 0x02}, {5, 8, 0x86}, {6, 2, 0x84},
                                           {7, 2, 0x84},   {4, 1, 0x02}, {9, 2, 0x83}, {12, 1, 0x02},
                                           {29, 4, 0x86},  {32, 2, 0x83}};
    const auto definitionOf = [](uint8_t local, uint16_t global, const std::vector<fittest::Def> &fields,
                                 bool bigEndian) {
        fittest::Bytes out{uint8_t(0x40 | local), 0, uint8_t(bigEndian ? 1 : 0)};
        if (bigEndian)
            fittest::append(out, {uint8_t(global >> 8), uint8_t(global)});
        else
            fittest::append(out, {uint8_t(global), uint8_t(global >> 8)});
        out.push_back(uint8_t(fields.size()));
        for (const fittest::Def &d : fields)
            fittest::append(out, {d.number, d.size, d.type});
        return out;
    };
    const auto contentSize = [](const std::vector<fittest::Def> &fields) {
        size_t size = 0;
        for (const fittest::Def &d : fields)
            size += d.size;
        return size;
    };
    uint32_t state = 12345;
    const auto randomByte = [&state] {
        state = state * 1664525u + 1013904223u;
        // Often the patterns of invalid values and of signs, else anything.
        switch ((state >> 28) % 4) {
        case 0:
            return uint8_t(0xFF);
        case 1:
            return uint8_t(0x80 | (state >> 20));
        default:
            return uint8_t(state >> 16);
        }
    };
    size_t compared = 0;
    for (const bool bigEndian : {false, true}) {
        fittest::Bytes records = fittest::concat(
            {definitionOf(0, 65280, generic, bigEndian), definitionOf(1, 20, record, bigEndian)});
        for (int m = 0; m < 300; ++m) {
            const bool isRecord = m % 2 == 1;
            records.push_back(uint8_t(isRecord ? 1 : 0));
            for (size_t i = 0; i < contentSize(isRecord ? record : generic); ++i)
                records.push_back(randomByte());
        }
        const auto file = fit::FitFile::fromBytes(fittest::file(records));
        ASSERT_TRUE(file) << file.error().message;
        expectInPlaceReadsMatchFields(file.value(), bigEndian ? "big-endian" : "little-endian", compared);
    }
    EXPECT_GT(compared, 10000u);
}

} // namespace
