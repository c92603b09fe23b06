/*
 * Shows the workbench sessions of the explorer state as tabs, as routes on a map and as curves on
 * a chart. Each change signal of the state runs rebuild, which refills the graph provider, makes
 * the tabs anew and hands fresh options to the map. Hover takes a shorter path: a tab calls
 * setHoveredSession, which tells the provider and the map. The map and the chart are made once and
 * live as long as the widget, while rebuildArea replaces the frames around them when a maximize
 * flag changes and cross-fades from a picture of the old content.
 */
#include "training/session_explorer/views/session_explorer_workbench_widget.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/material_icons.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/zavoriz_button.h"
#include "core/abstract_custom_script_repository.h"
#include "training/components/graph/training_multi_session_graph_provider.h"
#include "training/components/graph/views/training_multi_session_graph.h"
#include "training/components/map/views/multi_session_map.h"
#include "training/components/map/views/tile_map_widget.h"
#include "training/session_explorer/session_explorer_state.h"
#include "training/session_explorer/views/session_explorer_tab.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace zavoriz {

namespace {

// Shared by the constructor and updateMap, so replacing the map's options later keeps the same
// clustering settings. Tag and session type colours are off because updateMap supplies the
// workbench's own colour for each session.
SessionMapOptions workbenchMapOptions()
{
    SessionMapOptions options;
    options.useTagsColors = false;
    options.useSessionTypeColors = false;
    options.useDBScan = true;
    options.dbscanEpsilonInMeters = 100.0;
    options.dbscanMinPoints = 2;
    options.useRouteSimilarity = true;
    return options;
}

} // namespace

SessionExplorerWorkbenchWidget::SessionExplorerWorkbenchWidget(SessionExplorerState &state, QWidget *parent)
    : QWidget(parent), m_state(state),
      m_graphProvider(std::make_unique<TrainingMultiSessionGraphProvider>(
          ServiceRegistry::instance().find<AbstractCustomScriptRepository>()))
{
    setObjectName(QStringLiteral("SessionExplorerWorkbenchWidget"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(8, 8, 8, 8);
    m_column->setSpacing(4);

    auto *top = new QHBoxLayout;
    top->addStretch(1);
    auto *clear = new ZavorizButtonDestructive(QStringLiteral("Clear Workbench"), [this] { m_state.clearWorkbench(); });
    clear->setGlyph(materialIcon("close"));
    m_clear = clear;
    top->addWidget(m_clear);
    m_column->addLayout(top);

    m_tabBox = new QWidget;
    m_tabLayout = new FlowLayout(m_tabBox, 6, 4);
    m_tabLayout->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_tabBox);

    MultiSessionMap::Options mapOptions;
    mapOptions.mapOptions = workbenchMapOptions();
    mapOptions.initialZoom = 12;
    // Made without a parent, like the chart below; rebuildArea puts both into the area.
    m_map = new MultiSessionMap(mapOptions);
    // The maximize toggle stands in the map's top right corner.
    m_map->setControlsRightInset(64);
    m_graph = new TrainingMultiSessionGraph(*m_graphProvider);
    // And in the graph's: its bar of controls wraps before it (the toggle ends 12 from the right,
    // some 32 wide; the bar starts 8 in).
    m_graph->setControlsRightInset(40);

    m_area = new QWidget;
    m_areaLayout = new QVBoxLayout(m_area);
    m_areaLayout->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_area, 1);

    connect(&state, &SessionExplorerState::changed, this, &SessionExplorerWorkbenchWidget::rebuild);
    // Both calls need the map, the chart and the area made above. The first places the map and the
    // chart, the second fills them from the present state, since the signal reports just later
    // changes.
    rebuildArea();
    rebuild();
}

// Members are destroyed before the QWidget base deletes its children. Left to the base, the chart
// would outlive m_graphProvider, to which it holds a reference.
SessionExplorerWorkbenchWidget::~SessionExplorerWorkbenchWidget()
{
    if (m_areaTransition)
        m_areaTransition->stop();
    // The chart listens to the provider: it goes first.
    delete m_graph;
    m_graph = nullptr;
}

