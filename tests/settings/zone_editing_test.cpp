/*
 * Checks the editing of heart-rate, pace and power zones, from the text helpers up to the desktop
 * controller and the settings file. Rows hold texts as typed; they become numbers when zones are
 * read back or saved, and one unreadable text fails the whole step. The notifier cases work in
 * memory, while the controller cases load and save a file in a StorageFixture and collect the
 * messages shown to the user. Controller calls return futures that the fixture waits for with the
 * event loop running, and the outcome is then read from the file as well as from the controller.
 */
#include "settings/athlete_settings/athlete_settings_controller.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "settings/athlete_settings/zone_text.h"
#include "settings/controllers/zone_editing_notifiers.h"

#include "settings/storage_fixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cctype>

using namespace zavoriz;
using zavoriz::testing::StorageFixture;
using Kind = AthleteSettingsController::ZoneKind;

// Automatic heart-rate zones: upper bounds of zones 1 to 5.
struct HeartRateCase {
    qint64 max;
    // Lower and upper bound of each zone in order. Five pairs are needed, as the test indexes them
    // from 0 to 4.
    std::vector<std::pair<qint64, qint64>> zones;
};

class AutomaticHeartRateZones : public ::testing::TestWithParam<HeartRateCase> {};

// The expected upper bounds are 60, 70, 80, 90 and 100 percent of the maximum, and a zone starts
// one above the end of the zone before it. For 185, 70 percent is 129.5 and gives 130, so the
// third zone starts at 131.
TEST_P(AutomaticHeartRateZones, RoundHalfAwayFromZeroInDoublePrecision)
{
    const HeartRateCase &c = GetParam();
    const std::vector<HeartRateZone> zones = automaticHeartRateZones(c.max);
    // Ends the test on a wrong count, since the loop below would otherwise read past the end.
    ASSERT_EQ(zones.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(zones[i].name, QStringLiteral("Zone %1").arg(i + 1));
        EXPECT_EQ(zones[i].lowerBound, c.zones[i].first) << i;
        EXPECT_EQ(zones[i].upperBound, c.zones[i].second) << i;
        EXPECT_EQ(zones[i].color, heartRateZoneColor);
    }
}

// The 175 row pins the arithmetic: 0.7 * 175 in double precision falls just below 122.5, so the
// bound is 122, while 0.9 * 175 is 157.5 and gives 158. Exact decimal or integer arithmetic would
// give 123 for the first.
INSTANTIATE_TEST_SUITE_P(
    MaxHeartRates, AutomaticHeartRateZones,
    ::testing::Values(HeartRateCase{190, {{0, 114}, {115, 133}, {134, 152}, {153, 171}, {172, 190}}},
                      HeartRateCase{185, {{0, 111}, {112, 130}, {131, 148}, {149, 167}, {168, 185}}},
                      HeartRateCase{175, {{0, 105}, {106, 122}, {123, 140}, {141, 158}, {159, 175}}},
                      HeartRateCase{180, {{0, 108}, {109, 126}, {127, 144}, {145, 162}, {163, 180}}}),
    [](const auto &info) { return "max_" + std::to_string(info.param.max); });

struct PaceFormatCase {
    double value;
    const char *text;
};

class PaceFormat : public ::testing::TestWithParam<PaceFormatCase> {};

// A pace is in minutes with a fraction, which is multiplied by 60 and rounded: 7.47 leaves 0.47 *
// 60 = 28.2 and shows 7:28. Seconds are padded to two digits, as in 0:06.
TEST_P(PaceFormat, ShowsMinutesAndRoundedSeconds)
{
    EXPECT_EQ(formatPace(GetParam().value), QString::fromLatin1(GetParam().text));
}

// Rounded seconds do not carry into the minutes: 4.999 has 59.94 seconds and shows 4:60, not 5:00.
// Parsing accepts such a text, so it can be read back.
INSTANTIATE_TEST_SUITE_P(Values, PaceFormat,
                         ::testing::Values(PaceFormatCase{7.47, "7:28"}, PaceFormatCase{6.07, "6:04"},
                                           PaceFormatCase{0.1, "0:06"}, PaceFormatCase{11.25, "11:15"},
                                           PaceFormatCase{12.83, "12:50"}, PaceFormatCase{3.45, "3:27"},
                                           PaceFormatCase{5.5, "5:30"}, PaceFormatCase{4.25, "4:15"},
                                           PaceFormatCase{6.0, "6:00"}, PaceFormatCase{4.999, "4:60"},
                                           PaceFormatCase{5.9999, "5:60"}));

