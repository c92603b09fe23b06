/*
 * Checks the decoding of whole FIT files, from the header through definition and data records to
 * the trailing CRC. Tests put records together with the byte builders, wrap them in a header and a
 * matching CRC, decode them, and then inspect the records or the error. Where a test damages bytes
 * ahead of the CRC it usually recomputes the CRC, so that the damage itself is what the decoder
 * meets. Definitions and data records both count in the record list, so a single definition with
 * one data record has its message at index 1. Later tests cover developer fields, chained files
 * and reading through a visitor.
 */
#include "training/fit/codec/fit_file.h"
#include "training/fit/codec/messages/file_id_message.h"
#include "training/fit/codec/messages/record_message.h"
#include "training/fit/fit_bytes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace fittest;

// file_id with type (enum) and manufacturer (uint16) under local id 0, one data record.
Bytes fileIdRecords(uint8_t type = 4, uint16_t manufacturer = 1)
{
    // The definition takes 12 bytes and the data record 4, so wrapped with a 12-byte header and
    // the CRC they make a 30-byte file. The manufacturer is written low byte first to match the
    // little-endian definition.
    return concat({definition(0, 0, {{0, 1, 0x00}, {1, 2, 0x84}}),
                   {0x00, type, uint8_t(manufacturer), uint8_t(manufacturer >> 8)}});
}

// For input that should decode. A failure is recorded with its message and an empty file is
// returned, so a test that indexes records should assert their count first.
fit::FitFile decode(const Bytes &bytes)
{
    auto file = fit::FitFile::fromBytes(bytes);
    EXPECT_TRUE(file) << file.error().message;
    return file ? std::move(file).value() : fit::FitFile{};
}

// For input that should fail. An unexpected success is recorded and gives an empty text, which
// then also misses the expected message.
std::string errorOf(const Bytes &bytes)
{
    auto file = fit::FitFile::fromBytes(bytes);
    EXPECT_FALSE(file);
    return file ? std::string() : file.error().message;
}

TEST(FitDecoder, EmptyFileHasNoRecords)
{
    const fit::FitFile file = decode(fittest::file({}));
    EXPECT_TRUE(file.records.empty());
    EXPECT_EQ(file.header.recordsLength, 0u);
    // A file without records still counts as one part.
    EXPECT_EQ(file.parts.size(), 1u);
    EXPECT_TRUE(file.warnings.empty());
}

TEST(FitDecoder, HeaderCrcIsNotCheckedButCountsInFileCrc)
{
    Bytes bytes = header(0, 14);
    bytes[12] ^= 0x55; // a wrong header CRC
    // The file CRC is computed after the header CRC was spoiled, so it matches and the header CRC
    // is the one thing wrong.
    const uint16_t crc = fit::crc16(bytes);
    append(bytes, {uint8_t(crc), uint8_t(crc >> 8)});
    const fit::FitFile file = decode(bytes);
    ASSERT_TRUE(file.header.crc);
    EXPECT_EQ(file.header.size, 14);
}

TEST(FitDecoder, OtherDataTypeOnlyWarns)
{
    Bytes bytes = header(0);
    // Changes the last letter of ".FIT". The CRC is recomputed below, so the single warning comes
    // from the data type alone.
    bytes[11] = 'X';
    const uint16_t crc = fit::crc16(bytes);
    append(bytes, {uint8_t(crc), uint8_t(crc >> 8)});
    const fit::FitFile file = decode(bytes);
    EXPECT_EQ(file.warnings.size(), 1u);
}

TEST(FitDecoder, ShortDataTypeNeedsFourteenByteHeader)
{
    // Both headers carry ".F" and two zero bytes as data type. The 12-byte header ends right there
    // and fails, while the 14-byte one has two CRC bytes after it and decodes with a warning.
    for (const int size : {12, 14}) {
        Bytes bytes = header(0, size);
        bytes[10] = 0;
        bytes[11] = 0;
        const uint16_t crc = fit::crc16(bytes);
        append(bytes, {uint8_t(crc), uint8_t(crc >> 8)});
        auto file = fit::FitFile::fromBytes(bytes);
        if (size == 12) {
            ASSERT_FALSE(file);
            EXPECT_EQ(file.error().kind, fit::ErrorKind::Range);
        } else {
            ASSERT_TRUE(file) << file.error().message;
            EXPECT_EQ(file->warnings.size(), 1u);
        }
    }
}

