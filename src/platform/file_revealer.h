#pragma once

#include <QString>

#include <functional>

namespace zavoriz {

// Shows a file selected in the system's file browser: the desktop's file-manager service over
// D-Bus, else the file's folder opened by the platform's URL handler. The path is passed as a
// file URL, never through a shell. Tests replace it with a recorder. UI thread.
class FileRevealer {
public:
    using Handler = std::function<bool(const QString &path)>;

    // False when the path is not absolute or nothing could show it.
    static bool reveal(const QString &path);
    // Replaces the handler (an empty one restores the platform's).
    static void setHandler(Handler handler);
};

} // namespace zavoriz
