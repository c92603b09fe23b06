#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace zavoriz {

class QueryableMetricsProvider;
class ZavorizDropdownButton;

// The metric choice of the widget editors: a dropdown labelled "Metric" over the catalogue of
// queryable metrics (those with data, or all of them when none has data), each shown by its
// variable string. Its selection is the catalogue entry of `selected`, none when the catalogue
// has not finished loading or does not list it. UI thread.
class WidgetMetricPicker final : public QWidget {
    Q_OBJECT
public:
    WidgetMetricPicker(QueryableMetricsProvider *catalogue, const std::optional<QString> &selected,
                       std::function<void(const QString &variable)> onPicked, QWidget *parent = nullptr);

    // The selected catalogue entry's variable, none without one.
    std::optional<QString> selection() const;
    ZavorizDropdownButton *dropdown() const { return m_dropdown; }
    // Draws the red frame of a setting that failed validation (width 2), else a grey one.
    void setErrorFrame(bool error, const QColor &red);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ZavorizDropdownButton *m_dropdown = nullptr;
    bool m_error = false;
    QColor m_red;
};

// The catalogue entry of `variable` (the first equal one among the metrics with data, or all
// metrics when none has data); none when the catalogue is absent or not yet loaded.
std::optional<QString> findMetricByVariable(const QueryableMetricsProvider *catalogue, const QString &variable);

}  // namespace zavoriz
