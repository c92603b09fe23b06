/*
 * Runs the FIT reader over files assembled byte by byte and checks both what it decodes and how it
 * refuses. Most tests build records with Builder, wrap them with file(), parse them with
 * FitFile::fromBytes and inspect the records in file order, where definitions count as records
 * too. Expected failures go through errorOf, which turns a thrown FitError into its kind and text.
 * The cases run from the file header through record headers, definitions and developer fields to
 * repeated fields and limits on the record count.
 */
#include "fit_codec/fit_file.h"

#include "fit_codec/error.h"
#include "fit_codec/generic_message.h"
#include "fit_codec/profile/messages/generated/messages.h"
#include "packages/fit_codec/fit_bytes.h"

#include <gtest/gtest.h>

#include <string>

using namespace fitbytes;
using fit_codec::ErrorKind;
using fit_codec::FitError;
using fit_codec::FitFile;

namespace {

// Base type codes as they stand in the third byte of a field triple.
constexpr uint8_t kUInt8 = 0x02, kUInt16 = 0x84, kUInt32 = 0x86, kEnum = 0x00, kString = 0x07;

// A sleep_level definition (253 timestamp, 0 level) and one data record under local type 0.
Builder sleepLevelRecords(uint32_t fitTime = 1000, uint8_t level = 2)
{
    // The result is 18 bytes: a definition of 1 + 5 + 2 * 3 = 12 and a data record of 1 + 4 + 1 =
    // 6. Tests that cut or shorten the file depend on these sizes.
    Builder b;
    b.definition(0, 275, {{253, 4, kUInt32}, {0, 1, kEnum}});
    b.data(0x00, cat({le32(fitTime), {level}}));
    return b;
}

// Gives the kind of the FitError, or nullopt when the file reads well. message is written only on
// failure, and other exception types pass through to the test.
std::optional<ErrorKind> errorOf(const Bytes &bytes, std::string *message = nullptr)
{
    try {
        FitFile::fromBytes(bytes);
        return std::nullopt;
    } catch (const FitError &e) {
        if (message)
            *message = e.what();
        return e.kind();
    }
}

// error is the expected failure, or nullopt for a file that must read. notice tells whether
// exactly one line reaches the notice sink.
struct HeaderCase {
    const char *name;
    int headerSize;
    Bytes dataType;
    std::optional<ErrorKind> error;
    bool notice;
    std::optional<uint16_t> headerCrc; // expected presence only
};

class ReadsHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(ReadsHeader, ChecksSizeDataTypeAndCrc)
{
    const HeaderCase &c = GetParam();
    std::vector<std::string> notices;
    // The sink is shared by all of FitFile, and this one refers to a local vector, so it must be
    // replaced before the test returns.
    FitFile::setNoticeSink([&](const std::string &line) { notices.push_back(line); });
    const Bytes bytes = sleepLevelRecords().file(c.headerSize, c.dataType);
    EXPECT_EQ(errorOf(bytes), c.error);
    // Counted before the second read below, which would send the same notice again.
    const size_t printed = notices.size();
    if (!c.error) {
        const FitFile file = FitFile::fromBytes(bytes);
        EXPECT_EQ(file.header().crc.has_value(), c.headerCrc.has_value());
        EXPECT_EQ(file.records().size(), 2u);
    }
    EXPECT_EQ(printed, c.notice ? 1u : 0u);
    if (c.notice && !notices.empty())
        EXPECT_EQ(notices.front(), ".FIT not in header");
    FitFile::setNoticeSink([](const std::string &) {});
}

// A header CRC is expected for the 14-byte header but not for 12 or 16 bytes. A data type that is
// readable text other than .FIT gives a notice and the file still reads, whereas bytes that are
// not UTF-8 end in a Format error without a notice.
INSTANTIATE_TEST_SUITE_P(
    Headers, ReadsHeader,
    testing::Values(
        HeaderCase{"twelve_bytes", 12, {'.', 'F', 'I', 'T'}, std::nullopt, false, std::nullopt},
        HeaderCase{"fourteen_bytes_with_crc", 14, {'.', 'F', 'I', 'T'}, std::nullopt, false, 0},
        HeaderCase{
            "sixteen_bytes_records_at_12", 16, {'.', 'F', 'I', 'T'}, std::nullopt, false, std::nullopt},
        HeaderCase{"nul_data_type_prints", 14, {0, 0, 0, 0}, std::nullopt, true, 0},
        HeaderCase{"other_text_prints", 14, {'A', 'B', 'C', 'D'}, std::nullopt, true, 0},
        HeaderCase{"bad_utf8_fails", 14, {0xFF, 0xFE, 'I', 'T'}, ErrorKind::Format, false, 0},
        HeaderCase{"dot_f_without_bytes_12_13", 12, {'.', 'F', 0, 0}, ErrorKind::Range, false, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// The value is split by 100 and the minor part is printed without a leading zero, so 2105 becomes
// 21.5 and not 21.05, while 2160 becomes 21.60.
struct VersionCase {
    uint16_t value;
    const char *text;
};
class ProfileVersionText : public testing::TestWithParam<VersionCase> {};

TEST_P(ProfileVersionText, MajorDotMinorWithoutPadding)
{
    const FitFile file =
        FitFile::fromBytes(sleepLevelRecords().file(14, {'.', 'F', 'I', 'T'}, GetParam().value));
    EXPECT_EQ(file.header().profileVersion.text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Versions, ProfileVersionText,
                         testing::Values(VersionCase{2160, "21.60"}, VersionCase{2105, "21.5"},
                                         VersionCase{100, "1.0"}, VersionCase{0, "0.0"}));

TEST(FitFileHeader, LengthByteMustMatchBytes)
{
    const Bytes header = sleepLevelRecords().file(14);
    try {
        // Byte 0 still says 14 while the span holds 13 bytes, and the text must name both numbers.
        fit_codec::FitFileHeader::fromBytes(std::span<const uint8_t>(header.data(), 13));
        FAIL();
    } catch (const FitError &e) {
        EXPECT_EQ(std::string(e.what()), "Size 14 does not match bytes length: 13");
    }
}

TEST(FitFile, HeaderCrcIsStoredNotCompared)
{
    Bytes bytes = sleepLevelRecords().file(14);
    bytes[12] ^= 0xFF; // a wrong header CRC; the file CRC is recomputed below
    // Covers everything but the two CRC bytes themselves. Without this step the changed header
    // byte would fail the file CRC, and the test would say nothing about the header CRC.
    const uint16_t crc = fit_codec::crc16(std::span<const uint8_t>(bytes.data(), bytes.size() - 2));
    bytes[bytes.size() - 2] = uint8_t(crc);
    bytes[bytes.size() - 1] = uint8_t(crc >> 8);
    EXPECT_NO_THROW(FitFile::fromBytes(bytes));
}

TEST(FitFile, FileCrcMismatchFails)
{
    // The last argument spoils the file CRC alone; the records stay well formed, so the State
    // error comes from the comparison.
    EXPECT_EQ(errorOf(sleepLevelRecords().file(14, {'.', 'F', 'I', 'T'}, 2160, true)), ErrorKind::State);
}

TEST(FitFile, ZeroRecordsLengthReadsCrcAfterHeader)
{
    // The file is just 14 header bytes and 2 CRC bytes, so the CRC must be looked for directly
    // after the header.
    Builder empty;
    const FitFile file = FitFile::fromBytes(empty.file(14));
    EXPECT_TRUE(file.records().empty());
}

TEST(FitFile, TruncatedFileIsRangeError)
{
    Bytes bytes = sleepLevelRecords().file(14);
    // Removes the CRC and the last two bytes of the data record, while the header still announces
    // 18 bytes of records.
    bytes.resize(bytes.size() - 4);
    EXPECT_EQ(errorOf(bytes), ErrorKind::Range);
}

// The expected reading of one header byte; the three flags are independent of the local type.
struct RecordHeaderCase {
    uint8_t byte;
    int localId;
    bool definition;
    bool developer;
    bool compressed;
};
class ReadsRecordHeader : public testing::TestWithParam<RecordHeaderCase> {};

TEST_P(ReadsRecordHeader, DecodesBits)
{
    const RecordHeaderCase &c = GetParam();
    const uint8_t byte[] = {c.byte};
    const fit_codec::RecordHeader h = fit_codec::RecordHeader::fromBytes(byte);
    EXPECT_EQ(h.localId, c.localId);
    EXPECT_EQ(h.isDefinition, c.definition);
    EXPECT_EQ(h.hasDeveloperFields, c.developer);
    EXPECT_EQ(h.isTimeCompressed, c.compressed);
}

// In a normal header 0x40 marks a definition, 0x20 developer fields, and the low four bits are the
// local type: 0x6F is both flags with type 15. With 0x80 set the header is compressed and bits 5
// and 6 hold the type, so 0xA3 gives 1 and 0xFF gives 3. Those same bits must then not be taken
// for the definition and developer flags.
INSTANTIATE_TEST_SUITE_P(Bits, ReadsRecordHeader,
                         testing::Values(RecordHeaderCase{0x40, 0, true, false, false},
                                         RecordHeaderCase{0x6F, 15, true, true, false},
                                         RecordHeaderCase{0x05, 5, false, false, false},
                                         RecordHeaderCase{0x15, 5, false, false, false}, // bit 4 ignored
                                         RecordHeaderCase{0xA3, 1, false, false, true},
                                         RecordHeaderCase{0xFF, 3, false, false, true}));

TEST(FitFile, CompressedTimestampRecordUsesItsLocalTypeAndNoDerivedTime)
{
    Builder b;
    // No timestamp field is defined, so a time could come only from the offset in the header. The
    // reader does not apply it: timestamp stays empty, yet fields() still lists two fields.
    b.definition(1, 275, {{0, 1, kEnum}});
    b.data(0xA3, {3}); // compressed header, local type 1, time offset 3
    const FitFile file = FitFile::fromBytes(b.file());
    ASSERT_EQ(file.records().size(), 2u);
    const auto *level = dynamic_cast<const fit_codec::SleepLevelMessage *>(file.records()[1].message.get());
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(file.records()[1].header.isTimeCompressed);
    EXPECT_EQ(level->sleepLevel(), 3);
    EXPECT_EQ(level->timestamp(), std::nullopt);
    EXPECT_EQ(level->fields().size(), 2u);
}

TEST(FitFile, UndefinedLocalTypeUsesEarliestDefinition)
{
    Builder b;
    b.definition(0, 275, {{0, 1, kEnum}});
    // A different message under type 2 makes the choice visible: if redefining type 0 moved it
    // behind type 2, the data record would become a MonitoringMessage and the cast below would
    // give null.
    b.definition(2, 55, {{27, 1, kUInt8}});
    b.definition(0, 275, {{0, 1, kEnum}}); // redefined: type 0 keeps its first place
    // Local type 5 has no definition. The record is the fourth in the file, index 3, after three
    // definitions.
    b.data(0x05, {1});
    const FitFile file = FitFile::fromBytes(b.file());
    EXPECT_NE(dynamic_cast<const fit_codec::SleepLevelMessage *>(file.records()[3].message.get()), nullptr);
}

TEST(FitFile, DataWithoutAnyDefinitionFails)
{
    Builder b;
    // With no definition at all there is nothing to fall back on, and the text names the local
    // type taken from the header byte.
    b.data(0x03, {1});
    std::string message;
    EXPECT_EQ(errorOf(b.file(), &message), ErrorKind::State);
    EXPECT_EQ(message, "DefinitionMessage not defined for localId: 3");
}

TEST(FitFile, UnknownBaseTypeFails)
{
    Builder b;
    // There is no data record, so the error must come from reading the definition itself.
    b.definition(0, 275, {{0, 1, 0x55}});
    std::string message;
    EXPECT_EQ(errorOf(b.file(), &message), ErrorKind::Argument);
    EXPECT_EQ(message, "Not a valid base type");
}

TEST(FitFile, DeveloperFlagWithZeroCountIsSixPlusThreeN)
{
    Builder b;
    // The flag adds a count byte even when the count is 0: five fixed bytes, 3 for the one field
    // and 1 for the count make 9. The record length adds its header byte and is 10.
    b.definition(0, 275, {{0, 1, kEnum}}, true, {});
    b.data(0x00, {2});
    const FitFile file = FitFile::fromBytes(b.file());
    EXPECT_EQ(file.records()[0].definition->size(), 6 + 3);
    EXPECT_EQ(file.records()[0].length, 1 + 9);
}

// A field_description (206) for developer field 0 of index 0: UINT16 "power", units "bpm".
Builder withDescription(bool withUnits)
{
    Builder b;
    // The body must follow this list in order and size: index 0, field number 0, the base type
    // code, then "power" with its NUL in 6 bytes. Units go last, 4 bytes for "bpm" and its NUL.
    std::vector<Triple> fields = {{0, 1, kUInt8}, {1, 1, kUInt8}, {2, 1, kUInt8}, {3, 6, kString}};
    Bytes body = cat({{0, 0, kUInt16}, {'p', 'o', 'w', 'e', 'r', 0}});
    if (withUnits) {
        fields.push_back({8, 4, kString});
        body = cat({body, {'b', 'p', 'm', 0}});
    }
    b.definition(0, 206, fields);
    b.data(0x00, body);
    return b;
}

TEST(FitFile, DeveloperFieldFromDescription)
{
    for (const bool units : {true, false}) {
        Builder b = withDescription(units);
        // The developer triple {0, 2, 0} is field 0, two bytes, index 0, matching the description.
        // Its bytes follow the normal fields in the body, so 1 is the level and 321 the developer
        // value.
        b.definition(1, 275, {{0, 1, kEnum}}, true, {{0, 2, 0}});
        b.data(0x01, cat({{1}, le16(321)}));
        const FitFile file = FitFile::fromBytes(b.file());
        const auto &message = *file.records().back().message;
        ASSERT_EQ(message.developerFields().size(), 1u);
        const fit_codec::DeveloperField &f = message.developerFields().front();
        EXPECT_EQ(f.name(), "power");
        // A description without units gives an empty text, not an error.
        EXPECT_EQ(f.units(), units ? "bpm" : "");
        EXPECT_EQ(fit_codec::valueAsInteger(f.getValue()), 321);
    }
}

TEST(FitFile, DeveloperFieldWithoutDescriptionFails)
{
    Builder b;
    // The triple is field 4, one byte, index 7. The message puts the index first, hence 7:4,
    // followed by the message name and its global number.
    b.definition(0, 275, {{0, 1, kEnum}}, true, {{4, 1, 7}});
    b.data(0x00, {1, 9});
    std::string message;
    EXPECT_EQ(errorOf(b.file(), &message), ErrorKind::State);
    EXPECT_EQ(message, "Developer Field id: 7:4 is not defined for message sleep_level:275");
}

TEST(FitFile, BigEndianDefinition)
{
    Builder b;
    b.definition(0, 55, {{253, 4, kUInt32}, {27, 1, kUInt8}, {1, 2, kUInt16}}, false, {}, true);
    // The data must be big-endian like the definition: 0, 0, 0, 10 is 10 seconds, or 10000 ms
    // after the base time, and 0x01, 0x02 is 0x0102. Read the other way round it would be 0x0201.
    b.data(0x00, {0, 0, 0, 10, 61, 0x01, 0x02});
    const FitFile file = FitFile::fromBytes(b.file());
    const auto *m = dynamic_cast<const fit_codec::MonitoringMessage *>(file.records()[1].message.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->timestamp(), 631065600000 + 10000);
    EXPECT_EQ(m->heartRate(), 61);
    EXPECT_EQ(fit_codec::valueAsInteger(m->getField(1)->getValue()), 0x0102);
}

// One field of a size its type cannot hold, or of size 0, reads absent and the rest decodes.
TEST(FitFile, OddOrZeroSizedFieldReadsAbsentRestDecodes)
{
    Builder b;
    // The body splits as 4 bytes of time, 3 for field 1, 1 for the heart rate and none for field
    // 19. The three bytes must still be stepped over, or 72 would not reach field 27.
    b.definition(0, 55, {{253, 4, kUInt32}, {1, 3, kUInt16}, {27, 1, kUInt8}, {19, 0, kUInt16}});
    b.data(0x00, cat({le32(5), {1, 2, 3}, {72}}));
    const FitFile file = FitFile::fromBytes(b.file());
    const auto *m = dynamic_cast<const fit_codec::MonitoringMessage *>(file.records()[1].message.get());
    ASSERT_NE(m, nullptr);
    // The field object exists but reports size 0, not the 3 bytes the definition gave it.
    EXPECT_EQ(m->getField(1)->size(), 0);
    EXPECT_EQ(m->getField(1)->getValue(), std::nullopt);
    EXPECT_EQ(m->getField(19)->size(), 0);
    EXPECT_EQ(m->heartRate(), 72);
    EXPECT_EQ(m->timestamp(), 631065600000 + 5000);
}

TEST(FitFile, UnknownFieldNumberIsSkippedBySize)
{
    Builder b;
    // Number 250 is not in the monitoring profile. Its three bytes are passed over so that 64
    // lands in field 27, and getField gives null for it.
    b.definition(0, 55, {{250, 3, kUInt8}, {27, 1, kUInt8}});
    b.data(0x00, {9, 9, 9, 64});
    const FitFile file = FitFile::fromBytes(b.file());
    const auto *m = dynamic_cast<const fit_codec::MonitoringMessage *>(file.records()[1].message.get());
    EXPECT_EQ(m->heartRate(), 64);
    EXPECT_EQ(m->getField(250), nullptr);
}

TEST(FitFile, UnknownGlobalNumbersGiveGenericMessages)
{
    for (const uint16_t global : {uint16_t(11), uint16_t(65280), uint16_t(65534)}) {
        Builder b;
        b.definition(0, global, {{0, 2, kUInt16}, {1, 2, kUInt16}});
        // Invalid raw values count in generic messages as well: 65535 is the UInt16 mark for
        // absent, while 1000 decodes.
        b.data(0x00, cat({le16(65535), le16(1000)}));
        const FitFile file = FitFile::fromBytes(b.file());
        const auto *g = dynamic_cast<const fit_codec::GenericMessage *>(file.records()[1].message.get());
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->name(), "generic");
        EXPECT_EQ(g->getField(0)->getValue(), std::nullopt);
        EXPECT_EQ(fit_codec::valueAsInteger(g->getField(1)->getValue()), 1000);
    }
}

// A profile message keeps one field per number: the first entry gives its size, a later entry of
// the same size refills it, one of another size is skipped.
TEST(FitFile, RepeatedProfileFieldKeepsFirstSizeAndLastBytesOfThatSize)
{
    Builder b;
    b.definition(0, 55,
                 {{27, 1, kUInt8}, {1, 2, kUInt16}, {27, 1, kUInt8}, {27, 2, kUInt16}, {19, 2, kUInt16}});
    // The first entry 27 fixes the size at 1 and reads 60, then the third entry replaces it with
    // 70. The two bytes of 80 do not fit that size but are still consumed, so 30 reaches field 19.
    b.data(0x00, cat({{60}, le16(500), {70}, le16(80), le16(30)}));
    const FitFile file = FitFile::fromBytes(b.file());
    const auto *m = dynamic_cast<const fit_codec::MonitoringMessage *>(file.records()[1].message.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->heartRate(), 70);
    EXPECT_EQ(m->getField(27)->size(), 1);
    EXPECT_EQ(fit_codec::valueAsInteger(m->getField(1)->getValue()), 500);
    EXPECT_EQ(fit_codec::valueAsInteger(m->getField(19)->getValue()), 30);
    // Counts how often field 27 is listed; a repeated entry must not add a second object.
    int listed = 0;
    for (const fit_codec::Field *f : m->fields())
        listed += f->id() == 27 && f->size() == 1;
    EXPECT_EQ(listed, 1);
}

// A generic message keeps every entry; a number asked for gives its first entry, also one that
// was given no bytes it can hold.
TEST(FitFile, GenericMessageKeepsRepeatedEntriesAndGivesTheFirst)
{
    Builder b;
    b.definition(0, 11, {{0, 2, kUInt16}, {0, 2, kUInt16}, {1, 3, kUInt16}, {1, 1, kUInt8}, {2, 4, kUInt16}});
    // Entry by entry: 7, 8, three bytes that hold no whole value, 9, and a pair of 10 and 65535.
    // The last entry shows that getValidValues leaves out the invalid 65535 while getValues keeps
    // its place.
    b.data(0x00, cat({le16(7), le16(8), {1, 2, 3}, {9}, le16(10), le16(65535)}));
    const FitFile file = FitFile::fromBytes(b.file());
    const auto *g = dynamic_cast<const fit_codec::GenericMessage *>(file.records()[1].message.get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(fit_codec::valueAsInteger(g->getField(0)->getValue()), 7);
    EXPECT_EQ(g->getField(1)->size(), 0); // three bytes hold no whole uint16
    const std::vector<const fit_codec::Field *> fields = g->fields();
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fit_codec::valueAsInteger(fields[1]->getValue()), 8);
    EXPECT_EQ(fit_codec::valueAsInteger(fields[3]->getValue()), 9);
    ASSERT_EQ(fields[4]->values().size(), 2u);
    EXPECT_EQ(fit_codec::valueAsInteger(fields[4]->getValue()), 10);
    EXPECT_EQ(fields[4]->getValidValues().size(), 1u);
    EXPECT_EQ(fields[4]->getValues().size(), 2u);
}

// A record body shorter than its definition fails, whichever entry runs past its end.
TEST(DataMessage, ShortBodyIsRangeError)
{
    Builder b;
    b.definition(0, 55, {{27, 1, kUInt8}, {250, 2, kUInt16}});
    const Bytes bytes = b.records;
    // The definition is parsed from its body, so the record header byte in front is skipped, and
    // the developer flag it carried is passed as false.
    const auto definition = fit_codec::DefinitionMessage::fromBytes(std::span(bytes).subspan(1), false);
    // The definition needs 3 bytes. An empty body fails at field 27, and bodies of 1 and 2 bytes
    // fail at field 250, which is checked although its number is unknown to the profile.
    for (const Bytes &body : {Bytes{}, Bytes{61}, Bytes{61, 0}}) {
        try {
            fit_codec::DataMessage::fromBytes(definition, {}, body);
            ADD_FAILURE() << "a body of " << body.size() << " bytes was read";
        } catch (const FitError &e) {
            EXPECT_EQ(e.kind(), ErrorKind::Range);
            EXPECT_EQ(std::string(e.what()),
                      "RangeError: record body of " + std::to_string(body.size()) + " bytes is too short");
        }
    }
    const auto whole = fit_codec::DataMessage::fromBytes(definition, {}, Bytes{61, 0, 0});
    EXPECT_EQ(fit_codec::valueAsInteger(whole->getField(27)->getValue()), 61);
}

TEST(FitFile, RecordPastRecordsLengthEndsLoop)
{
    Builder b = sleepLevelRecords();
    // The header claims 16 of the 18 record bytes. The data record starts at byte 12, before that
    // end, so it is read whole to byte 18, and the CRC is taken from there.
    const Bytes bytes = b.file(14, {'.', 'F', 'I', 'T'}, 2160, false, int64_t(b.records.size()) - 2);
    EXPECT_EQ(FitFile::fromBytes(bytes).records().size(), 2u);
}

} // namespace

namespace {

TEST(FitFile, ZeroSizedDeveloperFieldReadsAbsentWithoutDescription)
{
    Builder b;
    // Field 4 of index 7 has no description, which is an error for a field with bytes. At size 0
    // there is nothing to decode, so the field is left out instead.
    b.definition(0, 275, {{0, 1, kEnum}}, true, {{4, 0, 7}});
    b.data(0x00, {1});
    const FitFile file = FitFile::fromBytes(b.file());
    EXPECT_TRUE(file.records().back().message->developerFields().empty());
}

} // namespace

namespace {

// Millions of one-byte records (a data record under a definition of no fields) cost the reader
// one kept record, not one each; a file of more small records than a wellness file ever holds
// ends in an error instead of growing the reader's memory with it.
TEST(ReadsManyRecords, KeepsOneEmptyRecordOfEachKind)
{
    Builder b;
    b.definition(0, 0, {{0, 1, kEnum}});   // file_id: type
    b.data(0x00, {32});
    b.definition(1, 55, {});               // monitoring without fields
    // With no fields defined, the single header byte is a complete data record, so this appends
    // two million records.
    b.records.insert(b.records.end(), 2'000'000, uint8_t(0x01));
    b.definition(2, 275, {});              // sleep_level without fields
    b.records.insert(b.records.end(), 10, uint8_t(0x02));
    const FitFile file = FitFile::fromBytes(b.file());
    EXPECT_EQ(file.records().size(), 6u);   // three definitions, file_id and one empty record of each kind
    EXPECT_EQ(file.messagesOf<fit_codec::MonitoringMessage>().size(), 1u);
    EXPECT_EQ(file.messagesOf<fit_codec::SleepLevelMessage>().size(), 1u);
}

TEST(ReadsManyRecords, RefusesMoreRecordsThanItKeeps)
{
    Builder b;
    b.definition(0, 55, {{3, 1, kUInt8}});   // monitoring: one byte of cycles each
    // Every record carries a byte, because empty ones would be folded together and not reach the
    // limit. With the definition the file holds one record more than maxRecords.
    for (size_t i = 0; i < FitFile::maxRecords; ++i)
        b.data(0x00, {uint8_t(i)});
    std::string message;
    EXPECT_EQ(errorOf(b.file(), &message), ErrorKind::Range);
    EXPECT_NE(message.find("more than 1000000 records"), std::string::npos) << message;
}

} // namespace
