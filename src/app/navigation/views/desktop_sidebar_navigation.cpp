/*
 * Draws the desktop navigation column in two forms, a wide list with foldable groups and a narrow
 * strip of icons whose groups open in a floating popup. The column is rebuilt from the
 * destinations and a little kept state (selected page, collapsed flag, unfolded groups, toggle
 * angle) when the selection, the form, the sign-in or the style changes. Picks and toggles go out
 * through the callbacks given at construction; the column itself follows only when
 * setSelectedIndex or setCollapsed is called. In the narrow form the icons report the pointer to
 * the column, which opens or removes the popup.
 */
#include "app/navigation/views/desktop_sidebar_navigation.h"

#include "core/service_registry.h"
#include "common_components/theme/color_rules.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "authentication/auth_notifier.h"
#include "common_components/material_icons.h"
#include "common_components/sidebar/views/sidebar.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_button.h"
#include "app/navigation/views/view_opener.h"
#include "platform/app_version.h"
#include "utils/when_done.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace zavoriz {

namespace {

// The closures ask currentTheme() each time they run instead of keeping colours from the moment
// the style was made. Selection is tested before hover, so a selected row keeps its 0.10 tint
// under the pointer rather than dropping to 0.05.
FSidebarStyle desktopSidebarStyle()
{
    FSidebarStyle style;
    FSidebarItemStyle &item = style.groupStyle.itemStyle;
    item.backgroundColor = [](const FSidebarItemStates &s) {
        const QColor primary = currentTheme().primary;
        if (s.selected)
            return withOpacity(primary, 0.10);
        if (s.hovered)
            return withOpacity(primary, 0.05);
        return QColor(Qt::transparent);
    };
    item.iconStyle = [](const FSidebarItemStates &s) {
        const ThemeColors &t = currentTheme();
        const QColor normal = t.icon.isValid() ? t.icon : withOpacity(t.onSurface, 0.7);
        return FSidebarIconStyle{s.selected ? t.primary : normal, 16};
    };
    item.textColor = [](const FSidebarItemStates &s) {
        const ThemeColors &t = currentTheme();
        return s.selected ? t.primary : t.onSurface;
    };
    item.textFont = [](const FSidebarItemStates &s) {
        return zavoriz::textFont(TextStyle::MediumBody, 0, s.selected ? 500 : 400);
    };
    item.collapsibleIconStyle = [](const FSidebarItemStates &s) {
        const ThemeColors &t = currentTheme();
        return FSidebarIconStyle{s.selected ? t.primary : withOpacity(t.onSurface, 0.7), 16};
    };
    return style;
}

// One destination's icon in the collapsed sidebar. Hovered, its tint comes up and (unless
// highlighted) its icon grows to 1.1 times its size, both over 150 ms; the progress is the
// "hoverProgress" property (0 to 1).
class CollapsedNavigationItem final : public QWidget {
public:
    CollapsedNavigationItem(DesktopSidebarNavigation *owner, int index, const ZavorizDestination &destination,
                            bool highlighted, std::function<void()> onTap)
        : m_owner(owner), m_index(index), m_destination(destination), m_highlighted(highlighted),
          m_onTap(std::move(onTap)), m_hover(new QVariantAnimation(this))
    {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setToolTip(destination.label);
        // 44 pixels: the 20 pixel icon, 16 around it inside the tinted box and 8 outside the box,
        // which paintEvent takes off again as 4 above and 4 below.
        setFixedHeight(20 + 16 + 8);
        setProperty("hoverProgress", 0.0);
        m_hover->setDuration(150);
        m_hover->setEasingCurve(QEasingCurve::InOutCubic);
        connect(m_hover, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            setProperty("hoverProgress", v.toDouble());
            update();
        });
    }

