/*
 * Builds FIT messages through their setters, hands them to a `FitFileBuilder` and checks what
 * comes out: the records of the `FitFile`, its exact bytes, or the error that refuses them. `add`
 * takes messages in file order and returns a status, `build` lays them out as definition and data
 * records, and `toBytes` turns those into a file ending in its CRC. Several tests then decode the
 * bytes with `fromBytes` and compare values, while others pin the bytes by hand, which catches
 * mistakes that an encoder and a decoder could share. The tests share helper functions but no
 * state, so each can run alone.
 */
#include "training/fit/codec/crc.h"
#include "training/fit/codec/fit_file_builder.h"
#include "training/fit/codec/messages/file_id_message.h"
#include "training/fit/codec/messages/schedule_message.h"
#include "training/fit/codec/messages/workout_message.h"
#include "training/fit/codec/messages/workout_step_message.h"
#include "training/fit/profile/profile.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Bytes = std::vector<uint8_t>;

// The default serial number is wider than 32 bits on purpose, so that a test can see it cut down.
// The creation time is in Unix milliseconds; the FIT epoch lies 631065600 s after the Unix one, so
// 1631065600000 is stored as 1000000000 seconds.
fit::FileIdMessage fileId(int64_t serialNumber = 1700000000000)
{
    // The helpers that return a value use EXPECT, because gtest's ASSERT macros return without a
    // value and so compile only in void functions.
    fit::FileIdMessage id;
    EXPECT_TRUE(id.setType(5));
    EXPECT_TRUE(id.setManufacturer(1));
    EXPECT_TRUE(id.setProduct(0));
    EXPECT_TRUE(id.setSerialNumber(serialNumber));
    EXPECT_TRUE(id.setTimeCreated(1631065600000));
    return id;
}

fit::WorkoutStepMessage step(const std::string &name)
{
    fit::WorkoutStepMessage s;
    EXPECT_TRUE(s.setWorkoutStepName(name));
    return s;
}

// A failed encoding marks the test as failed but does not stop it: the caller gets an empty vector
// and carries on.
Bytes bytesOf(const fit::FitFileBuilder &builder)
{
    auto bytes = builder.build().toBytes();
    EXPECT_TRUE(bytes) << bytes.error().message;
    return bytes ? bytes.value() : Bytes{};
}

TEST(FitEncoder, HeaderBytesWithDefaults)
{
    fit::FitFileHeader header;
    header.recordsLength = 100;
    Bytes out;
    header.appendBytes(out);
    // Numbers of more than one byte are little-endian: 0x70, 0x08 is profile version 0x0870
    // (2160), and 0x64, 0, 0, 0 is the records length of 100. The first byte gives the header's
    // own size, 12, and the last four spell ".FIT".
    EXPECT_EQ(out, (Bytes{0x0C, 0x23, 0x70, 0x08, 0x64, 0x00, 0x00, 0x00, 0x2E, 0x46, 0x49, 0x54}));
}

TEST(FitEncoder, FileIdWritesOneDefinitionAndOneDataRecord)
{
    fit::FitFileBuilder builder;
    ASSERT_TRUE(builder.add(fileId()));
    const fit::FitFile file = builder.build();
    ASSERT_EQ(file.records.size(), 2u);
    EXPECT_EQ(file.records[0].header.toByte(), 0x40);
    Bytes definition;
    file.records[0].definition->appendBytes(definition);
    // Five bytes come first: a reserved zero, the byte order (0 is little-endian), the global
    // number in two bytes and the field count. Three bytes per field follow: number, size, base
    // type. With 5 fields that makes 5 + 3 * 5 = 20 bytes. The product name was not set, so it has
    // no entry.
    EXPECT_EQ(definition, (Bytes{0, 0, 0, 0, 5, 0, 1, 0x00, 1, 2, 0x84, 2, 2, 0x84, 3, 4, 0x8C, 4, 4, 0x86}));
    EXPECT_EQ(file.records[1].header.toByte(), 0x00);
    Bytes content;
    ASSERT_TRUE(file.records[1].message.appendBytes(content));
    // The sizes in the definition add up to the content: 1 + 2 + 2 + 4 + 4 = 13. The record's
    // header byte is not part of it.
    EXPECT_EQ(content.size(), 13u);
    // The serial number keeps its low 32 bits.
    const uint32_t low = uint32_t(1700000000000 & 0xFFFFFFFF);
    // The serial number starts after type, manufacturer and product, at 1 + 2 + 2 = 5. Its low
    // half is 0xCFE56800, so byte 5 holds 0x00 and byte 8 holds 0xCF.
    EXPECT_EQ(content[5], uint8_t(low));
    EXPECT_EQ(content[8], uint8_t(low >> 24));
    // The length counts both records with their one-byte headers, 35 bytes here, but neither the
    // file header nor the closing CRC.
    EXPECT_EQ(file.header.recordsLength, 1u + 20u + 1u + 13u);
}

