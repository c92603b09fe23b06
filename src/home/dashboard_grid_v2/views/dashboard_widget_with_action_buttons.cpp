#include "home/dashboard_grid_v2/views/dashboard_widget_with_action_buttons.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/material_icons.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/zavoriz_button.h"
#include "home/home_page_controller.h"
#include "home/widgets/views/onboarding_widget.h"
#include "home/widgets/views/zavoriz_widget_widget.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace zavoriz {

namespace {

bool offersFullScreen(ZavorizWidgetType type)
{
    return type == ZavorizWidgetType::Graph || type == ZavorizWidgetType::SleepList ||
           type == ZavorizWidgetType::TrainingList || type == ZavorizWidgetType::SessionMap;
}

constexpr qint64 longPressMilliseconds = 500;
constexpr int barFadeMs = 200;

} // namespace

DashboardWidgetWithActionButtons::DashboardWidgetWithActionButtons(const ZavorizWidget &widget,
                                                                   HomePageController &controller,
                                                                   DashboardWidgetCallbacks callbacks,
                                                                   QWidget *parent)
    : QWidget(parent), m_widget(widget), m_controller(controller), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("DashboardWidgetWithActionButtons"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_host = new ZavorizWidgetWidget(widget, false);
    layout->addWidget(m_host);
    buildBar();
    connect(&controller, &HomePageController::editingWidgetChanged, this,
            &DashboardWidgetWithActionButtons::render);
    connect(&controller, &HomePageController::isEditingDashboardChanged, this,
            &DashboardWidgetWithActionButtons::render);
    render();
}

void DashboardWidgetWithActionButtons::setWidget(const ZavorizWidget &widget)
{
    m_widget = widget;
}

void DashboardWidgetWithActionButtons::buildBar()
{
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("widgetActionBar"));
    // The buttons wrap onto further rows on an item too narrow for one.
    auto *row = new FlowLayout(m_bar, 2, 2);
    row->setContentsMargins(4, 4, 4, 4);
    const auto add = [&](const char *icon, const QString &tooltip, PressHandler action) {
        auto *button = new KitButton(KitButton::Kind::Icon, QString(), std::move(action));
        button->setGlyph(materialIcon(icon));
        button->setTooltipText(tooltip);
        button->setObjectName(tooltip);
        button->setCustomIconColor(QColor(255, 255, 255, 230));
        row->addWidget(button);
        button->show(); // shown with the bar; the bar's size counts it before the bar first shows
        m_buttons.push_back(button);
        return button;
    };
    add("refresh", QStringLiteral("Refresh widget"), [this] { m_controller.refreshWidget(m_widget); });
    add("edit", QStringLiteral("Edit widget"), [this] {
        if (m_callbacks.edit)
            m_callbacks.edit(m_widget);
    });
    if (offersFullScreen(m_widget.type))
        add("fullscreen", QStringLiteral("Show fullscreen"), [this] {
            if (m_callbacks.fullScreen)
                m_callbacks.fullScreen(m_widget);
        });
    add("upload", QStringLiteral("Export widget"), [this] {
        if (m_callbacks.exportWidget)
            m_callbacks.exportWidget(m_widget);
    });
    // The grid already shows the copy or the removal: a file that could not be written is told.
    m_copyButton = add("content_copy", QStringLiteral("Copy widget"), [this] {
        m_controller.reportFailureOf(m_controller.copyWidget(ZavorizWidget(m_widget)));
    });
    add("delete", QStringLiteral("Remove widget"),
        [this] { m_controller.reportFailureOf(m_controller.removeWidget(ZavorizWidget(m_widget))); });
    m_bar->setAttribute(Qt::WA_StyledBackground);
    m_bar->adjustSize();
    // The bar fades in and out as a whole; once faded out it is hidden and takes no space.
    m_barOpacity = new QGraphicsOpacityEffect(m_bar);
    m_barOpacity->setOpacity(0.0);
    m_bar->setGraphicsEffect(m_barOpacity);
    m_barFade = new QPropertyAnimation(m_barOpacity, "opacity", this);
    m_barFade->setDuration(barFadeMs);
    connect(m_barFade, &QPropertyAnimation::finished, this, [this] {
        if (!m_barShown)
            m_bar->hide();
    });
    m_bar->hide();
}

void DashboardWidgetWithActionButtons::setBarShown(bool shown)
{
    if (shown == m_barShown)
        return;
    m_barShown = shown;
    if (shown)
        m_bar->show();
    m_barFade->stop();
    m_barFade->setStartValue(m_barOpacity->opacity());
    m_barFade->setEndValue(shown ? 1.0 : 0.0);
    m_barFade->start();
}

QStringList DashboardWidgetWithActionButtons::actionTooltips() const
{
    QStringList tips;
    for (KitButton *button : m_buttons)
        if (button != m_copyButton || !m_mobile)
            tips << button->objectName();
    return tips;
}

bool DashboardWidgetWithActionButtons::isActionBarShown() const
{
    return m_barShown;
}

bool DashboardWidgetWithActionButtons::isHighlighted() const
{
    const auto &editing = m_controller.editingWidget();
    return m_pressed || (editing && editing->id == m_widget.id);
}

