/*
 * Draws the routes of a list of sessions on a tile map, with floating controls and info cards
 * above it. Sessions are known by their index in the options' list: lines, markers, groups and the
 * emphasis state all carry such indices, so they hold only as long as that list is unchanged.
 * Input handlers change the emphasis and then call redraw(), which recomputes colours, lines,
 * markers and cards from the current state. regroup() clears the groups, draws once without them
 * and draws again when the background clustering delivers its result.
 */
#include "training/components/map/views/multi_session_map.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "platform/map_tiles.h"
#include "tags/views/tag_chips.h"
#include "common_components/views/flow_layout.h"
#include "training/components/map/views/map_controls.h"
#include "training/components/map/views/tile_map_widget.h"
#include "utils/when_done.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <memory>

namespace zavoriz {

namespace {

constexpr int markerLayer = 1;

// Order counts: the same sessions in another order are unequal, as they must be, because groups
// and emphasis refer to positions in the list.
bool sameSessions(const std::vector<TrainingSessionWithTags> &a, const std::vector<TrainingSessionWithTags> &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

QLabel *cardLine(const QString &text, QWidget *parent, bool title = false)
{
    auto *label = new QLabel(text, parent);
    label->setFont(title ? textFont(TextStyle::MediumTitle, 14, QFont::Bold) : textFont(TextStyle::MediumBody, 12));
    return label;
}

// The relative luminance of a colour (linear-light sRGB, 0 for black to 1 for white).
double relativeLuminance(const QColor &c)
{
    // Undoes the sRGB transfer curve for one channel in 0 to 1: a straight line near black, a
    // power curve above it.
    const auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white gives 1. The grey 9E9E9E has channels of 158/255 = 0.62,
    // which become about 0.34 in linear light, and so its luminance is 0.34 too.
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

} // namespace

MultiSessionMap::MultiSessionMap(Options options, QWidget *parent) : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("MultiSessionMap"));
    m_map = new TileMapWidget(this);
    m_map->setAttribution(QStringLiteral("OpenStreetMap contributors"), MapTileSettings::fromEnvironment().licenceUrl);
    m_map->setPolylineHitTesting(true, 10);
    // The camera is placed before cameraChanged is connected below, so this first move is not
    // passed on to onMapPositionChanged.
    m_map->moveCamera(multiSessionMapCentre(m_options.sessions, m_options.initialCenter),
                      multiSessionMapZoom(m_options.sessions, m_options.initialZoom));

    // Siblings created later are stacked higher: the overlay covers the map and the controls lie
    // above both.
    m_noPositions = new NoPositionDataOverlay(this);
    m_controls = new QWidget(this);
    auto *row = new FlowLayout(m_controls, 8, 8);
    row->setContentsMargins(0, 0, 0, 0);
    m_styleSelector = new TileStyleSelector(m_map->tileStyle(), [this](TileStyle style) {
        m_map->setTileStyle(style);
    }, m_controls);
    row->addWidget(m_styleSelector);
    row->addWidget(new ZoomControls([this](double step) { m_map->zoomIn(step); },
                                    [this](double step) { m_map->zoomOut(step); }, {}, m_controls));
    // The room is asked for again at each placing, so it follows the current width and inset. It
    // leaves 16 pixels on either side: a map 400 wide with an inset of 48 gives the controls 320.
    m_placer = new MapControlsPlacer(m_controls, [this] { return width() - 32 - m_controlsRightInset; });
    placeControls();

