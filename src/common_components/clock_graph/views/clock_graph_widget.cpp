/*
 * Shows a clock that grows in, with an optional scrolling legend. The constructor reduces the
 * points to density lines once, builds the legend and starts the animation, whose steps store the
 * progress and repaint the dial's square. Geometry is worked out from the current size on demand:
 * painting asks clockRect, resizing asks legendRect, and both rely on isLegendBeside, so they
 * agree on the arrangement. The painter exists for a single paint and borrows the settings and
 * lines held here.
 */
#include "common_components/clock_graph/views/clock_graph_widget.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/flow_layout.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace zavoriz {

namespace {

// Sets the alpha outright instead of scaling it. The colour is taken by value, so the theme's own
// stays as it was.
QColor faded(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

// A legend entry: a 14 x 14 dot in the item's colour, then "<label> (<mean> avg)", wrapped.
QWidget *legendEntry(const LegendItem &item)
{
    auto *entry = new QWidget;
    auto *row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *dot = new QLabel;
    dot->setObjectName(QStringLiteral("legendDot"));
    // The colour travels as a property because styleLegend reads it back whenever it rebuilds the
    // dot's style sheet.
    dot->setProperty("dotColor", item.color);
    dot->setFixedSize(14, 14);
    // Both values go into one arg call, so a label that itself contains "%2" is not filled in a
    // second time.
    const QString text = QStringLiteral("%1 (%2 avg)").arg(item.label, item.meanTime);
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("legendText"));
    label->setFont(textFont(TextStyle::SmallLabel));
    // Whole, on two lines where the legend is narrower than the text.
    label->setWordWrap(true);
    label->setText(text);
    label->setProperty("fullText", text);
    label->setToolTip(text);
    row->addWidget(dot);
    row->addWidget(label, 1);
    return entry;
}

} // namespace

ClockGraphWidget::ClockGraphWidget(ClockGraphConfiguration settings, std::vector<TimePoint> points,
                                   std::vector<LegendItem> legend, QWidget *parent)
    : QWidget(parent), m_settings(std::move(settings)), m_points(std::move(points)), m_legend(std::move(legend))
{
    setObjectName(QStringLiteral("clockGraphWidget"));
    m_settings.clockColor = isDarkTheme() ? 0xFFFFFFFF : 0xFF000000;
    // Reads the members, since the constructor's parameters have been moved from by now.
    m_lines = clockDensityLines(m_points, m_settings.clockFormat);

    // Without legend items the panel stays null, and the other methods test for that.
    if (!m_legend.empty()) {
        m_legendPanel = new QScrollArea(this);
        m_legendPanel->setObjectName(QStringLiteral("clockLegend"));
        m_legendPanel->setWidgetResizable(true);
        m_legendPanel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *entries = new QWidget;
        entries->setStyleSheet(QStringLiteral("background: transparent;"));
        // A flow: entries side by side while they fit, 4 apart and 4 between lines.
        auto *flow = new FlowLayout(entries, 4, 4);
        flow->setContentsMargins(8, 8, 8, 8);
        for (const LegendItem &item : m_legend)
            flow->addWidget(legendEntry(item));
        m_legendPanel->setWidget(entries);
        // Must follow setWidget: styleLegend finds the dots and texts as descendants of the panel.
        styleLegend();
    }

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(1000);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toDouble();
        // Only the dial's square changes with the progress, so the legend is left out of the
        // repaint.
        update(clockRect());
    });
    m_animation->start();
}

// At 400 x 300 the legend goes beside the clock (400 > 360), at 350 x 300 below it.
bool ClockGraphWidget::isLegendBeside() const { return width() > height() + 60; }

// The square is centred in its cell: the left half when the legend is beside, else the upper three
// quarters if there is a legend, or the full height without one. QRect::center() rounds down,
// hence the + 1: a cell 400 wide with a side of 280 has centre 199 and left edge 60, which leaves
// 60 on both sides.
QRect ClockGraphWidget::clockRect() const
{
    const int side = int(std::min(0.7 * height(), 300.0));
    const QRect cell = isLegendBeside() ? QRect(0, 0, width() / 2, height()) : QRect(0, 0, width(), m_legendPanel ? height() * 3 / 4 : height());
    return QRect(cell.center().x() - side / 2 + 1, cell.center().y() - side / 2 + 1, side, side);
}

QRect ClockGraphWidget::legendRect() const
{
    if (!m_legendPanel)
        return {};
    // Subtracting the half keeps the odd pixel: a width of 801 gives a left edge of 416 and a
    // width of 385, ending exactly at 801.
    if (isLegendBeside())
        return QRect(width() / 2 + 16, 0, width() - width() / 2 - 16, height());
    // The same boundary as the cell in clockRect; change both together or clock and legend
    // overlap.
    const int top = height() * 3 / 4;
    return QRect(0, top, width(), height() - top);
}

QStringList ClockGraphWidget::legendTexts() const
{
    QStringList texts;
    if (m_legendPanel)
        for (const QLabel *label : m_legendPanel->findChildren<QLabel *>(QStringLiteral("legendText")))
            texts << label->property("fullText").toString();
    return texts;
}

void ClockGraphWidget::finishAnimation()
{
    // Stopping does not jump to the end value, so the progress is set by hand.
    m_animation->stop();
    m_progress = 1.0;
    update();
}

void ClockGraphWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

// Only the legend holds theme colours in style sheets; the dial picks its colour at each paint, so
// a repaint is enough for it.
void ClockGraphWidget::refreshKitStyle()
{
    styleLegend();
    update();
}

void ClockGraphWidget::styleLegend()
{
    if (!m_legendPanel)
        return;
    const ThemeColors &t = currentTheme();
    // The selector names the panel, so its border and background do not spread to the entries
    // inside. The outline is written with its alpha, which the plain name() would drop.
    m_legendPanel->setStyleSheet(
        QStringLiteral(
            "QScrollArea#clockLegend { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(t.surface.name(), faded(t.outline, 0.2).name(QColor::HexArgb)));
    // A radius of 7 on the 14 x 14 label makes the dot round.
    for (QLabel *dot : m_legendPanel->findChildren<QLabel *>(QStringLiteral("legendDot")))
        dot->setStyleSheet(QStringLiteral("background: %1; border: 0.5px solid %2; border-radius: 7px;")
                               .arg(dot->property("dotColor").value<QColor>().name(QColor::HexArgb),
                                    faded(t.outline, 0.3).name(QColor::HexArgb)));
    for (QLabel *label : m_legendPanel->findChildren<QLabel *>(QStringLiteral("legendText")))
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(t.onSurface.name()));
}

void ClockGraphWidget::placeChildren()
{
    if (m_legendPanel)
        m_legendPanel->setGeometry(legendRect());
}

void ClockGraphWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The dial follows the theme shown now (the theme may change while the clock is shown).
    m_settings.clockColor = isDarkTheme() ? 0xFFFFFFFF : 0xFF000000;
    const QRect clock = clockRect();
    // Filled before the translation, because the rectangle is in widget coordinates. After it the
    // painter can treat the square's corner as its origin.
    p.fillRect(clock, QColor::fromRgba(m_settings.backgroundColor));
    p.translate(clock.topLeft());
    ClockGraphPainter(m_settings, m_lines, m_progress).paint(p, clock.size());
}

}  // namespace zavoriz

#include "moc_clock_graph_widget.cpp"