void DashboardWidgetWithActionButtons::refreshKitStyle()
{
    render();
}

void DashboardWidgetWithActionButtons::render()
{
    const bool narrow = window() && window()->width() < 600;
    const bool shown = m_controller.isEditingDashboard() || m_pressed || (!narrow && m_hovered);
    // The size of the window the item stands in now: the grid makes its items before placing
    // them in the window, where they measured a window of their own.
    m_mobile = isMobileSize(this);
    for (KitButton *button : m_buttons)
        button->setRequestedIconSize(m_mobile ? 16 : 14);
    m_copyButton->setVisible(!m_mobile);
    setBarShown(shown);
    // 8 from the top and right edges, and no wider than the item leaves inside those margins.
    QLayout *row = m_bar->layout();
    row->invalidate();
    const int barWidth =
        std::max(row->minimumSize().width(), std::min(row->sizeHint().width(), width() - 16));
    m_bar->resize(barWidth, row->heightForWidth(barWidth));
    row->setGeometry(m_bar->rect()); // the buttons take their places in the new size now
    m_bar->move(barClearOfOwnButtons(width() - 8));
    // The welcome widget has no title row for the bar to lie beside: its heading keeps clear of
    // the corner the bar takes, whether the bar shows now or not (nothing moves on hover).
    if (auto *onboarding = m_host->findChild<OnboardingWidget *>())
        onboarding->setCoveredCorner(QRect(onboarding->mapFrom(this, m_bar->pos()), m_bar->size()));
    // The host's overlay title (a card of one slot high) ends before the bar; where it gives way
    // to the bar, the bar's tooltip gives the name as the card's does.
    m_host->setOverlayTitleLimit(shown ? std::optional<int>(m_bar->x() - m_host->x()) : std::nullopt);
    m_bar->setToolTip(m_host->toolTip());
    // Black at 30 % behind the white icons; over the light theme's cards that is too pale for
    // them, so 55 % there.
    const int alpha = currentTheme().dark ? 77 : 140;
    if (alpha != m_barAlpha) {
        m_barAlpha = alpha;
        m_bar->setStyleSheet(
            QStringLiteral("QWidget#widgetActionBar { background: rgba(0,0,0,%1); border-radius: 8px; }")
                .arg(alpha));
    }
    m_bar->raise();
    update();
}

QPoint DashboardWidgetWithActionButtons::barClearOfOwnButtons(int right) const
{
    // A card shown without a frame of its own (last night's sleep, the latest training) has its
    // open button in the corner the bar takes. Over it, the bar would take the click that was
    // meant for the button, and its last button removes the widget; so the bar moves left of
    // every shown button of the widget it would cover, or, on a card too narrow for that, below
    // them.
    const int edge = right;
    QList<QRect> shown;
    for (const QAbstractButton *button : m_host->findChildren<QAbstractButton *>())
        if (button->isVisible())
            shown << QRect(button->mapTo(this, QPoint(0, 0)), button->size());
    const auto covered = [&](const QRect &bar) {
        QList<QRect> under;
        for (const QRect &at : std::as_const(shown))
            if (at.intersects(bar))
                under << at;
        return under;
    };
    for (qsizetype moved = 0; moved <= shown.size(); ++moved) {
        const QList<QRect> under = covered(QRect(right - m_bar->width(), 8, m_bar->width(), m_bar->height()));
        if (under.isEmpty())
            return QPoint(std::max(8, right - m_bar->width()), 8);
        int left = right;
        for (const QRect &at : under)
            left = std::min(left, at.left() - 4);
        if (left - m_bar->width() < 8)
            break;
        right = left;
    }
    int top = 8;
    for (const QRect &at : covered(QRect(edge - m_bar->width(), 8, m_bar->width(), m_bar->height())))
        top = std::max(top, at.bottom() + 1 + 4);
    return QPoint(std::max(8, edge - m_bar->width()), top);
}

void DashboardWidgetWithActionButtons::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(isHighlighted() ? QColor(Qt::white) : QColor(Qt::transparent), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

void DashboardWidgetWithActionButtons::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    render();
}

void DashboardWidgetWithActionButtons::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    render();
}

void DashboardWidgetWithActionButtons::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    render();
}

void DashboardWidgetWithActionButtons::mousePressEvent(QMouseEvent *event)
{
    m_pressStart = QDateTime::currentMSecsSinceEpoch();
    QWidget::mousePressEvent(event);
}

void DashboardWidgetWithActionButtons::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the end of a press the item saw itself counts. A press taken by the content (a
    // calendar day opening its menu) leaves a release behind that reaches the item on its own,
    // long after, and would otherwise read as a long press.
    if (m_pressStart == 0) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A long press marks the item; the next tap clears the mark.
    const bool longPress =
        QDateTime::currentMSecsSinceEpoch() - std::exchange(m_pressStart, 0) >= longPressMilliseconds;
    m_pressed = longPress ? true : false;
    render();
    QWidget::mouseReleaseEvent(event);
}

} // namespace zavoriz

#include "moc_dashboard_widget_with_action_buttons.cpp"