TEST(FitDecoder, BadHeaderSizeIsReported)
{
    // The first byte promises a 14-byte header but just 5 bytes exist, and the message quotes both
    // numbers.
    EXPECT_EQ(errorOf({14, 0x23, 0x70, 0x08, 0}), "Size 14 does not match bytes length: 5");
    // Twelve bytes are present here, so it is the declared size of 10 that is refused.
    auto tiny = fit::FitFile::fromBytes(Bytes{10, 0x23, 0x70, 0x08, 0, 0, 0, 0, '.', 'F', 'I', 'T'});
    ASSERT_FALSE(tiny);
    EXPECT_EQ(tiny.error().kind, fit::ErrorKind::Range);
    auto empty = fit::FitFile::fromBytes(Bytes{});
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().kind, fit::ErrorKind::Range);
}

TEST(FitDecoder, DataTypeThatIsNotTextIsAFormatError)
{
    Bytes bytes = header(0);
    // 0xC3 must be followed by a UTF-8 continuation byte and 0x28 is none. Text that cannot be
    // decoded is an error, unlike readable text that merely differs from ".FIT", which warns.
    bytes[9] = 0xC3;
    bytes[10] = 0x28;
    const uint16_t crc = fit::crc16(bytes);
    append(bytes, {uint8_t(crc), uint8_t(crc >> 8)});
    auto file = fit::FitFile::fromBytes(bytes);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().kind, fit::ErrorKind::Format);
}

// One header byte and the fields it splits into, checked in both directions so that reading and
// writing cannot drift apart.
struct HeaderByteCase {
    uint8_t byte;
    fit::RecordHeader header;
};
class RecordHeaderByte : public testing::TestWithParam<HeaderByteCase> {};

TEST_P(RecordHeaderByte, ReadsAndWritesTheSameByte)
{
    const HeaderByteCase &c = GetParam();
    EXPECT_EQ(fit::RecordHeader::fromByte(c.byte), c.header);
    EXPECT_EQ(c.header.toByte(), c.byte);
}

// Normal headers use 0x40 for a definition, 0x20 for developer fields and the low four bits for
// the local id. With 0x80 set the layout changes: bits 5 and 6 are the local id and the low five
// bits a time offset, so 0xA5 (1 01 00101) is local id 1 with offset 5.
INSTANTIATE_TEST_SUITE_P(Bytes, RecordHeaderByte,
                         testing::Values(HeaderByteCase{0x40, {0, true, false, false, 0}},
                                         HeaderByteCase{0x6F, {15, true, true, false, 0}},
                                         HeaderByteCase{0x03, {3, false, false, false, 0}},
                                         HeaderByteCase{0xA5, {1, false, false, true, 5}},
                                         HeaderByteCase{0xFF, {3, false, false, true, 31}}));

TEST(FitDecoder, CrcMismatchFailsEvenWithWellFormedRecords)
{
    Bytes bytes = fittest::file(fileIdRecords());
    // Flips one bit of the stored CRC and leaves the records intact. The error offset is where the
    // two CRC bytes begin.
    bytes.back() ^= 0x01;
    auto file = fit::FitFile::fromBytes(bytes);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().kind, fit::ErrorKind::State);
    EXPECT_NE(file.error().message.find("CRC mismatch"), std::string::npos);
    EXPECT_EQ(file.error().offset, bytes.size() - 2);
}

TEST(FitDecoder, TruncatedFileIsARangeError)
{
    const Bytes whole = fittest::file(fileIdRecords());
    // Cuts from the bare header up to one byte short of the whole file. Each length must report
    // missing bytes, not a CRC mismatch, so callers can tell a short file from a corrupt one.
    for (size_t cut = 12; cut < whole.size(); ++cut) {
        auto file = fit::FitFile::fromBytes(std::span(whole.data(), cut));
        ASSERT_FALSE(file) << cut;
        EXPECT_EQ(file.error().kind, fit::ErrorKind::Range) << cut << ": " << file.error().message;
    }
}