    bool isHighlighted() const { return m_highlighted; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeColors &t = currentTheme();
        const double hover = property("hoverProgress").toDouble();
        const QRectF box = QRectF(rect()).adjusted(8, 4, -8, -4);
        // A highlighted icon has its full tint at once and ignores the hover progress. For the
        // others both tint and size follow it: at 0.5 the tint is 0.025 and the icon 21 pixels, at
        // 1 they are 0.05 and 22.
        const QColor fill = m_highlighted ? withOpacity(t.primary, 0.10) : withOpacity(t.primary, 0.05 * hover);
        paintRoundedBox(p, box, 8, fill, Qt::transparent, 0);
        const double size = m_highlighted ? 20 : 20 * (1 + 0.1 * hover);
        const QColor color = m_highlighted ? t.primary : (t.icon.isValid() ? t.icon : t.onSurface);
        // The box is placed from the unrounded size so the icon stays centred while it grows; only
        // the glyph size is rounded to whole pixels.
        drawIconGlyph(p, QRectF(box.center().x() - size / 2.0, box.center().y() - size / 2.0, size, size),
                      m_destination.icon, color, int(std::lround(size)));
    }
    void enterEvent(QEnterEvent *event) override
    {
        animateHover(1);
        // The owner decides what the pointer means: over a group's icon it opens that group's
        // popup, over a plain one it closes an open popup.
        m_owner->pointerEnteredItem(m_index);
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        animateHover(0);
        m_owner->pointerLeftItem(m_index);
        QWidget::leaveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (m_onTap && rect().contains(event->position().toPoint())) {
            // A tap may lead to setSelectedIndex and so to a rebuild that queues this item for
            // deletion, hence nothing of the item is used afterwards. Returning with the event
            // still accepted keeps it from the sidebar, which would otherwise expand too.
            m_onTap();
            return;
        }
        event->ignore(); // a group icon: the tap reaches the sidebar, which expands
    }

private:
    // From where the tint and the size are now, so a quick pass over the icon never jumps.
    void animateHover(double to)
    {
        m_hover->stop();
        m_hover->setStartValue(property("hoverProgress").toDouble());
        m_hover->setEndValue(to);
        m_hover->start();
    }

    DesktopSidebarNavigation *m_owner;
    int m_index;
    ZavorizDestination m_destination;
    bool m_highlighted;
    std::function<void()> m_onTap;
    QVariantAnimation *m_hover;
};

// The popup's height, its painting and rowAt all count in this one height, so a picked row is the
// row that was drawn there.
constexpr int kPopupRowHeight = 16 + 20;

} // namespace

// The popup works out its own size and starts its appearance and its hide timer right here, so the
// caller only has to place and show it. It keeps a copy of the group and the page selected at this
// moment; a later selection does not reach it.
SubNavigationPopup::SubNavigationPopup(const ZavorizDestination &group, int groupIndex, int selectedPage,
                                       std::function<void(int)> onPick,
                                       std::function<bool()> pointerOnGroupIcon,
                                       std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent), m_group(group), m_groupIndex(groupIndex), m_selectedPage(selectedPage),
      m_onPick(std::move(onPick)), m_pointerOnGroupIcon(std::move(pointerOnGroupIcon)),
      m_onDismiss(std::move(onDismiss)), m_autoHide(new QTimer(this)),
      m_appearAnimation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    // Row s of the popup stands for m_pages[s], so the rows and the group's sub-destinations must
    // keep the same order.
    for (int s = 0; s < group.subDestinations.size(); ++s)
        m_pages.append(pageOfDestination(groupIndex, s));
    // Measured at weight 500, the weight a selected row is drawn in, so that a label has room in
    // that state as well.
    QFont font = textFont(TextStyle::MediumBody, 0, 500);
    int width = 200;
    // Margin, icon, gap and right margin add 60 pixels to a label: one of 150 needs 210 and widens
    // the popup, one of 120 needs 180 and leaves it at 200.
    for (const ZavorizDestination &sub : group.subDestinations)
        width = std::max(width, 16 + 16 + 12 + QFontMetrics(font).horizontalAdvance(sub.label) + 16);
    // Three rows give 8 + 108 + 8 = 124 pixels.
    resize(width, 8 + kPopupRowHeight * int(m_pages.size()) + 8);
    m_autoHide->setSingleShot(true);
    m_autoHide->setInterval(800);
    // When 800 ms have run out, the popup stays if the pointer is on it or still on the group's
    // icon. The timer is single-shot, so after such a stay it runs again only when leaveEvent
    // starts it.
    connect(m_autoHide, &QTimer::timeout, this, [this] {
        if (m_hovered)
            return;
        if (m_pointerOnGroupIcon && m_pointerOnGroupIcon())
            return;
        if (m_onDismiss)
            m_onDismiss();
    });
    m_appearAnimation->setDuration(200);
    m_appearAnimation->setEasingCurve(QEasingCurve::OutCubic);
    m_appearAnimation->setStartValue(0.0);
    m_appearAnimation->setEndValue(1.0);
    connect(m_appearAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_appear = v.toDouble();
        update();
    });
    m_appearAnimation->start();
    // Started without waiting for a hover, so a popup the pointer never reaches can go as well.
    startAutoHideTimer();
}

