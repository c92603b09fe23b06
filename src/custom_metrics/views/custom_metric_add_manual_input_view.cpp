/*
 * Lets the user enter values by hand for one or more metrics, either at a date and time or for
 * chosen training sessions. All state lives in a controller: widgets call its setters, its signals
 * call the render methods, and those redraw from the controller alone. The lists of metrics,
 * sessions and value fields are rebuilt, while errors and the saving state are applied to the
 * widgets in place. Saving and cancelling both end in one callback to the owner, called from the
 * event loop and not from inside the click. The dialog class supplies the controller and turns
 * that callback into a request to close, and a second dialog lists the values already entered for
 * a metric.
 */
#include "custom_metrics/views/custom_metric_add_manual_input_view.h"

#include "common_components/views/zavoriz_snackbar.h"

#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_date_pickers.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_progress_indicator.h"
#include "common_components/views/zavoriz_text_field.h"
#include "custom_metrics/custom_metric_editor_controller.h"
#include "custom_metrics/views/custom_metric_manual_inputs_list.h"
#include "custom_metrics/views/custom_metric_view_parts.h"
#include "utils/when_done.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace zavoriz {

// The controller is held by reference and belongs to the caller. It gets its date and metric
// before any signal is connected, so the render calls at the end are what first brings the widgets
// in line with it.
AddManualInputView::AddManualInputView(CustomMetricAddManualInputController &controller, Options options, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_options(std::move(options))
{
    setObjectName(QStringLiteral("AddManualInputView"));
    // Without a valid date the form starts at the current moment.
    m_controller.initializeWithDate(m_options.date.isValid() ? m_options.date : QDateTime::currentDateTime());
    // A given metric fixes the choice: it is selected here, and renderMetrics then shows its name
    // in place of the checkboxes.
    if (m_options.metric)
        m_controller.setSelectedMetrics({*m_options.metric});

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The metrics.
    auto *metrics = new QWidget(this);
    m_metricsBox = new QVBoxLayout(metrics);
    m_metricsBox->setContentsMargins(0, 0, 0, 0);
    m_metricsBox->setSpacing(4);
    column->addWidget(metrics);

    // Date and time, or training sessions.
    m_tabs = new KitThemed<QTabBar>([](QTabBar *bar) {
        bar->setFont(textFont(TextStyle::MediumLabel));
        bar->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 6px 14px; color: %1; background: transparent; "
                                          "border: none; border-bottom: 2px solid transparent; }"
                                          "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }")
                               .arg(cssColor(withOpacity(currentTheme().onSurface, 0.7)), cssColor(currentTheme().primary)));
    });
    m_tabs->addTab(QStringLiteral("Date && Time"));   // "&&": a plain ampersand, no shortcut
    m_tabs->addTab(QStringLiteral("Training Session"));
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    column->addWidget(m_tabs);
    // The tab index is the controller's active tab and also the index in m_pages: 0 for date and
    // time, 1 for sessions. The connection comes after addTab, because a tab bar makes its first
    // tab current and reports it, which would overwrite the controller's tab.
    connect(m_tabs, &QTabBar::currentChanged, &m_controller, &CustomMetricAddManualInputController::setActiveTab);

    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages);

    auto *dateTime = new QWidget(m_pages);
    auto *dateRows = new QVBoxLayout(dateTime);
    dateRows->setContentsMargins(0, 4, 0, 4);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(customMetricLabel(QStringLiteral("Date: "), TextStyle::MediumBody, &ThemeColors::onSurface, dateTime));
    m_dateButton = new ZavorizOutlinedIconButton(materialIcon(u"calendar_today"), QString(), [this] { pickDate(); }, dateTime);
    dateRow->addWidget(m_dateButton);
    dateRow->addStretch();
    dateRows->addLayout(dateRow);
    auto *timeRow = new QHBoxLayout;
    timeRow->addWidget(customMetricLabel(QStringLiteral("Time: "), TextStyle::MediumBody, &ThemeColors::onSurface, dateTime));
    m_time = ZavorizDatePickers::timeField(QTime(0, 0), QStringLiteral("HH:mm:ss"), dateTime);
    m_time->setFont(textFont(TextStyle::MediumBody));
    timeRow->addWidget(m_time);
    timeRow->addStretch();
    dateRows->addLayout(timeRow);
    dateRows->addStretch();
    // Reports the user's changes only; renderDateTime blocks the signal while it sets the time
    // itself.
    connect(m_time, &QTimeEdit::timeChanged, this, [this](QTime time) {
        m_controller.setPickedTime(time.hour(), time.minute(), time.second());
    });
    m_pages->addWidget(dateTime);

    // renderSessions picks these pages by index, so the order in which they are added counts: 0
    // progress, 1 message, 2 list.
    m_sessionPages = new QStackedWidget(m_pages);
    m_sessionPages->addWidget(centredProgressIndicator(m_sessionPages));
    m_sessionsMessage = customMetricLabel(QStringLiteral("No training sessions found"), TextStyle::MediumBody,
                                          &ThemeColors::onSurface, m_sessionPages);
    m_sessionPages->addWidget(m_sessionsMessage);
    m_sessionScroll = new QScrollArea(m_sessionPages);
    m_sessionScroll->setWidgetResizable(true);
    m_sessionScroll->setFrameShape(QFrame::NoFrame);
    m_sessionScroll->setFixedHeight(200);
    m_sessionPages->addWidget(m_sessionScroll);
    m_pages->addWidget(m_sessionPages);
    // A stack asks for the largest wish of its pages, bounds aside, and a scroll area wishes for
    // a tall view of its list: the pages keep to the list's 200 pixels, which the date page fits in.
    m_pages->setMaximumHeight(200);

    // One value field per chosen metric, then the message and the buttons.
    auto *fields = new QWidget(this);
    m_fieldsBox = new QVBoxLayout(fields);
    m_fieldsBox->setContentsMargins(0, 0, 0, 0);
    m_fieldsBox->setSpacing(8);
    column->addWidget(fields);

    m_error = customMetricLabel(QString(), TextStyle::SmallBody, &ThemeColors::error, this);
    m_error->setObjectName(QStringLiteral("manualInputError"));
    column->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // Leaves by the same way as a successful save, so the owner's callback cannot tell the two
    // apart.
    m_cancel = new ZavorizTextButton(QStringLiteral("Cancel"), [this] { finish(); }, this);
    m_save = new ZavorizButton(
        QStringLiteral("Save"), [this] { save(); }, this);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);
    column->addStretch();

    using C = CustomMetricAddManualInputController;
    connect(&m_controller, &C::availableMetricsChanged, this, &AddManualInputView::renderMetrics);
    // The value fields are rebuilt only when the selection changes. Typing in one does not come
    // through here, so the field keeps its focus and cursor.
    connect(&m_controller, &C::selectedMetricsChanged, this, [this] {
        renderMetrics();
        renderFields();
    });
    connect(&m_controller, &C::activeTabChanged, this, &AddManualInputView::renderDateTime);
    connect(&m_controller, &C::selectedDateChanged, this, &AddManualInputView::renderDateTime);
    connect(&m_controller, &C::selectedTimeChanged, this, &AddManualInputView::renderDateTime);
    connect(&m_controller, &C::allSessionsChanged, this, &AddManualInputView::renderSessions);
    connect(&m_controller, &C::sessionsLoadingChanged, this, &AddManualInputView::renderSessions);
    connect(&m_controller, &C::selectedSessionsChanged, this, &AddManualInputView::renderSessions);
    connect(&m_controller, &C::fieldErrorsChanged, this, &AddManualInputView::renderErrors);
    connect(&m_controller, &C::errorMessageChanged, this, &AddManualInputView::renderErrors);
    connect(&m_controller, &C::savingChanged, this, &AddManualInputView::renderSaving);

    // renderErrors has to follow renderFields, as it walks the fields created there.
    renderMetrics();
    renderDateTime();
    renderSessions();
    renderFields();
    renderErrors();
    renderSaving();
}