// Cut anywhere after the header: marked as cut short, at the start of the first record that is
// not whole. A file as long as its header says whose record claims more bytes than the records
// hold is cut there too (a device that stopped inside its last record, then wrote the CRC): the
// records before it are whole.
TEST(FitDecoder, ACutFileIsMarkedTruncatedAtItsFirstIncompleteRecord)
{
    const Bytes whole = fittest::file(fileIdRecords());
    for (size_t cut = 13; cut < whole.size(); ++cut) {
        auto file = fit::FitFile::fromBytes(std::span(whole.data(), cut));
        ASSERT_FALSE(file) << cut;
        EXPECT_TRUE(file.error().truncated) << cut << ": " << file.error().message;
        EXPECT_LE(file.error().offset, cut);
    }
    Bytes damaged = whole;
    // Byte 5 of a definition is its field count. Nine fields need 6 + 9 * 3 = 33 bytes, but the
    // records hold 16. The CRC is not recomputed, so this also shows that the shortage is reported
    // ahead of a mismatch.
    damaged[12 + 5] = 9; // the definition now names nine fields, more than the file holds
    auto file = fit::FitFile::fromBytes(damaged);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().kind, fit::ErrorKind::Range);
    EXPECT_TRUE(file.error().truncated) << file.error().message;
    EXPECT_EQ(file.error().offset, 12u); // nothing before it is whole
}

TEST(FitDecoder, UnknownBaseTypesFailUnlessReadAsBytes)
{
    // A file_id definition whose manufacturer field (1) has the code 0x55, which no base type has.
    Bytes records = concat({definition(0, 0, {{0, 1, 0x00}, {1, 2, 0x55}}), {0x00, 4, 0x01, 0x00}});
    const Bytes bytes = fittest::file(records);
    auto strict = fit::FitFile::fromBytes(bytes);
    ASSERT_FALSE(strict);
    EXPECT_NE(strict.error().message.find("Not a valid base type"), std::string::npos);
    std::vector<fit::FitRecord> seen;
    // The visitor gets the definition first and then the data record, and copies both because the
    // record it is handed is reused.
    auto lenient = fit::FitFile::decode(Bytes(bytes), [&](const fit::FitRecord &r) { seen.push_back(r); },
                                        {.unknownTypesAsBytes = true});
    ASSERT_TRUE(lenient) << lenient.error().message;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].definition->unknownTypeCount(), 1);
    // The lenient read succeeds but still leaves a warning about the unknown type.
    EXPECT_EQ(lenient->warnings.size(), 1u);
    const auto id = seen[1].message.as<fit::FileIdMessage>();
    ASSERT_TRUE(id);
    EXPECT_EQ(id->type(), 4);
    EXPECT_EQ(id->manufacturer(), 1); // a profile field reads with its profile type
}

TEST(FitDecoder, DataRecordBeforeAnyDefinitionFails)
{
    // 0x03 is a data header for local id 3. With no definition read yet there is nothing to fall
    // back on, unlike the next test.
    EXPECT_EQ(errorOf(fittest::file({0x03, 0x04})), "DefinitionMessage not defined for localId: 3");
}

TEST(FitDecoder, UndefinedLocalIdUsesFirstDefinition)
{
    // Header 0x05 names a local id that was not defined, so the record is read with the file_id
    // definition of local id 0: type 5, manufacturer 0x000F = 15. The record header keeps the id 5
    // it was written with.
    const fit::FitFile file = decode(fittest::file(concat({fileIdRecords(), {0x05, 5, 0x0F, 0x00}})));
    ASSERT_EQ(file.records.size(), 3u);
    const auto id = file.records[2].message.as<fit::FileIdMessage>();
    ASSERT_TRUE(id);
    EXPECT_EQ(id->type(), 5);
    EXPECT_EQ(id->manufacturer(), 15);
    EXPECT_EQ(file.records[2].header.localId, 5);
}

