#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace zavoriz {

// A date pattern with the locale that spells its month names. Patterns use yyyy, yy, M, MM,
// MMM, MMMM, d, dd, H, HH, m, mm, s, ss; text in single quotes and any other character is
// copied ("w" has no meaning and is printed as the letter).
struct DateFormatter {
    QString pattern;
    QLocale locale;

    QString format(const QDateTime &dateTime) const;
    QString format(const QDate &date) const;
    bool operator==(const DateFormatter &) const = default;
};

// Hands out date formatters and formatted dates. The user's pattern (the dateFormat of the
// settings) is passed in by the caller, who reads it from the settings and rebuilds its view
// when the settings change; it is used unchecked. Stateless; any thread.
class DateFormatHelper final {
public:
    static DateFormatter getSimpleDateFormat();           // yyyy-MM-dd
    static DateFormatter getDefaultDateFormatter();       // dd.MM.yyyy
    static DateFormatter getIntraDayDateFormat();         // HH:mm
    static DateFormatter getTimeFormat();                 // dd.MM HH:mm
    static DateFormatter getMonthDayYearFormatter();      // MMM dd yyyy
    static DateFormatter getMonthDayFormatter();          // MMM dd
    static DateFormatter getWeekYearFormatter();          // w yyyy
    static DateFormatter getSimpleMonthYearFormatter();   // M yyyy
    static DateFormatter getSimpleWeekFormatter();        // w, in en_US
    static DateFormatter getSimpleMonthFormatter();       // M

    static QString formatTime(const QDateTime &date);              // HH:mm
    static QString formatAbbreviatedMonth(const QDateTime &date);  // MMM
    static QString formatMonthYear(const QDateTime &date);         // MMMM yyyy

    static DateFormatter getDateFormatter(const QString &userPattern);
    static DateFormatter getSimpleDateFormatWithoutListening(const QString &userPattern);
    static QString formatDate(const QString &userPattern, const QDateTime &date);
    static QString formatDateWithoutListening(const QString &userPattern, const QDateTime &date);
    static QString formatDateTime(const QString &userPattern, const QDateTime &date);
    static QString formatDateTimeWithSecondsWithoutListening(const QString &userPattern,
                                                             const QDateTime &date);

    // The date part of a date-time pattern: hour, minute, second and am/pm fields with their
    // separators removed; "yyyy-MM-dd" when nothing with y, M or d is left
    // ("dd.MM.yyyy HH:mm" gives "dd.MM.yyyy").
    static QString dateOnlyPattern(const QString &pattern);

    // The hint of a date field: the pattern in lower case (yyyy-MM-dd -> yyyy-mm-dd).
    static QString dateHint(const QString &pattern);
};

}  // namespace zavoriz
