#include "home/widgets/views/zavoriz_widget_widget.h"

#include "common_components/views/eliding_label.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/abstract_zavoriz_widget_controller.h"
#include "home/widgets/views/zavoriz_widget_kinds.h"
#include "utils/enum_names.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

bool showsWithoutCard(ZavorizWidgetType type)
{
    return type == ZavorizWidgetType::Onboarding || type == ZavorizWidgetType::RecentSleep ||
           type == ZavorizWidgetType::RecentTraining;
}

QWidget *unavailableKindView(const ZavorizWidget &widget)
{
    auto *label = new QLabel(QStringLiteral("%1 widgets are not available in this version")
                                 .arg(enumName(widget.type)));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(currentTheme().kitMutedForeground.name()));
    return label;
}

}  // namespace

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
        connect(m_controller, &AbstractZavorizWidgetController::widgetChanged, this, &ZavorizWidgetWidget::updateTitle);
    // One line, shortened with "…" where the card is narrow (its tooltip then holds the name).
    m_title = new ElidingLabel;
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setObjectName(QStringLiteral("widgetTitle"));
    m_separator = new QFrame;
    m_separator->setFixedHeight(1);
    m_content = new ZavorizWidgetContent(widget, isFullScreen);
    m_column->addWidget(m_title);
    m_column->addWidget(m_separator);
    m_column->addWidget(m_content, 1);
    m_overlay = new QLabel(this);
    m_overlay->setObjectName(QStringLiteral("widgetOverlayTitle"));
    m_overlay->hide();
    refreshKitStyle();
    updateTitle();
    applyHeight();
}

bool ZavorizWidgetWidget::isTitleShown() const { return m_title && !m_title->isHidden(); }

bool ZavorizWidgetWidget::isOverlayShown() const { return m_overlay && !m_overlay->isHidden(); }

void ZavorizWidgetWidget::refreshKitStyle()
{
    if (!m_card)
        return;
    const ThemeColors &colors = currentTheme();
    m_title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colors.onSurface.name()));
    m_separator->setStyleSheet(QStringLiteral("background: %1;").arg(colors.kitBorder.name()));
    m_overlay->setStyleSheet(QStringLiteral("color: rgba(255,255,255,230); background: rgba(0,0,0,77); "
                                            "border-radius: 8px; padding: 6px 12px; font-size: 14px;"));
    update();
}

void ZavorizWidgetWidget::updateTitle()
{
    if (!m_card)
        return;
    const ZavorizWidget &record = m_controller ? m_controller->widget() : m_widget;
    m_title->setFullText(record.name);
    m_overlay->setText(QFontMetrics(m_overlay->font()).elidedText(record.name, Qt::ElideRight, 176));
    m_overlay->adjustSize();
    m_overlay->setMaximumWidth(200);
    applyHeight();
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
    m_column->setContentsMargins(m_margin + m_spacing, m_margin + m_spacing, m_margin + m_spacing, m_margin + m_spacing);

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
        const int gap = graph ? (line ? m_spacing : std::max(1, m_spacing / 4)) : (line ? 1 : std::max(1, m_spacing / 2));
        m_separator->setFixedHeight(line && !graph ? 1 : gap);
        m_separator->setAttribute(Qt::WA_StyledBackground, line && !graph);
        if (!(line && !graph))
            m_separator->setStyleSheet(QStringLiteral("background: transparent;"));
        else
            m_separator->setStyleSheet(QStringLiteral("background: %1;").arg(currentTheme().kitBorder.name()));
    }
    m_overlay->setVisible(tiny && m_hovered);
    m_overlay->move(8, 8);
    m_overlay->raise();
}

void ZavorizWidgetWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_card)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors &colors = currentTheme();
    const QRectF box = QRectF(rect()).adjusted(m_margin + 0.5, m_margin + 0.5, -m_margin - 0.5, -m_margin - 0.5);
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

}  // namespace zavoriz

#include "moc_zavoriz_widget_widget.cpp"
