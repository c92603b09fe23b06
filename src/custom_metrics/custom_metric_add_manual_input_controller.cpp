/*
 * Holds what is entered in a manual-input form and writes it to the database, one value per metric
 * or one per metric and session. Setters keep the selections and typed texts and signal changes; a
 * save checks the texts, turns them into a list of jobs and stores these one after another.
 * Metrics are told apart by name alone, which is also the key of the typed texts and field errors.
 * Sessions have to be loaded before one can be selected, because selection looks its id up in the
 * loaded list.
 */
#include "custom_metrics/custom_metric_add_manual_input_controller.h"

#include "core/service_registry.h"
#include "data/database.h"
#include "core/abstract_custom_metric_repository.h"
#include "custom_metrics/custom_metric_manual_input_repository.h"
#include "custom_metrics/custom_metric_manual_input_value_model.h"
#include "training/data/queries/get_training_sessions.h"
#include "utils/future_outcome.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/when_done.h"

#include <algorithm>

namespace zavoriz {

namespace {

Logger metricsLog()
{
    return getLogger(QStringLiteral("CustomMetrics"));
}

} // namespace

// Without a database both functions stay empty, so a caller has to test them first: calling an
// empty std::function throws.
ManualInputValueStore ManualInputValueStore::forDatabase(ZavorizDatabase *database)
{
    if (!database)
        return {};
    auto read = getCustomMetricManualInputValues(*database);
    return {[read](const QString &metricName) { return read({metricName}); },
            deleteCustomMetricManualInputValue(*database)};
}

// Leaves `sessions` and `now` unset; the constructor fills them in.
CustomMetricAddManualInputController::Services CustomMetricAddManualInputController::Services::fromRegistry()
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    Services services;
    services.metrics = registry.find<AbstractCustomMetricRepository>();
    services.database = registry.find<ZavorizDatabase>();
    return services;
}

CustomMetricAddManualInputController::CustomMetricAddManualInputController(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    if (!m_services.now)
        m_services.now = [] { return QDateTime::currentDateTime(); };
    // A loader passed in by the caller wins. The default one captures the bare pointer, so the
    // database must outlive its use. With neither, `sessions` stays empty and loadSessions() ends
    // at once.
    if (!m_services.sessions && m_services.database) {
        ZavorizDatabase *database = m_services.database;
        m_services.sessions = [database] {
            return readSessionsWithSamples(*database, {}, TrainingZones::defaults());
        };
    }
    m_selectedDate = m_services.now();
}

bool CustomMetricAddManualInputController::isSessionSelected(const QString &id) const
{
    return std::any_of(m_selectedSessions.begin(), m_selectedSessions.end(),
                       [&id](const TrainingSession &session) { return session.id == id; });
}

// Takes the day from m_selectedDate and the clock time from m_selectedTime alone; the time of day
// inside m_selectedDate is ignored. A picked 14:35:20 gives 14:35:00 on the selected day.
QDateTime CustomMetricAddManualInputController::selectedDateTime() const
{
    const QTime time = m_selectedTime ? QTime(m_selectedTime->hour(), m_selectedTime->minute()) : QTime(0, 0);
    return QDateTime(m_selectedDate.date(), time);
}

bool CustomMetricAddManualInputController::isMetricSelected(const CustomMetric &metric) const
{
    return std::any_of(m_selectedMetrics.begin(), m_selectedMetrics.end(),
                       [&metric](const CustomMetric &selected) { return selected.name == metric.name; });
}

void CustomMetricAddManualInputController::onInit()
{
    loadSessions();
    loadAvailableMetrics();
}

QFuture<void> CustomMetricAddManualInputController::loadAvailableMetrics()
{
    // Without a repository the future is already finished, the list stays as it was and no signal
    // goes out.
    if (!m_services.metrics)
        return QtFuture::makeReadyFuture();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    whenDone(m_services.metrics->getCustomMetrics(), this,
             [this, promise](const QList<CustomMetric> &metrics) {
                 m_availableMetrics = metrics;
                 emit availableMetricsChanged();
                 promise->finish();
             });
    return promise->future();
}