bool SubNavigationPopup::isAutoHidePending() const
{
    return m_autoHide->isActive();
}

// Reports the page first and dismisses second. Both callbacks are copied to locals beforehand
// because the first may end in the popup's removal, and the second must still be callable without
// reading a member. A row without a page does neither.
void SubNavigationPopup::pick(int row)
{
    const int page = pageOfRow(row);
    if (page < 0)
        return;
    auto onPick = m_onPick;
    auto onDismiss = m_onDismiss;
    if (onPick)
        onPick(page);
    if (onDismiss)
        onDismiss();
}

void SubNavigationPopup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_appear);
    // Grows from 0.85 to full size out of the top left corner, the painter's origin: halfway it is
    // drawn at 0.925. Only the drawing is scaled; the widget's size and rowAt use the final
    // geometry from the start.
    const double scale = 0.85 + 0.15 * m_appear;
    p.scale(scale, scale);
    const ThemeColors &t = currentTheme();
    // Half a pixel in on each side, so the one pixel border falls on whole pixels inside the
    // widget.
    paintRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, t.surface,
                    withOpacity(t.primary, 0.2), 1);
    for (int row = 0; row < m_pages.size(); ++row) {
        const ZavorizDestination &sub = m_group.subDestinations.at(row);
        const bool selected = m_pages.at(row) == m_selectedPage;
        const QRectF r(0, 8 + row * kPopupRowHeight, width(), kPopupRowHeight);
        // One pixel is left free at either side to keep the row's tint off the border. A row both
        // selected and hovered takes the stronger tint.
        if (selected || row == m_hoveredRow)
            p.fillRect(r.adjusted(1, 0, -1, 0), withOpacity(t.primary, selected ? 0.10 : 0.05));
        const QColor iconColor = selected ? t.primary : (t.icon.isValid() ? t.icon : t.onSurface);
        drawIconGlyph(p, QRectF(16, r.center().y() - 8, 16, 16), sub.icon, iconColor, 16);
        p.setFont(textFont(TextStyle::MediumBody, 0, selected ? 500 : 400));
        p.setPen(selected ? t.primary : t.onSurface);
        p.drawText(r.adjusted(16 + 16 + 12, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, sub.label);
    }
}

void SubNavigationPopup::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    // No hiding while the pointer is inside; leaveEvent starts the full 800 ms anew.
    m_autoHide->stop();
    QWidget::enterEvent(event);
}

void SubNavigationPopup::leaveEvent(QEvent *event)
{
    m_hovered = false;
    // No further move events tell of the pointer once it is outside, so the hovered row has to be
    // cleared here or its tint would stay.
    m_hoveredRow = -1;
    update();
    startAutoHideTimer();
    QWidget::leaveEvent(event);
}

void SubNavigationPopup::mouseMoveEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    // Mouse tracking sends a move for nearly each pixel; the popup is repainted only when the row
    // changes.
    if (row != m_hoveredRow) {
        m_hoveredRow = row;
        update();
    }
}

void SubNavigationPopup::mouseReleaseEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    if (row >= 0)
        pick(row);
}