// Looks the field up by metric name and gives null when that metric is not selected. The pointer
// holds only until the next change of selection, which replaces all the fields.
KitTextField *AddManualInputView::valueField(const CustomMetric &metric) const
{
    for (const auto &[name, field] : m_fields)
        if (name == metric.name)
            return field;
    return nullptr;
}

// Rebuilds the list from the controller. With a fixed metric it returns early, which leaves
// m_checkboxes empty.
void AddManualInputView::renderMetrics()
{
    clearLayoutLater(m_metricsBox);
    m_checkboxes.clear();
    if (m_options.metric) {
        auto *row = new QHBoxLayout;
        auto *label = customMetricLabel(QStringLiteral("Metric"), TextStyle::SmallLabel, &ThemeColors::onSurface);
        auto *value = customMetricLabel(m_options.metric->name, TextStyle::MediumBody, &ThemeColors::onSurface);
        auto *box = new QWidget;
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 0);
        boxColumn->setSpacing(2);
        boxColumn->addWidget(label);
        boxColumn->addWidget(value);
        row->addWidget(box);
        m_metricsBox->addLayout(row);
        return;
    }
    m_metricsBox->addWidget(customMetricLabel(QStringLiteral("Select Metrics"), TextStyle::MediumTitle));
    for (const CustomMetric &metric : m_controller.availableMetrics()) {
        // Only manual-input metrics can take a typed value; formulas and scripts in the available
        // list are passed over.
        if (metric.type != CustomMetricType::ManualInput)
            continue;
        // The callback holds its own copy of the metric, as the loop's reference is gone by the
        // time of a click. Ticking changes the selection, and that signal rebuilds this list, the
        // clicked box included, while its callback is still running; the boxes must therefore not
        // be deleted on the spot.
        auto *box = new ZavorizCheckbox(m_controller.isMetricSelected(metric), [this, metric](bool checked) {
            if (checked)
                m_controller.selectMetric(metric);
            else
                m_controller.unselectMetric(metric);
        }, customMetricShortName(metric.name));
        m_checkboxes << box;
        m_metricsBox->addWidget(box);
    }
}

