/*
 * Shows the available integrations as tiles, in one of two forms. On a wide window a tap sets the
 * controller's selection, and its change signal leads to showSelection(), which lays the row out
 * again and slides the list between its two widths; the panel's back action clears the selection
 * by the same path. On a mobile-size window a tap pushes a separate view and leaves the selection
 * alone. render() replaces the whole body when the size class flips, and since the selection lives
 * in the controller, the desktop form can restore it.
 */
#include "integrations/views/integrations_page.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/labeled_data.h"
#include "integrations/integrations_page_controller.h"
#include "integrations/views/integration_page_parts.h"
#include "integrations/views/integration_view.h"
#include "navigation/views/zavoriz_page_stack.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

constexpr int listWidthOpen = 640;
constexpr int listWidthNarrow = 400;
constexpr int animationMs = 300;

// One entry of the list: a rounded tile with the name, the description and the method chips
// (the icon too on the mobile list, the "Integration methods:" label on the desktop list).
class IntegrationTile final : public QWidget, public KitControl {
public:
    IntegrationTile(const AvailableIntegration &entry, bool mobile, std::function<void()> onTap, QWidget *parent = nullptr)
        : QWidget(parent), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("tile_") + entry.name);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        if (mobile) {
            auto *icon = new QLabel(materialIcon(entry.icon), this);
            icon->setFont(iconFont(24));
            icon->setAlignment(Qt::AlignTop);
            // Stays null on the desktop list, so refreshKitStyle() tests it before use.
            m_icon = icon;
            row->addWidget(icon, 0, Qt::AlignTop);
        }
        auto *column = new QVBoxLayout;
        column->setSpacing(4);
        QLabel *title = pageText(entry.displayName, TextStyle::MediumTitle, PageTextTone::Normal, this);
        title->setObjectName(QStringLiteral("tileTitle"));
        column->addWidget(title);
        column->addWidget(pageText(entry.description, TextStyle::SmallBody, PageTextTone::Dimmed, this));
        if (!mobile)
            column->addWidget(pageText(QStringLiteral("Integration methods:"), TextStyle::SmallLabel, PageTextTone::Normal, this));
        auto *chips = new QHBoxLayout;
        chips->setSpacing(4);
        for (const QString &method : entry.methods)
            chips->addWidget(new OutlinedText(method, std::nullopt, this));
        chips->addStretch(1);
        column->addLayout(chips);
        row->addLayout(column, 1);
        refreshKitStyle();
    }

    void setSelected(bool selected)
    {
        m_selected = selected;
        update();
    }
    // The labels from pageText recolour themselves; only the icon, a plain QLabel, and the painted
    // box need renewing here.
    void refreshKitStyle() override
    {
        if (m_icon)
            m_icon->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(currentTheme().onSurface)));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the one-pixel border on whole pixels, so antialiasing does
        // not smear it over two: a tile 100 wide gets a box from 0.5 to 99.5.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_selected && !t.dark) {
            // The light highlight is the full primary, meant for white text: under the tile's
            // black texts and blue chips it is washed over the card instead.
            paintRoundedBox(p, box, 10, t.card, t.kitBorder, 1);
            paintRoundedBox(p, box, 10, withOpacity(t.primary, 0.25), Qt::transparent, 0);
            return;
        }
        // Selection comes before hover, so a selected tile does not change under the pointer.
        const QColor fill = m_selected ? t.selectedRow : (m_hovered ? t.hover : t.card);
        paintRoundedBox(p, box, 10, fill, t.kitBorder, 1);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release has to fall inside the tile, so sliding off before letting go cancels the
        // tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && m_onTap)
            m_onTap();
    }
    void enterEvent(QEnterEvent *) override
    {
        m_hovered = true;
        update();
    }
    void leaveEvent(QEvent *) override
    {
        m_hovered = false;
        update();
    }

private:
    std::function<void()> m_onTap;
    QLabel *m_icon = nullptr;
    bool m_selected = false;
    bool m_hovered = false;
};