TEST(FitEncoder, ShorterStringReusesDefinitionAndPads)
{
    fit::FitFileBuilder builder;
    ASSERT_TRUE(builder.add(step("Warm up!")));
    ASSERT_TRUE(builder.add(step("Intvl")));
    const fit::FitFile file = builder.build();
    ASSERT_EQ(file.records.size(), 3u);
    // Eight characters and the terminating zero make 9. "Intvl" needs 6, which fits, so the second
    // step shares this definition and the file has three records instead of four.
    EXPECT_EQ(file.records[0].definition->getFieldDefinition(0)->size, 9);
    Bytes second;
    ASSERT_TRUE(file.records[2].message.appendBytes(second));
    EXPECT_EQ(second, (Bytes{'I', 'n', 't', 'v', 'l', 0, 0, 0, 0}));
    // Padding does not become part of the text: reading stops at the first zero.
    EXPECT_EQ(file.records[2].message.as<fit::WorkoutStepMessage>()->getText(0), "Intvl");

    // In the other order the definition allows 6 bytes and "Warm up!" needs 9, so a second
    // definition is written. Definitions already laid out are not widened for later messages.
    fit::FitFileBuilder reversed;
    ASSERT_TRUE(reversed.add(step("Intvl")));
    ASSERT_TRUE(reversed.add(step("Warm up!")));
    EXPECT_EQ(reversed.build().records.size(), 4u);
}

TEST(FitEncoder, EachMessageTypeGetsItsOwnDefinitionUnderLocalZero)
{
    fit::FitFileBuilder builder;
    ASSERT_TRUE(builder.add(fileId()));
    fit::WorkoutMessage workout;
    ASSERT_TRUE(workout.setWorkoutName("Tempo"));
    ASSERT_TRUE(builder.add(workout));
    const fit::FitFile file = builder.build();
    ASSERT_EQ(file.records.size(), 4u);
    EXPECT_TRUE(file.records[2].isDefinition());
    // Local number 0 is used again for the second message type. A new definition replaces the
    // previous one under that number, so a data record is read by the nearest definition before
    // it, and the order of records matters.
    EXPECT_EQ(file.records[2].header.localId, 0);
    EXPECT_EQ(file.records[2].definition->globalId(), 26);
}

TEST(FitEncoder, ClearedFieldIsLeftOut)
{
    fit::WorkoutMessage workout;
    ASSERT_TRUE(workout.setSport(1));
    ASSERT_TRUE(workout.setWorkoutDescription("gone"));
    // Setting `std::nullopt` empties the field again. The definition must then list sport (field
    // 4) alone, with no zero-sized entry for the description.
    ASSERT_TRUE(workout.setWorkoutDescription(std::nullopt));
    fit::FitFileBuilder builder;
    ASSERT_TRUE(builder.add(workout));
    const auto &defs = builder.build().records[0].definition->fieldDefinitions();
    ASSERT_EQ(defs.size(), 1u);
    EXPECT_EQ(defs[0].number, 4);
}

