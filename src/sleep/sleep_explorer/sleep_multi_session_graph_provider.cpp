/*
 * Turns sleep sessions, given as flat maps with keys such as "oura.sleep.hr_samples", into the
 * series of the comparison graph. initialize() stores the sessions and runs process(), which works
 * out the available variables, the start of each session, a first selection and the colours before
 * generateChartSeries() builds the series. The setters change one setting and call
 * generateChartSeries() again, which rebuilds the whole list through pointsFor() and announces it
 * with changed(). Sessions are addressed by index throughout, so m_sessionColors has to run
 * parallel to m_sessions.
 */
#include "sleep/sleep_explorer/sleep_multi_session_graph_provider.h"

#include "sleep/sleep_model.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/util.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace zavoriz {

namespace {

Logger sleepGraphLog()
{
    return getLogger(QStringLiteral("sleep_multi_session_graph"));
}

// Any name other than the first three ends at the hypnogram key.
QString sampleKeyOf(const QString &variable)
{
    if (variable == QLatin1String("hr"))
        return QStringLiteral("hr_samples");
    if (variable == QLatin1String("hrv"))
        return QStringLiteral("hrv_samples");
    if (variable == QLatin1String("breathing"))
        return QStringLiteral("breathing_samples");
    return QStringLiteral("hypnogram");
}

// Looks up, for example, "polar.sleep.hrv_samples" and gives null unless a map is stored there.
// The pointer must not outlive the session it was taken from.
const Value *sampleMapOf(const ValueMap &session, const QString &integration, const QString &variable)
{
    const Value &v = session.value(integration + QStringLiteral(".sleep.") + sampleKeyOf(variable));
    return v.isMap() ? &v : nullptr;
}

// A sample key as a date-time: milliseconds (as text) since the epoch; nullopt for another text.
std::optional<QDateTime> sampleKeyTime(const QString &key, bool logFailure, const char *where)
{
    bool ok = false;
    const qint64 ms = key.toLongLong(&ok);
    if (!ok) {
        // The search for a first sample in pointsFor() passes false, because the loop after it
        // meets the same bad key and logs it.
        if (logFailure)
            sleepGraphLog().error(QStringLiteral("%1%2. Error: not a number of milliseconds").arg(QLatin1String(where), key));
        return std::nullopt;
    }
    // This is local time, so the dates and clock times taken from it later follow the time zone of
    // the machine.
    return QDateTime::fromMSecsSinceEpoch(ms);
}

// Brings a stored sample to the number that is plotted, or nullopt to leave the sample out. Phases
// may be stored as names or as numbers; numbers are truncated, so 2.7 counts as 2, and codes such
// as 0 or 5 are dropped.
std::optional<double> normalizeSleepSample(const QString &variable, const Value &value)
{
    if (variable == QLatin1String("hypnogram")) {
        double n = 0;
        if (value.isString()) {
            const std::optional<SleepPhase> phase = sleepPhaseFromName(value.toQString());
            if (!phase)
                return std::nullopt;
            switch (*phase) {
            case SleepPhase::deep: n = 1; break;
            case SleepPhase::light: n = 2; break;
            case SleepPhase::rem: n = 3; break;
            case SleepPhase::awake: n = 4; break;
            }
        } else if (value.isNumber()) {
            n = std::trunc(value.toDouble());
        } else {
            return std::nullopt;
        }
        if (n < 1 || n > 4)
            return std::nullopt;
        return n;
    }
    if (!value.isNumber())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d))
        return std::nullopt;
    // A 0 is no reading for "hr" and "hrv" and is dropped, while "breathing" below keeps a 0 and
    // refuses only negative values.
    if ((variable == QLatin1String("hr") || variable == QLatin1String("hrv")) && d <= 0)
        return std::nullopt;
    if (variable == QLatin1String("breathing") && d < 0)
        return std::nullopt;
    return d;
}

QString capitalised(const QString &s)
{
    return s.isEmpty() ? s : s.left(1).toUpper() + s.mid(1).toLower();
}

QColor withAlphaOf(QColor c, double alpha)
{
    c.setAlphaF(alpha);
    return c;
}

QColor variableAverageColor(const QString &variable)
{
    if (variable == QLatin1String("hr"))
        return QColor::fromRgba(0xFFD32F2F);
    if (variable == QLatin1String("hrv"))
        return QColor::fromRgba(0xFF9C27B0);
    if (variable == QLatin1String("breathing"))
        return QColor::fromRgba(0xFF00BCD4);
    if (variable == QLatin1String("hypnogram"))
        return QColor::fromRgba(0xFF3F51B5);
    return QColor::fromRgba(0xFF9E9E9E);
}