TEST(FitDecoder, CompressedTimestampHeaderIsDataRecordWithOffset)
{
    // record (20) with timestamp and heart rate under local 1; then a compressed header 0xA5.
    const uint32_t ts = 1000000000; // ends in ...0 mod 32? 1000000000 % 32 == 0
    // Local id 1 is redefined without a timestamp before the compressed record, so the last full
    // timestamp has to outlive the definition it came with. The offset replaces its low five bits:
    // 1000000000 - 0 + 5.
    const Bytes records =
        concat({definition(1, 20, {{253, 4, 0x86}, {3, 1, 0x02}}),
                {0x01, uint8_t(ts), uint8_t(ts >> 8), uint8_t(ts >> 16), uint8_t(ts >> 24), 120},
                definition(1, 20, {{3, 1, 0x02}}),
                {0xA5, 130}});
    const fit::FitFile file = decode(fittest::file(records));
    ASSERT_EQ(file.records.size(), 4u);
    const fit::FitRecord &r = file.records[3];
    EXPECT_TRUE(r.header.isTimeCompressed);
    EXPECT_EQ(r.header.localId, 1);
    EXPECT_EQ(r.header.timeOffsetSeconds, 5);
    const auto record = r.message.as<fit::RecordMessage>();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->heartRate(), 130);
    // Field 253 is still listed, since the profile has it, but without a value. The time is
    // available through timestamp() instead.
    EXPECT_FALSE(record->getField(253)->getValue()); // the message holds only its definition's fields
    EXPECT_EQ(record->timestamp(), (int64_t(ts - ts % 32 + 5) + 631065600) * 1000);
}

TEST(FitDecoder, CompressedTimestampRollsOverPastThirtyTwoSeconds)
{
    // Header 0x82 carries offset 2, which is below the 30 in the low bits of the last timestamp,
    // so the time belongs to the next 32-second window: ts - 30 + 32 + 2 = ts + 4. Without the
    // rollover, time would run backwards by 28 seconds.
    const uint32_t ts = 1000000030; // low five bits 30
    const Bytes records = concat({definition(0, 20, {{253, 4, 0x86}}),
                                  {0x00, uint8_t(ts), uint8_t(ts >> 8), uint8_t(ts >> 16), uint8_t(ts >> 24)},
                                  definition(0, 20, {{3, 1, 0x02}}),
                                  {0x82, 99}});
    const fit::FitFile file = decode(fittest::file(records));
    const auto record = file.records[3].message.as<fit::RecordMessage>();
    EXPECT_EQ(record->timestamp(), (int64_t(ts) + 4 + 631065600) * 1000);
}

TEST(FitDecoder, BigEndianDefinitionReadsNumbersBigEndian)
{
    // The byte order covers the global number in the definition as well as the values. 0x01 0x2C
    // is 300 in big-endian; read the other way it would be 11265.
    const Bytes records = concat({definition(0, 20, {{7, 2, 0x84}}, true), {0x00, 0x01, 0x2C}});
    const fit::FitFile file = decode(fittest::file(records));
    EXPECT_EQ(file.records[0].definition->globalId(), 20);
    EXPECT_EQ(file.records[0].definition->endian(), fit::Endian::Big);
    EXPECT_EQ(file.records[1].message.as<fit::RecordMessage>()->power(), 300);
}

TEST(FitDecoder, FieldUnknownToProfileIsSkipped)
{
    // lap (19) field 27 is not in the profile; field 32 num_lengths follows it.
    const Bytes records =
        concat({definition(0, 19, {{27, 3, 0x0D}, {32, 2, 0x84}}), {0x00, 9, 9, 9, 0x10, 0x00}});
    const fit::FitFile file = decode(fittest::file(records));
    const fit::DataMessage &lap = file.records[1].message;
    EXPECT_EQ(lap.name(), "lap");
    // A profile message lists the profile's fields, whether or not the file defined them, so the
    // count is far above the two in this definition. The unknown field 27 is not added, yet its
    // three bytes must be skipped for num_lengths to read 0x0010 = 16.
    EXPECT_EQ(lap.fields().size(), 123u);
    EXPECT_FALSE(lap.getField(27));
    EXPECT_EQ(lap.getInteger(32), 16);
}

struct MisfitCase {
    const char *name;
    uint16_t global;
    Bytes records;  // one definition and one data record under local id 0
    uint8_t misfit; // the field that reads absent
    uint8_t next;   // a field after it that still reads
    int64_t nextValue;
};
class MisfitFieldSize : public testing::TestWithParam<MisfitCase> {};