TEST(FitEncoder, WrittenFileDecodesToTheSameValues)
{
    fit::FitFileBuilder builder;
    ASSERT_TRUE(builder.add(fileId(3456789012)));
    fit::WorkoutMessage workout;
    ASSERT_TRUE(workout.setWorkoutName("Intervals"));
    ASSERT_TRUE(workout.setSport(2));
    ASSERT_TRUE(workout.setNumValidSteps(2));
    ASSERT_TRUE(builder.add(workout));
    fit::WorkoutStepMessage first;
    ASSERT_TRUE(first.setMessageIndex(0));
    // Each type is set ahead of its value because it selects the sub-field, and so the scale, that
    // the value goes through: 600 is stored as 600000 and a speed of 3 as 3000. The raw values are
    // checked below.
    ASSERT_TRUE(first.setDurationType(0));
    ASSERT_TRUE(first.setDurationValue(600)); // seconds, through duration_time (scale 1000)
    ASSERT_TRUE(first.setTargetType(0));
    ASSERT_TRUE(first.setCustomTargetValueLow(3)); // m/s, through custom_target_speed_low
    ASSERT_TRUE(builder.add(first));
    fit::ScheduleMessage schedule;
    ASSERT_TRUE(schedule.setManufacturer(1));
    ASSERT_TRUE(schedule.setProduct(3906));
    ASSERT_TRUE(schedule.setTimeCreated(1631065600000));
    ASSERT_TRUE(schedule.setScheduledTime(12345));
    ASSERT_TRUE(builder.add(schedule));

    const Bytes bytes = bytesOf(builder);
    // The CRC covers the header and all records, that is everything but the last two bytes, which
    // store it with the low byte first.
    EXPECT_EQ(fit::crc16({bytes.data(), bytes.size() - 2}),
              uint16_t(bytes[bytes.size() - 2] | bytes.back() << 8));
    auto decoded = fit::FitFile::fromBytes(bytes);
    ASSERT_TRUE(decoded) << decoded.error().message;
    const auto messages = decoded->dataMessages();
    ASSERT_EQ(messages.size(), 4u);
    const auto id = messages[0]->as<fit::FileIdMessage>();
    EXPECT_EQ(id->type(), 5);
    EXPECT_EQ(id->manufacturer(), 1);
    EXPECT_EQ(id->product(), 0);
    // This number lies above 2147483647 and below 2^32, so it would come back negative if the four
    // bytes were read as signed.
    EXPECT_EQ(id->serialNumber(), 3456789012);
    EXPECT_EQ(id->timeCreated(), 1631065600000);
    EXPECT_FALSE(id->productName());
    EXPECT_EQ(messages[1]->getText(8), "Intervals");
    EXPECT_EQ(messages[1]->getInteger(4), 2);
    const auto stepBack = messages[2]->as<fit::WorkoutStepMessage>();
    // `encodedValues` shows the stored number and `getReal` the scaled one, so the two checks
    // together catch a scale that is missing on both the writing and the reading side.
    EXPECT_EQ(stepBack->getField(2)->encodedValues().front(), fit::RawValue(int64_t(600000)));
    EXPECT_EQ(stepBack->getReal(2), 600.0);
    EXPECT_EQ(stepBack->customTargetValueLow(), 3);
    EXPECT_EQ(stepBack->getField(5)->encodedValues().front(), fit::RawValue(int64_t(3000)));
    const auto scheduleBack = messages[3]->as<fit::ScheduleMessage>();
    EXPECT_EQ(scheduleBack->getInteger(1), 3906);
    // The creation time comes back in Unix milliseconds, whereas the scheduled time in field 6
    // comes back as the plain number that was set.
    EXPECT_EQ(scheduleBack->getInteger(3), 1631065600000);
    EXPECT_EQ(scheduleBack->getInteger(6), 12345);

    // Field for field: every decoded field holds the raw values that were set.
    const std::vector<fit::DataMessage> written{fileId(3456789012), workout, first, schedule};
    for (size_t i = 0; i < written.size(); ++i) {
        for (const fit::Field &f : written[i].fields()) {
            // `fields` also lists the fields of the message that were not set, with size 0. They
            // are not written, so there is nothing to find in the decoded message.
            if (f.size() == 0)
                continue;
            const auto back = messages[i]->getField(f.id());
            ASSERT_TRUE(back) << i << ":" << int(f.id());
            EXPECT_EQ(back->size(), f.size()) << i << ":" << int(f.id());
            EXPECT_EQ(back->encodedValues(), f.encodedValues()) << i << ":" << int(f.id());
        }
    }
    // Encoding the decoded file must give the same bytes, which covers layout details that a
    // comparison of values would miss, such as the order of fields and the string sizes.
    const auto again = decoded->toBytes();
    ASSERT_TRUE(again);
    EXPECT_EQ(again.value(), bytes);
}

