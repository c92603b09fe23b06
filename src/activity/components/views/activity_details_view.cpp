/*
 * Lays out a scrollable page for one day's activity record: heading, key figures, sections of
 * label and value rows, and the class graph when the record has classes. The constructor puts the
 * record in a controller, registers that under a tag made from day and source, and builds the page
 * from the controller's copy. The date is filled in last, once the settings have given a pattern
 * or failed to. Resizing only adjusts the width limit of the content, and the destructor takes
 * back the registration if it is still this view's.
 */
#include "activity/components/views/activity_details_view.h"

#include "activity/components/views/activity_class_graph.h"
#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/date_format_helper.h"
#include "common_components/material_icons.h"
#include "common_components/views/details_page_parts.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "settings/settings_repository.h"
#include "utils/future_outcome.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zavoriz {

// Views of the same date and integration share a tag and so compete for one registration: midnight
// UTC on 5 March 2024 from "oura" gives "1709596800000-oura".
QString activityDetailsControllerTag(const DailyActivity &activity)
{
    return QString::number(activity.date.toMSecsSinceEpoch()) + QLatin1Char('-') + activity.integration;
}

ActivityDetailsView::ActivityDetailsView(const DailyActivity &activity, AbstractSettingsRepository *settings,
                                         QWidget *parent)
    : QWidget(parent), m_controller(std::make_shared<ActivityDetailsController>(activity)),
      m_tag(activityDetailsControllerTag(activity))
{
    // The newest view of a record holds the registration: an earlier view's controller may hold
    // the record as it was before a sync changed it.
    ServiceRegistry &registry = ServiceRegistry::instance();
    registry.unregister<ActivityDetailsController>(m_tag);
    // The view keeps its own shared pointer as well, so an older view goes on working with its
    // record after a newer one has taken over the tag.
    registry.registerNow<ActivityDetailsController>(m_controller, m_tag);
    setObjectName(QStringLiteral("ActivityDetailsView"));
    // Refers to the controller's copy, not to the argument, and stays valid while m_controller
    // lives.
    const DailyActivity &a = m_controller->activity();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // Lets the page follow the width of the view; the centring below depends on it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *page = new QWidget;
    scroll->setWidget(page);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(24, 24, 24, 24);
    m_content = new QWidget(page);
    // The content has the only stretch factor and takes the width up to its maximum; what remains
    // goes to the two side stretches, which centres it.
    centre->addStretch(0);
    centre->addWidget(m_content, 1);
    centre->addStretch(0);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The heading: the day and the source.
    m_date = detailsLabel(QString(), TextStyle::SmallTitle, m_content, 300);
    column->addWidget(m_date);
    column->addSpacing(4);
    m_integration = detailsLabel(activityIntegrationTitle(a.integration), TextStyle::MediumBody, m_content);
    dimDetailsLabel(m_integration, 0.7);
    column->addWidget(m_integration);
    column->addSpacing(32);

    // The key figures, wrapping onto further lines when narrow.
    const QString distance = activityKilometresText(a.equivalentWalkingDistanceMeters);
    auto *figures = new QWidget(m_content);
    // Constructed on the widget, the layout becomes its layout, which the loop below reaches
    // through figures->layout().
    new FlowLayout(figures, 40, 24);
    const std::pair<QString, QString> keyFigures[] = {
        {QStringLiteral("Activity Score"), activityCountText(a.score)},
        {QStringLiteral("Steps"), QString::number(a.steps)},
        {QStringLiteral("Calories"), QString::number(a.caloriesTotal)},
        {QStringLiteral("Distance"),
         a.equivalentWalkingDistanceMeters ? distance + QStringLiteral(" km") : distance},
    };
    for (const auto &[label, value] : keyFigures) {
        auto *item = new QWidget(figures);
        auto *col = new QVBoxLayout(item);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(6);
        QLabel *name = detailsLabel(label.toUpper(), TextStyle::SmallLabel, item, 0, 0.5);
        dimDetailsLabel(name, 0.7);
        col->addWidget(name);
        col->addWidget(detailsLabel(value, TextStyle::LargeTitle, item, 300));
        figures->layout()->addWidget(item);
        m_figures << label.toUpper() + QStringLiteral(": ") + value;
    }
    column->addWidget(figures);

    // Both helpers append to the same column, so the order of the calls below is the order on the
    // page, and a section must be opened before its rows. They also note the texts in m_sections
    // and m_rows, which keeps those lists in page order.
    const auto section = [&](const QString &title) {
        column->addWidget(detailsSectionDivider(m_content, 32));
        column->addWidget(detailsLabel(title, TextStyle::SmallTitle, m_content, 0, 0.5));
        column->addSpacing(16);
        m_sections << title;
    };
    const auto row = [&](const QString &label, const QString &value) {
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 6, 0, 6);
        QLabel *name = detailsLabel(label, TextStyle::MediumLabel, m_content);
        dimDetailsLabel(name, 0.7);
        line->addWidget(name);
        line->addStretch(1);
        line->addWidget(detailsLabel(value, TextStyle::LargeLabel, m_content));
        column->addLayout(line);
        m_rows << label + QStringLiteral(": ") + value;
    };

    section(QStringLiteral("STEPS SUMMARY"));
    // 8200 steps with a target of 10000 read "8200 / 10000", without a target "8200 / -".
    row(QStringLiteral("Daily Steps"),
        QStringLiteral("%1 / %2").arg(a.steps).arg(activityCountText(a.stepsTarget)));
    // The unit is written once for both sides: 8200 m of 10000 m reads "8.20 / 10.00 km".
    row(QStringLiteral("Distance"),
        distance + QStringLiteral(" / ") + activityKilometresText(a.targetMeters) + QStringLiteral(" km"));

    section(QStringLiteral("CALORIES SUMMARY"));
    row(QStringLiteral("Total Calories"),
        QStringLiteral("%1 / %2").arg(a.caloriesTotal).arg(activityCountText(a.caloriesTarget)));
    row(QStringLiteral("Active Calories"), QString::number(a.caloriesActive));
    row(QStringLiteral("Average MET"),
        a.averageMetMinutes ? QString::number(*a.averageMetMinutes, 'f', 1) : QStringLiteral("-"));

    section(QStringLiteral("ACTIVITY TIME DISTRIBUTION"));
    // The integration goes along with each time because it decides the unit: 5400 from "oura" and
    // 90 from another source both read "90 min".
    row(QStringLiteral("High Activity"), activityMinutesText(a.highActivityTime, a.integration));
    row(QStringLiteral("Medium Activity"), activityMinutesText(a.mediumActivityTime, a.integration));
    row(QStringLiteral("Low Activity"), activityMinutesText(a.lowActivityTime, a.integration));
    row(QStringLiteral("Sedentary"), activityMinutesText(a.sedentaryTime, a.integration));
    row(QStringLiteral("Resting"), activityMinutesText(a.restingTime, a.integration));
    row(QStringLiteral("Non-wear"), activityMinutesText(a.nonWearTime, a.integration));
    column->addSpacing(12);
    row(QStringLiteral("Inactivity Alerts"), activityCountText(a.inactivityAlerts));

    // Tested here so that a day without classes gets no heading or button either, rather than a
    // section holding just the graph's empty message.
    if (m_controller->hasActivityClasses()) {
        column->addWidget(detailsSectionDivider(m_content, 32));
        auto *heading = new QHBoxLayout;
        heading->addWidget(detailsLabel(QStringLiteral("ACTIVITY CLASSES"), TextStyle::SmallTitle, m_content, 0, 0.5));
        heading->addStretch(1);
        m_fullScreen = new ZavorizIconButton(materialIcon("fullscreen"), [this] { openFullScreen(); }, 16, m_content);
        m_fullScreen->setTooltipText(QStringLiteral("Full Screen"));
        heading->addWidget(m_fullScreen);
        column->addLayout(heading);
        // Noted by hand, as this heading shares its line with a button and does not go through
        // section.
        m_sections << QStringLiteral("ACTIVITY CLASSES");
        column->addSpacing(16);
        m_graph = new ActivityClassGraph(a, m_content);
        m_graph->setFixedHeight(300);
        column->addWidget(m_graph);
    }
    column->addSpacing(48);
    // Takes up spare height, so that a short page stays at the top instead of spreading out.
    column->addStretch(1);

    if (!settings)
        settings = ServiceRegistry::instance().find<AbstractSettingsRepository>();
    if (settings) {
        // Runs setDatePattern for a failed load too, with an empty pattern, so that dateShown is
        // emitted in both cases.
        whenDone(settle(settings->loadSettings()), this, [this](Outcome<SettingsModel> loaded) {
            setDatePattern(loaded.ok() ? loaded.value->dateFormat : QString());
        });
    } else {
        setDatePattern(QString());
    }
    // Sets the limit once at construction, without waiting for the first resize event.
    updateWidth();
}

