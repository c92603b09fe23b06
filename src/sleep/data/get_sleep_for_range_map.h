#pragma once

#include "core/value.h"
#include "data/connection.h"

#include <QDateTime>
#include <QFuture>
#include <QStringList>

namespace zavoriz {

class ZavorizDatabase;

// How a sleep column is read for the metric rows.
enum class SleepColumnKind { Text, Integer, Real, DateTime };

struct SleepRangeColumn {
    const char *variable;   // the metric's last segment: "hr_average"
    const char *column;     // the table's column: "heart_rate_avg"
    SleepColumnKind kind;
    // A stored 0 means the night had no such measurement (an import stored 0 for none): left
    // out of the row as a null is.
    bool zeroIsUnmeasured = false;
};

// Variable name -> column, in catalogue order.
const std::vector<SleepRangeColumn> &polarSleepVariableToColumnMap();
const std::vector<SleepRangeColumn> &ouraSleepVariableToColumnMap();
const std::vector<SleepRangeColumn> &garminSleepVariableToColumnMap();

// The sleep rows of a date range for the metric queries: one map per stored Oura, Polar or Garmin
// sleep, keyed "polar.sleep.<variable>" / "oura.sleep.<variable>" / "garmin.sleep.<variable>"
// for the columns the variables need (and start, end and day), with the derived duration,
// from-midnight values and weekday where asked for, and "integration". A sleep counts when its
// end lies between `start` and one day after `end`. The Garmin nights are read only for
// "garmin.sleep." variables (a Garmin night's duration is its stored one, its hr_average the
// mean of its heart-rate samples). Read-only; the statements run on a reader.
QFuture<ValueList> getSleepForRangeMap(ZavorizDatabase &database, const QDateTime &start, const QDateTime &end,
                                       const QStringList &variables, bool longSleepOnly = false);

// The per-provider readers, with the variables' last segments ("hr_average").
ValueList getPolarSleepForRangeWithSampleFilter(Connection &connection, const QDateTime &start,
                                                const QDateTime &end, const QStringList &names);
ValueList getOuraSleepForRangeWithSampleFilter(Connection &connection, const QDateTime &start,
                                               const QDateTime &end, const QStringList &names,
                                               bool longSleepOnly);
ValueList getGarminSleepForRangeWithSampleFilter(Connection &connection, const QDateTime &start,
                                                 const QDateTime &end, const QStringList &names);

} // namespace zavoriz
