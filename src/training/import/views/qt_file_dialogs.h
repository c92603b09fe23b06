#pragma once

#include "platform/file_dialogs.h"

class QWidget;

namespace zavoriz {

// FileDialogs over QFileDialog (the platform's native dialog where there is one). UI thread only.
class QtFileDialogs final : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget *parent = nullptr) : m_parent(parent) {}

    std::optional<QStringList> pickFiles(const QString &title, const QStringList &extensions,
                                         bool multiple) override;
    std::optional<QString> chooseDirectory(const QString &title, const QString &startIn = {}) override;
    std::optional<QString> saveFile(const QString &title, const QString &suggestedName,
                                    const QString &extension) override;

    // The dialog's file-type line for the extensions: "TCX, FIT files (*.tcx *.fit)".
    static QString filterFor(const QStringList &extensions);

private:
    QWidget *m_parent = nullptr;
};

} // namespace zavoriz