// Gives the row under a point, or -1 in the padding and below the last row. With two rows, y 8 to
// 43 is row 0, 44 to 79 is row 1, and 80 gives 2, which is past the end.
int SubNavigationPopup::rowAt(const QPoint &point) const
{
    const int row = (point.y() - 8) / kPopupRowHeight;
    // The test of y itself is needed because integer division rounds towards zero: y = 5 gives -3
    // / 36 = 0, which would pass as the first row.
    if (point.y() < 8 || row < 0 || row >= m_pages.size())
        return -1;
    return row;
}

void SubNavigationPopup::startAutoHideTimer()
{
    m_autoHide->start();
}

DesktopSidebarNavigation::DesktopSidebarNavigation(QList<ZavorizDestination> destinations, int selectedIndex,
                                                   std::function<void(int)> onSelect, bool collapsed,
                                                   std::function<void()> onToggle, QWidget *parent)
    : QWidget(parent), m_destinations(std::move(destinations)), m_selected(selectedIndex),
      m_onSelect(std::move(onSelect)), m_collapsed(collapsed), m_onToggle(std::move(onToggle)),
      m_widthAnimation(new QVariantAnimation(this))
{
    // Only the group that holds the selected page starts unfolded. This must stand before
    // rebuild(), which reads the map.
    for (int d = 0; d < m_destinations.size(); ++d)
        if (m_destinations.at(d).hasSubDestinations())
            m_expandedGroups.insert(d, destinationHoldsPage(d, m_selected));
    setFixedWidth(collapsed ? kCollapsedWidth : kExpandedWidth);
    // Set to the angle of the starting form, so the first toggle button is drawn in place and does
    // not turn.
    m_toggleTurn = collapsed ? 0 : 180;
    m_widthAnimation->setDuration(250);
    m_widthAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_widthAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { setFixedWidth(v.toInt()); });
    // With no AuthNotifier registered m_auth is null, and the footer goes without an account
    // section.
    if ((m_auth = ServiceRegistry::instance().find<AuthNotifier>()))
        connect(m_auth, &AuthNotifier::changed, this, &DesktopSidebarNavigation::rebuild);
    // rebuild() puts the new column into layout(), so the layout has to exist before the first
    // call.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

DesktopSidebarNavigation::~DesktopSidebarNavigation()
{
    // The popup is a child of the window, not of this widget, so it would outlive the sidebar with
    // callbacks that still point to it.
    removePopup();
}

QString DesktopSidebarNavigation::versionText() const
{
    return QStringLiteral("Version: ") + applicationVersion() + QStringLiteral("-beta");
}

// The collapsed text is a full sentence because it serves as the icon's tooltip. With an empty
// email it reads "Signed in as user" there and "Signed in" in the wide form; without an
// AuthNotifier it is empty.
QString DesktopSidebarNavigation::authText() const
{
    if (!m_auth)
        return {};
    if (!m_auth->sessionUser())
        return QStringLiteral("Not signed in");
    const QString email = m_auth->sessionUser()->email;
    if (m_collapsed)
        return QStringLiteral("Signed in as ") + (email.isEmpty() ? QStringLiteral("user") : email);
    return email.isEmpty() ? QStringLiteral("Signed in") : email;
}

// Folding is left alone: a page selected inside a folded group does not unfold it.
void DesktopSidebarNavigation::setSelectedIndex(int index)
{
    if (m_selected == index)
        return;
    m_selected = index;
    rebuild();
}

void DesktopSidebarNavigation::setCollapsed(bool collapsed)
{
    if (m_collapsed == collapsed)
        return;
    const bool expanding = m_collapsed && !collapsed;
    m_collapsed = collapsed;
    // The popup belongs to the narrow form and hangs beside an icon that the rebuild is about to
    // replace.
    if (expanding) {
        removePopup();
        m_popupIndex.reset();
    }
    m_widthAnimation->stop();
    // Starts from the width of this moment, so a toggle in the middle of an animation turns back
    // from there without a jump.
    m_widthAnimation->setStartValue(width());
    m_widthAnimation->setEndValue(collapsed ? kCollapsedWidth : kExpandedWidth);
    m_widthAnimation->start();
    // The content takes its new form at once, while the width around it still moves for 250 ms.
    rebuild();
}

