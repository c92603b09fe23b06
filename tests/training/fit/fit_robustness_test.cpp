/*
 * Checks a decoder against one generated activity file: read whole, cut short, and with random
 * bytes overwritten. The tests share a constant sample, so damage is done to copies and cuts are
 * spans of it. A helper walks the decoded fields, so that a file which parses also has its values
 * read. The random generators have fixed seeds, which makes a failing round repeat on the next
 * run.
 */
#include "training/fit/codec/crc.h"
#include "training/fit/codec/fit_file.h"
#include "training/fit/codec/messages/lap_message.h"
#include "training/fit/codec/messages/record_message.h"
#include "training/fit/codec/messages/session_message.h"
#include "training/fit/fit_sample_file.h"

#include <gtest/gtest.h>

#include <random>

namespace {

const std::vector<uint8_t> &sample()
{
    // Built on the first call and then kept, so the spans and iterators that the tests take from
    // it stay valid.
    static const std::vector<uint8_t> bytes = fittest::makeActivityFile(1200);
    return bytes;
}

// Reads every value of every message, as a consumer would, to reach all decoding paths.
size_t touchEverything(const fit::FitFile &file)
{
    size_t values = 0;
    for (const fit::FitRecord &r : file.records) {
        if (r.isDefinition())
            continue;
        for (const fit::Field &f : r.message.fields())
            values += f.getValues().size() + (r.message.value(f.id()) ? 1 : 0);
        for (const fit::DeveloperField &d : r.message.developerFields())
            values += d.field.getValues().size();
    }
    return values;
}

TEST(FitSampleFile, DecodesWithExpectedValues)
{
    auto file = fit::FitFile::fromBytes(sample());
    ASSERT_TRUE(file) << file.error().message;
    int records = 0;
    int laps = 0;
    std::optional<fit::SessionMessage> session;
    for (const fit::DataMessage *m : file->dataMessages()) {
        if (auto r = m->as<fit::RecordMessage>()) {
            if (records == 0) {
                EXPECT_EQ(r->timestamp(), 1700000000000);
                EXPECT_NEAR(*r->positionLat(), 46.0, 1e-6);
                // At second 0 the longitude is 7.5 + 0.01 * cos(0) = 7.51, while the sine terms of
                // latitude, altitude and speed vanish.
                EXPECT_NEAR(*r->positionLong(), 7.51, 1e-6);
                EXPECT_EQ(r->heartRate(), 120);
                EXPECT_EQ(r->power(), 180);
                EXPECT_NEAR(*r->altitude(), 420.0, 0.2);
                EXPECT_NEAR(*r->speed(), 3.2, 1e-3);
                const auto dev = r->developerFields();
                ASSERT_EQ(dev.size(), 1u);
                EXPECT_EQ(dev[0].field.getValue(), fit::FieldValue(int64_t(200)));
            }
            ++records;
        } else if (m->as<fit::LapMessage>()) {
            ++laps;
        } else if (auto s = m->as<fit::SessionMessage>()) {
            session = s;
        }
    }
    EXPECT_EQ(records, 1200);
    // The 1200 seconds give one lap closed at 900 and a shorter one closed by the end of the file.
    EXPECT_EQ(laps, 2);
    ASSERT_TRUE(session);
    EXPECT_DOUBLE_EQ(*session->totalElapsedTime(), 1200.0);
    EXPECT_EQ(session->sportProfileName(), "Run");
    EXPECT_GT(touchEverything(file.value()), 10000u);
    const auto again = file->toBytes();
    ASSERT_TRUE(again);
    // Encoding an untouched decoded file must give back the same bytes, not merely equal values.
    EXPECT_EQ(again.value(), sample());
}

TEST(FitRobustness, TruncationsNeverCrashAndFail)
{
    const std::vector<uint8_t> &bytes = sample();
    std::mt19937 random(7);
    for (int i = 0; i < 1500; ++i) {
        // The first 64 rounds try the lengths 0 to 63 in turn, which covers cuts inside the
        // header; the remainder keeps later cuts below the full size, so no round sees the whole
        // file.
        const size_t cut = i < 64 ? size_t(i) : random() % bytes.size();
        const auto file = fit::FitFile::fromBytes(std::span(bytes.data(), cut));
        EXPECT_FALSE(file) << cut;
    }
}

TEST(FitRobustness, MutationsNeverCrash)
{
    const std::vector<uint8_t> &original = sample();
    std::mt19937 random(11);
    int decoded = 0;
    for (int i = 0; i < 2500; ++i) {
        // Keeps the first 2000 to 5999 bytes, so the sample must be at least that long for the end
        // iterator to stay in range.
        std::vector<uint8_t> bytes(original.begin(), original.begin() + 2000 + random() % 4000);
        const int changes = 1 + int(random() % 8);
        for (int k = 0; k < changes; ++k)
            bytes[random() % bytes.size()] = uint8_t(random());
        // Fix the CRCs now and then so that mutated records reach the message decoding.
        if (i % 2 == 0) {
            // The data size leaves out 12 header bytes and 2 CRC bytes and is stored low byte
            // first: 5000 bytes give 4986, or 0x7A 0x13. Sizes stay below 6000, so the two upper
            // bytes are zero.
            bytes[4] = uint8_t(bytes.size() - 14);
            bytes[5] = uint8_t((bytes.size() - 14) >> 8);
            bytes[6] = bytes[7] = 0;
            bytes[0] = 12;
            const uint16_t crc = fit::crc16({bytes.data(), bytes.size() - 2});
            bytes[bytes.size() - 2] = uint8_t(crc);
            bytes[bytes.size() - 1] = uint8_t(crc >> 8);
        }
        const auto file = fit::FitFile::fromBytes(bytes);
        if (file) {
            ++decoded;
            touchEverything(file.value());
            (void)file->toBytes();
        } else {
            EXPECT_FALSE(file.error().message.empty());
        }
    }
    // Without one decoded file the loop would have tested rejection alone.
    EXPECT_GT(decoded, 0);
}

}  // namespace
