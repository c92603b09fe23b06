/*
 * Answers from QStandardPaths, with a fallback under the home folder for documents alone.
 */
#include "platform/standard_directories.h"

#include <QDir>
#include <QStandardPaths>

namespace zavoriz {

QString QtStandardDirectories::documentsDirectory() const
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (path.isEmpty())
        path = QDir::homePath() + QStringLiteral("/Documents");
    return path;
}

QString QtStandardDirectories::applicationSupportDirectory() const
{
    // Qt builds this path from the application's organisation and name, so both must be set before
    // the call.
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

StandardDirectories &defaultStandardDirectories()
{
    static QtStandardDirectories directories;
    return directories;
}

}  // namespace zavoriz