// Compares without regard to order. Both directions are needed because a list may hold an id
// twice: a, a, b against a, b, c passes the first loop, and only the second one notices c.
bool sameIdSets(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (const QString &s : a)
        if (!b.contains(s))
            return false;
    for (const QString &s : b)
        if (!a.contains(s))
            return false;
    return true;
}

}  // namespace

QString sleepXAxisDisplayModeText(SleepXAxisDisplayMode mode)
{
    return mode == SleepXAxisDisplayMode::timeOfDay ? QStringLiteral("SleepXAxisDisplayMode.timeOfDay")
                                                    : QStringLiteral("SleepXAxisDisplayMode.timeFromStart");
}

// Tries the most explicit source first: a plain "integration" entry, then a key ending in
// ".sleep.integration", then the prefix of any sleep key. The result is used to build the sample
// keys, so without it a session yields no points.
std::optional<QString> sleepSessionIntegration(const ValueMap &session)
{
    if (const Value &v = session.value(QStringLiteral("integration")); v.isString())
        return v.toQString();
    for (const auto &[key, value] : session)
        if (key.endsWith(QLatin1String(".sleep.integration")))
            return key.section(QLatin1Char('.'), 0, 0);
    // If a session carries keys of several integrations, this order decides.
    for (const char *name : {"oura", "polar", "garmin"}) {
        const QString prefix = QString::fromLatin1(name) + QStringLiteral(".sleep.");
        for (const auto &[key, value] : session)
            if (key.startsWith(prefix))
                return QString::fromLatin1(name);
    }
    return std::nullopt;
}

// Prefers the plain "id", then the id of the session's own integration, then the first text found
// under any key ending in ".sleep.id". Ids that are not text are passed over.
std::optional<QString> sleepSessionId(const ValueMap &session)
{
    if (const Value &v = session.value(QStringLiteral("id")); v.isString())
        return v.toQString();
    if (const std::optional<QString> integration = sleepSessionIntegration(session)) {
        if (const Value &v = session.value(*integration + QStringLiteral(".sleep.id")); v.isString())
            return v.toQString();
    }
    for (const auto &[key, value] : session)
        if (key.endsWith(QLatin1String(".sleep.id")) && value.isString())
            return value.toQString();
    return std::nullopt;
}

// 3725 seconds give "01:02:05". A remainder in C++ takes the sign of the dividend, so the modulus
// is added and taken again to keep minutes and seconds between 0 and 59 for negative input too.
QString sleepGraphSecondsText(double seconds)
{
    const qint64 s = qint64(seconds);
    const qint64 hours = s / 3600;
    const qint64 minutes = ((s % 3600) + 3600) % 3600 / 60;
    const qint64 secs = ((s % 60) + 60) % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'));
}

SleepMultiSessionGraphProvider::SleepMultiSessionGraphProvider(QObject *parent) : QObject(parent) {}

const QStringList &SleepMultiSessionGraphProvider::standardVariables()
{
    static const QStringList names{QStringLiteral("hr"), QStringLiteral("hrv"), QStringLiteral("breathing"),
                                   QStringLiteral("hypnogram")};
    return names;
}

const std::vector<QColor> &SleepMultiSessionGraphProvider::defaultSessionColors()
{
    static const std::vector<QColor> colours = {
        QColor::fromRgba(0xFF2196F3), QColor::fromRgba(0xFF4CAF50), QColor::fromRgba(0xFFFF9800),
        QColor::fromRgba(0xFF9C27B0), QColor::fromRgba(0xFFF44336), QColor::fromRgba(0xFF009688),
        QColor::fromRgba(0xFFE91E63), QColor::fromRgba(0xFF3F51B5), QColor::fromRgba(0xFF00BCD4),
        QColor::fromRgba(0xFF795548)};
    return colours;
}

SleepGraphAxisSide SleepMultiSessionGraphProvider::axisSide(const QString &variable) const
{
    return m_sides.value(variable, SleepGraphAxisSide::left);
}

std::optional<QDateTime> SleepMultiSessionGraphProvider::earliestTimestamp(const QString &sessionId) const
{
    const auto it = m_earliest.constFind(sessionId);
    if (it == m_earliest.constEnd())
        return std::nullopt;
    return *it;
}

