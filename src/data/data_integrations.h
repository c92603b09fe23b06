#pragma once

#include <QDateTime>
#include <QFuture>
#include <QStringList>

namespace zavoriz {

class ZavorizDatabase;

// The integrations with data in the database, in the order "oura", "polar", "garmin": each
// when one of its tables (for Garmin also its training sessions) has a row. Fails with the
// database's error.
QFuture<QStringList> getIntegrationsBasedOnDbData(ZavorizDatabase &database);

// The same list, asked of the database at most once every 30 seconds; a call during a refresh
// gets the previous list (empty at the very first). UI thread.
QFuture<QStringList> cachedGetIntegrationsBasedOnDbData(ZavorizDatabase &database);
// The same with the time of the call given.
QFuture<QStringList> cachedGetIntegrationsBasedOnDbData(ZavorizDatabase &database, const QDateTime &now);

} // namespace zavoriz
