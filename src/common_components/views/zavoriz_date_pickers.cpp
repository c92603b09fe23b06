#include "common_components/views/zavoriz_date_pickers.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/zavoriz_dialog.h"
#include "utils/then_in.h"

#include <QCalendarWidget>
#include <QPointer>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace zavoriz {

namespace {

// The days of the months before and after the shown one (they can be chosen and may lie in the
// chosen range) and the days outside the allowed dates are drawn in the view's disabled text
// colour: dimmer than the month's own days, yet readable on the calendar and on the range's tint.
constexpr double kOtherDayOpacity = 0.6;

// The calendar's colours, chevrons and weekend text in the current theme; runs again on
// every theme switch while the picker is open.
void styleCalendar(QCalendarWidget *calendar)
{
    const ThemeColors &t = currentTheme();
    calendar->setStyleSheet(
        QStringLiteral("QCalendarWidget QWidget { background: %1; color: %2; alternate-background-color: %1; }"
                       "QCalendarWidget QToolButton { background: transparent; color: %2; border: none; padding: 4px 8px; font-weight: 600; }"
                       "QCalendarWidget QAbstractItemView:enabled { selection-background-color: %3; selection-color: %4; }"
                       "QCalendarWidget QAbstractItemView:disabled { color: %5; }")
            .arg(cssColor(t.datePickerBackground), cssColor(t.onSurface), cssColor(t.primary), cssColor(t.onPrimary),
                 cssColor(withOpacity(t.onSurface, kOtherDayOpacity))));
    // The kit's chevrons instead of the platform arrows; weekends in the text colour.
    if (auto *prev = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_prevmonth")))
        prev->setIcon(glyphIcon(materialIcon(u"chevron_left"), t.onSurface, 18));
    if (auto *next = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(glyphIcon(materialIcon(u"chevron_right"), t.onSurface, 18));
    QTextCharFormat weekend;
    weekend.setForeground(withOpacity(t.onSurface, 0.75));
    calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
}

// The days of the shown grid that cannot be chosen are dimmed as the days of the months around
// are, in the current theme's colours; those that can are bold when `boldOffered`.
void markSelectableDays(QCalendarWidget *calendar, const ZavorizDatePickers::SelectableDay &selectable,
                        bool boldOffered)
{
    QTextCharFormat dimmed;
    dimmed.setForeground(withOpacity(currentTheme().onSurface, kOtherDayOpacity));
    QTextCharFormat offered;
    if (boldOffered)
        offered.setFontWeight(QFont::Bold);
    // The grid shows at most six weeks, starting in the week before the month at the latest.
    const QDate firstOfMonth(calendar->yearShown(), calendar->monthShown(), 1);
    for (QDate day = firstOfMonth.addDays(-7); day <= firstOfMonth.addDays(42); day = day.addDays(1))
        calendar->setDateTextFormat(day, selectable(day) ? offered : dimmed);
}

// With `selectable`, the days are marked again for each month shown and at every theme switch,
// and the selection stays on the last day that can be chosen: a click on another day leaves it
// where it was.
QCalendarWidget *makeCalendar(const QDate &initial, const QDate &first, const QDate &last,
                              const ZavorizDatePickers::SelectableDay &selectable = {}, bool boldOffered = false)
{
    auto *calendar = new KitThemed<QCalendarWidget>([selectable, boldOffered](QCalendarWidget *c) {
        styleCalendar(c);
        if (selectable)
            markSelectableDays(c, selectable, boldOffered);
    });
    calendar->setObjectName(QStringLiteral("datePicker"));
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setFirstDayOfWeek(Qt::Monday);
    if (first.isValid())
        calendar->setMinimumDate(first);
    if (last.isValid())
        calendar->setMaximumDate(last);
    if (initial.isValid())
        calendar->setSelectedDate(initial);
    calendar->setFont(textFont(TextStyle::SmallBody, 12, 400));
    calendar->setMinimumSize(280, 240);
    if (!selectable)
        return calendar;
    markSelectableDays(calendar, selectable, boldOffered);
    QObject::connect(calendar, &QCalendarWidget::currentPageChanged, calendar,
                     [calendar, selectable, boldOffered] { markSelectableDays(calendar, selectable, boldOffered); });
    auto chosen = std::make_shared<QDate>(calendar->selectedDate());
    QObject::connect(calendar, &QCalendarWidget::selectionChanged, calendar, [calendar, selectable, chosen] {
        const QDate day = calendar->selectedDate();
        if (selectable(day))
            *chosen = day;
        else if (chosen->isValid() && *chosen != day)
            calendar->setSelectedDate(*chosen);
    });
    return calendar;
}

ZavorizDialogAction cancelAction()
{
    return ZavorizDialogAction{QStringLiteral("Cancel"), std::nullopt, ZavorizDialogActionStyle::Cancel, {}};
}

}  // namespace

QFuture<std::optional<QDate>> ZavorizDatePickers::showDatePicker(QWidget *context, const QDate &initial,
                                                                 const QDate &first, const QDate &last,
                                                                 const QString &title,
                                                                 SelectableDay selectable)
{
    // The days before the first and after the last date are dimmed too (the calendar only
    // refuses them); the days the caller offers are bold.
    const ZavorizDatePickers::SelectableDay offered = [first, last, selectable](const QDate &day) {
        return (!first.isValid() || day >= first) && (!last.isValid() || day <= last) &&
               (!selectable || selectable(day));
    };
    QCalendarWidget *calendar = makeCalendar(initial, first, last, offered, bool(selectable));
    QPointer<QCalendarWidget> guard(calendar);
    ZavorizDialogOptions options;
    options.title = title;
    options.maxWidth = 360;
    options.actions = {cancelAction(),
                       ZavorizDialogAction{QStringLiteral("OK"), std::nullopt,
                                           ZavorizDialogActionStyle::Primary,
                                           [guard, selectable](std::optional<QVariant> &value) {
                                               if (!guard)
                                                   return false;
                                               // A day that cannot be chosen keeps the picker open.
                                               if (selectable && !selectable(guard->selectedDate()))
                                                   return false;
                                               value = QVariant(guard->selectedDate());
                                               return true;
                                           }}};
    return andThen(ZavorizDialog::show(calendar, context, options),
                   [](const ZavorizDialog::Result &r) -> std::optional<QDate> {
                       if (!r)
                           return std::nullopt;
                       return r->toDate();
                   });
}

QTimeEdit *ZavorizDatePickers::timeField(const QTime &initial, const QString &displayFormat, QWidget *parent)
{
    auto *edit = new KitThemed<QTimeEdit>(
        [](QTimeEdit *e) {
            const ThemeColors &t = currentTheme();
            e->setStyleSheet(QStringLiteral("QTimeEdit { border: 1px solid %1; border-radius: 8px; padding: 0 12px; color: %2; background: transparent; }")
                                 .arg(cssColor(t.outline), cssColor(t.onSurface)));
        },
        initial, parent);
    edit->setDisplayFormat(displayFormat);
    edit->setMinimumHeight(32); // as tall as the kit's selects and buttons beside it
    return edit;
}

QFuture<std::optional<QTime>> ZavorizDatePickers::showTimePicker(QWidget *context, const QTime &initial,
                                                                 const QString &title)
{
    QTimeEdit *edit = timeField(initial.isValid() ? initial : QTime(12, 0), QStringLiteral("HH:mm"));
    edit->setObjectName(QStringLiteral("timePicker"));
    edit->setFont(monoFont(20, 400));
    edit->setMinimumHeight(48);
    QPointer<QTimeEdit> guard(edit);
    ZavorizDialogOptions options;
    options.title = title;
    options.maxWidth = 320;
    options.actions = {cancelAction(),
                       ZavorizDialogAction{QStringLiteral("OK"), std::nullopt, ZavorizDialogActionStyle::Primary,
                                           [guard](std::optional<QVariant> &value) {
                                               if (!guard)
                                                   return false;
                                               value = QVariant(guard->time());
                                               return true;
                                           }}};
    return andThen(ZavorizDialog::show(edit, context, options),
                   [](const ZavorizDialog::Result &r) -> std::optional<QTime> {
                       if (!r)
                           return std::nullopt;
                       return r->toTime();
                   });
}

QFuture<std::optional<std::pair<QDate, QDate>>> ZavorizDatePickers::showDateRangePicker(QWidget *context, const QDate &start,
                                                                                        const QDate &end, const QDate &first,
                                                                                        const QDate &last, const QString &title)
{
    auto *picker = new ZavorizRangeCalendar(start, end, first, last);
    QPointer<ZavorizRangeCalendar> range(picker);
    ZavorizDialogOptions options;
    options.title = title;
    options.maxWidth = 360;
    options.actions = {cancelAction(),
                       ZavorizDialogAction{QStringLiteral("OK"), std::nullopt, ZavorizDialogActionStyle::Primary,
                                           [range](std::optional<QVariant> &value) {
                                               if (!range || !range->start().isValid())
                                                   return false;
                                               value = QVariant(QList<QVariant>{range->start(), range->end()});
                                               return true;
                                           }}};
    return andThen(ZavorizDialog::show(picker, context, options),
                   [](const ZavorizDialog::Result &r) -> std::optional<std::pair<QDate, QDate>> {
                       if (!r)
                           return std::nullopt;
                       const QList<QVariant> dates = r->toList();
                       return std::make_pair(dates.value(0).toDate(), dates.value(1).toDate());
                   });
}

ZavorizRangeCalendar::ZavorizRangeCalendar(const QDate &start, const QDate &end, const QDate &first,
                                           const QDate &last, QWidget *parent)
    : QWidget(parent), m_start(start), m_end(end.isValid() ? end : start), m_first(first), m_last(last)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_calendar = makeCalendar(start, first, last);
    m_calendar->setParent(this);
    layout->addWidget(m_calendar);
    paintRange();
    connect(m_calendar, &QCalendarWidget::clicked, this, &ZavorizRangeCalendar::pick);
    // Each month shown has its days outside the allowed dates dimmed.
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, &ZavorizRangeCalendar::paintRange);
}

