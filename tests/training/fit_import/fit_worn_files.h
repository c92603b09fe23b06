#pragma once

#include "training/fit_import/fit_activity_writer.h"

#include <cstdint>
#include <vector>

// Activity files shaped as the watches write them, for the tests of what the app shows of a
// session: which values a file holds, which it leaves out, and in which units.
namespace fitwrite {

// A Forerunner 110 run (no foot pod): one record a second with position, altitude, heart rate,
// distance and speed but no cadence, a lap every kilometre, and a running session whose cadence
// fields hold the invalid value. 30 minutes, 5.45 km.
std::vector<uint8_t> forerunner110RunWithoutCadence(int64_t startMs = kStartMs);

// What that run's session message says.
struct RunSummary {
    double seconds = 0, distance = 0;  // elapsed s, m
    double avgSpeed = 0, maxSpeed = 0; // m/s, over the timer time
    int64_t avgHeartRate = 0, maxHeartRate = 0;
    int64_t calories = 0;
    double avgCadence = 0, maxCadence = 0; // per foot, the fraction included (0: none)
};
RunSummary forerunner110RunSummary();

// A Forerunner 735XT run: cadence per foot with fractional_cadence in the records (80, 81 + 0.5,
// 81, 82 + 0.5 over and over), the session's and each lap's average 81 + 0.25 and maximum
// 82 + 0.5 (so 162.5 and 165 steps a minute), laps of a kilometre each. 40 minutes.
std::vector<uint8_t> forerunner735RunWithFractionalCadence(int64_t startMs = kStartMs);
RunSummary forerunner735RunSummary();

// A Forerunner 735XT pool swim of 2600 m in a 25 m pool without a heart-rate strap: no records;
// 104 active lengths of 26 s in sets of 8 (a lap each) with rests between the sets (idle
// lengths, laps without distance), and the timer stopped for 5 minutes once. The session gives
// its elapsed time (4567 s, 1:16:07), timer time, distance, calories, the speed over the moving
// time (2600 m / 2704 s) and the average stroke rate, but no maximum cadence, no heart rate and
// no altitude.
std::vector<uint8_t> forerunner735PoolSwimWithPauses(int64_t startMs = kStartMs);
struct SwimSummary {
    double elapsedSeconds = 0, timerSeconds = 0, movingSeconds = 0, distance = 0, avgSpeed = 0;
    int64_t avgStrokeRate = 0, calories = 0;
};
SwimSummary forerunner735PoolSwimSummary();

// A Forerunner 735XT triathlon: five session messages, one per leg (open-water swim, transition,
// bike, transition, run), each with its sport and sub-sport but no sport profile name, its laps
// (each lap message names its sport) and records; the bike's cadence in rpm, the run's per foot
// with its fraction. An activity message of five sessions ends the file.
std::vector<uint8_t> forerunner735Triathlon(int64_t startMs = kStartMs);
// The same triathlon as other watches write it: every leg's session message with the multisport
// profile's name ("Triathlon") beside the leg's sport; and with no sport in the session messages,
// the sport in a sport message before each leg and in the leg's laps.
std::vector<uint8_t> triathlonNamedByItsProfile(int64_t startMs = kStartMs);
std::vector<uint8_t> triathlonWithSportsOutsideItsSessions(int64_t startMs = kStartMs);

struct Leg {
    int sport = 0;       // FIT sport number
    int64_t startMs = 0; // Unix ms
    int seconds = 0;
};
std::vector<Leg> forerunner735TriathlonLegs(int64_t startMs = kStartMs);

// The four files above as they lie in tests/fixtures/fit/, one a day from ten days after kStartMs.
const std::vector<FixtureFile> &wornFixtures();

} // namespace fitwrite
