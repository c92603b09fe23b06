/*
 * Builds the page of one training session and the wrapper that loads a session by id first.
 * TrainingSessionDetails takes its state from a controller shared per session id and remakes its
 * content when the session changes, while the template, figures and zones sit in holders that are
 * refilled on their own. The map, chart and planned graph come from factories set beforehand, and
 * an unset one leaves its block out. TrainingSessionDetailsWithQuery shows one body at a time:
 * loading, failed, not found or the finished page. The open functions at the end put either page
 * on the navigator.
 */
#include "training/details_view/views/training_session_details_view.h"

#include "common_components/views/flow_layout.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/labeled_data.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_icon_svg.h"
#include "data/database.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "settings/settings_provider.h"
#include "training/components/views/details_section.h"
#include "training/components/views/session_laps_table.h"
#include "training/components/views/session_metadata_header.h"
#include "training/components/zone_graph/views/time_in_zone_graph.h"
#include "training/data/queries/get_training_sessions.h"
#include "training/details_view/session_details_figures.h"
#include "training/details_view/training_session_details_controller.h"
#include "training/details_view/views/tags_section.h"
#include "training/util/training_zones.h"
#include "utils/then_in.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

// Shared by all pages and read while a page is being built. A factory set later therefore appears
// only when that block is next made.
struct DetailsFactories {
    TrainingSessionDetails::SectionFactory routeMap;
    TrainingSessionDetails::SectionFactory sampleChart;
    TrainingSessionDetails::PlannedWorkoutGraphFactory plannedWorkoutGraph;
};

DetailsFactories &detailsFactories()
{
    // A function-local static is made at the first call, so a setter may run at any point of the
    // start-up.
    static DetailsFactories factories;
    return factories;
}

// The athlete settings the page shows its zones and units in: the application's, as the settings
// pages change them. The controller loaded its own once, and it is kept for the session across
// openings; they stand in only without the application's (a view shown alone).
AthleteSettings shownAthleteSettings(const TrainingSessionDetailsController &controller)
{
    if (auto *notifier = ServiceRegistry::instance().find<AthleteSettingsNotifier>())
        return notifier->settings();
    return controller.athleteSettings().value_or(AthleteSettings::defaultSettings());
}

// The date format from the application's settings. Without a registered notifier 5 March 2024 is
// written 2024-03-05.
QString userDatePattern()
{
    if (SettingsNotifier *settings = ServiceRegistry::instance().find<SettingsNotifier>())
        return settings->settings().dateFormat;
    return QStringLiteral("yyyy-MM-dd");
}

// A centred column of an icon and lines of text, with an optional button below.
QWidget *centredState(QWidget *icon, const QStringList &lines, QWidget *button, QWidget *parent)
{
    // The icon and button may arrive without a parent, or be null. Adding them to the column hands
    // them to `box`, which then deletes them with itself. The equal stretches above and below keep
    // the group in the middle.
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    if (icon)
        column->addWidget(icon, 0, Qt::AlignHCenter);
    bool first = true;
    for (const QString &line : lines) {
        auto *label = new QLabel(line, box);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        // The first line is the title, the others are body text. An empty list, as in the loading
        // state, leaves just the icon.
        label->setFont(first ? textFont(TextStyle::MediumTitle) : textFont(TextStyle::MediumBody));
        column->addWidget(label);
        first = false;
    }
    if (button)
        column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

// The colour is written into the style sheet here, so a later theme change does not reach the
// label; refreshKitStyle() makes a new one.
QLabel *iconLabel(const char *name, const QColor &color, QWidget *parent)
{
    auto *icon = new QLabel(QString(materialIcon(name)), parent);
    icon->setFont(iconFont(48));
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(color)));
    icon->setAlignment(Qt::AlignCenter);
    return icon;
}

QWidget *figureGrid(const std::vector<SessionFigure> &figures, int perRow, QWidget *parent)
{
    // `perRow` figures a row where they fit, fewer in a narrow window (half the screen, a phone).
    auto *box = new QWidget(parent);
    auto *grid = new FlowLayout(box, 28, 10);
    grid->setColumns(perRow);
    for (const SessionFigure &f : figures)
        grid->addWidget(new CompactLabeledData(f.label, f.value, f.unit, box));
    return box;
}

