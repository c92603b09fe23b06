/*
 * Pins down how the text fields and file names of a Polar export are read: ISO-style durations to
 * microseconds, session ids out of paths, numbers out of loosely typed values, and the kind of a
 * file from its name. The calls keep no state between them, so the checks can run in any order.
 * Unreadable input mostly becomes zero, the whole base name or Unknown, and one overlong duration
 * throws instead.
 */
#include "integrations/polar/history_file_parsing/polar_history_data_parser.h"

#include <gtest/gtest.h>

namespace zavoriz {
namespace {

struct DurationCase {
    const char *text;
    int64_t microseconds;
};

class PolarDurationTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(PolarDurationTest, ReadsHoursMinutesAndMillisecondSeconds)
{
    EXPECT_EQ(PolarHistoryDataParser::parseDuration(QString::fromUtf8(GetParam().text)).count(), GetParam().microseconds);
}

// Worked through: 3600 + 1800 + 15.5 s is 5415.5 s, and a leading minus turns the whole sum.
// Seconds are rounded to milliseconds, so 12.3456 gives 12.346 and 0.0005 rounds up to 1 ms. For
// P1DT2H the result is the two hours alone, 7200 s.
INSTANTIATE_TEST_SUITE_P(Texts, PolarDurationTest,
                         ::testing::Values(DurationCase{"PT1H30M15.5S", 5'415'500'000},
                                           DurationCase{"-PT1H30M15.5S", -5'415'500'000},
                                           DurationCase{"PT12.3456S", 12'346'000},
                                           DurationCase{"PT0.0005S", 1'000},
                                           DurationCase{"P1DT2H", 7'200'000'000},
                                           DurationCase{"PT45M", 2'700'000'000},
                                           DurationCase{"", 0},
                                           DurationCase{"nonsense", 0}));

TEST(PolarHistoryDataParser, NullDurationAndOverlongDigits)
{
    EXPECT_EQ(PolarHistoryDataParser::parseDuration(Value()).count(), 0);
    // Twenty digits do not fit a 64-bit integer. This throws where "nonsense" gives zero, so
    // callers have to expect an exception from a duration.
    EXPECT_THROW(PolarHistoryDataParser::parseDuration(QStringLiteral("PT99999999999999999999H")), std::out_of_range);
}

TEST(PolarHistoryDataParser, IdsFromFileNames)
{
    EXPECT_EQ(PolarHistoryDataParser::extractIdFromFilePath(
                  QStringLiteral("/x/training-session-2024-01-01-0a1b2c3d-1234-5678-9abc-def012345678.json")),
              QStringLiteral("0a1b2c3d-1234-5678-9abc-def012345678"));
    // Only lower-case hex counts as an id. With upper case the fallback applies: the file name
    // without folder and extension.
    EXPECT_EQ(PolarHistoryDataParser::extractIdFromFilePath(
                  QStringLiteral("/x/training-session-2024-01-01-0A1B2C3D-1234-5678-9ABC-DEF012345678.json")),
              QStringLiteral("training-session-2024-01-01-0A1B2C3D-1234-5678-9ABC-DEF012345678"));
    EXPECT_EQ(PolarHistoryDataParser::extractIdFromFilePath(QStringLiteral("folder/noext")), QStringLiteral("noext"));
}

TEST(PolarHistoryDataParser, NumbersFromNumbersAndTexts)
{
    EXPECT_EQ(PolarHistoryDataParser::parseNumeric(Value(3)), 3.0);
    EXPECT_EQ(PolarHistoryDataParser::parseNumeric(Value(QStringLiteral(" 12.5 "))), 12.5);
    EXPECT_EQ(PolarHistoryDataParser::parseNumeric(Value(QStringLiteral("1e3"))), 1000.0);
    EXPECT_EQ(PolarHistoryDataParser::parseNumeric(Value(QStringLiteral("twelve"))), 0.0);
    // Texts that spell no real number, as a reader of the export would take them.
    for (const char *text : {"nan", "NaN", "inf", "-Infinity", "1e999"})
        EXPECT_EQ(PolarHistoryDataParser::parseNumeric(Value(QString::fromLatin1(text))), 0.0) << text;
    EXPECT_EQ(PolarHistoryDataParser::parseNumeric(Value(true)), 0.0);
    // A list is not unwrapped, even when it holds a single number.
    EXPECT_EQ(PolarHistoryDataParser::parseNumeric(Value::list({1})), 0.0);
    EXPECT_EQ(PolarHistoryDataParser::parseNumeric(Value()), 0.0);
}

TEST(PolarHistoryDataParser, FileKindsByName)
{
    EXPECT_EQ(getPolarFileType(QStringLiteral("activity-2024-01-01-1.json")), PolarHistoryFileType::Activity);
    EXPECT_EQ(getPolarFileType(QStringLiteral("training-session-2024-01-01-1.json")), PolarHistoryFileType::TrainingSession);
    EXPECT_EQ(getPolarFileType(QStringLiteral("247ohr_2024_01.json")), PolarHistoryFileType::Hr247);
    EXPECT_EQ(getPolarFileType(QStringLiteral("sleep_result_1.json")), PolarHistoryFileType::SleepResult);
    EXPECT_EQ(getPolarFileType(QStringLiteral("sleep_scores_1.json")), PolarHistoryFileType::SleepScore);
    EXPECT_EQ(getPolarFileType(QStringLiteral("ppi-samples-1.json")), PolarHistoryFileType::PpiSamples);
    EXPECT_EQ(getPolarFileType(QStringLiteral("nightly_recovery_1.json")), PolarHistoryFileType::NightlyRecovery);
    // The match is case-sensitive: a capital A is enough to make the kind Unknown.
    EXPECT_EQ(getPolarFileType(QStringLiteral("Activity-2024.json")), PolarHistoryFileType::Unknown);
}

} // namespace
} // namespace zavoriz
