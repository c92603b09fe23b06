#pragma once

#include <QString>

namespace zavoriz::settingslog {

// The app log (LogManager) for the settings, athlete and account code, one tag per area
// ("Settings", "Athlete", "Account").
void debug(const char *area, const QString &message);
void info(const char *area, const QString &message);
void warning(const char *area, const QString &message);
void error(const char *area, const QString &message);

} // namespace zavoriz::settingslog
