/*
 * Turns the rows of a metric query into coloured points on a clock and a legend with each
 * variable's mean time of day. A widget record comes in through updateWidget(), which copies its
 * settings, filters and dates before the base class goes on to fetch. fetchData() then runs the
 * query, builds the points from the rows and the legend from the points. Every fetch has a number,
 * and an outcome that is no longer the latest is dropped. Listeners hear stateChanged whenever the
 * loading flag is set, so results must be in place before it is cleared.
 */
#include "common_components/clock_graph/clock_graph_with_query_controller.h"

#include "core/zavoriz_widget_time_range_dates.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"
#include "utils/util.h"

#include <QTimer>

#include <cmath>
#include <numbers>

namespace zavoriz {

namespace {

Logger logger()
{
    return getLogger(QStringLiteral("ClockGraph"));
}

// Each entry carries a full alpha byte, because fromRgba() takes the alpha from the value.
constexpr QRgb clockPalette[12] = {0xFF2196F3, 0xFFF44336, 0xFF4CAF50, 0xFFFF9800, 0xFF9C27B0, 0xFF009688,
                                   0xFFE91E63, 0xFF3F51B5, 0xFFFFC107, 0xFF00BCD4, 0xFFCDDC39, 0xFFFF5722};

// The mean minute of the day of the points, rounded to a whole minute (halves upward), 0..1439.
int meanMinuteOfDay(const std::vector<const TimePoint *> &points)
{
    // The list must not be empty, since the first point is the reference for the others.
    constexpr double minutesPerTurn = 1440;
    constexpr double perMinute = 2 * std::numbers::pi / minutesPerTurn;
    // Offsets from the first point keep near-equal times exact (07:59 and 08:00 give 479.5).
    const int first = points.front()->minuteOfDay;
    // Each time is a unit vector on a 1440-minute circle, and the direction of the sum is the
    // mean. For 23:00 and 01:00 the first is 1380 and the offsets are 0 and -1320 minutes, the
    // latter the same angle as +120. The sum points to +60, giving 1440, which wraps to 00:00
    // below.
    double sinSum = 0, cosSum = 0, plainSum = 0;
    for (const TimePoint *p : points) {
        const double offset = (p->minuteOfDay - first) * perMinute;
        sinSum += std::sin(offset);
        cosSum += std::cos(offset);
        plainSum += p->minuteOfDay;
    }
    double mean;
    // Vectors that cancel out leave no direction, only rounding noise. The limit grows with the
    // number of points, as the noise can. For 00:00 and 12:00 the plain mean gives 360, or 06:00.
    if (std::hypot(sinSum, cosSum) < 1e-9 * double(points.size()))
        mean = plainSum / double(points.size());
    else
        mean = first + std::atan2(sinSum, cosSum) / perMinute;
    // The extra 1e-7 lets a half that came out a hair low, such as 479.4999999999, still round up
    // to 480. The mean can lie outside the day: 00:00 followed by 23:00 gives -30, which the
    // double modulo turns into 1410, or 23:30.
    const long rounded = long(std::floor(mean + 0.5 + 1e-7));
    return int(((rounded % 1440) + 1440) % 1440);
}

} // namespace

std::vector<QColor> generateClockVariableColors(const QStringList &variables)
{
    std::vector<QColor> colors;
    colors.reserve(size_t(variables.size()));
    for (qsizetype i = 0; i < variables.size(); ++i)
        colors.push_back(QColor::fromRgba(clockPalette[i % 12]));
    return colors;
}

std::optional<qint64> parseClockMoment(const Value &value)
{
    switch (value.type()) {
    case Value::Type::DateTime:
    case Value::Type::String: {
        const std::optional<QDateTime> t = readDateTimeValue(value);
        if (!t)
            return std::nullopt;
        return t->toMSecsSinceEpoch();
    }
    case Value::Type::Int: {
        if (!isReadableEpochMs(value.toInt())) { // checked without making a local time
            logger().warning(
                QStringLiteral("Failed to parse datetime: %1, error: out of range").arg(value.toString()));
            return std::nullopt;
        }
        return value.toInt();
    }
    default:
        return std::nullopt;
    }
}

std::vector<TimePoint> buildClockTimePoints(const ValueList &rows, const QStringList &variables)
{
    const std::vector<QColor> colors = generateClockVariableColors(variables);
    LocalTimeCache local;
    std::vector<TimePoint> points;
    for (const Value &row : rows) {
        const ValueMap &map = row.asMap();
        for (qsizetype i = 0; i < variables.size(); ++i) {
            const Value *v = map.find(variables[i]);
            // A missing key and a null are treated alike, so a row may give no point or up to one
            // per variable.
            if (!v || v->isNull())
                continue;
            const std::optional<qint64> moment = parseClockMoment(*v);
            if (!moment)
                continue;
            const LocalTimeCache::Fields f = local.fields(*moment);
            // The colour goes by the variable's place in the settings, so it stays the same when
            // other variables have no data. A local time of 07:05 becomes minute 425.
            points.push_back(TimePoint{*moment, f.hour * 60 + f.minute, variables[i], colors[size_t(i)]});
        }
    }
    return points;
}

QString clockVariableLabel(const QString &variable)
{
    if (!variable.contains(QLatin1Char('.')))
        return variable;
    QStringList pieces = variable.mid(variable.lastIndexOf(QLatin1Char('.')) + 1).split(QLatin1Char('_'));
    // Doubled or trailing underscores give empty pieces, which have no first character to change.
    // Only the first letter is touched; the rest keeps its case.
    for (QString &piece : pieces)
        if (!piece.isEmpty())
            piece[0] = piece[0].toUpper();
    return pieces.join(QLatin1Char(' '));
}

std::vector<LegendItem> generateClockLegendItems(const std::vector<TimePoint> &points)
{
    std::vector<std::pair<QString, std::vector<const TimePoint *>>> groups;
    for (const TimePoint &p : points) {
        auto it =
            std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == p.variable; });
        if (it == groups.end()) {
            groups.push_back({p.variable, {}});
            // push_back() may move the groups and invalidate the iterator, so it is taken again.
            it = groups.end() - 1;
        }
        // The groups point into the caller's list, which stays unchanged for the whole call.
        it->second.push_back(&p);
    }
    std::vector<LegendItem> items;
    for (const auto &[variable, members] : groups) {
        // A group is created only when its first point is at hand, so no group is empty here, as
        // the mean requires.
        const int mean = meanMinuteOfDay(members);
        items.push_back(LegendItem{clockVariableLabel(variable), members.front()->color,
                                   QStringLiteral("%1:%2")
                                       .arg(mean / 60, 2, 10, QLatin1Char('0'))
                                       .arg(mean % 60, 2, 10, QLatin1Char('0'))});
    }
    return items;
}

