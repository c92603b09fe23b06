#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace zavoriz {

// Opens an address in the default browser (the platform's URL handler, never a shell). Tests
// replace it with a recorder. UI thread.
class UrlOpener {
public:
    using Handler = std::function<bool(const QString &url)>;

    // Opens the address; false when the platform could not.
    static bool open(const QString &url);
    // Replaces the handler (an empty one restores the platform's).
    static void setHandler(Handler handler);
};

} // namespace zavoriz