struct PaceParseCase {
    const char *name;
    const char *text;
    std::optional<double> value; // nullopt: fails
    const char *message;         // for failures: the start of the message
};

class PaceParse : public ::testing::TestWithParam<PaceParseCase> {};

TEST_P(PaceParse, ReadsMinutesAndSecondsOrFails)
{
    const PaceParseCase &c = GetParam();
    // Rows with a value check the number and return; the rest of the test is for texts that must
    // fail.
    if (c.value) {
        EXPECT_DOUBLE_EQ(parsePace(QString::fromLatin1(c.text)), *c.value);
        return;
    }
    // Caught by hand instead of with EXPECT_THROW, so that the message can be checked too.
    // ADD_FAILURE is reached only if nothing was thrown.
    try {
        parsePace(QString::fromLatin1(c.text));
        ADD_FAILURE() << "no error";
    } catch (const AthleteSettingsFormatError &e) {
        // Only the start is compared, which leaves room for details after it.
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QString::fromLatin1(c.message))) << e.what();
    }
}

// The seconds are a plain number divided by 60, with no upper limit and no padding implied: 5:3 is
// 5 + 3/60 = 5.05, not 5.5, and 5:75 is 5 + 75/60 = 6.25. Exactly one colon is required.
INSTANTIATE_TEST_SUITE_P(
    Texts, PaceParse,
    ::testing::Values(PaceParseCase{"m_ss", "5:30", 5.5, nullptr},
                      PaceParseCase{"one_digit_seconds", "5:3", 5.05, nullptr},
                      PaceParseCase{"seconds_over_59", "5:75", 6.25, nullptr},
                      PaceParseCase{"ninety_seconds", "5:90", 6.5, nullptr},
                      PaceParseCase{"sixty_seconds", "4:60", 5.0, nullptr},
                      PaceParseCase{"no_colon", "5", std::nullopt, "Invalid pace format"},
                      PaceParseCase{"two_colons", "5:30:00", std::nullopt, "Invalid pace format"},
                      PaceParseCase{"letters", "5:ab", std::nullopt, "Invalid number"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ZoneText, PowerBoundsShowAFractionAndParseAsReals)
{
    // A whole number keeps its ".0" when shown, but need not have it when typed, as the parse of
    // "55" below shows.
    EXPECT_EQ(formatReal(55.0), QStringLiteral("55.0"));
    EXPECT_EQ(formatReal(0.0), QStringLiteral("0.0"));
    EXPECT_EQ(formatReal(84.5), QStringLiteral("84.5"));
    EXPECT_EQ(parseReal(QStringLiteral("55")), 55.0);
    EXPECT_THROW(parseReal(QStringLiteral("abc")), AthleteSettingsFormatError);
}

TEST(HeartRateZoneNotifier, SecondInitializeKeepsTheEdits)
{
    HeartRateZoneNotifier n;
    n.initialize(190, AthleteSettings::getDefaultHeartRateZones());
    n.setRow(0, {QStringLiteral("Easy"), QStringLiteral("0"), QStringLiteral("100")});
    // Without the guard this call would replace the maximum with 150 and leave no rows. The first
    // initialize wins, so a repeated call cannot wipe what the user typed.
    n.initialize(150, {});
    EXPECT_EQ(n.maxHeartRateText(), QStringLiteral("190"));
    // Guards the index in the next line in case the rows were replaced after all.
    ASSERT_EQ(n.rows().size(), 5u);
    EXPECT_EQ(n.getZones()[0].name, QStringLiteral("Easy"));
}

struct CanCalculateCase {
    const char *text;
    bool can;
};

class CanCalculate : public ::testing::TestWithParam<CanCalculateCase> {};

// Both notifiers and the controller must give the same answer for the same text. A fraction such
// as 180.5 is refused, not rounded, and 1 is the smallest value accepted.
TEST_P(CanCalculate, NeedsAWholeNumberAboveZero)
{
    HeartRateZoneNotifier heart;
    heart.setMaxHeartRateText(QString::fromLatin1(GetParam().text));
    EXPECT_EQ(heart.canCalculateZones(), GetParam().can);
    PowerZoneNotifier power;
    power.setFtpText(QString::fromLatin1(GetParam().text));
    EXPECT_EQ(power.canCalculateZones(), GetParam().can);
    // Made without an environment, as this test neither loads nor saves.
    AthleteSettingsController controller;
    controller.setMaxHeartRateText(QString::fromLatin1(GetParam().text));
    EXPECT_EQ(controller.canCalculateZones(), GetParam().can);
}

INSTANTIATE_TEST_SUITE_P(Texts, CanCalculate,
                         ::testing::Values(CanCalculateCase{"", false}, CanCalculateCase{"abc", false},
                                           CanCalculateCase{"0", false}, CanCalculateCase{"-5", false},
                                           CanCalculateCase{"180.5", false}, CanCalculateCase{"1", true}));

TEST(ZoneNotifiers, AddRemoveAndReadBackWithTheKindsColour)
{
    PaceZoneNotifier pace;
    // Attached before initialize, so the count of 1 after addNewZone also shows that filling the
    // rows does not emit changed.
    QSignalSpy changed(&pace, &ZoneEditingNotifier::changed);
    // The black colour differs from paceZoneColor on purpose: getZones gives zones the colour of
    // their kind, not the loaded one.
    PaceZone loaded{QStringLiteral("P"), 4.999, 5.5, 0xFF000000};
    pace.initialize(SpeedUnit::Meters, {loaded});
    EXPECT_EQ(pace.rows()[0].lowerBound, QStringLiteral("4:60"));
    pace.addNewZone();
    EXPECT_EQ(changed.count(), 1);
    const std::vector<PaceZone> zones = pace.getZones();
    ASSERT_EQ(zones.size(), 2u);
    // The zone passes through its text: 4.999 was shown as 4:60, which reads back as 5.0.
    EXPECT_EQ(zones[0].lowerBound, 5.0);
    EXPECT_EQ(zones[0].color, paceZoneColor);
    // A new pace zone starts out as 5:00 to 6:00.
    EXPECT_EQ(zones[1].lowerBound, 5.0);
    EXPECT_EQ(zones[1].upperBound, 6.0);
    // Index 0 twice, because the second zone moves up once the first is gone. One addition and two
    // removals make the count of 3 below.
    pace.removeZone(0);
    pace.removeZone(0);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(pace.getZones().empty());
}

TEST(PowerZoneNotifier, CalculationNeedsAnFtpOfOneOrMore)
{
    PowerZoneNotifier power;
    power.setFtpText(QStringLiteral("0"));
    // Zero is a readable number but still refused, and with its own message, so the text is
    // compared as well as the type.
    try {
        power.calculateAutomaticZones();
        ADD_FAILURE();
    } catch (const AthleteSettingsFormatError &e) {
        EXPECT_STREQ(e.what(), "FTP must be greater than 0");
    }
    power.setFtpText(QStringLiteral("abc"));
    EXPECT_THROW(power.calculateAutomaticZones(), AthleteSettingsFormatError);
    power.setFtpText(QStringLiteral("250"));
    power.calculateAutomaticZones();
    const auto zones = power.getZones();
    ASSERT_EQ(zones.size(), 8u);
    EXPECT_EQ(zones[7].name, QStringLiteral("SS Sweet Spot"));
    // The bound stays 55.0 with an FTP of 250; it is not multiplied out to 137.5.
    EXPECT_EQ(power.rows()[0].upperBound, QStringLiteral("55.0"));
    // One unreadable bound is enough to make getZones throw, even though the lower bound of the
    // same row reads well.
    power.setRow(0, {QStringLiteral("Z"), QStringLiteral("55"), QStringLiteral("abc")});
    EXPECT_THROW(power.getZones(), AthleteSettingsFormatError);
}

// The desktop editor against a real settings file.
class AthleteSettingsControllerTest : public ::testing::Test {
protected:
    // Must stay above the controller: the controller is built from f.environment() and destroyed
    // before the fixture whose preferences and folders it uses.
    StorageFixture f;
    AthleteSettingsController controller{f.environment()};
    // Title and text of the messages the controller sent, oldest first, so back() is the outcome
    // of the latest step.
    std::vector<std::pair<QString, QString>> messages;

    void SetUp() override
    {
        QObject::connect(
            &controller, &AthleteSettingsController::message,
            [this](const QString &title, const QString &text, auto) { messages.emplace_back(title, text); });
    }
    void load() { wait(controller.loadSettings()); }
    void save() { wait(controller.saveSettings()); }
    static void wait(QFuture<void> future)
    {
        // Runs the event loop instead of blocking in waitForFinished, so that work the controller
        // queues for this thread can go on while the test waits.
        while (!future.isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // One more round for events posted just as the future finished, such as a message a case
        // checks next.
        QCoreApplication::processEvents();
    }
};

TEST_F(AthleteSettingsControllerTest, MilesFileWithoutPaceZonesShowsAndSavesTheMileDefaults)
{
    AthleteSettings s = AthleteSettings::defaultSettings();
    // An empty list of pace zones in a miles file makes the controller show defaults that suit
    // miles, 11.25 to 12.83 for the first zone.
    s.paceZones.clear();
    s.speedUnit = SpeedUnit::Miles;
    saveAthleteSettings(s, f.environment()).waitForFinished();
    load();
    EXPECT_EQ(controller.rows(Kind::Pace)[0].lowerBound, QStringLiteral("11:15"));
    EXPECT_EQ(controller.rows(Kind::Pace)[0].upperBound, QStringLiteral("12:50"));
    save();
    // Read back from the file, so the defaults that were only shown before have now really been
    // stored.
    const AthleteSettings saved = loadAthleteSettings(f.environment()).result();
    ASSERT_EQ(saved.paceZones.size(), 5u);
    EXPECT_NEAR(saved.paceZones[0].lowerBound, 11.25, 1e-9);
    EXPECT_EQ(messages.back().second, QStringLiteral("Settings saved successfully"));
}

TEST_F(AthleteSettingsControllerTest, SaveReadsEveryRowAndKeepsTheSportZones)
{
    // Puts zones for one sport into the file first. They have no rows in this case, so a save
    // built from the rows alone would lose them.
    updatePowerZonesFromGarmin({{QStringLiteral("cycling"), {{QStringLiteral("C"), 1, 2, powerZoneColor}}}},
                               280, f.environment())
        .waitForFinished();
    load();
    // Bounds are stored as read, with no check of their order: 5:30 is 5.5 and 5:3 is 5.05, so the
    // lower bound here ends up above the upper one.
    controller.setRow(Kind::Pace, 0, {QStringLiteral("P"), QStringLiteral("5:30"), QStringLiteral("5:3")});
    controller.setRow(Kind::Power, 0, {QStringLiteral("W"), QStringLiteral("84"), QStringLiteral("84.5")});
    // Empties the whole kind. The save must store the empty list and not bring back defaults.
    while (!controller.rows(Kind::HeartRate).empty())
        controller.removeZone(Kind::HeartRate, 0);
    save();
    const AthleteSettings saved = loadAthleteSettings(f.environment()).result();
    EXPECT_TRUE(saved.heartRateZones.empty());
    EXPECT_EQ(saved.paceZones[0].lowerBound, 5.5);
    EXPECT_DOUBLE_EQ(saved.paceZones[0].upperBound, 5.05);
    EXPECT_EQ(saved.powerZones[0].lowerBound, 84.0);
    EXPECT_EQ(saved.powerZones[0].upperBound, 84.5);
    EXPECT_EQ(saved.sessionSpecificPowerZones.size(), 1u);
    load();
    // Typed as 84, stored as a number and shown as 84.0 after the reload.
    EXPECT_EQ(controller.rows(Kind::Power)[0].lowerBound, QStringLiteral("84.0"));
}

// A power bound that is no finite number fails the save: the file keeps its zones, and no
// bound turns into 0 on the next load.
class UnreadablePowerBound : public AthleteSettingsControllerTest,
                             public ::testing::WithParamInterface<const char *> {};

// The list covers more than letters: nan and inf are names of floating-point values, 1e400 is too
// large for a double, and the empty text holds no number at all.
TEST_P(UnreadablePowerBound, FailsTheSaveAndKeepsTheFile)
{
    saveAthleteSettings(AthleteSettings::defaultSettings(), f.environment()).waitForFinished();
    load();
    const QString text = QString::fromLatin1(GetParam());
    controller.setRow(Kind::Power, 1, {QStringLiteral("W"), text, QStringLiteral("75")});
    save();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().first, QStringLiteral("Error"));
    // The message ends with the text as typed, so for the empty text it stops after the colon and
    // space.
    EXPECT_EQ(messages.back().second, QStringLiteral("Failed to save settings: Invalid double: ") + text);
    EXPECT_EQ(loadAthleteSettings(f.environment()).result(), AthleteSettings::defaultSettings());
}

INSTANTIATE_TEST_SUITE_P(Texts, UnreadablePowerBound,
                         ::testing::Values("abc", "nan", "NaN", "inf", "-inf", "1e400", ""),
                         [](const auto &info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores. The cast
                             // keeps isalnum defined for characters with a negative value.
                             for (const char c : std::string(info.param))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             // The index keeps names distinct and not empty: "-inf" becomes
                             // t4__inf and the empty text becomes t6_.
                             return "t" + std::to_string(info.index) + "_" + name;
                         });

TEST_F(AthleteSettingsControllerTest, UnreadableTextFailsTheSaveAndKeepsTheFile)
{
    saveAthleteSettings(AthleteSettings::defaultSettings(), f.environment()).waitForFinished();
    load();
    controller.setRow(Kind::Pace, 0, {QStringLiteral("P"), QStringLiteral("5"), QStringLiteral("6:00")});
    save();
    EXPECT_EQ(messages.back().first, QStringLiteral("Error"));
    EXPECT_EQ(messages.back().second, QStringLiteral("Failed to save settings: Invalid pace format"));
    // The readable rows are not stored either: a save takes the whole form or nothing.
    EXPECT_EQ(loadAthleteSettings(f.environment()).result(), AthleteSettings::defaultSettings());
}

TEST_F(AthleteSettingsControllerTest, BrokenFileReportsAndFallsBackToDefaults)
{
    QFile file(athleteSettingsFilePath(f.environment()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Valid JSON, but an array where the settings are expected, so the load fails on the content
    // and not on the syntax.
    file.write("[]");
    file.close();
    load();
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().second.startsWith(QStringLiteral("Error loading settings: ")));
    EXPECT_EQ(controller.settings(), AthleteSettings::defaultSettings());
    EXPECT_TRUE(controller.maxHeartRateText().isEmpty()); // fields not refilled
}

TEST_F(AthleteSettingsControllerTest, SpeedUnitSwitchConvertsThePacesAndWritesAtOnceWithTheSavedZones)
{
    saveAthleteSettings(AthleteSettings::defaultSettings(), f.environment()).waitForFinished();
    load();
    // Gives the shown row a different pace from the file, so the checks below can tell whether
    // rows and file are converted separately.
    controller.setRow(Kind::Pace, 0, {QStringLiteral("edited"), QStringLiteral("5:00"), QStringLiteral("fast")});
    wait(controller.setSpeedUnit(SpeedUnit::Miles));
    // 5:00/km is 8:03/mi; a text that does not read stays as typed.
    EXPECT_EQ(controller.rows(Kind::Pace)[0],
              (ZoneRowTexts{QStringLiteral("edited"), QStringLiteral("8:03"), QStringLiteral("fast")}));
    EXPECT_EQ(controller.rows(Kind::Pace)[1].lowerBound, QStringLiteral("9:47")); // 6.08 min/km
    const AthleteSettings saved = loadAthleteSettings(f.environment()).result();
    EXPECT_EQ(saved.speedUnit, SpeedUnit::Miles);
    // The file has the zones as last saved, converted; the edit is not saved.
    EXPECT_EQ(saved.paceZones[0].name, QStringLiteral("Zone 1"));
    // The file is converted from its own number, 7.47, and not from the 5:00 typed into the row.
    EXPECT_NEAR(saved.paceZones[0].lowerBound, 7.47 * 1.609344, 1e-9);

    // The same unit again changes nothing; back to kilometres restores the texts.
    wait(controller.setSpeedUnit(SpeedUnit::Miles));
    EXPECT_EQ(controller.rows(Kind::Pace)[0].lowerBound, QStringLiteral("8:03"));
    wait(controller.setSpeedUnit(SpeedUnit::Meters));
    // The rows go through rounded texts: 8:03 reads as 8.05, and 8.05 / 1.609344 is about 5.002,
    // which shows 5:00 again.
    EXPECT_EQ(controller.rows(Kind::Pace)[0].lowerBound, QStringLiteral("5:00"));
    // The file goes back by way of the unrounded number, so 7.47 returns within 1e-9.
    EXPECT_NEAR(loadAthleteSettings(f.environment()).result().paceZones[0].lowerBound, 7.47, 1e-9);
}

TEST_F(AthleteSettingsControllerTest, SaveAndUnitSwitchAlsoUpdateTheNotifier)
{
    saveAthleteSettings(AthleteSettings::defaultSettings(), f.environment()).waitForFinished();
    // Declared before the controller that is given its address, so it outlives that controller.
    AthleteSettingsNotifier notifier(AthleteSettings::defaultSettings(), f.environment());
    AthleteSettingsController withNotifier(f.environment(), &notifier);
    wait(withNotifier.loadSettings());
    withNotifier.setMaxHeartRateText(QStringLiteral("201"));
    wait(withNotifier.saveSettings());
    EXPECT_EQ(notifier.settings().maxHeartRate, 201);
    wait(withNotifier.setSpeedUnit(SpeedUnit::Miles));
    EXPECT_EQ(notifier.settings().speedUnit, SpeedUnit::Miles);
    // The save stored 7:28/km, which is 12:01/mi.
    EXPECT_EQ(formatPace(notifier.settings().paceZones[0].lowerBound), QStringLiteral("12:01"));
    // Notifier and file must hold the same record after both steps, not just the same unit.
    EXPECT_EQ(notifier.settings(), loadAthleteSettings(f.environment()).result());
}

TEST_F(AthleteSettingsControllerTest, ALoadAnsweredAfterALaterUnitSwitchKeepsTheSwitch)
{
    saveAthleteSettings(AthleteSettings::defaultSettings(), f.environment()).waitForFinished();
    load();
    // The second load reads the file before the switch writes it, and answers after the switch.
    const QFuture<void> late = controller.loadSettings();
    // Both calls are started before either is waited for; waiting for the load first would remove
    // the overlap this case is about.
    const QFuture<void> written = controller.setSpeedUnit(SpeedUnit::Miles);
    wait(late);
    wait(written);
    EXPECT_EQ(controller.speedUnit(), SpeedUnit::Miles);
    // The file's first pace is 7.47, and 7.47 * 1.609344 is about 12.02, shown as 12:01. A late
    // load that won would show 7:28.
    EXPECT_EQ(controller.rows(Kind::Pace)[0].lowerBound, QStringLiteral("12:01"));
    ASSERT_TRUE(controller.settings());
    EXPECT_EQ(controller.settings()->speedUnit, SpeedUnit::Miles);
    EXPECT_EQ(loadAthleteSettings(f.environment()).result().speedUnit, SpeedUnit::Miles);
}

TEST(AthleteSettings, WithSpeedUnitConvertsEveryPaceBoundBothWays)
{
    AthleteSettings s = AthleteSettings::defaultSettings();
    // The default settings are given a zone for one sport, so the conversion is checked for these
    // zones as well as for the general pace zones.
    s.sessionSpecificPaceZones = {{QStringLiteral("running"), {{QStringLiteral("R"), 5.0, 6.0, paceZoneColor}}}};
    const AthleteSettings miles = s.withSpeedUnit(SpeedUnit::Miles);
    EXPECT_EQ(miles.speedUnit, SpeedUnit::Miles);
    EXPECT_EQ(formatPace(miles.sessionSpecificPaceZones[0].second[0].lowerBound), QStringLiteral("8:03"));
    EXPECT_EQ(miles.heartRateZones, s.heartRateZones);
    // Asking for the unit already in use must give back an equal record, with no rounding from a
    // needless conversion.
    EXPECT_EQ(s.withSpeedUnit(SpeedUnit::Meters), s);
    const AthleteSettings back = miles.withSpeedUnit(SpeedUnit::Meters);
    for (size_t i = 0; i < s.paceZones.size(); ++i)
        EXPECT_NEAR(back.paceZones[i].upperBound, s.paceZones[i].upperBound, 1e-12);
}

// The controller turns bad input into a message for the user, where PowerZoneNotifier throws.
TEST_F(AthleteSettingsControllerTest, CalculationsReportBadInput)
{
    load();
    controller.setMaxHeartRateText(QStringLiteral("abc"));
    controller.calculateAutomaticZones();
    EXPECT_EQ(messages.back().second, QStringLiteral("Please enter a valid maximum heart rate"));
    controller.setFtpText(QStringLiteral("0"));
    controller.calculateAutomaticPowerZones();
    EXPECT_EQ(messages.back().second, QStringLiteral("Please enter a valid FTP"));
    controller.setMaxHeartRateText(QStringLiteral("185"));
    controller.calculateAutomaticZones();
    // 70 percent of 185 is 129.5, rounded to 130. The row is filled only now that the text is a
    // valid number.
    EXPECT_EQ(controller.rows(Kind::HeartRate)[1].upperBound, QStringLiteral("130"));
}
