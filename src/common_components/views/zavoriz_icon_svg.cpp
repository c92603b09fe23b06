/*
 * Draws two built-in SVG pictures in a colour that fits the theme, and offers a pulsing and a
 * spinning form of them. The base class paints from three protected values: opacity, rotation and
 * scale. The animated classes never paint themselves; their animations write those values and ask
 * for an update. The picture text holds a colour placeholder that is filled in at each paint, so a
 * theme switch needs only a repaint.
 */
#include "common_components/views/zavoriz_icon_svg.h"

#include "common_components/theme/theme_colors.h"

#include <QEasingCurve>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>
#include <QVariantAnimation>

namespace zavoriz {

namespace {

// The pictures, drawn here so the application carries no binary assets. %1 is the stroke.
const char *bikeSvg()
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64" fill="none" stroke="%1" stroke-width="3.2" stroke-linecap="round" stroke-linejoin="round">
<circle cx="15" cy="42" r="11"/><circle cx="49" cy="42" r="11"/>
<path d="M15 42 L25 24 L41 24 L49 42"/><path d="M25 24 L33 42 L41 24"/><path d="M33 42 L15 42"/>
<path d="M22 17 L30 17"/><path d="M26 17 L25 24"/><path d="M41 24 L39 15 L45 15"/></svg>)";
}

const char *assistantSvg()
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64" fill="%1">
<path d="M32 4 C34 20 44 30 60 32 C44 34 34 44 32 60 C30 44 20 34 4 32 C20 30 30 20 32 4 Z"/>
<path d="M52 4 C52.8 9 55 11.2 60 12 C55 12.8 52.8 15 52 20 C51.2 15 49 12.8 44 12 C49 11.2 51.2 9 52 4 Z"/></svg>)";
}

}  // namespace

ZavorizIconSvg::ZavorizIconSvg(ZavorizSvgVariant variant, std::optional<QColor> tint, QWidget *parent)
    : QWidget(parent), m_variant(variant), m_tint(tint)
{
}

// Yields a name only; paintEvent() draws the embedded text and opens no file.
QString ZavorizIconSvg::assetName() const
{
    const bool dark = currentTheme().dark;
    if (m_variant == ZavorizSvgVariant::Bike)
        return dark ? QStringLiteral("resources/icons/zavoriz_bike.svg") : QStringLiteral("resources/icons/zavoriz_bike_black.svg");
    return dark ? QStringLiteral("resources/icons/ai_assistant_white.svg") : QStringLiteral("resources/icons/ai_assistant.svg");
}

QColor ZavorizIconSvg::tintColor() const
{
    // The bike ignores a tint even when one was given; its black or white is chosen in
    // paintEvent().
    if (m_variant == ZavorizSvgVariant::Bike)
        return QColor();
    if (m_tint)
        return *m_tint;
    return currentTheme().dark ? QColor(0xFE, 0xCA, 0xCA) : QColor(0xC2, 0x18, 0x5B);
}

void ZavorizIconSvg::paintEvent(QPaintEvent *)
{
    const bool dark = currentTheme().dark;
    // name() gives #rrggbb without alpha, so a translucent tint is drawn opaque; transparency
    // comes from m_opacity.
    const QString colour = m_variant == ZavorizSvgVariant::Bike ? (dark ? QStringLiteral("#ffffff") : QStringLiteral("#000000"))
                                                                : tintColor().name();
    const QByteArray svg = QString::fromLatin1(m_variant == ZavorizSvgVariant::Bike ? bikeSvg() : assistantSvg()).arg(colour).toUtf8();
    QSvgRenderer renderer(svg);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(std::clamp(m_opacity, 0.0, 1.0));
    const qreal side = std::min(width(), height());
    // The origin moves to the centre first, so that rotation and scaling act about the middle of
    // the picture. In a 48 x 48 widget the target runs from -24 to 24, and at scale 0.8 the
    // picture is 38.4 pixels wide.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(m_rotation * 360.0);
    p.scale(m_scale, m_scale);
    renderer.render(&p, QRectF(-side / 2, -side / 2, side, side));
}

ZavorizIconSvgAnimated::ZavorizIconSvgAnimated(ZavorizSvgVariant variant, std::optional<QColor> tint, QWidget *parent)
    : ZavorizIconSvg(variant, tint, parent), m_animation(new QVariantAnimation(this))
{
    // 600 ms up, 600 ms down, each way eased in and out: the pulse lingers at both ends. It
    // starts invisible.
    m_opacity = 0.0;
    m_animation->setDuration(1200);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    // A loop count of -1 repeats until the widget, which owns the animation, is destroyed.
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // Built on first use and then shared by all instances, since the value handler runs at
        // every animation step.
        static const QEasingCurve easeInOut = [] {
            QEasingCurve curve(QEasingCurve::BezierSpline);
            curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
            return curve;
        }();
        const double t = v.toDouble();
        // Folds the linear progress into a rise and a fall before easing: t = 0.25 and t = 0.75
        // both give 0.5, and t = 0.5 gives the peak of 1. Both ends give 0, so the loop restarts
        // without a jump.
        m_opacity = easeInOut.valueForProgress(t <= 0.5 ? 2 * t : 2 - 2 * t);
        update();
    });
    m_animation->start();
}

ZavorizIconSvgBouncySpinAnimated::ZavorizIconSvgBouncySpinAnimated(ZavorizSvgVariant variant, QWidget *parent)
    : ZavorizIconSvg(variant, std::nullopt, parent), m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(2000);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    // Matches the bounce curve's value at t = 0, so a paint before the first animation step
    // already has the right size.
    m_scale = 0.8;
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const double t = v.toDouble();
        // The elastic curve overshoots 1 and settles there. One full turn looks the same as none,
        // so restarting at 0 shows no jump in the angle.
        m_rotation = QEasingCurve(QEasingCurve::OutElastic).valueForProgress(t);
        // Ends at 1.2 and stays there through the pause; the next cycle begins again at 0.8.
        m_scale = 0.8 + 0.4 * QEasingCurve(QEasingCurve::OutBounce).valueForProgress(t);
        update();
    });
    // The timer is a child: removing the view ends the cycle.
    connect(m_animation, &QVariantAnimation::finished, this, [this] { QTimer::singleShot(200, this, [this] { runCycle(); }); });
    runCycle();
}

// Plays one pass from the start. The default loop count of 1 lets finished fire after each pass,
// which schedules the next call, so a whole cycle takes 2.2 s.
void ZavorizIconSvgBouncySpinAnimated::runCycle()
{
    m_animation->stop();
    m_animation->setCurrentTime(0);
    m_animation->start();
}

}  // namespace zavoriz

#include "moc_zavoriz_icon_svg.cpp"