// A field whose size holds no whole number of values of its type reads absent; the fields after
// it, the next records and the file CRC still decode.
TEST_P(MisfitFieldSize, ReadsAbsentAndTheRestDecodes)
{
    const MisfitCase &c = GetParam();
    // The appended file_id records show that the misfit did not shift the reader: a byte too many
    // or too few would spoil this second message.
    const Bytes records = concat({c.records, fileIdRecords(4, 263)});
    const fit::FitFile file = decode(fittest::file(records));
    ASSERT_EQ(file.dataMessages().size(), 2u);
    const fit::DataMessage &m = *file.dataMessages()[0];
    EXPECT_EQ(m.globalId(), c.global);
    EXPECT_FALSE(m.value(c.misfit));
    EXPECT_FALSE(m.getInteger(c.misfit));
    // A profile message may still list the misfit field, but then with size 0. The loop below
    // checks the same through fields().
    if (const auto field = m.getField(c.misfit))
        EXPECT_EQ(field->size(), 0);
    EXPECT_EQ(m.getInteger(c.next), c.nextValue);
    for (const fit::Field &f : m.fields())
        EXPECT_NE(f.id() == c.misfit && f.size() != 0, true) << "field " << int(f.id());
    EXPECT_EQ(file.dataMessages()[1]->getInteger(1), 263);
}

