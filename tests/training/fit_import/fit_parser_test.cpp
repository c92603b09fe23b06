#include "training/fit/import/fit_parser.h"

#include "data/database.h"
#include "training/data/queries/get_training_sessions.h"
#include "training/data/save_training_session.h"
#include "training/fit/codec/crc.h"
#include "training/fit/codec/fit_file.h"
#include "training/fit/fit_bytes.h"
#include "training/fit/import/fit_import_support.h"
#include "training/fit_import/fit_activity_writer.h"
#include "training/fit_import/fit_worn_files.h"
#include "support/limited_child.h"
#include "support/log_capture.h"
#include "support/test_support.h"
#include "utils/logging/zavoriz_logger.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <cstdio>
#include <map>
#include <set>

using namespace zavoriz;
using namespace fitwrite;

namespace {

TrainingSession parseOk(const std::vector<uint8_t> &bytes, const std::optional<QString> &id = {},
                        const std::optional<QString> &integration = {})
{
    ActivityParseResult r = parseFit(std::span<const uint8_t>(bytes), id, integration);
    EXPECT_FALSE(r.failed()) << r.error.toStdString();
    EXPECT_TRUE(r.session) << r.skipReason.toStdString();
    return r.session.value_or(TrainingSession{});
}

std::vector<Lap> allLaps(const TrainingSession &s)
{
    std::vector<Lap> out;
    for (const auto &sub : s.sessions)
        out.insert(out.end(), sub.laps.begin(), sub.laps.end());
    return out;
}

// A Polar-style file (FIT times are whole seconds): one session of `sessionSeconds`, one lap starting
// `lapOffsetMs` in and lasting `lapSeconds`, and a record every second of the session.
std::vector<uint8_t> polarFile(double sessionSeconds, int64_t lapOffsetMs, double lapSeconds)
{
    std::vector<fit::DataMessage> m{fileId({.manufacturer = 123, .product = 1, .serialNumber = 77})};
    for (int t = 0; t < int(sessionSeconds); ++t)
        m.push_back(record(kStartMs + t * 1000, t));
    m.push_back(lap(kStartMs + lapOffsetMs, lapSeconds));
    m.push_back(session(kStartMs, sessionSeconds, 1, "Running"));
    return encode(m);
}

} // namespace

