/*
 * Shows a controller's state as one of three stacked pages and, full screen, lets a toggle
 * override the configured layout. The constructor builds the pages and connects the controller's
 * stateChanged to render(), which picks the page and passes the day entries on to the calendar.
 * Toggling and the calendar's own navigation both go back through the controller's
 * onDateRangeChanged(). The controller is shared and held weakly, so its period is remembered at
 * the first toggle and given back in the destructor.
 */
#include "home/widgets/calendar/views/progress_calendar_with_query.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "home/widgets/calendar/progress_calendar_with_query_controller.h"
#include "home/widgets/calendar/views/progress_calendar.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/zavoriz_tabs.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace zavoriz {

ProgressCalendarWithQuery::ProgressCalendarWithQuery(ProgressCalendarWithQueryController &controller,
                                                     bool isFullScreen, QWidget *parent)
    : QWidget(parent), m_controller(&controller)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (isFullScreen) {
        m_toggle = new ZavorizSegmentedToggle(
            {{QStringLiteral("Month"), "calendar_today"}, {QStringLiteral("Year"), "date_range"}},
            shownCalendarType() == CalendarType::Yearly ? 1 : 0, this);
        m_toggle->setObjectName(QStringLiteral("calendarYearToggle"));
        connect(m_toggle, &ZavorizSegmentedToggle::selectedChanged, this, [this](int index) {
            showCalendarType(index == 1 ? CalendarType::Yearly : CalendarType::Monthly);
        });
        column->addWidget(m_toggle, 0, Qt::AlignHCenter);
    }
    m_pages = new QStackedLayout;
    column->addLayout(m_pages, 1);
    auto *loading = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->setContentsMargins(16, 16, 16, 16);
    auto *spinner = new QProgressBar(loading);
    // A range of 0 to 0 turns QProgressBar into a busy indicator with no percentage.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(200);
    spinner->setTextVisible(false);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);

    auto *failed = new QWidget(this);
    auto *failedLayout = new QVBoxLayout(failed);
    failedLayout->setContentsMargins(8, 8, 8, 8);
    failedLayout->setSpacing(8);
    failedLayout->setAlignment(Qt::AlignCenter);
    // Both in the error colour of the theme shown, again at every theme switch.
    const auto inErrorColour = [](QLabel *label) {
        label->setStyleSheet(QStringLiteral("color: %1;").arg(currentTheme().error.name()));
    };
    auto *icon = new KitThemed<QLabel>(inErrorColour, QString(materialIcon("error")), failed);
    icon->setFont(iconFont(48));
    icon->setAlignment(Qt::AlignCenter);
    m_error = new KitThemed<QLabel>(inErrorColour, failed);
    m_error->setObjectName(QStringLiteral("calendarError"));
    m_error->setFont(textFont(TextStyle::SmallTitle));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    failedLayout->addWidget(icon);
    failedLayout->addWidget(m_error);

    m_calendar = new ProgressCalendar(this);
    // The order of insertion fixes the indexes that render() selects and shownPage() returns, so a
    // page inserted earlier would shift them.
    m_pages->addWidget(loading);
    m_pages->addWidget(failed);
    m_pages->addWidget(m_calendar);
    connect(&controller, &ProgressCalendarWithQueryController::stateChanged, this,
            &ProgressCalendarWithQuery::render);
    // The signal reports later changes only, so the state the controller already has is drawn
    // here, once m_error and m_calendar exist: render() uses both unchecked.
    render();
}

// Runs while the members and child widgets still exist, so a stateChanged raised by this call can
// still reach render(). Without a toggle m_periodBefore is empty and the controller is left as it
// is.
ProgressCalendarWithQuery::~ProgressCalendarWithQuery()
{
    // The dashboard's calendar shares the controller: it gets its period back.
    if (m_controller && m_periodBefore)
        m_controller->onDateRangeChanged(*m_periodBefore);
}

CalendarType ProgressCalendarWithQuery::shownCalendarType() const
{
    if (m_shownType)
        return *m_shownType;
    return m_controller ? m_controller->calendarConfiguration().calendarType : CalendarType::Monthly;
}

void ProgressCalendarWithQuery::showCalendarType(CalendarType type)
{
    if (!m_controller || type == shownCalendarType())
        return;
    const DateTimeRange shown = m_controller->dateRange();
    // Kept from the first switch only: a second one would otherwise store a period that the toggle
    // itself had chosen.
    if (!m_periodBefore)
        m_periodBefore = shown;
    const QDate start = shown.start.date();
    QDate day = start;
    if (type == CalendarType::Yearly) {
        // Example: leaving a month that starts on 2025-03-01 stores that day. Coming back from
        // 2025 shows March again; coming back from 2024 shows the current month if today is in
        // 2024, else January 2024.
        m_monthLeft = start;
    } else {
        // Back to the month left when it lies in the year shown; else this year's current
        // month, or the year's first month.
        const QDate today = QDate::currentDate();
        if (m_monthLeft && m_monthLeft->year() == start.year())
            day = *m_monthLeft;
        else if (today.year() == start.year())
            day = today;
        else
            day = QDate(start.year(), 1, 1);
    }
    // Set before the toggle and the controller are told: a repeated call from the toggle then ends
    // at the check above, and a render() caused by the new period already uses the new layout.
    m_shownType = type;
    if (m_toggle)
        m_toggle->setSelectedIndex(type == CalendarType::Yearly ? 1 : 0);
    m_controller->onDateRangeChanged(calendarPeriodHolding(type, day));
    render();
}

int ProgressCalendarWithQuery::shownPage() const
{
    return m_pages->currentIndex();
}

// The label is not cleared when a later load succeeds, so the text describes the present state
// only while shownPage() is 1.
QString ProgressCalendarWithQuery::shownError() const
{
    return m_error->text();
}

void ProgressCalendarWithQuery::render()
{
    if (!m_controller)
        return;
    // Loading is tested before the error, so a reload after a failure shows the spinner and not
    // the old message.
    if (m_controller->isLoading()) {
        m_pages->setCurrentIndex(0);
        return;
    }
    if (m_controller->hasError()) {
        m_error->setText(m_controller->errorMessage());
        m_pages->setCurrentIndex(1);
        return;
    }
    CalendarConfiguration configuration = m_controller->calendarConfiguration();
    // Only this local copy takes the toggle's layout.
    configuration.calendarType = shownCalendarType();
    // The calendar keeps the handler after this call, so it captures a weak pointer and does
    // nothing once the controller is gone.
    QPointer<ProgressCalendarWithQueryController> controller = m_controller;
    m_calendar->setInputs(m_controller->calendarInputs(), configuration, m_controller->dateRange(),
                          [controller](const DateTimeRange &range) {
                              if (controller)
                                  controller->onDateRangeChanged(range);
                          });
    m_pages->setCurrentIndex(2);
}

} // namespace zavoriz

#include "moc_progress_calendar_with_query.cpp"
