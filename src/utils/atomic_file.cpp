/*
 * Writes a file through QSaveFile, reporting failures as text, and picks an unused backup name by
 * probing the disk.
 */
#include "utils/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace zavoriz {

QString writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("Could not create the folder %1").arg(info.absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Could not write %1: %2").arg(path, file.errorString());
    // A short or failed write skips commit(), so the target keeps its old content.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("Could not write %1: %2").arg(path, file.errorString());
    return {};
}

QString freeBackupPath(const QString &path)
{
    QString candidate = path + QStringLiteral(".bak");
    // With a.db.bak and a.db.1.bak present, a.db gets a.db.2.bak.
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = QStringLiteral("%1.%2.bak").arg(path).arg(n);
    return candidate;
}

}  // namespace zavoriz