// A session without an id is named after its position, which gives it an entry of its own in
// m_earliest. The index must be valid; it is not checked here.
QString SleepMultiSessionGraphProvider::sessionIdOr(size_t index) const
{
    return sleepSessionId(m_sessions[index]).value_or(QStringLiteral("unknown_session_%1").arg(index));
}

void SleepMultiSessionGraphProvider::initialize(const std::vector<ValueMap> &sessions,
                                                const std::optional<QHash<QString, QColor>> &colorsById)
{
    m_sessions = sessions;
    m_colorsById = colorsById;
    QStringList ids;
    // Sessions without an id take no part in the comparison that decides about a rebuild.
    for (const ValueMap &s : m_sessions)
        if (const std::optional<QString> id = sleepSessionId(s))
            ids << *id;
    const bool idsChanged = !sameIdSets(m_lastIds, ids);
    const bool coloursChanged = m_lastColors != m_colorsById;
    m_lastIds = ids;
    m_lastColors = m_colorsById;
    // The first call builds and announces in any case, even for an empty list of sessions.
    if (!m_initialized) {
        m_initialized = true;
        process();
        emit changed();
        return;
    }
    // With the same ids and colours the series already built are kept. No signal is needed here,
    // as generateChartSeries() sends it at the end of process().
    if (idsChanged || coloursChanged)
        process();
}

// The order matters: the first selection picks from the available variables, and the series need
// the start times, the selection and the colours.
void SleepMultiSessionGraphProvider::process()
{
    updateAvailableVariables();
    calculateEarliestTimestamps();
    initializeSelectedVariablesIfNeeded();
    resolveSessionColors();
    generateChartSeries();
}

// A variable is available as soon as one session has a non-empty sample map for it. That map's
// samples are not checked here, so an available variable may still yield no points.
void SleepMultiSessionGraphProvider::updateAvailableVariables()
{
    QStringList available;
    for (const QString &variable : standardVariables()) {
        for (const ValueMap &s : m_sessions) {
            const std::optional<QString> integration = sleepSessionIntegration(s);
            if (!integration)
                continue;
            const Value *samples = sampleMapOf(s, *integration, variable);
            if (samples && !samples->asMap().isEmpty()) {
                available << variable;
                break;
            }
        }
    }
    std::sort(available.begin(), available.end());
    m_available = available;
    m_availableChips = available;
    // Only variables without a side get the left one, so a side chosen earlier survives new
    // sessions.
    for (const QString &v : available)
        if (!m_sides.contains(v))
            m_sides.insert(v, SleepGraphAxisSide::left);
}

void SleepMultiSessionGraphProvider::calculateEarliestTimestamps()
{
    m_earliest.clear();
    for (size_t i = 0; i < m_sessions.size(); ++i) {
        const ValueMap &s = m_sessions[i];
        const QString id = sessionIdOr(i);
        const std::optional<QString> integration = sleepSessionIntegration(s);
        if (!integration) {
            sleepGraphLog().warning(
                QStringLiteral("Could not determine integration for session %1, skipping timestamp calculation").arg(id));
            continue;
        }
        std::optional<QDateTime> earliest;
        // All standard variables are searched, not just the selected ones. That way the zero of
        // the time axis stays put when the selection changes, and the curves of one session share
        // the same origin.
        for (const QString &variable : standardVariables()) {
            const Value *samples = sampleMapOf(s, *integration, variable);
            if (!samples)
                continue;
            for (const auto &[key, value] : samples->asMap()) {
                const std::optional<QDateTime> t =
                    sampleKeyTime(key, true, "Error parsing timestamp for earliest calculation: ");
                if (t && (!earliest || *t < *earliest))
                    earliest = t;
            }
        }
        // The stored start counts only when no sample has a readable time. It may be a whole
        // number of milliseconds since the epoch or a date-time.
        if (!earliest) {
            const Value &start = s.value(*integration + QStringLiteral(".sleep.start_time"));
            if (start.isInt())
                earliest = QDateTime::fromMSecsSinceEpoch(start.toInt());
            else if (start.isDateTime())
                earliest = start.toDateTime();
        }
        if (!earliest) {
            sleepGraphLog().warning(QStringLiteral("Could not calculate earliest timestamp for session %1 (integration: %2). "
                                                   "No sample data or start_time found.")
                                        .arg(id, *integration));
            // Without an entry in m_earliest the session has no curve on the time-from-start axis.
            continue;
        }
        m_earliest.insert(id, *earliest);
    }
}

