#include "home/widgets/views/zavoriz_widget_widget.h"

#include "common_components/views/eliding_label.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/abstract_zavoriz_widget_controller.h"
#include "home/widgets/views/zavoriz_widget_kinds.h"
#include "utils/enum_names.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsOpacityEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace zavoriz {

namespace {

bool showsWithoutCard(ZavorizWidgetType type)
{
    return type == ZavorizWidgetType::Onboarding || type == ZavorizWidgetType::RecentSleep ||
           type == ZavorizWidgetType::RecentTraining;
}

QWidget *unavailableKindView(const ZavorizWidget &widget)
{
    auto *label =
        new QLabel(QStringLiteral("%1 widgets are not available in this version").arg(enumName(widget.type)));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(currentTheme().kitMutedForeground.name()));
    return label;
}

// The space under the title: a one-pixel line across its middle, or an empty gap.
class TitleSeparator final : public QWidget {
public:
    void setLine(bool line)
    {
        m_line = line;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_line)
            return;
        QPainter painter(this);
        painter.fillRect(QRect(0, (height() - 1) / 2, width(), 1), currentTheme().kitBorder);
    }

private:
    bool m_line = false;
};

constexpr int overlayFadeMs = 200;
// The overlay title's distance from the card's left and top edges.
constexpr int overlayInset = 8;
// Qt's blur radius spans about two standard deviations: a Gaussian of sigma 5.
constexpr qreal overlayBlurRadius = 10;

QPixmap blurred(const QPixmap &source, qreal radius)
{
    QGraphicsScene scene;
    QGraphicsPixmapItem *item = scene.addPixmap(source);
    auto *blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(radius);
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(blur);
    QPixmap out(source.size());
    out.setDevicePixelRatio(source.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter painter(&out);
    const QRectF box(QPointF(0, 0), source.deviceIndependentSize());
    scene.render(&painter, box, box);
    return out;
}

} // namespace

ZavorizWidgetContent::ZavorizWidgetContent(const ZavorizWidget &widget, bool isFullScreen, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ServiceRegistry &registry = ServiceRegistry::instance();
    AbstractZavorizWidgetController *controller = ensureWidgetController(widget, registry);
    if (const ZavorizWidgetKind *kind = zavorizWidgetKind(widget.type); kind && kind->createView)
        m_view = kind->createView(widget, controller, isFullScreen);
    layout->addWidget(m_view ? m_view : unavailableKindView(widget));
}

ZavorizWidgetWidget::ZavorizWidgetWidget(const ZavorizWidget &widget, bool isFullScreen, QWidget *parent)
    : QWidget(parent), m_widget(widget)
{
    setObjectName(QStringLiteral("ZavorizWidgetWidget"));
    m_column = new QVBoxLayout(this);
    m_column->setSpacing(0);
    if (widget.type == ZavorizWidgetType::DragTarget) {
        m_column->setContentsMargins(0, 0, 0, 0);
        return;
    }
    if (showsWithoutCard(widget.type)) {
        m_column->setContentsMargins(0, 0, 0, 0);
        m_content = new ZavorizWidgetContent(widget, isFullScreen);
        m_column->addWidget(m_content);
        return;
    }
    m_card = true;
    m_controller = ensureWidgetController(widget, ServiceRegistry::instance());
    if (m_controller)
        connect(m_controller, &AbstractZavorizWidgetController::widgetChanged, this,
                &ZavorizWidgetWidget::updateTitle);
    // One line, shortened with "…" where the card is narrow (its tooltip then holds the name).
    m_title = new ElidingLabel;
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setObjectName(QStringLiteral("widgetTitle"));
    m_separator = new TitleSeparator;
    m_separator->setObjectName(QStringLiteral("widgetTitleSeparator"));
    m_separator->setFixedHeight(1);
    m_content = new ZavorizWidgetContent(widget, isFullScreen);
    m_column->addWidget(m_title);
    m_column->addWidget(m_separator);
    m_column->addWidget(m_content, 1);
    // The overlay title: a blurred picture of the card behind it, under a dark tint that carries
    // the name. The box fades as a whole (its one effect); the picture is blurred once, when the
    // box appears.
    m_overlay = new QWidget(this);
    m_overlay->setObjectName(QStringLiteral("widgetOverlayTitle"));
    m_overlayBehind = new QLabel(m_overlay);
    m_overlayText = new QLabel(m_overlay);
    m_overlayOpacity = new QGraphicsOpacityEffect(m_overlay);
    m_overlayOpacity->setOpacity(0.0);
    m_overlay->setGraphicsEffect(m_overlayOpacity);
    m_overlayFade = new QPropertyAnimation(m_overlayOpacity, "opacity", this);
    m_overlayFade->setDuration(overlayFadeMs);
    connect(m_overlayFade, &QPropertyAnimation::finished, this, [this] {
        if (!m_overlayShown)
            m_overlay->hide();
    });
    m_overlay->hide();
    refreshKitStyle();
    updateTitle();
    applyHeight();
}

bool ZavorizWidgetWidget::isTitleShown() const
{
    return m_title && !m_title->isHidden();
}

bool ZavorizWidgetWidget::isOverlayShown() const
{
    return m_overlayShown;
}