// Makes everything anew from the state instead of comparing old and new sessions, so no tab
// pointer taken from tabs() may be kept across a state change.
void SessionExplorerWorkbenchWidget::rebuild()
{
    std::vector<Value> maps;
    for (const TrainingSessionWorkbenchData &entry : m_state.workbenchSessions())
        maps.push_back(entry.toMapDomainPrefixed());
    m_graphProvider->initialize(maps, m_state.workbenchColors());

    m_clear->setVisible(!m_state.workbenchSessions().empty());
    for (SessionExplorerTab *tab : m_tabs) {
        m_tabLayout->removeWidget(tab);
        // A tab's own close button can lead here while its click handler is still running, so the
        // deletion waits for the event loop. The tab is taken out of the layout first, or it would
        // hold a place beside the new ones until then.
        tab->deleteLater();
    }
    m_tabs.clear();
    for (const TrainingSessionWorkbenchData &entry : m_state.workbenchSessions()) {
        SessionExplorerTab::Options options;
        options.session = entry.toTrainingSession();
        options.title = SessionExplorerState::getSessionTabTitle(entry);
        // A session without an entry leaves the option empty, and its tab then uses the theme's
        // fill.
        if (m_state.workbenchColors().contains(entry.id))
            options.color = m_state.workbenchColors().value(entry.id);
        // The callbacks outlive this loop and the entry it refers to, so they capture a copy of
        // the id.
        const QString id = entry.id;
        options.onTap = [] {};
        options.onClose = [this, id] { m_state.removeFromWorkbench(id); };
        options.onHover = [this, id](bool hovered) {
            setHoveredSession(hovered ? std::optional<QString>(id) : std::nullopt);
        };
        auto *tab = new SessionExplorerTab(std::move(options));
        m_tabLayout->addWidget(tab);
        m_tabs.push_back(tab);
    }
    m_tabBox->setVisible(!m_tabs.empty());
    // A tab closed under the pointer is gone without the pointer leaving it: its session's
    // highlight goes with it, or the sessions that stay would be left dimmed.
    if (m_hovered &&
        std::none_of(m_state.workbenchSessions().begin(), m_state.workbenchSessions().end(),
                     [&](const TrainingSessionWorkbenchData &e) { return e.id == *m_hovered; })) {
        m_hovered.reset();
        m_graphProvider->setHoveredSessionId(std::nullopt);
    }
    // Comes last because it passes m_hovered on to the map, and the check above may just have
    // cleared it.
    updateMap();
}

// Replaces the map's options as a whole, for a changed session list and for a changed hover alike.
// Just the first of these may move the camera, or pointing at a tab would throw away the user's
// pan and zoom.
void SessionExplorerWorkbenchWidget::updateMap()
{
    MultiSessionMap::Options options;
    for (const TrainingSessionWorkbenchData &entry : m_state.workbenchSessions())
        options.sessions.push_back(TrainingSessionWithTags{entry.toTrainingSession(), {}});
    options.mapOptions = workbenchMapOptions();
    options.initialZoom = 12;
    options.sessionColors = m_state.workbenchColors();
    options.hoveredSessionId = m_hovered;
    // The camera fits the routes again whenever sessions join or leave.
    QStringList ids;
    for (const TrainingSessionWithTags &s : options.sessions)
        ids << s.trainingSession.id;
    // The ids are compared in workbench order: going from a, b to a, b, c fits the camera, while a
    // hover change leaves the list equal. With an empty workbench at the start both lists are
    // empty and the camera stays put.
    const bool fit = ids != m_mapSessionIds;
    m_mapSessionIds = ids;
    // Centre and zoom are worked out before the options are moved into the map, because the
    // session list goes with them.
    const LatLng centre = multiSessionMapCentre(options.sessions, std::nullopt);
    const double zoom = multiSessionMapZoom(options.sessions, 12);
    m_map->setOptions(std::move(options));
    if (fit)
        m_map->map()->moveCamera(centre, zoom);
}

void SessionExplorerWorkbenchWidget::setHoveredSession(const std::optional<QString> &sessionId)
{
    // A repeated report ends here and spares the map a full set of new options.
    if (m_hovered == sessionId)
        return;
    m_hovered = sessionId;
    m_graphProvider->setHoveredSessionId(sessionId);
    updateMap();
}

