#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

class PreferencesStore;

// The Apple Health import keeps its own last-import time, apart from the "<name>_last_sync"
// times of the progress controller: local ISO-8601 text under "AppleHealth_last_sync".
inline constexpr char appleHealthLastSyncKey[] = "AppleHealth_last_sync";

// The stored time, or none when absent; an unreadable text logs a warning and gives none.
std::optional<QDateTime> readAppleHealthLastSync(const PreferencesStore &preferences);
// Stores the time; a failure logs a warning and is not thrown.
void writeAppleHealthLastSync(PreferencesStore &preferences, const QDateTime &time);

}  // namespace zavoriz