void ZavorizWidgetWidget::refreshKitStyle()
{
    if (!m_card)
        return;
    const ThemeColors &colors = currentTheme();
    m_title->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(colors.onSurface.name()));
    m_separator->update();
    m_overlayText->setStyleSheet(QStringLiteral("color: rgba(255,255,255,230); background: rgba(0,0,0,77); "
                                                "border-radius: 8px; padding: 6px 12px; font-size: 14px;"));
    update();
}

void ZavorizWidgetWidget::updateTitle()
{
    if (!m_card)
        return;
    const ZavorizWidget &record = m_controller ? m_controller->widget() : m_widget;
    m_title->setFullText(record.name);
    // The box is at most 200 wide and ends inside the card: on a card of one slot it is narrower
    // than that and the name is cut shorter (12 of padding on each side of it). It also ends 4
    // before the action bar over the card's corner, and gives way to it where the room left
    // would not show the name's first three letters.
    int room = std::clamp(width() - overlayInset - m_margin - m_spacing, 0, 200);
    if (m_overlayLimit)
        room = std::clamp(*m_overlayLimit - 4 - overlayInset, 0, room);
    const QString shown =
        QFontMetrics(m_overlayText->font()).elidedText(record.name, Qt::ElideRight, std::max(0, room - 24));
    const qsizetype letters = shown == record.name ? shown.size() : shown.size() - 1;
    m_overlayFits = room > 24 && letters >= std::min<qsizetype>(3, record.name.size());
    m_overlayText->setText(shown);
    m_overlayText->adjustSize();
    const QSize box(std::min(room, m_overlayText->width()), m_overlayText->height());
    m_overlayText->resize(box);
    m_overlayBehind->resize(box);
    m_overlay->resize(box);
    QPainterPath corners;
    corners.addRoundedRect(QRectF(QPointF(0, 0), box), 8, 8);
    m_overlay->setMask(QRegion(corners.toFillPolygon().toPolygon()));
    applyHeight();
}

void ZavorizWidgetWidget::setOverlayTitleLimit(std::optional<int> left)
{
    if (left == m_overlayLimit)
        return;
    m_overlayLimit = left;
    updateTitle();
}

void ZavorizWidgetWidget::applyHeight()
{
    if (!m_card)
        return;
    const ZavorizWidget &record = m_controller ? m_controller->widget() : m_widget;
    const double h = height();
    const bool graph = m_widget.type == ZavorizWidgetType::Graph;
    const bool isShort = h < 200;
    const bool tiny = h < 120;
    m_spacing = graph ? (isShort ? 2 : 4) : (isShort ? 4 : 8);
    m_titleSize = graph ? (isShort ? 12 : 16) : (isShort ? 14 : 18);
    m_margin = graph ? (isShort ? 1 : 2) : (isShort ? 2 : 4);
    m_column->setContentsMargins(m_margin + m_spacing, m_margin + m_spacing, m_margin + m_spacing,
                                 m_margin + m_spacing);

    const bool titleShown = !tiny && !record.hideHeader;
    m_title->setVisible(titleShown);
    m_separator->setVisible(titleShown);
    if (titleShown) {
        QFont font = m_title->font();
        font.setPixelSize(m_titleSize);
        font.setWeight(QFont::Medium);
        m_title->setFont(font);
        m_title->setContentsMargins(0, 0, 0, m_spacing);
        // A divider line under the title of a tall widget; a gap otherwise.
        const bool line = graph ? h > 180 : h > 150;
        const int gap =
            graph ? (line ? m_spacing : std::max(1, m_spacing / 4)) : (line ? 1 : std::max(1, m_spacing / 2));
        // A graph's divider takes the height P with its line across the middle.
        m_separator->setFixedHeight(line && !graph ? 1 : gap);
        static_cast<TitleSeparator *>(m_separator)->setLine(line);
    }
    m_overlay->move(overlayInset, overlayInset);
    setToolTip(tiny && !m_overlayFits ? record.name : QString());
    setOverlayShown(tiny && m_hovered && m_overlayFits);
}

void ZavorizWidgetWidget::setOverlayShown(bool shown)
{
    if (shown == m_overlayShown)
        return;
    m_overlayShown = shown;
    if (shown) {
        // A picture of what the box covers, taken before the box shows over it.
        if (!m_overlay->isVisible())
            m_overlayBehind->setPixmap(blurred(grab(m_overlay->geometry()), overlayBlurRadius));
        m_overlay->show();
        m_overlay->raise();
    }
    m_overlayFade->stop();
    m_overlayFade->setStartValue(m_overlayOpacity->opacity());
    m_overlayFade->setEndValue(shown ? 1.0 : 0.0);
    m_overlayFade->start();
}

void ZavorizWidgetWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_card)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors &colors = currentTheme();
    const QRectF box =
        QRectF(rect()).adjusted(m_margin + 0.5, m_margin + 0.5, -m_margin - 0.5, -m_margin - 0.5);
    painter.setPen(QPen(colors.kitBorder, 1));
    painter.setBrush(colors.card);
    painter.drawRoundedRect(box, 8, 8);
}

void ZavorizWidgetWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateTitle();
}

void ZavorizWidgetWidget::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    applyHeight();
}

void ZavorizWidgetWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    applyHeight();
}

} // namespace zavoriz

#include "moc_zavoriz_widget_widget.cpp"
