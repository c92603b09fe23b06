#include "training/model/sample_text.h"

#include "training_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zavoriz;
using namespace zavoriz::testing_training;

TEST(SampleText, WritesTheStoredForms)
{
    SampleSeries<qint64> hr;
    hr.set(local(7, 30, 15), 120);
    hr.set(local(7, 30, 16), 125);
    EXPECT_EQ(sampleText(hr), QStringLiteral("2024-05-01 07:30:15.000;120,2024-05-01 07:30:16.000;125"));

    SampleSeries<double> speed;
    speed.set(local(7, 30, 15), 10);
    speed.set(local(7, 30, 16, 250), 10.5);
    EXPECT_EQ(sampleText(speed), QStringLiteral("2024-05-01 07:30:15.000;10.0,2024-05-01 07:30:16.250;10.5"));

    SampleSeries<double> utcSpeed;
    utcSpeed.set(utc(7, 30), 1e-7);
    utcSpeed.set(utc(7, 31), std::numeric_limits<double>::quiet_NaN());
    utcSpeed.set(utc(7, 32), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(
        sampleText(utcSpeed),
        QStringLiteral(
            "2024-05-01 07:30:00.000Z;1e-7,2024-05-01 07:31:00.000Z;NaN,2024-05-01 07:32:00.000Z;-Infinity"));

    SampleSeries<GeoPosition> position;
    position.set(local(7, 30, 15), GeoPosition{52.52, 13.405});
    EXPECT_EQ(positionText(position), QStringLiteral("2024-05-01 07:30:15.000;52.52x13.405"));
    EXPECT_EQ(sampleText(SampleSeries<double>{}), QString());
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
    EXPECT_EQ(positionBack.entries()[0].first.timeSpec(), Qt::UTC);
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
        [&](const QDateTime &, qint64, qint64 v) { values.push_back(v); });
    EXPECT_EQ(values, (std::vector<qint64>{100, 101}));
}
