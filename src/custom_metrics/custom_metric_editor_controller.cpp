/*
 * Keeps the fields of a custom-metric form and turns them into a metric that is added to the
 * repository or replaces the edited one. The form works on the name without its "custom." prefix;
 * building the metric puts the prefix back. A save passes through local checks, a fresh read of
 * the stored metrics to find a name clash, and then the write, with the saving flag set from the
 * read until the outcome is known. Scripts can be shown but not saved.
 */
#include "custom_metrics/custom_metric_editor_controller.h"

#include "core/abstract_custom_metric_repository.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/when_done.h"

#include <QPromise>

#include <algorithm>
#include <memory>

namespace zavoriz {

namespace {

const QString kPrefix = QStringLiteral("custom.");

// Writes the cause to the log only; the form's state is untouched, and callers set a general
// message for the user separately.
void failSave(const QString &error)
{
    getLogger(QStringLiteral("CustomMetrics")).error(QStringLiteral("Error saving metric: ") + error);
}

} // namespace

QString customMetricShortName(const QString &name)
{
    QString shortName = name;
    return shortName.remove(kPrefix);
}

CustomMetricEditorController::CustomMetricEditorController(AbstractCustomMetricRepository *repository,
                                                           std::optional<CustomMetric> metric,
                                                           CustomMetricEditorVariant variant, QObject *parent)
    : QObject(parent), m_repository(repository), m_metric(std::move(metric)), m_variant(variant)
{
    // A new metric keeps the defaults from the class: an empty name, type Calculation and value
    // type "number".
    if (!m_metric)
        return;
    // Only the stored prefix comes off: a "custom." further on is part of the name the user
    // gave, and saving the form unchanged must store the same name again.
    m_name = m_metric->name.startsWith(kPrefix) ? m_metric->name.mid(kPrefix.size()) : m_metric->name;
    m_expression = m_metric->expression;
    m_filters = m_metric->filters;
    m_type = m_metric->type;
    m_valueType = m_metric->valueType.value_or(QStringLiteral("number"));
}

QString CustomMetricEditorController::title() const
{
    if (m_variant == CustomMetricEditorVariant::SettingsPage && isEditing())
        return QStringLiteral("Edit Custom Metric");
    return QStringLiteral("Add Custom Metric");
}

bool CustomMetricEditorController::isScriptType() const
{
    // Looks at the edited metric as well as the current type, so an existing script stays locked
    // whatever m_type holds.
    return m_type == CustomMetricType::Script || (m_metric && m_metric->type == CustomMetricType::Script);
}

QList<CustomMetricType> CustomMetricEditorController::offeredTypes() const
{
    if (m_variant == CustomMetricEditorVariant::SettingsPage)
        return {CustomMetricType::Calculation, CustomMetricType::ManualInput};
    return {CustomMetricType::Calculation, CustomMetricType::ManualInput, CustomMetricType::Script};
}

// " my load " is kept as "myload". If typing added nothing but a space, the kept name is unchanged
// and nameChanged is not emitted, so the field has to take its corrected text from the return
// value.
QString CustomMetricEditorController::setName(const QString &text)
{
    QString name = text;
    name.removeIf([](QChar c) { return c.isSpace(); });
    if (m_name != name) {
        m_name = name;
        emit nameChanged();
    }
    // Runs even when the name is unchanged: each edit withdraws the last error.
    setErrorText({});
    return name;
}

void CustomMetricEditorController::setExpression(const QString &expression)
{
    if (m_expression != expression) {
        m_expression = expression;
        emit expressionChanged();
    }
    setErrorText({});
}

// Makes no comparison, so filtersChanged is emitted on every call, even for equal filters.
void CustomMetricEditorController::setFilters(const ZavorizFilters &filters)
{
    m_filters = filters;
    emit filtersChanged();
}

void CustomMetricEditorController::setType(CustomMetricType type)
{
    if (isScriptType() || !offeredTypes().contains(type) || m_type == type)
        return;
    m_type = type;
    emit typeChanged();
}

void CustomMetricEditorController::setValueType(const QString &valueType)
{
    if (m_valueType == valueType)
        return;
    m_valueType = valueType;
    emit valueTypeChanged();
}

CustomMetric CustomMetricEditorController::buildMetric() const
{
    CustomMetric metric;
    metric.name = kPrefix + m_name;
    // Expression and filters go into calculations only. The form keeps both when another type is
    // chosen, so switching back to Calculation before saving brings them back.
    if (m_type == CustomMetricType::Calculation) {
        metric.expression = m_expression;
        metric.filters = m_filters;
    }
    metric.type = m_type;
    metric.valueType = m_valueType;
    return metric;
}

QFuture<bool> CustomMetricEditorController::save()
{
    // A second call during a running save ends false without touching errorText(), which belongs
    // to the first save.
    if (m_saving)
        return QtFuture::makeReadyFuture(false);
    if (isScriptType())
        return fail(QStringLiteral("Script type metrics cannot be modified"));
    if (m_name.isEmpty())
        return fail(QStringLiteral("Name cannot be empty"));
    if (!m_repository) {
        failSave(QStringLiteral("no custom-metric store"));
        return fail(QStringLiteral("Failed to save metric"));
    }
    // The metric is fixed here, before the asynchronous read; edits made to the form while the
    // save runs do not reach the store.
    const CustomMetric metric = buildMetric();
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    setSaving(true);
    whenDone(m_repository->loadCustomMetrics(), this, [this, metric, promise](const CustomMetricsLoad &load) {
        // A failed read must not pass for an empty list, or the name check would find no clash and
        // let a duplicate through.
        if (!load.ok()) {
            failSave(load.error);
            setErrorText(QStringLiteral("Failed to save metric"));
            setSaving(false);
            promise->addResult(false);
            promise->finish();
            return;
        }
        // Editing "custom.load" without renaming finds its own name in the list, so `taken` is
        // true but `renamed` is false and the save goes on. Adding a metric always counts as
        // renamed. Full names are compared, prefix included.
        const bool renamed = !m_metric || m_metric->name != metric.name;
        const bool taken = std::any_of(load.metrics.begin(), load.metrics.end(),
                                       [&metric](const CustomMetric &stored) { return stored.name == metric.name; });
        if (renamed && taken) {
            setErrorText(QStringLiteral("A metric with this name already exists"));
            setSaving(false);
            promise->addResult(false);
            promise->finish();
            return;
        }
        store(metric, promise);
    });
    return promise->future();
}

void CustomMetricEditorController::store(const CustomMetric &metric, std::shared_ptr<QPromise<bool>> promise)
{
    // An update hands over the old metric beside the new one, since the name itself may have
    // changed.
    QFuture<CustomMetricStoreResult> stored =
        m_metric ? m_repository->updateCustomMetric(*m_metric, metric) : m_repository->saveCustomMetric(metric);
    whenDone(stored, this, [this, metric, promise](const CustomMetricStoreResult &result) {
        // Ends the saving state that save() began, for success and failure alike, before the
        // future finishes.
        setSaving(false);
        if (!result.ok()) {
            failSave(result.error);
            setErrorText(QStringLiteral("Failed to save metric"));
            promise->addResult(false);
            promise->finish();
            return;
        }
        promise->addResult(true);
        promise->finish();
        // Emitted last, after the promise has finished, with the callback's own copy of the
        // metric; nothing after it touches the controller.
        emit saved(metric);
    });
}

void CustomMetricEditorController::setErrorText(const QString &error)
{
    if (m_errorText == error)
        return;
    m_errorText = error;
    emit errorTextChanged();
}

void CustomMetricEditorController::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

// For refusals before the saving flag is set. Later failures have to clear that flag and finish
// the promise themselves.
QFuture<bool> CustomMetricEditorController::fail(const QString &error)
{
    setErrorText(error);
    return QtFuture::makeReadyFuture(false);
}

} // namespace zavoriz

#include "moc_custom_metric_editor_controller.cpp"
