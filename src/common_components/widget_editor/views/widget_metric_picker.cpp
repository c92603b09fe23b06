#include "common_components/widget_editor/views/widget_metric_picker.h"

#include "common_components/views/zavoriz_dropdown_button.h"
#include "core/queryable_metrics_provider.h"

#include <QPainter>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

const std::vector<ZavorizQuerableMetric> *catalogueMetrics(const QueryableMetricsProvider *catalogue)
{
    if (!catalogue || !catalogue->isInitialized())
        return nullptr;
    return catalogue->availableMetrics().empty() ? &catalogue->allMetrics() : &catalogue->availableMetrics();
}

} // namespace

std::optional<QString> findMetricByVariable(const QueryableMetricsProvider *catalogue, const QString &variable)
{
    if (const std::vector<ZavorizQuerableMetric> *metrics = catalogueMetrics(catalogue))
        for (const ZavorizQuerableMetric &m : *metrics)
            if (m.variable == variable)
                return m.variable;
    return std::nullopt;
}

WidgetMetricPicker::WidgetMetricPicker(QueryableMetricsProvider *catalogue, const std::optional<QString> &selected,
                                       std::function<void(const QString &)> onPicked, QWidget *parent)
    : QWidget(parent)
{
    ZavorizDropdownButton::Options options;
    if (const std::vector<ZavorizQuerableMetric> *metrics = catalogueMetrics(catalogue))
        for (const ZavorizQuerableMetric &m : *metrics)
            options.items << QVariant(m.variable);
    if (selected && !selected->isEmpty())
        if (const std::optional<QString> found = findMetricByVariable(catalogue, *selected))
            options.value = QVariant(*found);
    options.label = QStringLiteral("Metric");
    options.placeholder = QStringLiteral("Select a metric");
    options.onChanged = [onPicked = std::move(onPicked)](const QVariant &item) {
        if (onPicked && !item.toString().isEmpty())
            onPicked(item.toString());
    };
    options.width = 260;
    m_dropdown = new ZavorizDropdownButton(std::move(options));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->addWidget(m_dropdown);
}

std::optional<QString> WidgetMetricPicker::selection() const
{
    if (!m_dropdown->value())
        return std::nullopt;
    return m_dropdown->value()->toString();
}

void WidgetMetricPicker::setErrorFrame(bool error, const QColor &red)
{
    m_error = error;
    m_red = red;
    update();
}

void WidgetMetricPicker::paintEvent(QPaintEvent *)
{
    if (!m_error)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_red, 2));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

}  // namespace zavoriz

#include "moc_widget_metric_picker.cpp"