void AddManualInputView::renderDateTime()
{
    // Without the blocker, setting the index would send the tab back to the controller while the
    // form is only showing it. The page stack is not driven by the tab bar, so its index is set
    // separately.
    const QSignalBlocker tabBlocker(m_tabs);
    m_tabs->setCurrentIndex(m_controller.activeTab());
    m_pages->setCurrentIndex(m_controller.activeTab());
    m_dateButton->setText(m_controller.selectedDate().date().toString(QStringLiteral("yyyy-MM-dd")));
    m_dateButton->updateGeometry();
    // No chosen time is shown as 00:00:00. Were the signal not blocked, that placeholder would
    // reach setPickedTime and turn into a picked midnight.
    const QSignalBlocker timeBlocker(m_time);
    m_time->setTime(m_controller.selectedTime().value_or(QTime(0, 0, 0)));
}

// Runs for a change in loading, in the list or in the selection. Loading is tested first, so a
// list that is still empty shows progress and not the message that there are no sessions. In both
// early returns the old tiles stay in the hidden scroll area.
void AddManualInputView::renderSessions()
{
    if (m_controller.sessionsLoading()) {
        m_sessionPages->setCurrentIndex(0);
        return;
    }
    if (m_controller.allSessions().empty()) {
        m_sessionPages->setCurrentIndex(1);
        return;
    }
    m_sessionPages->setCurrentIndex(2);
    // Each tap rebuilds the list, so the position is read before the old widget goes and is set
    // again at the end; otherwise the list would jump to the top under the user.
    const int scroll = m_sessionScroll->verticalScrollBar() ? m_sessionScroll->verticalScrollBar()->value() : 0;
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 8, 0);
    rows->setSpacing(2);
    m_sessionTiles.clear();
    for (const TrainingSession &session : m_controller.allSessions()) {
        const bool selected = m_controller.isSessionSelected(session.id);
        // A copy for the tap callback, which runs long after the loop.
        const QString id = session.id;
        ZavorizListTile::Options tile;
        tile.title = session.type;
        tile.subtitle = session.startTime.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        tile.trailingIcon = selected ? materialIcon(u"check") : QChar();
        tile.trailingIconColor = &ThemeColors::primary;
        tile.selected = selected;
        tile.onTap = [this, id] {
            // After the current click: the tiles are rebuilt by the change.
            QTimer::singleShot(0, this, [this, id] {
                // The selection is asked for when the tap is handled, not taken from `selected`
                // above, so two quick taps select and then unselect. As `this` is the timer's
                // context, nothing runs once the form is gone.
                if (m_controller.isSessionSelected(id))
                    m_controller.unselectSession(id);
                else
                    m_controller.selectSession(id);
            });
        };
        auto *row = new ZavorizListTile(tile, list);
        m_sessionTiles << row;
        rows->addWidget(row);
    }
    rows->addStretch();
    // takeWidget hands the old list over to the caller, who has to delete it; the first time it
    // returns null, and deleting that does nothing. Immediate deletion relies on the taps being
    // deferred, since a tile would otherwise be destroyed inside its own click.
    delete m_sessionScroll->takeWidget();
    m_sessionScroll->setWidget(list);
    // The scroll bar bounds the value to its range, so a list that has become shorter ends at its
    // last rows.
    m_sessionScroll->verticalScrollBar()->setValue(scroll);
}

