#include "home/widgets/calendar/views/progress_calendar_with_query.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "home/widgets/calendar/progress_calendar_with_query_controller.h"
#include "home/widgets/calendar/views/progress_calendar.h"
#include "common_components/material_icons.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace zavoriz {

ProgressCalendarWithQuery::ProgressCalendarWithQuery(ProgressCalendarWithQueryController &controller,
                                                     QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    m_pages = new QStackedLayout(this);
    auto *loading = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->setContentsMargins(16, 16, 16, 16);
    auto *spinner = new QProgressBar(loading);
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(200);
    spinner->setTextVisible(false);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);

    auto *failed = new QWidget(this);
    auto *failedLayout = new QVBoxLayout(failed);
    failedLayout->setContentsMargins(8, 8, 8, 8);
    failedLayout->setSpacing(8);
    failedLayout->setAlignment(Qt::AlignCenter);
    auto *icon = new QLabel(QString(materialIcon("error")), failed);
    icon->setFont(iconFont(48));
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(currentTheme().error.name()));
    m_error = new QLabel(failed);
    m_error->setObjectName(QStringLiteral("calendarError"));
    m_error->setFont(textFont(TextStyle::SmallTitle));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(currentTheme().error.name()));
    failedLayout->addWidget(icon);
    failedLayout->addWidget(m_error);

    m_calendar = new ProgressCalendar(this);
    m_pages->addWidget(loading);
    m_pages->addWidget(failed);
    m_pages->addWidget(m_calendar);
    connect(&controller, &ProgressCalendarWithQueryController::stateChanged, this,
            &ProgressCalendarWithQuery::render);
    render();
}

int ProgressCalendarWithQuery::shownPage() const
{
    return m_pages->currentIndex();
}

QString ProgressCalendarWithQuery::shownError() const
{
    return m_error->text();
}

void ProgressCalendarWithQuery::render()
{
    if (m_controller.isLoading()) {
        m_pages->setCurrentIndex(0);
        return;
    }
    if (m_controller.hasError()) {
        m_error->setText(m_controller.errorMessage());
        m_pages->setCurrentIndex(1);
        return;
    }
    QPointer<ProgressCalendarWithQueryController> controller(&m_controller);
    m_calendar->setInputs(m_controller.calendarInputs(), m_controller.calendarConfiguration(),
                          m_controller.dateRange(), [controller](const DateTimeRange &range) {
                              if (controller)
                                  controller->onDateRangeChanged(range);
                          });
    m_pages->setCurrentIndex(2);
}

} // namespace zavoriz

#include "moc_progress_calendar_with_query.cpp"
