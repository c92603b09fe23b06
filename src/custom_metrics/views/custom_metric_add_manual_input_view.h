#pragma once

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_dialog.h"
#include "core/custom_metric.h"
#include "custom_metrics/custom_metric_add_manual_input_controller.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QTimeEdit;
class QVBoxLayout;

namespace zavoriz {

class KitButton;
class KitTextField;
class ZavorizCheckbox;
class ZavorizListTile;

// The entry form of manual-input values: the metrics (check boxes, or the one it was opened
// for), a date and time or training sessions, one value field per chosen metric, Cancel and
// Save. It draws its controller's state and passes the user's actions on. While a value is
// missing or cannot be stored the form stays open with the field errors and the controller's
// message; after a complete save it calls `done`. UI thread.
class AddManualInputView final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<void()> done;
        QDateTime date;
        // The metric the form is for; without one the form offers the manual-input metrics.
        std::optional<CustomMetric> metric;
    };

    AddManualInputView(CustomMetricAddManualInputController &controller, Options options, QWidget *parent = nullptr);

    CustomMetricAddManualInputController &controller() const { return m_controller; }
    QList<ZavorizCheckbox *> metricCheckboxes() const { return m_checkboxes; }
    QTabBar *tabs() const { return m_tabs; }
    QTimeEdit *timeEdit() const { return m_time; }
    KitButton *dateButton() const { return m_dateButton; }
    QList<ZavorizListTile *> sessionTiles() const { return m_sessionTiles; }
    QLabel *sessionsMessage() const { return m_sessionsMessage; }
    // The value field of a selected metric, or nullptr.
    KitTextField *valueField(const CustomMetric &metric) const;
    QLabel *errorLabel() const { return m_error; }
    KitButton *saveButton() const { return m_save; }
    KitButton *cancelButton() const { return m_cancel; }
    // What Save and Enter in a value field do: stores every chosen metric's value; after a
    // complete save a notice says so and `done` runs.
    void save();

private:
    void renderMetrics();
    void renderDateTime();
    void renderSessions();
    void renderFields();
    void renderErrors();
    void renderSaving();
    void pickDate();
    void finish();

    CustomMetricAddManualInputController &m_controller;
    Options m_options;
    QVBoxLayout *m_metricsBox = nullptr;
    QList<ZavorizCheckbox *> m_checkboxes;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    KitButton *m_dateButton = nullptr;
    QTimeEdit *m_time = nullptr;
    QStackedWidget *m_sessionPages = nullptr;
    QLabel *m_sessionsMessage = nullptr;
    QScrollArea *m_sessionScroll = nullptr;
    QList<ZavorizListTile *> m_sessionTiles;
    QVBoxLayout *m_fieldsBox = nullptr;
    QList<std::pair<QString, KitTextField *>> m_fields;   // metric name -> field
    QLabel *m_error = nullptr;
    KitButton *m_cancel = nullptr;
    KitButton *m_save = nullptr;
};

// The dialog "Add Manual Input" (700 wide) for a day, with its own controller: it offers every
// manual-input metric (or the one it is opened for) and closes after a complete save or Cancel.
// The context menu of a graph's day opens it, and the custom-metrics settings page for one
// metric. UI thread.
class AddManualInputDialog final : public QWidget {
    Q_OBJECT
public:
    AddManualInputDialog(const QDateTime &date, CustomMetricAddManualInputController::Services services,
                         QWidget *parent = nullptr, std::optional<CustomMetric> metric = std::nullopt);

    AddManualInputView *form() const { return m_form; }
    // 700 wide: the dialog keeps it narrower only where its window has no room.
    QSize sizeHint() const override;

    // Opens the dialog over the context's window with the registry's services.
    static QFuture<ZavorizDialog::Result> show(QWidget *context, const QDateTime &date,
                                               std::optional<CustomMetric> metric = std::nullopt);
    // The stored values of the metric in a dialog of their own, over the context's window.
    static QFuture<ZavorizDialog::Result> showValues(QWidget *context, const CustomMetric &metric);

signals:
    void closeRequested();

private:
    CustomMetricAddManualInputController *m_controller = nullptr;
    AddManualInputView *m_form = nullptr;
};

} // namespace zavoriz
