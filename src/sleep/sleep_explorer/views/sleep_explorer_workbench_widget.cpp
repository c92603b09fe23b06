/*
 * Shows the nights chosen for comparison as a row of tabs above one graph pane, or a hint text
 * when none are chosen. The state object holds the chosen nights, and its changed signal runs
 * render(), which hands the nights' maps and colours to the graph provider, rebuilds the tabs and
 * picks the pane's page. User actions go the other way: buttons and tabs call the state or the
 * provider and leave the redrawing to that signal. The pane's height follows the window, and a
 * switch of page is animated once the widget is visible.
 */
#include "sleep/sleep_explorer/views/sleep_explorer_workbench_widget.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/top_bar/views/desktop_window_top_bar.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_icon.h"
#include "sleep/sleep_explorer/sleep_explorer_state.h"
#include "sleep/sleep_explorer/sleep_multi_session_graph_provider.h"
#include "sleep/sleep_explorer/views/sleep_multi_session_graph.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace zavoriz {

// ---- SleepExplorerTab ----

SleepExplorerTab::SleepExplorerTab(const SleepWorkbenchData &entry, std::optional<QColor> color,
                                   std::function<void()> onClose, std::function<void(bool)> onHover, QWidget *parent)
    : QWidget(parent), m_id(entry.id), m_label(labelFor(entry.date))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tab = new ZavorizExplorerTab(new ZavorizIcon(materialIcon("bedtime"), 12), m_label, std::move(onClose), color,
                                   std::move(onHover), this);
    layout->addWidget(m_tab);
}

// Both forms give an empty text for an invalid date, so such a tab has an empty label. In the
// fallback the ISO text is cut at the first T: "2024-03-05T22:10:00.000" becomes "2024-03-05".
QString SleepExplorerTab::labelFor(const QDateTime &date)
{
    const QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
    if (!text.isEmpty())
        return text;
    return date.toString(Qt::ISODateWithMs).section(QLatin1Char('T'), 0, 0);
}

// ---- SleepExplorerWorkbenchWidget ----

