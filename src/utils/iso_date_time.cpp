#include "utils/iso_date_time.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace zavoriz {

namespace {

// The toolkit's own formatting, for what the digits below do not cover (an invalid date or time,
// a year before 1 or past 9999).
QString formatThroughToolkit(const QDate &date, const QTime &clock, QChar separator, bool utc)
{
    QString text = date.toString(QStringLiteral("yyyy-MM-dd")) + separator +
                   clock.toString(QStringLiteral("HH:mm:ss.zzz"));
    if (utc)
        text += QLatin1Char('Z');
    return text;
}

QString format(const QDateTime &time, QChar separator)
{
    const bool utc = time.timeSpec() == Qt::UTC;
    const QDateTime t = utc ? time : time.toLocalTime();
    const QDate date = t.date();
    const QTime clock = t.time();
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    if (!date.isValid() || !clock.isValid() || year < 1 || year > 9999)
        return formatThroughToolkit(date, clock, separator, utc);
    // Every error answer and every log line carries one of these: the digits are written
    // directly, the toolkit's format strings go through the locale and the calendar per call.
    QString text(utc ? 24 : 23, Qt::Uninitialized);
    QChar *out = text.data();
    const auto digits = [&out](int value, int count) {
        for (int i = count - 1; i >= 0; --i, value /= 10)
            out[i] = QChar(u'0' + value % 10);
        out += count;
    };
    const auto put = [&out](QChar c) { *out++ = c; };
    digits(year, 4);
    put(u'-');
    digits(month, 2);
    put(u'-');
    digits(day, 2);
    put(separator);
    digits(clock.hour(), 2);
    put(u':');
    digits(clock.minute(), 2);
    put(u':');
    digits(clock.second(), 2);
    put(u'.');
    digits(clock.msec(), 3);
    if (utc)
        put(u'Z');
    return text;
}

} // namespace

QString formatIsoDateTime(const QDateTime &time)
{
    return format(time, QLatin1Char('T'));
}

QString formatPlainDateTime(const QDateTime &time)
{
    return format(time, QLatin1Char(' '));
}

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d{1,6})\d*)?)?)?)?)"
        R"(\s*(Z|z|[+-]\d\d(?::?\d\d)?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    int millisecond = 0;
    if (!m.captured(7).isEmpty())
        millisecond = (m.captured(7) + QStringLiteral("000000")).left(3).toInt();
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const QTime time(hour, minute, second, millisecond);
    const QString zone = m.captured(8);
    if (zone.isEmpty())
        return QDateTime(date, time, Qt::LocalTime);
    QDateTime utc(date, time, Qt::UTC);
    if (zone != QLatin1String("Z") && zone != QLatin1String("z")) {
        const QString digits = QString(zone).remove(QLatin1Char(':'));
        const int sign = digits.startsWith(QLatin1Char('-')) ? -1 : 1;
        const int hours = digits.mid(1, 2).toInt();
        const int minutes = digits.size() > 3 ? digits.mid(3, 2).toInt() : 0;
        utc = utc.addSecs(-sign * (hours * 3600 + minutes * 60));
    }
    return utc;
}

bool sameDateTime(const QDateTime &a, const QDateTime &b)
{
    return a == b && (a.timeSpec() == Qt::UTC) == (b.timeSpec() == Qt::UTC);
}

} // namespace zavoriz