void SessionExplorerWorkbenchWidget::setMapMaximized(bool maximized)
{
    m_mapMaximized = maximized;
    rebuildArea();
}

// The two flags are independent. If both are set, rebuildArea lets the map win, and the chart
// shows alone once the map's flag is cleared.
void SessionExplorerWorkbenchWidget::setGraphMaximized(bool maximized)
{
    m_graphMaximized = maximized;
    rebuildArea();
}

// Wraps the content in a new box with a toggle button floating over it. The box becomes the
// content's parent, so the content must be taken out again before the box is deleted.
QWidget *SessionExplorerWorkbenchWidget::withToggle(QWidget *content, bool maximized, std::function<void()> toggle)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // The content may have been hidden while the other one was maximized, and a layout does not
    // show a widget that was hidden explicitly. By now it has the box as parent, so showing it
    // opens no window of its own.
    content->show();
    // The button is a child of the box but not in its layout, which would otherwise give it a row
    // of its own instead of letting it overlap the content.
    auto *button = new ZavorizIconButton(materialIcon(maximized ? "fullscreen_exit" : "fullscreen"), std::move(toggle), 16, box);
    button->setTooltipText(maximized ? QStringLiteral("Minimize") : QStringLiteral("Maximize"));
    button->setBackgroundColor(withOpacity(currentTheme().card, 0.8));
    button->setObjectName(maximized ? QStringLiteral("minimizeToggle") : QStringLiteral("maximizeToggle"));
    // Kept at the top right corner whatever the box's size.
    class Corner final : public QObject {
    public:
        // Being a child of the box, the filter is deleted with it and nobody has to keep a pointer
        // to it.
        Corner(QWidget *box, QWidget *button) : QObject(box), m_box(box), m_button(button) { box->installEventFilter(this); }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
                m_button->adjustSize();
                // Leaves a margin of 12 at the right and the top: in a box 600 wide, a button 32
                // wide lands at x = 600 - 32 - 12 = 556.
                m_button->move(m_box->width() - m_button->width() - 12, 12);
                m_button->raise();
            }
            // The event is just observed, so the box still handles its own resize and show.
            return false;
        }

    private:
        QWidget *m_box;
        QWidget *m_button;
    };
    new Corner(box, button);
    return box;
}

