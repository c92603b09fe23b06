#include "home/widgets/calendar/views/basic_calendar_widget.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "home/widgets/calendar/basic_calendar_query_controller.h"
#include "home/widgets/calendar/views/basic_calendar_day.h"
#include "common_components/date_format_helper.h"
#include "common_components/material_icons.h"
#include "common_components/views/row_motion_effect.h"
#include "common_components/views/zavoriz_button.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace zavoriz {

namespace {

constexpr int kWeekColumnWidth = 44;
constexpr int kHeaderRowHeight = 32;
// A week row as low as a day cell that shows its number whole: the number's line and a pixel
// of padding above and below it, within the cell's border.
constexpr int kReadableWeekRow = 18;
constexpr int kSlideMs = 300;

// The grid of the month that is leaving, drawn over the new one while that slides in. It takes
// no clicks: they reach the new month's cells at their final places.
class LeavingMonth final : public QWidget {
public:
    explicit LeavingMonth(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    void setPicture(const QPixmap &picture)
    {
        m_picture = picture;
        update();
    }

    void setMotion(double opacity, double x)
    {
        m_opacity = opacity;
        m_x = x;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setClipRect(rect());
        painter.setOpacity(m_opacity);
        painter.drawPixmap(QPointF(m_x, 0), m_picture);
    }

private:
    QPixmap m_picture;
    double m_opacity = 1.0;
    double m_x = 0.0;
};

// The ease-in-out curve of the month change: cubic (0.42, 0) (0.58, 1).
QEasingCurve slideCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

BasicCalendarWidget::BasicCalendarWidget(BasicCalendarQueryController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    m_pages = new QStackedLayout(this);
    auto *loading = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *spinner = new QProgressBar(loading);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(200);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);

    auto *month = new QWidget(this);
    auto *column = new QVBoxLayout(month);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    auto *previous = new ZavorizIconButton(
        materialIcon("chevron_left"), [this] { navigateMonth(false); }, 16, month);
    auto *next = new ZavorizIconButton(
        materialIcon("chevron_right"), [this] { navigateMonth(true); }, 16, month);
    previous->setObjectName(QStringLiteral("previousMonth"));
    next->setObjectName(QStringLiteral("nextMonth"));
    m_title = new QLabel(month);
    m_title->setFont(textFont(TextStyle::MediumTitle, 0, QFont::Bold));
    m_title->setAlignment(Qt::AlignCenter);
    titleRow->addWidget(previous);
    titleRow->addWidget(m_title, 1);
    titleRow->addWidget(next);
    column->addLayout(titleRow);
    // The weeks fill the room under the title row; where that is too low for six readable
    // weeks (a card of two slots high holds about 70), they keep their least height and the
    // grid scrolls under the title row, which stays.
    m_scroll = new QScrollArea(month);
    m_scroll->setObjectName(QStringLiteral("basicCalendarWeeks"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea#basicCalendarWeeks, QScrollArea#basicCalendarWeeks > "
                                           "QWidget > QWidget { background: transparent; }"));
    m_grid = new QWidget;
    m_grid->setObjectName(QStringLiteral("basicCalendarGrid"));
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setSpacing(1);
    m_grid->installEventFilter(this);
    m_scroll->setWidget(m_grid);
    column->addWidget(m_scroll, 1);

    m_leaving = new LeavingMonth(m_scroll->viewport());
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(kSlideMs);
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    m_slide->setEasingCurve(slideCurve());
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applySlide(value.toDouble()); });
    connect(m_slide, &QVariantAnimation::finished, this, &BasicCalendarWidget::finishSlide);

    m_pages->addWidget(loading);
    m_pages->addWidget(month);
    connect(&controller, &BasicCalendarQueryController::stateChanged, this, &BasicCalendarWidget::render);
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

QAbstractAnimation *BasicCalendarWidget::monthSlide() const
{
    return m_slide;
}

void BasicCalendarWidget::navigateMonth(bool forward)
{
    finishSlide();
    m_controller.setNavigatingForward(forward);
    m_controller.onDateRangeChanged(basicCalendarNeighbourMonth(m_controller.dateRange(), forward));
}

void BasicCalendarWidget::refreshKitStyle()
{
    if (currentTheme().dark != m_builtDark)
        render();
}

