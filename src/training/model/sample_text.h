#pragma once

#include "core/sample_series.h"
#include "training/util/zone_calculator.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zavoriz {

// The text form in which a lap row holds each sample series: one "<time>;<value>" item per
// sample joined by ",", e.g. "2024-05-01 05:30:15.000Z;142,2024-05-01 05:30:16.000Z;143".
// Samples are written with their UTC time and a "Z", so that no local clock reading is ever
// ambiguous (the hour of an autumn daylight-saving change repeats every local time); the
// readers also take local times without a zone, as older rows hold them, and the other ISO-8601
// forms. A position value is "<latitude>x<longitude>". Reals use the shortest text that reads
// back the same (12.0, 0.1, 1e-7, NaN, Infinity).
//
// Writing and reading work on milliseconds since the epoch and on the characters directly: no
// date-time object and no text object per sample.

// "yyyy-MM-dd HH:mm:ss.zzzZ" of an instant.
QString formatSampleTime(qint64 msecs);
// The decimal digits of v (a "-" before a negative one) written at p, at most 20 characters, as
// to_chars writes them; gives the end. For texts of many integers, written in place.
char *writeSampleInteger(char *p, qint64 v);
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
// Lenient heart-rate parser: items that do not read are skipped. Calls `each(msecs, bpm)` for
// every good item in column order (the zone walk needs the column order, not the series order).
void forEachHeartRateItem(QStringView column, const std::function<void(qint64, qint64)> &each);

// The same readers over the column's bytes (UTF-8, as the database holds them), and the
// writers' bytes, for the lap rows read and written without a text object per column.
void parseRealColumnSkipping(std::string_view column, SampleSeries<double> &out, QStringList *skipped);
void parsePositionColumnSkipping(std::string_view column, SampleSeries<GeoPosition> &out,
                                 QStringList *skipped);
void forEachHeartRateItem(std::string_view column, const std::function<void(qint64, qint64)> &each);

// The column bytes of a lap's series, the same texts as sampleText and positionText give. A lap's
// series mostly share their sample times: the writer keeps the time texts of the column it wrote
// last and copies them for the next column's samples at the same place and instant (unless made
// with shareTimes false, for a lap with a single column: the kept texts would only take room,
// 32 bytes a sample). One lap (or several, one after another) per writer; one thread.
class SampleColumnWriter final {
public:
    explicit SampleColumnWriter(bool shareTimes = true);
    ~SampleColumnWriter();
    SampleColumnWriter(const SampleColumnWriter &) = delete;
    SampleColumnWriter &operator=(const SampleColumnWriter &) = delete;

    QByteArray bytes(const SampleSeries<double> &series);
    QByteArray bytes(const SampleSeries<qint64> &series);
    QByteArray positionBytes(const SampleSeries<GeoPosition> &series);

    struct TimeTexts;

private:
    std::unique_ptr<TimeTexts> m_times;
};

} // namespace zavoriz
