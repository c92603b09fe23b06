#pragma once

#include "core/custom_metric.h"
#include "custom_metrics/custom_metric_manual_input_value_model.h"
#include "training/model/training_session_model.h"

#include <QDate>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QTime>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zavoriz {

class AbstractCustomMetricRepository;
class ZavorizDatabase;

// The stored values of one metric as the list of stored values reads and deletes them.
struct ManualInputValueStore {
    std::function<QFuture<QList<CustomMetricManualInputValueModel>>(const QString &metricName)> load;
    std::function<QFuture<void>(const QString &id)> remove;

    // Over the database's table; an empty store (nothing to read or delete) without one.
    static ManualInputValueStore forDatabase(ZavorizDatabase *database);
};

// Where a value is entered for: a date and time, or one or more training sessions.
enum class InputMode { Datetime, Session };

// The state of one manual-input entry form: the metrics chosen, the date and time or the
// sessions, the typed texts and their errors, and the storing of the values. Each form makes
// its own controller and drops it with the form. UI thread only.
class CustomMetricAddManualInputController final : public QObject {
    Q_OBJECT
public:
    using SessionLoader = std::function<QFuture<std::vector<TrainingSession>>()>;

    struct Services {
        AbstractCustomMetricRepository *metrics = nullptr;
        ZavorizDatabase *database = nullptr;
        // All sessions, newest first; by default read from `database` without samples.
        SessionLoader sessions;
        // The moment the form opens with; the current time by default.
        std::function<QDateTime()> now;

        // The repository and the database of the service registry.
        static Services fromRegistry();
    };

    explicit CustomMetricAddManualInputController(Services services, QObject *parent = nullptr);

    const std::vector<TrainingSession> &allSessions() const { return m_allSessions; }
    bool sessionsLoading() const { return m_sessionsLoading; }
    const QString &errorMessage() const { return m_errorMessage; }
    bool isSaving() const { return m_saving; }
    InputMode inputMode() const { return m_inputMode; }
    int activeTab() const { return m_activeTab; }
    const std::vector<TrainingSession> &selectedSessions() const { return m_selectedSessions; }
    bool isSessionSelected(const QString &id) const;
    const QDateTime &selectedDate() const { return m_selectedDate; }
    const std::optional<QTime> &selectedTime() const { return m_selectedTime; }
    // The selected day at the selected hour and minute (seconds dropped); 00:00 without a time.
    QDateTime selectedDateTime() const;
    const QList<CustomMetric> &availableMetrics() const { return m_availableMetrics; }
    const QList<CustomMetric> &selectedMetrics() const { return m_selectedMetrics; }
    bool isMetricSelected(const CustomMetric &metric) const;
    // The typed text of the metric's value field; empty until typed.
    QString valueText(const CustomMetric &metric) const { return m_values.value(metric.name); }
    QString errorForMetric(const CustomMetric &metric) const { return m_fieldErrors.value(metric.name); }

    // Reads the sessions and the metrics (started by the registry, or by the form's owner).
    void onInit();
    QFuture<void> loadAvailableMetrics();
    QFuture<void> loadSessions();

    void initializeWithDate(const QDateTime &date);
    void setSelectedDate(const QDate &date);
    // The selected time (the current time when none) with the picked hour, minute and second.
    void setPickedTime(int hour, int minute, int second);
    void setActiveTab(int tab);
    void selectSession(const QString &id);
    void unselectSession(const QString &id);
    void selectMetric(const CustomMetric &metric);
    void unselectMetric(const CustomMetric &metric);
    // Makes the one metric the selection (the form opened for it).
    void setSelectedMetrics(const QList<CustomMetric> &metrics);
    // A change of the metric's field: keeps the text and clears its error.
    void setValueText(const CustomMetric &metric, const QString &text);
    void clearErrorForMetric(const CustomMetric &metric);

    // Checks and stores the metric's value: true once stored, false with errorMessage() set.
    QFuture<bool> saveValue(const CustomMetric &metric);
    // Checks every selected metric first ("Required" under an empty field, the reason under a
    // value that cannot be stored) and stores nothing while one fails; then stores them in
    // selection order. `done` is called only when every value was stored, so the form stays
    // open with its input while something is missing or failed. The future tells which.
    QFuture<bool> saveMultipleValues(std::function<void()> done);

signals:
    void allSessionsChanged();
    void sessionsLoadingChanged();
    void errorMessageChanged();
    void savingChanged();
    void inputModeChanged();
    void activeTabChanged();
    void selectedSessionsChanged();
    void selectedDateChanged();
    void selectedTimeChanged();
    void availableMetricsChanged();
    void selectedMetricsChanged();
    void fieldErrorsChanged();

private:
    // Why the metric's text cannot be stored for its value type (empty when it can).
    QString valueRefusal(const CustomMetric &metric) const;
    // The same, or that session mode has no session.
    QString refusalFor(const CustomMetric &metric) const;
    // One value to store: a metric's text, for a session or (without one) for the date.
    struct Job {
        CustomMetric metric;
        QString text;
        std::optional<QString> sessionId;
    };
    QList<Job> jobsFor(const CustomMetric &metric) const;
    // Stores the jobs one after the other; ends false at the first failure, with its message.
    QFuture<bool> store(QList<Job> jobs);
    void storeNext(QList<Job> jobs, qsizetype next, std::shared_ptr<QPromise<bool>> promise);
    void setErrorMessage(const QString &message);
    void setSaving(bool saving);
    void setFieldError(const QString &name, const QString &error);

    Services m_services;
    std::vector<TrainingSession> m_allSessions;
    bool m_sessionsLoading = true;
    QString m_errorMessage;
    bool m_saving = false;
    InputMode m_inputMode = InputMode::Datetime;
    int m_activeTab = 0;
    std::vector<TrainingSession> m_selectedSessions;
    QDateTime m_selectedDate;
    std::optional<QTime> m_selectedTime;
    QList<CustomMetric> m_availableMetrics;
    QList<CustomMetric> m_selectedMetrics;
    QMap<QString, QString> m_values;        // metric name -> typed text
    QMap<QString, QString> m_fieldErrors;   // metric name -> error under its field
};

} // namespace zavoriz