TEST(FitEncoder, StoredCrcThatDisagreesFailsWriting)
{
    fit::FitFileBuilder builder;
    ASSERT_TRUE(builder.add(fileId()));
    fit::FitFile file = builder.build();
    // The CRC is held both for the file and for its part, so both are changed. The calculated
    // value is left out of the checks: `rfind` with position 0 tests how the message starts, and
    // `find` looks for the stored 1.
    file.crc = 1;
    file.parts.front().crc = 1;
    const auto bytes = file.toBytes();
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().message.rfind("Calculated crc (", 0), 0u);
    EXPECT_NE(bytes.error().message.find(") != defined crc (1)"), std::string::npos);
}

TEST(FitEncoder, MessageNotFittingItsDefinitionIsRefused)
{
    fit::FileIdMessage id;
    ASSERT_TRUE(id.setType(4));
    // The definition has to be made while the type is still set. Made after `clearField`, it would
    // not list field 0, and there would be no mismatch to refuse.
    id.setDefinitionMessage(
        std::make_shared<const fit::DefinitionMessage>(fit::DefinitionMessage::fromDataMessage(id)));
    ASSERT_TRUE(id.clearField(0));
    Bytes out;
    const fit::Status s = id.appendBytes(out);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message, "Field for id: 0 is not valid.");
}

// Makes a two-byte developer field under developer data index 0. It has no value yet; the caller
// sets one before adding the field to a message.
fit::DeveloperField developerField(uint8_t number)
{
    auto field = fit::Field::create(number, "field_description", fit::BaseType::UInt16, std::nullopt,
                                    std::nullopt, "", 0, true);
    EXPECT_TRUE(field);
    return fit::DeveloperField{0, std::move(field).value()};
}

TEST(FitEncoder, DeveloperFieldsAreWrittenAndReadBack)
{
    // This message describes the developer field: data index 0, field number 5, base type 0x84
    // (uint16). It goes in ahead of the record because a decoder needs the type before it meets
    // the field's bytes.
    fit::DataMessage description = fit::DataMessage::forWriting(206);
    ASSERT_TRUE(description.setInteger(0, 0));
    ASSERT_TRUE(description.setInteger(1, 5));
    ASSERT_TRUE(description.setInteger(2, 0x84));
    fit::DataMessage record = fit::DataMessage::forWriting(20);
    ASSERT_TRUE(record.setInteger(3, 150));
    fit::DeveloperField extra = developerField(5);
    ASSERT_TRUE(extra.field.setValue(fit::FieldValue(int64_t(1234))));
    record.addDeveloperField(std::move(extra));

    fit::FitFileBuilder builder;
    ASSERT_TRUE(builder.add(description));
    ASSERT_TRUE(builder.add(record));
    const auto bytes = builder.build().toBytes();
    ASSERT_TRUE(bytes) << bytes.error().message;
    const auto back = fit::FitFile::fromBytes(bytes.value());
    ASSERT_TRUE(back) << back.error().message;
    // Two messages of different types give definition, data, definition, data, so the record's
    // content is at index 3.
    ASSERT_EQ(back->records.size(), 4u);
    const fit::DataMessage &read = back->records.at(3).message;
    EXPECT_EQ(read.getInteger(3), 150);
    const auto dev = read.getDeveloperField(0, 5);
    ASSERT_TRUE(dev);
    EXPECT_EQ(dev->field.size(), 2);
    EXPECT_EQ(dev->field.getValue(), fit::FieldValue(int64_t(1234)));
}

