/*
 * Builds the page of one night and the view that looks the night up. SleepDetails lays everything
 * out once in its constructor, top to bottom, and records section titles, figure labels and detail
 * rows as it adds the widgets, so those lists follow the screen. The hypnogram and the variable
 * charts take the same controller from sleepChartsController(). SleepDetailsViewWithQuery holds
 * one content widget at a time: load() shows a progress indicator and starts the lookup, and its
 * answer replaces the indicator with the night, a not-found box or an error box.
 */
#include "sleep/views/sleep_details.h"

#include "common_components/views/flow_layout.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/date_format_helper.h"
#include "common_components/graph/chart/views/chart_view.h"
#include "common_components/material_icons.h"
#include "common_components/views/details_page_parts.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_icon.h"
#include "common_components/views/zavoriz_progress_indicator.h"
#include "data/database.h"
#include "sleep/components/sleep_chart_data.h"
#include "sleep/components/views/sleep_card.h"
#include "sleep/components/views/sleep_hypnogram_chart.h"
#include "sleep/components/views/sleep_multi_type_chart.h"
#include "sleep/data/sleep_lookups.h"
#include "sleep/sleep_charts_controller.h"
#include "sleep/sleep_explorer/views/sleep_explorer_side_list.h"
#include "sleep/sleep_utils.h"
#include "utils/when_result.h"
#include "utils/util.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

namespace zavoriz {

SleepChartsController &sleepChartsController()
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    const QString tag = QStringLiteral("sleep_charts");
    // The first caller creates the controller. The check makes later calls skip registration, so
    // new charts get the instance that charts already on screen hold.
    if (!registry.isRegistered<SleepChartsController>(tag))
        registry.registerNow(std::make_shared<SleepChartsController>(), tag);
    return registry.get<SleepChartsController>(tag);
}

namespace {

// Takes whole seconds; the chrono type carries the unit, so 27000 is formatted as seven and a half
// hours.
QString sleepDetailsDuration(qint64 seconds)
{
    return prettyFormat(std::chrono::seconds(seconds));
}

// Reports the pointer entering and leaving a chart to the charts controller.
class SleepChartPointerRegion final : public QObject {
public:
    // The watched widget becomes the parent, so the filter is deleted together with it and the
    // creator need not keep the pointer.
    SleepChartPointerRegion(QWidget *watched, QString key, SleepChartsController *controller)
        : QObject(watched), m_key(std::move(key)), m_controller(controller)
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The QPointer turns null when the controller is destroyed; from then on hover events pass
        // unreported.
        if (!m_controller)
            return false;
        if (event->type() == QEvent::Enter)
            m_controller->handleChartTouchDown(m_key);
        else if (event->type() == QEvent::Leave)
            m_controller->handleChartTouchUp(m_key);
        // False lets the event go on to the chart, which would otherwise never see the pointer
        // enter or leave.
        return false;
    }

private:
    QString m_key;
    QPointer<SleepChartsController> m_controller;
};

// The key figures, four a row where they fit, fewer in a narrow window (a details window of
// half the screen, a phone).
QWidget *sleepKeyFigures(const std::vector<std::pair<QString, QString>> &figures, QStringList &labels,
                         QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *grid = new FlowLayout(box, 48, 32);
    grid->setColumns(4);
    for (const auto &[label, value] : figures) {
        auto *item = new QWidget(box);
        auto *col = new QVBoxLayout(item);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(6);
        QLabel *name = detailsLabel(label.toUpper(), TextStyle::SmallLabel, item, 0, 0.5);
        dimDetailsLabel(name, 0.7);
        col->addWidget(name);
        col->addWidget(detailsLabel(value, TextStyle::LargeTitle, item, 300));
        // Records the upper-case text that is on screen, in the order of the widgets: "Deep Sleep"
        // is listed as "DEEP SLEEP".
        labels << label.toUpper();
        grid->addWidget(item);
    }
    return box;
}

} // namespace

QString sleepDetailsHeadingDate(const Sleep &sleep)
{
    // The end time decides the day: a night from 3 May 23:10 to 4 May 07:00 is headed 4 May.
    return DateFormatHelper::formatDate(sleepExplorerRowDatePattern(sleepUserDatePattern()), sleep.endTime);
}