// The reader moves on by the size in the definition, not by the width of the type. In the first
// case it passes 1, 2, 3 and then reads 0x10 0x00 as 16; in the big-endian case it passes five
// bytes and reads 0x01 0x2C as 300.
INSTANTIATE_TEST_SUITE_P(
    Sizes, MisfitFieldSize,
    testing::Values(
        // lap num_lengths (uint16) given 3 bytes, then first_length_index (uint16).
        MisfitCase{"uint16_of_three_bytes", 19,
                   concat({definition(0, 19, {{32, 3, 0x84}, {35, 2, 0x84}}), {0x00, 1, 2, 3, 0x10, 0x00}}),
                   32, 35, 16},
        // record distance (uint32) given one byte, then heart_rate.
        MisfitCase{"uint32_of_one_byte", 20,
                   concat({definition(0, 20, {{5, 1, 0x86}, {3, 1, 0x02}}), {0x00, 7, 140}}), 5, 3, 140},
        // A big-endian record: speed (uint16) given 5 bytes between two fields that read.
        MisfitCase{"misaligned_big_endian", 20,
                   concat({definition(0, 20, {{3, 1, 0x02}, {6, 5, 0x84}, {7, 2, 0x84}}, true),
                           {0x00, 150, 1, 2, 3, 4, 5, 0x01, 0x2C}}),
                   6, 7, 300},
        // A message the profile lacks: the definition's own type counts.
        MisfitCase{"generic_message", 0xFF00,
                   concat({definition(0, 0xFF00, {{1, 3, 0x84}, {2, 1, 0x02}}), {0x00, 1, 2, 3, 42}}), 1, 2,
                   42}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FitDecoder, FieldOfSizeZeroFails)
{
    // Size 0 fails the whole file, whereas a nonzero size that does not fit the type just makes
    // the field absent.
    const Bytes records = concat({definition(0, 0, {{0, 0, 0x00}}), {0x00}});
    EXPECT_EQ(errorOf(fittest::file(records)), "Field type is empty");
}

TEST(FitDecoder, UnknownBaseTypeFails)
{
    // The definition alone is enough to fail under the default options; no data record has to use
    // the field.
    const Bytes records = definition(0, 0, {{0, 1, 0x42}});
    EXPECT_NE(errorOf(fittest::file(records)).find("Not a valid base type"), std::string::npos);
}

// Builds a field_description message: developer data index, field number and base type code. It
// uses local id 2 so that it does not replace the definitions that tests keep under local id 0.
Bytes fieldDescription(uint8_t index, uint8_t number, uint8_t type)
{
    return concat(
        {definition(2, 206, {{0, 1, 0x02}, {1, 1, 0x02}, {2, 1, 0x02}}), {0x02, index, number, type}});
}

TEST(FitDecoder, DeveloperFieldsComeFromFieldDescriptions)
{
    // Developer values follow the regular ones in a data record: 140 is the heart rate, then 0x2C
    // 0x01 is 300. The definition gives just number, size and index; the UInt16 type comes from
    // the description, which must therefore be read first.
    const Bytes records = concat({fieldDescription(0, 5, 0x84),
                                  definition(0, 20, {{3, 1, 0x02}}, false, {{5, 2, 0}}),
                                  {0x00, 140, 0x2C, 0x01}});
    const fit::FitFile file = decode(fittest::file(records));
    const fit::DataMessage &record = file.records[3].message;
    const auto dev = record.developerFields();
    ASSERT_EQ(dev.size(), 1u);
    // The description here has no name, and the field reports this text as its name.
    EXPECT_EQ(dev[0].field.name(), "field_description");
    EXPECT_EQ(dev[0].field.size(), 2);
    EXPECT_EQ(dev[0].field.type(), fit::BaseType::UInt16);
    EXPECT_EQ(dev[0].field.getValue(), fit::FieldValue(int64_t(300)));
    EXPECT_EQ(record.getInteger(3), 140);
}

TEST(FitDecoder, UndescribedDeveloperFieldFails)
{
    const Bytes records = concat({fieldDescription(0, 5, 0x84),
                                  definition(0, 20, {{3, 1, 0x02}}, false, {{6, 2, 0}}),
                                  {0x00, 140, 0x2C, 0x01}});
    // The message gives the developer data index first and then the field number.
    EXPECT_EQ(errorOf(fittest::file(records)),
              "Developer Field id: 0:6 is not defined for message record:20");
}

TEST(FitDecoder, DeveloperFieldDescriptionFailures)
{
    struct Case {
        const char *name;
        Bytes records;
        const char *error; // the start of the failure text
    };
    // In the first case no developer field uses the description, so its base type is checked even
    // when nothing refers to it. In the last case, a size that does not fit the type fails the
    // file, which is stricter than for regular fields.
    const Case cases[] = {
        {"unknown_base_type",
         concat({fieldDescription(0, 5, 0x42), definition(0, 20, {{3, 1, 0x02}}), {0x00, 140}}),
         "Not a valid base type"},
        {"developer_field_of_size_zero",
         concat({fieldDescription(0, 5, 0x84),
                 definition(0, 20, {{3, 1, 0x02}}, false, {{5, 0, 0}}),
                 {0x00, 140}}),
         "Developer Field field_description is empty"},
        {"other_developer_data_index",
         concat({fieldDescription(0, 5, 0x84),
                 definition(0, 20, {{3, 1, 0x02}}, false, {{5, 2, 1}}),
                 {0x00, 140, 0x2C, 0x01}}),
         "Developer Field id: 1:5 is not defined for message record:20"},
        {"developer_size_not_multiple_of_type",
         concat({fieldDescription(0, 5, 0x84),
                 definition(0, 20, {{3, 1, 0x02}}, false, {{5, 3, 0}}),
                 {0x00, 140, 1, 2, 3}}),
         "Size is not a multiple of type: size: 3, type: BaseType.UINT16"},
    };
    for (const Case &c : cases) {
        const std::string error = errorOf(fittest::file(c.records));
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error;
    }
}

TEST(FitDecoder, DeveloperFieldScaleOffsetAndLaterDescriptionReplacesEarlier)
{
    // Description (0, 5): UINT16 with scale 10 and offset 5; then (0, 5) again as UINT8 without scale.
    const Bytes scaled =
        concat({definition(2, 206, {{0, 1, 0x02}, {1, 1, 0x02}, {2, 1, 0x02}, {6, 1, 0x02}, {7, 1, 0x01}}),
                {0x02, 0, 5, 0x84, 10, 5}});
    // Both descriptions have the same index and number. Each record must keep the description in
    // force when it was defined, so the first message still reads with the scale after the
    // replacement has arrived.
    const Bytes records = concat({scaled,
                                  definition(0, 20, {{3, 1, 0x02}}, false, {{5, 2, 0}}),
                                  {0x00, 140, 0x2C, 0x01},
                                  fieldDescription(0, 5, 0x02),
                                  definition(0, 20, {{3, 1, 0x02}}, false, {{5, 1, 0}}),
                                  {0x00, 141, 7}});
    const fit::FitFile file = decode(fittest::file(records));
    ASSERT_EQ(file.records.size(), 8u);
    const auto first = file.records[3].message.getDeveloperField(0, 5);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->field.getValue(), fit::FieldValue(25.0)); // 300 / 10 - 5
    const auto second = file.records[7].message.getDeveloperField(0, 5);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->field.type(), fit::BaseType::UInt8);
    EXPECT_EQ(second->field.getValue(), fit::FieldValue(int64_t(7)));
}

