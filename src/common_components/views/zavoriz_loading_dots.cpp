/*
 * Draws three dots that hop one after another. A single endless animation writes the milliseconds
 * into the cycle to m_elapsed, and paintEvent() asks dotLift() for each dot's height at that
 * moment, so the dots share one clock and cannot drift apart.
 */
#include "common_components/views/zavoriz_loading_dots.h"

#include <QPainter>
#include <QVariantAnimation>

namespace zavoriz {

namespace {

constexpr int riseMs = 200;
constexpr double riseHeight = 10.0;
constexpr double radius = 4.0;
constexpr double gap = 2.5;
const QColor cyanAccent(0x18, 0xFF, 0xFF);

} // namespace

ZavorizLoadingDots::ZavorizLoadingDots(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ZavorizLoadingDots"));
    setFixedSize(sizeHint());
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0);
    m_animation->setEndValue(cycleMs);
    m_animation->setDuration(cycleMs);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_elapsed = v.toInt();
        update();
    });
    m_animation->start();
}

double ZavorizLoadingDots::dotLift(int index, int elapsedMs)
{
    // The double modulo also brings a negative time into 0..799. Each dot lags the one before by
    // one rise: at 300 ms dot 1 has t = 100 and is lifted 5 pixels, and at 500 ms it is back at 5
    // on its way down.
    const int t = ((elapsedMs % cycleMs) + cycleMs) % cycleMs - index * riseMs;
    if (t < 0 || t >= 2 * riseMs)
        return 0.0;
    return t < riseMs ? riseHeight * t / riseMs : riseHeight * (2 * riseMs - t) / riseMs;
}

void ZavorizLoadingDots::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(cyanAccent);
    const double cell = 2 * (radius + gap);
    const double left = (width() - 3 * cell) / 2 + gap + radius;
    // Half the rise below the middle, so the jump is centred: in the 40 x 32 box the dots rest at
    // y = 21, peak at 11, and stand at x = 7, 20 and 33.
    const double baseline = height() / 2.0 + riseHeight / 2;
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(left + i * cell, baseline - dotLift(i, m_elapsed)), radius, radius);
}

} // namespace zavoriz

#include "moc_zavoriz_loading_dots.cpp"