QFuture<void> CustomMetricAddManualInputController::loadSessions()
{
    // The flag starts out true, so the first load emits no signal here; listeners first hear of it
    // when `end` sets it to false.
    if (!m_sessionsLoading) {
        m_sessionsLoading = true;
        emit sessionsLoadingChanged();
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Shared by the early return and the callback, so that both clear the loading flag before the
    // future finishes.
    const auto end = [this, promise] {
        m_sessionsLoading = false;
        emit sessionsLoadingChanged();
        promise->finish();
    };
    if (!m_services.sessions) {
        end();
        return promise->future();
    }
    // A failed read arrives here as an outcome and not as an exception, so `end` runs either way
    // and the form does not stay in its loading state. After a failure the sessions loaded before
    // are kept and the error is only logged.
    whenDone(settle(m_services.sessions()), this,
             [this, end](const Outcome<std::vector<TrainingSession>> &outcome) {
                 if (outcome.ok()) {
                     m_allSessions = *outcome.value;
                     emit allSessionsChanged();
                 } else {
                     metricsLog().error(QStringLiteral("Error loading training sessions for manual input: ") +
                                        outcome.error);
                 }
                 end();
             });
    return promise->future();
}

void CustomMetricAddManualInputController::initializeWithDate(const QDateTime &date)
{
    if (m_selectedDate == date)
        return;
    m_selectedDate = date;
    emit selectedDateChanged();
}

// Replaces the day and keeps the time of day, so picking the day already selected compares equal
// and emits nothing.
void CustomMetricAddManualInputController::setSelectedDate(const QDate &date)
{
    initializeWithDate(QDateTime(date, m_selectedDate.time()));
}

void CustomMetricAddManualInputController::setPickedTime(int hour, int minute, int second)
{
    const QTime picked(hour, minute, second);
    // QTime is invalid for parts out of range, such as hour 24 or minute 60; such a pick leaves
    // the earlier time in place.
    if (!picked.isValid() || m_selectedTime == picked)
        return;
    m_selectedTime = picked;
    emit selectedTimeChanged();
}

void CustomMetricAddManualInputController::setActiveTab(int tab)
{
    // Tab 0 stands for entry by date and time, tab 1 for entry by session; other numbers are
    // ignored.
    if (tab != 0 && tab != 1)
        return;
    if (m_activeTab != tab) {
        m_activeTab = tab;
        emit activeTabChanged();
    }
    // The mode follows the tab but is set after activeTabChanged was emitted. A listener that
    // depends on the mode should wait for inputModeChanged.
    const InputMode mode = tab == 0 ? InputMode::Datetime : InputMode::Session;
    if (m_inputMode != mode) {
        m_inputMode = mode;
        emit inputModeChanged();
    }
}

void CustomMetricAddManualInputController::selectSession(const QString &id)
{
    const auto found = std::find_if(m_allSessions.begin(), m_allSessions.end(),
                                    [&id](const TrainingSession &session) { return session.id == id; });
    if (found == m_allSessions.end())
        return;
    // Stores a copy, so a later reload of m_allSessions neither changes nor removes what is
    // selected.
    m_selectedSessions.push_back(*found);
    emit selectedSessionsChanged();
}

void CustomMetricAddManualInputController::unselectSession(const QString &id)
{
    const auto removed =
        std::erase_if(m_selectedSessions, [&id](const TrainingSession &session) { return session.id == id; });
    if (removed > 0)
        emit selectedSessionsChanged();
}

void CustomMetricAddManualInputController::selectMetric(const CustomMetric &metric)
{
    if (isMetricSelected(metric))
        return;
    m_selectedMetrics.append(metric);
    emit selectedMetricsChanged();
}

void CustomMetricAddManualInputController::unselectMetric(const CustomMetric &metric)
{
    if (m_selectedMetrics.removeIf(
            [&metric](const CustomMetric &selected) { return selected.name == metric.name; }) > 0)
        emit selectedMetricsChanged();
}

void CustomMetricAddManualInputController::setSelectedMetrics(const QList<CustomMetric> &metrics)
{
    m_selectedMetrics = metrics;
    emit selectedMetricsChanged();
}

void CustomMetricAddManualInputController::setValueText(const CustomMetric &metric, const QString &text)
{
    m_values.insert(metric.name, text);
    // The form's message that repeats this field's refusal goes with it: it no longer says
    // anything true about the value being typed. Other messages (no session chosen, a failed
    // store) stay until the next save.
    const bool messageIsThisField = !m_errorMessage.isEmpty() && errorForMetric(metric) == m_errorMessage;
    // The comparison above has to come before this call: once the field's error is removed, there
    // is nothing left to match the form's message against.
    clearErrorForMetric(metric);
    if (messageIsThisField)
        setErrorMessage({});
}

void CustomMetricAddManualInputController::clearErrorForMetric(const CustomMetric &metric)
{
    setFieldError(metric.name, {});
}

// A refusal goes to the form's message and not under the field, unlike in saveMultipleValues().
// Nothing is stored in that case.
QFuture<bool> CustomMetricAddManualInputController::saveValue(const CustomMetric &metric)
{
    const QString refusal = refusalFor(metric);
    if (!refusal.isEmpty()) {
        setErrorMessage(refusal);
        return QtFuture::makeReadyFuture(false);
    }
    return store(jobsFor(metric));
}

QFuture<bool> CustomMetricAddManualInputController::saveMultipleValues(std::function<void()> done)
{
    if (m_selectedMetrics.isEmpty()) {
        setErrorMessage(QStringLiteral("Please select at least one metric"));
        return QtFuture::makeReadyFuture(false);
    }
    // Every field is checked before anything is stored: "Required" under an empty one, the
    // reason under a value that cannot be stored (also the form's message).
    QString firstRefusal;
    bool refused = false;
    // Runs through every metric without stopping at the first refusal, so all faulty fields are
    // marked in one go. With one field empty and a later one invalid, the first shows "Required",
    // the second its reason, and that reason becomes the form's message. If fields are merely
    // empty, the form's message is left as it is.
    for (const CustomMetric &metric : std::as_const(m_selectedMetrics)) {
        const QString text = valueText(metric);
        const QString refusal = text.isEmpty() ? QStringLiteral("Required") : valueRefusal(metric);
        if (refusal.isEmpty())
            continue;
        refused = true;
        setFieldError(metric.name, refusal);
        if (firstRefusal.isEmpty() && !text.isEmpty())
            firstRefusal = refusal;
    }
    // A missing session is reported only once all fields pass, so it does not displace a message
    // about a value.
    if (!refused && m_inputMode == InputMode::Session && m_selectedSessions.empty())
        firstRefusal = QStringLiteral("Please select a session");
    if (refused || !firstRefusal.isEmpty()) {
        if (!firstRefusal.isEmpty())
            setErrorMessage(firstRefusal);
        return QtFuture::makeReadyFuture(false);
    }
    // Jobs are grouped by metric: two metrics and three sessions give six jobs, the first metric's
    // three sessions coming first.
    QList<Job> jobs;
    for (const CustomMetric &metric : std::as_const(m_selectedMetrics))
        jobs << jobsFor(metric);
    QFuture<bool> stored = store(std::move(jobs));
    // `done` may be an empty function, hence the second test. The caller can also follow the
    // outcome through the returned future.
    whenDone(stored, this, [done = std::move(done)](bool ok) {
        if (ok && done)
            done();
    });
    return stored;
}

// A metric without a value type is checked as "text". storeNext() uses the same fallback when
// storing; the two must agree, or a value would be checked as one type and stored as another.
QString CustomMetricAddManualInputController::valueRefusal(const CustomMetric &metric) const
{
    return validateManualInputValue(metric.valueType.value_or(QStringLiteral("text")), valueText(metric));
}

// The value's own fault takes precedence over the missing session, the same order as in
// saveMultipleValues().
QString CustomMetricAddManualInputController::refusalFor(const CustomMetric &metric) const
{
    const QString refusal = valueRefusal(metric);
    if (!refusal.isEmpty())
        return refusal;
    if (m_inputMode == InputMode::Session && m_selectedSessions.empty())
        return QStringLiteral("Please select a session");
    return {};
}

// In session mode the same text is repeated for each selected session. With no session selected
// the list is empty, and store() would report an empty list as success, so callers have to check
// for a session first.
QList<CustomMetricAddManualInputController::Job>
CustomMetricAddManualInputController::jobsFor(const CustomMetric &metric) const
{
    QList<Job> jobs;
    const QString text = valueText(metric);
    if (m_inputMode == InputMode::Session) {
        for (const TrainingSession &session : m_selectedSessions)
            jobs << Job{metric, text, session.id};
    } else {
        jobs << Job{metric, text, std::nullopt};
    }
    return jobs;
}

// Clears the form's message before the first write, so a message seen afterwards belongs to this
// save. The future finishes when the last job is stored or one fails.
QFuture<bool> CustomMetricAddManualInputController::store(QList<Job> jobs)
{
    if (!m_services.database) {
        setErrorMessage(QStringLiteral("Failed to save value: ") + QStringLiteral("No database is open"));
        return QtFuture::makeReadyFuture(false);
    }
    setSaving(true);
    setErrorMessage({});
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    storeNext(std::move(jobs), 0, promise);
    return promise->future();
}

void CustomMetricAddManualInputController::storeNext(QList<Job> jobs, qsizetype next,
                                                     std::shared_ptr<QPromise<bool>> promise)
{
    // Reached after the last job, or at once for an empty list; both count as success.
    if (next >= jobs.size()) {
        setSaving(false);
        promise->addResult(true);
        promise->finish();
        return;
    }
    // A copy, since `jobs` is moved into the callback below.
    const Job job = jobs.at(next);
    QFuture<QString> saved = saveCustomMetricManualInputValue(
        *m_services.database, selectedDateTime(), job.metric.name,
        job.metric.valueType.value_or(QStringLiteral("text")), job.text, job.sessionId);
    whenDone(settle(saved), this,
             [this, jobs = std::move(jobs), next, promise](const Outcome<QString> &outcome) {
                 // Stops the chain here. Values stored by earlier jobs stay in the database: if
                 // the second of three jobs fails, the first is stored and the third is never
                 // started.
                 if (!outcome.ok()) {
                     metricsLog().error(QStringLiteral("Error saving manual input value of ") +
                                            jobs.at(next).metric.name,
                                        outcome.error);
                     setErrorMessage(QStringLiteral("Failed to save value: ") + outcome.error);
                     // The saving flag is cleared before the promise finishes, so whoever waits on
                     // the future finds the form ready for input again.
                     setSaving(false);
                     promise->addResult(false);
                     promise->finish();
                     return;
                 }
                 // The next write starts only after the previous one has ended, which keeps the
                 // selection order.
                 storeNext(jobs, next + 1, promise);
             });
}

void CustomMetricAddManualInputController::setErrorMessage(const QString &message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

void CustomMetricAddManualInputController::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

void CustomMetricAddManualInputController::setFieldError(const QString &name, const QString &error)
{
    // A missing entry reads as an empty string, so clearing a field that has no error emits
    // nothing.
    if (m_fieldErrors.value(name) == error)
        return;
    // Empty errors are removed rather than stored, so the map holds just the fields that have an
    // error.
    if (error.isEmpty())
        m_fieldErrors.remove(name);
    else
        m_fieldErrors.insert(name, error);
    emit fieldErrorsChanged();
}

} // namespace zavoriz

#include "moc_custom_metric_add_manual_input_controller.cpp"