    connect(m_map, &TileMapWidget::hoveredLinesChanged, this, [this](const QVariantList &values) {
        // The values of the hovered lines are session indices; where several lines lie under the
        // pointer the first one counts.
        std::optional<size_t> hovered;
        if (!values.isEmpty())
            hovered = size_t(values.front().toULongLong());
        // An unchanged hover ends here, because a redraw rebuilds all lines, markers and cards.
        if (hovered == m_emphasis.hovered)
            return;
        m_emphasis.hovered = hovered;
        redraw();
    });
    connect(m_map, &TileMapWidget::tapped, this, &MultiSessionMap::handleTap);
    connect(m_map, &TileMapWidget::markerTapped, this, [this](int layer, int index, const QPoint &) {
        // The marker's value, not its place in the layer, names the session, since a session can
        // have more than one marker.
        const auto &markers = m_map->markerLayer(layer);
        if (index >= 0 && size_t(index) < markers.size())
            handleSessionSelected(size_t(markers[size_t(index)].value.toULongLong()));
    });
    connect(m_map, &TileMapWidget::cameraChanged, this, [this] {
        if (m_options.onMapPositionChanged)
            m_options.onMapPositionChanged(m_map->centre(), m_map->zoom());
    });

    // Must come before regroup(), whose immediate redraw already uses the external hover.
    lookUpExternalHover();
    regroup();
    // An empty m_dark equals neither true nor false, so refreshKitStyle() is certain to apply the
    // theme's tile style this first time.
    m_dark.reset();
    refreshKitStyle();
}

// The initial centre and zoom are not applied here, so the camera stays where the user left it.
void MultiSessionMap::setOptions(Options options)
{
    // Compared before the move below, while m_options still holds the old inputs.
    const bool regroupNeeded = !sameSessions(options.sessions, m_options.sessions)
                            || !(options.mapOptions == m_options.mapOptions);
    m_options = std::move(options);
    lookUpExternalHover();
    if (regroupNeeded) {
        // Both are indices into the replaced list and could now point at another session or past
        // the end.
        m_emphasis.selected.reset();
        m_emphasis.hovered.reset();
        regroup();
    } else {
        // Other colours, callbacks or an external hover leave the groups valid, so the selection
        // survives and a redraw is enough.
        redraw();
    }
}

// Turns the caller's session id into an index. An id that is not in the list leaves no external
// hover.
void MultiSessionMap::lookUpExternalHover()
{
    m_emphasis.externallyHovered.reset();
    if (!m_options.hoveredSessionId)
        return;
    for (size_t i = 0; i < m_options.sessions.size(); ++i)
        if (m_options.sessions[i].trainingSession.id == *m_options.hoveredSessionId) {
            m_emphasis.externallyHovered = i;
            return;
        }
}

void MultiSessionMap::regroup()
{
    // Clustering compares every route with the others: off the UI thread, on copies.
    const quint64 request = ++m_groupRequest;
    m_grouping = true;
    // The old groups hold indices into the previous list, so they go before the interim redraw.
    m_groups.clear();
    redraw();
    auto future = QtConcurrent::run([sessions = m_options.sessions, options = m_options.mapOptions] {
        return groupSessionsByRoute(sessions, options);
    });
    whenDone(future, this, [this, request](std::vector<RouteGroup> groups) {
        if (request != m_groupRequest)
            return;
        m_groups = std::move(groups);
        m_grouping = false;
        // Recolours the lines by group and lets a hover card appear, which buildCard() refuses
        // while there are no groups.
        redraw();
        emit groupsChanged();
    });
}

void MultiSessionMap::redraw()
{
    const auto &sessions = m_options.sessions;
    const bool anyPositions = std::any_of(sessions.begin(), sessions.end(), [](const TrainingSessionWithTags &s) {
        return s.trainingSession.hasPositionSamples();
    });
    // Colours come first, because the polylines are built from them.
    m_colors = generateSessionColors(sessions, m_groups, m_options.mapOptions, m_options.sessionColors, m_emphasis);
    if (anyPositions) {
        m_map->setPolylines(buildSessionPolylines(sessions, m_colors, m_emphasis));
        m_map->setMarkerLayer(markerLayer, buildSessionMarkers(sessions, m_emphasis));
    } else {
        m_map->setPolylines({});
        m_map->setMarkerLayer(markerLayer, {});
    }
    m_noPositions->setVisible(!anyPositions);
    updateCards();
}

// Replaces `old` with a new card and returns it, or returns null for a hovered session that is in
// no group. The caller checks the index and must store the result, since `old` is gone in either
// case.
QWidget *MultiSessionMap::buildCard(size_t index, bool hover, QWidget *old)
{
    delete old;
    const TrainingSessionWithTags &entry = m_options.sessions[index];
    const TrainingSession &session = entry.trainingSession;
    int similar = 0;
    if (hover) {
        const auto group = std::find_if(m_groups.begin(), m_groups.end(), [index](const RouteGroup &g) {
            return std::find(g.members.begin(), g.members.end(), index) != g.members.end();
        });
        if (group == m_groups.end())
            return nullptr;
        // The count includes the hovered session itself: in a group of three the card says 3.
        similar = int(group->members.size());
    }
    auto *card = new QFrame(this);
    card->setObjectName(hover ? QStringLiteral("hoverInfoCard") : QStringLiteral("sessionInfoCard"));
    QColor fill = currentTheme().card;
    fill.setAlphaF(0.9f);
    // The object name limits the box to the card. QLabel derives from QFrame, so a plain QFrame
    // selector would match the text lines as well.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 10px; } QLabel { color: %3; background: transparent; }")
                            .arg(card->objectName(), cssColor(fill), cssColor(currentTheme().onSurface)));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(3);
    column->addWidget(cardLine(session.type, card, true));
    column->addWidget(cardLine(QStringLiteral("Date: ") + session.startTime.toString(QStringLiteral("yyyy-MM-dd")), card));
    column->addWidget(cardLine(QStringLiteral("Distance: %1 km").arg(sessionRouteLength(session) / 1000.0, 0, 'f', 2), card));
    if (hover)
        column->addWidget(cardLine(QStringLiteral("Similar sessions: %1").arg(similar), card));
    if (!entry.tags.empty()) {
        auto *heading = cardLine(QStringLiteral("Tags:"), card);
        heading->setFont(textFont(TextStyle::MediumBody, 13, QFont::Bold));
        column->addWidget(heading);
        // The chips wrap onto further rows where the card would grow wider than the map.
        auto *tags = new FlowLayout(nullptr, 4, 4);
        for (const TagModel &tag : entry.tags) {
            if (hover) {
                tags->addWidget(new TagChipSquared(tag.color, tag.displayName(), 1.0, true, {}, card));
                continue;
            }
            // A tag without a usable colour gets grey. Its luminance of about 0.34 is below 0.5,
            // so the text on it is white; a light colour gets black text.
            const QColor colour = tag.colorAsColor().value_or(QColor(0xFF9E9E9Eu));
            QColor chipFill = colour;
            chipFill.setAlphaF(0.8f);
            const bool lightChip = relativeLuminance(colour) > 0.5;
            auto *chip = new QLabel(tag.displayName(), card);
            chip->setFont(textFont(TextStyle::MediumBody, 12));
            chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 6px; padding: 1px 6px; color: %3; }")
                                    .arg(cssColor(chipFill), cssColor(colour), lightChip ? QStringLiteral("black") : QStringLiteral("white")));
            tags->addWidget(chip);
        }
        column->addLayout(tags);
    }
    // The card takes its natural width up to the map's width less 32, but that limit never drops
    // below 200. On a map 500 wide a card wanting 600 gets 468 and its height is worked out for
    // 468, because wrapped chips need more rows.
    const int width = std::min(card->sizeHint().width(), std::max(200, this->width() - 32));
    card->resize(width, column->hasHeightForWidth() ? column->totalHeightForWidth(width)
                                                    : card->sizeHint().height());
    // A child added to a parent that is already visible stays hidden until it is shown.
    card->show();
    return card;
}

