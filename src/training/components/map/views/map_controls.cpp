/*
 * Builds the widgets laid over a map: zoom and full-screen buttons, drop-downs for tile style and
 * intensity source, and a notice for sessions without positions, all on the same dark translucent
 * panel. The widgets know nothing of the map: clicks and choices go out through the callbacks
 * given at construction, and setSelected brings a choice made elsewhere back in. A separate placer
 * sizes the control strip to the room available and masks it to its children, repeating this
 * whenever the strip's layout asks.
 */
#include "training/components/map/views/map_controls.h"

#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_dropdown_button.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zavoriz {

namespace {

// The icon is a text character, so it shows properly only with the icon font set beside it. The
// parent owns the button.
QToolButton *mapIconButton(const char *icon, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(QString(materialIcon(icon)));
    button->setFont(iconFont(20));
    button->setToolTip(tooltip);
    button->setFixedSize(34, 34);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; background: transparent; }"
                                         "QToolButton:hover { background: rgba(255,255,255,40); border-radius: 6px; }"));
    return button;
}

// Passing the panel to the constructor installs the row as the panel's layout. A widget takes only
// one layout, so call this once for each panel.
QHBoxLayout *panelRow(QWidget *panel)
{
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(2);
    return row;
}

} // namespace

// Without a filled background, the area outside the rounded corners shows what lies below.
MapGlassPanel::MapGlassPanel(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

void MapGlassPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 38), 1));
    painter.setBrush(QColor(20, 22, 28, 190));
    // The pen is centred on the outline, so the half-pixel inset keeps the whole border inside: on
    // a panel 100 wide the outline runs from 0.5 to 99.5 and its stroke from 0 to 100.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

ZoomControls::ZoomControls(ZoomAction zoomIn, ZoomAction zoomOut, std::function<void()> onFullScreen, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *zoomPanel = new MapGlassPanel(this);
    auto *zoomRow = panelRow(zoomPanel);
    m_zoomOut = mapIconButton("remove", QStringLiteral("Zoom out"), zoomPanel);
    m_zoomIn = mapIconButton("add", QStringLiteral("Zoom in"), zoomPanel);
    auto *divider = new QFrame(zoomPanel);
    divider->setFixedSize(1, 22);
    divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,60);"));
    zoomRow->addWidget(m_zoomOut);
    zoomRow->addWidget(divider);
    zoomRow->addWidget(m_zoomIn);
    row->addWidget(zoomPanel);
    // The callbacks are captured by copy, as the parameters are gone once the constructor returns.
    // An empty one leaves a button that does nothing.
    connect(m_zoomIn, &QToolButton::clicked, this, [zoomIn] { if (zoomIn) zoomIn(1.0); });
    connect(m_zoomOut, &QToolButton::clicked, this, [zoomOut] { if (zoomOut) zoomOut(1.0); });
    // Without a callback neither the button nor its panel is made, so the row holds just the zoom
    // controls.
    if (onFullScreen) {
        auto *fullPanel = new MapGlassPanel(this);
        m_fullScreen = mapIconButton("fullscreen", QStringLiteral("Full screen"), fullPanel);
        panelRow(fullPanel)->addWidget(m_fullScreen);
        row->addWidget(fullPanel);
        connect(m_fullScreen, &QToolButton::clicked, this, [onFullScreen] { onFullScreen(); });
    }
}

TileStyleSelector::TileStyleSelector(TileStyle selected, std::function<void(TileStyle)> onChosen, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new MapGlassPanel(this);
    ZavorizDropdownButton::Options options;
    // Styles travel through the drop-down as ints and are cast back in the label and change
    // callbacks. The items, the initial value and setSelected must all use the same form to match.
    options.items = {QVariant::fromValue(int(TileStyle::Dark)), QVariant::fromValue(int(TileStyle::Light))};
    options.value = QVariant::fromValue(int(selected));
    options.itemLabel = [](const QVariant &item) { return tileStyleLabel(TileStyle(item.toInt())); };
    options.placeholder = QStringLiteral("Tile Style");
    options.width = 120;
    options.onChanged = [onChosen](const QVariant &item) {
        if (onChosen && item.isValid())
            onChosen(TileStyle(item.toInt()));
    };
    m_dropdown = new ZavorizDropdownButton(std::move(options), panel);
    panelRow(panel)->addWidget(m_dropdown);
    outer->addWidget(panel);
}

