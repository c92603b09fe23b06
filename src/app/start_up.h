#pragma once

#include "platform/http_client.h"
#include "settings/settings_repository.h"

#include <QFuture>
#include <QString>
#include <QLocale>

#include <optional>

namespace zavoriz {

class ServiceRegistry;

struct StartUpOptions {
    StorageEnvironment storage = StorageEnvironment::system();
    HttpClientOptions http;
    // Where the account client keeps its session; empty: CloudAccountClient::defaultSessionFile().
    QString accountSessionFile;
    // Delay of the first update check (5 s when absent).
    std::optional<int> updateCheckDelayMs;
};

// The start-up body: every step between the window set-up (done by main before) and showing
// the root view (done by main after), one after another, each asynchronous step awaited:
//   logging to the day's file in the application directory; the settings repository (lazy,
//   as AbstractSettingsRepository); the request log; the shared HTTP client; the account
//   client (a failure is logged and the app runs signed out); initializeDependencies; the
//   settings (a failure is logged and the local HTTP API stays off).
// The future is true when the root view may be shown, false when a step failed; the failure
// is logged at ERROR: in the day's log of the application directory, or, when that was not set
// up yet, in the day's log of the default folder <Documents>/zavoriz (on the console when even
// that cannot be written). UI thread only.
QFuture<bool> runStartUp(ServiceRegistry &registry, StartUpOptions options = {});

// The custom data folder of the stored settings when it is what ends the start-up: the settings
// name one, and no folder can be had at its path (a file stands there, a parent may not be
// written). None otherwise. Any thread.
std::optional<QString> unusableCustomFolder(const StorageEnvironment &storage);
// Stores the default location in place of the custom folder (without its path and bookmark), the
// rest of the stored settings as they are read; the next start uses <Documents>/zavoriz. False
// when the store could not be written. Copies or moves no data.
bool storeDefaultLocation(const StorageEnvironment &storage);

// The locale the app runs in for a device locale: en_US, en_GB or de_DE when both the language
// and the country match the device's (QLocale has already replaced deprecated codes by their
// current ones), otherwise en_US. A German device in Austria runs in en_US.
QLocale appLocaleFor(const QLocale &device);

}  // namespace zavoriz
