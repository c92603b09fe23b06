#pragma once

#include "core/zavoriz_filter.h"
#include "core/custom_metric.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <QPromise>

#include <memory>
#include <optional>

namespace zavoriz {

class AbstractCustomMetricRepository;

// The name as labels of the entry form and the value lists show it: every "custom." taken out.
// The editor takes off only the leading one, so what it stores again is the same name.
QString customMetricShortName(const QString &name);

// The editor form's two homes: the custom-metric dialog, where a script metric is shown read-only
// with its type, and the metrics settings page, whose form offers no script type and hides the
// buttons of a script metric.
enum class CustomMetricEditorVariant { Dialog, SettingsPage };

// The state of the custom-metric editor: name, type, value type, expression and filters of the
// metric being added or edited, the error under the name, and storing the result. Names are
// unique: a new or renamed metric taking a stored name is refused. Owned by its form; UI thread.
class CustomMetricEditorController final : public QObject {
    Q_OBJECT
public:
    CustomMetricEditorController(AbstractCustomMetricRepository *repository, std::optional<CustomMetric> metric,
                                 CustomMetricEditorVariant variant, QObject *parent = nullptr);

    const std::optional<CustomMetric> &metric() const { return m_metric; }
    CustomMetricEditorVariant variant() const { return m_variant; }
    bool isEditing() const { return m_metric.has_value(); }
    // "Add Custom Metric"; the settings page says "Edit Custom Metric" while editing.
    QString title() const;
    const QString &name() const { return m_name; }
    const QString &expression() const { return m_expression; }
    const ZavorizFilters &filters() const { return m_filters; }
    CustomMetricType type() const { return m_type; }
    const QString &valueType() const { return m_valueType; }
    const QString &errorText() const { return m_errorText; }
    // The state's type or the edited metric's type is script: the metric cannot be changed here.
    bool isScriptType() const;
    // The types the type selection offers, in their order.
    QList<CustomMetricType> offeredTypes() const;
    bool isSaving() const { return m_saving; }

    // Keeps the text without its white space and clears the error; gives the kept name.
    QString setName(const QString &text);
    void setExpression(const QString &expression);
    void setFilters(const ZavorizFilters &filters);
    // Ignored while the metric is of type script, and for types the form does not offer.
    void setType(CustomMetricType type);
    void setValueType(const QString &valueType);

    // The metric the form would store now.
    CustomMetric buildMetric() const;
    // Checks and stores the metric: appended when adding, replacing the edited one when editing.
    // Ends true once stored (and `saved` was emitted), false with errorText() set.
    QFuture<bool> save();

signals:
    void nameChanged();
    void expressionChanged();
    void filtersChanged();
    void typeChanged();
    void valueTypeChanged();
    void errorTextChanged();
    void savingChanged();
    void saved(const CustomMetric &metric);

private:
    void setErrorText(const QString &error);
    void setSaving(bool saving);
    QFuture<bool> fail(const QString &error);
    void store(const CustomMetric &metric, std::shared_ptr<QPromise<bool>> promise);

    AbstractCustomMetricRepository *m_repository;
    std::optional<CustomMetric> m_metric;
    CustomMetricEditorVariant m_variant;
    QString m_name;
    QString m_expression;
    ZavorizFilters m_filters;
    CustomMetricType m_type = CustomMetricType::Calculation;
    QString m_valueType = QStringLiteral("number");
    QString m_errorText;
    bool m_saving = false;
};

} // namespace zavoriz
