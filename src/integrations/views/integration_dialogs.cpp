/*
 * Provides the two dialogs behind the integration pages: one picks a range and starts a manual
 * sync, the other sets up, starts and follows a history import. Neither keeps the user's choices
 * itself: they are written to the controller as they are made, and the controller's signals bring
 * the new values back into the widgets. In the import dialog render() rebuilds the body and the
 * foot on each state change, while the range picker between them and the progress display are
 * updated in place. A running import does not depend on its dialog staying open.
 */
#include "integrations/views/integration_dialogs.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/middle_elider.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_widget_timerange_picker.h"
#include "integrations/history_import_info_controller.h"
#include "integrations/integration_info_controller.h"
#include "integrations/views/integration_page_parts.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <functional>

namespace zavoriz {

namespace {

constexpr int dialogMaxWidth = 500;

QLabel *errorLine(const QString &text, QWidget *parent)
{
    QLabel *label = pageText(text, TextStyle::SmallBody, PageTextTone::Error, parent);
    label->setFont(textFont(TextStyle::SmallBody, 12));
    return label;
}

// A sync range as the widget time-range picker shows it: without a quick selection.
ZavorizWidgetTimeRange pickerRangeOf(const SyncDateRange &range)
{
    return ZavorizWidgetTimeRange{range.start, range.end, std::nullopt};
}

// The widget time-range picker over a sync range. Each range the user picks goes to `apply` at
// once; a missing start or end follows the rule of syncRangeFromPick. The owner hands a new range
// back with setTimeRange(pickerRangeOf(...)), so an open pop-up of the picker stays open.
ZavorizWidgetTimeRangePicker *syncRangePicker(const SyncDateRange &range,
                                              std::function<void(const SyncDateRange &)> apply, QWidget *parent)
{
    ZavorizWidgetTimeRangePicker::Options options;
    options.timeRange = pickerRangeOf(range);
    // The callback is moved into the options and outlives this call, so what `apply` captures must
    // live as long as the picker; the callers here capture only a reference to the controller.
    options.onChanged = [apply = std::move(apply)](const ZavorizWidgetTimeRange &picked) {
        apply(syncRangeFromPick(picked.start, picked.end));
    };
    return new ZavorizWidgetTimeRangePicker(std::move(options), parent);
}

}  // namespace

// Each pick is stored in the controller straight away, and the range is read back from there when
// the dialog closes. Cancel therefore only skips the sync; this function does not restore the
// range shown at the start. The returned future covers the dialog and the handling of its result,
// not the synchronisation, whose own future goes to logFailures().
QFuture<void> showManualSyncDialog(QWidget *context, IntegrationInfoController &controller, const QString &title,
                                   const QString &text)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(pageText(text, TextStyle::MediumBody, PageTextTone::Normal, content));
    auto *picker = syncRangePicker(
        controller.dateRange(), [&controller](const SyncDateRange &range) { controller.setDateRange(range); },
        content);
    picker->setObjectName(QStringLiteral("syncRangePicker"));
    // The picker is the context object, so the connection ends with it while the controller lives
    // on.
    QObject::connect(&controller, &IntegrationInfoController::dateRangeChanged, picker,
                     [picker, &controller] { picker->setTimeRange(pickerRangeOf(controller.dateRange())); });
    column->addWidget(picker);

    ZavorizDialogOptions options;
    options.title = title;
    options.maxWidth = dialogMaxWidth;
    // The second member is the result the dialog hands back: none for Cancel, true for Start Sync.
    // The handler below starts a sync only when a value is present and true, so closing without a
    // value counts as cancelling.
    options.actions = {ZavorizDialogAction{QStringLiteral("Cancel"), std::nullopt, ZavorizDialogActionStyle::Cancel, {}},
                       ZavorizDialogAction{QStringLiteral("Start Sync"), QVariant(true), ZavorizDialogActionStyle::Primary, {}}};
    QFuture<ZavorizDialog::Result> closed = ZavorizDialog::show(content, context, options);
    // The controller lives for the process; the synchronisation outlives the dialog and the page.
    return thenIn(closed, &controller, [&controller](const ZavorizDialog::Result &result) {
        if (result && result->toBool())
            logFailures(controller.startSync(controller.dateRange()),
                        QStringLiteral("The manual sync of ") + controller.integration().displayName);
    });
}

HistoryImportDialogTexts garminImportDialogTexts()
{
    // The values are positional, so their order must match the struct. The last two shape the
    // form: false puts the select button on a line of its own below the path, and 8 is the spacing
    // between the data type checkboxes.
    return {QStringLiteral("Import Historical Garmin Connect Data"),
            QStringLiteral("Select either a zip file or folder containing your Garmin Connect export data."),
            QStringLiteral("No file or folder selected"),
            QStringLiteral("Select Garmin Export (Zip or Folder)"),
            QStringLiteral("Please select a Garmin Connect export zip file or folder"),
            false,
            8};
}

