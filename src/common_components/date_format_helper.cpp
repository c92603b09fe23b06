/*
 * Pairs date patterns with a locale and formats dates through QLocale. Apart from the week
 * formatter, which fixes its locale, the formatters come from make. The functions that return text
 * build a formatter for the one call and drop it. Those that write date and time first reduce the
 * user's pattern with dateOnlyPattern and then append their own time fields.
 */
#include "common_components/date_format_helper.h"

#include <QRegularExpression>

namespace zavoriz {

namespace {

DateFormatter make(const QString &pattern)
{
    // QLocale() takes the default locale at this moment; a formatter already handed out does not
    // follow a later change of the default.
    return DateFormatter{pattern, QLocale()};
}

}  // namespace

QString DateFormatter::format(const QDateTime &dateTime) const
{
    return locale.toString(dateTime, pattern);
}

QString DateFormatter::format(const QDate &date) const
{
    // A pattern with time fields works for a plain date too and prints the day's first moment,
    // 00:00 unless the time zone skips midnight.
    return locale.toString(date.startOfDay(), pattern);
}

DateFormatter DateFormatHelper::getSimpleDateFormat() { return make(QStringLiteral("yyyy-MM-dd")); }
DateFormatter DateFormatHelper::getDefaultDateFormatter() { return make(QStringLiteral("dd.MM.yyyy")); }
DateFormatter DateFormatHelper::getIntraDayDateFormat() { return make(QStringLiteral("HH:mm")); }
DateFormatter DateFormatHelper::getTimeFormat() { return make(QStringLiteral("dd.MM HH:mm")); }
DateFormatter DateFormatHelper::getMonthDayYearFormatter() { return make(QStringLiteral("MMM dd yyyy")); }
DateFormatter DateFormatHelper::getMonthDayFormatter() { return make(QStringLiteral("MMM dd")); }
DateFormatter DateFormatHelper::getWeekYearFormatter() { return make(QStringLiteral("w yyyy")); }
DateFormatter DateFormatHelper::getSimpleMonthYearFormatter() { return make(QStringLiteral("M yyyy")); }
DateFormatter DateFormatHelper::getSimpleMonthFormatter() { return make(QStringLiteral("M")); }

DateFormatter DateFormatHelper::getSimpleWeekFormatter()
{
    // The locale is fixed here, so the result does not depend on the default one.
    return DateFormatter{QStringLiteral("w"), QLocale(QLocale::English, QLocale::UnitedStates)};
}

QString DateFormatHelper::formatTime(const QDateTime &date) { return make(QStringLiteral("HH:mm")).format(date); }
QString DateFormatHelper::formatAbbreviatedMonth(const QDateTime &date) { return make(QStringLiteral("MMM")).format(date); }
QString DateFormatHelper::formatMonthYear(const QDateTime &date) { return make(QStringLiteral("MMMM yyyy")).format(date); }

DateFormatter DateFormatHelper::getDateFormatter(const QString &userPattern) { return make(userPattern); }
DateFormatter DateFormatHelper::getSimpleDateFormatWithoutListening(const QString &userPattern) { return make(userPattern); }

QString DateFormatHelper::formatDate(const QString &userPattern, const QDateTime &date)
{
    return make(userPattern).format(date);
}

QString DateFormatHelper::formatDateWithoutListening(const QString &userPattern, const QDateTime &date)
{
    return make(userPattern).format(date);
}

// The user's pattern may carry a time of its own (the settings offer "dd.MM.yyyy HH:mm" and
// the like): its date part goes before the time written here, so the time shows once.
QString DateFormatHelper::formatDateTime(const QString &userPattern, const QDateTime &date)
{
    // "dd.MM.yyyy HH:mm" is cut to "dd.MM.yyyy" before the time is added. A pattern of time alone,
    // such as "HH:mm", becomes "yyyy-MM-dd HH:mm".
    return make(dateOnlyPattern(userPattern) + QStringLiteral(" HH:mm")).format(date);
}

QString DateFormatHelper::formatDateTimeWithSecondsWithoutListening(const QString &userPattern,
                                                                    const QDateTime &date)
{
    return make(dateOnlyPattern(userPattern) + QStringLiteral(" HH:mm:ss")).format(date);
}

// Works in passes over the text, and case matters: lower-case m is a minute and goes, upper-case M
// is a month and stays. "dd.MM.yyyy HH:mm:ss" loses " HH:" first, then "mm" and ":ss", and the
// spaces left behind are trimmed.
QString DateFormatHelper::dateOnlyPattern(const QString &pattern)
{
    // Static, so each expression is built once, on the first call.
    static const QRegularExpression hours(QStringLiteral("\\s*[Hhk]+\\s*:?\\s*"));
    static const QRegularExpression minutesSeconds(QStringLiteral(":?[ms]+\\s*"));
    static const QRegularExpression amPm(QStringLiteral("\\s*(ap|AP|a|A)\\s*"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString p = pattern;
    // A space takes the place of each removed field, so date parts on either side stay apart: "dd
    // HH:mm MM" ends as "dd MM".
    p.replace(hours, QStringLiteral(" "));
    p.replace(minutesSeconds, QStringLiteral(" "));
    p.replace(amPm, QStringLiteral(" "));
    p.remove(QLatin1Char(':'));
    p = p.replace(spaces, QStringLiteral(" ")).trimmed();
    // Leftover punctuation without a date field would print no date at all, so it gets the
    // fallback as well.
    if (p.isEmpty() || !(p.contains(QLatin1Char('y')) || p.contains(QLatin1Char('M')) || p.contains(QLatin1Char('d'))))
        return QStringLiteral("yyyy-MM-dd");
    return p;
}

QString DateFormatHelper::dateHint(const QString &pattern)
{
    // For display only: in lower case the month field would mean minutes if the result were used
    // to format.
    return pattern.toLower();
}

}  // namespace zavoriz
