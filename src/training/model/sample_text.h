#pragma once

#include "training/model/sample_series.h"
#include "training/util/zone_calculator.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace zavoriz {

// The text form in which a lap row holds each sample series: one "<time>;<value>" item per
// sample joined by ",", e.g. "2024-05-01 07:30:15.000;142,2024-05-01 07:30:16.000;143".
// The time is "yyyy-MM-dd HH:mm:ss.zzz" in the instant's own clock (local or UTC), with "Z"
// after a UTC time; a position value is "<latitude>x<longitude>". Reals use the shortest text
// that reads back the same (12.0, 0.1, 1e-7, NaN, Infinity).

QString formatSampleTime(const QDateTime &time);
QString formatSampleReal(double value);

QString sampleText(const SampleSeries<double> &series);
QString sampleText(const SampleSeries<qint64> &series);
QString positionText(const SampleSeries<GeoPosition> &series);

// Number readers of the sample texts: a decimal real (optional sign, fraction and exponent;
// NaN and Infinity with an optional sign) and a decimal integer.
std::optional<double> parseSampleReal(QStringView text);
std::optional<qint64> parseSampleInteger(QStringView text);

// Strict column parsers: the first malformed item (no ";", an empty item, a time or value that
// does not read, a position without "x") fails the column with a message naming the item.
// Null/empty columns give an empty series. A repeated instant keeps its first place and takes
// the later value. On failure `out` holds the items read before the bad one.
bool parseRealColumn(QStringView column, SampleSeries<double> &out, QString *error);
bool parsePositionColumn(QStringView column, SampleSeries<GeoPosition> &out, QString *error);
// Lenient column parsers: a malformed item is skipped and its message appended to *skipped.
void parseRealColumnSkipping(QStringView column, SampleSeries<double> &out, QStringList *skipped);
void parsePositionColumnSkipping(QStringView column, SampleSeries<GeoPosition> &out, QStringList *skipped);
// Lenient heart-rate parser: items that do not read are skipped. Calls `each` for every good
// item in column order (the zone walk needs the column order, not the series order).
template <typename Each> void forEachHeartRateItem(QStringView column, Each each);

template <typename Each> void forEachHeartRateItem(QStringView column, Each each)
{
    if (column.isEmpty())
        return;
    qsizetype start = 0;
    while (start <= column.size()) {
        qsizetype end = column.indexOf(u',', start);
        if (end < 0)
            end = column.size();
        const QStringView item = column.mid(start, end - start);
        const qsizetype semi = item.indexOf(u';');
        if (semi >= 0) {
            QStringView valueText = item.mid(semi + 1);
            const qsizetype next = valueText.indexOf(u';');
            if (next >= 0)
                valueText = valueText.left(next);
            const std::optional<qint64> value = parseSampleInteger(valueText);
            if (value) {
                if (const std::optional<SampleInstant> instant = parseSampleInstant(item.left(semi)))
                    each(instant->time, instant->msecs, *value);
            }
        }
        start = end + 1;
    }
}

} // namespace zavoriz
