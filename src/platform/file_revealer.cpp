/*
 * Brings a file into view in the desktop's file browser. A handler set through setHandler takes
 * over the whole job; otherwise the path is cleaned, offered to the file manager over D-Bus and,
 * if that fails, its folder is opened through the URL handler.
 */
#include "platform/file_revealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace zavoriz {

namespace {

// A function-local static is built on first use, so a handler may be set during start-up too.
FileRevealer::Handler &fileRevealerHandler()
{
    static FileRevealer::Handler handler;
    return handler;
}

// org.freedesktop.FileManager1.ShowItems(uris, startup id), which the common file managers offer.
bool showInFileManager(const QUrl &file)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
    // Blocks the caller for up to 3000 ms; an error or a time-out is no ReplyMessage, so reveal()
    // falls back to the folder.
    const QDBusMessage answer = bus.call(call, QDBus::Block, 3000);
    return answer.type() == QDBusMessage::ReplyMessage;
}

} // namespace

bool FileRevealer::reveal(const QString &path)
{
    if (const Handler &handler = fileRevealerHandler())
        return handler(path);
    if (!QDir::isAbsolutePath(path))
        return false;
    const QString clean = QDir::cleanPath(path);
    if (showInFileManager(QUrl::fromLocalFile(clean)))
        return true;
    const QFileInfo info(clean);
    // "/a/b.fit" opens "/a", while a folder opens itself.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.isDir() ? clean : info.absolutePath()));
}

void FileRevealer::setHandler(Handler handler)
{
    fileRevealerHandler() = std::move(handler);
}

} // namespace zavoriz