void DesktopSidebarNavigation::pointerEnteredItem(int destination)
{
    if (!m_collapsed)
        return;
    // value() gives a default destination for an index out of range, where at() would assert.
    if (m_destinations.value(destination).hasSubDestinations()) {
        m_pointerOnGroupIcon = true;
        showSubNavigationPopup(destination);
    } else {
        removePopup();
        m_popupIndex.reset();
    }
}

void DesktopSidebarNavigation::pointerLeftItem(int destination)
{
    if (!m_destinations.value(destination).hasSubDestinations())
        return;
    // The popup asks this flag when its hide timer runs out; once it is false, the icon no longer
    // holds the popup open.
    m_pointerOnGroupIcon = false;
    QPointer<DesktopSidebarNavigation> self(this);
    QTimer::singleShot(100, this, [this, destination] {
        if (m_popupIndex != destination)
            removePopup();
    });
}

void DesktopSidebarNavigation::refreshKitStyle()
{
    rebuild();
}

void DesktopSidebarNavigation::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ThemeColors &t = currentTheme();
    // The window's sidebar backdrop: one plain colour here.
    p.fillRect(rect(), t.surfaceContainerHighest.isValid() ? t.surfaceContainerHighest : t.surface);
    p.fillRect(QRect(width() - 1, 0, 1, height()), withOpacity(t.outline, 0.2));
}

void DesktopSidebarNavigation::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap on empty space (or a group icon) of the collapsed sidebar expands it.
    if (m_collapsed && m_onToggle)
        m_onToggle();
    QWidget::mouseReleaseEvent(event);
}