ClockGraphConfiguration defaultClockGraphConfiguration(const QString &widgetId)
{
    ClockGraphConfiguration c;
    c.id = widgetId;
    return c;
}

ClockGraphWithQueryController::ClockGraphWithQueryController(ZavorizWidget widget, WidgetMetricQuery query,
                                                             QObject *parent)
    : AbstractZavorizWidgetController(std::move(widget), parent), m_run(std::move(query))
{
    // The parameter has been moved from and hides the accessor of the same name, hence
    // this->widget(). Taking the record here makes the accessors valid before the first fetch.
    takeRecord(this->widget());
}

void ClockGraphWithQueryController::takeRecord(const ZavorizWidget &widget)
{
    m_settings = widget.clockGraphConfiguration.value_or(defaultClockGraphConfiguration(widget.id));
    m_filters = widget.filters;
    m_dateRange = toDateTimeRange(widget.timeRange);
}

QFuture<void> ClockGraphWithQueryController::updateWidget(const ZavorizWidget &widget)
{
    // Must come before the base call, because the fetch it starts reads these members.
    takeRecord(widget);
    return AbstractZavorizWidgetController::updateWidget(widget);
}

void ClockGraphWithQueryController::onInit()
{
    // With this object as context, the timer's call is dropped if the controller is destroyed
    // first.
    QTimer::singleShot(0, this, [this] { updateWidget(widget()); });
}

void ClockGraphWithQueryController::setLoading(bool loading)
{
    m_loading = loading;
    emit stateChanged();
}

QFuture<void> ClockGraphWithQueryController::fetchData(quint64 fetch)
{
    // Old results are cleared before the signal, so listeners see an empty clock while loading,
    // and after a failed fetch too.
    m_timePoints.clear();
    m_legendItems.clear();
    setLoading(true);
    // With no variables there is nothing to query, yet loading is still switched on and off so
    // listeners redraw the emptied state.
    if (m_settings.variables.isEmpty()) {
        setLoading(false);
        return QtFuture::makeReadyFuture();
    }
    MetricQueryOptions options;
    if (!m_filters.empty())
        options.filters = m_filters;
    options.performDateCombining = false;
    // The callback keeps its own copy, so the rows are read with the variables they were queried
    // for even if the settings change meanwhile.
    const QStringList variables = m_settings.variables;
    return onFailedIn(
        thenIn(m_run(variables, m_dateRange, options), this,
               [this, fetch, variables](const ValueList &rows) {
                   // An outdated result leaves the loading flag alone as well, since the flag now
                   // belongs to the newer fetch.
                   if (!isLatestFetch(fetch))
                       return;
                   m_timePoints = buildClockTimePoints(rows, variables);
                   m_legendItems = generateClockLegendItems(m_timePoints);
                   setLoading(false);
               }),
        this, [this, fetch](const std::exception &e) {
            if (!isLatestFetch(fetch))
                return;
            logger().error(
                QStringLiteral("Error fetching clock graph data: %1").arg(QString::fromUtf8(e.what())));
            setLoading(false);
        });
}

} // namespace zavoriz

#include "moc_clock_graph_with_query_controller.cpp"
