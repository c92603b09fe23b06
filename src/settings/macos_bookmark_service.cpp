#include "settings/macos_bookmark_service.h"

#include "platform/security_scoped_bookmarks.h"
#include "settings/background_task.h"
#include "settings/settings_log.h"

#include <mutex>

namespace zavoriz {

namespace {

constexpr char area[] = "Settings";

} // namespace

struct MacOSBookmarkService::State {
    SecurityScopedBookmarks *platform = nullptr;
    mutable std::recursive_mutex mutex;
    std::optional<QString> current;
};

MacOSBookmarkService::MacOSBookmarkService(SecurityScopedBookmarks &platform)
    : m_state(std::make_shared<State>())
{
    m_state->platform = &platform;
}

MacOSBookmarkService::~MacOSBookmarkService() = default;

MacOSBookmarkService &MacOSBookmarkService::instance()
{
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
    try {
        const QString bookmark = m_state->platform->createBookmark(path);
        settingslog::info(area, QStringLiteral("Created security-scoped bookmark for: ") + path);
        return bookmark;
    } catch (const std::exception &e) {
        settingslog::error(area, QStringLiteral("Error creating security-scoped bookmark for %1: %2")
                                     .arg(path, QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

bool MacOSBookmarkService::activateBookmarkSync(const QString &bookmark, const QString &expectedPath)
{
    std::lock_guard lock(m_state->mutex);
    stopAccessingCurrentResourceSync();
    try {
        const QString resolved = m_state->platform->resolveBookmark(bookmark);
        if (resolved != expectedPath) {
            settingslog::error(area, QStringLiteral("Resolved bookmark path (") + resolved +
                                         QStringLiteral(") does not match expected path (") + expectedPath +
                                         QStringLiteral(")"));
            return false;
        }
        m_state->platform->startAccessing(resolved); // whether the folder is usable is checked by the caller
        m_state->current = resolved;
        return true;
    } catch (const std::exception &e) {
        settingslog::error(area, QStringLiteral("Error activating security-scoped bookmark: ") +
                                     QString::fromUtf8(e.what()));
        return false;
    }
}

void MacOSBookmarkService::stopAccessingCurrentResourceSync()
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->current)
        return;
    try {
        m_state->platform->stopAccessing(*m_state->current);
        settingslog::info(area,
                          QStringLiteral("Stopped accessing security-scoped resource: ") + *m_state->current);
        m_state->current.reset();
    } catch (const std::exception &e) {
        settingslog::error(area, QStringLiteral("Error stopping access to %1: %2")
                                     .arg(*m_state->current, QString::fromUtf8(e.what())));
    }
}

QFuture<std::optional<QString>> MacOSBookmarkService::createBookmarkForDirectory(const QString &path)
{
    return runInBackground([this, path] { return createBookmarkForDirectorySync(path); });
}

QFuture<bool> MacOSBookmarkService::activateBookmark(const QString &bookmark, const QString &expectedPath)
{
    return runInBackground(
        [this, bookmark, expectedPath] { return activateBookmarkSync(bookmark, expectedPath); });
}

QFuture<void> MacOSBookmarkService::stopAccessingCurrentResource()
{
    return runInBackground([this] { stopAccessingCurrentResourceSync(); });
}

} // namespace zavoriz
