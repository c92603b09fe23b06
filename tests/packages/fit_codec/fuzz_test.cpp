/*
 * Feeds cut and altered wellness files to the reader and the parsers, and compares two ways of
 * decoding the same message. The first two tests only ask that reading ends in a result or a
 * FitError. The last one reads each field number straight from the message and again through its
 * field objects, and requires equal values or equal errors. The sample files and the mutate
 * function come from the wellness helpers, and the random generators have fixed seeds, so a run
 * repeats the same sequence.
 */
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

// The reader either decodes or raises a FitError; it never crashes, and the parsers never raise.
void decodeAnything(const Bytes &bytes)
{
    // The parser calls stand outside the try, so a FitError that leaves one of them fails the
    // test. So does any other exception type from the reader.
    try {
        fit_codec::FitFile::fromBytes(bytes);
    } catch (const fit_codec::FitError &) {
    }
    (void)fit_codec::parseSleep(bytes);
    (void)fit_codec::parseDailyActivity(bytes);
}

TEST(WellnessReaderRobustness, TruncationsNeverCrash)
{
    // Damaged headers can cause many notices; an empty sink keeps them out of the test output.
    fit_codec::FitFile::setNoticeSink([](const std::string &) {});
    const Bytes file = sampleFile();
    // The whole file must parse first, or its shortened forms would be broken from the start and
    // prove little.
    ASSERT_TRUE(fit_codec::parseSleep(file));
    // Tries every proper prefix, from no bytes up to one byte short of the full file.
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
        // Works on a fresh copy, so changes do not pile up from round to round; even and odd
        // rounds use different files.
        Bytes bytes = files[round % 2];
        mutate(bytes, rng, round);
        decodeAnything(bytes);
    }
}

// What a read gave, or the error it raised.
template <typename T> std::string outcome(const std::function<std::optional<T>()> &read)
{
    // Turning value, none and error into text lets one comparison cover all three, so both ways
    // must also fail with the same message.
    try {
        const std::optional<T> v = read();
        if (!v)
            return "none";
        // Value is a variant, so the alternative it holds is visited and printed; other types go
        // to the stream directly.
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
    // Sub-fields are tried in order and the first match wins. One matching reference is enough; a
    // reference field that is missing, empty or without an integer value is passed over. Null
    // means the main field applies.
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
        // Definition records carry no message.
        if (!r.message)
            continue;
        const fit_codec::DataMessage &m = *r.message;
        // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not
        // end.
        for (int n = 0; n < 256; ++n) {
            const auto number = uint8_t(n);
            const fit_codec::Field *f = m.getField(number);
            const bool empty = f == nullptr || f->size() == 0;
            // Kept as a function so that decoding happens inside outcome, where an exception
            // becomes comparable text. Missing and zero-sized fields both count as none.
            const std::function<std::optional<Value>()> byField = [&]() -> std::optional<Value> {
                return empty ? std::nullopt : f->getValue(subFieldByFields(*f, m));
            };
            // The same read without choosing a sub-field, as the counterpart of plainValue and
            // plainInteger.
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
    // The unaltered files come first, so a plain disagreement shows up before any random change is
    // involved.
    for (const Bytes &file : files)
        expectValuesMatchFields(fit_codec::FitFile::fromBytes(file));
    const fit_codec::FitFile numbers = fit_codec::FitFile::fromBytes(files[2]);
    ASSERT_EQ(numbers.records().size(), 8u);
    ASSERT_TRUE(numbers.records()[4].message && numbers.records()[5].message);
    const fit_codec::DataMessage &negative = *numbers.records()[4].message;
    // Pins exact numbers as well: agreement between the two ways would not reveal an error they
    // share. Fields 0 to 3 all hold -2.
    for (const uint8_t n : {0, 1, 2, 3})
        EXPECT_EQ(negative.integerValue(n), -2) << int(n);
    EXPECT_EQ(negative.integerValue(4), 1);
    EXPECT_EQ(negative.integerValue(5), 0x80);
    EXPECT_EQ(negative.integerValue(6), 7);
    EXPECT_EQ(negative.integerValue(7), std::nullopt);
    // In the next record fields 0 to 7 must all read as none.
    for (uint8_t n = 0; n < 8; ++n)
        EXPECT_EQ(numbers.records()[5].message->value(n), std::nullopt) << int(n);
    std::mt19937 rng(20241217);
    int decoded = 0;
    // Stops at the first failing round, since each further file could repeat the same mismatch for
    // many fields.
    for (int round = 0; round < 3000 && !HasFailure(); ++round) {
        Bytes bytes = files[round % 3];
        mutate(bytes, rng, round);
        // Altered files that the reader refuses have no messages to compare and are skipped.
        try {
            const fit_codec::FitFile file = fit_codec::FitFile::fromBytes(bytes);
            expectValuesMatchFields(file);
            ++decoded;
        } catch (const fit_codec::FitError &) {
        }
    }
    // Guards against an empty test: if nearly all 3000 altered files were refused, the loop would
    // compare almost nothing and still pass.
    EXPECT_GT(decoded, 30);
}

} // namespace
