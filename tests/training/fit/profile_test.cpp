/*
 * Checks the generated FIT profile tables against known content, then checks that decoding and the
 * typed value lists agree with them. The first tests walk the message table and compare rows,
 * sizes, scales and offsets, which must match exactly. The factory test goes the longer way: it
 * builds a small file in memory, decodes it, and reads which name and class the definition's
 * global number led to. The last tests look numbers up in the enum lists and expect no value for
 * numbers outside them.
 */
#include "training/fit/codec/fit_file.h"
#include "training/fit/fit_bytes.h"
#include "training/fit/profile/generated/profile_types.h"
#include "training/fit/profile/profile.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(FitProfile, HoldsAllMessagesSortedAndFindable)
{
    const auto all = fit::profile::messages();
    EXPECT_EQ(all.size(), 119u);
    size_t fields = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        // Strictly less, so a repeated message number fails just as a wrong order does.
        if (i > 0)
            EXPECT_LT(all[i - 1].number, all[i].number);
        // The addresses are compared, not the contents: both lookups must hand back the very row
        // that messages() exposes.
        EXPECT_EQ(fit::profile::findMessage(all[i].number), &all[i]);
        EXPECT_EQ(fit::profile::findMessage(all[i].name), &all[i]);
        std::set<int> numbers;
        for (const auto &f : all[i].fields) {
            // insert() returns false in its second member when the number is already in the set,
            // which exposes two fields of one message with the same number.
            EXPECT_TRUE(numbers.insert(f.number).second) << all[i].name << " " << f.name;
            EXPECT_EQ(all[i].field(f.number), &f);
            // Units and type name go together: a field has both or neither.
            EXPECT_EQ(f.units.empty(), f.typeName.empty()) << all[i].name << " " << f.name;
        }
        fields += all[i].fields.size();
    }
    EXPECT_EQ(fields, 1382u);
    // The cast picks the lookup by number. 13 has no row, and the factory cases below expect the
    // same number to decode as a generic message.
    EXPECT_EQ(fit::profile::findMessage(uint16_t(13)), nullptr);
    EXPECT_EQ(fit::profile::findMessage("nonexistent"), nullptr);
}

struct CountCase {
    const char *name;
    uint16_t number;
    size_t fields;
};
class FitProfileCounts : public testing::TestWithParam<CountCase> {};

TEST_P(FitProfileCounts, MessageHasItsFields)
{
    const auto *m = fit::profile::findMessage(GetParam().name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->number, GetParam().number);
    EXPECT_EQ(m->fields.size(), GetParam().fields);
}