// An empty box in the page's column whose content is made again on its own.
QWidget *blockHolder(QWidget *parent)
{
    // The holder keeps its place in the page's column while its content changes, so a refilled
    // block never moves to another position.
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return holder;
}

// Puts `content` (or nothing) in the holder in place of what it held.
void fillBlock(QWidget *holder, QWidget *content)
{
    // The old content must leave the layout before the new is added, or both would stand in the
    // holder together.
    clearLayoutLater(holder->layout());
    if (content)
        holder->layout()->addWidget(content);
    holder->setVisible(content != nullptr); // no gap in the column where the block is left out
}

} // namespace

void TrainingSessionDetails::setRouteMapFactory(SectionFactory factory)
{
    detailsFactories().routeMap = std::move(factory);
}
void TrainingSessionDetails::setSampleChartFactory(SectionFactory factory)
{
    detailsFactories().sampleChart = std::move(factory);
}

void TrainingSessionDetails::setPlannedWorkoutGraphFactory(PlannedWorkoutGraphFactory factory)
{
    detailsFactories().plannedWorkoutGraph = std::move(factory);
}

// One controller per session id, so reopening a page finds the cursor state, plotted variables and
// chart mode left there before. The registry holds the controller and the page keeps a plain
// reference, so it must stay registered for as long as a page uses it.
TrainingSessionDetailsController &TrainingSessionDetails::controllerFor(const TrainingSession &session)
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    if (auto *existing = registry.find<TrainingSessionDetailsController>(session.id)) {
        existing->setSession(session); // a re-imported or edited session replaces the old one
        return *existing;
    }
    return registry.registerNow<TrainingSessionDetailsController>(
        std::make_shared<TrainingSessionDetailsController>(session), session.id);
}