// Makes one field per selected metric, in the order of the selection. Text and error come from the
// controller, so with two metrics filled in, ticking a third leaves the first two values standing
// in their new fields.
void AddManualInputView::renderFields()
{
    clearLayoutLater(m_fieldsBox);
    m_fields.clear();
    for (const CustomMetric &metric : m_controller.selectedMetrics()) {
        // Any other value type, an unset one included, is treated as text.
        const bool number = metric.valueType == QStringLiteral("number");
        ZavorizTextFieldOptions options;
        options.label = customMetricShortName(metric.name);
        options.hint = number ? QStringLiteral("Enter a number") : QStringLiteral("Enter a value");
        options.numberKeyboard = number;
        options.text = m_controller.valueText(metric);
        options.error = m_controller.errorForMetric(metric);
        options.onChanged = [this, metric](const QString &text) { m_controller.setValueText(metric, text); };
        // Enter in a value field saves, as the Save button does.
        options.onSubmitted = [this](const QString &) { QTimer::singleShot(0, this, [this] { save(); }); };
        auto *field = new ZavorizDenseTextField(options);
        m_fields.append({metric.name, field});
        m_fieldsBox->addWidget(field);
    }
}

// Updates the existing fields without rebuilding them, so an error can appear while the user
// types. Fields and metrics are matched by name; a field whose metric is no longer selected gets
// an empty error, which clears it.
void AddManualInputView::renderErrors()
{
    for (const auto &[name, field] : m_fields) {
        QString error;
        for (const CustomMetric &metric : m_controller.selectedMetrics())
            if (metric.name == name)
                error = m_controller.errorForMetric(metric);
        // A field whose error is unchanged is not touched.
        if (field->errorText() != error)
            field->setErrorText(error);
    }
    m_error->setText(m_controller.errorMessage());
    m_error->setVisible(!m_controller.errorMessage().isEmpty());
}

void AddManualInputView::renderSaving()
{
    m_save->setEnabledFlag(!m_controller.isSaving());
}

// Offers 1970 to 2100, starting at the date now selected. A picker closed without a choice gives
// no value and the date stays. The button's text is not set here; it follows through
// selectedDateChanged.
void AddManualInputView::pickDate()
{
    const QDate current = m_controller.selectedDate().date();
    whenDone(ZavorizDatePickers::showDatePicker(this, current, QDate(1970, 1, 1), QDate(2100, 12, 31)), this,
             [this](const std::optional<QDate> &picked) {
                 if (picked)
                     m_controller.setSelectedDate(*picked);
             });
}

