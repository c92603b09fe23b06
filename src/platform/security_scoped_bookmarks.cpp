/*
 * Uses a folder's own path as its bookmark: creating or resolving one checks that the folder
 * exists and hands the same text back, or throws BookmarkError.
 */
#include "platform/security_scoped_bookmarks.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace zavoriz {

QString PathBookmarks::createBookmark(const QString &directory)
{
    const QFileInfo info(directory);
    if (directory.isEmpty() || !info.isDir())
        throw BookmarkError(QStringLiteral("Not a folder: %1").arg(directory).toStdString());
    return directory;
}

QString PathBookmarks::resolveBookmark(const QString &bookmark)
{
    if (bookmark.isEmpty())
        throw BookmarkError("The bookmark is empty");
    // As the system's bookmarks, one whose folder is gone (deleted, or on a drive that is not
    // mounted) no longer resolves.
    if (!QFileInfo(bookmark).isDir())
        throw BookmarkError(QStringLiteral("The folder no longer exists: %1").arg(bookmark).toStdString());
    return bookmark;
}

bool PathBookmarks::startAccessing(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir() || !info.isReadable())
        return false;
    // Creating a real file is the test for writing, since permission bits can miss a read-only
    // mount. QTemporaryFile replaces the X's to get an unused name and deletes the file when probe
    // goes out of scope.
    QTemporaryFile probe(QDir(path).filePath(QStringLiteral(".zavoriz_access_XXXXXX")));
    return probe.open();
}

void PathBookmarks::stopAccessing(const QString &) {}

SecurityScopedBookmarks &defaultSecurityScopedBookmarks()
{
    static PathBookmarks bookmarks;
    return bookmarks;
}

} // namespace zavoriz