// Nothing updates the widgets after construction, so showing a changed night takes a new
// SleepDetails.
SleepDetails::SleepDetails(const Sleep &sleep, QWidget *parent) : QWidget(parent), m_sleep(sleep)
{
    SleepChartsController *controller = &sleepChartsController();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // Lets the page follow the width of the viewport; without it the key figures would not reflow
    // when the window is resized.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *page = new QWidget;
    scroll->setWidget(page);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(32, 32, 32, 32);
    auto *content = new QWidget(page);
    content->setMaximumWidth(900);
    // The content has the only stretch above zero, so it takes the width first and stops at its
    // maximum of 900. What is left goes to the two empty stretches in equal parts, which centres
    // it: of 1100 pixels inside the margins, 900 go to the content and 100 to each side.
    centre->addStretch(0);
    centre->addWidget(content, 1);
    centre->addStretch(0);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The heading.
    // The date in the user's date format (its time part left out: the times follow below), as
    // everywhere else in the application.
    column->addWidget(detailsLabel(sleepDetailsHeadingDate(sleep), TextStyle::SmallTitle, content, 300));
    column->addSpacing(4);
    // The clock times are fixed to 24 hours and carry no day, so a night across midnight reads
    // 23:10 → 07:00.
    QLabel *times = detailsLabel(sleep.startTime.toString(QStringLiteral("HH:mm")) + QStringLiteral(" → ") +
                                     sleep.endTime.toString(QStringLiteral("HH:mm")),
                                 TextStyle::MediumBody, content);
    dimDetailsLabel(times, 0.7);
    column->addWidget(times);
    column->addSpacing(48);

    // A missing stage duration counts as zero, so the first four figures keep their places. The
    // two scores are appended only when present, which gives four to six figures.
    std::vector<std::pair<QString, QString>> figures = {
        {QStringLiteral("Duration"), sleepDetailsDuration(sleep.duration)},
        {QStringLiteral("Deep Sleep"), sleepDetailsDuration(sleep.deepSleepDuration.value_or(0))},
        {QStringLiteral("REM Sleep"), sleepDetailsDuration(sleep.remDuration.value_or(0))},
        {QStringLiteral("Light Sleep"), sleepDetailsDuration(sleep.lightSleepDuration.value_or(0))},
    };
    if (sleep.sleepScore)
        figures.emplace_back(QStringLiteral("Sleep Score"), QString::number(*sleep.sleepScore));
    if (sleep.readinessScore)
        figures.emplace_back(QStringLiteral("Readiness"), QString::number(*sleep.readinessScore));
    column->addWidget(sleepKeyFigures(figures, m_figures, content));

    // Adds the divider and heading and records the title. The gap below is left to the caller
    // because it differs: 16 before a chart, 24 before the details table.
    const auto section = [&](const QString &title) {
        column->addWidget(detailsSectionDivider(content, 40));
        column->addWidget(detailsLabel(title, TextStyle::SmallTitle, content, 0, 0.5));
        m_sections << title;
    };

    section(QStringLiteral("SLEEP STAGES"));
    column->addSpacing(16);
    // The id in the key keeps charts of different nights apart in the shared controller. The chart
    // and its pointer region must be given the same key, or hovering is reported for a chart the
    // controller does not know by that name.
    const QString hypnogramKey = QStringLiteral("sleep_hypnogram") + sleep.id;
    m_hypnogram = new SleepHypnogramChart(sleep, hypnogramKey, controller, content);
    m_hypnogram->setFixedHeight(320);
    // Watches the plot itself when there is a chart, so headings or margins around it do not count
    // as hovering; without a chart the whole hypnogram widget is watched.
    new SleepChartPointerRegion(m_hypnogram->chart() ? m_hypnogram->chart()->plotWidget() : m_hypnogram,
                                hypnogramKey, controller);
    column->addWidget(m_hypnogram);

    struct VariableSection {
        const char *key;
        const char *title;
        const char *chartKey;
        bool present;
    };
    // The position in this array is also the index into m_charts, and variableChart() relies on
    // it: 0 is "hr", 1 "hrv", 2 "breathing". A change of order here has to be made there too.
    const VariableSection variables[] = {
        {"hr", "HEART RATE", "hr_chart", !sleep.hrSamples.isEmpty()},
        {"hrv", "HEART RATE VARIABILITY", "hrv_chart", !sleep.hrvSamples.isEmpty()},
        {"breathing", "BREATHING RATE", "breathing_chart", !sleep.breathingSamples.isEmpty()},
    };
    for (int i = 0; i < 3; ++i) {
        // A variable without samples gets neither heading nor chart and its slot stays null: a
        // night with HRV samples alone ends with only m_charts[1] set.
        if (!variables[i].present)
            continue;
        section(QString::fromLatin1(variables[i].title));
        column->addSpacing(16);
        auto *chart = new SleepMultiTypeChart(sleep, QString::fromLatin1(variables[i].chartKey) + sleep.id,
                                              controller, {QString::fromLatin1(variables[i].key)}, content);
        chart->setFixedHeight(360);
        column->addWidget(chart);
        m_charts[i] = chart;
    }

    section(QStringLiteral("DETAILS"));
    column->addSpacing(24);
    // The index of a group is its place in the table. Groups 0, 1 and 4 hold at least two rows for
    // every night, while 2 and 3 can stay empty and are skipped below.
    std::vector<std::vector<std::pair<QString, QString>>> groups(5);
    groups[0].emplace_back(QStringLiteral("Avg HR"), measuredSleepFigure(sleep.hrAvg, " bpm"));
    groups[0].emplace_back(QStringLiteral("Max HR"), measuredSleepFigure(sleep.hrMax, " bpm"));
    if (sleep.hrMin)
        groups[0].emplace_back(QStringLiteral("Min HR"), QStringLiteral("%1 bpm").arg(*sleep.hrMin));
    groups[1].emplace_back(QStringLiteral("Avg HRV"), measuredSleepFigure(sleep.hrvAvg, " ms"));
    groups[1].emplace_back(QStringLiteral("Max HRV"), measuredSleepFigure(sleep.hrvMax, " ms"));
    if (sleep.hrvMin)
        groups[1].emplace_back(QStringLiteral("Min HRV"), QStringLiteral("%1 ms").arg(*sleep.hrvMin));
    // One decimal, so 14.26 is shown as "14.3 bpm".
    const auto breathing = [](double v) { return QStringLiteral("%1 bpm").arg(v, 0, 'f', 1); };
    if (sleep.breathingAvg)
        groups[2].emplace_back(QStringLiteral("Avg Breathing"), breathing(*sleep.breathingAvg));
    if (sleep.breathingMax)
        groups[2].emplace_back(QStringLiteral("Max Breathing"), breathing(*sleep.breathingMax));
    if (sleep.breathingMin)
        groups[2].emplace_back(QStringLiteral("Min Breathing"), breathing(*sleep.breathingMin));
    // An awake time of zero is treated like a missing one and gives no row.
    if (sleep.awakeDuration && *sleep.awakeDuration > 0)
        groups[3].emplace_back(QStringLiteral("Awake Time"), sleepDetailsDuration(*sleep.awakeDuration));
    groups[4].emplace_back(QStringLiteral("Type"), mapSleepType(sleep.type));
    // Capitalises the stored name whatever its case: "GARMIN" and "garmin" both become "Garmin".
    groups[4].emplace_back(QStringLiteral("Source"),
                           sleep.integration.left(1).toUpper() + sleep.integration.mid(1).toLower());
    bool firstGroup = true;
    for (const auto &group : groups) {
        if (group.empty())
            continue;
        // The gap goes before a group rather than after it, so a skipped empty group leaves no
        // double gap: with groups 0, 1 and 4 filled there are two gaps of 16.
        if (!firstGroup)
            column->addSpacing(16);
        firstGroup = false;
        ++m_detailGroups;
        for (const auto &[label, value] : group) {
            auto *row = new QHBoxLayout;
            row->setContentsMargins(0, 6, 0, 6);
            QLabel *name = detailsLabel(label, TextStyle::MediumLabel, content);
            dimDetailsLabel(name, 0.7);
            row->addWidget(name);
            row->addStretch(1);
            row->addWidget(detailsLabel(value, TextStyle::LargeLabel, content));
            column->addLayout(row);
            m_details << label + QStringLiteral(": ") + value;
        }
    }
    column->addSpacing(48);
    // Takes up spare height, so a short page stays at the top of a tall window instead of
    // spreading out.
    column->addStretch(1);
}

