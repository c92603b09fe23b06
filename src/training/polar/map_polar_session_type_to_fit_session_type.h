#pragma once

#include <QHash>
#include <QString>

namespace zavoriz {

// Polar's sport keys and names and their FIT sport names, for the Polar export import.
// Read-only tables built once on first use; any thread.

// Sport key of an export ("road_running") to Polar's sport name ("road running"); 171 entries.
const QHash<QString, QString> &polarExerciseToSportMap();
// Polar's sport name to the FIT sport name ("running", "generic", ...); 171 entries.
const QHash<QString, QString> &polarSportToFitMap();

// The session type for an exercise's sport key: key -> sport name ("unknown" when missing)
// -> FIT sport name ("generic" when missing). Both lookups lower the case first.
QString mapPolarSessionTypeToFitSessionType(const QString &sportKey);

} // namespace zavoriz
