#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace zavoriz::testing {

// A database folder that is a plain file inside `dir`: a database given it cannot open, so every
// read of it fails. Empty when the file could not be made.
inline QString unopenableDatabaseFolder(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("dir"));
    QFile blocker(path);
    if (!blocker.open(QIODevice::WriteOnly))
        return {};
    return path;
}

}  // namespace zavoriz::testing