// The key must match exactly, in lower case; an unknown key gives nullptr just as a variable
// without samples does.
SleepMultiTypeChart *SleepDetails::variableChart(const QString &key) const
{
    if (key == QLatin1String("hr"))
        return m_charts[0];
    if (key == QLatin1String("hrv"))
        return m_charts[1];
    if (key == QLatin1String("breathing"))
        return m_charts[2];
    return nullptr;
}

// The lookup starts at once. The layout has to exist before load(), because show() passes layout()
// on for the swap. The database is kept by reference and must outlive the view.
SleepDetailsViewWithQuery::SleepDetailsViewWithQuery(ZavorizDatabase &database, const QString &sleepId,
                                                     const std::optional<QString> &integration,
                                                     QWidget *parent)
    : QWidget(parent), m_database(database), m_sleepId(sleepId), m_integration(integration)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    load();
}

// A lookup still under way is not cancelled; its answer is ignored when it comes.
void SleepDetailsViewWithQuery::retry()
{
    load();
}

void SleepDetailsViewWithQuery::load()
{
    // Each lookup keeps its own number. If the first (1) answers after a retry has raised
    // m_generation to 2, the comparison fails and the newer lookup's state stays untouched.
    const quint64 generation = ++m_generation;
    m_waiting = true;
    m_stateTexts.clear();
    show(centredProgressIndicator(this));

    // The watcher belongs to the view: a closed view drops the answer; an older lookup's answer
    // (before a retry) is dropped too.
    whenResult(
        getSleepById(m_database, m_sleepId, m_integration), this,
        [this, generation](const std::optional<Sleep> &sleep) {
            if (generation == m_generation)
                showFound(sleep);
        },
        [this, generation](const QString &error) {
            if (generation == m_generation)
                showError(error);
        });
}

