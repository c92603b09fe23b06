#pragma once

#include "core/zavoriz_widget.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;

namespace zavoriz {

class FileDialogs;
class KitButton;

// The body of the two export dialogs: "Copy the JSON below or save it to a file", the JSON
// (built once, when the view is made), "Copy to Clipboard" and "Save to File". A failed save
// shows "Error saving file: <reason>" and leaves the dialog open; a cancelled one changes
// nothing. UI thread.
class JsonExportView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QByteArray json;
        QString copiedTitle;
        QString copiedMessage;
        bool closeOnCopy = false;
        bool buttonsAboveJson = false;
        int jsonMaxHeight = 200;
        QString saveTitle;
        QString fileName;
        FileDialogs *fileDialogs = nullptr; // the registry's when none
    };

    explicit JsonExportView(Options options, QWidget *parent = nullptr);

    const QByteArray &json() const { return m_options.json; }
    QString error() const;
    KitButton *copyButton() const { return m_copy; }
    KitButton *saveButton() const { return m_save; }

    void copyToClipboard();
    void saveToFile();

private:
    Options m_options;
    QLabel *m_error = nullptr;
    KitButton *m_copy = nullptr;
    KitButton *m_save = nullptr;
};

// A dashboard's exchange JSON, {"<name>": [...]}, offered as "<name>_dashboard.json".
class ExportDashboardDialog final : public JsonExportView {
    Q_OBJECT
public:
    ExportDashboardDialog(const QString &name, const std::vector<ZavorizWidget> &widgets,
                          FileDialogs *fileDialogs = nullptr, QWidget *parent = nullptr);
    // A kit dialog titled "Export Dashboard: <name>".
    static void show(QWidget *context, const QString &name, const std::vector<ZavorizWidget> &widgets);
};

// One widget's JSON, offered as "<name>_widget.json"; a copy closes the dialog.
class ExportWidgetDialog final : public JsonExportView {
    Q_OBJECT
public:
    explicit ExportWidgetDialog(const ZavorizWidget &widget, FileDialogs *fileDialogs = nullptr,
                                QWidget *parent = nullptr);
    // A kit dialog titled "Export Widget" (a bottom sheet on a mobile-size window).
    static void show(QWidget *context, const ZavorizWidget &widget);
};

} // namespace zavoriz