// Builds the content for the present flags: the map alone, the chart alone, or both with equal
// stretch. The order matters: decide on the fade, end a running one, take the picture, free the
// map and the chart, then delete the old frames.
void SessionExplorerWorkbenchWidget::rebuildArea()
{
    const QString identity = QStringLiteral("%1-%2").arg(m_mapMaximized ? QStringLiteral("true") : QStringLiteral("false"),
                                                         m_graphMaximized ? QStringLiteral("true") : QStringLiteral("false"));
    // The first content and a rebuild showing the same content appear at once.
    const bool crossFade = m_areaContent && identity != m_areaIdentity && m_area->isVisible();
    // Stored after the comparison above, which needs the identity of the content still on show.
    m_areaIdentity = identity;
    // Ends a running fade before the picture is taken, so that the content is grabbed at full
    // opacity and in its final place.
    finishAreaTransition();
    QPixmap before;
    QRect beforeRect;
    if (crossFade) {
        before = m_areaContent->grab();
        beforeRect = m_areaContent->geometry();
    }
    // The map and the chart stay; only their frames are made anew.
    m_map->setParent(nullptr);
    m_graph->setParent(nullptr);
    if (m_areaContent) {
        m_areaLayout->removeWidget(m_areaContent);
        // Deleting a widget deletes its children, so this relies on the map and the chart having
        // been detached above.
        delete m_areaContent;
    }
    m_areaContent = new QWidget;
    auto *layout = new QVBoxLayout(m_areaContent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (m_mapMaximized) {
        layout->addWidget(withToggle(m_map, true, [this] { setMapMaximized(false); }));
        // The hidden chart still gets the content as parent, so it has an owner and is no
        // top-level widget. The next rebuild detaches it in the same way as a visible one.
        m_graph->setParent(m_areaContent);
        m_graph->hide();
    } else if (m_graphMaximized) {
        layout->addWidget(withToggle(m_graph, true, [this] { setGraphMaximized(false); }));
        m_map->setParent(m_areaContent);
        m_map->hide();
    } else {
        layout->addWidget(withToggle(m_map, false, [this] { setMapMaximized(true); }), 1);
        layout->addWidget(withToggle(m_graph, false, [this] { setGraphMaximized(true); }), 1);
    }
    m_areaLayout->addWidget(m_areaContent);
    m_areaContent->show();
    // Starts once the new content is in place, because the fade puts its effect and geometry on
    // that widget.
    if (crossFade)
        startAreaTransition(before, beforeRect);
}

void SessionExplorerWorkbenchWidget::startAreaTransition(const QPixmap &before, const QRect &beforeRect)
{
    // The old content (a picture of it: its map and chart now belong to the new one) fades out
    // while the new one fades in, sliding up from 5 % of its height below its place.
    auto *picture = new QLabel(m_area);
    picture->setPixmap(before);
    // The picture has the same parent as the content it replaces, so the old geometry fits without
    // conversion.
    picture->setGeometry(beforeRect);
    auto *pictureOpacity = new QGraphicsOpacityEffect(picture);
    picture->setGraphicsEffect(pictureOpacity);
    picture->show();
    picture->stackUnder(m_areaContent);
    m_areaBefore = picture;
    auto *opacity = new QGraphicsOpacityEffect(m_areaContent);
    m_areaContent->setGraphicsEffect(opacity);
    // One step of the fade, with t from 0 to 1. In an area 400 high the content starts 0.05 * 400
    // = 20 pixels low, and at t = 0.5 it is 10 pixels low with both opacities at 0.5. The area is
    // measured anew at each step, so a resize during the fade is followed.
    auto apply = [this, opacity, pictureOpacity](double t) {
        opacity->setOpacity(t);
        pictureOpacity->setOpacity(1.0 - t);
        const QRect place = m_area->contentsRect();
        m_areaContent->setGeometry(place.translated(0, qRound((1.0 - t) * 0.05 * place.height())));
    };
    // Sets the first frame now; otherwise the new content could be painted at full opacity before
    // the animation's first step.
    apply(0.0);
    m_areaTransition = new QVariantAnimation(this);
    m_areaTransition->setDuration(150);
    m_areaTransition->setStartValue(0.0);
    m_areaTransition->setEndValue(1.0);
    m_areaTransition->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_areaTransition, &QVariantAnimation::valueChanged, this, [apply](const QVariant &value) { apply(value.toDouble()); });
    connect(m_areaTransition, &QVariantAnimation::finished, this, &SessionExplorerWorkbenchWidget::finishAreaTransition);
    // The animation deletes itself once stopped, and the QPointer member then becomes null by
    // itself.
    m_areaTransition->start(QAbstractAnimation::DeleteWhenStopped);
}

// Runs at the natural end of a fade and also from rebuildArea to cut one short. Without a running
// fade it merely puts the content back in its place, and with no content yet it does nothing.
void SessionExplorerWorkbenchWidget::finishAreaTransition()
{
    if (m_areaTransition) {
        QVariantAnimation *transition = m_areaTransition;
        m_areaTransition = nullptr;
        // Disconnected before the stop, so that no late step reaches the effects deleted below and
        // this method is not entered again through the finished signal.
        transition->disconnect(this);
        transition->stop();
    }
    delete m_areaBefore;
    m_areaBefore = nullptr;
    // The content ends exactly where the layout places it.
    if (m_areaContent) {
        // Removing the effect also deletes it, so the step function that holds a pointer to it
        // must be disconnected by now.
        m_areaContent->setGraphicsEffect(nullptr);
        m_areaContent->setGeometry(m_area->contentsRect());
        // The fade moved the content by hand, past the layout, so the layout has to drop what it
        // had cached.
        m_areaLayout->invalidate();
    }
}

} // namespace zavoriz

#include "moc_session_explorer_workbench_widget.cpp"
