/*
 * Shows one month as a grid of day cells drawn from the query controller's state, with a loading
 * page while there are no records to show. The constructor builds both pages once, and render()
 * rebuilds the grid's contents each time the controller emits stateChanged. The arrows never touch
 * the grid themselves: navigateMonth() gives the controller a new range, and the view follows
 * through that signal. The stored cell and label pointers belong to widgets under the grid, so
 * they are good only until the next rebuild.
 */
#include "common_components/calendar/views/basic_calendar_widget.h"

#include "app/theme/theme_colors.h"
#include "app/theme/theme_fonts.h"
#include "common_components/calendar/basic_calendar_query_controller.h"
#include "common_components/calendar/views/basic_calendar_day.h"
#include "common_components/date_format_helper.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_button.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

constexpr int kWeekColumnWidth = 44;
constexpr int kHeaderRowHeight = 32;

}  // namespace

BasicCalendarWidget::BasicCalendarWidget(BasicCalendarQueryController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    m_pages = new QStackedLayout(this);
    auto *loading = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *spinner = new QProgressBar(loading);
    // A range of 0 to 0 puts the bar in its busy state, as the amount of work is not known.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(200);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);

    auto *month = new QWidget(this);
    auto *column = new QVBoxLayout(month);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    auto *previous = new ZavorizIconButton(materialIcon("chevron_left"), [this] { navigateMonth(false); }, 16, month);
    auto *next = new ZavorizIconButton(materialIcon("chevron_right"), [this] { navigateMonth(true); }, 16, month);
    previous->setObjectName(QStringLiteral("previousMonth"));
    next->setObjectName(QStringLiteral("nextMonth"));
    m_title = new QLabel(month);
    m_title->setFont(textFont(TextStyle::MediumTitle, 0, QFont::Bold));
    m_title->setAlignment(Qt::AlignCenter);
    titleRow->addWidget(previous);
    titleRow->addWidget(m_title, 1);
    titleRow->addWidget(next);
    column->addLayout(titleRow);
    m_grid = new QWidget(month);
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setSpacing(1);
    column->addWidget(m_grid, 1);

    // The order of these two calls fixes the page numbers that render() and showsLoading() rely
    // on: 0 is loading, 1 is the month.
    m_pages->addWidget(loading);
    m_pages->addWidget(month);
    connect(&controller, &BasicCalendarQueryController::stateChanged, this, &BasicCalendarWidget::render);
    // The signal reports only later changes, so the present state is drawn here, once the title,
    // grid and pages exist.
    render();
}

QString BasicCalendarWidget::title() const
{
    return m_title->text();
}

QStringList BasicCalendarWidget::weekLabels() const
{
    QStringList labels;
    for (QLabel *label : m_weekLabels)
        labels << label->text();
    return labels;
}

// Empty when the configuration hides the weekday row, and until the first grid has been built.
QStringList BasicCalendarWidget::weekdayHeaders() const
{
    QStringList labels;
    for (QLabel *label : m_headers)
        labels << label->text();
    return labels;
}

bool BasicCalendarWidget::showsLoading() const
{
    return m_pages->currentIndex() == 0;
}

// The direction is set before the range, so the controller already holds it when it handles the
// range change.
void BasicCalendarWidget::navigateMonth(bool forward)
{
    m_controller.setNavigatingForward(forward);
    m_controller.onDateRangeChanged(basicCalendarNeighbourMonth(m_controller.dateRange(), forward));
}

void BasicCalendarWidget::render()
{
    if (m_controller.isLoading() && m_controller.days().empty()) {
        m_pages->setCurrentIndex(0);
        return;
    }
    m_pages->setCurrentIndex(1);
    // Returning before the title is set keeps title and grid in step: both show the old month
    // until both change.
    if (m_controller.isLoading())
        return;   // the old grid stays until the new records arrive
    const ThemeColors &theme = currentTheme();
    const CalendarConfiguration &configuration = m_controller.configuration();
    const QDate month = m_controller.dateRange().start.date();
    m_title->setText(DateFormatHelper::formatMonthYear(m_controller.dateRange().start));

    // takeAt() hands over the layout item, and deleting an item does not delete its widget, so
    // both are deleted. The three vectors still point at the deleted widgets and must be cleared
    // before they are filled again.
    while (QLayoutItem *item = m_gridLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_days.clear();
    m_weekLabels.clear();
    m_headers.clear();

    // With headers in row 0 the weeks take rows 1 to 6, without them rows 0 to 5.
    int firstRow = 0;
    if (configuration.showWeekDayLabels) {
        static const char *const kMonday[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
        static const char *const kSunday[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        for (int d = 0; d < 7; ++d) {
            auto *label = new QLabel(QLatin1String(configuration.startOnMonday ? kMonday[d] : kSunday[d]), m_grid);
            label->setFont(textFont(TextStyle::MediumLabel, 0, QFont::DemiBold));
            label->setAlignment(Qt::AlignCenter);
            label->setFixedHeight(kHeaderRowHeight);
            m_gridLayout->addWidget(label, 0, d + 1);
            m_headers.push_back(label);
        }
        firstRow = 1;
    }
    const QDate start = basicCalendarGridStart(month, configuration.startOnMonday);
    // Six rows fit any month: 31 days after 6 leading blanks need 37 places, more than the 35 of
    // five rows.
    for (int r = 0; r < 6; ++r) {
        const QDate rowStart = start.addDays(7 * r);
        auto *week = new QLabel(basicCalendarWeekLabel(rowStart), m_grid);
        QFont weekFont = textFont(TextStyle::SmallLabel, 10, QFont::Medium);
        week->setFont(weekFont);
        week->setAlignment(Qt::AlignCenter);
        week->setFixedWidth(kWeekColumnWidth);
        // HexArgb writes the alpha into the colour name; the default name format would drop the
        // 0.7 opacity.
        week->setStyleSheet(QStringLiteral("color: %1;").arg(withOpacity(theme.onSurface, 0.7).name(QColor::HexArgb)));
        m_gridLayout->addWidget(week, firstRow + r, 0);
        m_weekLabels.push_back(week);
        for (int d = 0; d < 7; ++d) {
            const QDate day = rowStart.addDays(d);
            // Days of the neighbouring months get a blank widget that holds the place. They stay
            // out of m_days, so dayCells() lists just this month's days, in date order.
            if (day.month() != month.month() || day.year() != month.year()) {
                m_gridLayout->addWidget(new QWidget(m_grid), firstRow + r, d + 1);
                continue;
            }
            // A day without a record still gets a cell, with default data dated at its midnight.
            // If several records fall on one day, the first is used.
            BasicCalendarDayData data;
            data.date = QDateTime(day, QTime(0, 0));
            for (const BasicCalendarDayData &loaded : m_controller.days()) {
                if (loaded.date.date() == day) {
                    data = loaded;
                    break;
                }
            }
            auto *cell = new BasicCalendarDay(m_controller, day, std::move(data), m_grid);
            m_gridLayout->addWidget(cell, firstRow + r, d + 1);
            m_days.push_back(cell);
        }
        m_gridLayout->setRowStretch(firstRow + r, 1);
    }
    // The seven day columns share the spare width equally, while column 0 keeps the fixed width of
    // the week labels.
    for (int d = 1; d <= 7; ++d)
        m_gridLayout->setColumnStretch(d, 1);
}

}  // namespace zavoriz