TEST(FitEncoder, DeveloperFieldNotFittingTheDefinitionIsRefused)
{
    struct Case {
        fit::DeveloperFieldDefinition definition;
        const char *error;
    };
    // The record holds developer field 0:5 with a two-byte value in every case. The definitions,
    // written as number, size and data index, differ from it in one thing each: the number, the
    // index, or a size of 0. Errors name the field as index:number.
    for (const Case &c : {Case{{6, 2, 0}, "Developer field for id: 0:6 not found."},
                          Case{{5, 2, 1}, "Developer field for id: 1:5 not found."},
                          Case{{5, 0, 0}, "Developer field for id: 0:5 is not valid."}}) {
        fit::DataMessage record = fit::DataMessage::forWriting(20);
        ASSERT_TRUE(record.setInteger(3, 150));
        fit::DeveloperField extra = developerField(5);
        ASSERT_TRUE(extra.field.setValue(fit::FieldValue(int64_t(1234))));
        record.addDeveloperField(std::move(extra));
        // Field 3 matches its definition, so it is the developer field that gets the message
        // refused.
        record.setDefinitionMessage(std::make_shared<const fit::DefinitionMessage>(
            20, fit::Endian::Little, std::vector<fit::FieldDefinition>{{3, 1, fit::BaseType::UInt8}},
            std::vector<fit::DeveloperFieldDefinition>{c.definition}));
        Bytes out;
        const fit::Status s = record.appendBytes(out);
        ASSERT_FALSE(s) << c.error;
        EXPECT_EQ(s.error().message, c.error);
    }
}

} // namespace

// A definition gives each field one byte for its size: a field that needs more than 255 bytes
// cannot be written, and the builder says so rather than writing a cut or empty field.
TEST(FitEncoder, FieldLongerThanADefinitionCanDescribeIsRefused)
{
    struct Case {
        const char *name;
        size_t textLength; // bytes of the step name, without its terminator
        bool accepted;
    };
    // With the terminator the three names need 255, 256 and 301 bytes. The last guards against a
    // size cut to one byte: 301 would become 45 and look acceptable.
    for (const Case c :
         {Case{"fits", 254, true}, Case{"one_too_many", 255, false}, Case{"wraps", 300, false}}) {
        fit::FitFileBuilder builder;
        ASSERT_TRUE(builder.add(fileId()));
        // A refused message must leave the builder as it was, so the file built afterwards holds
        // the file id alone and still decodes.
        const fit::Status s = builder.add(step(std::string(c.textLength, 'x')));
        EXPECT_EQ(bool(s), c.accepted) << c.name;
        if (!s)
            EXPECT_EQ(s.error().message, "Field wkt_step_name (0) needs " + std::to_string(c.textLength + 1) +
                                             " bytes; a FIT field holds at most 255.")
                << c.name;
        // What was added before stays whole and the file still decodes.
        const auto bytes = builder.build().toBytes();
        ASSERT_TRUE(bytes) << c.name;
        const auto back = fit::FitFile::fromBytes(bytes.value());
        ASSERT_TRUE(back) << c.name << ": " << back.error().message;
        EXPECT_EQ(back->dataMessages().size(), c.accepted ? 2u : 1u) << c.name;
        if (c.accepted)
            EXPECT_EQ(back->dataMessages().back()->getText(0), std::string(c.textLength, 'x'));
    }
}