SleepExplorerWorkbenchWidget::SleepExplorerWorkbenchWidget(SleepExplorerState &state, QWidget *parent)
    : QWidget(parent), m_state(state)
{
    // Made first, so it goes before the graph when the children are deleted; the graph
    // guards its pointer.
    m_provider = new SleepMultiSessionGraphProvider(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    // Made without a parent because the scroll area takes ownership in setWidget().
    auto *panel = new QWidget;
    m_panel = panel;
    // The style sheet in refreshKitStyle() selects by this object name, which keeps the background
    // and border off the panel's children. Rename both together.
    panel->setObjectName(QStringLiteral("sleepWorkbenchPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    scroll->setWidget(panel);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->addStretch(1);
    // The hovered id is cleared separately because the tabs are taken away here and need not
    // report the pointer leaving first.
    m_clear = new ZavorizButtonDestructive(QStringLiteral("Clear Workbench"), [this] {
        m_state.clearWorkbench();
        m_provider->clearHoverState();
    }, panel);
    m_clear->setGlyph(materialIcon("close"));
    top->addWidget(m_clear);
    column->addLayout(top);
    column->addSpacing(8);

    m_tabRow = new QWidget(panel);
    new FlowLayout(m_tabRow, 8, 8);
    column->addWidget(m_tabRow);
    column->addSpacing(16);

    m_pane = new QWidget(panel);
    m_paneStack = new QStackedLayout(m_pane);
    m_empty = new QWidget(m_pane);
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch(1);
    m_emptyIcon = new ZavorizIcon(materialIcon("bedtime"), 64, currentTheme().outline, m_empty);
    emptyColumn->addWidget(m_emptyIcon, 0, Qt::AlignHCenter);
    emptyColumn->addSpacing(16);
    auto *title = new QLabel(QStringLiteral("No sleep data selected"), m_empty);
    title->setFont(textFont(TextStyle::MediumTitle));
    emptyColumn->addWidget(title, 0, Qt::AlignHCenter);
    emptyColumn->addSpacing(8);
    auto *hint = new QLabel(QStringLiteral("Click on sleep records in the sidebar to add them to the workbench"), m_empty);
    hint->setFont(textFont(TextStyle::SmallBody));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    emptyColumn->addWidget(hint);
    emptyColumn->addStretch(1);
    m_paneStack->addWidget(m_empty);

    m_slot = new QWidget(m_pane);
    auto *slotLayout = new QVBoxLayout(m_slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_graph = new SleepMultiSessionGraph(*m_provider, m_slot);
    slotLayout->addWidget(m_graph);
    // The toggle on a dark translucent square over the graph.
    m_toggleBox = new QWidget(m_slot);
    // The box is a child of the slot but not in its layout, so it can float over the graph. The
    // price is that placeToggle() has to position it by hand.
    m_toggleBox->setObjectName(QStringLiteral("sleepViewToggle"));
    m_toggleBox->setAttribute(Qt::WA_StyledBackground);
    auto *boxLayout = new QHBoxLayout(m_toggleBox);
    boxLayout->setContentsMargins(2, 2, 2, 2);
    m_toggle = new ZavorizIconButton(materialIcon("fullscreen"), [this] {
        m_maximized = !m_maximized;
        render();
        fadeInPane();
    }, 16, m_toggleBox);
    m_toggle->setBorderless(true);
    m_toggle->setCustomIconColor(QColor(Qt::white));
    boxLayout->addWidget(m_toggle);
    // Lets eventFilter() see the slot's resizes, which this widget's own resizeEvent() does not
    // report.
    m_slot->installEventFilter(this);
    m_paneStack->addWidget(m_slot);
    column->addWidget(m_pane);
    column->addStretch(1);

    // The signal covers later changes only, so the constructor also calls render() itself. That
    // call must stay last, since it uses the tab row, the stack, the graph's provider and the
    // toggle.
    connect(&state, &SleepExplorerState::changed, this, &SleepExplorerWorkbenchWidget::render);
    refreshKitStyle();
    render();
}

SleepExplorerWorkbenchWidget::~SleepExplorerWorkbenchWidget() = default;

// Also called from the constructor, after the panel, the empty icon and the toggle box exist. The
// border's colour is written with its alpha, which a plain name() would drop. The toggle's alpha
// counts out of 255: 77 gives 0.30 and 140 gives 0.55.
void SleepExplorerWorkbenchWidget::refreshKitStyle()
{
    const ThemeColors &theme = currentTheme();
    m_panel->setStyleSheet(QStringLiteral("#sleepWorkbenchPanel { background: %1; border-bottom: 1px solid %2; }")
                               .arg(theme.kitBackground.name(), theme.kitBorder.name(QColor::HexArgb)));
    m_emptyIcon->setColor(theme.outline);
    // Black at 30 % over the dark theme's graph; over the light theme's white that is too pale
    // for the white icon, which gets black at 55 % there.
    m_toggleBox->setStyleSheet(QStringLiteral("#sleepViewToggle { background: rgba(0, 0, 0, %1); border-radius: 6px; }")
                                   .arg(theme.dark ? 77 : 140));
}

bool SleepExplorerWorkbenchWidget::isShowingEmptyText() const
{
    return m_paneStack->currentWidget() == m_empty;
}

// The opacity effect itself is the flag: fadeInPane() installs it and the end of the fade removes
// it. Any other effect set on the pane would be read as a fade.
bool SleepExplorerWorkbenchWidget::isPaneFading() const
{
    return m_pane->graphicsEffect() != nullptr;
}

// Brings everything on screen in line with the state: first the provider's data, then the tabs,
// the toggle's look, the page and the sizes. It can run at any time after construction and does
// not change the state.
void SleepExplorerWorkbenchWidget::render()
{
    // A night's map is made once while it stays on the workbench: adding a night converts only
    // that one.
    std::vector<ValueMap> maps;
    maps.reserve(m_state.workbench().size());
    // Filled with the present nights only and then swapped in for the old cache, so the maps of
    // removed nights are dropped.
    QHash<QString, ValueMap> kept;
    for (const SleepWorkbenchData &entry : m_state.workbench()) {
        auto cached = m_mapsById.constFind(entry.id);
        // The id alone decides whether a map is reused, so an entry's data must not change under
        // the same id while it stays on the workbench.
        const ValueMap map = cached != m_mapsById.constEnd() ? *cached : entry.toMapDomainPrefixed();
        kept.insert(entry.id, map);
        maps.push_back(map);
    }
    m_mapsById = std::move(kept);
    m_provider->initialize(maps, m_state.sleepColors());

    renderTabs();
    m_toggle->setTooltipText(m_maximized ? QStringLiteral("Minimize") : QStringLiteral("Maximize"));
    m_toggle->setGlyph(materialIcon(m_maximized ? "fullscreen_exit" : "fullscreen"));
    QWidget *content = m_state.workbench().empty() ? m_empty : m_slot;
    // Fades only when the page really changes, that is between no nights and some. Adding a second
    // night leaves the page in place and does not animate.
    if (m_paneStack->currentWidget() != content) {
        m_paneStack->setCurrentWidget(content);
        fadeInPane();
    }
    // Keeps the toggle above the graph, its sibling in the slot, so that it stays visible and
    // clickable.
    m_toggleBox->raise();
    placeToggle();
    fitPane();
}

void SleepExplorerWorkbenchWidget::renderTabs()
{
    QLayout *row = m_tabRow->layout();
    // takeAt() hands the item over to the caller, hence the delete below. The widget stays a child
    // of the row until its deferred deletion runs, so it is hidden at once.
    while (QLayoutItem *item = row->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();   // the pressed close button may be inside
        }
        delete item;
    }
    m_tabs.clear();
    for (const SleepWorkbenchData &entry : m_state.workbench()) {
        // A copy, because the callbacks outlive this loop and the entry may be gone from the
        // workbench when they run.
        const QString id = entry.id;
        auto *tab = new SleepExplorerTab(
            entry, m_state.getColorForSleep(id),
            [this, id] {
                // A rebuild during this call may discard the tab that owns this callback; the
                // deferred deletion in renderTabs() keeps it alive for the next line.
                m_state.removeFromWorkbench(id);
                m_provider->clearHoverState();
            },
            [this, id](bool entered) {
                m_provider->setHoveredSessionId(entered ? std::optional<QString>(id) : std::nullopt);
            },
            m_tabRow);
        tab->setObjectName(id);
        row->addWidget(tab);
        m_tabs << tab;
    }
    m_tabRow->setVisible(!m_tabs.isEmpty());
}

void SleepExplorerWorkbenchWidget::fadeInPane()
{
    // An invisible pane would animate unseen, for example during the constructor's render().
    if (!isVisible())
        return;
    // The new content fades in over 150 ms while it slides up from 5% of the pane's height
    // below its place; the effect is dropped afterwards, so the graph paints directly again.
    if (QWidget *content = m_paneStack->currentWidget()) {
        auto *slide = new QVariantAnimation(content);
        slide->setDuration(150);
        // A pane 400 pixels high starts its slide 20 pixels down; fractions are cut off.
        slide->setStartValue(int(m_pane->height() * 0.05));
        slide->setEndValue(0);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        QPointer<QWidget> moved(content);
        connect(slide, &QVariantAnimation::valueChanged, content, [moved](const QVariant &offset) {
            if (moved)
                moved->move(0, offset.toInt());
        });
        connect(slide, &QVariantAnimation::finished, content, [moved] {
            if (moved)
                moved->move(0, 0);
        });
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
    auto *effect = new QGraphicsOpacityEffect(m_pane);
    effect->setOpacity(0);
    // Qt deletes an effect that is already installed, and the fade running on it goes too, being
    // its child. A new fade therefore replaces an unfinished one.
    m_pane->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(150);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QWidget> pane(m_pane);
    connect(fade, &QPropertyAnimation::finished, m_pane, [pane, effect] {
        // The captured effect pointer is only compared, not dereferenced, so it may be stale.
        // Removing the effect also frees the animation, which is why start() needs no deletion
        // policy.
        if (pane && pane->graphicsEffect() == effect)
            pane->setGraphicsEffect(nullptr);
    });
    fade->start();
}

// The pane gets 60 % of the window's height but at least 200 pixels: a window of 900 gives 540,
// one of 300 would give 180 and gets 200. The scroll area takes up what does not fit.
void SleepExplorerWorkbenchWidget::fitPane()
{
    const int windowHeight = window() ? window()->height() : height();
    m_pane->setFixedHeight(std::max(200, int(windowHeight * 0.6)));
}

// Puts the box 8 pixels from the slot's top and right edges. With a slot 600 wide and a box 28
// wide, x is 600 - 8 - 28 = 564.
void SleepExplorerWorkbenchWidget::placeToggle()
{
    const QSize size = m_toggleBox->sizeHint();
    m_toggleBox->setGeometry(m_slot->width() - 8 - size.width(), 8, size.width(), size.height());
}

void SleepExplorerWorkbenchWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitPane();
}

// The widget may have been sized before it was in its final window, so the height is taken again
// when it is shown.
void SleepExplorerWorkbenchWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitPane();
}

// The slot already has its new size when the resize event arrives. The event is passed on, so the
// slot still handles it itself.
bool SleepExplorerWorkbenchWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_slot && event->type() == QEvent::Resize)
        placeToggle();
    return QWidget::eventFilter(watched, event);
}

}  // namespace zavoriz

#include "moc_sleep_explorer_workbench_widget.cpp"
