#include "log_capture.h"

#include <QLoggingCategory>

namespace zavoriz::testing {

namespace {

QMutex &mutex()
{
    static QMutex m;
    return m;
}

QStringList &captured()
{
    static QStringList list;
    return list;
}

}  // namespace

LogCapture::LogCapture()
{
    QLoggingCategory::setFilterRules(QStringLiteral("zavoriz.*.debug=true"));
    QMutexLocker lock(&mutex());
    captured().clear();
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    QLoggingCategory::setFilterRules(QString());
}

QStringList LogCapture::messages() const
{
    QMutexLocker lock(&mutex());
    return captured();
}

bool LogCapture::contains(const QString &text) const
{
    for (const QString &m : messages())
        if (m.contains(text))
            return true;
    return false;
}

void LogCapture::handler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    QMutexLocker lock(&mutex());
    captured().append(message);
}

}  // namespace zavoriz::testing
