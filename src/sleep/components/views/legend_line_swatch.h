#pragma once

#include "common_components/theme/theme_fonts.h"

#include <QColor>
#include <QVector>
#include <QWidget>

namespace zavoriz {

// The line of one series in a sleep chart's legend, 18 by 12 pixels, drawn as the chart draws
// it: its colour, width (at most 4), opacity and dashes. UI thread.
class LegendLineSwatch final : public QWidget {
public:
    LegendLineSwatch(const QColor &color, double width, const QVector<qreal> &dashes, double opacity,
                     QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    double m_width = 2.0;
    QVector<qreal> m_dashes;
    double m_opacity = 1.0;
};

// One entry of a sleep chart's legend: the series' line swatch, then its name in that style.
QWidget *legendEntry(const QColor &color, double width, const QVector<qreal> &dashes, double opacity,
                     const QString &name, TextStyle style, QWidget *parent);

} // namespace zavoriz