// Two lowercase digits per byte, high half first, so that a mismatch in the long expected text
// below can be read byte by byte.
std::string hex(const Bytes &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

// A file of one workout step (message_index 7, duration_value 90000) in the given byte order.
Bytes stepFile(bool bigEndian)
{
    // The definition is written by hand, so reading does not depend on the builder. Its third byte
    // gives the byte order, and the global number 27 already follows that order. The fields are
    // 254 (two bytes) and 2 (four bytes).
    Bytes records{0x40,
                  0,
                  uint8_t(bigEndian),
                  uint8_t(bigEndian ? 0 : 27),
                  uint8_t(bigEndian ? 27 : 0),
                  2,
                  254,
                  2,
                  0x84,
                  2,
                  4,
                  0x86};
    // After the header byte come 7 and 90000 (0x00015F90), each in the chosen order.
    const Bytes content =
        bigEndian ? Bytes{0x00, 0, 7, 0, 1, 0x5F, 0x90} : Bytes{0x00, 7, 0, 0x90, 0x5F, 1, 0};
    records.insert(records.end(), content.begin(), content.end());
    // The 12 definition bytes and 7 data bytes make 19, so the length fits in its lowest byte. The
    // file header and the CRC stay little-endian even when the message is big-endian.
    Bytes file{0x0C, 0x20, 0x70, 0x08, uint8_t(records.size()), 0, 0, 0, '.', 'F', 'I', 'T'};
    file.insert(file.end(), records.begin(), records.end());
    const uint16_t crc = fit::crc16(file);
    file.push_back(uint8_t(crc));
    file.push_back(uint8_t(crc >> 8));
    return file;
}

// Returns the message by value, so it can be used after the decoded file is gone. Record 0 is the
// definition, record 1 the step.
fit::DataMessage decodeOneBigEndianStep()
{
    const auto read = fit::FitFile::fromBytes(stepFile(true));
    EXPECT_TRUE(read) << read.error().message;
    return read ? read->records.at(1).message : fit::DataMessage{};
}

// The bytes of a file of many shapes: definitions reused, padded and redefined, every message
// type the export writes, a developer field, and messages read from a file (one big-endian) added
// again. Written once by the builder as it was, so any change to how it lays out a file shows.
TEST(FitEncoder, FileOfManyShapesKeepsItsBytes)
{
    fit::FitFileBuilder builder;
    ASSERT_TRUE(builder.add(fileId()));
    fit::WorkoutMessage workout;
    ASSERT_TRUE(workout.setWorkoutName("Hills"));
    ASSERT_TRUE(workout.setSport(1));
    ASSERT_TRUE(workout.setNumValidSteps(3));
    ASSERT_TRUE(workout.setWorkoutDescription("6 x 90 s uphill"));
    ASSERT_TRUE(builder.add(workout));
    fit::ScheduleMessage schedule;
    ASSERT_TRUE(schedule.setManufacturer(1));
    ASSERT_TRUE(schedule.setProduct(0));
    ASSERT_TRUE(schedule.setTimeCreated(1700000000000));
    ASSERT_TRUE(schedule.setScheduledTime(1068934400));
    ASSERT_TRUE(schedule.setType(0));
    ASSERT_TRUE(builder.add(schedule));
    // The first three names need at most 8 bytes and share one definition. "Cool down" needs 10,
    // and its step also has notes, so it gets a new one. "Go" would fit there, but its step has no
    // notes, so it gets a third.
    const char *names[] = {"Warm up", "Run", "Recover", "Cool down", "Go"};
    for (int i = 0; i < 5; ++i) {
        fit::WorkoutStepMessage s;
        ASSERT_TRUE(s.setMessageIndex(i));
        ASSERT_TRUE(s.setWorkoutStepName(names[i]));
        // Alternating the duration type takes the value through two scales: 90 becomes 90000 under
        // type 0, and 91 becomes 9100 under type 1.
        ASSERT_TRUE(s.setDurationType(i % 2));
        ASSERT_TRUE(s.setDurationValue(90 + i));
        ASSERT_TRUE(s.setTargetType(1));
        ASSERT_TRUE(s.setCustomTargetValueLow(140 + i));
        ASSERT_TRUE(s.setCustomTargetValueHigh(160 + i));
        ASSERT_TRUE(s.setIntensity(i == 0 ? 2 : 0));
        if (i == 3)
            ASSERT_TRUE(s.setNotes("easy"));
        ASSERT_TRUE(builder.add(s));
    }
    fit::DataMessage record = fit::DataMessage::forWriting(20);
    ASSERT_TRUE(record.setInteger(3, 150));
    fit::DeveloperField extra = developerField(5);
    ASSERT_TRUE(extra.field.setValue(fit::FieldValue(int64_t(1234))));
    record.addDeveloperField(std::move(extra));
    ASSERT_TRUE(builder.add(record));
    // A little-endian and a big-endian step read from a file, added as they were read.
    for (const bool bigEndian : {false, true}) {
        const auto read = fit::FitFile::fromBytes(stepFile(bigEndian));
        ASSERT_TRUE(read) << read.error().message;
        ASSERT_TRUE(builder.add(read->records.at(1).message));
    }
    // Compares the whole file: 12 header bytes, 394 (0x018A) bytes of records and the CRC, 408 in
    // all. A change in any byte also changes the CRC at the end.
    EXPECT_EQ(
        hex(bytesOf(builder)),
        "0c2370088a0100002e46495440000000000500010001028402028403048c0404860005010000000068e5cf00ca9a3b40"
        "00001a00040401000602840806071110070001030048696c6c7300362078203930207320757068696c6c004000001c00"
        "05000284010284030486050100060486000100000000a5b63f0000a5b63f4000001b0008fe0284000807010100020486"
        "0301000504860604860701000000005761726d2075700000905f0100018c000000a00000000200010052756e00000000"
        "00018c230000018d000000a1000000000002005265636f766572000060670100018e000000a2000000004000001b0009"
        "fe0284000a07010100020486030100050486060486070100080507000300436f6f6c20646f776e000154240000018f00"
        "0000a30000000065617379004000001b0008fe0284000307010100020486030100050486060486070100000400476f00"
        "00306f01000190000000a400000000600000140001030102010502000096d2044000001b0002fe028402048600070090"
        "5f0100400001001b02fe028402048600000700015f900872");
}

// Every field of every profile message, given one value of its type, is written and read back
// with that value: raw integers of each width and signedness, reals, texts and times.
TEST(FitEncoder, EveryProfileFieldRoundTrips)
{
    for (const fit::profile::MessageDef &def : fit::profile::messages()) {
        fit::DataMessage message = fit::DataMessage::forWriting(def);
        for (const fit::profile::FieldDef &f : def.fields) {
            // Fetched anew for each field, because the sub-field that applies depends on the
            // values set so far. `field` points into this list and is valid for this pass of the
            // loop.
            const auto fields = message.fields();
            const fit::Field *field = nullptr;
            for (const fit::Field &candidate : fields)
                field = candidate.id() == f.number && !field ? &candidate : field;
            const fit::SubField *sub = field->getValidSubField(fields);
            const double scale = sub ? sub->scale : f.scale;
            const double offset = sub ? sub->offset : f.offset;
            // A raw value far from the invalid one of any type, with the sign bit clear.
            // field_description's base type must be one the reader knows (uint8).
            const int64_t raw = def.number == 206 && f.number == 2 ? 2 : 7 + f.number % 50;
            // Each kind of field needs its value in the unit the setter takes. Field number 8 as a
            // string gives "iiii". Raw 10 as a time gives 631065610000 ms. With scale 5 and offset
            // 500, raw 9 gives 9 / 5 - 500 = -498.2, which encodes back to (-498.2 + 500) * 5 = 9.
            // The added 0.5 is exact in binary, so it survives a 32-bit float.
            fit::FieldValue value = int64_t(raw);
            if (f.type == fit::BaseType::String)
                value = std::string(size_t(1 + f.number % 5), char('a' + f.number % 26));
            else if (fit::isFloat(f.type))
                value = double(raw) + 0.5;
            else if (f.isDateTime() && !sub)
                value = int64_t((raw + fit::kFitEpochSeconds) * 1000);
            else if (scale != 1 || offset != 0)
                value = double(raw) / scale - offset;
            ASSERT_TRUE(message.setValue(f.number, value)) << def.name << "." << f.name;
        }
        // A builder for each message type keeps a failure to that type and leaves exactly one data
        // message to read back.
        fit::FitFileBuilder builder;
        ASSERT_TRUE(builder.add(message)) << def.name;
        const auto bytes = builder.build().toBytes();
        ASSERT_TRUE(bytes) << def.name << ": " << bytes.error().message;
        const auto back = fit::FitFile::fromBytes(bytes.value());
        ASSERT_TRUE(back) << def.name << ": " << back.error().message;
        const auto read = back->dataMessages();
        ASSERT_EQ(read.size(), 1u) << def.name;
        EXPECT_EQ(read.front()->globalId(), def.number);
        for (const fit::Field &f : message.fields())
            EXPECT_EQ(read.front()->getValues(f.id()), f.getValues()) << def.name << "." << f.name();
    }
}

// The 64-bit and double-precision types occur only in developer fields: each is written as its
// eight bytes, least significant first, and read back as it was.
TEST(FitEncoder, SixtyFourBitDeveloperFieldsRoundTrip)
{
    struct Case {
        uint8_t number;
        fit::BaseType type;
        fit::FieldValue value;
    };
    // The values test the edges of each type: a negative number, an unsigned one above the largest
    // int64_t, which would turn negative if held as signed, and a fraction that is exact in
    // binary.
    const Case cases[] = {{1, fit::BaseType::SInt64, fit::FieldValue(int64_t(-2))},
                          {2, fit::BaseType::UInt64, fit::FieldValue(uint64_t(0x8000000000000005))},
                          {3, fit::BaseType::UInt64z, fit::FieldValue(uint64_t(42))},
                          {4, fit::BaseType::Float64, fit::FieldValue(2.25)}};
    fit::FitFileBuilder builder;
    // Each developer field has its own description, and all four are added before the record that
    // uses them.
    for (const Case &c : cases) {
        fit::DataMessage description = fit::DataMessage::forWriting(206);
        ASSERT_TRUE(description.setInteger(0, 0));
        ASSERT_TRUE(description.setInteger(1, c.number));
        ASSERT_TRUE(description.setInteger(2, int64_t(c.type)));
        ASSERT_TRUE(builder.add(description));
    }
    fit::DataMessage record = fit::DataMessage::forWriting(20);
    ASSERT_TRUE(record.setInteger(3, 150));
    for (const Case &c : cases) {
        auto field = fit::Field::create(c.number, "extra", c.type, std::nullopt, std::nullopt, "", 0, true);
        ASSERT_TRUE(field);
        ASSERT_TRUE(field.value().setValue(c.value));
        record.addDeveloperField(fit::DeveloperField{0, std::move(field).value()});
    }
    ASSERT_TRUE(builder.add(record));
    const Bytes bytes = bytesOf(builder);
    // The SINT64 -2 in the record's content, right after the one-byte heart rate.
    const Bytes minusTwo{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), minusTwo.begin(), minusTwo.end()), bytes.end());
    const auto back = fit::FitFile::fromBytes(bytes);
    ASSERT_TRUE(back) << back.error().message;
    // The record was added after the four descriptions, so it is the last data message.
    const fit::DataMessage &read = *back->dataMessages().back();
    for (const Case &c : cases) {
        const auto dev = read.getDeveloperField(0, c.number);
        ASSERT_TRUE(dev) << int(c.number);
        EXPECT_EQ(dev->field.size(), 8) << int(c.number);
        EXPECT_EQ(dev->field.getValue(), c.value) << int(c.number);
    }
}