QScrollArea *scrollingColumn(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // The scroll area takes ownership of `content`.
    scroll->setWidget(content);
    return scroll;
}

}  // namespace

// The controller and the registry are kept by reference and have to outlive the page.
IntegrationsPage::IntegrationsPage(IntegrationsPageController &controller, ServiceRegistry &registry, Shell shell,
                                   QWidget *parent)
    : QWidget(parent), m_controller(controller), m_registry(registry), m_shell(std::move(shell))
{
    setObjectName(QStringLiteral("IntegrationsPage"));
    // Fills in whichever actions the caller left empty, so tap() can use both without testing
    // them.
    if (!m_shell.push)
        m_shell.push = [](QWidget *view, const QString &title) { MobileNavigationHelper::to(view, title); };
    if (!m_shell.pop)
        m_shell.pop = [] {
            // The stack is looked up at each pop rather than kept, and without a current one the
            // pop does nothing.
            if (ZavorizPageStack *stack = ZavorizPageStack::current())
                stack->pop();
        };
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_widthAnimation = new QVariantAnimation(this);
    m_widthAnimation->setDuration(animationMs);
    m_widthAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_widthAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // The mobile form has no list pointer, and the width is only the animation's to set on the
        // desktop form.
        if (m_list && !m_mobile)
            m_list->setFixedWidth(value.toInt());
    });
    connect(&controller, &IntegrationsPageController::selectedIntegrationChanged, this, [this] {
        // Before the first build there is no row to change; renderDesktop() reads the selection
        // itself. The mobile form does not show a selection.
        if (!m_mobile && m_built)
            showSelection(true);
    });
}

// Gives the width at this moment, which during the animation lies between the two targets, and 0
// on the mobile form.
int IntegrationsPage::listWidth() const
{
    return m_list ? m_list->width() : 0;
}

IntegrationView *IntegrationsPage::panel() const
{
    return m_panel.data();
}

int IntegrationsPage::listTargetWidth() const
{
    return m_controller.selectedIntegration() ? listWidthNarrow : listWidthOpen;
}

void IntegrationsPage::tap(const AvailableIntegration &entry)
{
    if (!m_mobile) {
        // Nothing is shown from here: the controller's change signal brings up the panel.
        m_controller.setSelectedIntegration(entry);
        return;
    }
    // The view is made without a parent and handed to the shell's push. It takes a copy of the pop
    // action for its back button.
    auto *view = new IntegrationView(entry, m_shell.pop, m_registry);
    m_shell.push(view, entry.displayName);
}

void IntegrationsPage::refreshKitStyle()
{
    // Unlike showEvent(), this leaves a page that has not been built alone; the first build
    // belongs to the first show.
    if (m_built && isMobileSize(this) != m_mobile)
        render();
}

void IntegrationsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWindowSize(this);
    if (!m_built || isMobileSize(this) != m_mobile)
        render();
}

void IntegrationsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_built && isMobileSize(this) != m_mobile)
        render();
}

