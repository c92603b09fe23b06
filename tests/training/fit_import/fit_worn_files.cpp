/*
 * Builds whole FIT activity files in memory, message by message, so that tests can import runs, a
 * pool swim and a triathlon whose contents are known. Each builder moves a clock forward by
 * seconds, pool lengths or legs, appends events, records, lengths and laps to one vector, and
 * passes that vector to encode at the end. Totals gathered on the way go into the session message,
 * and the run and swim builders can hand the same totals back as a summary. The data comes from
 * fixed formulas, so a start time fully determines the messages.
 */
#include "training/fit_import/fit_worn_files.h"

#include <algorithm>
#include <cmath>

namespace fitwrite {
namespace {

constexpr int kRunning = 1, kCycling = 2, kTransition = 3, kSwimming = 5;
// FIT's marker for a uint8 field without a value. Writing it keeps the field in the message with
// nothing in it, which is a different case for a reader than a field left out, as in the swim's
// session.
constexpr int64_t kInvalidUint8 = 0xFF;

// Summary fields shared by session and lap messages that differ only in their numbers.
struct SummaryFields {
    uint8_t distance, calories, avgSpeed, maxSpeed, avgHeartRate, maxHeartRate, avgCadence, maxCadence,
        avgFractionalCadence, maxFractionalCadence;
};
// The two tables must not be swapped: field 14 is the average speed in a session but the maximum
// speed in a lap, so a mix-up would still write a plausible number into the wrong place.
constexpr SummaryFields kSessionFields{9, 11, 14, 15, 16, 17, 18, 19, 92, 93};
constexpr SummaryFields kLapFields{9, 11, 13, 14, 15, 16, 17, 18, 80, 81};

// A cadence per foot as the file splits it: the whole rpm and the fraction in 1/128.
void setCadence(fit::DataMessage &m, uint8_t whole, uint8_t fraction, double rpm)
{
    set(m, whole, int64_t(std::floor(rpm)));
    // 81.25 leaves 0.25, which is 32/128, and 82.5 leaves 0.5, which is 64/128, so the cadences
    // used here lose nothing in steps of 1/128.
    setReal(m, fraction, rpm - std::floor(rpm));
}

// A timer event: type 0 starts the timer and type 4 stops it. The builders open with a start and
// close with a stop, and a pause is a stop followed by a start.
fit::DataMessage event(int64_t ms, int eventType)
{
    fit::DataMessage e = fit::DataMessage::forWriting(21);
    set(e, 253, ms);
    set(e, 0, 0); // timer
    set(e, 1, eventType);
    set(e, 4, 0);
    return e;
}

// Takes the product and serial number that the builder also gives to fileId, so that both messages
// name the same device.
fit::DataMessage creator(int64_t ms, int product, int64_t serial)
{
    fit::DataMessage d = fit::DataMessage::forWriting(23);
    set(d, 253, ms);
    set(d, 0, 0);
    set(d, 2, 1);
    set(d, 3, serial);
    set(d, 4, product);
    setReal(d, 5, 4.2);
    return d;
}

// A run along a river: the speed (m/s), heart rate and altitude of second t.
double runSpeed(int t)
{
    // Swings between 2.78 and 3.28 m/s and never reaches zero, so the distance grows with each
    // record and the run has no stops.
    return 3.03 + 0.25 * std::sin(t / 47.0);
}

int64_t runHeartRate(int t)
{
    // 5 and 23 share no factor, so the middle term passes through all of 0 to 22 every 23 seconds,
    // while the integer division adds one beat per 200 seconds. Over 1800 s the peak is 138 + 22 +
    // 8 = 168.
    return 138 + (t * 5) % 23 + t / 200;
}

double runAltitude(int t)
{
    return 412 + 6 * std::sin(t / 180.0);
}

// What tells one run from another. The seconds must be set above zero, because run divides by them
// for the averages.
struct RunOptions {
    int seconds = 0;
    int product = 0;
    int64_t serial = 0;
    bool cadence = false; // with the 735XT's per-foot cadence and its fraction
    std::optional<std::string> profileName;
};

// The cadence pattern of the 735XT run, per foot: its mean is 81.25 and its largest 82.5.
double runCadence(int t)
{
    // 2400 s is a multiple of four, so the records of that run average exactly 81.25. The laps and
    // sessions carry 81.25 and 82.5 as literals, so a change to this pattern must be made there
    // too.
    static const double pattern[] = {80.0, 81.5, 81.0, 82.5};
    return pattern[t % 4];
}

// Simulates the run one second at a time, keeping one set of totals for the whole run and one for
// the current lap. A lap message is added as soon as its last record is in, and the session and
// activity messages follow once the totals are final.
std::vector<uint8_t> run(const RunOptions &o, int64_t startMs, RunSummary *summary)
{
    std::vector<fit::DataMessage> m;
    m.push_back(fileId({.product = o.product, .serialNumber = o.serial, .timeCreated = startMs}));
    m.push_back(creator(startMs, o.product, o.serial));
    m.push_back(event(startMs, 0));
    RunSummary sum;
    double distance = 0, lapDistance = 0, maxSpeed = 0, lapMaxSpeed = 0, hrSum = 0, lapHrSum = 0;
    int64_t maxHr = 0, lapMaxHr = 0;
    // lapStart is in seconds from the start of the run; lapNumber is the kilometre mark at which
    // the current lap ends.
    int lapStart = 0, lapNumber = 1;
    for (int t = 0; t < o.seconds; ++t) {
        const double speed = runSpeed(t);
        // One step is one second, so the speed in m/s is also the metres covered. The distance is
        // added before the record is written, so the first record already stands at about 3 m, not
        // at 0.
        distance += speed;
        lapDistance += speed;
        const int64_t hr = runHeartRate(t);
        fit::DataMessage r = fit::DataMessage::forWriting(20);
        set(r, 253, startMs + int64_t(t) * 1000);
        setReal(r, 0, 46.9480 + 0.00002 * t);
        // The cosine bends the track back: the longitude drops below its starting value after
        // about 1414 s, where t / 900 passes a quarter turn.
        setReal(r, 1, 7.4474 + 0.00003 * t * std::cos(t / 900.0));
        setReal(r, 2, runAltitude(t));
        set(r, 3, hr);
        setReal(r, 5, distance);
        setReal(r, 6, speed);
        if (o.cadence)
            setCadence(r, 4, 53, runCadence(t));
        m.push_back(r);
        maxSpeed = std::max(maxSpeed, speed);
        lapMaxSpeed = std::max(lapMaxSpeed, speed);
        hrSum += double(hr);
        lapHrSum += double(hr);
        maxHr = std::max(maxHr, hr);
        lapMaxHr = std::max(lapMaxHr, hr);
        // Auto lap every kilometre, and the rest as the last lap.
        if (distance >= lapNumber * 1000.0 || t + 1 == o.seconds) {
            // Seconds in this lap, which is also its number of records, so it serves as the
            // divisor for both speed and heart rate. It is at least 1, because lapStart is never
            // beyond t.
            const int n = t + 1 - lapStart;
            // Laps end at marks of the total distance, not 1000 m after the previous lap, so the
            // few metres of overshoot do not add up. A step is below 4 m and cannot cross two
            // marks at once.
            fit::DataMessage l = lap(startMs + int64_t(lapStart) * 1000, n);
            setReal(l, kLapFields.distance, lapDistance);
            set(l, kLapFields.calories, n * 23 / 100);
            setReal(l, kLapFields.avgSpeed, lapDistance / n);
            setReal(l, kLapFields.maxSpeed, lapMaxSpeed);
            set(l, kLapFields.avgHeartRate, int64_t(lapHrSum / n));
            set(l, kLapFields.maxHeartRate, lapMaxHr);
            if (o.cadence) {
                // Written from the constants and not from the lap's own records, so each lap shows
                // the same average and maximum wherever the kilometre falls in the pattern.
                setCadence(l, kLapFields.avgCadence, kLapFields.avgFractionalCadence, 81.25);
                setCadence(l, kLapFields.maxCadence, kLapFields.maxFractionalCadence, 82.5);
            } else {
                set(l, kLapFields.avgCadence, kInvalidUint8);
                set(l, kLapFields.maxCadence, kInvalidUint8);
            }
            set(l, 24, t + 1 == o.seconds ? 0 : 2); // manual, distance
            set(l, 25, kRunning);
            m.push_back(l);
            lapStart = t + 1;
            ++lapNumber;
            // Only the lap totals restart; distance has to run on, since the next lap mark is
            // compared with it.
            lapDistance = lapHrSum = lapMaxSpeed = 0;
            lapMaxHr = 0;
        }
    }
    // The last record is at second o.seconds - 1, so the timer stops one second after it.
    m.push_back(event(startMs + int64_t(o.seconds) * 1000, 4)); // stop all
    sum.seconds = o.seconds;
    sum.distance = distance;
    sum.avgSpeed = distance / o.seconds;
    sum.maxSpeed = maxSpeed;
    // The cast cuts the fraction off instead of rounding, here as in the laps, so tests have to
    // expect the truncated mean.
    sum.avgHeartRate = int64_t(hrSum / o.seconds);
    sum.maxHeartRate = maxHr;
    sum.calories = o.seconds * 23 / 100;
    fit::DataMessage s = session(startMs, o.seconds, kRunning, o.profileName);
    set(s, 6, 0); // generic
    // The session fields are filled from sum, so the summary a test compares with and the file
    // come from the same numbers. Change a value in sum, not here.
    setReal(s, kSessionFields.distance, sum.distance);
    set(s, kSessionFields.calories, sum.calories);
    setReal(s, kSessionFields.avgSpeed, sum.avgSpeed);
    setReal(s, kSessionFields.maxSpeed, sum.maxSpeed);
    set(s, kSessionFields.avgHeartRate, sum.avgHeartRate);
    set(s, kSessionFields.maxHeartRate, sum.maxHeartRate);
    if (o.cadence) {
        // Without cadence these two stay 0 in the summary while the file holds the invalid marker,
        // so the two forms of "none" differ.
        sum.avgCadence = 81.25;
        sum.maxCadence = 82.5;
        setCadence(s, kSessionFields.avgCadence, kSessionFields.avgFractionalCadence, sum.avgCadence);
        setCadence(s, kSessionFields.maxCadence, kSessionFields.maxFractionalCadence, sum.maxCadence);
    } else {
        set(s, kSessionFields.avgCadence, kInvalidUint8);
        set(s, kSessionFields.maxCadence, kInvalidUint8);
    }
    set(s, 22, 38);
    set(s, 23, 36);
    m.push_back(s);
    fit::DataMessage activity = fit::DataMessage::forWriting(34);
    set(activity, 253, startMs + int64_t(o.seconds) * 1000);
    setReal(activity, 0, o.seconds);
    set(activity, 1, 1);
    m.push_back(activity);
    // Callers that want only the bytes pass null.
    if (summary)
        *summary = sum;
    return encode(m);
}

// 1800 s give about 5456 m, so five full kilometres and a sixth lap of some 456 m; the session's
// calories are 1800 * 23 / 100 = 414.
const RunOptions kForerunner110{.seconds = 1800, .product = 1124, .serial = 3851234001};
// 2400 s give about 7275 m and so eight laps, the last of some 275 m.
const RunOptions kForerunner735{.seconds = 2400,
                                .product = 2158,
                                .serial = 3911234002,
                                .cadence = true,
                                .profileName = std::string("Run")};

// The pool swim: sets of eight 26-second lengths with rests between them.
constexpr int kSwimSets = 13, kLengthsPerSet = 8, kLengthSeconds = 26, kStrokesPerLength = 16;
// Counted from 1, while the loop's block counts from 0: the pause falls in the rest after block 6.
constexpr int kPauseAfterSet = 7, kPauseSeconds = 300;

// Takes the set's index from 0. The last rest is 3 s longer: 11 * 130 + 133 = 1563 s of rest,
// which with 2704 s of swimming and the 300 s pause makes the 4567 s of elapsed time.
int restSeconds(int block)
{
    return block == kSwimSets - 2 ? 133 : 130; // the rests after sets 1 to 12
}

// Keeps two clocks: at is wall time and moves through swimming, rest and pause, while timer leaves
// the pause out. They end 300 s apart, at 4567 and 4267 s.
std::vector<uint8_t> poolSwim(int64_t startMs, SwimSummary *summary)
{
    constexpr int product = 2158;
    constexpr int64_t serial = 3911234002;
    std::vector<fit::DataMessage> m;
    m.push_back(fileId({.product = product, .serialNumber = serial, .timeCreated = startMs}));
    m.push_back(creator(startMs, product, serial));
    m.push_back(event(startMs, 0));
    int64_t at = startMs;
    double timer = 0;
    for (int block = 0; block < kSwimSets; ++block) {
        // Kept because at moves on with each length, while the lap message needs the time its
        // first length began.
        const int64_t setStart = at;
        for (int i = 0; i < kLengthsPerSet; ++i) {
            fit::DataMessage len = length(at, kLengthSeconds);
            set(len, 5, kStrokesPerLength);
            setReal(len, 6, 25.0 / kLengthSeconds);
            set(len, 7, 0);  // freestyle
            set(len, 12, 1); // active
            m.push_back(len);
            at += kLengthSeconds * 1000;
        }
        // The lap follows its eight lengths and spans 8 * 26 = 208 s and 200 m.
        fit::DataMessage l = lap(setStart, kLengthsPerSet * kLengthSeconds);
        setReal(l, kLapFields.distance, kLengthsPerSet * 25.0);
        set(l, kLapFields.calories, 47);
        setReal(l, kLapFields.avgSpeed, 25.0 / kLengthSeconds);
        setReal(l, kLapFields.maxSpeed, 25.0 / kLengthSeconds);
        set(l, kLapFields.avgCadence, 28);
        set(l, 25, kSwimming);
        m.push_back(l);
        timer += kLengthsPerSet * kLengthSeconds;
        if (block + 1 == kSwimSets)
            break;
        // The rest: an idle length and a lap without distance; once the timer is stopped in it.
        const int rest = restSeconds(block);
        const int paused = block + 1 == kPauseAfterSet ? kPauseSeconds : 0;
        if (paused) {
            // The timer stops 10 s into the rest and starts again 310 s into it, so the pause lies
            // wholly inside the idle length.
            m.push_back(event(at + 10000, 4));
            m.push_back(event(at + 10000 + paused * 1000, 0));
        }
        // The idle length spans the pause as well, 130 + 300 = 430 s after set 7, but its field 4
        // and the rest lap's field 8 get the 130 s alone.
        fit::DataMessage idle = length(at, rest + paused);
        setReal(idle, 4, rest);
        set(idle, 12, 0);
        m.push_back(idle);
        fit::DataMessage restLap = lap(at, rest + paused);
        setReal(restLap, 8, rest);
        setReal(restLap, kLapFields.distance, 0);
        set(restLap, kLapFields.calories, 3);
        set(restLap, 25, kSwimming);
        m.push_back(restLap);
        timer += rest;
        at += int64_t(rest + paused) * 1000;
    }
    // The loop leaves before a rest after the last set, so at is still the moment the last length
    // ended.
    m.push_back(event(at, 4));
    SwimSummary sum;
    sum.elapsedSeconds = double(at - startMs) / 1000.0;
    sum.timerSeconds = timer;
    sum.movingSeconds = kSwimSets * kLengthsPerSet * kLengthSeconds;
    sum.distance = kSwimSets * kLengthsPerSet * 25.0;
    // Divided by the swimming time alone: 2600 / 2704 is about 0.96 m/s, where the timer time
    // would give about 0.61.
    sum.avgSpeed = sum.distance / sum.movingSeconds;
    sum.avgStrokeRate = 28;
    // 13 * 47 for the sets and 12 * 3 for the rests between them, 647, the sum of the lap
    // messages.
    sum.calories = kSwimSets * 47 + (kSwimSets - 1) * 3;
    fit::DataMessage s = session(startMs, sum.elapsedSeconds, kSwimming, std::string("Pool Swim"));
    set(s, 6, 17); // lap swimming
    // session was given the elapsed time, so the timer time without the pause needs its own field.
    setReal(s, 8, sum.timerSeconds);
    setReal(s, kSessionFields.distance, sum.distance);
    set(s, 10, kSwimSets * kLengthsPerSet * kStrokesPerLength);
    set(s, kSessionFields.calories, sum.calories);
    setReal(s, kSessionFields.avgSpeed, sum.avgSpeed);
    setReal(s, kSessionFields.maxSpeed, 25.0 / kLengthSeconds);
    set(s, kSessionFields.avgCadence, sum.avgStrokeRate);
    set(s, 33, kSwimSets * kLengthsPerSet + kSwimSets - 1);
    setReal(s, 44, 25.0);
    set(s, 46, 0); // metric
    set(s, 47, kSwimSets * kLengthsPerSet);
    m.push_back(s);
    fit::DataMessage activity = fit::DataMessage::forWriting(34);
    set(activity, 253, at);
    setReal(activity, 0, sum.timerSeconds);
    set(activity, 1, 1);
    m.push_back(activity);
    if (summary)
        *summary = sum;
    return encode(m);
}

// seconds and lapSeconds must be multiples of kRecordEvery: the lap test sees only even seconds
// and would miss an odd mark.
struct LegShape {
    int sport, subSport, seconds, lapSeconds;
    double speed; // m/s
};
// Open-water swim, transition, road bike, transition, run.
constexpr LegShape kLegs[] = {{kSwimming, 18, 1800, 1800, 0.83},
                              {kTransition, 0, 180, 180, 1.2},
                              {kCycling, 7, 3600, 1200, 9.1},
                              {kTransition, 0, 120, 120, 1.5},
                              {kRunning, 0, 2400, 600, 3.2}};
constexpr int kRecordEvery = 2; // seconds: the watch's smart recording

// How the legs of a multisport file name their sport: each session message by its sport (the
// 735XT), every one by the multisport profile's name beside its sport, or by none at all, the
// sport then only in a sport message before the leg and in its laps.
enum class LegSports { Sport, SharedProfileName, OnlySportMessagesAndLaps };

// Writes each leg as records and laps followed by its own session, all in one pass. The distance
// runs on over the whole file, and the position is derived from it, so the track has no jump
// between legs.
std::vector<uint8_t> triathlon(int64_t startMs, LegSports names = LegSports::Sport)
{
    constexpr int product = 2158;
    constexpr int64_t serial = 3911234002;
    std::vector<fit::DataMessage> m;
    m.push_back(fileId({.product = product, .serialNumber = serial, .timeCreated = startMs}));
    m.push_back(creator(startMs, product, serial));
    m.push_back(event(startMs, 0));
    int64_t legStart = startMs;
    double distance = 0;
    int index = 0;
    for (const LegShape &leg : kLegs) {
        if (names == LegSports::OnlySportMessagesAndLaps) {
            fit::DataMessage sport = fit::DataMessage::forWriting(12);
            set(sport, 0, leg.sport);
            set(sport, 1, leg.subSport);
            m.push_back(sport);
        }
        // index counts the laps of the whole file and stays fixed within a leg. The bike, after
        // one swim lap and one transition lap, gets first lap 2 and three laps, and 2 is also the
        // group number in its laps and session.
        const int firstLap = index;
        int lapStart = 0, laps = 0;
        double legDistance = 0, lapDistance = 0;
        for (int t = 0; t < leg.seconds; t += kRecordEvery) {
            const double speed = leg.speed * (1 + 0.05 * std::sin(t / 61.0));
            // Each record stands for two seconds, so the speed is multiplied by the interval in
            // all three distances.
            distance += speed * kRecordEvery;
            legDistance += speed * kRecordEvery;
            lapDistance += speed * kRecordEvery;
            fit::DataMessage r = fit::DataMessage::forWriting(20);
            set(r, 253, legStart + int64_t(t) * 1000);
            setReal(r, 0, 47.0502 + distance * 0.000004);
            setReal(r, 1, 8.3093 + distance * 0.000003);
            // The swim's records carry neither altitude nor heart rate.
            if (leg.sport != kSwimming) {
                setReal(r, 2, 436 + 4 * std::sin(t / 300.0));
                set(r, 3, 141 + (t / 2) % 19);
            }
            setReal(r, 5, distance);
            setReal(r, 6, speed);
            // t grows by 2, so it is halved to move one step per record; t itself would reach only
            // every second entry of the run's cadence pattern.
            if (leg.sport == kCycling)
                set(r, 4, 86 + (t / 2) % 7);
            else if (leg.sport == kRunning)
                setCadence(r, 4, 53, runCadence(t / 2));
            m.push_back(r);
            const int next = t + kRecordEvery;
            if (next % leg.lapSeconds == 0 || next >= leg.seconds) {
                const int end = std::min(next, leg.seconds);
                fit::DataMessage l = lap(legStart + int64_t(lapStart) * 1000, end - lapStart);
                setReal(l, kLapFields.distance, lapDistance);
                setReal(l, kLapFields.avgSpeed, lapDistance / (end - lapStart));
                set(l, kLapFields.calories, (end - lapStart) / 6);
                set(l, 25, leg.sport);
                set(l, 26, index); // the leg's event group
                m.push_back(l);
                lapStart = end;
                lapDistance = 0;
                ++laps;
            }
        }
        // The sport is wrapped in an optional so that both branches of the choice have one type;
        // without a sport the sub-sport is left out below as well.
        fit::DataMessage s = session(
            legStart, leg.seconds,
            names == LegSports::OnlySportMessagesAndLaps ? std::nullopt : std::optional<int>(leg.sport),
            names == LegSports::SharedProfileName ? std::optional<std::string>("Triathlon") : std::nullopt);
        if (names != LegSports::OnlySportMessagesAndLaps)
            set(s, 6, leg.subSport);
        setReal(s, kSessionFields.distance, legDistance);
        setReal(s, kSessionFields.avgSpeed, legDistance / leg.seconds);
        set(s, kSessionFields.calories, leg.seconds / 6);
        if (leg.sport == kCycling)
            set(s, kSessionFields.avgCadence, 89);
        else if (leg.sport == kRunning)
            setCadence(s, kSessionFields.avgCadence, kSessionFields.avgFractionalCadence, 81.25);
        // The records average 149.98 and peak at 141 + 18 = 159; cut to a whole beat that gives
        // 149. Transitions have heart rate in their records but none in their session.
        if (leg.sport != kSwimming && leg.sport != kTransition) {
            set(s, kSessionFields.avgHeartRate, 149);
            set(s, kSessionFields.maxHeartRate, 159);
        }
        set(s, 25, firstLap);
        set(s, 26, laps);
        set(s, 27, index); // event group
        m.push_back(s);
        // Only after the session is built, since its group number is still the old index.
        index += laps;
        legStart += int64_t(leg.seconds) * 1000;
    }
    m.push_back(event(legStart, 4));
    fit::DataMessage activity = fit::DataMessage::forWriting(34);
    set(activity, 253, legStart);
    setReal(activity, 0, double(legStart - startMs) / 1000.0);
    set(activity, 1, int64_t(std::size(kLegs)));
    set(activity, 2, 1); // auto multi sport
    m.push_back(activity);
    return encode(m);
}

} // namespace

std::vector<uint8_t> forerunner110RunWithoutCadence(int64_t startMs)
{
    return run(kForerunner110, startMs, nullptr);
}

RunSummary forerunner110RunSummary()
{
    // Builds the whole file for its totals and drops the bytes. The start time does not matter, as
    // no total depends on it.
    RunSummary s;
    run(kForerunner110, kStartMs, &s);
    return s;
}

std::vector<uint8_t> forerunner735RunWithFractionalCadence(int64_t startMs)
{
    return run(kForerunner735, startMs, nullptr);
}

RunSummary forerunner735RunSummary()
{
    RunSummary s;
    run(kForerunner735, kStartMs, &s);
    return s;
}

std::vector<uint8_t> forerunner735PoolSwimWithPauses(int64_t startMs)
{
    return poolSwim(startMs, nullptr);
}

SwimSummary forerunner735PoolSwimSummary()
{
    SwimSummary s;
    poolSwim(kStartMs, &s);
    return s;
}

std::vector<uint8_t> forerunner735Triathlon(int64_t startMs)
{
    return triathlon(startMs);
}

std::vector<uint8_t> triathlonNamedByItsProfile(int64_t startMs)
{
    return triathlon(startMs, LegSports::SharedProfileName);
}

std::vector<uint8_t> triathlonWithSportsOutsideItsSessions(int64_t startMs)
{
    return triathlon(startMs, LegSports::OnlySportMessagesAndLaps);
}

// Steps through kLegs just as triathlon does, so the legs match a file built with the same
// startMs: the bike begins 1800 + 180 = 1980 s after it.
std::vector<Leg> forerunner735TriathlonLegs(int64_t startMs)
{
    std::vector<Leg> legs;
    for (const LegShape &leg : kLegs) {
        legs.push_back({leg.sport, startMs, leg.seconds});
        startMs += int64_t(leg.seconds) * 1000;
    }
    return legs;
}

const std::vector<FixtureFile> &wornFixtures()
{
    constexpr int64_t day = 86400000;
    // Built on the first call and kept, so the returned reference stays valid. The files
    // themselves are generated only when an entry's function is called.
    static const std::vector<FixtureFile> files{
        {"forerunner110_run_without_cadence.fit",
         [] { return forerunner110RunWithoutCadence(kStartMs + 10 * day); }},
        {"forerunner735xt_run_fractional_cadence.fit",
         [] { return forerunner735RunWithFractionalCadence(kStartMs + 11 * day); }},
        {"forerunner735xt_pool_swim_with_pauses.fit",
         [] { return forerunner735PoolSwimWithPauses(kStartMs + 12 * day); }},
        {"forerunner735xt_triathlon.fit", [] { return forerunner735Triathlon(kStartMs + 13 * day); }},
    };
    return files;
}

} // namespace fitwrite
