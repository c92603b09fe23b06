#pragma once

#include <QByteArray>
#include <QString>

namespace zavoriz {

// Replaces the file at `path` with `bytes` in one step (a temporary file beside it, then a
// rename), creating its folder when missing, so a reader sees the old file or the new one and
// never half of either. Returns an empty text on success, else what failed, naming the path.
// Any thread.
QString writeFileAtomically(const QString &path, const QByteArray &bytes);

}  // namespace zavoriz