// The controller is fetched in the initialiser list, before anything is connected. Whatever
// setSession() emits there does not reach this page, and the closing rebuild() draws the session
// instead.
TrainingSessionDetails::TrainingSessionDetails(const TrainingSession &session, ZavorizDatabase &database,
                                               QWidget *parent)
    : QWidget(parent), m_controller(controllerFor(session)), m_database(database)
{
    setObjectName(QStringLiteral("TrainingSessionDetails"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scroll);
    auto *page = new QWidget(scroll);
    m_column = new QVBoxLayout(page);
    m_column->setContentsMargins(0, 0, 0, 24);
    scroll->setWidget(page);

    // The page is made again when the session changes; the chart and map follow the cursor and
    // selection themselves. The planned template shown or hidden changes only its own block, so
    // the route map keeps its tiles and the linked plan's panel its state. The athlete settings,
    // loaded a moment after the page opens, change only the blocks that read them: the tags
    // field being typed in, the chart and the chosen lap columns stay as they are.
    connect(&m_controller, &TrainingSessionDetailsController::sessionChanged, this,
            &TrainingSessionDetails::rebuild);
    connect(&m_controller, &TrainingSessionDetailsController::templateToShowChanged, this,
            &TrainingSessionDetails::showTemplateBlock);
    connect(&m_controller, &TrainingSessionDetailsController::isLoadingAthleteSettingsChanged, this,
            &TrainingSessionDetails::showSettingsBlocks);
    rebuild();
}

// Lists the headings in the current content, not those of a content waiting for deletion.
QStringList TrainingSessionDetails::sectionHeadings() const
{
    QStringList headings;
    if (!m_content)
        return headings;
    for (QLabel *label : m_content->findChildren<QLabel *>(QStringLiteral("detailsSectionHeading")))
        if (label->isVisibleTo(m_content))
            headings << label->text();
    return headings;
}

// Replaces the whole content, and with it the three holders, so their pointers must be set again
// here before the methods that fill them run.
void TrainingSessionDetails::rebuild()
{
    if (m_content) {
        m_column->removeWidget(m_content);
        m_content->hide();
        // Deleted from the event loop, since the change that led here may have started in a widget
        // of the old content that is still on the call stack.
        m_content->deleteLater();
    }
    // Parented to the view at first; adding it to m_column at the end moves it into the scrolled
    // page.
    m_content = new QWidget(this);
    auto *page = new QVBoxLayout(m_content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    const TrainingSession &session = m_controller.session();
    const DetailsFactories &factories = detailsFactories();

    // The map is added outside the centred column, so it spans the full width of the page. The
    // factory may also return null, which leaves no gap.
    if (session.hasPositionSamples() && factories.routeMap) {
        if (QWidget *map = factories.routeMap(m_controller, m_content)) {
            map->setFixedHeight(400);
            page->addWidget(map);
        }
    }

    auto *centre = new QHBoxLayout;
    auto *columnBox = new QWidget(m_content);
    // Read at building time, so a window resized later keeps its limit until the next rebuild. At
    // 1100 px the column stops at 900 and the two sides share the other 200.
    if (!isMobileSize(this))
        columnBox->setMaximumWidth(900);
    centre->addStretch(1);
    // Stretch 100 against 1 on each side gives the column nearly all the width up to its maximum:
    // at 408 px without a limit, about 400.
    centre->addWidget(columnBox, 100);
    centre->addStretch(1);
    page->addLayout(centre);
    auto *column = new QVBoxLayout(columnBox);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(8);

    auto *title = new QLabel(sessionDetailsTitle(session), columnBox);
    title->setObjectName(QStringLiteral("sessionDetailsTitle"));
    title->setFont(textFont(TextStyle::LargeTitle, 22, QFont::Bold));
    column->addWidget(title);
    m_figures = blockHolder(columnBox);
    column->addWidget(m_figures);
    column->addWidget(detailsSeparator(columnBox));

    column->addWidget(new TagsSection(m_controller, m_database, columnBox));
    column->addWidget(new SessionMetadataHeader(m_controller, m_database, columnBox));
    column->addWidget(detailsSeparator(columnBox));

    m_template = blockHolder(columnBox);
    column->addWidget(m_template);
    // Filled right away, as templateToShowChanged is not emitted for a template that the
    // controller already holds.
    showTemplateBlock();

    if (m_controller.hasAnySamples()) {
        column->addWidget(detailsSectionHeading(QStringLiteral("TRAINING DATA"), columnBox));
        if (factories.sampleChart)
            if (QWidget *chart = factories.sampleChart(m_controller, columnBox)) {
                chart->setMinimumHeight(500);
                column->addWidget(chart);
            }
        column->addWidget(detailsSeparator(columnBox));
    }

    m_zones = blockHolder(columnBox);
    column->addWidget(m_zones);

    if (!sessionLaps(session).empty()) {
        column->addWidget(detailsSectionHeading(QStringLiteral("LAPS"), columnBox));
        column->addWidget(new SessionLapsTable(m_controller, columnBox));
    }
    page->addStretch(1);
    // Waits until both m_figures and m_zones belong to the new content. Called earlier, it would
    // fill a holder of the old one.
    showSettingsBlocks();
    m_column->addWidget(m_content);
}

// Runs from rebuild() and whenever the template changes. Without a template the holder is emptied
// and hidden, separator included.
void TrainingSessionDetails::showTemplateBlock()
{
    if (!m_template)
        return;
    const auto &shown = m_controller.templateToShow();
    if (!shown) {
        fillBlock(m_template, nullptr);
        return;
    }
    auto *block = new QWidget(m_template);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel(QString(materialIcon("timeline")), block);
    icon->setFont(iconFont(18));
    row->addWidget(icon);
    // The label shows rich text, so the title is escaped; otherwise a less-than sign in it could
    // be read as the start of a tag. The theme's primary colour is fixed into the text here.
    auto *label = new QLabel(QStringLiteral("Planned Session: <span style=\"color:%1\">%2</span>")
                                 .arg(currentTheme().primary.name(), shown->title.toHtmlEscaped()),
                             block);
    label->setObjectName(QStringLiteral("plannedSessionTitle"));
    row->addWidget(label, 1);
    column->addLayout(row);
    if (const auto &graph = detailsFactories().plannedWorkoutGraph)
        if (QWidget *drawn = graph(*shown, block))
            column->addWidget(drawn);
    column->addWidget(detailsSeparator(block));
    fillBlock(m_template, block);
}

// Refills the blocks that depend on the athlete settings: the figures for the speed unit, the
// zones for their limits. It runs from rebuild() and each time the loading state changes, so the
// busy icon gives way to the graph or the error.
void TrainingSessionDetails::showSettingsBlocks()
{
    if (!m_figures || !m_zones)
        return;
    const TrainingSession &session = m_controller.session();
    fillBlock(m_figures,
              figureGrid(sessionSummaryFigures(session, shownAthleteSettings(m_controller).speedUnit,
                                               userDatePattern()),
                         4, m_figures));
    fillBlock(m_zones, buildZones(m_zones));
}

// Returns null when the session has no time in heart rate or pace zones, and fillBlock() then
// hides the holder. Either kind may also appear alone.
QWidget *TrainingSessionDetails::buildZones(QWidget *parent)
{
    const TrainingSession &session = m_controller.session();
    const bool hr = !session.hrDurationInZones.isEmpty();
    const bool pace = !session.paceDurationInZones.isEmpty();
    const bool power = false; // sessions keep no time in power zones
    if (!hr && !pace && !power)
        return nullptr;
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    // The span from start to end, not the sum of the zone times: 10:00:00 to 11:30:00 gives 5400
    // seconds.
    const TrainingDuration total = std::chrono::seconds(session.startTime.secsTo(session.endTime));
    const AthleteSettings settings = shownAthleteSettings(m_controller);
    // Loading is checked before the error and the error before the graph, so a graph appears only
    // once the controller's load has ended without an error. The bars are computed by the caller
    // in every case and dropped if not needed.
    auto graphOrState = [this, box](ZoneGraphKind kind, std::vector<ZoneBar> bars) -> QWidget * {
        if (m_controller.isLoadingAthleteSettings()) {
            auto *busy = new ZavorizIconSvgAnimated(ZavorizSvgVariant::Bike, std::nullopt, box);
            busy->setFixedSize(48, 48);
            return busy;
        }
        if (!m_controller.athleteSettingsError().isEmpty()) {
            auto *error = new QLabel(QStringLiteral("Error: ") + m_controller.athleteSettingsError(), box);
            error->setAlignment(Qt::AlignCenter);
            error->setWordWrap(true);
            return error;
        }
        return new TimeInZoneGraph(kind, std::move(bars), box);
    };
    // The busy bike keeps its size, centred; the error text and the graph take the width.
    auto addPart = [&column](QWidget *part) {
        if (qobject_cast<ZavorizIconSvgAnimated *>(part))
            column->addWidget(part, 0, Qt::AlignHCenter);
        else
            column->addWidget(part);
    };
    if (hr) {
        column->addWidget(detailsSectionHeading(QStringLiteral("HEART RATE ZONES"), box));
        addPart(graphOrState(ZoneGraphKind::HeartRate,
                             heartRateZoneBars(session.hrDurationInZones, total, settings.heartRateZones)));
        column->addWidget(detailsSeparator(box));
    }
    if (pace) {
        column->addWidget(detailsSectionHeading(QStringLiteral("PACE ZONES"), box));
        addPart(graphOrState(ZoneGraphKind::Pace,
                             paceZoneBars(session.paceDurationInZones, total, settings.paceZones)));
        if (power)
            column->addWidget(detailsSeparator(box));
    }
    column->addWidget(detailsSeparator(box));
    return box;
}

// Starts loading at once, so the layout must exist before reload(), whose first step puts the
// loading state into it.
TrainingSessionDetailsWithQuery::TrainingSessionDetailsWithQuery(const QString &sessionId,
                                                                 ZavorizDatabase &database, QWidget *parent)
    : QWidget(parent), m_sessionId(sessionId), m_database(database)
{
    setObjectName(QStringLiteral("TrainingSessionDetailsView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    reload();
}

// Starts a load and replaces m_loaded with its future. The constructor and the Retry button both
// come here.
void TrainingSessionDetailsWithQuery::reload()
{
    // Numbers the load so that an older answer cannot replace a newer one: when load 2 starts
    // while 1 is running, the answer to 1 no longer equals m_request and is ignored.
    const quint64 request = ++m_request;
    showState(State::Loading);
    // A QPromise cannot be copied, and both the success and the failure step must be able to
    // finish it, so they share it.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    m_loaded = done->future();
    QPointer<TrainingSessionDetailsWithQuery> self(this);
    onFailedIn(
        thenIn(unwrapped(andThen(loadTrainingZones(),
                                 [database = &m_database, id = m_sessionId](const TrainingZones &zones) {
                                     // The zones come first because the query needs them. The
                                     // lambda holds the database pointer and a copy of the id
                                     // rather than the widget, which may be closed by then.
                                     return getTrainingSessionById(*database, id, zones);
                                 })),
               this,
               [self, request, done](std::optional<TrainingSession> session) {
                   if (self && request == self->m_request) {
                       // An empty result means that the query worked but found no such session;
                       // this is kept apart from a failure and offers no retry.
                       if (!session) {
                           self->showState(State::NotFound);
                       } else {
                           // m_details must be set before showState(Shown), which takes it as the
                           // body.
                           self->m_details = new TrainingSessionDetails(*session, self->m_database, self);
                           self->m_details->setObjectName(QStringLiteral("with_query_") + session->id);
                           self->showState(State::Shown);
                       }
                   }
                   // Finished for an outdated answer too, so whoever waits on that load's future
                   // is released.
                   done->finish();
               }),
        this, [self, request, done](const std::exception &error) {
            if (self && request == self->m_request)
                self->showState(State::Failed, QString::fromUtf8(error.what()));
            done->finish();
        });
}

// The state bodies take their theme colours when built, so they are made again with the same state
// and text. The shown session page is left alone, which keeps its scroll position and input.
void TrainingSessionDetailsWithQuery::refreshKitStyle()
{
    if (m_state != State::Shown && m_body)
        showState(m_state, m_error);
}

// Swaps the body for that of the given state. Every case must set m_body, as it is used without a
// check after the switch.
void TrainingSessionDetailsWithQuery::showState(State state, const QString &error)
{
    m_state = state;
    // Kept for refreshKitStyle(), which passes m_error back in; `error` is then the same string
    // and the assignment changes nothing.
    m_error = error;
    // The session page is not a throwaway body, so it is exempt from the deletion here.
    if (m_body && m_body != m_details) {
        layout()->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = nullptr;
    const ThemeColors &theme = currentTheme();
    switch (state) {
    case State::Loading: {
        auto *busy = new ZavorizIconSvgAnimated(ZavorizSvgVariant::Bike, std::nullopt);
        busy->setFixedSize(64, 64);
        m_body = centredState(busy, {}, nullptr, this);
        break;
    }
    case State::Failed: {
        auto *retry = new ZavorizButton(QStringLiteral("Retry"), [this] { reload(); });
        m_body = centredState(iconLabel("error_outline", theme.error, nullptr),
                              {QStringLiteral("Error loading training session"), error}, retry, this);
        break;
    }
    case State::NotFound:
        m_body = centredState(
            iconLabel("search_off", withOpacity(theme.onSurface, 0.5), nullptr),
            {QStringLiteral("Training session not found"),
             QStringLiteral("The requested training session (ID: %1) could not be found.").arg(m_sessionId)},
            nullptr, this);
        break;
    case State::Shown:
        m_body = m_details;
        break;
    }
    // The session page already has its own name, such as with_query_42 for id 42, and keeps it;
    // the nameless state boxes become detailsState.
    m_body->setObjectName(m_body->objectName().isEmpty() ? QStringLiteral("detailsState")
                                                         : m_body->objectName());
    layout()->addWidget(m_body);
}

// For callers that already hold the session: no loading state, and the page title is the session's
// type. Does nothing when no database is registered.
void openTrainingSessionDetails(const TrainingSession &session)
{
    auto *database = ServiceRegistry::instance().find<ZavorizDatabase>();
    if (!database)
        return;
    ZavorizNavigator::to(new TrainingSessionDetails(session, *database), session.type);
}

// For callers with just an id. The type is not known until the load ends, so the page title is a
// fixed text.
void openTrainingSessionDetailsById(const QString &sessionId)
{
    auto *database = ServiceRegistry::instance().find<ZavorizDatabase>();
    if (!database)
        return;
    ZavorizNavigator::to(new TrainingSessionDetailsWithQuery(sessionId, *database),
                         QStringLiteral("Training Session"));
}

} // namespace zavoriz

#include "moc_training_session_details_view.cpp"