void SleepMultiSessionGraphProvider::initializeSelectedVariablesIfNeeded()
{
    // An existing selection is left alone. An empty one is filled even if it was emptied by
    // toggling, the next time process() runs.
    if (!m_selected.isEmpty() || m_available.isEmpty())
        return;
    // Heart data only: with nothing but "breathing" or "hypnogram" available the selection stays
    // empty.
    if (m_available.contains(QStringLiteral("hr")))
        m_selected << QStringLiteral("hr");
    else if (m_available.contains(QStringLiteral("hrv")))
        m_selected << QStringLiteral("hrv");
    updateAvailableVariables();
}

// Pushes exactly one colour per session, whichever branch is taken, so the index of a session is
// also the index of its colour.
void SleepMultiSessionGraphProvider::resolveSessionColors()
{
    m_sessionColors.clear();
    const std::vector<QColor> &defaults = defaultSessionColors();
    for (size_t i = 0; i < m_sessions.size(); ++i) {
        const std::optional<QString> id = sleepSessionId(m_sessions[i]);
        if (id && m_colorsById && m_colorsById->contains(*id))
            m_sessionColors.push_back(m_colorsById->value(*id));
        else
            m_sessionColors.push_back(defaults[i % defaults.size()]);
    }
}

// Gives the plotted points of one session and variable, sorted by x. The result is empty when the
// session has no integration or no such samples, or when its start is unknown while counting from
// the start; callers then skip the series.
std::vector<SleepGraphPoint> SleepMultiSessionGraphProvider::pointsFor(size_t index, const QString &variable) const
{
    std::vector<SleepGraphPoint> points;
    if (index >= m_sessions.size())
        return points;
    const ValueMap &s = m_sessions[index];
    const std::optional<QString> integration = sleepSessionIntegration(s);
    if (!integration)
        return points;
    const QString id = sessionIdOr(index);
    std::optional<QDateTime> origin;
    // The origin is the session's earliest time over all variables, so this variable's first point
    // may lie to the right of 0.
    if (m_mode == SleepXAxisDisplayMode::timeFromStart) {
        origin = earliestTimestamp(id);
        if (!origin)
            return points;
    }
    const Value *samples = sampleMapOf(s, *integration, variable);
    if (!samples)
        return points;
    // Time of day: every sleep is laid onto the one night from 1 January 2024 at noon to 2 January
    // at noon, clock times kept. A night from 23:00 to 07:00 runs forward into the next day
    // instead of wrapping back, and a night begun after midnight starts on 2 January, so the
    // clock hours of all nights meet (and average) at the same x. The days after the first
    // sample's day carry a longer recording on.
    std::optional<QDateTime> first;
    if (m_mode == SleepXAxisDisplayMode::timeOfDay) {
        first = earliestTimestamp(id);
        if (!first) {
            for (const auto &[key, value] : samples->asMap()) {
                const std::optional<QDateTime> t = sampleKeyTime(key, false, "");
                if (t && (!first || *t < *first))
                    first = t;
            }
        }
    }
    const QDate reference = first && first->time() < QTime(12, 0) ? QDate(2024, 1, 2) : QDate(2024, 1, 1);
    for (const auto &[key, value] : samples->asMap()) {
        const std::optional<QDateTime> t =
            sampleKeyTime(key, true, "Error parsing timestamp string in _prepareStandardVariableDataForSession: ");
        if (!t)
            continue;
        const std::optional<double> v = normalizeSleepSample(variable, value);
        if (!v)
            continue;
        double x = 0;
        if (m_mode == SleepXAxisDisplayMode::timeFromStart) {
            // Integer division drops the milliseconds: 90500 ms after the start becomes 90. Whole
            // seconds let samples of different nights meet at exactly the same x, which the
            // averages depend on.
            x = double(origin->msecsTo(*t) / 1000);
        } else {
            // With a first sample on 10 March at 23:15, one on 11 March at 06:40 is one day on and
            // lands on 2 January 2024 at 06:40. If the first sample is on 11 March at 00:30, the
            // reference is already 2 January and the same sample is zero days on, so it gets the
            // same x.
            const qint64 days = first ? std::max<qint64>(0, first->date().daysTo(t->date())) : 0;
            x = double(QDateTime(reference.addDays(days), t->time()).toMSecsSinceEpoch());
        }
        // The real time is kept beside x, because x no longer tells the date; the trackball reads
        // it from here.
        points.push_back({x, *v, *t});
    }
    // The keys are texts, so the order of the map is not relied on to be the order of time. The
    // average line of a session also takes its two ends from the first and last point.
    std::stable_sort(points.begin(), points.end(), [](const auto &a, const auto &b) { return a.x < b.x; });
    return points;
}