TEST(FitDecoder, DeveloperFieldWithScaleZeroReadsAsUnscaled)
{
    // A description with scale 0 (and offset 5): dividing by it would give infinity.
    const Bytes records =
        concat({definition(2, 206, {{0, 1, 0x02}, {1, 1, 0x02}, {2, 1, 0x02}, {6, 1, 0x02}, {7, 1, 0x01}}),
                {0x02, 0, 5, 0x84, 0, 5},
                definition(0, 20, {{3, 1, 0x02}}, false, {{5, 2, 0}}),
                {0x00, 140, 0x2C, 0x01}});
    const fit::FitFile file = decode(fittest::file(records));
    const auto dev = file.records[3].message.getDeveloperField(0, 5);
    ASSERT_TRUE(dev);
    // A zero scale is dropped but the offset still applies, which is why the value is a real and
    // not the integer 300.
    EXPECT_FALSE(dev->field.scale());
    EXPECT_EQ(dev->field.getValue(), fit::FieldValue(295.0)); // 300 / 1 - 5
}

TEST(FitDecoder, DeveloperFlagWithoutDeveloperFieldsKeepsRecordsAligned)
{
    // The count byte is present (0) although no developer field follows.
    Bytes def = definition(0, 0, {{0, 1, 0x00}});
    // Sets the developer flag by hand, because the builder sets it only when developer fields are
    // given. If the count byte were left unread, its 0 would pass for a data record header and
    // shift what follows.
    def[0] |= 0x20;
    def.push_back(0);
    const fit::FitFile file = decode(fittest::file(concat({def, {0x00, 4}})));
    ASSERT_EQ(file.records.size(), 2u);
    EXPECT_EQ(file.records[1].message.as<fit::FileIdMessage>()->type(), 4);
}

TEST(FitDecoder, UnknownGlobalNumberGivesGenericMessage)
{
    // Neither number is in the profile. Unlike a profile message, a generic one lists just the
    // fields of its definition, with the types given there and no scale.
    for (const uint16_t global : {uint16_t(13), uint16_t(65280)}) {
        const Bytes records =
            concat({definition(0, global, {{1, 2, 0x84}, {2, 1, 0x02}}), {0x00, 0x10, 0x00, 7}});
        const fit::FitFile file = decode(fittest::file(records));
        const fit::DataMessage &m = file.records[1].message;
        EXPECT_EQ(m.name(), "generic");
        EXPECT_EQ(m.className(), "GenericMessage");
        EXPECT_EQ(m.globalId(), global);
        const auto fields = m.fields();
        ASSERT_EQ(fields.size(), 2u);
        EXPECT_EQ(fields[0].name(), "field");
        EXPECT_EQ(fields[0].type(), fit::BaseType::UInt16);
        EXPECT_EQ(fields[0].size(), 2);
        EXPECT_FALSE(fields[0].scale());
        EXPECT_EQ(m.getInteger(1), 16);
        EXPECT_EQ(m.getInteger(2), 7);
    }
}