// Throws the old column away and builds header, items and footer anew from the current members.
// Whatever must survive, such as the unfolded groups and the toggle's angle, is therefore kept in
// members and not in the widgets.
void DesktopSidebarNavigation::rebuild()
{
    // The old sidebar may be inside the event that asked for the rebuild: it goes later, but
    // leaves the layout at once.
    if (m_sidebar) {
        m_sidebar->hide();
        layout()->removeWidget(m_sidebar);
        m_sidebar->deleteLater();
    }
    // These point to items of the old column, which are about to be deleted.
    m_items.clear();
    setCursor(m_collapsed ? Qt::PointingHandCursor : Qt::ArrowCursor);

    QList<QWidget *> children;
    for (int d = 0; d < m_destinations.size(); ++d) {
        const ZavorizDestination &destination = m_destinations.at(d);
        QWidget *item = nullptr;
        if (m_collapsed) {
            // A group's icon stands for all its pages, so it lights up when the selected one is
            // among them; a plain icon only for its own page.
            const bool highlighted = destination.hasSubDestinations() ? destinationHoldsPage(d, m_selected)
                                                                      : pageOfDestination(d) == m_selected;
            std::function<void()> onTap;
            // A group gets no tap handler, which is what makes its icon let the release through to
            // the sidebar.
            if (!destination.hasSubDestinations())
                onTap = [this, d] {
                    if (m_onSelect)
                        m_onSelect(pageOfDestination(d));
                };
            item = new CollapsedNavigationItem(this, d, destination, highlighted, onTap);
        } else if (!destination.hasSubDestinations()) {
            FSidebarItem::Options options;
            options.icon = destination.icon;
            options.label = destination.label;
            options.selected = pageOfDestination(d) == m_selected;
            // Only reports the pick; the highlight moves when setSelectedIndex comes back with the
            // new index.
            options.onPress = [this, d] {
                if (m_onSelect)
                    m_onSelect(pageOfDestination(d));
            };
            item = new FSidebarItem(options);
        } else {
            FSidebarItem::Options options;
            options.icon = destination.icon;
            options.label = destination.label;
            // The group's own row is not marked as selected in the wide form; the mark is on the
            // child row.
            options.initiallyUnfolded = m_expandedGroups.value(d, false);
            for (int s = 0; s < destination.subDestinations.size(); ++s) {
                const ZavorizDestination &sub = destination.subDestinations.at(s);
                FSidebarItem::Options child;
                child.icon = sub.icon;
                child.label = sub.label;
                child.selected = pageOfDestination(d, s) == m_selected;
                child.onPress = [this, d, s] {
                    if (m_onSelect)
                        m_onSelect(pageOfDestination(d, s));
                };
                options.children.append(new FSidebarItem(child));
            }
            auto *group = new FSidebarItem(options);
            // Remembers what the user folds or unfolds, so the next rebuild shows the groups as
            // they were left.
            connect(group, &FSidebarItem::unfoldedChanged, this,
                    [this, d](bool unfolded) { m_expandedGroups[d] = unfolded; });
            item = group;
        }
        item->setObjectName(QStringLiteral("destination_") + destination.label);
        m_items.insert(d, item);
        children.append(item);
    }

    auto *header = new QWidget;
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(8, 8, 8, 0);
    m_toggle = buildToggleButton();
    headerLayout->addWidget(m_toggle, 0, m_collapsed ? Qt::AlignHCenter : Qt::AlignRight);
    headerLayout->addSpacing(80 - 8);

    auto *footer = new QWidget;
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    if (QWidget *auth = buildAuthSection())
        footerLayout->addWidget(auth);
    if (!m_collapsed) {
        auto *version = new QLabel(versionText());
        version->setObjectName(QStringLiteral("versionLine"));
        version->setAlignment(Qt::AlignCenter);
        version->setFont(textFont(TextStyle::SmallBody, 10));
        version->setStyleSheet(QStringLiteral("color: grey; background: transparent; padding: 8px 16px;"));
        footerLayout->addWidget(version);
    }

    QList<QWidget *> content{new FSidebarGroup(children)};
    m_sidebar = new FSidebar(desktopSidebarStyle(), header, content, footer,
                             m_collapsed ? kCollapsedWidth : kExpandedWidth, this);
    // Clears the width limits of the new column so the layout can stretch and shrink it with the
    // animated width of this widget.
    m_sidebar->setMinimumWidth(0);
    m_sidebar->setMaximumWidth(QWIDGETSIZE_MAX);
    layout()->addWidget(m_sidebar);
}

QWidget *DesktopSidebarNavigation::buildToggleButton()
{
    auto *button = new ZavorizIconButton(
        outlineIcon(0xE45D),
        [this] {
            if (m_onToggle)
                m_onToggle();
        },
        16);
    button->setBorderless(true);
    button->setCustomIconColor(currentTheme().primary);
    button->setTooltipText(m_collapsed ? QStringLiteral("Expand sidebar")
                                       : QStringLiteral("Collapse sidebar"));
    button->setObjectName(QStringLiteral("sidebarToggle"));
    // Half a turn when expanded; a change of state turns it over 250 ms from where it was.
    const double turn = m_collapsed ? 0 : 180;
    // Each rebuild makes a new button, so it first takes the angle of the old one and then turns.
    // Collapsing starts it at 180 and runs to 0.
    button->setGlyphRotation(m_toggleTurn);
    if (m_toggleTurn != turn) {
        // Owned by the button, so a rebuild that deletes the button ends the turn with it.
        auto *animation = new QVariantAnimation(button);
        animation->setDuration(250);
        animation->setStartValue(m_toggleTurn);
        animation->setEndValue(turn);
        connect(animation, &QVariantAnimation::valueChanged, button,
                [button](const QVariant &v) { button->setGlyphRotation(v.toDouble()); });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        // Holds the goal from here on, not the running angle: a rebuild within the 250 ms shows
        // its button at the end position straight away.
        m_toggleTurn = turn;
    }
    return button;
}