// A lap's end, made from its start's instant, is the date-time that adding its seconds to the
// start gives, across the changes of the clock and at the ends of the range it takes.
TEST(FitImport, LapEndsAreTheStartPlusTheDurationAcrossClockChanges)
{
    for (const char *name : {"Europe/Berlin", "Australia/Lord_Howe", "UTC"}) {
        const zavoriz::testing::LocalZoneForTest zone(name);
        std::vector<int64_t> starts;
        const int64_t change = QDateTime(QDate(2024, 3, 31), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
        const int64_t autumn = QDateTime(QDate(2024, 10, 27), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
        const int64_t lordHowe = QDateTime(QDate(2024, 4, 6), QTime(15, 0), Qt::UTC).toMSecsSinceEpoch();
        for (int64_t at : {change, autumn, lordHowe})
            for (int64_t ms = at - 7'300'000; ms < at + 7'300'000; ms += 299'999)
                starts.push_back(ms);
        for (int64_t edge : {int64_t(-2'208'988'800'000), int64_t(7'258'118'400'000), int64_t(0)})
            for (int64_t delta : {-1, 0, 1})
                starts.push_back(edge + delta);
        for (int64_t startMs : starts)
            for (int64_t seconds :
                 {int64_t(0), int64_t(1), int64_t(1799), int64_t(3600), int64_t(5400), int64_t(86400),
                  int64_t(-3600), std::numeric_limits<int64_t>::max() / 999}) {
                const QDateTime start = fit_import::localTime(startMs);
                const QDateTime expected = start.addSecs(seconds);
                const QDateTime made = fit_import::localTimeAfter(startMs, start, seconds);
                ASSERT_EQ(made.isValid(), expected.isValid()) << name << " " << startMs << " " << seconds;
                ASSERT_EQ(made, expected) << name << " " << startMs << " " << seconds;
                ASSERT_EQ(made.timeSpec(), expected.timeSpec());
                ASSERT_EQ(made.toString(Qt::ISODateWithMs), expected.toString(Qt::ISODateWithMs));
                ASSERT_EQ(made.isDaylightTime(), expected.isDaylightTime());
            }
    }
}

TEST(FitImport, SingleGarminRunBecomesOneSessionWithLapsSamplesAndKmh)
{
    const TrainingSession s = parseOk(runActivity(1800, 900));
    EXPECT_EQ(s.id, QString::number(kStartMs));
    EXPECT_EQ(s.type, QStringLiteral("run"));
    EXPECT_EQ(s.integration, QStringLiteral("garmin"));
    ASSERT_TRUE(s.device);
    EXPECT_EQ(s.device->manufacturer, QStringLiteral("garmin"));
    EXPECT_EQ(s.device->product, QStringLiteral("GarminProduct.fenix7"));
    EXPECT_EQ(s.device->serialNumber, QStringLiteral("3456789012"));
    EXPECT_EQ(s.device->deviceType, QStringLiteral("unknown"));
    ASSERT_EQ(s.sessions.size(), 1u);
    const TrainingSubSession &sub = s.sessions[0];
    EXPECT_EQ(sub.id, QStringLiteral("run_%1").arg(kStartMs));
    ASSERT_EQ(sub.laps.size(), 2u);
    EXPECT_EQ(sub.laps[0].subSessionId, sub.id);
    EXPECT_EQ(sub.laps[0].type, QStringLiteral("1"));
    // The record on the lap boundary belongs to both laps.
    EXPECT_EQ(sub.laps[0].hrSamples.size(), 901u);
    EXPECT_EQ(sub.laps[1].hrSamples.size(), 900u);
    EXPECT_DOUBLE_EQ(sub.laps[0].speedSamples.entries().front().second, 10.8);
    EXPECT_NEAR(sub.laps[0].paceAverage, 60 / 10.8, 1e-9);
    EXPECT_DOUBLE_EQ(s.speedAvg.value_or(NAN), 10.8);
    EXPECT_NEAR(s.speedMax.value_or(NAN), 12.6, 1e-9);
    EXPECT_EQ(s.hrAverage, 148);
    EXPECT_EQ(s.duration, std::chrono::seconds(1800));
    EXPECT_EQ(s.date, QDateTime(s.startTime.date(), QTime(0, 0), Qt::LocalTime));
    // Calories and altitudes come from the laps when the session message has none.
    EXPECT_EQ(s.caloriesTotal, 180);
    EXPECT_GT(s.altitudeAverage, 409);
    EXPECT_LT(s.altitudeMin, s.altitudeMax);
    EXPECT_TRUE(s.hasPositionSamples());
}

// A session message that gives no calories, or 0 (as some watches write when they counted none),
// takes the sum of its laps; one that gives a count keeps it.
struct CaloriesCase {
    std::optional<int> sessionCalories;
    std::vector<int> lapCalories;
    std::optional<qint64> expected;
};
class FitImportCalories : public ::testing::TestWithParam<CaloriesCase> {};

TEST_P(FitImportCalories, ComeFromTheLapsWhenTheSessionHasNone)
{
    const CaloriesCase &c = GetParam();
    std::vector<fit::DataMessage> m{fileId()};
    for (size_t i = 0; i < c.lapCalories.size(); ++i) {
        fit::DataMessage l = lap(kStartMs + int64_t(i) * 60000, 60);
        set(l, 11, c.lapCalories[i]);
        m.push_back(l);
    }
    fit::DataMessage run = session(kStartMs, 60.0 * double(c.lapCalories.size()));
    if (c.sessionCalories)
        set(run, 11, *c.sessionCalories);
    m.push_back(run);
    const TrainingSession s = parseOk(encode(m));
    ASSERT_EQ(s.sessions.size(), 1u);
    EXPECT_EQ(s.sessions[0].caloriesTotal, c.expected);
    EXPECT_EQ(s.caloriesTotal, c.expected);
}

INSTANTIATE_TEST_SUITE_P(SessionAndLaps, FitImportCalories,
                         ::testing::Values(CaloriesCase{std::nullopt, {100, 150}, 250},
                                           CaloriesCase{0, {100, 150}, 250},
                                           CaloriesCase{300, {100, 150}, 300}, CaloriesCase{0, {0, 0}, 0}));

TEST(FitImport, MultisportCombinesSubSessionsAndTakesMaximaFromSamples)
{
    std::vector<fit::DataMessage> m{fileId()};
    for (int t = 0; t < 120; ++t) {
        fit::DataMessage r = record(kStartMs + t * 1000, t);
        set(r, 3, t == 100 ? 190 : 120);
        m.push_back(r);
    }
    fit::DataMessage l1 = lap(kStartMs, 60);
    set(l1, 11, 40);
    fit::DataMessage l2 = lap(kStartMs + 60000, 60);
    set(l2, 11, 50);
    m.push_back(l1);
    fit::DataMessage swim = session(kStartMs, 60, 5, "Open Water");
    setReal(swim, 9, 1000);
    m.push_back(swim);
    m.push_back(l2);
    fit::DataMessage bike = session(kStartMs + 60000, 60, 2, "Sport.Cycling");
    setReal(bike, 9, 20000);
    set(bike, 11, 300);
    m.push_back(bike);

    const TrainingSession s = parseOk(encode(m));
    EXPECT_EQ(s.type, QStringLiteral("multisport"));
    ASSERT_EQ(s.sessions.size(), 2u);
    EXPECT_EQ(s.sessions[0].type, QStringLiteral("open water"));
    EXPECT_EQ(s.sessions[1].type, QStringLiteral("cycling"));
    EXPECT_EQ(s.startTime, s.sessions[0].startTime);
    EXPECT_EQ(s.endTime, s.sessions[1].endTime);
    EXPECT_DOUBLE_EQ(s.totalDistance.value_or(NAN), 21000);
    EXPECT_EQ(s.hrMax, 190);
    ASSERT_EQ(s.sessions[0].laps.size(), 1u);
    ASSERT_EQ(s.sessions[1].laps.size(), 1u);
    EXPECT_EQ(s.sessions[0].caloriesTotal, 40); // filled from its lap
    EXPECT_EQ(s.sessions[1].caloriesTotal, 300);
    EXPECT_EQ(s.caloriesTotal, 340);
}

TEST(FitImport, PoolSwimWithLengthsAndNoRecordsKeepsLapsWithoutSamples)
{
    std::vector<fit::DataMessage> m{fileId()};
    for (int i = 0; i < 4; ++i) {
        fit::DataMessage len = length(kStartMs + i * 30000, 30);
        m.push_back(len);
    }
    fit::DataMessage l1 = lap(kStartMs, 60);
    setReal(l1, 9, 50);
    fit::DataMessage l2 = lap(kStartMs + 60000, 60);
    setReal(l2, 9, 50);
    m.push_back(l1);
    m.push_back(l2);
    fit::DataMessage s = session(kStartMs, 120, 5, "Pool Swim");
    setReal(s, 9, 100);
    m.push_back(s);
    const TrainingSession session = parseOk(encode(m));
    EXPECT_EQ(session.type, QStringLiteral("pool swim"));
    ASSERT_EQ(allLaps(session).size(), 2u);
    EXPECT_DOUBLE_EQ(allLaps(session)[1].totalDistance, 50);
    EXPECT_FALSE(session.hasAnySamples());
    EXPECT_DOUBLE_EQ(session.totalDistance.value_or(NAN), 100);
}

TEST(FitImport, IndoorActivityHasSamplesButNoPositions)
{
    const TrainingSession s = parseOk(runActivity(600, 300, /*gps*/ false));
    EXPECT_FALSE(s.hasPositionSamples());
    EXPECT_TRUE(s.hasHrSamples());
    EXPECT_TRUE(s.hasSpeedSamples());
    EXPECT_TRUE(s.hasPowerSamples());
}

TEST(FitImport, DeveloperFieldsDoNotDisturbTheImport)
{
    const TrainingSession plain = parseOk(runActivity(300, 300));
    const TrainingSession withDev = parseOk(runActivity(300, 300, true, true));
    EXPECT_EQ(withDev.id, plain.id);
    ASSERT_EQ(allLaps(withDev).size(), 1u);
    EXPECT_EQ(allLaps(withDev)[0].powerSamples, allLaps(plain)[0].powerSamples);
    EXPECT_EQ(allLaps(withDev)[0].hrSamples.size(), 300u);
}

TEST(FitImport, SegmentMessagesDoNotChangeTheSession)
{
    const std::vector<uint8_t> bytes = runWithSegments(600, 300);
    const auto file = fit::FitFile::fromBytes(bytes);
    ASSERT_TRUE(file);
    int segmentMessages = 0;
    for (const fit::FitRecord &r : file->records)
        segmentMessages +=
            !r.header.isDefinition && r.message.globalId() >= 142 && r.message.globalId() <= 150;
    EXPECT_EQ(segmentMessages, 8); // per lap: one id, one segment lap, two points

    const TrainingSession plain = parseOk(runActivity(600, 300));
    const TrainingSession withSegments = parseOk(bytes);
    EXPECT_EQ(withSegments, plain);
    EXPECT_EQ(allLaps(withSegments).size(), 2u);
}

struct GapCase {
    const char *name;
    int64_t lapOffsetMs;
    double lapSeconds;
    std::optional<qint64> gapSeconds; // none: no gap lap
};
class FitImportGapLap : public ::testing::TestWithParam<GapCase> {};

TEST_P(FitImportGapLap, PolarFileGetsATrailingLapOnlyAfterMoreThanTwoSeconds)
{
    const GapCase &c = GetParam();
    const TrainingSession s = parseOk(polarFile(100, c.lapOffsetMs, c.lapSeconds));
    const std::vector<Lap> laps = allLaps(s);
    if (!c.gapSeconds) {
        EXPECT_EQ(laps.size(), 1u);
        return;
    }
    ASSERT_EQ(laps.size(), 2u);
    const Lap &gap = laps[1];
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(gap.duration).count(), *c.gapSeconds);
    EXPECT_EQ(gap.startTime, laps[0].endTime);
    EXPECT_EQ(gap.id, QString::number(laps[0].endTime.toMSecsSinceEpoch()));
    EXPECT_EQ(gap.endTime, s.sessions[0].endTime);
    EXPECT_GE(qint64(gap.hrSamples.size()), *c.gapSeconds); // records of the trailing stretch
}

INSTANTIATE_TEST_SUITE_P(Cases, FitImportGapLap,
                         ::testing::Values(GapCase{"ten_seconds", 0, 90, 10},
                                           GapCase{"two_seconds", 0, 98, {}},
                                           GapCase{"three_seconds", 0, 97, 3}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FitImport, GarminFileGetsNoGapLap)
{
    std::vector<fit::DataMessage> m{fileId()};
    m.push_back(lap(kStartMs, 50));
    m.push_back(session(kStartMs, 100));
    EXPECT_EQ(allLaps(parseOk(encode(m))).size(), 1u);
}

TEST(FitImport, FileWithoutLapsGetsOneLapFromTheSessionHoldingEveryRecord)
{
    std::vector<fit::DataMessage> m{fileId()};
    for (int t = 0; t < 60; ++t)
        m.push_back(record(kStartMs + t * 1000, t));
    fit::DataMessage s = session(kStartMs, 50);
    set(s, 18, 85);
    set(s, 11, 77);
    m.push_back(s);
    const TrainingSession session = parseOk(encode(m));
    const std::vector<Lap> laps = allLaps(session);
    ASSERT_EQ(laps.size(), 1u);
    EXPECT_EQ(laps[0].id, session.sessions[0].id);
    EXPECT_EQ(laps[0].type, QStringLiteral("run"));
    EXPECT_EQ(laps[0].cadenceAverage, 0);
    EXPECT_EQ(laps[0].caloriesTotal, 77);
    EXPECT_EQ(laps[0].hrSamples.size(), 60u); // the records after its end are nearest to it
}

struct DeviceCase {
    const char *name;
    FileIdParams fileId;
    const char *manufacturer;
    const char *product;
    QString id;
};
class FitImportDevice : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(FitImportDevice, NamesDeviceAndIdFromTheFileId)
{
    const DeviceCase &c = GetParam();
    std::vector<fit::DataMessage> m{fileId(c.fileId), lap(kStartMs, 60), session(kStartMs, 60, 1, "Running")};
    const TrainingSession s = parseOk(encode(m));
    ASSERT_TRUE(s.device);
    EXPECT_EQ(s.device->manufacturer, QString::fromLatin1(c.manufacturer));
    EXPECT_EQ(s.device->product, QString::fromLatin1(c.product));
    // The file's serial number tells two watches of one maker apart; "-1" when it has none.
    EXPECT_EQ(s.device->serialNumber,
              c.fileId.serialNumber ? QString::number(*c.fileId.serialNumber) : QStringLiteral("-1"));
    EXPECT_EQ(s.id, c.id);
    EXPECT_EQ(s.integration, QString::fromLatin1(c.manufacturer));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitImportDevice,
    ::testing::Values(
        DeviceCase{"garmin_product_number",
                   {.product = 3843},
                   "garmin",
                   "GarminProduct.edge1040",
                   QString::number(kStartMs)},
        DeviceCase{"garmin_product_name",
                   {.product = 3843, .productName = "Edge 1040"},
                   "garmin",
                   "Edge 1040",
                   QString::number(kStartMs)},
        DeviceCase{"garmin_unknown_product", {.product = 17}, "garmin", "unknown", QString::number(kStartMs)},
        DeviceCase{
            "garmin_no_product", {.product = std::nullopt}, "garmin", "unknown", QString::number(kStartMs)},
        DeviceCase{"polar",
                   {.manufacturer = 123, .product = 5},
                   "polar",
                   "unknown",
                   QStringLiteral("running_%1").arg(kStartMs)},
        DeviceCase{"polar_with_name",
                   {.manufacturer = 123, .productName = "Vantage V3"},
                   "polar",
                   "Vantage V3",
                   QStringLiteral("running_%1").arg(kStartMs)},
        DeviceCase{"other_maker",
                   {.manufacturer = 32, .serialNumber = 1234},
                   "unknown",
                   "unknown",
                   QStringLiteral("%1_1234").arg(kStartMs)},
        DeviceCase{"unknown_maker_number",
                   {.manufacturer = 333, .serialNumber = std::nullopt},
                   "unknown",
                   "unknown",
                   QStringLiteral("%1_4").arg(kStartMs)},
        DeviceCase{"no_time_created",
                   {.manufacturer = 1, .timeCreated = std::nullopt},
                   "garmin",
                   "GarminProduct.fenix7",
                   QString::number(kStartMs)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FitImport, GivenIdAndIntegrationWin)
{
    std::vector<fit::DataMessage> m{fileId({.manufacturer = 123}), lap(kStartMs, 60)};
    fit::DataMessage s = session(kStartMs, 60);
    setReal(s, 15, 5.0);
    setReal(s, 125, 5.5);
    setReal(s, 24, 3.2);
    m.push_back(s);
    const TrainingSession garmin = parseOk(encode(m), QStringLiteral("12345"), QStringLiteral("garmin"));
    EXPECT_EQ(garmin.id, QStringLiteral("12345"));
    EXPECT_EQ(garmin.device->manufacturer, QStringLiteral("polar"));
    EXPECT_DOUBLE_EQ(garmin.sessions[0].speedMax.value_or(NAN), 19.8);
    EXPECT_DOUBLE_EQ(garmin.aerobicTrainingEffect.value_or(NAN), 3.2);
    const TrainingSession polar = parseOk(encode(m));
    EXPECT_FALSE(polar.aerobicTrainingEffect); // only a Garmin watch's effects are taken
    EXPECT_DOUBLE_EQ(polar.sessions[0].speedMax.value_or(NAN), 19.8); // km/h for every source
}

TEST(FitImport, SessionFieldsWithoutProfileNameOrSport)
{
    std::vector<fit::DataMessage> m{fileId(), lap(kStartMs, 60),
                                    session(kStartMs, 3599.9, std::nullopt, std::nullopt),
                                    session(kStartMs + 3600000, 60, 1, std::nullopt)};
    const TrainingSession s = parseOk(encode(m));
    ASSERT_EQ(s.sessions.size(), 2u);
    EXPECT_EQ(s.sessions[0].type, QStringLiteral("unknown"));
    EXPECT_EQ(s.sessions[0].id, QStringLiteral("Unknown_%1").arg(kStartMs));
    EXPECT_EQ(s.sessions[0].duration, std::chrono::seconds(3599));
    EXPECT_EQ(s.sessions[1].type, QStringLiteral("running"));
}

struct SkipCase {
    const char *name;
    std::vector<uint8_t> bytes;
    const char *reason;
};
class FitImportSkip : public ::testing::TestWithParam<SkipCase> {};

TEST_P(FitImportSkip, GivesNoSessionAndSaysWhy)
{
    const ActivityParseResult r = parseFit(std::span<const uint8_t>(GetParam().bytes));
    EXPECT_FALSE(r.failed()) << r.error.toStdString();
    EXPECT_FALSE(r.session);
    EXPECT_TRUE(r.skipReason.contains(QLatin1String(GetParam().reason))) << r.skipReason.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitImportSkip,
    ::testing::Values(SkipCase{"device_file", encode({fileId({.type = 1})}), "file type 1"},
                      SkipCase{"settings_file", encode({fileId({.type = 2})}), "file type 2"},
                      SkipCase{"unknown_type", encode({fileId({.type = 8})}), "file type 8"},
                      SkipCase{"no_file_id", encode({session(kStartMs, 60)}), "no file_id"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FitImport, BrokenFilesGiveAnErrorNotASession)
{
    std::vector<uint8_t> undecodable = runActivity(60, 60);
    undecodable[12] = 0x0F; // the first record: a data record of a local id never defined
    rewriteCrc(undecodable);
    for (const auto &bytes : {undecodable, std::vector<uint8_t>{1, 2, 3}, std::vector<uint8_t>{}}) {
        const ActivityParseResult r = parseFit(std::span<const uint8_t>(bytes));
        EXPECT_TRUE(r.failed());
        EXPECT_FALSE(r.session);
    }
    const ActivityParseResult noSession =
        parseFit(std::span<const uint8_t>(encode({fileId(), lap(kStartMs, 60)})));
    EXPECT_TRUE(noSession.failed());
    fit::DataMessage noStart = fit::DataMessage::forWriting(19);
    setReal(noStart, 7, 60);
    const ActivityParseResult noLapStart =
        parseFit(std::span<const uint8_t>(encode({fileId(), noStart, session(kStartMs, 60)})));
    EXPECT_TRUE(noLapStart.error.contains(QLatin1String("start_time")));
}

TEST(FitImport, AnotherHeaderDataTypeIsLoggedAndTheFileImports)
{
    const QString warning = QStringLiteral("FIT header data type is not \".FIT\"; decoding goes on");
    std::vector<uint8_t> bytes = runActivity(60, 60);
    bytes[9] = 'X'; // ".XIT"
    rewriteCrc(bytes);
    {
        zavoriz::testing::LogCapture log;
        const ActivityParseResult r = parseFit(std::span<const uint8_t>(bytes));
        EXPECT_FALSE(r.failed()) << r.error.toStdString();
        EXPECT_TRUE(r.session);
        EXPECT_TRUE(log.contains(warning));
    }
    zavoriz::testing::LogCapture log;
    EXPECT_TRUE(parseFit(std::span<const uint8_t>(runActivity(60, 60))).session);
    EXPECT_FALSE(log.contains(warning));
}

// Why a file gives no session, in the athlete's words; the developer's words (the codec's and
// the Part's texts) stay in `error` and `skipReason` for the log.
struct ReasonCase {
    const char *name;
    std::vector<uint8_t> bytes;
    bool refused; // failed; otherwise skipped
    const char *reason;
    const char *detail; // in error or skipReason
};
class FitImportReason : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(FitImportReason, SaysWhyInTheAthletesWords)
{
    const ReasonCase &c = GetParam();
    const ActivityParseResult r = parseFit(std::span<const uint8_t>(c.bytes));
    EXPECT_FALSE(r.session);
    EXPECT_EQ(r.failed(), c.refused);
    EXPECT_EQ(r.reason, QLatin1String(c.reason));
    const QString detail = c.refused ? r.error : r.skipReason;
    EXPECT_TRUE(detail.contains(QLatin1String(c.detail))) << detail.toStdString();
}

std::vector<uint8_t> notFitHeader()
{
    std::vector<uint8_t> bytes = runActivity(60, 60);
    bytes.resize(bytes.size() - 30);
    bytes[9] = 'X';
    return bytes;
}

std::vector<uint8_t> undefinedLocalId()
{
    std::vector<uint8_t> bytes = runActivity(60, 60);
    bytes[bytes[0]] = 0x0F; // the first record: a data record of a local id never defined
    rewriteCrc(bytes);
    return bytes;
}

std::vector<uint8_t> cutBeforeFileId()
{
    const std::vector<uint8_t> whole = runActivity(60, 60);
    return std::vector<uint8_t>(whole.begin(), whole.begin() + whole[0] + 4);
}

// A message of the device's own whose definition gives a field no bytes.
std::vector<uint8_t> emptyField()
{
    using namespace fittest;
    return file(
        concat({definition(0, 0, {{0, 1, 0x00}}), {0x00, 4}, definition(1, 0xFF00, {{1, 0, 0x02}}), {0x01}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitImportReason,
    ::testing::Values(ReasonCase{"workout", encode({fileId({.type = 5})}), false,
                                 "This is a workout file, not a recorded activity", "workout"},
                      ReasonCase{"settings", encode({fileId({.type = 2})}), false,
                                 "This is a settings file, not a recorded activity", "file type 2"},
                      ReasonCase{"device", encode({fileId({.type = 1})}), false,
                                 "This is a device file, not a recorded activity", "file type 1"},
                      ReasonCase{"unknown_type", encode({fileId({.type = 8})}), false,
                                 "This file holds no recorded activity", "file type 8"},
                      ReasonCase{"activity_without_session", encode({fileId(), lap(kStartMs, 60)}), true,
                                 "The file holds no finished activity (it has no session summary)",
                                 "no session message"},
                      ReasonCase{"not_fit", notFitHeader(), true, "This is not a FIT file", "Truncated"},
                      ReasonCase{"empty", {}, true, "This is not a FIT file", ""},
                      ReasonCase{"cut_before_file_id", cutBeforeFileId(), true,
                                 "The file is cut short before anything that can be imported", "Truncated"},
                      ReasonCase{"undefined_local_id", undefinedLocalId(), true,
                                 "The file is damaged (its records cannot be read)",
                                 "DefinitionMessage not defined for localId: 15"},
                      ReasonCase{"empty_field", emptyField(), true,
                                 "The file is damaged (its records cannot be read)", "Field field is empty"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FitImport, RecordsBetweenLapsGoToTheNearestLapOrBothOnATie)
{
    std::vector<fit::DataMessage> m{fileId()};
    m.push_back(record(kStartMs + 70000, 70)); // 10 s after lap 1, 20 s before lap 2
    m.push_back(record(kStartMs + 75000, 75)); // 15 s from each
    m.push_back(record(0, 0));                 // no real time: before every lap
    m.push_back(lap(kStartMs, 60));
    m.push_back(lap(kStartMs + 90000, 60));
    m.push_back(session(kStartMs, 150));
    const std::vector<Lap> laps = allLaps(parseOk(encode(m)));
    ASSERT_EQ(laps.size(), 2u);
    const QDateTime at70 = QDateTime::fromMSecsSinceEpoch(kStartMs + 70000);
    const QDateTime at75 = QDateTime::fromMSecsSinceEpoch(kStartMs + 75000);
    EXPECT_TRUE(laps[0].hrSamples.find(at70));
    EXPECT_FALSE(laps[1].hrSamples.find(at70));
    EXPECT_TRUE(laps[0].hrSamples.find(at75));
    EXPECT_TRUE(laps[1].hrSamples.find(at75));
}

// A record that carries no time cannot be placed on the session's time line: its values are
// left out rather than dated 1970 in the first lap, where they would also count in its figures.
TEST(FitImport, RecordWithoutATimeGivesNoSample)
{
    std::vector<fit::DataMessage> m{fileId()};
    fit::DataMessage untimed = fit::DataMessage::forWriting(20);
    set(untimed, 3, 250);     // heart rate
    setReal(untimed, 2, 900); // altitude
    m.push_back(untimed);
    for (int t = 0; t < 60; ++t)
        m.push_back(record(kStartMs + t * 1000, t));
    m.push_back(lap(kStartMs, 60));
    m.push_back(session(kStartMs, 60));
    const TrainingSession session = parseOk(encode(m));
    const std::vector<Lap> laps = allLaps(session);
    ASSERT_EQ(laps.size(), 1u);
    EXPECT_EQ(laps[0].hrSamples.size(), 60u);
    EXPECT_EQ(laps[0].altitudeSamples.size(), 60u);
    EXPECT_FALSE(laps[0].hrSamples.find(QDateTime::fromMSecsSinceEpoch(0)));
    EXPECT_LT(laps[0].hrMax, 250);
    EXPECT_LT(laps[0].altitudeMax, 900);
    EXPECT_LT(session.hrMax.value_or(0), 250);
}

TEST(FitImport, LapOutsideEverySubSessionIsKeptInTheNearest)
{
    std::vector<fit::DataMessage> m{fileId()};
    m.push_back(lap(kStartMs - 1000, 60));    // starts before the first sub-session
    m.push_back(lap(kStartMs + 600000, 60));  // inside the second
    m.push_back(lap(kStartMs + 2000000, 60)); // after everything
    m.push_back(session(kStartMs, 300, 1, "Run"));
    m.push_back(session(kStartMs + 600000, 600, 2, "Ride"));
    const TrainingSession s = parseOk(encode(m));
    ASSERT_EQ(s.sessions.size(), 2u);
    ASSERT_EQ(s.sessions[0].laps.size(), 1u);
    EXPECT_EQ(s.sessions[0].laps[0].id, QString::number(kStartMs - 1000));
    ASSERT_EQ(s.sessions[1].laps.size(), 2u);
    EXPECT_EQ(s.sessions[1].laps[1].subSessionId, s.sessions[1].id);
}

TEST(FitImport, LapEndingUpToFiveSecondsAfterItsSubSessionBelongsToIt)
{
    std::vector<fit::DataMessage> m{fileId()};
    m.push_back(lap(kStartMs, 64.9));
    m.push_back(session(kStartMs, 60));
    m.push_back(session(kStartMs + 70000, 60));
    const TrainingSession s = parseOk(encode(m));
    // 64 s lap: 4 s past the first sub-session's end.
    EXPECT_EQ(s.sessions[0].laps.size(), 1u);
}

TEST(FitImport, ImportedSessionSavesAndReadsBackInKmh)
{
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    const TrainingSession s = parseOk(runActivity(600, 300));
    saveTrainingSession(db, s, true).waitForFinished();
    saveTrainingSession(db, s, true).waitForFinished(); // importing twice keeps one session
    const auto back = getTrainingSessionById(db, s.id, TrainingZones::defaults()).result();
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->speedAvg.value_or(NAN), 10.8, 1e-6);
    ASSERT_EQ(allLaps(*back).size(), 2u);
    EXPECT_NEAR(allLaps(*back)[0].speedSamples.entries().front().second, 10.8, 1e-6);
    EXPECT_EQ(readSessions(db, TrainingZones::defaults()).result().size(), 1u);
}

// The exercise load and the training effects are what the session messages hold: stored and read
// back as they are, a recorded 0 as 0, and a figure no message holds as NULL, read back absent.
// (Values a tenth's scale holds exactly, so they compare equal.)
struct TrainingEffectCase {
    const char *name;
    std::optional<double> aerobic, anaerobic, load; // of the one session message
    std::optional<QString> integration;
    std::optional<double> sessionAerobic, sessionAnaerobic, sessionLoad; // expected
};
class FitImportTrainingEffect : public ::testing::TestWithParam<TrainingEffectCase> {};

TEST_P(FitImportTrainingEffect, IsStoredAsTheFileHoldsIt)
{
    const TrainingEffectCase &c = GetParam();
    std::vector<fit::DataMessage> m{fileId(), lap(kStartMs, 60)};
    fit::DataMessage run = session(kStartMs, 60);
    if (c.aerobic)
        setReal(run, 24, *c.aerobic);
    if (c.anaerobic)
        setReal(run, 137, *c.anaerobic);
    if (c.load)
        setReal(run, 168, *c.load);
    m.push_back(run);
    const TrainingSession s = parseOk(encode(m), std::nullopt, c.integration);
    ASSERT_EQ(s.sessions.size(), 1u);
    EXPECT_EQ(s.aerobicTrainingEffect, c.sessionAerobic);
    EXPECT_EQ(s.anaerobicTrainingEffect, c.sessionAnaerobic);
    EXPECT_EQ(s.exerciseLoad, c.sessionLoad);
    EXPECT_EQ(s.sessions[0].aerobicTrainingEffect, c.aerobic); // a leg keeps what its message holds
    EXPECT_EQ(s.sessions[0].anaerobicTrainingEffect, c.anaerobic);
    EXPECT_EQ(s.sessions[0].exerciseLoad, c.load);

    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    saveTrainingSession(db, s, true).waitForFinished();
    const auto expectStored = [&](const char *table, const char *key, const std::optional<double> &aerobic,
                                  const std::optional<double> &anaerobic, const std::optional<double> &load) {
        const SqlRows rows =
            db.select(QStringLiteral("SELECT aerobic_training_effect, anaerobic_training_effect, "
                                     "exercise_load FROM %1 WHERE %2 = ?")
                          .arg(QLatin1String(table), QLatin1String(key)),
                      {Value(s.id)})
                .result();
        ASSERT_EQ(rows.size(), 1u) << table;
        const auto column = [&](const char *name) -> std::optional<double> {
            const Value &v = rows[0].value(QLatin1String(name));
            return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
        };
        EXPECT_EQ(column("aerobic_training_effect"), aerobic) << table;
        EXPECT_EQ(column("anaerobic_training_effect"), anaerobic) << table;
        EXPECT_EQ(column("exercise_load"), load) << table;
    };
    expectStored("training_sessions", "id", c.sessionAerobic, c.sessionAnaerobic, c.sessionLoad);
    expectStored("training_session_sessions", "session_id", c.aerobic, c.anaerobic, c.load);
    const auto back = getTrainingSessionById(db, s.id, TrainingZones::defaults()).result();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->aerobicTrainingEffect, c.sessionAerobic);
    EXPECT_EQ(back->anaerobicTrainingEffect, c.sessionAnaerobic);
    EXPECT_EQ(back->exerciseLoad, c.sessionLoad);
    ASSERT_EQ(back->sessions.size(), 1u);
    EXPECT_EQ(back->sessions[0].aerobicTrainingEffect, c.aerobic);
    EXPECT_EQ(back->sessions[0].exerciseLoad, c.load);
    const Value map = back->toMap();
    EXPECT_EQ(map["training_effect"].isNull(), !c.sessionLoad);
    EXPECT_EQ(map["aerobic_training_effect"].isNull(), !c.sessionAerobic);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, FitImportTrainingEffect,
    ::testing::Values(TrainingEffectCase{"none_given", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                         std::nullopt, std::nullopt, std::nullopt},
                      TrainingEffectCase{"recorded_zero", 0.0, 0.0, 0.0, std::nullopt, 0.0, 0.0, 0.0},
                      TrainingEffectCase{"given", 3.5, 1.5, 96.0, std::nullopt, 3.5, 1.5, 96.0},
                      TrainingEffectCase{"load_alone", std::nullopt, std::nullopt, 40.5, std::nullopt,
                                         std::nullopt, std::nullopt, 40.5},
                      TrainingEffectCase{"another_source_takes_none", 3.5, 1.5, 96.0, QStringLiteral("polar"),
                                         std::nullopt, std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FitImport, AMultisportSessionsTrainingEffectSumsTheLegsThatHoldOne)
{
    std::vector<fit::DataMessage> m{fileId(), lap(kStartMs, 60), lap(kStartMs + 60000, 60)};
    fit::DataMessage swim = session(kStartMs, 60, 5, "Open Water");
    setReal(swim, 24, 2.5);
    m.push_back(swim);
    m.push_back(session(kStartMs + 60000, 60, 2, "Bike"));
    const TrainingSession s = parseOk(encode(m));
    ASSERT_EQ(s.sessions.size(), 2u);
    EXPECT_EQ(s.aerobicTrainingEffect, 2.5);
    EXPECT_FALSE(s.anaerobicTrainingEffect);
    EXPECT_FALSE(s.exerciseLoad);
    EXPECT_FALSE(s.sessions[1].aerobicTrainingEffect);
}

TEST(FitImport, FieldsOfMisfitSizeReadAbsentAndTheRideImports)
{
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    const TrainingSession s = parseOk(misfitRide(120));
    ASSERT_EQ(s.sessions.size(), 1u);
    const std::vector<Lap> laps = allLaps(s);
    ASSERT_EQ(laps.size(), 1u);
    const Lap &lap = laps[0];
    // Distance (uint32 in one byte) and speed (uint16 in three bytes) read absent ...
    EXPECT_TRUE(lap.distanceSamples.isEmpty());
    EXPECT_TRUE(lap.speedSamples.isEmpty());
    // ... and every field around them reads as written.
    ASSERT_EQ(lap.hrSamples.size(), 120u);
    ASSERT_EQ(lap.powerSamples.size(), 120u);
    ASSERT_EQ(lap.cadenceSamples.size(), 120u);
    for (size_t i = 0; i < 120; ++i) {
        EXPECT_EQ(lap.hrSamples.msecsAt(i), kStartMs + int64_t(i) * 1000);
        EXPECT_EQ(lap.hrSamples.entries()[i].second, 130 + int(i) % 20);
        EXPECT_DOUBLE_EQ(lap.powerSamples.entries()[i].second, 200 + int(i) % 40);
        EXPECT_DOUBLE_EQ(lap.cadenceSamples.entries()[i].second, 85 + int(i) % 10);
    }
    saveTrainingSession(db, s, true).waitForFinished();
    const auto back = getTrainingSessionById(db, s.id, TrainingZones::defaults()).result();
    ASSERT_TRUE(back);
    ASSERT_EQ(allLaps(*back).size(), 1u);
    EXPECT_EQ(allLaps(*back)[0].hrSamples, lap.hrSamples);
    EXPECT_EQ(allLaps(*back)[0].powerSamples, lap.powerSamples);
}

// tests/fixtures/fit/misfit_ride.fit, which the tool tests decode and import, is this encoder's
// output; regenerate it with ZAVORIZ_WRITE_FIXTURES=1 when the writer changes.
TEST(FitImport, MisfitRideFixtureIsTheWritersOutput)
{
    const std::vector<uint8_t> made = misfitRide(60);
    const QString path = zavoriz::testing::fixturePath(QStringLiteral("fit/misfit_ride.fit"));
    if (qEnvironmentVariableIsSet("ZAVORIZ_WRITE_FIXTURES")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char *>(made.data()), qint64(made.size()));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray stored = file.readAll();
    EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.end()), made);
}

class FieldFixture : public ::testing::TestWithParam<FixtureFile> {};

// The files of tests/fixtures/fit/ that the import tests and a person trying the app import are
// this encoder's output; regenerate them with ZAVORIZ_WRITE_FIXTURES=1 when the writer changes.
TEST_P(FieldFixture, IsTheWritersOutput)
{
    const std::vector<uint8_t> made = GetParam().make();
    ASSERT_FALSE(made.empty());
    const QString path =
        zavoriz::testing::fixturePath(QStringLiteral("fit/") + QLatin1String(GetParam().name));
    if (qEnvironmentVariableIsSet("ZAVORIZ_WRITE_FIXTURES")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char *>(made.data()), qint64(made.size()));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray stored = file.readAll();
    EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.end()), made);
}

INSTANTIATE_TEST_SUITE_P(Files, FieldFixture, ::testing::ValuesIn(fieldFixtures()), [](const auto &info) {
    std::string name = info.param.name;
    name = name.substr(0, name.find('.'));
    return name;
});

INSTANTIATE_TEST_SUITE_P(Worn, FieldFixture, ::testing::ValuesIn(wornFixtures()), [](const auto &info) {
    std::string name = info.param.name;
    name = name.substr(0, name.find('.'));
    return name;
});

TEST(FitImport, LapWarningsKeepTheirTexts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(zavoriz::LogManager::initialize(dir.path()));
    // Two sub-sessions with a lap each (each holds one of the two laps), then a sub-session of a
    // later hour whose only lap is the nearest one of another sub-session's.
    const int64_t bikeStart = kStartMs + 60000;
    parseOk(encode({fileId(), lap(kStartMs, 60), session(kStartMs, 60, 5, "Swim"), lap(bikeStart, 60),
                    session(bikeStart, 60, 2, "Bike"), session(kStartMs + 7200000, 60, 1, "Run")}));
    const QString path = zavoriz::LogManager::logFilePath();
    zavoriz::LogManager::shutdown();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(log.contains(
        QStringLiteral("warning: laps and sub sessions do not match: 1 2, session: swim_%1, lap: %1")
            .arg(kStartMs)))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("warning: No laps for session: run_%1").arg(kStartMs + 7200000)))
        << log.toStdString();
}

// Records that carry no value (here a million one-byte ones) are decoded and dropped: the session
// imports with the rest of the file.
TEST(FitImport, FileOfManyEmptyRecordsImports)
{
    const TrainingSession s = parseOk(tinyRecordsFile(1000000));
    ASSERT_EQ(s.sessions.size(), 1u);
    EXPECT_EQ(s.duration, std::chrono::seconds(60));
    EXPECT_FALSE(s.hasAnySamples());
}

namespace {

// The samples of one series over all laps, each instant once.
template <typename T>
std::map<qint64, double> mergedSamples(const TrainingSession &s, SampleSeries<T> Lap::*series)
{
    std::map<qint64, double> out;
    for (const Lap &lap : allLaps(s))
        for (const auto &[time, value] : lap.*series)
            out[time] = double(value);
    return out;
}

} // namespace

TEST(FitImportRide, PowerAscentAndCadenceAreThoseOfTheFileAndPaceIsTimeOverDistance)
{
    RideSummary file;
    const TrainingSession s = parseOk(powerRide({}, &file));
    EXPECT_EQ(s.type, QStringLiteral("road"));
    EXPECT_DOUBLE_EQ(s.powerAverage.value_or(NAN), double(file.avgPower));
    EXPECT_DOUBLE_EQ(s.powerMax.value_or(NAN), 619);
    EXPECT_DOUBLE_EQ(s.ascentTotal.value_or(NAN), double(file.ascent));
    EXPECT_DOUBLE_EQ(s.descentTotal.value_or(NAN), double(file.descent));
    EXPECT_DOUBLE_EQ(s.cadenceAverage.value_or(NAN), 87);
    EXPECT_EQ(s.hrAverage, file.avgHeartRate);
    EXPECT_NEAR(s.totalDistance.value_or(NAN), file.distance, 0.01);
    // 1200 s over the distance: minutes per kilometre, not the mean of the per-second paces.
    EXPECT_NEAR(s.paceAverage.value_or(NAN), 20.0 / (file.distance / 1000.0), 1e-6);
    EXPECT_NEAR(s.sessions[0].paceAverage.value_or(NAN), s.paceAverage.value_or(NAN), 1e-9);
    const std::vector<Lap> laps = allLaps(s);
    ASSERT_EQ(laps.size(), 2u);
    EXPECT_NEAR(laps[0].paceAverage, 10.0 / (laps[0].totalDistance / 1000.0), 1e-9);
    EXPECT_GT(laps[0].powerAverage, 0);
    EXPECT_GT(laps[1].ascentTotal, 0);
}

TEST(FitImportHeartRate, SessionAndLapsWithoutAnAverageTakeItFromTheirSamples)
{
    RideSummary file;
    const TrainingSession s = parseOk(powerRide({.sessionHeartRate = false}, &file));
    EXPECT_EQ(s.hrAverage, file.avgHeartRate);
    EXPECT_EQ(s.hrMax, file.maxHeartRate);
    EXPECT_EQ(s.sessions[0].hrAverage, file.avgHeartRate);
    for (const Lap &lap : allLaps(s)) {
        double sum = 0;
        qint64 max = 0;
        for (const auto &[time, hr] : lap.hrSamples) {
            sum += double(hr);
            max = std::max(max, hr);
        }
        EXPECT_EQ(lap.hrAverage, qint64(sum / double(lap.hrSamples.size())));
        EXPECT_EQ(lap.hrMax, max);
    }
}

TEST(FitImportHeartRate, PoolSwimTakesItsHeartRateFromTheHrMessages)
{
    std::vector<HrBeat> beats;
    const std::vector<uint8_t> bytes = poolSwimWithHr(60, 30, &beats);
    const TrainingSession s = parseOk(bytes);
    EXPECT_EQ(s.type, QStringLiteral("pool swim"));
    ASSERT_GT(beats.size(), 3000u);
    // One sample a second: the last beat of that second.
    std::map<qint64, double> expected;
    for (const HrBeat &beat : beats)
        expected[beat.ms / 1000 * 1000] = beat.bpm;
    EXPECT_EQ(mergedSamples(s, &Lap::hrSamples), expected);
    double sum = 0, max = 0;
    for (const auto &[time, bpm] : expected) {
        sum += bpm;
        max = std::max(max, bpm);
    }
    EXPECT_EQ(s.hrAverage, qint64(sum / double(expected.size())));
    EXPECT_EQ(s.hrMax, qint64(max));
    EXPECT_TRUE(s.hasAnySamples());
    // The first beat: timestamp plus the fractional half second.
    EXPECT_EQ(expected.begin()->first, kStartMs);
    EXPECT_EQ(beats.front().ms, kStartMs + 500);
}

TEST(FitImportHeartRate, RecordsWithHeartRateKeepTheirsOverHrMessages)
{
    std::vector<fit::DataMessage> m{fileId()};
    for (int t = 0; t < 10; ++t)
        m.push_back(record(kStartMs + t * 1000, t));
    fit::DataMessage hr = fit::DataMessage::forWriting(132);
    set(hr, 253, kStartMs);
    setReal(hr, 9, 100.0);
    set(hr, 6, 60);
    m.push_back(hr);
    m.push_back(lap(kStartMs, 10));
    m.push_back(session(kStartMs, 10));
    const TrainingSession s = parseOk(encode(m));
    const std::map<qint64, double> samples = mergedSamples(s, &Lap::hrSamples);
    ASSERT_EQ(samples.size(), 10u);
    EXPECT_EQ(samples.at(kStartMs), 120); // the record's, not the hr message's 60
}

TEST(FitImportDevices, EachWatchKeepsItsSerialNumberAndProduct)
{
    const TrainingSession edge = parseOk(powerRide());
    ASSERT_TRUE(edge.device);
    EXPECT_EQ(edge.device->product, QStringLiteral("GarminProduct.edge500"));
    EXPECT_EQ(edge.device->serialNumber, QStringLiteral("3811234567"));
    // A file_id without product and serial number: the creator's device_info gives them.
    const TrainingSession fenix =
        parseOk(powerRide({.file = {.product = std::nullopt, .serialNumber = std::nullopt},
                           .creatorProduct = 1967,
                           .creatorSerialNumber = 3900000042}));
    ASSERT_TRUE(fenix.device);
    EXPECT_EQ(fenix.device->product, QStringLiteral("GarminProduct.fenix2"));
    EXPECT_EQ(fenix.device->serialNumber, QStringLiteral("3900000042"));
}

TEST(FitImportTimes, DeviceRelativeTimesStartAtTheFilesTimeCreated)
{
    const TrainingSession s = parseOk(deviceRelativeRun(1200, 1000));
    EXPECT_EQ(s.startTime.toMSecsSinceEpoch(), kStartMs);
    EXPECT_EQ(s.endTime.toMSecsSinceEpoch(), kStartMs + 1200 * 1000);
    EXPECT_EQ(s.id, QString::number(kStartMs));
    const std::vector<Lap> laps = allLaps(s);
    ASSERT_EQ(laps.size(), 2u);
    EXPECT_EQ(laps[1].startTime.toMSecsSinceEpoch(), kStartMs + 900 * 1000);
    EXPECT_EQ(laps[0].hrSamples.entries().front().first, kStartMs);
    EXPECT_EQ(laps[0].hrSamples.size(), 901u);
    EXPECT_EQ(s.date, QDateTime(QDateTime::fromMSecsSinceEpoch(kStartMs).date(), QTime(0, 0)));
}

TEST(FitImportTimes, ATimestampCorrelationPlacesDeviceRelativeTimes)
{
    const int64_t correlated = kStartMs + 3 * 3600 * 1000;
    const TrainingSession s = parseOk(deviceRelativeRun(600, 52000, true, correlated));
    EXPECT_EQ(s.startTime.toMSecsSinceEpoch(), correlated);
    EXPECT_EQ(s.id, QString::number(correlated)); // no time_created: the start names the session
    EXPECT_EQ(allLaps(s).front().hrSamples.entries().front().first, correlated);
}

// A Forerunner of 2010 writes its records under compressed timestamp headers: each record's time
// is the last full timestamp counted on by the header's five low bits, whichever message gave
// that timestamp (one the FIT profile does not know included). The session, its lap and every
// sample lie on the file's own dates, not in 1970 or 1989.
class FitImportCompressedTimes : public ::testing::TestWithParam<FullTimestamps> {};

TEST_P(FitImportCompressedTimes, CountOnFromTheLastFullTimestamp)
{
    std::vector<int64_t> recordMs;
    const std::vector<uint8_t> bytes = compressedTimestampRun(1800, kForerunnerStart, &recordMs, GetParam());
    ASSERT_GT(recordMs.size(), 300u);
    const TrainingSession s = parseOk(bytes);
    const int64_t startMs = (int64_t(kForerunnerStart) + 631065600) * 1000; // 2010-07-17T06:44:24Z
    EXPECT_EQ(s.startTime.toMSecsSinceEpoch(), startMs);
    EXPECT_EQ(s.startTime.toUTC().date(), QDate(2010, 7, 17));
    EXPECT_EQ(s.endTime.toMSecsSinceEpoch(), recordMs.back());
    EXPECT_EQ(s.date.date(), QDateTime::fromMSecsSinceEpoch(startMs).date());
    const std::vector<Lap> laps = allLaps(s);
    ASSERT_EQ(laps.size(), 1u);
    EXPECT_EQ(laps[0].startTime.toMSecsSinceEpoch(), startMs);
    const std::map<qint64, double> hr = mergedSamples(s, &Lap::hrSamples);
    ASSERT_EQ(hr.size(), recordMs.size());
    size_t i = 0;
    for (const auto &[time, value] : hr)
        EXPECT_EQ(time, recordMs[i++]);
    EXPECT_EQ(mergedSamples(s, &Lap::distanceSamples).size(), recordMs.size());
}

INSTANTIATE_TEST_SUITE_P(Forerunner, FitImportCompressedTimes,
                         ::testing::Values(FullTimestamps::FirstRecord, FullTimestamps::UnknownMessage),
                         [](const auto &info) {
                             return info.param == FullTimestamps::FirstRecord
                                        ? std::string("first_record")
                                        : std::string("unknown_message");
                         });

TEST(FitImportRecovery, RideCutShortKeepsEveryWholeRecordBeforeTheCut)
{
    const std::vector<uint8_t> whole = powerRide();
    const TrainingSession full = parseOk(whole);
    // The battery died: the last part of the records, the lap, session and activity messages and
    // the CRC are gone, and the cut falls inside a record.
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(whole.size() * 9 / 10) + 7);
    const ActivityParseResult r = parseFit(std::span<const uint8_t>(cut));
    ASSERT_FALSE(r.failed()) << r.error.toStdString();
    ASSERT_TRUE(r.session);
    EXPECT_TRUE(r.recovered.contains(QLatin1String("cut short"))) << r.recovered.toStdString();
    EXPECT_TRUE(r.recovered.contains(QLatin1String("made from the records"))) << r.recovered.toStdString();
    const TrainingSession &s = *r.session;
    EXPECT_EQ(s.id, full.id);
    EXPECT_EQ(s.type, QStringLiteral("cycling")); // the sport of the lap that was written
    const std::map<qint64, double> hr = mergedSamples(s, &Lap::hrSamples);
    const std::map<qint64, double> fullHr = mergedSamples(full, &Lap::hrSamples);
    ASSERT_GT(hr.size(), 900u);
    ASSERT_LT(hr.size(), fullHr.size());
    // Every sample kept is the file's own; the session ends at the last whole record.
    for (const auto &[time, value] : hr)
        EXPECT_EQ(fullHr.at(time), value);
    EXPECT_EQ(s.endTime.toMSecsSinceEpoch(), hr.rbegin()->first);
    const std::map<qint64, double> distance = mergedSamples(s, &Lap::distanceSamples);
    EXPECT_DOUBLE_EQ(s.totalDistance.value_or(NAN), distance.rbegin()->second);
    EXPECT_EQ(s.device->serialNumber, QStringLiteral("3811234567"));
    EXPECT_GT(s.powerAverage, 0);
    EXPECT_GT(s.hrAverage, 0);
}

// A file cut short before its summary whose records carry no time (their timestamp is not
// written, or holds the format's invalid value) has nothing to date the activity by: it is refused
// as a file without a session, never imported as a session of 1 January 1970.
TEST(FitImportRecovery, RecordsWithoutATimeAreNotImportedAsASessionOf1970)
{
    for (const bool invalidTimestamp : {false, true}) {
        std::vector<fit::DataMessage> messages{fitwrite::fileId()};
        for (int t = 0; t < 120; ++t) {
            fit::DataMessage r = fit::DataMessage::forWriting(20);
            if (invalidTimestamp)
                fitwrite::set(r, 253, (int64_t(0xFFFFFFFF) + 631065600) * 1000);
            fitwrite::set(r, 3, 120 + t % 20);
            fitwrite::setReal(r, 5, 3.0 * t);
            messages.push_back(r);
        }
        const std::vector<uint8_t> whole = fitwrite::encode(messages);
        std::vector<uint8_t> cut(whole.begin(), whole.end() - 5);
        const ActivityParseResult r = parseFit(std::span<const uint8_t>(cut));
        EXPECT_TRUE(r.failed()) << invalidTimestamp;
        EXPECT_FALSE(r.session) << (r.session ? r.session->startTime.toString(Qt::ISODate).toStdString()
                                              : "");
        EXPECT_FALSE(r.reason.isEmpty());
    }
}

TEST(FitImportRecovery, FilesThatAreNotFitOrCannotBeDecodedAreStillRefused)
{
    const std::vector<uint8_t> whole = powerRide({.seconds = 120, .lapSeconds = 60});
    std::vector<uint8_t> cut(whole.begin(), whole.end() - 40);
    std::vector<uint8_t> notFit = cut;
    notFit[9] = 'X'; // ".XIT"
    EXPECT_TRUE(parseFit(std::span<const uint8_t>(notFit)).failed());
    // A cut before the first record leaves nothing to import.
    std::vector<uint8_t> headerOnly(whole.begin(), whole.begin() + 20);
    EXPECT_TRUE(parseFit(std::span<const uint8_t>(headerOnly)).failed());
}

// The device wrote the whole ride, but the file's checksum does not match it: every record
// decodes, so the ride is kept as it is, marked recovered (its values may hold the damage).
TEST(FitImportRecovery, ABrokenChecksumAloneKeepsTheRide)
{
    const std::vector<uint8_t> whole = powerRide({.seconds = 120, .lapSeconds = 60});
    const TrainingSession full = parseOk(whole);
    for (const size_t at : {whole.size() - 1, whole.size() / 2}) {
        std::vector<uint8_t> badCrc = whole;
        badCrc[at] ^= 0x21; // the CRC itself, or a value inside a record
        const ActivityParseResult r = parseFit(std::span<const uint8_t>(badCrc));
        ASSERT_FALSE(r.failed()) << r.error.toStdString();
        ASSERT_TRUE(r.session);
        EXPECT_TRUE(r.damaged);
        EXPECT_TRUE(r.recovered.startsWith(QLatin1String("Recovered: the file's checksum does not match")))
            << r.recovered.toStdString();
        EXPECT_TRUE(r.recoveredDetail.contains(QLatin1String("CRC mismatch")))
            << r.recoveredDetail.toStdString();
        EXPECT_EQ(r.session->id, full.id);
        EXPECT_EQ(r.session->endTime, full.endTime);
        EXPECT_EQ(mergedSamples(*r.session, &Lap::hrSamples).size(),
                  mergedSamples(full, &Lap::hrSamples).size());
    }
}

// A ride as long as its header says, whose last record the device left unfinished: the record
// holds fewer bytes than its definition, the file's last two bytes are no CRC of it. The records
// before it are the ride, marked cut short, as a file that ends early is.
TEST(FitImportRecovery, ARecordCutInsideTheDeclaredSizeKeepsTheRecordsBeforeIt)
{
    const std::vector<uint8_t> whole = powerRide({.seconds = 600, .lapSeconds = 300});
    const TrainingSession full = parseOk(whole);
    // Whole records up to the start of the last one (the activity message: 1 + 4 + 4 + 2 bytes),
    // then 6 of its 11 bytes, then two bytes where the CRC goes; the header declares exactly this.
    const std::vector<uint8_t> cut = cutInsideLastRecord(whole, 11, 6);
    const size_t cutAt = whole.size() - 2 - 11;
    const fit::Result<fit::FitFile> decoded = fit::FitFile::fromBytes(cut);
    ASSERT_FALSE(decoded);
    EXPECT_TRUE(decoded.error().truncated) << decoded.error().message;
    EXPECT_EQ(decoded.error().offset, cutAt);

    const ActivityParseResult r = parseFit(std::span<const uint8_t>(cut));
    ASSERT_FALSE(r.failed()) << r.error.toStdString();
    ASSERT_TRUE(r.session);
    EXPECT_TRUE(r.damaged);
    EXPECT_TRUE(r.recovered.startsWith(QLatin1String("Recovered: the file is cut short")))
        << r.recovered.toStdString();
    EXPECT_TRUE(
        r.recoveredDetail.contains(QStringLiteral("record at byte %1 needs 11 bytes, 8 remain").arg(cutAt)))
        << r.recoveredDetail.toStdString();
    // Only the activity message was lost: the laps, session and every sample are there.
    EXPECT_EQ(r.session->id, full.id);
    EXPECT_EQ(r.session->endTime, full.endTime);
    EXPECT_EQ(allLaps(*r.session).size(), allLaps(full).size());
    EXPECT_EQ(mergedSamples(*r.session, &Lap::powerSamples), mergedSamples(full, &Lap::powerSamples));
}

TEST(FitImportRecovery, AFieldOfAnUnknownBaseTypeIsSkippedAndTheRestImports)
{
    const std::vector<uint8_t> bytes = runWithUnknownBaseType(30);
    ASSERT_FALSE(bytes.empty());
    EXPECT_FALSE(fit::FitFile::fromBytes(bytes)); // the codec alone refuses it
    const ActivityParseResult r = parseFit(std::span<const uint8_t>(bytes));
    ASSERT_TRUE(r.session) << r.error.toStdString();
    EXPECT_TRUE(r.recovered.contains(QLatin1String("base type"))) << r.recovered.toStdString();
    EXPECT_EQ(mergedSamples(*r.session, &Lap::hrSamples).size(), 30u);
    // A profile field reads with its profile type, so the cadence is still there: the run's 80
    // strides a minute, 160 steps.
    EXPECT_EQ(mergedSamples(*r.session, &Lap::cadenceSamples).at(kStartMs), 160);
}

// --- Cadence in the unit the app shows it: steps a minute for a run (the file counts one foot,
// with a fraction), crank turns on a bike, strokes in the pool ---

struct CadenceCase {
    const char *name;
    std::vector<uint8_t> (*file)(int64_t);
    int leg; // index of the sub-session; -1: the session
    bool maximum;
    std::optional<double> expected;
};
class WornCadence : public ::testing::TestWithParam<CadenceCase> {};

TEST_P(WornCadence, IsInTheUnitItIsShownIn)
{
    const CadenceCase &c = GetParam();
    const TrainingSession s = parseOk(c.file(kStartMs));
    std::optional<double> cadence;
    if (c.leg < 0) {
        cadence = c.maximum ? s.cadenceMax : s.cadenceAverage;
    } else {
        ASSERT_LT(size_t(c.leg), s.sessions.size());
        const TrainingSubSession &sub = s.sessions[size_t(c.leg)];
        cadence = c.maximum ? sub.cadenceMax : sub.cadenceAverage;
    }
    if (!c.expected) {
        EXPECT_FALSE(cadence) << *cadence;
        return;
    }
    ASSERT_TRUE(cadence);
    EXPECT_DOUBLE_EQ(*cadence, *c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, WornCadence,
    ::testing::Values(
        CadenceCase{"run_average_in_steps", forerunner735RunWithFractionalCadence, -1, false, 162.5},
        CadenceCase{"run_maximum_in_steps", forerunner735RunWithFractionalCadence, -1, true, 165},
        CadenceCase{"run_leg_in_steps", forerunner735RunWithFractionalCadence, 0, false, 162.5},
        CadenceCase{"swim_strokes_as_the_file_gives", forerunner735PoolSwimWithPauses, -1, false, 28},
        CadenceCase{"triathlon_bike_in_crank_turns", forerunner735Triathlon, 2, false, 89},
        CadenceCase{"triathlon_run_in_steps", forerunner735Triathlon, 4, false, 162.5},
        // Steps and crank turns make no average together.
        CadenceCase{"triathlon_has_no_overall_cadence", forerunner735Triathlon, -1, false, std::nullopt},
        CadenceCase{"triathlon_has_no_overall_maximum", forerunner735Triathlon, -1, true, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// The laps and samples of the 735XT run count both feet too, fraction included.
TEST(WornCadence, ARunsLapsAndSamplesAreInSteps)
{
    const TrainingSession s = parseOk(forerunner735RunWithFractionalCadence());
    ASSERT_EQ(s.sessions.size(), 1u);
    ASSERT_GT(s.sessions[0].laps.size(), 4u);
    std::set<double> samples;
    for (const Lap &lap : s.sessions[0].laps) {
        EXPECT_DOUBLE_EQ(lap.cadenceAverage, 162.5) << lap.id.toStdString();
        EXPECT_DOUBLE_EQ(lap.cadenceMax, 165) << lap.id.toStdString();
        for (const auto &[ms, steps] : lap.cadenceSamples)
            samples.insert(steps);
    }
    EXPECT_EQ(samples, (std::set<double>{160, 162, 163, 165}));
}

// --- Each leg of a multisport file goes by its own sport, however the file names it ---

struct LegSportsCase {
    const char *name;
    std::vector<uint8_t> (*file)(int64_t);
};
class MultisportLegs : public ::testing::TestWithParam<LegSportsCase> {};

TEST_P(MultisportLegs, CarryTheirOwnSport)
{
    const TrainingSession s = parseOk(GetParam().file(kStartMs));
    EXPECT_EQ(s.type, QStringLiteral("multisport"));
    QStringList legs;
    for (const TrainingSubSession &sub : s.sessions)
        legs << sub.type;
    EXPECT_EQ(legs, (QStringList{"swimming", "transition", "cycling", "transition", "running"}));
    // The run leg's cadence is counted in steps whichever way the file names its sport.
    ASSERT_EQ(s.sessions.size(), 5u);
    EXPECT_DOUBLE_EQ(s.sessions[4].cadenceAverage.value_or(NAN), 162.5);
    EXPECT_DOUBLE_EQ(s.sessions[2].cadenceAverage.value_or(NAN), 89);
}

INSTANTIATE_TEST_SUITE_P(Triathlons, MultisportLegs,
                         ::testing::Values(LegSportsCase{"sport_in_each_session", forerunner735Triathlon},
                                           LegSportsCase{"shared_profile_name", triathlonNamedByItsProfile},
                                           LegSportsCase{"sport_only_in_sport_messages_and_laps",
                                                         triathlonWithSportsOutsideItsSessions}),
                         [](const auto &info) { return std::string(info.param.name); });
namespace {

// A file with more samples than one import takes (every value of every record, a speed with its
// pace) is refused with the count, before any sample is made; one at the bound imports whole.
struct SampleBoundCase {
    const char *name;
    int records;
    bool withSpeed;
    uint64_t maxSamples;
    const char *error; // empty: imported
};

class FitSampleBound : public ::testing::TestWithParam<SampleBoundCase> {};

TEST_P(FitSampleBound, RefusesAFileWithMoreSamplesThanAnImportTakes)
{
    const SampleBoundCase &c = GetParam();
    const ActivityParseResult r =
        parseFit(std::span<const uint8_t>(heartRateRecordsFile(c.records, c.withSpeed)), {}, {},
                 {.maxSamples = c.maxSamples});
    if (*c.error) {
        ASSERT_TRUE(r.failed());
        EXPECT_EQ(r.error.toStdString(), c.error);
        return;
    }
    ASSERT_TRUE(r.session) << r.error.toStdString();
    EXPECT_EQ(mergedSamples(*r.session, &Lap::hrSamples).size(), size_t(c.records));
}

INSTANTIATE_TEST_SUITE_P(
    Files, FitSampleBound,
    ::testing::Values(
        SampleBoundCase{"atTheBound", 1000, false, 1000, ""},
        SampleBoundCase{"oneRecordPastIt", 1001, false, 1000,
                        "The file holds 1001 samples, more than the 1000 one activity import takes"},
        SampleBoundCase{"speedCountsItsPace", 500, true, 1499,
                        "The file holds 1500 samples, more than the 1499 one activity import takes"},
        SampleBoundCase{"speedWithinTheBound", 500, true, 1500, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FitSampleBound, TheBoundTakesADayOfEverySensorEverySecond)
{
    EXPECT_EQ(FitImportBounds{}.maxSamples, kMaxFitSamples);
    EXPECT_GE(kMaxFitSamples, uint64_t(86400) * 10);
}

#if !defined(__SANITIZE_ADDRESS__) && !(defined(__has_feature) && __has_feature(address_sanitizer))
// The records of a file are read into the laps as they are decoded, not held as records first: a
// file of a million small records (6 MB) imports in a child whose address space may grow by ten
// times the file, and no more. (Held first, they took some 45 times the file.)
TEST(FitImportMemory, AMillionSmallRecordsTakeAtMostTenTimesTheFile)
{
    constexpr int kRecords = 1'000'000;
    const std::vector<uint8_t> file = heartRateRecordsFile(kRecords);
    const zavoriz::testing::ChildEnd end =
        zavoriz::testing::runWithAddressSpaceRoom(rlim_t(10) * file.size(), [&file] {
            const ActivityParseResult r = parseFit(std::span<const uint8_t>(file));
            size_t samples = 0;
            if (r.session)
                for (const TrainingSubSession &sub : r.session->sessions)
                    for (const Lap &lap : sub.laps)
                        samples += lap.hrSamples.size();
            return samples == size_t(kRecords);
        });
    ASSERT_FALSE(end.signalled) << "the child ended by signal " << end.signal;
    EXPECT_NE(end.exitCode, 2) << "the import needed more than ten times the file";
    EXPECT_EQ(end.exitCode, 0) << "the import did not give the session with every sample";
}
#endif

} // namespace
