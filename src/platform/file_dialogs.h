#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace zavoriz {

// The platform's open-file dialog, behind an interface so tests can answer it. UI thread only.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // Lets the user pick existing files whose extension is one of `extensions` ("fit", "tcx");
    // one file unless `multiple`. Nullopt when the dialog was cancelled.
    virtual std::optional<QStringList> pickFiles(const QString &title, const QStringList &extensions,
                                                 bool multiple) = 0;
};

} // namespace zavoriz