void TileStyleSelector::setSelected(TileStyle style) { m_dropdown->setValue(QVariant::fromValue(int(style))); }

IntensitySourceSelector::IntensitySourceSelector(IntensitySource selected, const std::vector<IntensitySource> &sources,
                                                 std::function<void(IntensitySource)> onChosen, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new MapGlassPanel(this);
    ZavorizDropdownButton::Options options;
    // The sources are read only here, so a session that gains a new kind of sample needs a new
    // selector to offer it.
    for (IntensitySource source : sources)
        options.items << QVariant::fromValue(int(source));
    options.value = QVariant::fromValue(int(selected));
    options.itemLabel = [](const QVariant &item) { return intensitySourceLabel(IntensitySource(item.toInt())); };
    options.placeholder = QStringLiteral("Intensity Source");
    options.width = 120;
    options.onChanged = [onChosen](const QVariant &item) {
        // An invalid item means no choice. Its toInt would give 0, which is HeartRate, so it has
        // to be dropped before the cast.
        if (onChosen && item.isValid())
            onChosen(IntensitySource(item.toInt()));
    };
    m_dropdown = new ZavorizDropdownButton(std::move(options), panel);
    panelRow(panel)->addWidget(m_dropdown);
    outer->addWidget(panel);
}

void IntensitySourceSelector::setSelected(IntensitySource source)
{
    m_dropdown->setValue(QVariant::fromValue(int(source)));
}

NoPositionDataOverlay::NoPositionDataOverlay(QWidget *parent) : QWidget(parent)
{
    // Clicks and drags pass through the notice to the widget below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *outer = new QVBoxLayout(this);
    // This stretch and the equal one at the end centre the panel vertically, while its alignment
    // keeps it from filling the full width.
    outer->addStretch(1);
    auto *panel = new MapGlassPanel(this);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(20, 16, 20, 16);
    auto *icon = new QLabel(QString(materialIcon("location_off")), panel);
    icon->setFont(iconFont(36));
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("color: white;"));
    auto *text = new QLabel(QStringLiteral("No position data available"), panel);
    text->setObjectName(QStringLiteral("noPositionDataText"));
    text->setStyleSheet(QStringLiteral("color: white;"));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addWidget(text);
    outer->addWidget(panel, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

// The controls widget is the parent, so the placer is destroyed with it. The room function is
// called at every placement and must stay valid that long.
MapControlsPlacer::MapControlsPlacer(QWidget *controls, std::function<int()> room)
    : QObject(controls), m_controls(controls), m_room(std::move(room))
{
    controls->installEventFilter(this);
}

// The controls need a layout before this runs, as it is used without a check.
void MapControlsPlacer::place()
{
    // Resizing and activating the layout can lead back here through the event filter; the flag
    // stops that from recursing.
    if (m_placing)
        return;
    m_placing = true;
    // Takes the preferred width unless there is less room: 400 wanted with 300 free gives 300. The
    // lower limit of 1 keeps the width positive when the room is 0 or negative.
    const int w = std::min(m_controls->sizeHint().width(), std::max(1, m_room()));
    // The height follows from the chosen width, so a layout that wraps grows taller when it is
    // squeezed.
    m_controls->setGeometry(16, 16, w, m_controls->layout()->heightForWidth(w));
    // Moves the children now instead of at the next event, because the mask below is made from
    // their positions and would otherwise use the old ones.
    m_controls->layout()->activate();
    // The map takes the pointer between the controls.
    m_controls->setMask(m_controls->childrenRegion());
    m_controls->raise();
    m_placing = false;
}

// A layout request arrives when the contents change size or visibility, which is when width,
// height and mask go out of date. Returning false lets the widget handle the event as well.
bool MapControlsPlacer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_controls && event->type() == QEvent::LayoutRequest)
        place();
    return false;
}

} // namespace zavoriz

#include "moc_map_controls.cpp"