void IntegrationsPage::render()
{
    // Both flags are set before any widget is made, so a resize or refresh during the build finds
    // the size class unchanged and does not render again.
    m_built = true;
    m_mobile = isMobileSize(this);
    // A running animation would go on setting its old widths on the new list.
    m_widthAnimation->stop();
    if (m_body) {
        m_body->hide();
        m_body->setParent(nullptr);
        // Deletion is deferred because the call may come while an event of a widget inside the old
        // body is still being handled.
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    layout()->addWidget(m_body);
    // These all point into the old body. The null m_row also matters on the mobile form, where it
    // makes showSelection() return at once.
    m_tiles.clear();
    m_list = nullptr;
    m_divider = nullptr;
    m_panel = nullptr;
    m_row = nullptr;
    if (m_mobile)
        renderMobile();
    else
        renderDesktop();
    m_body->show();
}

void IntegrationsPage::renderMobile()
{
    auto *outer = new QVBoxLayout(m_body);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    for (const AvailableIntegration &entry : availableIntegrations()) {
        // The callback holds its own copy of the entry, so it does not depend on the loop's
        // reference.
        auto *tile = new IntegrationTile(entry, true, [this, entry] { tap(entry); }, content);
        m_tiles << tile;
        column->addWidget(tile);
    }
    column->addStretch(1);
    outer->addWidget(scrollingColumn(content, m_body));
}

void IntegrationsPage::renderDesktop()
{
    m_row = new QHBoxLayout(m_body);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    for (const AvailableIntegration &entry : availableIntegrations()) {
        auto *tile = new IntegrationTile(entry, false, [this, entry] { tap(entry); }, content);
        m_tiles << tile;
        column->addWidget(tile);
    }
    column->addStretch(1);
    m_list = scrollingColumn(content, m_body);
    m_list->setObjectName(QStringLiteral("integrationList"));
    // The width fits the current selection from the start, so a rebuild with an entry selected
    // opens at 400 and does not slide there from 640.
    m_list->setFixedWidth(listTargetWidth());
    m_divider = pageDivider(m_body);
    // pageDivider makes a horizontal line of fixed height 1. Here the width is fixed instead and
    // the height limits are lifted, so the line can fill the row from top to bottom.
    m_divider->setFixedWidth(1);
    m_divider->setMinimumHeight(0);
    m_divider->setMaximumHeight(QWIDGETSIZE_MAX);
    // Has to come last, as it uses the tiles, the list and the divider made above.
    showSelection(false);
}

// Lays the row out afresh for the controller's current selection: empties it, drops the old panel,
// marks the tiles, puts the parts back and sets the list's width. The list and the divider are
// reused, so the list keeps its scroll position.
void IntegrationsPage::showSelection(bool animate)
{
    if (!m_row)
        return;
    while (QLayoutItem *item = m_row->takeAt(0))
        delete item;   // the widgets stay; only the places go
    if (m_panel) {
        m_panel->hide();
        m_panel->setParent(nullptr);
        // The panel's own back button can lead here through the controller's signal, so the panel
        // must survive until that click has been handled.
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    const std::optional<AvailableIntegration> &selected = m_controller.selectedIntegration();
    const QList<AvailableIntegration> &entries = availableIntegrations();
    // Tiles were added in the order of availableIntegrations(), so the index pairs each with its
    // entry; value() gives a default entry should the index pass the end.
    for (qsizetype i = 0; i < m_tiles.size(); ++i)
        static_cast<IntegrationTile *>(m_tiles[i])->setSelected(selected && entries.value(i) == *selected);
    if (!selected) {
        // Equal stretches on both sides centre the list while nothing is selected.
        m_row->addStretch(1);
        m_row->addWidget(m_list);
        // Out of the layout the divider is still a child of the body and would stay visible.
        m_divider->hide();
        m_row->addStretch(1);
    } else {
        m_row->addWidget(m_list);
        m_row->addWidget(m_divider);
        m_divider->show();
        m_panel = new IntegrationView(*selected, [this] { m_controller.setSelectedIntegration(std::nullopt); }, m_registry,
                                      m_body);
        // The panel takes all the width the list gives up, growing as the list narrows.
        m_row->addWidget(m_panel, 1);
    }
    const int target = listTargetWidth();
    if (!animate) {
        m_list->setFixedWidth(target);
        return;
    }
    m_widthAnimation->stop();
    // Starting from the present width avoids a jump when the selection changes in mid-slide:
    // closing at 520 runs from 520 to 640. Going from one entry straight to another runs from 400
    // to 400, so nothing moves.
    m_widthAnimation->setStartValue(m_list->width());
    m_widthAnimation->setEndValue(target);
    m_widthAnimation->start();
}

// Returns null when the registry has no page controller, which the caller has to test. The page
// has no parent, so the caller also has to give it an owner.
QWidget *makeIntegrationsPage()
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    IntegrationsPageController *controller = registry.find<IntegrationsPageController>();
    if (!controller)
        return nullptr;
    return new IntegrationsPage(*controller, registry);
}

}  // namespace zavoriz

#include "moc_integrations_page.cpp"
