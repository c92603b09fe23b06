/*
 * Shows the sessions of a widget's controller on a map, or a text when there are none. The
 * controller holds the data; its three change signals all lead to render(), which reads the whole
 * state again. The map is created at the first non-empty result and then reused, and its callbacks
 * report selection and camera position back to the controller.
 */
#include "training/components/map/views/multi_session_map_with_query.h"

#include "core/service_registry.h"
#include "training/components/map/multi_session_map_with_query_controller.h"
#include "training/components/map/views/multi_session_map.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace zavoriz {

MultiSessionMapWithQuery::MultiSessionMapWithQuery(const QString &widgetId, std::function<void(const Value &)> openSession,
                                                   std::optional<SessionMapOptions> mapOptions, QWidget *parent)
    : QWidget(parent), m_openSession(std::move(openSession))
{
    setObjectName(QStringLiteral("MultiSessionMapWithQuery"));
    if (auto *found = ServiceRegistry::instance().find<AbstractZavorizWidgetController>(widgetId))
        m_controller = dynamic_cast<MultiSessionMapWithQueryController *>(found);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_loadingBar = new QProgressBar(this);
    // An empty range makes Qt show a busy indicator instead of a percentage.
    m_loadingBar->setRange(0, 0);
    m_loadingBar->setTextVisible(false);
    m_loadingBar->setFixedHeight(3);
    column->addWidget(m_loadingBar);
    m_emptyText = new QLabel(QStringLiteral("No sessions available for the selected date range"), this);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);   // a narrow tile breaks the line instead of cutting it
    column->addWidget(m_emptyText, 1);
    // Without a controller the widget stays on the empty text. Nothing is connected, so render()
    // can use m_controller unchecked.
    if (!m_controller) {
        m_loadingBar->hide();
        return;
    }
    // Set before the signals are connected, so it causes no extra render; the call at the end
    // draws with these options.
    if (mapOptions)
        m_controller->setMapOptions(*mapOptions);
    connect(m_controller, &MultiSessionMapWithQueryController::sessionsChanged, this, &MultiSessionMapWithQuery::render);
    connect(m_controller, &MultiSessionMapWithQueryController::isLoadingChanged, this, &MultiSessionMapWithQuery::render);
    connect(m_controller, &MultiSessionMapWithQueryController::mapOptionsChanged, this, &MultiSessionMapWithQuery::render);
    render();
}

void MultiSessionMapWithQuery::render()
{
    m_loadingBar->setVisible(m_controller->isLoading());
    const bool empty = m_controller->sessions().empty();
    m_emptyText->setVisible(empty);
    if (empty) {
        // Hidden rather than deleted, so the map keeps its camera for the next non-empty result.
        if (m_map)
            m_map->hide();
        return;
    }
    MultiSessionMap::Options options;
    options.sessions = m_controller->sessions();
    options.mapOptions = m_controller->mapOptions();
    // The map reads centre and zoom in its constructor alone, so on later renders these two values
    // do not move the camera.
    options.initialCenter = m_controller->mapCentre();
    options.initialZoom = m_controller->mapZoom();
    MultiSessionMapWithQueryController *controller = m_controller;
    options.onSessionSelected = [controller](const TrainingSessionWithTags &s) { controller->onSessionSelected(s); };
    options.onMapPositionChanged = [controller](const LatLng &centre, double zoom) { controller->saveMapPosition(centre, zoom); };
    // Holds its own copy of the callback, which may be empty and is therefore tested when the menu
    // entry is used.
    options.onShowSession = [open = m_openSession](const TrainingSessionWithTags &s) {
        if (open)
            open(s.trainingSession.toMapDomainPrefixed());
    };
    if (!m_map) {
        m_map = new MultiSessionMap(std::move(options), this);
        static_cast<QVBoxLayout *>(layout())->addWidget(m_map, 1);
    } else {
        m_map->setOptions(std::move(options));
    }
    // Needed after an empty result hid the map, and for a new map added to a parent that is
    // already visible.
    m_map->show();
}

} // namespace zavoriz

#include "moc_multi_session_map_with_query.cpp"