void AddManualInputView::save()
{
    // The Save button is disabled during a save, but Enter in a value field also leads here, so a
    // second press must be stopped at this point.
    if (m_controller.isSaving())
        return;
    // The save finishes later, and the form may have been closed and destroyed by then. The
    // guarded pointer turns null in that case, and the callback does nothing.
    QPointer<AddManualInputView> self(this);
    // Counted now, since the selection may differ when the save is done. A count of 1 gives "Value
    // saved", anything else "Values saved".
    const qsizetype metrics = m_controller.selectedMetrics().size();
    m_controller.saveMultipleValues([self, metrics] {
        if (!self)
            return;
        // The form closes with its dialog: the notice goes to the window behind it.
        showZavorizSuccessSnackbar(self->window(), QStringLiteral("Success"),
                                   metrics == 1 ? QStringLiteral("Value saved")
                                                : QStringLiteral("Values saved"));
        // Comes after the notice, which needs the form's window to be there still.
        self->finish();
    });
}

// The form is the timer's context, so if it is destroyed first the owner's callback is dropped.
void AddManualInputView::finish()
{
    // Later: the handler may close the dialog that holds this form.
    QTimer::singleShot(0, this, [this] {
        if (m_options.done)
            m_options.done();
    });
}

// Owns the controller as a child object and runs its onInit before the form is built, so the
// form's first drawing reads an initialized controller. The end of the form is passed on as
// closeRequested; the widget does not know what it is shown in.
AddManualInputDialog::AddManualInputDialog(const QDateTime &date,
                                           CustomMetricAddManualInputController::Services services,
                                           QWidget *parent, std::optional<CustomMetric> metric)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AddManualInputDialog"));
    m_controller = new CustomMetricAddManualInputController(std::move(services), this);
    m_controller->onInit();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    m_form = new AddManualInputView(
        *m_controller,
        AddManualInputView::Options{[this] { emit closeRequested(); }, date, std::move(metric)}, this);
    column->addWidget(m_form);
}

// A fixed width of 700, the same as the maxWidth that show() sets, so the form does not change
// width with its content. The height follows the layout.
QSize AddManualInputDialog::sizeHint() const
{
    return {700, QWidget::sizeHint().height()};
}

// The content is created without a parent and goes into the dialog in ZavorizDialog::show. The
// returned future is that dialog's own.
QFuture<ZavorizDialog::Result> AddManualInputDialog::show(QWidget *context, const QDateTime &date,
                                                          std::optional<CustomMetric> metric)
{
    auto *content = new AddManualInputDialog(
        date, CustomMetricAddManualInputController::Services::fromRegistry(), nullptr, std::move(metric));
    ZavorizDialogOptions options;
    options.title = QStringLiteral("Add Manual Input");
    options.maxWidth = 700;
    QFuture<ZavorizDialog::Result> shown = ZavorizDialog::show(content, context, options);
    // The dialog is looked for when the request comes, by walking up from the content, because the
    // parents are set only once it is shown. The nearest ZavorizDialog is dismissed; with none
    // above, nothing happens.
    connect(content, &AddManualInputDialog::closeRequested, content, [content] {
        for (QWidget *w = content; w; w = w->parentWidget())
            if (auto *dialog = qobject_cast<ZavorizDialog *>(w)) {
                dialog->dismiss();
                return;
            }
    });
    return shown;
}

// Needs no controller: only the database is taken from the registered services, to back the list
// of values. The Close action carries no handler of its own.
QFuture<ZavorizDialog::Result> AddManualInputDialog::showValues(QWidget *context, const CustomMetric &metric)
{
    const CustomMetricAddManualInputController::Services services =
        CustomMetricAddManualInputController::Services::fromRegistry();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    column->addWidget(
        new ManualInputValuesList(metric, ManualInputValueStore::forDatabase(services.database), content));
    ZavorizDialogOptions options;
    options.title = QStringLiteral("Manual Input Values: ") + customMetricShortName(metric.name);
    options.maxWidth = 600;
    options.actions = {
        ZavorizDialogAction{QStringLiteral("Close"), std::nullopt, ZavorizDialogActionStyle::Cancel, {}}};
    return ZavorizDialog::show(content, context, options);
}

} // namespace zavoriz

#include "moc_custom_metric_add_manual_input_view.cpp"