INSTANTIATE_TEST_SUITE_P(Messages, FitProfileCounts,
                         testing::Values(CountCase{"file_id", 0, 7}, CountCase{"lap", 19, 123},
                                         CountCase{"session", 18, 156}, CountCase{"record", 20, 84},
                                         CountCase{"workout_step", 27, 19}, CountCase{"segment_lap", 142, 95},
                                         CountCase{"dive_settings", 258, 35}, CountCase{"memo_glob", 145, 6},
                                         CountCase{"hsa_wrist_temperature_data", 409, 3}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FitProfile, AttributesAreExact)
{
    const auto *lap = fit::profile::findMessage("lap");
    EXPECT_EQ(lap->fields[0].name, "message_index");
    EXPECT_EQ(lap->fields[1].name, "timestamp");
    EXPECT_EQ(lap->field(102)->scale, 0.7111111);
    // This is 2^32 / 360: the full circle spreads over the 32-bit range, so one degree is about
    // 11930464.7 stored units.
    EXPECT_EQ(lap->field(3)->scale, 11930464.711111112);
    EXPECT_EQ(lap->field(3)->units, "degrees");
    EXPECT_EQ(lap->field(42)->offset, 500);
    // The offset is subtracted on reading, so a negative one adds: stored second 0 becomes
    // 631065600000 ms of Unix time, the start of the FIT clock.
    EXPECT_EQ(lap->field(253)->offset, -631065600000.0);
    EXPECT_EQ(lap->field(253)->typeName, "date_time");
    EXPECT_EQ(lap->field(10)->subFields.size(), 2u);
    EXPECT_EQ(lap->field(10)->subFields[1].name, "total_strokes");
    EXPECT_EQ(fit::profile::findMessage("memo_glob")->fields[0].number, 250);
    const auto *step = fit::profile::findMessage("workout_step");
    EXPECT_EQ(step->field(4)->subFields.size(), 11u);
    EXPECT_EQ(step->field(5)->subFields[0].scale, 1000);
}

struct FactoryCase {
    uint16_t global;
    const char *name;
    const char *className;
};
class MessageFactoryTable : public testing::TestWithParam<FactoryCase> {};

TEST_P(MessageFactoryTable, DefinitionSelectsClass)
{
    using namespace fittest;
    const FactoryCase &c = GetParam();
    // Record 0 is the definition under local id 0, with the one field 254 as a uint16. Record 1 is
    // its data: header 0x00, then the value 1 with the low byte first.
    const Bytes records = concat({definition(0, c.global, {{254, 2, 0x84}}), {0x00, 1, 0}});
    auto file = fit::FitFile::fromBytes(fittest::file(records));
    ASSERT_TRUE(file) << file.error().message;
    const fit::DataMessage &m = file->records[1].message;
    EXPECT_EQ(m.globalId(), c.global);
    EXPECT_EQ(m.name(), c.name);
    EXPECT_EQ(m.className(), c.className);
}

// No name function is given, so the tests are numbered by position. 13 and 65280 have no class of
// their own and fall back to the generic one.
INSTANTIATE_TEST_SUITE_P(Numbers, MessageFactoryTable,
                         testing::Values(FactoryCase{0, "file_id", "FileIdMessage"},
                                         FactoryCase{19, "lap", "LapMessage"},
                                         FactoryCase{20, "record", "RecordMessage"},
                                         FactoryCase{167, "three_d_sensor_calibration", "ThreeDSensorCalibrationMessage"},
                                         FactoryCase{269, "spo2_data", "Spo2DataMessage"},
                                         FactoryCase{370, "hrv_status_summary", "HrvStatusSummaryMessage"},
                                         FactoryCase{409, "hsa_wrist_temperature_data", "HsaWristTemperatureDataMessage"},
                                         FactoryCase{13, "generic", "GenericMessage"},
                                         FactoryCase{65280, "generic", "GenericMessage"}));

struct ProfileTypeCase {
    const char *list;
    int64_t number;
    const char *text;  // nullptr: in no value
};
class ProfileTypeLookup : public testing::TestWithParam<ProfileTypeCase> {};

TEST_P(ProfileTypeLookup, FindsValueOrRefuses)
{
    const ProfileTypeCase &c = GetParam();
    std::optional<std::string_view> text;
    const std::string list = c.list;
    if (list == "FileType") {
        if (auto v = fit::FileTypeExt::fromValue(c.number))
            text = fit::toString(*v);
    } else if (list == "Manufacturer") {
        if (auto v = fit::ManufacturerExt::fromValue(c.number))
            text = fit::toString(*v);
    } else if (auto v = fit::GarminProductExt::fromValue(c.number)) {
        // Any list name other than the two above ends up here, so a misspelt name in a case is
        // looked up as a product.
        text = fit::toString(*v);
    }
    // An empty optional compares unequal to any text, so a refused lookup fails here without being
    // dereferenced.
    if (c.text)
        EXPECT_EQ(text, std::string_view(c.text));
    else
        EXPECT_FALSE(text);
}

// The numbers belong to their list: 255 is a product but no file type.
INSTANTIATE_TEST_SUITE_P(
    Lists, ProfileTypeLookup,
    testing::Values(ProfileTypeCase{"FileType", 4, "FileType.activity"}, ProfileTypeCase{"FileType", 5, "FileType.workout"},
                    ProfileTypeCase{"FileType", 254, "FileType.mfgRangeMax"}, ProfileTypeCase{"FileType", 8, nullptr},
                    ProfileTypeCase{"FileType", 0, nullptr}, ProfileTypeCase{"FileType", 255, nullptr},
                    ProfileTypeCase{"Manufacturer", 1, "Manufacturer.garmin"},
                    ProfileTypeCase{"Manufacturer", 123, "Manufacturer.polarElectro"},
                    ProfileTypeCase{"Manufacturer", 5759, "Manufacturer.actigraphcorp"},
                    ProfileTypeCase{"Manufacturer", 51, "Manufacturer.n4iiiis"},
                    ProfileTypeCase{"Manufacturer", 74, nullptr}, ProfileTypeCase{"Manufacturer", 153, nullptr},
                    ProfileTypeCase{"Manufacturer", 333, nullptr}, ProfileTypeCase{"Manufacturer", 0, nullptr},
                    ProfileTypeCase{"GarminProduct", 3906, "GarminProduct.fenix7"},
                    ProfileTypeCase{"GarminProduct", 65534, "GarminProduct.connect"},
                    ProfileTypeCase{"GarminProduct", 255, "GarminProduct.oHR"},
                    ProfileTypeCase{"GarminProduct", 17, nullptr}, ProfileTypeCase{"GarminProduct", 65535, nullptr},
                    ProfileTypeCase{"GarminProduct", -1, nullptr}));

TEST(ProfileTypes, EnumValuesAreTheirNumbers)
{
    EXPECT_EQ(int(fit::Manufacturer::polarElectro), 123);
    EXPECT_EQ(int(fit::GarminProduct::fenix7), 3906);
    EXPECT_EQ(int(fit::FileType::activity), 4);
}

}  // namespace
