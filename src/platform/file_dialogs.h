#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace zavoriz {

// The platform's open-file and choose-folder dialogs, behind an interface so tests can answer
// them. UI thread only.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // Lets the user pick existing files whose extension is one of `extensions` ("fit", "tcx");
    // one file unless `multiple`. Nullopt when the dialog was cancelled.
    virtual std::optional<QStringList> pickFiles(const QString &title, const QStringList &extensions,
                                                 bool multiple) = 0;

    // Lets the user choose an existing folder, starting in `startIn` when given; its path, or
    // nullopt when cancelled. A stand-in without folder choice answers as if the user cancelled.
    virtual std::optional<QString> chooseDirectory(const QString &title, const QString &startIn = {})
    {
        return std::nullopt;
    }

    // Asks where to save a file, offering `suggestedName` and files of `extension` ("json");
    // the chosen path, or nullopt when cancelled. A stand-in without saving answers as if the
    // user cancelled.
    virtual std::optional<QString> saveFile(const QString &title, const QString &suggestedName,
                                            const QString &extension)
    {
        return std::nullopt;
    }
};

} // namespace zavoriz