HistoryImportDialogTexts polarImportDialogTexts()
{
    // Here true puts a folder icon button beside the path instead, and 0 lets the checkboxes
    // follow each other without extra spacing.
    return {QStringLiteral("Import Historical Polar Data"),
            QStringLiteral("Select the directory containing your Polar export data files."),
            QStringLiteral("No directory selected"),
            QStringLiteral("Select Directory"),
            QStringLiteral("Please select a directory with Polar export data"),
            true,
            0};
}

// Stacks body, range picker and foot and ties them to the controller, which must outlive the
// dialog, as it is held by reference. m_formKey starts at the controller's present key, so the
// first render() doesn't take an unchanged form for a new one.
HistoryImportDialog::HistoryImportDialog(HistoryImportInfoController &controller, HistoryImportDialogTexts texts,
                                         QWidget *parent)
    : QWidget(parent), m_controller(controller), m_texts(std::move(texts)), m_formKey(controller.importFormKey())
{
    setObjectName(QStringLiteral("historyImportDialog"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(12);
    m_body = new PageSection([this](QVBoxLayout *column) { fill(column); }, this);
    outer->addWidget(m_body);
    // The range picker is built once and only shown, hidden and handed the controller's range
    // as the rest is rebuilt: built anew it would close its own pop-up at every pick.
    m_rangePicker = syncRangePicker(
        controller.importDateRange(),
        [&controller](const SyncDateRange &range) { controller.setImportDateRange(range); }, this);
    m_rangePicker->setObjectName(QStringLiteral("importRangePicker"));
    m_rangePicker->setVisible(!controller.importAllDates());
    outer->addWidget(m_rangePicker);
    connect(&controller, &HistoryImportInfoController::importStateChanged, m_rangePicker, [this] {
        // The checkbox for all dates sits in the rebuilt body and writes only to the controller;
        // this is where its change reaches the picker.
        m_rangePicker->setTimeRange(pickerRangeOf(m_controller.importDateRange()));
        m_rangePicker->setVisible(!m_controller.importAllDates());
    });
    m_foot = new PageSection([this](QVBoxLayout *column) { fillFoot(column); }, this);
    outer->addWidget(m_foot);
    connect(&controller, &HistoryImportInfoController::importStateChanged, this, &HistoryImportDialog::render);
    // The line and the bar move in place: an import reports many times a second.
    connect(&controller, &HistoryImportInfoController::importProgressChanged, this, [this] {
        updateImportProgress(this, m_controller.importStatusMessage(), m_controller.importProgress());
    });
    // The import's end closes the dialog; its notice tells what became of it.
    connect(&controller, &HistoryImportInfoController::importFinished, this, &HistoryImportDialog::close);
}

QFuture<void> HistoryImportDialog::show(QWidget *context, HistoryImportInfoController &controller,
                                        HistoryImportDialogTexts texts)
{
    // Must come before the dialog is constructed: the constructor already reads the form key, the
    // range and the all-dates choice from the controller.
    controller.beginImportDialog();
    ZavorizDialogOptions options;
    options.maxWidth = dialogMaxWidth;
    return andThen(
        ZavorizDialog::show(new HistoryImportDialog(controller, std::move(texts)), context, options),
        [](const ZavorizDialog::Result &) {});
}

void HistoryImportDialog::render()
{
    // A changed key is treated as a new form, so the error about a missing source is withheld
    // again. With an unchanged key m_validated survives the rebuild; otherwise the flag set by
    // startImport() would be lost before fill() reads it.
    if (m_formKey != m_controller.importFormKey()) {
        m_formKey = m_controller.importFormKey();
        m_validated = false;
    }
    m_body->rebuild();
    m_foot->rebuild();
}

void HistoryImportDialog::fill(QVBoxLayout *column)
{
    column->setSpacing(12);
    HistoryImportInfoController &c = m_controller;
    column->addWidget(pageText(m_texts.title, TextStyle::MediumTitle));
    column->addWidget(pageText(m_texts.text, TextStyle::MediumBody));

    // The source field.
    auto *source = new QWidget;
    auto *sourceColumn = new QVBoxLayout(source);
    sourceColumn->setContentsMargins(0, 0, 0, 0);
    sourceColumn->setSpacing(8);
    auto *sourceRow = new QHBoxLayout;
    sourceRow->setSpacing(8);
    QLabel *path = pageText(c.historyDataPath().value_or(m_texts.noSource), TextStyle::SmallBody);
    path->setWordWrap(false);
    path->setObjectName(QStringLiteral("sourcePath"));
    path->setToolTip(c.historyDataPath().value_or(QString()));
    const QString shownSource = c.historyDataPath().value_or(m_texts.noSource);
    // Room for a short text in full (the dialog widens up to its maximum); a long path is cut.
    path->setMinimumWidth(std::min(QFontMetrics(path->font()).horizontalAdvance(shownSource) + 2, 240));
    // Ignored drops the label's size hint, so a long path can't widen the dialog; the minimum
    // width set above still holds. A text 100 pixels wide gets a minimum of 102, one of 600 pixels
    // gets 240.
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    new MiddleElider(path, shownSource);
    sourceRow->addWidget(path, 1);
    const auto select = [this] { m_controller.selectHistoryDataSource(); };
    if (m_texts.selectBesideSource) {
        auto *button = new ZavorizOutlinedIconButton(materialIcon("folder_open"), m_texts.selectLabel, select);
        button->setObjectName(QStringLiteral("selectSource"));
        sourceRow->addWidget(button);
        sourceColumn->addLayout(sourceRow);
    } else {
        sourceColumn->addLayout(sourceRow);
        auto *button = new ZavorizOutlinedButton(m_texts.selectLabel, select);
        button->setObjectName(QStringLiteral("selectSource"));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        sourceColumn->addWidget(button);
    }
    // A missing source shows as an error only once m_validated is set, so a freshly opened form
    // doesn't begin with this complaint. A missing data type, further down, is reported at once.
    if (m_validated && !c.historyDataPath())
        sourceColumn->addWidget(errorLine(m_texts.sourceMissing, source));
    column->addWidget(source);

    column->addWidget(pageText(QStringLiteral("Select data types to import:"), TextStyle::MediumBody));
    auto *switches = new QWidget;
    auto *switchColumn = new QVBoxLayout(switches);
    switchColumn->setContentsMargins(0, 0, 0, 0);
    switchColumn->setSpacing(m_texts.switchSpacing);
    // The controller knows a switch by its position: the index is captured by value and goes back
    // with the new state. The loop must therefore follow the order of importSwitches(), without
    // sorting it.
    for (int i = 0; i < c.importSwitches().size(); ++i) {
        const HistoryImportSwitch &s = c.importSwitches()[i];
        auto *box = new ZavorizCheckbox(s.on, [this, i](bool on) { m_controller.setImportSwitch(i, on); }, s.label);
        box->setObjectName(s.field);
        switchColumn->addWidget(box);
    }
    if (!c.hasSelectedKind())
        switchColumn->addWidget(errorLine(QStringLiteral("Please select at least one data type"), switches));
    column->addWidget(switches);

    auto *override = new ZavorizCheckbox(c.overrideExistingData(), [this](bool on) { m_controller.setOverrideExistingData(on); },
                                         QStringLiteral("Override existing data"));
    override->setObjectName(QStringLiteral("overrideExistingData"));
    column->addWidget(override);
    column->addWidget(pageText(QStringLiteral("Date range for imported data:"), TextStyle::MediumBody));
    auto *allDates = new ZavorizCheckbox(c.importAllDates(), [this](bool on) { m_controller.setImportAllDates(on); },
                                         QStringLiteral("Import all available dates"));
    allDates->setObjectName(QStringLiteral("importAllDates"));
    column->addWidget(allDates);
}

// Shows one of two states. Idle: Cancel and Start Import, the latter enabled only for a valid
// form. Importing: the progress, a stop button, Close and a disabled "Importing...". A state
// change swaps them by rebuilding the whole foot, so no button has to be altered in place.
void HistoryImportDialog::fillFoot(QVBoxLayout *column)
{
    column->setSpacing(12);
    HistoryImportInfoController &c = m_controller;
    if (c.isImporting()) {
        addImportProgress(column, c.importStatusMessage(), c.importProgress());
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    if (c.isImporting()) {
        // The import can be stopped; closing the dialog alone lets it go on.
        // While it stops, the button only says so (a destructive button ignores clicks without a handler).
        auto *stop = c.isCancellingImport()
                         ? new ZavorizButtonDestructive(QStringLiteral("Stopping..."))
                         : new ZavorizButtonDestructive(QStringLiteral("Stop Import"),
                                                        [this] { m_controller.cancelImport(); });
        stop->setObjectName(QStringLiteral("stopImport"));
        buttons->addWidget(stop);
    }
    buttons->addStretch(1);
    // Under either label this button only dismisses the dialog; despite its object name it does
    // not call cancelImport(), which belongs to the stop button.
    auto *cancel = new ZavorizOutlinedButton(
        c.isImporting() ? QStringLiteral("Close") : QStringLiteral("Cancel"), [this] { close(); });
    cancel->setObjectName(QStringLiteral("cancelImport"));
    buttons->addWidget(cancel);
    auto *start = new ZavorizButton(c.isImporting() ? QStringLiteral("Importing...") : QStringLiteral("Start Import"),
                                    [this] { startImport(); });
    start->setObjectName(QStringLiteral("startImport"));
    start->setEnabledFlag(!c.isImporting() && c.isFormValid());
    buttons->addWidget(start);
    column->addLayout(buttons);
}

void HistoryImportDialog::startImport()
{
    // Set before the check, so that the render() below lets fill() show the error for a missing
    // source.
    m_validated = true;
    if (!m_controller.isFormValid()) {
        render();
        return;
    }
    logFailures(m_controller.importHistoricalData(),
                QStringLiteral("The history import of ") + m_controller.integration().displayName);
}

// Hides QWidget::close(), which would close only this inner widget. The dialog around the content
// is an ancestor, so the walk goes up the parents to the nearest ZavorizDialog and dismisses that
// one; with none above, nothing happens.
void HistoryImportDialog::close()
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *dialog = qobject_cast<ZavorizDialog *>(w)) {
            dialog->dismiss();
            return;
        }
}

}  // namespace zavoriz

#include "moc_integration_dialogs.cpp"
