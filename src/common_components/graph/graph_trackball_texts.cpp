/*
 * Builds the trackball's texts: a header from the x position, then rows with a series' icon,
 * colour, name and value. attachTrackball installs a builder that labels the points of several
 * series at one position, attachPointTrackball one that labels a single point. Both builders work
 * on a reduced copy of the series taken when they are attached, so the chart's series must be in
 * place before that and later changes to them do not reach the labels. On a category axis x is an
 * index into the categories; on the other axes it is milliseconds since the epoch.
 */
#include "common_components/graph/graph_model.h"

#include "common_components/date_format_helper.h"
#include "common_components/graph/graph_builder_support.h"
#include "common_components/graph/graph_rows.h"
#include "common_components/material_icons.h"
#include "common_components/value_formatting.h"
#include "utils/data_utils.h"
#include "utils/time_utils.h"

#include <cmath>
#include <memory>

namespace zavoriz {

namespace {

// A point's value as its series was given it: a whole number stays an integer (a count prints
// without decimals), every other value is a real.
Value pointValue(const ChartSeries &series, double value)
{
    // Below 1e15 a double holds every whole number exactly and the cast cannot overflow; the
    // finite test comes first because casting NaN or infinity is undefined. In a whole-number
    // series 3.0 becomes the integer 3, while 2.5 stays a real.
    if (series.wholeNumbers && std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e15)
        return Value(qint64(value));
    return Value(value);
}

} // namespace

// Walks the points in the order given and looks each one's series up by index. A column, line or
// scatter point whose value is missing or 0 gets no row, so a position where all of them are 0
// shows the header alone.
TrackballLabel getLabelForTrackball(const TrackballInfo &info, const std::vector<ChartSeries> &series,
                                    const QStringList &categories, GraphXAxisType type,
                                    bool normalizeYearsToSameYear, const QString &userDateFormat)
{
    TrackballLabel label;
    if (type == GraphXAxisType::Category) {
        // Positions are rounded to the nearest category: 1.8 picks index 2, the third one. An
        // index outside the list leaves the header empty.
        const int index = int(std::lround(info.x));
        if (index >= 0 && index < categories.size())
            label.header = categories.at(index);
    } else if (hasValue(info.x)) {
        label.header = getDateTextForTrackball(QDateTime::fromMSecsSinceEpoch(qint64(info.x)), type,
                                               normalizeYearsToSameYear, userDateFormat);
    }
    for (const TrackballPoint &p : info.points) {
        // The index comes from the chart and is checked against the list before use; a point that
        // names no known series is passed over.
        if (p.series < 0 || p.series >= int(series.size()))
            continue;
        const ChartSeries &s = series[p.series];
        TrackballLabelRow row;
        row.icon = getIconForSeries(s.kind);
        // An opaque grey stands in for a series without a valid colour.
        row.iconColor = s.color.isValid() ? s.color : QColor::fromRgba(0xFF9E9E9E);
        if (s.kind == ChartSeriesKind::RangeArea) {
            // The range's series is named "<low side> <-> <high side>": its own separator, as
            // the sides' names may hold a "-".
            const QStringList parts = s.name.split(QStringLiteral(" <-> "));
            row.name = s.name;
            row.value = graph_builders::formatted(parts.value(0), pointValue(s, p.high));
            // value() gives an empty string for a part that is not there, so a name without the
            // separator does not read past the list.
            row.secondValue = graph_builders::formatted(parts.value(1), pointValue(s, p.low));
            if (!hasValue(p.high) || p.high == 0)
                continue;
        } else if (s.kind == ChartSeriesKind::Scatter) {
            // A point series: a filled circle in its colour before its name. Its value stays in
            // the row (a point graph's value can be read nowhere else while hovering).
            if (!hasValue(p.y) || p.y == 0)
                continue;
            row.icon = QChar();
            row.name = s.name;
            row.value = graph_builders::formatted(s.name, pointValue(s, p.y));
        } else {
            if (!hasValue(p.y) || p.y == 0)
                continue;
            row.name = s.name;
            row.value = graph_builders::formatted(s.name, pointValue(s, p.y));
        }
        label.rows.push_back(row);
    }
    return label;
}

// Labels one point of one series. Unlike the label for several series it keeps a value of 0, and
// it prints through formatTrackballValue instead of the formatting by variable name.
TrackballLabel getLabelForFloatingTrackball(const TrackballPoint &point, const ChartSeries &series,
                                            const QStringList &categories, GraphXAxisType type,
                                            bool normalizeYearsToSameYear, const QString &userDateFormat)
{
    TrackballLabel label;
    if (type == GraphXAxisType::Category) {
        // A point without an x gets -1, which the range test rejects, so the header stays empty.
        const int index = hasValue(point.x) ? int(std::lround(point.x)) : -1;
        if (index >= 0 && index < categories.size())
            label.header = categories.at(index);
    } else if (hasValue(point.x)) {
        label.header = getDateTextForTrackball(QDateTime::fromMSecsSinceEpoch(qint64(point.x)), type,
                                               normalizeYearsToSameYear, userDateFormat);
    }
    const QColor color = series.color.isValid() ? series.color : QColor::fromRgba(0xFF9E9E9E);
    // A series of whole numbers (counts) prints them whole; every other value, an average that
    // happens to be whole too, with two decimals. A 100% series holds each value's share of its
    // position's total: a quotient, so 1 and 0 read "1.00" and "0.00" like every other share.
    const bool share =
        series.kind == ChartSeriesKind::StackedColumn100 || series.kind == ChartSeriesKind::StackedArea100;
    auto row = [&](double value) {
        // The same limits as in pointValue, so the integer cast in formatTrackballValue loses
        // nothing.
        const bool integer = series.wholeNumbers && !share && std::isfinite(value) &&
                             value == std::floor(value) && std::abs(value) < 1e15;
        label.rows.push_back(
            {getIconForSeries(series.kind), color, series.name, formatTrackballValue(value, integer), {}});
    };
    if (series.kind == ChartSeriesKind::RangeArea) {
        // A range gives two rows under the same name, the high value first. Neither is tested
        // here: a side that is not finite reads "N/A".
        row(point.high);
        row(point.low);
    } else if (hasValue(point.y)) {
        row(point.y);
    }
    return label;
}

QString formatWeekLabel(const QDateTime &date, const QString &userDateFormat)
{
    // Any day of a week gives the same label: Wednesday 15 May 2024 goes back to Monday the 13th
    // and, with the default format and English names, reads "May 13 2024 - May 19 2024".
    const QDate monday = mondayOf(date.date());
    const QDate sunday = monday.addDays(6);
    DateFormatter formatter{userDateFormat.isEmpty() ? QStringLiteral("MMM dd yyyy")
                                                     : getDateOnlyFormat(userDateFormat),
                            QLocale()};
    return formatter.format(monday) + QStringLiteral(" - ") + formatter.format(sunday);
}

// Picks the text by axis type. With normalize the date, month and week texts leave the year out.
// The user's format shapes the date and category texts and the week text that is not normalized;
// the time and month texts do not use it.
QString getDateTextForTrackball(const QDateTime &date, GraphXAxisType type, bool normalize,
                                const QString &userDateFormat)
{
    const QString userDateOnly =
        userDateFormat.isEmpty() ? QStringLiteral("yyyy-MM-dd") : getDateOnlyFormat(userDateFormat);
    switch (type) {
    case GraphXAxisType::IntraDay:
        return DateFormatHelper::getIntraDayDateFormat().format(date);
    case GraphXAxisType::Minute:
    case GraphXAxisType::Hour:
        return DateFormatHelper::getTimeFormat().format(date);
    case GraphXAxisType::Date:
        return normalize ? DateFormatter{QStringLiteral("MMM dd"), QLocale()}.format(date)
                         : DateFormatter{userDateOnly, QLocale()}.format(date);
    case GraphXAxisType::Month:
        // May 2024 reads "5", or "5 2024" with its year, which is padded to four digits.
        return normalize ? QString::number(date.date().month())
                         : QStringLiteral("%1 %2")
                               .arg(date.date().month())
                               .arg(date.date().year(), 4, 10, QLatin1Char('0'));
    case GraphXAxisType::Week:
        return normalize ? QString::number(weekOfYear(date)) : formatWeekLabel(date, userDateFormat);
    case GraphXAxisType::Category:
        return DateFormatter{userDateOnly, QLocale()}.format(dateOnly(date));
    }
    return {};
}

// isInteger is the caller's promise that the value is whole and fits a qint64, as the cast would
// cut 2.7 to 2. With it 7 reads "7", without it "7.00".
QString formatTrackballValue(double value, bool isInteger)
{
    if (!std::isfinite(value))
        return QStringLiteral("N/A");
    return isInteger ? QString::number(qint64(value)) : toStringAsFixed(value, 2);
}

QChar getIconForSeries(ChartSeriesKind kind)
{
    // Code points of the outline icon set, drawn with their Material equivalents.
    char16_t code = 0xE2A5;
    switch (kind) {
    case ChartSeriesKind::RangeArea:
    case ChartSeriesKind::StackedArea100:
        code = 0xE4D8;
        break;
    case ChartSeriesKind::Column:
        code = 0xE2A3;
        break;
    case ChartSeriesKind::StackedColumn:
    case ChartSeriesKind::StackedColumn100:
        code = 0xE60F;
        break;
    case ChartSeriesKind::Scatter:
        code = 0xE48F;
        break;
    // Every other kind keeps the code set before the switch.
    default:
        break;
    }
    return outlineIcon(code);
}

namespace graph_builders {

namespace {

// The builders keep the chart's series and categories alive for the trackball label.
struct SharedLabelData {
    // In the order of the chart's own series, because a trackball point names its series by index.
    std::vector<ChartSeries> series;
    QStringList categories;
};

} // namespace

void attachTrackball(ChartSpec &spec, GraphXAxisType type, bool normalize, const QString &userDateFormat,
                     const QStringList &categories)
{
    // The builder holds this data through a shared pointer, so copies of the chart spec share one
    // set and none of them depends on the caller's spec staying alive.
    auto shared = std::make_shared<SharedLabelData>();
    shared->categories = categories;
    for (const ChartSeries &s : spec.series) {
        // Kind, name, colour and the whole-number flag are what the labels read from a series; the
        // values come with the trackball point, so the data points need not be copied.
        ChartSeries light = ChartSeries::ofKind(s.kind, s.name, s.color);
        light.wholeNumbers = s.wholeNumbers;
        shared->series.push_back(light);
    }
    ChartTrackballSpec trackball;
    trackball.enabled = true;
    trackball.marker = {MarkerShape::Circle, 12, 2, {}, {}};
    trackball.hideDelayMs = 1000;
    trackball.labelBuilder = [shared, type, normalize, userDateFormat](const TrackballInfo &info) {
        return getLabelForTrackball(info, shared->series, shared->categories, type, normalize,
                                    userDateFormat);
    };
    // Replaces the whole trackball of the spec, including one attached earlier by
    // attachPointTrackball.
    spec.trackball = trackball;
}

// The counterpart for hovering a single point. Years are not normalized and the date format is
// empty, so the headers use the default formats, such as "yyyy-MM-dd" on a date axis.
void attachPointTrackball(ChartSpec &spec, GraphXAxisType type, const QStringList &categories)
{
    auto shared = std::make_shared<SharedLabelData>();
    shared->categories = categories;
    for (const ChartSeries &s : spec.series) {
        ChartSeries light = ChartSeries::ofKind(s.kind, s.name, s.color);
        light.wholeNumbers = s.wholeNumbers;
        shared->series.push_back(light);
    }
    ChartTrackballSpec trackball;
    trackball.enabled = true;
    trackball.hideDelayMs = 100;
    trackball.pointLabelBuilder = [shared, type](const TrackballPoint &point) {
        // The index is checked before the lookup; a point of no known series gives an empty label.
        if (point.series < 0 || point.series >= int(shared->series.size()))
            return TrackballLabel{};
        return getLabelForFloatingTrackball(point, shared->series[size_t(point.series)], shared->categories,
                                            type, false, QString());
    };
    spec.trackball = trackball;
}

} // namespace graph_builders

} // namespace zavoriz