void SleepDetailsViewWithQuery::show(QWidget *content)
{
    swapDetailsContent(layout(), m_content, content);
    // The cast gives nullptr for the progress indicator and the message boxes, so details()
    // returns a page only while a night is shown.
    m_details = qobject_cast<SleepDetails *>(content);
}

void SleepDetailsViewWithQuery::showFound(const std::optional<Sleep> &sleep)
{
    m_waiting = false;
    m_retry = nullptr;
    if (sleep) {
        show(new SleepDetails(*sleep, this));
    } else {
        const QString title = QStringLiteral("Sleep session not found");
        const QString message =
            QStringLiteral("The requested sleep session (ID: %1) could not be found.").arg(m_sleepId);
        // A night that does not exist is an answer, not an error, so this box gets no retry
        // action. The colour is passed as a function that reads the current theme when called.
        QWidget *box = detailsStateBox(
            materialIcon("bedtime"), [] { return withOpacity(currentTheme().onSurface, 0.6); }, title,
            message, this);
        m_stateTexts = {title, message};
        show(box);
    }
    // Emitted last, so a slot that reads isWaiting(), details() or stateTexts() finds the final
    // state.
    emit settled();
}

void SleepDetailsViewWithQuery::showError(const QString &message)
{
    m_waiting = false;
    const QString title = QStringLiteral("Error loading sleep session");
    // This box gets an action: retry() runs load() again, which puts the progress indicator in its
    // place.
    QWidget *box = detailsStateBox(
        materialIcon("error_outline"), [] { return currentTheme().error; }, title, message, this,
        [this] { retry(); }, &m_retry);
    m_stateTexts = {title, message};
    show(box);
    emit settled();
}

} // namespace zavoriz

#include "moc_sleep_details.cpp"
