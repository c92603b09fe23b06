#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>

class QStackedWidget;

namespace zavoriz {

class FileDialogs;
class KitButton;
class KitTextField;
class ZavorizSegmentedToggle;

// The JSON half of the import dialogs: an introduction, an "Edit" / "Preview" toggle over a box
// holding the text field or the highlighted JSON ("{}" while blank), and the buttons "Select
// File" and "Import". "Import" hands the text to the owner, whose answer is the error to show
// (empty: imported). "Select File" replaces the whole text with a chosen file's UTF-8 content;
// a file that does not read or decode shows "Error reading file: <reason>". Any change of the
// text clears the error. UI thread.
class JsonImportPane final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString introduction;
        int boxHeight = 200;
        // Shown when the file dialog is cancelled; nothing when empty.
        QString cancelledPickMessage;
        std::function<QString(const QByteArray &text)> onImport;
        // The platform's dialogs; the registry's when none.
        FileDialogs *fileDialogs = nullptr;
    };

    explicit JsonImportPane(Options options, QWidget *parent = nullptr);

    QString text() const;
    QString error() const { return m_error; }
    bool isPreview() const;
    KitTextField *field() const { return m_field; }
    ZavorizSegmentedToggle *modeToggle() const { return m_toggle; }
    KitButton *selectFileButton() const { return m_select; }
    KitButton *importButton() const { return m_import; }
    QWidget *preview() const { return m_preview; }

    void setText(const QString &text);
    void setError(const QString &error);
    void setPreview(bool preview);
    void tryImport();
    void pickFile();

private:
    void renderPreview();

    Options m_options;
    QString m_error;
    KitTextField *m_field = nullptr;
    ZavorizSegmentedToggle *m_toggle = nullptr;
    QStackedWidget *m_box = nullptr;
    QWidget *m_preview = nullptr;
    KitButton *m_select = nullptr;
    KitButton *m_import = nullptr;
};

// The UTF-8 text of a file, or the reason it could not be read or decoded. Any thread.
struct FileTextRead {
    QString text;
    QString error;
};
FileTextRead readUtf8File(const QString &path);

} // namespace zavoriz