// A decode's visitor reuses one record for all: each data record it sees carries no definition,
// whatever record came before, as in the records a decoded file keeps.
TEST(FitDecoder, AVisitSeesEachRecordAsTheFileKeepsIt)
{
    // Five records in the order definition, data, data, definition, data. The third has
    // manufacturer 0x07 0x01 = 263. Data records that follow a definition are where a leftover
    // definition pointer would show.
    const Bytes bytes =
        fittest::file(concat({fileIdRecords(4, 1), {0x00, 5, 0x07, 0x01}, fileIdRecords(6, 263)}));
    const fit::FitFile kept = decode(bytes);
    // Each record is copied out, since a reference would point at the one record the visitor
    // reuses.
    std::vector<fit::FitRecord> seen;
    auto visited = fit::FitFile::decode(Bytes(bytes), [&](const fit::FitRecord &r) { seen.push_back(r); });
    ASSERT_TRUE(visited) << visited.error().message;
    ASSERT_EQ(seen.size(), kept.records.size());
    ASSERT_EQ(seen.size(), 5u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].header, kept.records[i].header) << i;
        EXPECT_EQ(seen[i].definition != nullptr, seen[i].isDefinition()) << i;
        EXPECT_EQ(kept.records[i].definition != nullptr, kept.records[i].isDefinition()) << i;
        EXPECT_EQ(seen[i].message.getInteger(1), kept.records[i].message.getInteger(1)) << i;
    }
    EXPECT_EQ(seen[4].message.getInteger(1), 263);
}

TEST(FitDecoder, ChainedFilesAreReadWhole)
{
    const Bytes first = fittest::file(fileIdRecords(4, 1));
    // The second part has a 14-byte header, so writing the file back must keep each part's own
    // header size to give the same bytes.
    const Bytes second = fittest::file(fileIdRecords(5, 263), 14);
    const fit::FitFile file = decode(concat({first, second}));
    ASSERT_EQ(file.parts.size(), 2u);
    ASSERT_EQ(file.records.size(), 4u);
    // An index into the record list shared by all parts: the first part supplied records 0 and 1.
    EXPECT_EQ(file.parts[1].firstRecord, 2u);
    EXPECT_EQ(file.records[3].message.as<fit::FileIdMessage>()->manufacturer(), 263);
    const auto again = file.toBytes();
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_EQ(again.value(), concat({first, second}));
}

TEST(FitDecoder, BrokenChainedPartFailsTheFile)
{
    Bytes second = fittest::file(fileIdRecords(5, 263));
    // Only the second part's CRC is spoiled, yet the whole decode fails and the good first part is
    // not returned.
    second.back() ^= 0xFF;
    auto file = fit::FitFile::fromBytes(concat({fittest::file(fileIdRecords()), second}));
    ASSERT_FALSE(file);
    EXPECT_NE(file.error().message.find("CRC mismatch"), std::string::npos);
}

TEST(FitDecoder, PaddingAfterTheFileIsIgnored)
{
    // The seven zero bytes add neither a part nor an error, although a chained file could start at
    // the same place.
    const fit::FitFile file = decode(concat({fittest::file(fileIdRecords()), Bytes(7, 0)}));
    EXPECT_EQ(file.parts.size(), 1u);
    EXPECT_EQ(file.records.size(), 2u);
}

} // namespace

// A float field whose value no int64 holds has no integer value; its real value stays readable.
TEST(FitDecoder, IntegerOfANonFiniteOrHugeRealIsAbsent)
{
    struct Case {
        const char *name;
        Bytes bits; // little-endian float32
        bool finite;
    };
    // This NaN differs from the all-ones pattern that marks an absent float, so the real value is
    // still returned. The last entry is the largest float32: finite, but far above the int64 limit
    // of about 9.2e18.
    const Case cases[] = {{"nan", {0x00, 0x00, 0xC0, 0x7F}, false},
                          {"infinity", {0x00, 0x00, 0x80, 0x7F}, false},
                          {"minus_infinity", {0x00, 0x00, 0x80, 0xFF}, false},
                          {"huge", {0xFF, 0xFF, 0x7F, 0x7F}, true}}; // 3.4e38
    for (const Case &c : cases) {
        // session (18) total_grit (181) is a float32.
        const fit::DataMessage m = decodeOne(18, {{181, 4, 0x88}}, c.bits);
        EXPECT_FALSE(m.getInteger(181)) << c.name;
        ASSERT_TRUE(m.getReal(181)) << c.name;
        EXPECT_EQ(std::isfinite(*m.getReal(181)), c.finite) << c.name;
    }
    // The bits 0x41200000 are 10.0, which shows that a real within range does give an integer.
    EXPECT_EQ(decodeOne(18, {{181, 4, 0x88}}, {0x00, 0x00, 0x20, 0x41}).getInteger(181), 10);
}
