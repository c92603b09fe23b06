#include "training/model/sample_text.h"

#include "core/value.h"
#include "training/util/zone_calculator.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zavoriz {

namespace {

void appendTwo(QString &out, int v)
{
    out += QChar(u'0' + v / 10);
    out += QChar(u'0' + v % 10);
}

// Splits a column at "," and calls `item` for each piece; stops at the first false.
template <typename F> bool forEachItem(QStringView column, F item)
{
    qsizetype start = 0;
    while (start <= column.size()) {
        qsizetype end = column.indexOf(u',', start);
        if (end < 0)
            end = column.size();
        if (!item(column.mid(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

bool splitItem(QStringView item, QStringView &time, QStringView &value, QString *error)
{
    const qsizetype semi = item.indexOf(u';');
    if (semi < 0) {
        if (error)
            *error = QStringLiteral("sample item without \";\": '%1'").arg(item.toString());
        return false;
    }
    time = item.left(semi);
    value = item.mid(semi + 1);
    const qsizetype next = value.indexOf(u';');
    if (next >= 0)
        value = value.left(next);
    return true;
}

bool readTime(QStringView text, SampleInstant &out, QString *error)
{
    const std::optional<SampleInstant> t = parseSampleInstant(text);
    if (!t) {
        if (error)
            *error = QStringLiteral("Invalid date format: '%1'").arg(text.toString());
        return false;
    }
    out = *t;
    return true;
}

bool readReal(QStringView text, double &out, QString *error)
{
    const std::optional<double> v = parseSampleReal(text);
    if (!v) {
        if (error)
            *error = QStringLiteral("Invalid double: '%1'").arg(text.toString());
        return false;
    }
    out = *v;
    return true;
}

} // namespace

QString formatSampleTime(const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    QString out;
    out.reserve(24);
    const int year = d.year();
    out += QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    out += u'-';
    appendTwo(out, d.month());
    out += u'-';
    appendTwo(out, d.day());
    out += u' ';
    appendTwo(out, t.hour());
    out += u':';
    appendTwo(out, t.minute());
    out += u':';
    appendTwo(out, t.second());
    out += u'.';
    const int ms = t.msec();
    out += QChar(u'0' + ms / 100);
    out += QChar(u'0' + ms / 10 % 10);
    out += QChar(u'0' + ms % 10);
    if (time.timeSpec() == Qt::UTC)
        out += u'Z';
    return out;
}

QString formatSampleReal(double value)
{
    return formatDouble(value);
}

QString sampleText(const SampleSeries<double> &series)
{
    QString out;
    out.reserve(qsizetype(series.size()) * 30);
    bool first = true;
    for (const auto &[time, v] : series) {
        if (!first)
            out += u',';
        first = false;
        out += formatSampleTime(time);
        out += u';';
        out += formatDouble(v);
    }
    return out;
}

QString sampleText(const SampleSeries<qint64> &series)
{
    QString out;
    out.reserve(qsizetype(series.size()) * 28);
    bool first = true;
    for (const auto &[time, v] : series) {
        if (!first)
            out += u',';
        first = false;
        out += formatSampleTime(time);
        out += u';';
        out += QString::number(v);
    }
    return out;
}

QString positionText(const SampleSeries<GeoPosition> &series)
{
    QString out;
    out.reserve(qsizetype(series.size()) * 48);
    bool first = true;
    for (const auto &[time, p] : series) {
        if (!first)
            out += u',';
        first = false;
        out += formatSampleTime(time);
        out += u';';
        out += formatDouble(p.lat);
        out += u'x';
        out += formatDouble(p.lng);
    }
    return out;
}

std::optional<double> parseSampleReal(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    QStringView body = text;
    if (body[0] == u'+' || body[0] == u'-') {
        negative = body[0] == u'-';
        body = body.mid(1);
    }
    if (body == u"NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (body == u"Infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    char buffer[64];
    if (body.isEmpty() || body.size() >= qsizetype(sizeof buffer))
        return std::nullopt;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char16_t c = body[i].unicode();
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-'))
            return std::nullopt;
        buffer[i] = char(c);
    }
    if (buffer[0] == '+' || buffer[0] == '-')
        return std::nullopt;
    double value = 0;
    const char *end = buffer + body.size();
    const auto [ptr, ec] = std::from_chars(buffer, end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<qint64> parseSampleInteger(QStringView text)
{
    text = text.trimmed();
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

namespace {

bool readRealItem(QStringView item, SampleSeries<double> &out, QString *error)
{
    QStringView timeText, valueText;
    SampleInstant time;
    double value = 0;
    if (!splitItem(item, timeText, valueText, error) || !readTime(timeText, time, error) ||
        !readReal(valueText, value, error))
        return false;
    out.set(time.time, time.msecs, value);
    return true;
}

bool readPositionItem(QStringView item, SampleSeries<GeoPosition> &out, QString *error)
{
    QStringView timeText, valueText;
    SampleInstant time;
    if (!splitItem(item, timeText, valueText, error) || !readTime(timeText, time, error))
        return false;
    const qsizetype x = valueText.indexOf(u'x');
    if (x < 0) {
        if (error)
            *error = QStringLiteral("position sample without \"x\": '%1'").arg(item.toString());
        return false;
    }
    QStringView lngText = valueText.mid(x + 1);
    const qsizetype nextX = lngText.indexOf(u'x');
    if (nextX >= 0)
        lngText = lngText.left(nextX);
    GeoPosition p;
    if (!readReal(valueText.left(x), p.lat, error) || !readReal(lngText, p.lng, error))
        return false;
    out.set(time.time, time.msecs, p);
    return true;
}

} // namespace

bool parseRealColumn(QStringView column, SampleSeries<double> &out, QString *error)
{
    if (column.isEmpty())
        return true;
    return forEachItem(column, [&](QStringView item) { return readRealItem(item, out, error); });
}

bool parsePositionColumn(QStringView column, SampleSeries<GeoPosition> &out, QString *error)
{
    if (column.isEmpty())
        return true;
    return forEachItem(column, [&](QStringView item) { return readPositionItem(item, out, error); });
}

void parseRealColumnSkipping(QStringView column, SampleSeries<double> &out, QStringList *skipped)
{
    if (column.isEmpty())
        return;
    forEachItem(column, [&](QStringView item) {
        QString error;
        if (!readRealItem(item, out, &error) && skipped)
            skipped->append(error);
        return true;
    });
}

void parsePositionColumnSkipping(QStringView column, SampleSeries<GeoPosition> &out, QStringList *skipped)
{
    if (column.isEmpty())
        return;
    forEachItem(column, [&](QStringView item) {
        QString error;
        if (!readPositionItem(item, out, &error) && skipped)
            skipped->append(error);
        return true;
    });
}

} // namespace zavoriz