// Builds the list in up to three passes: the curve of each session, the average across sessions,
// and a flat average line per session. The later passes are drawn from pointsFor() again, so they
// work even when the individual curves are hidden.
void SleepMultiSessionGraphProvider::generateChartSeries()
{
    const bool startedEmpty = m_series.empty();
    // The loading state is raised only when there is nothing to show yet; a rebuild keeps the old
    // series visible until the new list replaces them.
    if (startedEmpty) {
        m_loading = true;
        emit changed();
    }
    // The lists can differ in length when a setter gets here without process() having run for the
    // present sessions.
    if (m_sessionColors.size() != m_sessions.size())
        resolveSessionColors();
    std::vector<SleepGraphSeries> series;
    const auto seriesName = [&](size_t i, const QString &variable) {
        const std::optional<QDateTime> date = getSuitableDateTimeFromDataPoint(m_sessions[i]);
        const QString dateText = date ? date->toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("Unknown Date");
        return QStringLiteral("%1 %2 - %3")
            .arg(dateText, sleepSessionIntegration(m_sessions[i]).value_or(QString()), capitalised(variable));
    };
    const auto axisOf = [&](const QString &variable) {
        return axisSide(variable) == SleepGraphAxisSide::right ? QStringLiteral("secondaryYAxis")
                                                               : QStringLiteral("primaryYAxis");
    };

    if (!m_hideIndividual) {
        for (size_t i = 0; i < m_sessions.size(); ++i) {
            if (i >= m_sessionColors.size()) {
                sleepGraphLog().warning(QStringLiteral("Session index %1 out of bounds for colors (length: %2). Skipping.")
                                            .arg(i)
                                            .arg(m_sessionColors.size()));
                continue;
            }
            const QString id = sessionIdOr(i);
            for (const QString &variable : m_selected) {
                if (!sleepSessionIntegration(m_sessions[i])) {
                    sleepGraphLog().warning(
                        QStringLiteral("Skipping variable %1 for session %2 due to missing integration.").arg(variable, id));
                    continue;
                }
                std::vector<SleepGraphPoint> points = pointsFor(i, variable);
                if (points.empty())
                    continue;
                // The hovered session is drawn thicker and the others fade to 0.4. With no session
                // hovered, all are drawn at full opacity.
                const bool highlighted = m_hovered && *m_hovered == id;
                SleepGraphSeries s;
                s.kind = variable == QLatin1String("hypnogram") ? SleepGraphSeriesKind::stepLine
                                                                : SleepGraphSeriesKind::spline;
                s.points = std::move(points);
                s.name = s.legendText = seriesName(i, variable);
                s.color = m_sessionColors[i];
                s.width = highlighted ? 4.5 : 2.0;
                s.opacity = highlighted || !m_hovered ? 1.0 : 0.4;
                s.yAxis = axisOf(variable);
                series.push_back(std::move(s));
            }
        }
    }

    if (m_showAverages && m_sessions.size() >= 2) {
        for (const QString &variable : m_selected) {
            // Phase codes are categories, so a mean has no meaning: deep (1) and REM (3) would
            // average to 2, which is light.
            if (variable == QLatin1String("hypnogram"))
                continue;
            // Values are grouped by exactly equal x. That works on doubles because x holds whole
            // seconds or whole milliseconds, which a double stores exactly at this size.
            std::map<double, std::vector<double>> buckets;
            for (size_t i = 0; i < m_sessions.size(); ++i) {
                if (!sleepSessionIntegration(m_sessions[i]))
                    continue;
                for (const SleepGraphPoint &p : pointsFor(i, variable))
                    buckets[p.x].push_back(p.value);
            }
            SleepGraphSeries s;
            s.kind = SleepGraphSeriesKind::line;
            for (const auto &[x, values] : buckets) {
                // A single value at an x is no average, so the line has points only where at least
                // two values meet. With 58 and 62 at x 3600, the point there is 60.
                if (values.size() < 2)
                    continue;
                double sum = 0;
                for (double v : values)
                    sum += v;
                // No original time is given, since the point stands for several nights.
                s.points.push_back({x, sum / double(values.size()), {}});
            }
            if (s.points.empty())
                continue;
            s.name = s.legendText = capitalised(variable) + QStringLiteral(" avg");
            s.color = withAlphaOf(variableAverageColor(variable), 0.7);
            s.dashes = {8, 8};
            s.width = 2.5;
            s.yAxis = axisOf(variable);
            series.push_back(std::move(s));
        }
    }

    if (m_showIndividualAverages) {
        for (size_t i = 0; i < m_sessions.size() && i < m_sessionColors.size(); ++i) {
            for (const QString &variable : m_selected) {
                if (variable == QLatin1String("hypnogram") || !sleepSessionIntegration(m_sessions[i]))
                    continue;
                const std::vector<SleepGraphPoint> points = pointsFor(i, variable);
                if (points.empty())
                    continue;
                // Each sample weighs the same, whatever the gap to the next one: 50, 60 and 70
                // give 60.
                double sum = 0;
                for (const SleepGraphPoint &p : points)
                    sum += p.value;
                const double mean = sum / double(points.size());
                SleepGraphSeries s;
                s.kind = SleepGraphSeriesKind::line;
                // Two points are enough for a flat line from the session's first sample to its
                // last.
                s.points = {{points.front().x, mean, {}}, {points.back().x, mean, {}}};
                const QString name = seriesName(i, variable);
                // The mean stands in the name, which the trackball label shows, while the legend
                // text does without the number.
                s.name = QStringLiteral("%1 (avg: %2)").arg(name).arg(mean, 0, 'f', 1);
                s.legendText = name + QStringLiteral(" avg");
                s.color = withAlphaOf(m_sessionColors[i], 0.6);
                s.dashes = {4, 4};
                s.width = 1.5;
                s.yAxis = axisOf(variable);
                series.push_back(std::move(s));
            }
        }
    }

    // Replaced in one step at the end, so a listener called by the first changed() above still
    // sees the old list.
    m_series = std::move(series);
    if (startedEmpty)
        m_loading = false;
    emit changed();
}