void BasicCalendarWidget::render()
{
    m_builtDark = currentTheme().dark;
    if (m_controller.isLoading() && m_controller.days().empty()) {
        m_pages->setCurrentIndex(0);
        return;
    }
    m_pages->setCurrentIndex(1);
    if (m_controller.isLoading())
        return; // the old grid stays until the new records arrive
    const ThemeColors &theme = currentTheme();
    const CalendarConfiguration &configuration = m_controller.configuration();
    const QDate month = m_controller.dateRange().start.date();
    m_title->setText(DateFormatHelper::formatMonthYear(m_controller.dateRange().start));
    const QString monthKey = QStringLiteral("%1-%2").arg(month.year()).arg(month.month());
    // Only a change of month slides; a reload of the month on screen (also during its slide)
    // refills the grid in place.
    QPixmap previous;
    if (monthKey != m_shownMonth) {
        finishSlide();
        if (!m_shownMonth.isEmpty() && !m_days.empty())
            previous = m_grid->grab();
    }
    m_shownMonth = monthKey;

    while (QLayoutItem *item = m_gridLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_days.clear();
    m_weekLabels.clear();
    m_headers.clear();

    int firstRow = 0;
    if (configuration.showWeekDayLabels) {
        static const char *const kMonday[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
        static const char *const kSunday[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        for (int d = 0; d < 7; ++d) {
            auto *label =
                new QLabel(QLatin1String(configuration.startOnMonday ? kMonday[d] : kSunday[d]), m_grid);
            label->setFont(textFont(TextStyle::MediumLabel, 0, QFont::DemiBold));
            label->setAlignment(Qt::AlignCenter);
            label->setFixedHeight(kHeaderRowHeight);
            m_gridLayout->addWidget(label, 0, d + 1);
            m_headers.push_back(label);
        }
        firstRow = 1;
        fitHeaderRow();
    }
    const QDate start = basicCalendarGridStart(month, configuration.startOnMonday);
    for (int r = 0; r < 6; ++r) {
        const QDate rowStart = start.addDays(7 * r);
        auto *week = new QLabel(basicCalendarWeekLabel(rowStart), m_grid);
        QFont weekFont = textFont(TextStyle::SmallLabel, 10, QFont::Medium);
        week->setFont(weekFont);
        week->setAlignment(Qt::AlignCenter);
        week->setFixedWidth(kWeekColumnWidth);
        week->setStyleSheet(
            QStringLiteral("color: %1;").arg(withOpacity(theme.onSurface, 0.7).name(QColor::HexArgb)));
        m_gridLayout->addWidget(week, firstRow + r, 0);
        m_weekLabels.push_back(week);
        for (int d = 0; d < 7; ++d) {
            const QDate day = rowStart.addDays(d);
            if (day.month() != month.month() || day.year() != month.year()) {
                m_gridLayout->addWidget(new QWidget(m_grid), firstRow + r, d + 1);
                continue;
            }
            BasicCalendarDayData data;
            data.day = day;
            for (const BasicCalendarDayData &loaded : m_controller.days()) {
                if (loaded.day == day) {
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
    for (int d = 1; d <= 7; ++d)
        m_gridLayout->setColumnStretch(d, 1);
    // Six weeks as low as a readable day number, under the weekday row at its least.
    const int headerLeast = m_headers.empty() ? 0
                                              : QFontMetrics(m_headers.front()->font()).height() +
                                                    m_gridLayout->verticalSpacing();
    m_grid->setMinimumHeight(headerLeast + 6 * (kReadableWeekRow + m_gridLayout->verticalSpacing()));
    if (!previous.isNull())
        startSlide(previous, m_controller.navigatingForward());
}

void BasicCalendarWidget::startSlide(const QPixmap &previous, bool forward)
{
    // The new grid is in place and takes clicks at once; an effect draws it sliding in from
    // one full width away and fading in, while the old month's picture slides out and fades.
    m_slideForward = forward;
    auto *motion = new RowMotionEffect(m_grid);
    motion->setClipToWidget(true);
    m_grid->setGraphicsEffect(motion);
    auto *leaving = static_cast<LeavingMonth *>(m_leaving);
    leaving->setPicture(previous);
    leaving->setGeometry(m_grid->geometry());
    leaving->show();
    leaving->raise();
    applySlide(0.0);
    m_slide->start();
}

void BasicCalendarWidget::applySlide(double progress)
{
    auto *motion = dynamic_cast<RowMotionEffect *>(m_grid->graphicsEffect());
    if (!motion)
        return;
    const double width = m_grid->width();
    const double direction = m_slideForward ? 1.0 : -1.0;
    motion->setMotion(progress, 1.0, QPointF(direction * (1.0 - progress) * width, 0));
    static_cast<LeavingMonth *>(m_leaving)->setMotion(1.0 - progress, -direction * progress * width);
}

void BasicCalendarWidget::finishSlide()
{
    if (m_slide->state() != QAbstractAnimation::Stopped)
        m_slide->stop();
    if (m_grid->graphicsEffect())
        m_grid->setGraphicsEffect(nullptr);
    if (!m_leaving->isHidden()) {
        m_leaving->hide();
        static_cast<LeavingMonth *>(m_leaving)->setPicture({});
    }
}

void BasicCalendarWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    finishSlide(); // the pictures no longer match the grid
}

bool BasicCalendarWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::Resize)
        fitHeaderRow();
    return QWidget::eventFilter(watched, event);
}

void BasicCalendarWidget::fitHeaderRow()
{
    // The weekday row is 32 high while the six weeks keep a readable day number below it; on a
    // lower grid (the widget at its default size) it gives way, down to one line of its labels.
    if (m_headers.empty())
        return;
    const int line = QFontMetrics(m_headers.front()->font()).height();
    const int weeks = 6 * (kReadableWeekRow + m_gridLayout->verticalSpacing());
    const int height = std::clamp(m_grid->height() - weeks, line, kHeaderRowHeight);
    for (QLabel *label : m_headers)
        if (label->height() != height || label->minimumHeight() != height)
            label->setFixedHeight(height);
}

} // namespace zavoriz

#include "moc_basic_calendar_widget.cpp"