void ZavorizRangeCalendar::refreshKitStyle()
{
    paintRange(); // the dimmed days and the range's tint in the new theme's colours
}

void ZavorizRangeCalendar::pick(const QDate &date)
{
    if (!m_pickingEnd) {
        m_start = date;
        m_end = date;
    } else {
        m_end = date;
        if (m_end < m_start)
            std::swap(m_start, m_end);
    }
    m_pickingEnd = !m_pickingEnd;
    paintRange();
    if (!m_pickingEnd)
        emit rangeSelected(m_start, m_end);
}

void ZavorizRangeCalendar::setRange(const QDate &start, const QDate &end)
{
    m_start = start;
    m_end = end.isValid() ? end : start;
    m_pickingEnd = false;
    if (m_start.isValid())
        m_calendar->setSelectedDate(m_start);
    if (m_end.isValid())
        m_calendar->setCurrentPage(m_end.year(), m_end.month());
    paintRange();
}

void ZavorizRangeCalendar::paintRange()
{
    m_calendar->setDateTextFormat(QDate(), QTextCharFormat());
    // The days before the first and after the last date look like the days that cannot be
    // chosen in the single-date picker (the calendar only refuses a click on them).
    if (m_first.isValid() || m_last.isValid()) {
        const ZavorizDatePickers::SelectableDay allowed = [this](const QDate &day) {
            return (!m_first.isValid() || day >= m_first) && (!m_last.isValid() || day <= m_last);
        };
        markSelectableDays(m_calendar, allowed, false);
    }
    for (QDate d = m_start; d.isValid() && m_end.isValid() && d <= m_end; d = d.addDays(1)) {
        QTextCharFormat format = m_calendar->dateTextFormat(d);
        format.setBackground(withOpacity(currentTheme().primary, 0.25));
        m_calendar->setDateTextFormat(d, format);
    }
}

}  // namespace zavoriz

#include "moc_zavoriz_date_pickers.cpp"
