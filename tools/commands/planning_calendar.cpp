/*
 * Turns a single date into the calendar state's own range and labels without opening a window. The
 * date is checked first, then its first moment is handed to the calendar state together with the
 * view mode, and the week numbers are read from the start of the resulting range. Exit code 2
 * means a wrong call, 1 a date that could not be read.
 */
#include "commands/tool_commands.h"

#include "core/value.h"
#include "planning/calendar/calendar_state.h"

#include <QDate>

#include <cstdio>

namespace zavoriz::tool {

// Prints the range, title and (month mode) week-button labels that the planning calendar shows
// for a date: one JSON line.
int planningCalendar(const QStringList &arguments)
{
    QStringList dates;
    bool week = false;
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--week"))
            week = true;
        else
            dates << argument;
    }
    // Everything except --week was collected as a date, so a mistyped option beside a date ends up
    // here as a second one.
    if (dates.size() != 1) {
        std::fprintf(stderr, "usage: zavoriz-tool planning-calendar DATE [--week]\n");
        return 2;
    }
    const QDate day = QDate::fromString(dates.at(0), Qt::ISODate);
    if (!day.isValid()) {
        std::printf("%s\n", Value::map({{QStringLiteral("error"), QStringLiteral("Not a date (yyyy-MM-dd): ") + dates.at(0)}})
                                .toJsonText()
                                .constData());
        return 1;
    }
    const CalendarViewMode mode = week ? CalendarViewMode::Week : CalendarViewMode::Month;
    const QDateTime focused = day.startOfDay();
    const CalendarRange range = CalendarState::visibleRange(mode, focused);
    Value out = Value::map({
        {QStringLiteral("mode"), week ? QStringLiteral("week") : QStringLiteral("month")},
        {QStringLiteral("start"), range.start.toString(Qt::ISODate)},
        {QStringLiteral("end"), range.end.toString(Qt::ISODate)},
        {QStringLiteral("title"), CalendarState::title(mode, focused)},
    });
    if (!week) {
        ValueList weeks;
        // Six rows, each a week after the last: row 0 asks about the range start itself, row 5
        // about the day 35 days later.
        for (int row = 0; row < 6; ++row)
            weeks.push_back(QStringLiteral("W%1").arg(CalendarState::weekButtonNumber(range.start.date().addDays(7 * row))));
        out.asMap().insert(QStringLiteral("weeks"), Value(std::move(weeks)));
    }
    printJsonLine(out);
    return 0;
}

}  // namespace zavoriz::tool
