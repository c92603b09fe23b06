/*
 * Passes each message unchanged to the app logger of its area, at the level the function is named
 * after. The area is read as Latin-1, so tags should stay plain ASCII.
 */
#include "settings/settings_log.h"

#include "utils/logging/zavoriz_logger.h"

namespace zavoriz::settingslog {

void debug(const char *area, const QString &message)
{
    getLogger(QString::fromLatin1(area)).debug(message);
}

void info(const char *area, const QString &message)
{
    getLogger(QString::fromLatin1(area)).info(message);
}

void warning(const char *area, const QString &message)
{
    getLogger(QString::fromLatin1(area)).warning(message);
}

void error(const char *area, const QString &message)
{
    getLogger(QString::fromLatin1(area)).error(message);
}

} // namespace zavoriz::settingslog
