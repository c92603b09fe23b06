#pragma once

#include <QString>

#include <stdexcept>

namespace zavoriz {

// A failure of the platform's bookmark calls.
class BookmarkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Security-scoped bookmarks of user-chosen folders: a bookmark that survives restarts and
// grants access while it is being accessed. The calls throw BookmarkError on platform failures.
// Any thread may call it.
class SecurityScopedBookmarks {
public:
    virtual ~SecurityScopedBookmarks() = default;

    virtual QString createBookmark(const QString &directory) = 0;
    // The path of the folder the bookmark names.
    virtual QString resolveBookmark(const QString &bookmark) = 0;
    // True when the folder is accessible now.
    virtual bool startAccessing(const QString &path) = 0;
    virtual void stopAccessing(const QString &path) = 0;
};

// This platform has no sandbox: the bookmark is the folder's path, and starting access checks
// that the folder exists and can be read and written.
class PathBookmarks final : public SecurityScopedBookmarks {
public:
    QString createBookmark(const QString &directory) override; // the folder must exist
    QString resolveBookmark(const QString &bookmark) override; // empty: error
    bool startAccessing(const QString &path) override;
    void stopAccessing(const QString &path) override;
};

SecurityScopedBookmarks &defaultSecurityScopedBookmarks();

} // namespace zavoriz
