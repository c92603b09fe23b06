#include "common_components/views/zavoriz_icon.h"

#include "app/theme/theme_colors.h"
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
    const char *type;
    const char *icon;
    quint32 colour;   // shade 600
};

constexpr Sport kSports[] = {
    {"swim", "pool", 0xFF00ACC1},                 // cyan
    {"bike", "directions_bike", 0xFF1E88E5},      // blue
    {"run", "directions_run", 0xFFE53935},        // red
    {"xTrain", "sports_gymnastics", 0xFF8E24AA},  // purple
    {"mtb", "terrain", 0xFF6D4C41},               // brown
    {"strength", "fitness_center", 0xFFFB8C00},   // orange
    {"xcSki", "downhill_skiing", 0xFF039BE5},     // light blue
    {"rowing", "pool", 0xFF00897B},               // teal, the swim glyph
    {"walk", "directions_walk", 0xFF43A047},      // green
    {"other", "sports", 0xFF757575},              // grey
};

const Sport &sportFor(const QString &type)
{
    for (const Sport &s : kSports) {
        if (type == QLatin1String(s.type))
            return s;
    }
    return kSports[std::size(kSports) - 1];
}

}  // namespace

SportTypeIcon::SportTypeIcon(const QString &workoutType, int size, QWidget *parent)
    : ZavorizIcon(glyphFor(workoutType), size, getDefaultColor(workoutType), parent)
{
}

QColor SportTypeIcon::getDefaultColor(const QString &workoutType)
{
    return QColor::fromRgba(sportFor(workoutType).colour);
}

QChar SportTypeIcon::glyphFor(const QString &workoutType)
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
    if (m_mobile && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        ZavorizDialog::alert(this, QStringLiteral("Help"), m_helpText,
                             {ZavorizDialogAction{QStringLiteral("Close"), std::nullopt, ZavorizDialogActionStyle::Cancel}});
    QWidget::mouseReleaseEvent(event);
}

void ZavorizHelpIcon::showEvent(QShowEvent *event)
{
    watchWindowSize(this);
    refreshKitStyle();
    QWidget::showEvent(event);
}

}  // namespace zavoriz
