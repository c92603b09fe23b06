#pragma once

#include "data/devices/device.h"
#include "training/import/activity_parse_result.h"

#include <QByteArray>
#include <QString>

namespace zavoriz {

// The TCX activity import: the text of a Training Center XML file to one TrainingSession with
// one sub-session, its laps (those with a track) and their per-trackpoint samples. Elements are
// matched by namespace and local name, never by prefix, so extensions under any prefix are read.
// The XML reader expands no entities beyond the five predefined ones and loads nothing external.
// Speeds are converted from the file's m/s to km/h, the unit of the training store; every other
// value keeps the file's unit. Pure; any thread.
//
// No session (with a reason) for a document whose root is not TrainingCenterDatabase or that
// has no Activities; an error for malformed XML, an Activities without Activity, no lap with a
// track, a time or number that cannot be read, or a text longer than any value of the format.
// Memory: the document is read in place in the UTF-8 bytes (moved in); only the values read are
// copied, so a file costs little more than its bytes and its elements.
ActivityParseResult parseTcx(QByteArray utf8);
ActivityParseResult parseTcx(const QString &text);

// The largest TCX file the import reads: XML takes some ten times the bytes of FIT for the same
// recording. A larger file is refused before it is read.
inline constexpr qint64 kMaxTcxFileBytes = qint64(128) << 20;

// "polar" for the author "Polar Flow Mobile Viewer", "garmin" for "Connect Api", else "polar"
// when the creator name holds "polar" in any case, else "unknown".
QString parseManufacturer(const QString &authorName, const QString &creatorName);

} // namespace zavoriz
