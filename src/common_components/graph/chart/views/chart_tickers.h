#pragma once

#include "common_components/date_format_helper.h"
#include "common_components/graph/chart/chart_spec.h"

#include <qcustomplot.h>

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>
#include <vector>

namespace zavoriz {

namespace chart_view_internal {

// Ticks on local calendar boundaries, labelled with a date pattern or a formatter.
class KitDateTicker final : public QCPAxisTicker {
public:
    // The span the data takes on the axis when the axis shows more (the room of a plot offset);
    // none when the whole range is the data's.
    using DataRange = std::function<std::optional<QCPRange>()>;

    KitDateTicker(QCPAxis *axis, ChartAxis config, DataRange dataRange = {});

    void generate(const QCPRange &range, const QLocale &, QChar, int, QVector<double> &ticks,
                  QVector<double> *subTicks, QVector<QString> *tickLabels) override;

private:
    QString label(double ms) const;

    QCPAxis *m_axis;
    ChartAxis m_config;
    DataRange m_dataRange;
    DateFormatter m_formatter;
};

// Nice numeric steps, labelled by the axis' formatter: never more labels than fit the axis,
// and, where the axis names its steps, only those (whole seconds on a clock axis).
class KitNumberTicker final : public QCPAxisTicker {
public:
    KitNumberTicker(QCPAxis *axis, std::function<QString(double)> formatter, std::vector<double> steps);

    void generate(const QCPRange &range, const QLocale &locale, QChar formatChar, int precision,
                  QVector<double> &ticks, QVector<double> *subTicks, QVector<QString> *tickLabels) override;

protected:
    int getSubTickCount(double) override { return 0; }
    double getTickStep(const QCPRange &range) override;
    QString getTickLabel(double tick, const QLocale &locale, QChar formatChar, int precision) override;

private:
    QCPAxis *m_axis;
    std::function<QString(double)> m_formatter;
    std::vector<double> m_steps;
};

// One tick per category index, labelled with the category's text.
class KitCategoryTicker final : public QCPAxisTicker {
public:
    // `thinOut`: skip names where they would overlap; a heatmap names every row and column.
    KitCategoryTicker(QCPAxis *axis, QStringList categories, bool thinOut = true)
        : m_axis(axis), m_categories(std::move(categories)), m_thinOut(thinOut)
    {
    }

    void generate(const QCPRange &range, const QLocale &, QChar, int, QVector<double> &ticks,
                  QVector<double> *subTicks, QVector<QString> *tickLabels) override;

private:
    QCPAxis *m_axis;
    QStringList m_categories;
    bool m_thinOut = true;
};

} // namespace chart_view_internal

} // namespace zavoriz