ActivityDetailsView::~ActivityDetailsView()
{
    // Only this view's own registration goes (a later view of the record may have replaced it).
    ServiceRegistry &registry = ServiceRegistry::instance();
    // With views A and then B open on the same record, closing A finds B's controller under the
    // tag and leaves it; closing B finds its own and removes it.
    if (registry.find<ActivityDetailsController>(m_tag) == m_controller.get())
        registry.unregister<ActivityDetailsController>(m_tag);
}

QString ActivityDetailsView::dateText() const
{
    return m_date->text();
}

QString ActivityDetailsView::integrationText() const
{
    return m_integration->text();
}

void ActivityDetailsView::setDatePattern(const QString &pattern)
{
    // Rebuilt from the calendar day at midnight, so a time of day in the record, such as 23:30,
    // cannot show up through a pattern that has time fields.
    const QDateTime day(m_controller->activity().date.date(), QTime(0, 0));
    m_date->setText(DateFormatHelper::formatDate(pattern.isEmpty() ? QStringLiteral("yyyy-MM-dd") : pattern, day));
    emit dateShown();
}

void ActivityDetailsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateWidth();
}

void ActivityDetailsView::updateWidth()
{
    // QWIDGETSIZE_MAX is Qt's value for no limit: the content fills a mobile-sized view and is
    // held to 500 pixels elsewhere.
    m_content->setMaximumWidth(isMobileSize(this) ? QWIDGETSIZE_MAX : 500);
}

