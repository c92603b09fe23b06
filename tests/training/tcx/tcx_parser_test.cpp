/*
 * Checks how TCX text becomes a training session, and which of three outcomes a document gets: a
 * session, an error that fails the import, or a skip reason without an error. The tests load a
 * fixture file or build a document in place, hand it to parseTcx and compare fields of the result.
 * The parameterized suites pair one test body with a table of documents, so a new case is a new
 * row. The last test runs the parse in a child with limited address space, to bound the memory it
 * takes.
 */
#include "training/tcx/tcx_parser.h"

#include "support/limited_child.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdio>

using zavoriz::ActivityParseResult;
using zavoriz::GeoPosition;
using zavoriz::Lap;
using zavoriz::parseManufacturer;
using zavoriz::parseTcx;
using zavoriz::TrainingSession;
using zavoriz::TrainingSubSession;

namespace {

// A file that does not open is recorded as a failure under its name, but the function still
// returns, with an empty text, so the parse that follows fails too.
QString fixture(const char *name)
{
    QFile file(zavoriz::testing::fixturePath(QStringLiteral("tcx/") + QLatin1String(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

// EXPECT is used because ASSERT can only return from a void function. Without a session the reason
// is printed and an empty session comes back, so a size check with ASSERT is what keeps a caller
// from indexing into nothing.
TrainingSession parseOk(const QString &text)
{
    ActivityParseResult r = parseTcx(text);
    EXPECT_FALSE(r.failed()) << r.error.toStdString();
    EXPECT_TRUE(r.session) << r.skipReason.toStdString();
    return r.session.value_or(TrainingSession{});
}

// The text has to name its zone, as the Z in 2024-05-01T07:30:00Z does; Qt takes an ISO time
// without one as local time.
QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QLatin1String(iso), Qt::ISODate);
}

// A document with one lap whose track holds `trackpoints`.
QString oneLap(const QString &lapExtras, const QString &trackpoints)
{
    // The ns3 prefix is declared here so that both parameters may hold ns3:TPX elements. One arg
    // call fills in both, so a percent sign in the first text is not taken for the place of the
    // second.
    return QStringLiteral(
               R"(<TrainingCenterDatabase xmlns="http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2"
        xmlns:ns3="http://www.garmin.com/xmlschemas/ActivityExtension/v2"><Activities><Activity Sport="Running">
        <Lap StartTime="2024-05-01T07:30:00Z">%1<Track>%2</Track></Lap></Activity></Activities></TrainingCenterDatabase>)")
        .arg(lapExtras, trackpoints);
}

} // namespace

TEST(TcxImport, ReadsLapsTotalsAndTrackpointSamples)
{
    const TrainingSession s = parseOk(fixture("two_laps_ns3.tcx"));
    EXPECT_EQ(s.type, QStringLiteral("Running"));
    // The id is the start in Unix milliseconds: 1714548600000 is 2024-05-01T07:30:00Z.
    EXPECT_EQ(s.id, QStringLiteral("1714548600000"));
    ASSERT_EQ(s.sessions.size(), 1u);
    const TrainingSubSession &sub = s.sessions[0];
    ASSERT_EQ(sub.laps.size(), 2u); // the lap without a track is skipped, its bad StartTime unread
    const Lap &first = sub.laps[0];
    EXPECT_EQ(first.subSessionId, first.id);
    EXPECT_EQ(first.duration, std::chrono::seconds(3599));
    EXPECT_EQ(first.endTime, utc("2024-05-01T07:30:01Z")); // the first track's last trackpoint
    EXPECT_DOUBLE_EQ(first.speedMax, 14.4);                // 4 m/s in km/h
    EXPECT_EQ(first.triggerMethod, QStringLiteral("Manual"));
    // Heart rate: the second trackpoint at 07:30:01 replaces the first's value; the second track is ignored.
    ASSERT_EQ(first.hrSamples.size(), 2u);
    EXPECT_EQ(*first.hrSamples.find(utc("2024-05-01T07:30:01Z")), 142);
    EXPECT_EQ(first.positionSamples.size(), 1u + 1u);
    EXPECT_EQ(*first.positionSamples.find(utc("2024-05-01T07:30:00Z")), (GeoPosition{47.3769, 8.5417}));
    EXPECT_DOUBLE_EQ(*first.cadenceSamples.find(utc("2024-05-01T07:30:00Z")),
                     82); // RunCadence when Cadence is empty
    EXPECT_DOUBLE_EQ(*first.cadenceSamples.find(utc("2024-05-01T07:30:01Z")), 84);
    // 10.8 km/h is 3 m/s times 3.6, the same conversion as for speedMax above.
    EXPECT_DOUBLE_EQ(*first.speedSamples.find(utc("2024-05-01T07:30:00Z")), 10.8);
    EXPECT_DOUBLE_EQ(*first.powerSamples.find(utc("2024-05-01T07:30:00Z")), 250);
    EXPECT_DOUBLE_EQ(*first.altitudeSamples.find(utc("2024-05-01T07:30:00Z")), 410.5);
    EXPECT_EQ(first.distanceSamples.size(), 2u);
    // Summary over the laps.
    EXPECT_DOUBLE_EQ(s.totalDistance.value_or(NAN), 8000);
    EXPECT_EQ(s.caloriesTotal, 500);
    EXPECT_EQ(s.hrAverage, 152);
    EXPECT_EQ(s.hrMax, 170);
    EXPECT_EQ(s.startTime, utc("2024-05-01T07:30:00Z"));
    EXPECT_EQ(s.endTime, utc("2024-05-01T08:40:00Z"));
    // The device is optional, so the test has to stop here when there is none, before its fields
    // are read.
    ASSERT_TRUE(s.device);
    EXPECT_EQ(s.device->product, QStringLiteral("Polar Vantage V3"));
    EXPECT_EQ(s.device->serialNumber, QStringLiteral("1234"));
    EXPECT_EQ(s.device->manufacturer, QStringLiteral("polar"));
    EXPECT_EQ(s.integration, QStringLiteral("polar"));
}

TEST(TcxImport, ExtensionsAreFoundByNamespaceUnderAnyPrefix)
{
    const TrainingSession s = parseOk(fixture("other_prefix_extensions.tcx"));
    EXPECT_EQ(s.integration, QStringLiteral("garmin"));
    EXPECT_EQ(s.type, QStringLiteral("Biking"));
    ASSERT_EQ(s.sessions.size(), 1u);
    const Lap &lap = s.sessions[0].laps[0];
    ASSERT_EQ(lap.speedSamples.size(), 2u);
    // The samples are in km/h: 36 is 10 m/s times 3.6, and the 39.6 below is 11 m/s.
    EXPECT_DOUBLE_EQ(*lap.speedSamples.find(utc("2024-05-01T22:30:00Z")), 36);
    EXPECT_DOUBLE_EQ(*lap.speedSamples.find(utc("2024-05-01T22:30:02Z")),
                     39.6); // default-namespace TPX, +02:00 time
    EXPECT_DOUBLE_EQ(*lap.powerSamples.find(utc("2024-05-01T22:30:00Z")), 300);
    // The date is midnight local time of 1 May whatever the zone of the machine. The samples at
    // 22:30Z already fall on 2 May in zones from +01:30 eastward, so converting the instant to
    // local time first would give another day there.
    EXPECT_EQ(s.date, QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime));
}

TEST(TcxImport, MalformedXmlGivesAnErrorWithoutCrashing)
{
    const ActivityParseResult r = parseTcx(fixture("malformed.tcx"));
    EXPECT_TRUE(r.failed());
    EXPECT_TRUE(r.error.startsWith(QLatin1String("Malformed XML")));
    EXPECT_FALSE(r.session);
    // Two root elements are not well-formed XML, and an empty text has no root at all. Both are
    // errors, while a well-formed document of another kind is only skipped, as TcxNoSession shows.
    EXPECT_TRUE(parseTcx(QStringLiteral("<a/><b/>")).failed());
    EXPECT_TRUE(parseTcx(QString()).failed());
}

TEST(TcxImport, EntitiesAreNotExpanded)
{
    // The document still has to import. The first line of a Unix passwd file usually starts with
    // "root:", so its absence from the type and the product name shows that no such file's content
    // was put in place of an entity.
    const TrainingSession s = parseOk(fixture("entity.tcx"));
    EXPECT_FALSE(s.type.contains(QLatin1String("root:")));
    ASSERT_TRUE(s.device);
    EXPECT_FALSE(s.device->product.contains(QLatin1String("root:")));
}

// A well-formed document that holds no activities to import. The outcome is neither a session nor
// an error but a reason for skipping it.
struct NoSessionCase {
    const char *name;
    QString text;
};
class TcxNoSession : public ::testing::TestWithParam<NoSessionCase> {};

TEST_P(TcxNoSession, GivesNoSessionAndNoError)
{
    const ActivityParseResult r = parseTcx(GetParam().text);
    EXPECT_FALSE(r.failed()) << r.error.toStdString();
    EXPECT_FALSE(r.session);
    EXPECT_FALSE(r.skipReason.isEmpty());
}

// The first document has a foreign root element; the second has the right root but Courses in
// place of Activities. An Activities element that is there but empty is an error instead, see
// no_activity below. The lambda makes each name part of the test's name, so names must be unique
// and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TcxNoSession,
    ::testing::Values(
        NoSessionCase{"gpx",
                      QStringLiteral(R"(<gpx xmlns="http://www.topografix.com/GPX/1/1"><trk/></gpx>)")},
        NoSessionCase{"courses_only",
                      QStringLiteral(R"(<TrainingCenterDatabase><Courses/></TrainingCenterDatabase>)")}),
    [](const auto &info) { return std::string(info.param.name); });

struct ErrorCase {
    const char *name;
    QString text;
    // Only a part of the expected error, so the rest of its wording can change without touching
    // the table.
    const char *message;
};
class TcxError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(TcxError, FailsTheImport)
{
    const ActivityParseResult r = parseTcx(GetParam().text);
    EXPECT_TRUE(r.failed());
    EXPECT_FALSE(r.session);
    EXPECT_TRUE(r.error.contains(QLatin1String(GetParam().message))) << r.error.toStdString();
}

// A trackpoint with nothing but its time. It imports without error, as a later test shows, so in
// the cases that use it the error must come from the element beside it.
const QString kPoint = QStringLiteral("<Trackpoint><Time>2024-05-01T07:30:00Z</Time></Trackpoint>");

// The first two cases and the last lack a level of the document: the activity, the lap or the
// trackpoints. The others hold a value that cannot be read. An empty TotalTimeSeconds is an error
// although a missing one is accepted as zero, 1.5 is no integer for Calories, and a position with
// an empty longitude fails the whole import instead of being dropped. A trackpoint without a Time
// fails as an invalid date-time.
INSTANTIATE_TEST_SUITE_P(
    Cases, TcxError,
    ::testing::Values(
        ErrorCase{"no_activity",
                  QStringLiteral("<TrainingCenterDatabase><Activities/></TrainingCenterDatabase>"),
                  "no Activity"},
        ErrorCase{
            "no_laps",
            QStringLiteral(
                "<TrainingCenterDatabase><Activities><Activity/></Activities></TrainingCenterDatabase>"),
            "no lap"},
        ErrorCase{"empty_total", oneLap(QStringLiteral("<TotalTimeSeconds></TotalTimeSeconds>"), kPoint),
                  "Invalid double"},
        ErrorCase{"bad_calories", oneLap(QStringLiteral("<Calories>1.5</Calories>"), kPoint),
                  "Invalid integer"},
        ErrorCase{
            "trackpoint_without_time",
            oneLap({},
                   QStringLiteral("<Trackpoint><HeartRateBpm><Value>1</Value></HeartRateBpm></Trackpoint>")),
            "Invalid date-time"},
        ErrorCase{"half_position",
                  oneLap({}, QStringLiteral("<Trackpoint><Time>2024-05-01T07:30:00Z</"
                                            "Time><Position><LatitudeDegrees>47</LatitudeDegrees>"
                                            "<LongitudeDegrees></LongitudeDegrees></Position></Trackpoint>")),
                  "Invalid double"},
        ErrorCase{"empty_track", oneLap({}, {}), "no trackpoint"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TcxImport, ActivityWithoutSportAndTrackpointWithOnlyATime)
{
    QString text = oneLap({}, kPoint);
    // The replaced text must match the attribute in oneLap to the letter, with its leading space.
    // If it does not, replace changes nothing and the type below is still "Running".
    text.replace(QLatin1String(" Sport=\"Running\""), QString());
    const TrainingSession s = parseOk(text);
    EXPECT_EQ(s.type, QString());
    EXPECT_FALSE(s.hasAnySamples());
    // The lap has no TotalTimeSeconds, and the duration is then zero.
    EXPECT_EQ(s.sessions[0].laps[0].duration, std::chrono::seconds(0));
}

TEST(TcxImport, ManufacturerRules)
{
    // The first text decides before the second: "Connect Api" gives garmin even beside "Polar".
    EXPECT_EQ(parseManufacturer(QStringLiteral("Connect Api"), QStringLiteral("Polar")),
              QStringLiteral("garmin"));
    EXPECT_EQ(parseManufacturer(QStringLiteral("Polar Flow Mobile Viewer"), {}), QStringLiteral("polar"));
    EXPECT_EQ(parseManufacturer({}, QStringLiteral("my POLAR watch")), QStringLiteral("polar"));
    // "polar" is found inside the second text in any case, as in "my POLAR watch" above, but
    // "connect api" in small letters does not count as "Connect Api". With "Edge" matching nothing
    // either, the result is unknown.
    EXPECT_EQ(parseManufacturer(QStringLiteral("connect api"), QStringLiteral("Edge")),
              QStringLiteral("unknown"));
}

// One set of values that cannot be stored, placed in the lap, in its trackpoint or in both.
struct OutOfRangeCase {
    const char *name;
    QString lapExtras;
    QString trackpointExtras; // inside the one trackpoint, after its Time
};
class TcxOutOfRange : public ::testing::TestWithParam<OutOfRangeCase> {};

// A number that is out of range or not finite reads as absent: the lap total takes its default,
// the sample is left out, and the rest of the file imports.
TEST_P(TcxOutOfRange, ReadsAsAbsent)
{
    // One body serves the whole table: a field that a case does not mention is absent and so has
    // the same default as one that was out of range.
    const OutOfRangeCase &c = GetParam();
    const QString point = QStringLiteral("<Trackpoint><Time>2024-05-01T07:30:00Z</Time>%1"
                                         "<Cadence>80</Cadence></Trackpoint>")
                              .arg(c.trackpointExtras);
    // The distance of 1000 follows the bad lap values, and the cadence of 80 follows the bad
    // trackpoint values. Both must survive, which shows that only the bad value is dropped and not
    // the lap or the trackpoint around it.
    const TrainingSession s = parseOk(oneLap(c.lapExtras + QStringLiteral("<DistanceMeters>1000</DistanceMeters>"), point));
    ASSERT_EQ(s.sessions.size(), 1u);
    ASSERT_EQ(s.sessions[0].laps.size(), 1u);
    const Lap &lap = s.sessions[0].laps[0];
    EXPECT_EQ(lap.duration, std::chrono::seconds(0));
    EXPECT_EQ(lap.speedMax, 0);
    EXPECT_EQ(lap.caloriesTotal, 0);
    EXPECT_EQ(lap.hrAverage, 0);
    EXPECT_EQ(lap.totalDistance, 1000);
    EXPECT_TRUE(lap.hrSamples.isEmpty());
    EXPECT_TRUE(lap.speedSamples.isEmpty());
    EXPECT_TRUE(lap.positionSamples.isEmpty());
    EXPECT_TRUE(lap.altitudeSamples.isEmpty());
    EXPECT_EQ(lap.cadenceSamples.size(), 1u);
}

// The total of 26 nines is a finite double but far above the largest 64-bit integer, about 9.2e18,
// while 1e400 is above the largest double, about 1.8e308. A speed of 1.7e308 m/s still fits a
// double, but times 3.6 it does not, so the check has to hold after the conversion to km/h. In the
// last case the longitude of 8 is valid, yet the position is left out as a whole because its
// latitude is NaN.
INSTANTIATE_TEST_SUITE_P(
    Numbers, TcxOutOfRange,
    ::testing::Values(
        OutOfRangeCase{"huge_total_time", QStringLiteral("<TotalTimeSeconds>99999999999999999999999999</TotalTimeSeconds>"), {}},
        OutOfRangeCase{"infinite_total_time", QStringLiteral("<TotalTimeSeconds>Infinity</TotalTimeSeconds>"), {}},
        OutOfRangeCase{"negative_infinite_total_time", QStringLiteral("<TotalTimeSeconds>-Infinity</TotalTimeSeconds>"), {}},
        OutOfRangeCase{"nan_total_time", QStringLiteral("<TotalTimeSeconds>NaN</TotalTimeSeconds>"), {}},
        OutOfRangeCase{"overflowing_real", QStringLiteral("<TotalTimeSeconds>1e400</TotalTimeSeconds>"), {}},
        OutOfRangeCase{"speed_overflowing_in_kmh", QStringLiteral("<MaximumSpeed>1.7e308</MaximumSpeed>"),
                       QStringLiteral("<Extensions><ns3:TPX><ns3:Speed>1.7e308</ns3:Speed></ns3:TPX></Extensions>")},
        OutOfRangeCase{"huge_integers", QStringLiteral("<Calories>99999999999999999999</Calories>"
                                                       "<AverageHeartRateBpm><Value>-99999999999999999999</Value></AverageHeartRateBpm>"),
                       QStringLiteral("<HeartRateBpm><Value>99999999999999999999</Value></HeartRateBpm>")},
        OutOfRangeCase{"non_finite_samples", {},
                       QStringLiteral("<Position><LatitudeDegrees>NaN</LatitudeDegrees><LongitudeDegrees>8</LongitudeDegrees>"
                                      "</Position><AltitudeMeters>-Infinity</AltitudeMeters>")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TcxImport, HugeLapTotalsAddUpWithoutOverflow)
{
    const QString point = QStringLiteral("<Trackpoint><Time>2024-05-01T07:30:00Z</Time></Trackpoint>");
    // Each value is the largest 64-bit integer or a finite double, so a lap by itself is in range
    // and only the sum of two goes beyond it.
    const QString lap = QStringLiteral("<Lap StartTime=\"%1\"><Calories>9223372036854775807</Calories>"
                                       "<AverageHeartRateBpm><Value>9223372036854775807</Value></AverageHeartRateBpm>"
                                       "<DistanceMeters>1.7e308</DistanceMeters><Track>%2</Track></Lap>");
    const QString text = QStringLiteral(
        R"(<TrainingCenterDatabase xmlns="http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2"><Activities>
        <Activity Sport="Running">%1%2</Activity></Activities></TrainingCenterDatabase>)")
                             .arg(lap.arg(QStringLiteral("2024-05-01T07:30:00Z"), point),
                                  lap.arg(QStringLiteral("2024-05-01T07:40:00Z"), point));
    const TrainingSession s = parseOk(text);
    // The sum of the two laps stays at the largest value instead of wrapping around to a negative
    // one.
    EXPECT_EQ(s.caloriesTotal, std::numeric_limits<qint64>::max());
    // The average of two equal values is that value, even though their plain sum would not fit.
    EXPECT_EQ(s.hrAverage, std::numeric_limits<qint64>::max());
    // 1.7e308 twice is more than a double holds. The total is then 0, not infinity, and it is
    // present, since an empty optional would not equal 0.
    EXPECT_EQ(s.totalDistance, 0);
}

namespace {

// A document of one lap of two trackpoints, with `author` as the author's name and, when given,
// `notes` as the activity's notes (which the import does not read).
QString withTexts(const QString &author, const QString &notes = {})
{
    // The Notes element is written only when there are notes. The two heart rates are there so
    // that a test can tell that the laps were read whatever the length of the texts.
    return QStringLiteral(
               R"(<TrainingCenterDatabase xmlns="http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2">)"
               R"(<Author><Name>%1</Name></Author><Activities><Activity Sport="Running">)"
               R"(<Lap StartTime="2024-05-01T07:30:00Z"><TotalTimeSeconds>2</TotalTimeSeconds><Track>)"
               R"(<Trackpoint><Time>2024-05-01T07:30:00Z</Time><HeartRateBpm><Value>120</Value></HeartRateBpm></Trackpoint>)"
               R"(<Trackpoint><Time>2024-05-01T07:30:02Z</Time><HeartRateBpm><Value>121</Value></HeartRateBpm></Trackpoint>)"
               R"(</Track></Lap>%2</Activity></Activities></TrainingCenterDatabase>)")
        .arg(author, notes.isEmpty() ? QString() : QStringLiteral("<Notes>%1</Notes>").arg(notes));
}

// A text longer than any value of the format, in an element the import reads, is refused by its
// length before a copy of it is made; one in an element it does not read costs nothing.
struct LongTextCase {
    const char *name;
    QString document;
    const char *error; // empty: imported
};

class TcxLongText : public ::testing::TestWithParam<LongTextCase> {};

TEST_P(TcxLongText, IsRefusedWhereItIsReadAndIgnoredElsewhere)
{
    const ActivityParseResult r = parseTcx(GetParam().document);
    // A refused document has no session to look at, so the test ends after comparing the error.
    // The whole message is compared, unlike in TcxError, because it has to give the length and the
    // element's name.
    if (*GetParam().error) {
        ASSERT_TRUE(r.failed());
        EXPECT_EQ(r.error.toStdString(), GetParam().error);
        return;
    }
    ASSERT_TRUE(r.session) << r.error.toStdString();
    // Both trackpoints of withTexts must have arrived.
    EXPECT_EQ(r.session->sessions.at(0).laps.at(0).hrSamples.size(), 2u);
}

// The letters are one byte each in UTF-8, so the counts are bytes too: 65536 is the last length
// accepted and 65537 the first refused. The notes are 1048576 bytes long, 16 times the bound, and
// still import.
INSTANTIATE_TEST_SUITE_P(
    Documents, TcxLongText,
    ::testing::Values(
        LongTextCase{"authorAtTheBound", withTexts(QString(65536, QLatin1Char('a'))), ""},
        LongTextCase{
            "authorPastTheBound", withTexts(QString(65537, QLatin1Char('a'))),
            "The file has a text of 65537 bytes in Name, more than a value of an activity file holds"},
        LongTextCase{"notesNotRead",
                     withTexts(QStringLiteral("Connect Api"), QString(1 << 20, QLatin1Char('n'))), ""}),
    [](const auto &info) { return std::string(info.param.name); });

#if !defined(__SANITIZE_ADDRESS__) && !(defined(__has_feature) && __has_feature(address_sanitizer))
// The document is read in place in the bytes it is handed: a file whose notes are a text of 24 MB
// parses in a child whose address space may grow by half its size. (Read as a text and copied to
// be parsed, it took several times the file.)
TEST(TcxImportMemory, ALongTextIsReadInPlace)
{
    // Built before the child runs, so the memory for making the text is not part of the parse.
    // These are UTF-8 bytes, where the other tests pass a QString with two bytes for each
    // character.
    QByteArray document =
        withTexts(QStringLiteral("Connect Api"), QString(24 << 20, QLatin1Char('n'))).toUtf8();
    // The room is 12582912 bytes, half of the 25165824 in the notes, so a second copy of them
    // cannot fit. The lambda takes the document by reference and moves it into the parser, because
    // capturing it by value could lead to such a copy.
    const zavoriz::testing::ChildEnd end = zavoriz::testing::runWithAddressSpaceRoom(
        rlim_t(24 << 20) / 2, [&document] { return parseTcx(std::move(document)).session.has_value(); });
    // Checked first, since an exit code means nothing for a child that was ended by a signal. The
    // code 2 is then told apart from other failures so that the message names the memory as the
    // cause.
    ASSERT_FALSE(end.signalled) << "the child ended by signal " << end.signal;
    EXPECT_NE(end.exitCode, 2) << "the parse needed more than half the file beside its bytes";
    EXPECT_EQ(end.exitCode, 0) << "the parse gave no session";
}
#endif

} // namespace
