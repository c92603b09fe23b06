/*
 * Keeps at most one folder open through its security-scoped bookmark and turns platform exceptions
 * into log lines with a false or empty answer. The public calls forward to a shared state object,
 * either on the calling thread or through runInBackground, so both ways run the same code.
 * Activation first ends the current access, then resolves the bookmark, compares the path and
 * starts access. The path of the open folder is the shared data, and one mutex guards it.
 */
#include "settings/macos_bookmark_service.h"

#include "platform/security_scoped_bookmarks.h"
#include "settings/background_task.h"
#include "settings/settings_log.h"

#include <mutex>

namespace zavoriz {

namespace {

constexpr char bookmarkArea[] = "Settings";

} // namespace

// Background work holds the state, not the service, so a call still running when the service
// goes away stays valid.
struct MacOSBookmarkService::State {
    // Not owned: the object passed to the constructor has to outlive this state, which background
    // calls can keep alive longer than the service.
    SecurityScopedBookmarks *platform = nullptr;
    // Recursive because activate() holds it while calling stop(), which locks it again; a plain
    // mutex would deadlock there.
    mutable std::recursive_mutex mutex;
    // The resolved path, set only after startAccessing() has returned and cleared only after
    // stopAccessing() has returned.
    std::optional<QString> current;

    std::optional<QString> create(const QString &path);
    bool activate(const QString &bookmark, const QString &expectedPath);
    void stop();
};

MacOSBookmarkService::MacOSBookmarkService(SecurityScopedBookmarks &platform)
    : m_state(std::make_shared<State>())
{
    m_state->platform = &platform;
}

MacOSBookmarkService::~MacOSBookmarkService() = default;

MacOSBookmarkService &MacOSBookmarkService::instance()
{
    // Built on the first call; C++ makes that initialization happen once even when several threads
    // arrive together.
    static MacOSBookmarkService service(defaultSecurityScopedBookmarks());
    return service;
}

std::optional<QString> MacOSBookmarkService::currentResource() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->current;
}

std::optional<QString> MacOSBookmarkService::createBookmarkForDirectorySync(const QString &path)
{
    return m_state->create(path);
}

bool MacOSBookmarkService::activateBookmarkSync(const QString &bookmark, const QString &expectedPath)
{
    return m_state->activate(bookmark, expectedPath);
}

void MacOSBookmarkService::stopAccessingCurrentResourceSync()
{
    m_state->stop();
}

std::optional<QString> MacOSBookmarkService::State::create(const QString &path)
{
    // Takes no lock, since creating a bookmark neither reads nor changes the current folder.
    try {
        const QString bookmark = platform->createBookmark(path);
        settingslog::info(bookmarkArea, QStringLiteral("Created security-scoped bookmark for: ") + path);
        return bookmark;
    } catch (const std::exception &e) {
        settingslog::error(bookmarkArea, QStringLiteral("Error creating security-scoped bookmark for %1: %2")
                                     .arg(path, QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

bool MacOSBookmarkService::State::activate(const QString &bookmark, const QString &expectedPath)
{
    std::lock_guard lock(mutex);
    // The old access ends before the new bookmark is resolved, so a mismatch or an exception below
    // does not bring the earlier folder back.
    stop();
    try {
        const QString resolved = platform->resolveBookmark(bookmark);
        // The texts must be equal to the character: "/data/a" and "/data/a/" do not match. Access
        // has not started yet, so nothing has to be undone on this return.
        if (resolved != expectedPath) {
            settingslog::error(bookmarkArea, QStringLiteral("Resolved bookmark path (") + resolved +
                                         QStringLiteral(") does not match expected path (") + expectedPath +
                                         QStringLiteral(")"));
            return false;
        }
        platform->startAccessing(resolved); // whether the folder is usable is checked by the caller
        current = resolved;
        return true;
    } catch (const std::exception &e) {
        settingslog::error(bookmarkArea, QStringLiteral("Error activating security-scoped bookmark: ") +
                                     QString::fromUtf8(e.what()));
        return false;
    }
}

void MacOSBookmarkService::State::stop()
{
    std::lock_guard lock(mutex);
    if (!current)
        return;
    try {
        platform->stopAccessing(*current);
        settingslog::info(bookmarkArea, QStringLiteral("Stopped accessing security-scoped resource: ") + *current);
        // Reached only when the platform call did not throw. After an exception the path stays, so
        // a later stop() tries the same folder again.
        current.reset();
    } catch (const std::exception &e) {
        settingslog::error(
            bookmarkArea,
            QStringLiteral("Error stopping access to %1: %2").arg(*current, QString::fromUtf8(e.what())));
    }
}

QFuture<std::optional<QString>> MacOSBookmarkService::createBookmarkForDirectory(const QString &path)
{
    // The lambda copies the shared pointer and the path, so it depends on neither the service nor
    // the caller's string.
    return runInBackground([state = m_state, path] { return state->create(path); });
}

QFuture<bool> MacOSBookmarkService::activateBookmark(const QString &bookmark, const QString &expectedPath)
{
    return runInBackground(
        [state = m_state, bookmark, expectedPath] { return state->activate(bookmark, expectedPath); });
}

QFuture<void> MacOSBookmarkService::stopAccessingCurrentResource()
{
    return runInBackground([state = m_state] { state->stop(); });
}

} // namespace zavoriz
