#pragma once

#include "core/zavoriz_widget.h"

#include <QWidget>

#include <functional>

namespace zavoriz {

class JsonImportPane;

// Brings one widget in from widget JSON pasted or picked as a file: "Please enter JSON data"
// for a blank text, "Invalid JSON format: <reason>" when it does not read as one object. The
// widget keeps the JSON's id, position and size; it goes to the import callback and the dialog
// (or page) closes. UI thread.
class ImportWidgetDialog final : public QWidget {
    Q_OBJECT
public:
    using ImportCallback = std::function<void(const ZavorizWidget &widget)>;

    // `close` ends the page the content is shown in; by default the kit dialog around it.
    explicit ImportWidgetDialog(ImportCallback onImport, std::function<void()> close = {},
                                QWidget *parent = nullptr);

    // A kit dialog titled "Import Widget".
    static void show(QWidget *context, ImportCallback onImport);

    JsonImportPane *jsonPane() const { return m_json; }

private:
    QString tryImport(const QByteArray &text);

    ImportCallback m_onImport;
    std::function<void()> m_close;
    JsonImportPane *m_json = nullptr;
};

} // namespace zavoriz
