// The app's log in a fuzz target. The readers log what they skip (a session without laps, a
// sample without a time); written out, that is a formatted line on the console per run, which
// is none of the reader's work and fills the fuzzer's output. The log goes to a file of its own
// that is full from the start: its events are counted and dropped without being formatted.

#pragma once

#include "utils/logging/log_file_limit.h"
#include "utils/logging/zavoriz_logger.h"

#include <QTemporaryDir>

namespace zavoriz {

inline void dropLogEvents()
{
    static QTemporaryDir folder; // removed when the fuzzer exits
    LogManager::initialize(folder.path());
    setLogFileSizeLimit(0);
}

} // namespace zavoriz