QWidget *DesktopSidebarNavigation::buildAuthSection()
{
    if (!m_auth)
        return nullptr;
    const bool signedIn = m_auth->sessionUser().has_value();
    // The status colour, kept readable on the sidebar (the light theme's red is too pale on its grey).
    const QColor color = readableOn(signedIn ? getGreen(isDarkTheme()) : getRed(isDarkTheme()),
                                    currentTheme().surfaceContainerHighest);
    if (m_collapsed) {
        auto *icon = new QLabel;
        icon->setAlignment(Qt::AlignCenter);
        icon->setFont(iconFont(20));
        icon->setText(QString(outlineIcon(0xE19F)));
        icon->setStyleSheet(
            QStringLiteral("color: %1; background: transparent; padding: 16px;").arg(cssColor(color)));
        // The narrow form has no room for the text, so the tooltip carries it; there is no sign-in
        // or sign-out button here either.
        icon->setToolTip(authText());
        icon->setCursor(Qt::PointingHandCursor);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        icon->setObjectName(QStringLiteral("authSection"));
        return icon;
    }
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("authSection"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel(QString(outlineIcon(0xE19F)));
    icon->setFont(iconFont(16));
    icon->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(color)));
    auto *text = new QLabel(authText());
    text->setObjectName(QStringLiteral("authText"));
    text->setFont(textFont(TextStyle::SmallBody, 0, 500));
    text->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(color)));
    // 8 pixels between icon and text; signed out, the line is centred.
    row->setSpacing(0);
    if (!signedIn)
        row->addStretch(1);
    row->addWidget(icon);
    row->addSpacing(8);
    row->addWidget(text, signedIn ? 1 : 0);
    if (!signedIn)
        row->addStretch(1);
    column->addLayout(row);
    if (signedIn) {
        // The handler holds the notifier and not the sidebar, as signing out can set off a rebuild
        // that removes this very button.
        AuthNotifier *auth = m_auth;
        auto *button = new ZavorizOutlinedIconButton(outlineIcon(0xE112), QStringLiteral("Sign out"), [auth] {
            logFailures(auth->signOut(), QStringLiteral("Signing out"));
        });
        button->setObjectName(QStringLiteral("desktop_nav_sign_out_button"));
        button->setCustomLabelSize(12);
        column->addWidget(button);
    } else {
        auto *button = new ZavorizButton(QStringLiteral("Sign In"), [this] { showLoginView(this); });
        button->setObjectName(QStringLiteral("desktop_nav_sign_in_button"));
        button->setCustomLabelSize(12);
        column->addWidget(button);
    }
    return box;
}

void DesktopSidebarNavigation::showSubNavigationPopup(int destination)
{
    if (!m_collapsed)
        return;
    if (m_popupIndex == destination && m_popup)
        return;
    // Set before removePopup(), which leaves the index alone, so the index already names the new
    // group while the old popup goes.
    m_popupIndex = destination;
    removePopup();
    QWidget *item = m_items.value(destination);
    QWidget *host = window();
    if (!item || !host)
        return;
    // Placed 8 pixels right of the icon, level with its top, in the window's coordinates: as a
    // child of the window the popup can reach past the narrow sidebar, which would clip a child of
    // its own.
    const QPoint topLeft = item->mapTo(host, QPoint(item->width() + 8, 0));
    m_popup = new SubNavigationPopup(
        m_destinations.at(destination), destination, m_selected,
        [this](int page) {
            if (m_onSelect)
                m_onSelect(page);
        },
        [this] { return m_pointerOnGroupIcon; },
        [this] {
            m_popupIndex.reset();
            removePopup();
        },
        host);
    m_popup->move(topLeft);
    m_popup->show();
    m_popup->raise();
}

// Hides at once but deletes later, because the call can come from the popup's own click or timer.
// The pointer is cleared right away, so a second call does nothing. m_popupIndex is left to the
// callers.
void DesktopSidebarNavigation::removePopup()
{
    if (m_popup) {
        m_popup->hide();
        m_popup->deleteLater();
    }
    m_popup = nullptr;
}

} // namespace zavoriz

#include "moc_desktop_sidebar_navigation.cpp"
