#pragma once

#include "data/devices/device.h"
#include "training/import/activity_parse_result.h"
#include "training/model/training_session_model.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace fit {
class DataMessage;
struct FitFile;
class LapMessage;
class SessionMessage;
} // namespace fit

namespace zavoriz {

// The FIT activity import: the bytes of one activity (or workout) file from a watch or bike
// computer to one TrainingSession with its device, one sub-session per `session` message, the
// laps with their sample series and the summary figures. Pure functions, any thread.
//
// Units: distances, altitudes, ascent and descent in metres; every speed in km/h (the file's m/s
// converted, for every source, so sessions of all sources read back alike); pace 60 / speed in
// min/km; calories in kcal.
//
// Outcome: a session; no session with a reason (no file_id message, a file type other than
// activity or workout, a workout without a session); or an error for a file that cannot be
// decoded or lacks what a session needs (an activity without session message, a session or lap
// without start time or elapsed time), or one that holds more samples than one import takes
// (FitImportBounds). Each comes with its reason in the athlete's words.
//
// Memory: the file is read twice, the messages the session is made of first, then the records
// straight into the laps, so a file of many small records is never held as records and samples
// at once.
//
// A damaged recording still gives its session, marked in `recovered`: a file cut short (the
// device stopped writing, before the end its header declares or inside its last record, and the
// CRC is missing or wrong) keeps every whole record before the cut, and when the cut took the
// lap or session messages (written last) the session is made from the records; a file whose
// records all decode but whose CRC disagrees keeps them as they are. Refused are the bytes that
// cannot be trusted: a header that does not say ".FIT" or whose own CRC disagrees, records that
// do not decode, and a file cut before its file_id. Fields of a base type the format does not
// know are skipped.
//
// Heart rate: a session, sub-session or lap whose message gives no average or maximum takes
// them from its samples; records without heart rate take it from the file's `hr` messages.
// Average pace is elapsed time over distance.
//
// Device: manufacturer, product and serial number of the file_id message, completed by the
// device_info message of the creator (device index 0); "-1" when neither gives a serial.
//
// Times: device-relative times (FitTimeBase) are placed by the file's timestamp_correlation
// message, else by its absolute time_created (the first relative time is taken as the moment
// the file was created), else by its last absolute timestamp (taken as the last relative one).
//
// The largest FIT file the imports read (the manual import, the archive imports): a day-long
// recording of every second with every sensor takes some 20 MB. A larger file is refused before
// it is read.
inline constexpr qint64 kMaxFitFileBytes = qint64(64) << 20;
// The most samples one activity import takes (every value of every record, a speed counting its
// pace as well): a day-long recording of every second with every sensor gives under a million.
// A file with more is refused once it has been read through, before any sample is made, so the
// import stays within some 400 MB however small the records of a file are.
inline constexpr uint64_t kMaxFitSamples = 4'000'000;

// What one import takes at most (tests set it lower).
struct FitImportBounds {
    uint64_t maxSamples = kMaxFitSamples;
};

ActivityParseResult parseFit(std::span<const uint8_t> bytes,
                             const std::optional<QString> &idFromIntegration = {},
                             const std::optional<QString> &integration = {},
                             const FitImportBounds &bounds = {});
ActivityParseResult parseFit(const QByteArray &bytes, const std::optional<QString> &idFromIntegration = {},
                             const std::optional<QString> &integration = {},
                             const FitImportBounds &bounds = {});

// True for the file types activity (4) and workout (5); false for other types, numbers the
// profile does not know and none.
bool isValidFile(std::optional<int64_t> type);

// The recording device from the file's first file_id message. A manufacturer other than Garmin
// and Polar, or one the profile does not know, is "unknown"; so is a product that cannot be named.
Device parseDevice(const fit::FitFile &file);

// "GarminProduct.<name>" for a Garmin product number (-1: absent); "unknown" otherwise.
QString parseProductName(int64_t product, std::optional<int64_t> manufacturer);

// The session id taken from the file_id message: Garmin: time_created in ms; Polar: the first
// sub-session's type, "_" and its start in ms; others: time_created, "_" and the serial number
// (or the file type). Without time_created the first sub-session's start takes its place.
std::optional<QString> createIdFromFileIdMessage(const fit::FitFile &file,
                                                 const std::vector<TrainingSubSession> &subSessions);

// The text after the last ".", in lower case: "Sport.running" gives "running".
QString parseFitSport(const QString &text);

// How the times of one file become instants. A FIT time below 0x10000000 seconds counts from
// the device's power-on, not from the FIT epoch (a device without a clock fix writes them); such
// a time is moved by `offsetMs` onto the file's absolute time line (see parseFit). Times without
// that flag, and the missing time 0, stay as they are.
struct FitTimeBase {
    // Unix milliseconds of the FIT time 0x10000000 s: below it (and from the FIT epoch on) a
    // decoded time is device-relative.
    static constexpr int64_t relativeLimitMs = (int64_t(0x10000000) + 631065600) * 1000;
    static constexpr int64_t fitEpochMs = int64_t(631065600) * 1000;
    static bool isRelative(int64_t unixMs) { return unixMs >= fitEpochMs && unixMs < relativeLimitMs; }

    int64_t offsetMs = 0;
    // A shift so large that the time would leave the 64-bit range (only a damaged file gives
    // one) leaves the time as it is.
    int64_t resolve(int64_t unixMs) const
    {
        int64_t resolved = 0;
        return isRelative(unixMs) && !__builtin_add_overflow(unixMs, offsetMs, &resolved) ? resolved : unixMs;
    }
    // The shift that puts `relativeMs` at `absoluteMs`; none (0) where a damaged file's times
    // lie further apart than 64 bits hold.
    static int64_t offsetBetween(int64_t absoluteMs, int64_t relativeMs)
    {
        int64_t offset = 0;
        return __builtin_sub_overflow(absoluteMs, relativeMs, &offset) ? 0 : offset;
    }
};

// One `session` message to a sub-session, one `lap` message to a lap (no samples yet). Nullopt,
// with *error set, when start_time or total_elapsed_time is missing.
std::optional<TrainingSubSession> fromSessionMessage(const fit::SessionMessage &message,
                                                     QString *error = nullptr, const FitTimeBase &times = {});
std::optional<Lap> fromLapMessage(const fit::LapMessage &message, QString *error = nullptr,
                                  const FitTimeBase &times = {});

// The heart rate of `hr` messages (a chest strap that stores beats while the watch cannot
// receive them, as in the pool): each beat's filtered_bpm at the time of its event, made
// absolute by the message that pairs a timestamp with an event time. Event times in the packed
// 12-bit form continue the last full one. Fed the hr messages in file order.
class HrMessageReader {
public:
    struct Beat {
        int64_t ms = 0; // Unix milliseconds, before the time base is applied
        int64_t bpm = 0;
    };
    void read(const fit::DataMessage &hr);
    const std::vector<Beat> &beats() const { return m_beats; }

private:
    std::optional<int64_t> m_anchorMs;  // the time of the anchoring event
    int64_t m_anchorEvent = 0;          // that event, in 1/1024 s
    std::optional<int64_t> m_lastEvent; // the last event read, in 1/1024 s
    std::vector<Beat> m_beats;
    // What one message gives, kept from one message to the next so that their room is made once.
    std::vector<int64_t> m_bpms, m_events;
    std::vector<uint8_t> m_packed;
};

} // namespace zavoriz
