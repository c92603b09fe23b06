#pragma once

#include <QFuture>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace zavoriz {

class HistoryImportInfoController;
class PageSection;
class ZavorizWidgetTimeRangePicker;
class IntegrationInfoController;

// The manual synchronisation dialog of an integration page (at most 500 pixels wide): the text,
// the widget time-range picker over the controller's dateRange (each change applies at once),
// "Cancel" and "Start Sync", which closes the dialog and synchronises the controller's range.
// The future ends when the dialog closes. UI thread.
QFuture<void> showManualSyncDialog(QWidget *context, IntegrationInfoController &controller, const QString &title,
                                   const QString &text);

// The texts that tell the Garmin and the Polar import dialogs apart.
struct HistoryImportDialogTexts {
    QString title;
    QString text;
    QString noSource;          // shown while no source is chosen
    QString selectLabel;
    QString sourceMissing;     // the source field's validation message
    bool selectBesideSource;   // Polar: an icon button on the source's row; Garmin: a full-width button below
    int switchSpacing;         // between the kind checkboxes
};
HistoryImportDialogTexts garminImportDialogTexts();
HistoryImportDialogTexts polarImportDialogTexts();

// The body of an import dialog, rebuilt whenever the controller's import values change but for
// its range, the widget time-range picker over the controller's importDateRange (each pick
// applies at once), which stays and is shown unless all dates are imported. Its
// primary button starts the import (without waiting) and the dialog stays open; "Cancel" closes
// the dialog, an import going on.
class HistoryImportDialog final : public QWidget {
    Q_OBJECT
public:
    HistoryImportDialog(HistoryImportInfoController &controller, HistoryImportDialogTexts texts,
                        QWidget *parent = nullptr);

    // Renews the form, clears the error and opens the dialog; the future ends when it closes.
    static QFuture<void> show(QWidget *context, HistoryImportInfoController &controller, HistoryImportDialogTexts texts);

private:
    void render();
    void fill(QVBoxLayout *column);
    void fillFoot(QVBoxLayout *column);
    void startImport();
    void close();

    HistoryImportInfoController &m_controller;
    HistoryImportDialogTexts m_texts;
    PageSection *m_body = nullptr;
    ZavorizWidgetTimeRangePicker *m_rangePicker = nullptr;
    PageSection *m_foot = nullptr;
    bool m_validated = false;   // the form was validated by a press of the primary button
    quint64 m_formKey = 0;
};

}  // namespace zavoriz
