/*
 * Keeps one time in the preferences store as text. Both functions log a std::exception and carry
 * on, so a failing store leaves the caller with no time on reading and the failed update
 * unreported on writing.
 */
#include "providers/apple_health/apple_health_last_sync.h"

#include "platform/preferences_store.h"
#include "utils/iso_date_time.h"
#include "utils/logging/zavoriz_logger.h"

#include <exception>

namespace zavoriz {

std::optional<QDateTime> readAppleHealthLastSync(const PreferencesStore &preferences)
{
    try {
        const std::optional<QString> text = preferences.string(QString::fromLatin1(appleHealthLastSyncKey));
        if (!text)
            return std::nullopt;
        std::optional<QDateTime> time = parseIsoDateTime(*text);
        // Thrown to reach the catch below, so unreadable text and a failing store share one
        // warning; an absent key has already returned without logging.
        if (!time)
            throw std::invalid_argument("not an ISO-8601 date-time: " + text->toStdString());
        return time;
    } catch (const std::exception &e) {
        getLogger(QStringLiteral("apple_health"))
            .warning(QStringLiteral("AppleHealthSyncService: Failed to get last sync date: %1")
                         .arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

void writeAppleHealthLastSync(PreferencesStore &preferences, const QDateTime &time)
{
    try {
        const QString text = formatIsoDateTime(time.toLocalTime());
        // Comes before the debug line, so that an update is logged only once the store has
        // accepted it.
        preferences.setString(QString::fromLatin1(appleHealthLastSyncKey), text);
        getLogger(QStringLiteral("apple_health"))
            .debug(QStringLiteral("AppleHealthSyncService: Updated last sync date to %1").arg(text));
    } catch (const std::exception &e) {
        getLogger(QStringLiteral("apple_health"))
            .warning(QStringLiteral("AppleHealthSyncService: Failed to update last sync date: %1")
                         .arg(QString::fromUtf8(e.what())));
    }
}

}  // namespace zavoriz
