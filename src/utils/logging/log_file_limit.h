#pragma once

#include <QtGlobal>

namespace zavoriz {

// The most the day's log file may hold. A flood of events (a client hammering the local API,
// a loop that fails each turn) must not fill the disk: the file gets one notice when it reaches
// the limit, and later events of the run are counted and dropped. Any thread.
constexpr qint64 defaultLogFileSizeLimit = 64LL * 1024 * 1024;
void setLogFileSizeLimit(qint64 bytes);
qint64 droppedLogEvents();   // since the file was opened

}  // namespace zavoriz
