#pragma once

#include <QString>

namespace zavoriz::training_log {

// The training code's log lines, one message text per event. Never fails.
void debug(const QString &message);
void info(const QString &message);
void warning(const QString &message);
void error(const QString &message);

} // namespace zavoriz::training_log
