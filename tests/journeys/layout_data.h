#pragma once

// What the layout journeys show: a few weeks of an athlete's data up to a given day, stored the
// way the app stores imports and syncs, so the pages, lists, charts and widgets have content
// as a person's would. Waits until it is stored.

#include <QDate>
#include <QString>

namespace zavoriz {

class ZavorizDatabase;

namespace testing {

// Ids of what seedRecentData stores.
struct LayoutData {
    QString run;    // an hour's run with a GPS track, five laps, heart rate, pace and power
    QString ride;   // a ride of 90 minutes
    QString swim;   // a pool swim of 99 lengths, one lap each
};

// Sessions on the days before `today` (a run every other day, rides and the swim) and an Oura
// night for each of the 21 nights before it. Stored once per database: a second call finds them.
LayoutData seedRecentData(ZavorizDatabase &database, const QDate &today);

}  // namespace testing
}  // namespace zavoriz
