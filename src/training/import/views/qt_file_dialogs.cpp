/*
 * Wraps Qt's static file dialogs, which block until the user closes them, and turns their empty
 * result on cancel into nullopt. Extensions come without a dot and are made into the file-type
 * line here.
 */
#include "training/import/views/qt_file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace zavoriz {

std::optional<QStringList> QtFileDialogs::pickFiles(const QString &title, const QStringList &extensions,
                                                    bool multiple)
{
    const QString filter = filterFor(extensions);
    QStringList files;
    if (multiple) {
        files = QFileDialog::getOpenFileNames(m_parent, title, QString(), filter);
    } else {
        const QString file = QFileDialog::getOpenFileName(m_parent, title, QString(), filter);
        // An empty name means cancelled; appended, it would make the list non-empty and pass the
        // test below.
        if (!file.isEmpty())
            files << file;
    }
    if (files.isEmpty())
        return std::nullopt;
    return files;
}

QString QtFileDialogs::filterFor(const QStringList &extensions)
{
    QStringList names;
    QStringList patterns;
    for (const QString &extension : extensions) {
        names << extension.toUpper();
        patterns << QStringLiteral("*.") + extension;
    }
    // Qt reads the patterns in the parentheses as separated by spaces, while the commas are only
    // for the reader.
    return QStringLiteral("%1 files (%2)")
        .arg(names.join(QStringLiteral(", ")), patterns.join(QLatin1Char(' ')));
}

std::optional<QString> QtFileDialogs::chooseDirectory(const QString &title, const QString &startIn)
{
    // A folder that is gone (moved, or on a drive not mounted) starts the dialog in the nearest
    // folder above it that is still there.
    QString start = startIn;
    // With only "/a" left of "/a/b/c", start goes to "/a/b" and then "/a".
    while (!start.isEmpty() && !QFileInfo(start).isDir()) {
        const QString parent = QFileInfo(start).path();
        // A root is its own parent, so without this test a missing drive would loop forever; the
        // empty start leaves the folder to Qt.
        start = parent == start ? QString() : parent;
    }
    const QString folder =
        QFileDialog::getExistingDirectory(m_parent, title, start, QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

std::optional<QString> QtFileDialogs::saveFile(const QString &title, const QString &suggestedName,
                                               const QString &extension)
{
    const QString filter = QStringLiteral("%1 files (*.%2)").arg(extension.toUpper(), extension);
    const QString file = QFileDialog::getSaveFileName(m_parent, title, suggestedName, filter);
    if (file.isEmpty())
        return std::nullopt;
    return file;
}

} // namespace zavoriz