void SleepMultiSessionGraphProvider::toggleVariable(const QString &variable)
{
    // A newly selected variable goes to the end. The order counts, as the chart takes the left
    // axis title from the first one unless a hypnogram is selected.
    if (!m_selected.removeOne(variable))
        m_selected << variable;
    updateAvailableVariables();
    generateChartSeries();
    emit changed();
}

void SleepMultiSessionGraphProvider::setVariableAxisSide(const QString &variable, SleepGraphAxisSide side)
{
    m_sides.insert(variable, side);
    generateChartSeries();
    emit changed();
}

void SleepMultiSessionGraphProvider::toggleShowAverages()
{
    m_showAverages = !m_showAverages;
    generateChartSeries();
    emit changed();
}

void SleepMultiSessionGraphProvider::toggleShowIndividualAverages()
{
    m_showIndividualAverages = !m_showIndividualAverages;
    generateChartSeries();
    emit changed();
}

void SleepMultiSessionGraphProvider::toggleHideIndividualSessions()
{
    m_hideIndividual = !m_hideIndividual;
    generateChartSeries();
    emit changed();
}

void SleepMultiSessionGraphProvider::setXAxisMode(SleepXAxisDisplayMode mode)
{
    // The mode changes the meaning of x, from milliseconds on a reference night to seconds since
    // the start, so no point of the old series can be reused.
    m_mode = mode;
    generateChartSeries();
    emit changed();
}

void SleepMultiSessionGraphProvider::setHoveredSessionId(const std::optional<QString> &sessionId)
{
    // Pointer moves may report the same session again and again; without this check each would
    // rebuild all series.
    if (sessionId == m_hovered)
        return;
    m_hovered = sessionId;
    if (sessionId) {
        bool known = false;
        // Compares with the sessions' own ids, so the positional name from sessionIdOr() is not
        // accepted. An id that is not found clears the hover, as otherwise all curves would fade
        // with none highlighted.
        for (const ValueMap &s : m_sessions)
            known = known || sleepSessionId(s) == sessionId;
        if (!known)
            m_hovered.reset();
    }
    generateChartSeries();
    emit changed();
}

void SleepMultiSessionGraphProvider::clearHoverState()
{
    // Nothing was highlighted, so the series are already drawn as they should be and no rebuild is
    // needed.
    if (!m_hovered)
        return;
    m_hovered.reset();
    generateChartSeries();
    emit changed();
}

}  // namespace zavoriz

#include "moc_sleep_multi_session_graph_provider.cpp"