void ActivityDetailsView::openFullScreen()
{
    QWidget *window = this->window();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 16);
    auto *header = new QHBoxLayout;
    header->addWidget(detailsLabel(QStringLiteral("Activity Classes"), TextStyle::MediumTitle, body));
    header->addStretch(1);
    // The dialog does not exist yet when the button is made, so the handler looks it up from body
    // at the click, and does nothing if none is found.
    auto *close = new ZavorizIconButton(
        materialIcon("close"),
        [body] {
            if (ZavorizDialog *dialog = ZavorizDialog::containing(body))
                dialog->dismiss();
        },
        16, body);
    close->setObjectName(QStringLiteral("activityClassesClose"));
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(detailsSectionDivider(body, 8));
    // A second graph built from the same record. A widget has a single parent, so reusing m_graph
    // would pull it out of the page.
    column->addWidget(new ActivityClassGraph(m_controller->activity(), body), 1);
    // For a window of 1000 by 800 the dialog may grow to 800 by 640, and the body asks for at
    // least 752 by 592. The sizes are taken once, at opening.
    body->setMinimumSize(int(window->width() * 0.8) - 48, int(window->height() * 0.8) - 48);
    ZavorizDialogOptions options;
    options.maxWidth = int(window->width() * 0.8);
    options.maxHeight = int(window->height() * 0.8);
    ZavorizDialog::show(body, this, options);
}

}  // namespace zavoriz

#include "moc_activity_details_view.cpp"
