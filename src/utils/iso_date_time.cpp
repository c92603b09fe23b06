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

// A date-time as the text is made of: the local one unless the time is UTC.
struct Parts {
    QDate date;
    QTime clock;
    bool utc = false;
    int year = 0;
    int month = 0;
    int day = 0;
    // Whether the digits below can write it (else the toolkit's formatting does).
    bool plain() const { return date.isValid() && clock.isValid() && year >= 1 && year <= 9999; }
    qsizetype length() const { return utc ? 24 : 23; }
};

Parts partsOf(const QDateTime &time)
{
    Parts parts;
    parts.utc = time.timeSpec() == Qt::UTC;
    const QDateTime t = parts.utc ? time : time.toLocalTime();
    parts.date = t.date();
    parts.clock = t.time();
    parts.date.getDate(&parts.year, &parts.month, &parts.day);
    return parts;
}

// Every error answer and every log line carries one of these: the digits are written directly
// (length() characters), the toolkit's format strings go through the locale and the calendar
// per call. `Char` is QChar or a byte of UTF-8 text.
template <typename Char> void writeDigits(const Parts &parts, QChar separator, Char *out)
{
    const auto digits = [&out](int value, int count) {
        for (int i = count - 1; i >= 0; --i, value /= 10)
            out[i] = Char(char16_t(u'0' + value % 10));
        out += count;
    };
    const auto put = [&out](char16_t c) { *out++ = Char(c); };
    digits(parts.year, 4);
    put(u'-');
    digits(parts.month, 2);
    put(u'-');
    digits(parts.day, 2);
    put(separator.unicode());
    digits(parts.clock.hour(), 2);
    put(u':');
    digits(parts.clock.minute(), 2);
    put(u':');
    digits(parts.clock.second(), 2);
    put(u'.');
    digits(parts.clock.msec(), 3);
    if (parts.utc)
        put(u'Z');
}

QString format(const QDateTime &time, QChar separator)
{
    const Parts parts = partsOf(time);
    if (!parts.plain())
        return formatThroughToolkit(parts.date, parts.clock, separator, parts.utc);
    QString text(parts.length(), Qt::Uninitialized);
    writeDigits(parts, separator, text.data());
    return text;
}

} // namespace

QString formatIsoDateTime(const QDateTime &time)
{
    return format(time, QLatin1Char('T'));
}

void appendIsoDateTime(QByteArray &out, const QDateTime &time)
{
    const Parts parts = partsOf(time);
    if (!parts.plain()) {
        out += formatThroughToolkit(parts.date, parts.clock, QLatin1Char('T'), parts.utc).toUtf8();
        return;
    }
    const qsizetype at = out.size();
    out.resize(at + parts.length());
    writeDigits(parts, QLatin1Char('T'), out.data() + at);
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
    if (zone.isEmpty()) {
        const QDateTime local(date, time, Qt::LocalTime);
        // A local time that a clock change skips (a midnight where the clocks go from 00:00 to
        // 01:00) is the first instant after the gap: the day then begins at 01:00.
        if (!local.isValid())
            return QDateTime::fromMSecsSinceEpoch(local.toMSecsSinceEpoch(), Qt::LocalTime);
        return local;
    }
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

int decimalDigits(QStringView text, qsizetype from, qsizetype count)
{
    if (from < 0 || count < 0 || from + count > text.size())
        return -1;
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + int(c - u'0');
    }
    return n;
}

} // namespace zavoriz
