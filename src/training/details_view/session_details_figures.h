#pragma once

#include "settings/athlete_settings/athlete_settings.h"
#include "training/model/training_session_model.h"

#include <QFuture>
#include <QString>

#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// One figure of the details view: a label, its formatted value and a unit (empty for none).
struct SessionFigure {
    QString label;
    QString value;
    QString unit;
    bool operator==(const SessionFigure &) const = default;
};

// The page title: the session's type with its first letter upper case and the rest lower case.
QString sessionDetailsTitle(const TrainingSession &session);

// The summary under the title: "Date" (in the user's date pattern), "Device" (its readable
// name, when the session has one), "Integration", "Duration", "Distance", "Avg HR" (above 0) and
// "Avg Pace" (above 0, decimal minutes). A read session holds its distance in metres with the
// unit meters and in miles otherwise.
std::vector<SessionFigure> sessionSummaryFigures(const TrainingSession &session, SpeedUnit unit,
                                                 const QString &datePattern);

// The nine "DETAILED METRICS" of the header, always all of them; cadence in rpm on a bike, spm
// for every other sport. A figure the session does not hold shows the kit's missing-value text
// ("-") without a unit.
std::vector<SessionFigure> sessionDetailedMetrics(const TrainingSession &session, SpeedUnit unit);

// Stores new notes of a stored session and changes nothing else that is stored (the session a
// view holds carries display units, so it is never written back). Fails with the database's
// error, or with "No stored training session <id>" when the id is not stored.
QFuture<void> saveSessionNotes(ZavorizDatabase &database, const QString &sessionId, const QString &notes);

} // namespace zavoriz
