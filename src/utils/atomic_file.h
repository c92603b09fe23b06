#pragma once

#include <QByteArray>
#include <QString>

namespace zavoriz {

// Replaces the file at `path` with `bytes` in one step (a temporary file beside it, then a
// rename), creating its folder when missing, so a reader sees the old file or the new one and
// never half of either. Returns an empty text on success, else what failed, naming the path.
// Any thread.
QString writeFileAtomically(const QString &path, const QByteArray &bytes);

// Where a copy of the file at `path` can be kept without replacing an earlier one: <path>.bak,
// or the first free <path>.<n>.bak.
QString freeBackupPath(const QString &path);

}  // namespace zavoriz