void MultiSessionMap::updateCards()
{
    const auto &selected = m_emphasis.selected;
    const auto &hovered = m_emphasis.hovered;
    // Without a valid selection the comma expression deletes the old card and yields null, so the
    // member never keeps a dangling pointer.
    m_sessionCard = selected && *selected < m_options.sessions.size() ? buildCard(*selected, false, m_sessionCard)
                                                                      : (delete m_sessionCard, nullptr);
    // A session that is both hovered and selected gets just the selection card.
    m_hoverCard = hovered && hovered != selected && *hovered < m_options.sessions.size()
                      ? buildCard(*hovered, true, m_hoverCard)
                      : (delete m_hoverCard, nullptr);
    // Below the controls row so that the selectors stay reachable.
    const int top = 16 + m_controls->height() + 8;
    // With controls 40 high, top is 16 + 40 + 8 = 64; the hover card goes there too, or to 228
    // while a session is selected.
    if (m_sessionCard)
        m_sessionCard->move(16, top);
    if (m_hoverCard)
        m_hoverCard->move(16, selected ? top + 164 : top);
    // Newly built cards are stacked on top of their siblings, so the controls are lifted above
    // them again.
    m_controls->raise();
}

void MultiSessionMap::handleTap(const LatLng &point, const QPoint &globalPosition)
{
    if (m_emphasis.hovered) {
        // A tap on the line under the pointer selects it (no toggle) and opens its menu.
        const size_t index = *m_emphasis.hovered;
        m_emphasis.selected = index;
        redraw();
        // Waits for the event loop, so the tap is fully handled before the menu opens. With `this`
        // as context the call is dropped if the map is destroyed first.
        QTimer::singleShot(0, this, [this, index, globalPosition] { showContextMenu(index, globalPosition); });
        return;
    }
    // With a selection and no hovered line, the tap only clears it; another tap is needed to pick
    // the nearest session.
    if (m_emphasis.selected) {
        m_emphasis.selected.reset();
        redraw();
        return;
    }
    if (const auto nearest = nearestSessionWithin(m_options.sessions, point))
        handleSessionSelected(*nearest);
}

