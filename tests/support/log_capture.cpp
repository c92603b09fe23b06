/*
 * Points the application log at a temporary folder for the life of one object and reads it back
 * from disk on each query.
 */
#include "support/log_capture.h"

#include "utils/logging/zavoriz_logger.h"

#include <QFile>

namespace zavoriz::testing {

LogCapture::LogCapture()
{
    LogManager::initialize(m_dir.path());
}

LogCapture::~LogCapture()
{
    LogManager::shutdown();
}

QStringList LogCapture::messages() const
{
    // A log that cannot be opened reads as no lines, so contains() gives false.
    QFile file(LogManager::logFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool LogCapture::contains(const QString &text) const
{
    for (const QString &m : messages())
        if (m.contains(text))
            return true;
    return false;
}

} // namespace zavoriz::testing
