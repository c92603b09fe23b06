/*
 * Decodes FIT files named on the command line and prints what the sleep and monitoring parsers
 * find in them, one JSON line per file. A file is read whole, checked once by the general reader
 * and then given to both parsers, whose results the helpers turn into JSON with keys in a fixed
 * order. Values the parsers left unset appear as null, so the set of keys does not depend on the
 * data. A failing file puts an error into its own line and the loop goes on with the next one.
 */
#include "commands/tool_commands.h"

#include "fit_codec/error.h"
#include "fit_codec/fit_file.h"
#include "fit_codec/parsers/monitoring_parser.h"
#include "fit_codec/parsers/sleep_parser.h"
#include "fit_codec/utils/local_time.h"

#include <nlohmann/json.hpp>

#include <QFile>

#include <cmath>
#include <cstdio>
#include <vector>

namespace zavoriz::tool {
namespace {

using Json = nlohmann::ordered_json;

template <typename T> Json optionalJson(const std::optional<T> &v)
{
    return v ? Json(*v) : Json(nullptr);
}

// Samples in time order: a map of time to value, or a list of (time, value) pairs.
template <typename Samples> Json samples(const Samples &timeOrdered)
{
    // Starting from an object makes an empty series print as {} and not as null. The time text is
    // the key, so if two samples give the same text, the later value replaces the earlier one.
    Json out = Json::object();
    for (const auto &[time, value] : timeOrdered)
        out[fit_codec::local_time::dateTimeText(time)] = value;
    return out;
}

Json sleepJson(const fit_codec::ParsedSleep &s)
{
    // Phases are built here and not by samples() because their values must first be turned into
    // text. The rule for equal time texts is the same.
    Json phases = Json::object();
    for (const auto &[time, phase] : s.phases)
        phases[fit_codec::local_time::dateTimeText(time)] =
            std::string(fit_codec::parsedSleepPhaseText(phase));
    // The parsed duration is divided from milliseconds to seconds, so 27000000 becomes 27000. The
    // average and the maximum of hrv are written directly, while the minimum may be null.
    return Json{{"id", s.id},
                {"date", fit_codec::local_time::dateText(s.date)},
                {"startTime", fit_codec::local_time::dateTimeText(s.startTime)},
                {"endTime", fit_codec::local_time::dateTimeText(s.endTime)},
                {"durationSeconds", s.duration / 1000},
                {"hrvAverage", s.hrvAverage},
                {"hrvMax", s.hrvMax},
                {"hrvMin", optionalJson(s.hrvMin)},
                {"remSeconds", optionalJson(s.remSeconds)},
                {"deepSeconds", optionalJson(s.deepSeconds)},
                {"lightSeconds", optionalJson(s.lightSeconds)},
                {"awakeSeconds", optionalJson(s.awakeSeconds)},
                {"stressMax", optionalJson(s.stressMax)},
                {"stressMin", optionalJson(s.stressMin)},
                {"stressAverage", optionalJson(s.stressAverage)},
                {"heartRateSamples", samples(s.heartRateSamples)},
                {"hrvSamples", samples(s.hrvSamples)},
                {"spo2Samples", samples(s.spo2Samples)},
                {"stressSamples", samples(s.stressSamples)},
                {"phases", phases},
                {"overallSleepScore", optionalJson(s.overallSleepScore)},
                {"sleepRecoveryScore", optionalJson(s.sleepRecoveryScore)},
                {"sleepDurationScore", optionalJson(s.sleepDurationScore)},
                {"deepSleepScore", optionalJson(s.deepSleepScore)},
                {"lightSleepScore", optionalJson(s.lightSleepScore)},
                {"remSleepScore", optionalJson(s.remSleepScore)},
                {"awakeningsCountScore", optionalJson(s.awakeningsCountScore)},
                {"sleepRestlessnessScore", optionalJson(s.sleepRestlessnessScore)},
                {"averageStressDuringSleep", optionalJson(s.averageStressDuringSleep)}};
}

// JSON has no form for NaN or infinity, so a distance that is not finite is written as null. The
// other figures are passed on as the parser gives them.
Json activityJson(const fit_codec::ParsedDailyActivity &a)
{
    return Json{{"id", a.id},
                {"date", fit_codec::local_time::dateText(a.date)},
                {"steps", a.steps},
                {"distanceMeters", std::isfinite(a.distanceMeters) ? Json(a.distanceMeters) : Json(nullptr)},
                {"activeTimeSeconds", a.activeTimeSeconds},
                {"activeCalories", a.activeCalories},
                {"bmrCalories", a.bmrCalories},
                {"minHeartRate", a.minHeartRate},
                {"maxHeartRate", a.maxHeartRate},
                {"averageHeartRate", a.averageHeartRate},
                {"moderateIntensitySeconds", a.moderateIntensitySeconds},
                {"vigorousIntensitySeconds", a.vigorousIntensitySeconds},
                {"heartRateSamples", samples(a.heartRateSamples)},
                {"activityLevelSamples", samples(a.activityLevelSamples)}};
}

} // namespace

int wellnessDump(const QStringList &arguments)
{
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: zavoriz-tool wellness-dump FILE...\n");
        return 2;
    }
    // The reader's header notice goes to stderr: stdout carries one JSON line per file.
    fit_codec::FitFile::setNoticeSink(
        [](const std::string &line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    // Becomes 1 at the first file that fails and is not reset, so one bad file among several good
    // ones still shows in the exit status.
    int status = 0;
    for (const QString &path : arguments) {
        Json line{{"file", path.toStdString()}};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // The line of a file that cannot be opened has just the file and error keys, without
            // sleep and monitoring.
            line["error"] = "cannot open file: " + file.errorString().toStdString();
            status = 1;
        } else {
            const QByteArray data = file.readAll();
            // The span borrows the bytes of data without copying them, so data must stay alive and
            // unchanged until both parsers have run.
            const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t *>(data.constData()),
                                                 size_t(data.size()));
            try {
                // The decoded file is dropped: the call is made for the FitError it may throw. The
                // parsers below run in either case, so a line can hold an error together with
                // sleep or monitoring data.
                fit_codec::FitFile::fromBytes(bytes);
            } catch (const fit_codec::FitError &e) {
                line["error"] = e.what();
                status = 1;
            }
            const auto sleep = fit_codec::parseSleep(bytes);
            const auto activity = fit_codec::parseDailyActivity(bytes);
            // A parser that returns nothing gives null here, and that alone does not change the
            // exit status.
            line["sleep"] = sleep ? sleepJson(*sleep) : Json(nullptr);
            line["monitoring"] = activity ? activityJson(*activity) : Json(nullptr);
        }
        std::printf("%s\n", line.dump().c_str());
    }
    return status;
}

} // namespace zavoriz::tool