// A big-endian message read from a file and changed is written in its own byte order.
TEST(FitEncoder, ChangedBigEndianMessageKeepsItsByteOrder)
{
    const fit::DataMessage read = decodeOneBigEndianStep();
    fit::WorkoutStepMessage step(read);
    ASSERT_TRUE(step.setMessageIndex(9));
    fit::FitFileBuilder builder;
    ASSERT_TRUE(builder.add(step));
    const fit::FitFile file = builder.build();
    ASSERT_EQ(file.records.size(), 2u);
    EXPECT_EQ(file.records[0].definition->endian(), fit::Endian::Big);
    Bytes content;
    ASSERT_TRUE(file.records[1].message.appendBytes(content));
    // Index 9 takes the place of 7 with its high byte first, and the untouched 90000 keeps the
    // bytes it was read with.
    EXPECT_EQ(content, (Bytes{0, 9, 0, 1, 0x5F, 0x90}));
    const auto back = fit::FitFile::fromBytes(bytesOf(builder));
    ASSERT_TRUE(back) << back.error().message;
    const auto stepBack = back->dataMessages().front()->as<fit::WorkoutStepMessage>();
    EXPECT_EQ(stepBack->messageIndex(), 9);
    // The step has no duration type to select a scaled sub-field, so the duration reads as the
    // stored 90000.
    EXPECT_EQ(stepBack->getInteger(2), 90000);
}
