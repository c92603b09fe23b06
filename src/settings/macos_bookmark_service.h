#pragma once

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

namespace zavoriz {

class SecurityScopedBookmarks;

// Keeps access to the user-chosen data folder through its security-scoped bookmark: at most one
// folder is accessed at a time. Never fails: platform failures are logged and answer false or
// none. Any thread may call it; one instance for the process.
class MacOSBookmarkService {
public:
    explicit MacOSBookmarkService(SecurityScopedBookmarks &platform);
    ~MacOSBookmarkService();

    QFuture<std::optional<QString>> createBookmarkForDirectory(const QString &path);
    // Stops the current access, resolves the bookmark and starts access when it names exactly
    // the expected path.
    QFuture<bool> activateBookmark(const QString &bookmark, const QString &expectedPath);
    QFuture<void> stopAccessingCurrentResource();

    // The same, on the calling thread.
    std::optional<QString> createBookmarkForDirectorySync(const QString &path);
    bool activateBookmarkSync(const QString &bookmark, const QString &expectedPath);
    void stopAccessingCurrentResourceSync();

    std::optional<QString> currentResource() const;

    // The service of the process, over the platform's bookmarks.
    static MacOSBookmarkService &instance();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace zavoriz