// Toggles: choosing the selected session again clears it. The callback runs after the redraw and
// for a new selection, not for a cleared one.
void MultiSessionMap::handleSessionSelected(size_t index)
{
    if (index >= m_options.sessions.size())
        return;
    if (m_emphasis.selected == index)
        m_emphasis.selected.reset();
    else
        m_emphasis.selected = index;
    redraw();
    if (m_emphasis.selected && m_options.onSessionSelected)
        m_options.onSessionSelected(m_options.sessions[*m_emphasis.selected]);
}

void MultiSessionMap::showContextMenu(size_t index, const QPoint &globalPosition)
{
    // The call is deferred, so the sessions may have been replaced since the tap.
    if (index >= m_options.sessions.size())
        return;
    emit contextMenuRequested(index, globalPosition);
    // The menu action keeps its own copies of the session and callback, so it does not depend on
    // m_options when it is chosen later.
    const TrainingSessionWithTags session = m_options.sessions[index];
    auto show = m_options.onShowSession;
    ZavorizMenuItem item{.label = QStringLiteral("Show training session"), .action = [show, session] {
                             if (show)
                                 show(session);
                         }};
    showZavorizContextMenu(this, {item}, window()->mapFromGlobal(globalPosition));
}

void MultiSessionMap::refreshKitStyle()
{
    const bool dark = currentTheme().dark;
    // Without a change of theme the tile style stays, which keeps a style the user picked in the
    // dropdown.
    if (m_dark == dark)
        return;
    m_dark = dark;
    const TileStyle style = dark ? TileStyle::Dark : TileStyle::Light;
    m_map->setTileStyle(style);
    m_styleSelector->setSelected(style);
    // Cards take the theme's colours into their style sheet when built, so they have to be built
    // again.
    updateCards();
}

void MultiSessionMap::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The map and the overlay are in no layout, so they are fitted to the widget by hand.
    m_map->setGeometry(rect());
    m_noPositions->setGeometry(rect());
    placeControls();
}

void MultiSessionMap::setControlsRightInset(int inset)
{
    m_controlsRightInset = inset;
    placeControls();
}

void MultiSessionMap::placeControls()
{
    m_placer->place();
}

} // namespace zavoriz

#include "moc_multi_session_map.cpp"
