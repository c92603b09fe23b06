/*
 * Paints single glyphs as small widgets of fixed size: a plain icon, a sport icon and a help icon.
 * The sport icon looks up its glyph and colour in one table and hands both to the plain icon, so
 * it needs no painting of its own. The help icon keeps one flag, recomputed in refreshKitStyle(),
 * and its size, tooltip, cursor, painting and click handling follow that flag.
 */
#include "common_components/views/zavoriz_icon.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_dialog.h"

#include <QMouseEvent>
#include <QPainter>

namespace zavoriz {

ZavorizIcon::ZavorizIcon(QChar glyph, int size, std::optional<QColor> color, QWidget *parent)
    : QWidget(parent), m_glyph(glyph), m_size(size), m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor ZavorizIcon::color() const
{
    // Resolved at each call, so an icon without a colour of its own follows a theme switch with no
    // more than a repaint.
    return m_color.value_or(currentTheme().onSurface);
}

void ZavorizIcon::setGlyph(QChar glyph)
{
    m_glyph = glyph;
    update();
}

void ZavorizIcon::setIconSize(int size)
{
    m_size = size;
    // The size hint is m_size and the policy is Fixed, so the layout has to be told; otherwise the
    // new glyph would be drawn in the old cell.
    updateGeometry();
    update();
}

void ZavorizIcon::setColor(std::optional<QColor> color)
{
    m_color = color;
    update();
}

void ZavorizIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawIconGlyph(p, rect(), m_glyph, color(), m_size);
}

namespace {

struct Sport {
    const char *icon;
    quint32 colour;   // shade 600
};

// By WorkoutType, in its declared order.
constexpr Sport kSports[] = {
    {"pool", 0xFF00ACC1},                 // swim: cyan
    {"directions_bike", 0xFF1E88E5},      // bike: blue
    {"directions_run", 0xFFE53935},       // run: red
    {"sports_gymnastics", 0xFF8E24AA},    // xTrain: purple
    {"terrain", 0xFF6D4C41},              // mtb: brown
    {"fitness_center", 0xFFFB8C00},       // strength: orange
    {"downhill_skiing", 0xFF039BE5},      // xcSki: light blue
    {"pool", 0xFF00897B},                 // rowing: teal, the swim glyph
    {"directions_walk", 0xFF43A047},      // walk: green
    {"sports", 0xFF757575},               // other: grey
};
// This catches a missing or extra row but not a changed order: if the enum is reordered, the rows
// must be moved with it.
static_assert(std::size(kSports) == allWorkoutTypes.size());

const Sport &sportFor(WorkoutType type)
{
    // The enum value is the row index and is not range-checked, so it must be a declared type.
    return kSports[size_t(type)];
}

}  // namespace

SportTypeIcon::SportTypeIcon(WorkoutType workoutType, int size, QWidget *parent)
    : ZavorizIcon(glyphFor(workoutType), size, getDefaultColor(workoutType), parent)
{
}

QColor SportTypeIcon::getDefaultColor(WorkoutType workoutType)
{
    // fromRgba() reads the top byte as alpha, which is why each table entry begins with FF.
    return QColor::fromRgba(sportFor(workoutType).colour);
}

QChar SportTypeIcon::glyphFor(WorkoutType workoutType)
{
    return materialIcon(QString::fromLatin1(sportFor(workoutType).icon));
}

ZavorizHelpIcon::ZavorizHelpIcon(const QString &helpText, QWidget *parent) : QWidget(parent), m_helpText(helpText)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refreshKitStyle();
}

QSize ZavorizHelpIcon::sizeHint() const
{
    const int size = m_mobile ? 24 : 16;
    // The 8 is a gap left of the glyph: 24 x 16 on desktop, 32 x 24 in mobile mode. paintEvent()
    // starts the glyph at the same offset.
    return QSize(8 + size, size);
}

void ZavorizHelpIcon::refreshKitStyle()
{
    m_mobile = isMobileSize(this);
    setToolTip(m_mobile ? QString() : m_helpText);
    setCursor(m_mobile ? Qt::PointingHandCursor : Qt::ArrowCursor);
    updateGeometry();
    update();
}

void ZavorizHelpIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int size = m_mobile ? 24 : 16;
    drawIconGlyph(p, QRectF(8, (height() - size) / 2.0, size, size), materialIcon(u"help_outline"),
                  currentTheme().onSurface, size);
}

void ZavorizHelpIcon::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must land inside the widget, so dragging off it before letting go opens nothing.
    if (m_mobile && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        ZavorizDialog::alert(this, QStringLiteral("Help"), m_helpText,
                             {ZavorizDialogAction{QStringLiteral("Close"), std::nullopt, ZavorizDialogActionStyle::Cancel}});
    QWidget::mouseReleaseEvent(event);
}

void ZavorizHelpIcon::showEvent(QShowEvent *event)
{
    watchWindowSize(this);
    // The mode found in the constructor may predate the widget's place in its final window, so it
    // is worked out again here.
    refreshKitStyle();
    QWidget::showEvent(event);
}

}  // namespace zavoriz

#include "moc_zavoriz_icon.cpp"
