#include "training/model/sample_text.h"

#include "core/value.h"

#include "training_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <vector>

using namespace zavoriz;
using namespace zavoriz::testing_training;

namespace {

// Every value's sample text is the general writer's shortest form (the first few differences
// are listed).
void expectTheGeneralWritersText(const std::vector<double> &values)
{
    size_t differences = 0;
    for (double v : values)
        if (formatSampleReal(v) != formatDouble(v) && ++differences < 10)
            ADD_FAILURE() << std::setprecision(17) << v << ": " << formatSampleReal(v).toStdString() << " vs "
                          << formatDouble(v).toStdString();
    EXPECT_EQ(differences, 0u) << "of " << values.size();
}

} // namespace

TEST(SampleText, WritesTheStoredFormsWithUtcTimes)
{
    SampleSeries<qint64> hr;
    hr.set(utc(7, 30, 15), 120);
    hr.set(utc(7, 30, 16), 125);
    EXPECT_EQ(sampleText(hr), QStringLiteral("2024-05-01 07:30:15.000Z;120,2024-05-01 07:30:16.000Z;125"));

    // A local time is the same instant: it is written in UTC.
    SampleSeries<double> speed;
    speed.set(local(7, 30, 15), 10);
    speed.set(local(7, 30, 16, 250), 10.5);
    const QDateTime first = local(7, 30, 15).toUTC();
    EXPECT_EQ(sampleText(speed),
              first.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz'Z';'10.0,'")) +
                  first.addMSecs(1250).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz'Z';'10.5'")));

    SampleSeries<double> utcSpeed;
    utcSpeed.set(utc(7, 30), 1e-7);
    utcSpeed.set(utc(7, 31), std::numeric_limits<double>::quiet_NaN());
    utcSpeed.set(utc(7, 32), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(
        sampleText(utcSpeed),
        QStringLiteral(
            "2024-05-01 07:30:00.000Z;1e-7,2024-05-01 07:31:00.000Z;NaN,2024-05-01 07:32:00.000Z;-Infinity"));

    SampleSeries<GeoPosition> position;
    position.set(utc(7, 30, 15), GeoPosition{52.52, 13.405});
    EXPECT_EQ(positionText(position), QStringLiteral("2024-05-01 07:30:15.000Z;52.52x13.405"));
    EXPECT_EQ(sampleText(SampleSeries<double>{}), QString());
}

TEST(SampleText, TimesBeforeTheEpochAndFarAhead)
{
    struct Case {
        const char *iso;
        const char *text;
    };
    for (const Case &c : {Case{"1969-12-31T23:59:59.999Z", "1969-12-31 23:59:59.999Z"},
                          Case{"1900-02-28T12:00:00.000Z", "1900-02-28 12:00:00.000Z"},
                          Case{"2000-02-29T00:00:00.001Z", "2000-02-29 00:00:00.001Z"},
                          Case{"2400-12-31T23:00:00.000Z", "2400-12-31 23:00:00.000Z"}}) {
        const qint64 ms = QDateTime::fromString(QLatin1String(c.iso), Qt::ISODateWithMs).toMSecsSinceEpoch();
        EXPECT_EQ(formatSampleTime(ms), QLatin1String(c.text)) << c.iso;
        EXPECT_EQ(parseSampleMsecs(QString::fromLatin1(c.text)), std::optional<qint64>(ms)) << c.iso;
    }
}

// The column's reals are written as formatDouble writes them.
TEST(SampleText, RealsAreWrittenAsFormatDoubleWritesThem)
{
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             12.0,
                             0.1,
                             1.0 / 3.0,
                             -2.5,
                             1e-6,
                             9e-7,
                             1e-7,
                             1.5e-9,
                             1e20,
                             1e21,
                             1.25e22,
                             -3e300,
                             4.9e-324,
                             123456789.125,
                             1e-5,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (double v : values)
        EXPECT_EQ(formatSampleReal(v), formatDouble(v)) << v;
}

// Reals near short decimals take a fast path; every kind of real must still come out as the
// general shortest form writes it: decimals of up to nine fraction digits, their neighbouring
// doubles, sums and products as devices' units give them, random bits, and the ends of the path.
TEST(SampleText, EveryRealIsWrittenAsTheShortestFormWritesIt)
{
    std::mt19937_64 random(20240501);
    std::vector<double> values;
    for (int i = 0; i < 40000; ++i) {
        const int fraction = int(random() % 10);
        const double magnitude = std::pow(10.0, double(random() % 10));
        const double v =
            std::floor(std::ldexp(double(random() >> 11), -53) * magnitude * std::pow(10.0, fraction)) /
            std::pow(10.0, fraction);
        const double sign = random() % 2 ? 1.0 : -1.0;
        values.push_back(sign * v);
        values.push_back(std::nextafter(sign * v, 0.0));
        values.push_back(std::nextafter(sign * v, sign * 1e30));
    }
    for (int i = 0; i < 20000; ++i) {
        values.push_back(i * 2.8);
        values.push_back(9.5 + (i % 7) * 0.35);
        values.push_back(100.0 + (i % 200) * 0.1);
        values.push_back((2000 + i) / 5.0 - 500.0); // an altitude in device units
        values.push_back(double(1200000000 + i * 977) * (180.0 / 2147483648.0)); // semicircles
        values.push_back(double(i * 37) / 1000.0 * 3.6);                         // m/s in thousandths to km/h
        values.push_back(52.5 + i * 1e-5);
    }
    for (int i = 0; i < 40000; ++i) {
        double v = 0;
        do {
            const quint64 bits = random();
            std::memcpy(&v, &bits, sizeof v);
        } while (!std::isfinite(v));
        values.push_back(v);
        values.push_back(std::ldexp(double(random() >> 11), -53) *
                         std::pow(10.0, double(int(random() % 16) - 7)));
    }
    const double limit = 562949953421312.0 / 1e6; // where the fast path ends
    for (double edge : {limit, 1e-6, 1e6, 0.5, 1.0, 99.99999999999999, 1e-7})
        for (double v = edge, n = 0; n < 50; ++n, v = std::nextafter(v, 1e30)) {
            values.push_back(v);
            values.push_back(-v);
            values.push_back(std::nextafter(edge, 0.0) - n * std::numeric_limits<double>::epsilon() * edge);
        }
    expectTheGeneralWritersText(values);
}

// Reals of many digits (coordinates, distances) take an exact integer path of their own; each
// must still be written as the general shortest form writes it: the table holds the cases where
// that path must give way or round (halfway decimals, powers of two and their neighbours,
// integers near 2^52, the ends of its range of exponents, seventeen-digit forms), then every kind
// of coordinate a device records.
TEST(SampleText, RealsOfManyDigitsAreWrittenAsTheShortestFormWritesThem)
{
    std::vector<double> values = {0.1 + 0.2,
                                  1.0 / 3.0,
                                  2.0 / 3.0,
                                  -2.0 / 3.0,
                                  0.3,
                                  2.9999999999999996,
                                  3.0000000000000004,
                                  9007199254740991.0,
                                  4503599627370495.5,
                                  4503599627370497.0,
                                  2251799813685247.75,
                                  1125899906842623.875,
                                  0.0029296875,
                                  0.000732421875,
                                  1.00000000000000022,
                                  0.99999999999999989,
                                  5e-324,
                                  2.2250738585072014e-308,
                                  1.7976931348623157e308,
                                  123456.78901234567,
                                  52.520008,
                                  13.404954,
                                  -0.1276474,
                                  89.99999999999999,
                                  -179.99999991618097,
                                  std::ldexp(1.0, -11),
                                  std::ldexp(3.0, -12),
                                  std::ldexp(1.0, -12) * 3.0 + std::ldexp(1.0, -60),
                                  std::ldexp(1.0, 51) + 0.5,
                                  std::ldexp(1.0, 52) - 0.5,
                                  std::ldexp(1.0, 52) + 1.0};
    for (int e = -70; e <= 60; ++e)
        for (int step = -3; step <= 3; ++step) {
            double v = std::ldexp(1.0, e);
            for (int i = 0; i < std::abs(step); ++i)
                v = std::nextafter(v, step > 0 ? 1e300 : 0.0);
            values.push_back(v);
            values.push_back(-v);
            values.push_back(v * 5.0 / 4.0); // a few bits, a long exact decimal
            values.push_back(v * 0.1);
        }
    // Whole numbers and halves over every power of ten below 2^52, and a decimal of each length
    // beside its neighbours.
    for (double magnitude = 1; magnitude < 4.5e15; magnitude *= 10)
        for (double offset : {0.5, 0.25, 0.125, 0.1, 0.7, 0.05, 0.001, 1e-9})
            for (double v : {magnitude + offset, magnitude - offset, 3 * magnitude + offset}) {
                values.push_back(v);
                values.push_back(std::nextafter(v, 0.0));
                values.push_back(std::nextafter(v, 1e300));
            }
    std::mt19937_64 random(20261220);
    for (int i = 0; i < 200000; ++i) {
        // Semicircles to degrees, over the whole range, as the activity files store positions.
        values.push_back(double(qint32(quint32(random()))) * (180.0 / 2147483648.0));
        // Random significands at every exponent the path takes, and a little outside.
        values.push_back(std::ldexp(double(random() >> 11), -53 - int(random() % 70) + 52));
        values.push_back(-std::ldexp(double(random() >> 11), -53 - int(random() % 70) + 52));
    }
    expectTheGeneralWritersText(values);
}

// Whole numbers take a path of their own below 2^53; each must still be written as the general
// shortest form writes it: both signs, every length of digits, the ends of the path and beyond.
TEST(SampleText, WholeNumbersAreWrittenAsTheShortestFormWritesThem)
{
    const double twoTo53 = 9007199254740992.0;
    std::vector<double> values = {1.0,
                                  -1.0,
                                  9.0,
                                  10.0,
                                  99.0,
                                  100.0,
                                  4294967295.0,
                                  4294967296.0,
                                  twoTo53 - 1,
                                  twoTo53,
                                  twoTo53 + 2,
                                  -(twoTo53 - 1),
                                  -twoTo53,
                                  9223372036854775807.0,
                                  -9223372036854775808.0,
                                  1e21 - 65536.0,
                                  std::nextafter(1.0, 0.0),
                                  std::nextafter(1.0, 2.0),
                                  std::nextafter(twoTo53, 0.0),
                                  std::nextafter(-twoTo53, 0.0)};
    for (double magnitude = 1; magnitude < 1e22; magnitude *= 10)
        for (double v : {magnitude, magnitude - 1, magnitude + 1, 7 * magnitude, magnitude * 0.5})
            for (double sign : {1.0, -1.0}) {
                values.push_back(sign * v);
                values.push_back(std::nextafter(sign * v, 0.0));
                values.push_back(std::nextafter(sign * v, sign * 1e300));
            }
    std::mt19937_64 random(20261221);
    for (int i = 0; i < 100000; ++i) {
        const auto whole = qint64(random() >> (random() % 64));
        values.push_back(double(whole));
        values.push_back(-double(whole));
    }
    expectTheGeneralWritersText(values);
}

TEST(SampleText, ParsesWhatItWrites)
{
    SampleSeries<double> speed;
    for (int i = 0; i < 100; ++i)
        speed.set(local(7, 30).addMSecs(i * 1001), 0.1 * i + 1.0 / 3.0);
    SampleSeries<double> back;
    QString error;
    ASSERT_TRUE(parseRealColumn(sampleText(speed), back, &error)) << error.toStdString();
    EXPECT_EQ(back, speed);

    SampleSeries<GeoPosition> position;
    position.set(utc(7, 30), GeoPosition{52.123456789, -13.987654321});
    SampleSeries<GeoPosition> positionBack;
    ASSERT_TRUE(parsePositionColumn(positionText(position), positionBack, &error));
    EXPECT_EQ(positionBack, position);
}

// Rows written before sample times carried "Z" hold local times; they still read.
TEST(SampleText, ReadsLocalTimesOfOlderRows)
{
    SampleSeries<double> back;
    QString error;
    ASSERT_TRUE(parseRealColumn(u"2024-05-01 07:30:15.000;10.0,2024-05-01T07:30:16.5;11", back, &error))
        << error.toStdString();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back.msecsAt(0), local(7, 30, 15).toMSecsSinceEpoch());
    EXPECT_EQ(back.msecsAt(1), local(7, 30, 16, 500).toMSecsSinceEpoch());
    // An offset gives the instant it names.
    EXPECT_EQ(parseSampleMsecs(u"2024-05-01T09:30:00+02:00"),
              std::optional<qint64>(utc(7, 30).toMSecsSinceEpoch()));
}

// One sample per minute through both daylight-saving changes of 2024 (in Europe/Berlin the
// autumn one repeats 02:00-03:00): every instant reads back unchanged, whatever the local zone.
TEST(SampleText, InstantsAcrossDaylightSavingChangesReadBackUnchanged)
{
    for (const QDateTime &start : {QDateTime(QDate(2024, 3, 30), QTime(22, 0), Qt::UTC),
                                   QDateTime(QDate(2024, 10, 26), QTime(22, 0), Qt::UTC)}) {
        SampleSeries<qint64> hr;
        for (int minute = 0; minute < 360; ++minute)
            hr.set(start.addSecs(minute * 60), 100 + minute % 50);
        SampleSeries<qint64> back;
        forEachHeartRateItem(sampleText(hr), [&](qint64 msecs, qint64 v) { back.set(msecs, v); });
        ASSERT_EQ(back.size(), hr.size());
        for (size_t i = 0; i < hr.size(); ++i)
            EXPECT_EQ(back.msecsAt(i), hr.msecsAt(i)) << i;
    }
}

struct BadColumn {
    const char *name;
    const char16_t *text;
};

class RealColumnFails : public testing::TestWithParam<BadColumn> {};

TEST_P(RealColumnFails, AtTheMalformedItem)
{
    SampleSeries<double> out;
    QString error;
    EXPECT_FALSE(parseRealColumn(GetParam().text, out, &error));
    EXPECT_FALSE(error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealColumnFails,
    testing::Values(BadColumn{"no_semicolon", u"2024-05-01 07:30:00.000"},
                    BadColumn{"empty_item", u"2024-05-01 07:30:00.000;1.0,,2024-05-01 07:30:01.000;2.0"},
                    BadColumn{"trailing_comma", u"2024-05-01 07:30:00.000;1.0,"},
                    BadColumn{"bad_number", u"2024-05-01 07:30:00.000;fast"},
                    BadColumn{"bad_time", u"yesterday;1.0"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SampleText, NumberReaders)
{
    EXPECT_EQ(parseSampleReal(u"12"), std::optional<double>(12));
    EXPECT_EQ(parseSampleReal(u"-1.5e3"), std::optional<double>(-1500));
    EXPECT_EQ(parseSampleReal(u"+2.5"), std::optional<double>(2.5));
    EXPECT_TRUE(std::isinf(*parseSampleReal(u"Infinity")));
    EXPECT_TRUE(std::isnan(*parseSampleReal(u"NaN")));
    EXPECT_FALSE(parseSampleReal(u"1,5"));
    EXPECT_FALSE(parseSampleReal(u""));
    EXPECT_EQ(parseSampleInteger(u"72"), std::optional<qint64>(72));
    EXPECT_FALSE(parseSampleInteger(u"72.0"));
}

TEST(SampleText, HeartRateItemsThatDoNotReadAreSkipped)
{
    std::vector<qint64> values;
    forEachHeartRateItem(
        u"2024-05-01 07:30:00.000;100,bad,2024-05-01 07:30:01.000;72.0,,2024-05-01 07:30:02.000;101;x",
        [&](qint64, qint64 v) { values.push_back(v); });
    EXPECT_EQ(values, (std::vector<qint64>{100, 101}));
}

// The byte reader (the database's columns) reads the written form on a fast path; it must agree
// with the UTF-16 reader item for item, also on what it skips.
TEST(SampleText, TheByteReaderAgreesWithTheTextReader)
{
    const std::string column =
        "2024-05-01 23:59:59.999Z;1.5,2024-05-02 00:00:00.000Z;.5,2024-05-02 00:00:01.250Z;1e-7,"
        "2024-05-02 25:00:00.000Z;3.0,2024-05-02 10:60:00.000Z;3.0,2024-05-02 10:00:61.000Z;3.0,"
        "2024-05-02 10:00:00.0x0Z;3.0,2024-02-30 10:00:00.000Z;3.0,2024-05-02 10:00:02.000Z;+2.5,"
        "2024-05-02 10:00:03.000Z;-0.0,2024-05-02 10:00:04.000Z;NaN,2024-05-02 10:00:05.000Z;1-2,"
        "2024-05-02 10:00:06.000Z;1.0x,2024-05-02 10:00:07.000Z;inf,2024-05-02 10:00:08.000Z; 7 ,"
        "2024-05-02T10:00:09.000Z;9.0,2024-05-02 10:00:10.000;10.0,1999-12-31 23:00:00.000Z;11.0,"
        "2024-05-02 10:00:11.000Z;0." +
        std::string(70, '1');
    SampleSeries<double> fromBytes, fromText;
    QStringList skippedBytes, skippedText;
    parseRealColumnSkipping(std::string_view(column), fromBytes, &skippedBytes);
    parseRealColumnSkipping(QString::fromLatin1(column.data(), qsizetype(column.size())), fromText,
                            &skippedText);
    ASSERT_EQ(fromBytes.size(), fromText.size());
    EXPECT_EQ(skippedBytes, skippedText);
    auto b = fromBytes.begin();
    for (const auto &[msecs, value] : fromText) {
        EXPECT_EQ(b->first, msecs);
        EXPECT_TRUE(b->second == value || (std::isnan(b->second) && std::isnan(value))) << msecs;
        ++b;
    }
    // The first samples around midnight read as written.
    EXPECT_EQ(fromBytes.begin()->first,
              QDateTime(QDate(2024, 5, 1), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch());
    EXPECT_EQ(std::next(fromBytes.begin())->first,
              QDateTime(QDate(2024, 5, 2), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());
    EXPECT_GE(skippedBytes.size(), 7);
}

// A value repeated from one sample to the next is written as it is written alone: runs of one
// real, reals equal in value but not in bits (0.0 and -0.0), NaN and the infinities, and
// positions whose latitude changes while the longitude stays.
TEST(SampleText, RepeatedValuesAreWrittenAsEachAloneIs)
{
    const qint64 start = QDateTime(QDate(2024, 5, 1), QTime(6, 0), Qt::UTC).toMSecsSinceEpoch();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> values = {10.8,
                                        10.8,
                                        10.8,
                                        0.0,
                                        -0.0,
                                        -0.0,
                                        0.0,
                                        nan,
                                        nan,
                                        inf,
                                        inf,
                                        -inf,
                                        47.37690003588796,
                                        47.37690003588796,
                                        47.376900035887965,
                                        1e-7,
                                        1e-7,
                                        12.0};
    SampleSeries<double> reals;
    SampleSeries<GeoPosition> positions;
    QStringList realItems, positionItems;
    for (size_t i = 0; i < values.size(); ++i) {
        const qint64 t = start + qint64(i) * 1000;
        reals.set(t, values[i]);
        const GeoPosition position{values[i], i % 3 == 0 ? 8.542700009420514 : -0.0};
        positions.set(t, position);
        realItems << formatSampleTime(t) + QLatin1Char(';') + formatSampleReal(values[i]);
        positionItems << formatSampleTime(t) + QLatin1Char(';') + formatSampleReal(position.lat) +
                             QLatin1Char('x') + formatSampleReal(position.lng);
    }
    EXPECT_EQ(sampleText(reals), realItems.join(QLatin1Char(',')));
    EXPECT_EQ(positionText(positions), positionItems.join(QLatin1Char(',')));
    SampleColumnWriter writer;
    EXPECT_EQ(QString::fromLatin1(writer.bytes(reals)), realItems.join(QLatin1Char(',')));
    EXPECT_EQ(QString::fromLatin1(writer.positionBytes(positions)), positionItems.join(QLatin1Char(',')));
}

// A lap's columns written one after another share their time texts; each column must still be
// the text of its own series: series at the same instants, at other instants in the same places,
// shorter and longer ones, empty ones, days and years that change, and years not of four digits.
TEST(SampleText, ColumnsOfOneWriterAreTheTextsOfTheirOwnSeries)
{
    const qint64 start = QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58), Qt::UTC).toMSecsSinceEpoch();
    const qint64 year999 = QDateTime(QDate(999, 6, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 year12000 = QDateTime(QDate(12000, 6, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 yearMinus5 = QDateTime(QDate(-5, 6, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    auto series = [](std::initializer_list<qint64> times, double base) {
        SampleSeries<double> s;
        double v = base;
        for (qint64 t : times)
            s.set(t, v += 0.25);
        return s;
    };
    std::vector<SampleSeries<double>> reals;
    std::vector<qint64> every;
    for (int i = 0; i < 600; ++i)
        every.push_back(start + i * 1000);
    SampleSeries<double> full, everyOther, shifted, offset, shorter, farYears;
    for (size_t i = 0; i < every.size(); ++i) {
        full.set(every[i], 100.0 + double(i % 200) * 0.1);
        if (i % 2 == 0)
            everyOther.set(every[i], double(i));
        shifted.set(every[i] + 1000, double(i) * 2.8);
        offset.set(every[i] + 500, 9.5 + double(i % 7) * 0.35);
        if (i < 100)
            shorter.set(every[i], 80.0);
    }
    farYears = series({year999, year999 + 1000, year12000, year12000 + 1000}, 1.0);
    SampleSeries<double> sameFarYears = series({year999, year999 + 1000, year12000, year12000 + 1000}, 5.0);
    SampleSeries<double> negativeYears = series({yearMinus5, yearMinus5 + 1000}, 2.0);
    SampleSeries<qint64> hr;
    SampleSeries<GeoPosition> positions;
    for (size_t i = 0; i < every.size(); ++i) {
        hr.set(every[i], qint64(120 + i % 50));
        positions.set(every[i], GeoPosition{52.5 + double(i) * 1e-5, 13.4 + double(i) * 1.3e-5});
    }

    // Written in an order that lets each column meet the texts the one before left.
    SampleColumnWriter writer;
    auto check = [&writer](const SampleSeries<double> &s, const char *what) {
        EXPECT_EQ(QString::fromLatin1(writer.bytes(s)), sampleText(s)) << what;
    };
    EXPECT_EQ(QString::fromLatin1(writer.bytes(hr)), sampleText(hr));
    check(full, "same instants");
    check(everyOther, "every other instant, so other instants in most places");
    check(full, "back to every instant");
    check(shifted, "one place later");
    check(offset, "half a second later");
    check(shorter, "shorter");
    check(full, "longer again");
    EXPECT_EQ(QString::fromLatin1(writer.positionBytes(positions)), positionText(positions));
    check(SampleSeries<double>{}, "empty");
    check(farYears, "years of three and five digits");
    check(sameFarYears, "the same far years again");
    check(negativeYears, "a year before the common era");
    check(full, "after all of them");
    EXPECT_TRUE(writer.bytes(SampleSeries<qint64>{}).isEmpty());
}
