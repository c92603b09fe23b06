/*
 * Turns a night's sleep record into what the sleep charts and cards draw: stages per minute,
 * time-ordered sample rows, averages, colours, labels and duration texts. The functions are free
 * and share no changing state, so they can be called in any order. The keys "hr", "hrv" and
 * "breathing" tie the variable functions together, which pick a series, colour, label or unit by
 * comparing against them. The stage functions switch on the phase instead, and the axis label maps
 * a row number back to a phase, so its cases have to mirror sleepStageLevel.
 */
#include "sleep/components/sleep_chart_data.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace zavoriz {

std::vector<SleepStageData> processHypnogramData(const SampleSeries<SleepPhase> &hypnogram)
{
    std::vector<SleepStageData> points;
    if (hypnogram.isEmpty())
        return points;
    std::vector<std::pair<qint64, SleepPhase>> entries(hypnogram.begin(), hypnogram.end());
    // A stable sort keeps entries of equal time in the series' order, so the later of two
    // duplicates wins in the walk below.
    std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const qint64 end = entries.back().first;
    SleepPhase phase = entries.front().second;
    size_t next = 0;
    // One point per whole minute of the span plus the starting one: entries at 0 and 150,000 ms
    // give 2 + 1 = 3 points, at 0, 60,000 and 120,000 ms.
    points.reserve(size_t((end - entries.front().first) / 60000 + 1));
    for (qint64 t = entries.front().first; t <= end; t += 60000) {
        // The index only moves forward, so the entries are walked once for the whole grid. Entries
        // that fall within the same minute are consumed together and the last one wins: after
        // entries at 70 s and 100 s, the point at 120 s takes the phase from 100 s.
        while (next < entries.size() && entries[next].first <= t)
            phase = entries[next++].second;
        points.push_back({t, phase});
    }
    return points;
}

int sleepStageLevel(SleepPhase phase)
{
    switch (phase) {
    case SleepPhase::awake:
        return 0;
    case SleepPhase::rem:
        return 1;
    case SleepPhase::light:
        return 2;
    case SleepPhase::deep:
        return 3;
    }
    // Reached only by a value outside the four phases, which lands on the awake row.
    return 0;
}

QString sleepStageLabel(SleepPhase phase)
{
    switch (phase) {
    case SleepPhase::awake:
        return QStringLiteral("Awake");
    case SleepPhase::rem:
        return QStringLiteral("REM");
    case SleepPhase::light:
        return QStringLiteral("Light");
    case SleepPhase::deep:
        return QStringLiteral("Deep");
    }
    return {};
}

QString sleepStageAxisLabel(double value)
{
    // Converting NaN or infinity to int is undefined behaviour, so both leave before the cast.
    if (!std::isfinite(value))
        return {};
    // Truncation goes towards zero, so 2.9 reads "Light" and -0.5 still reads "Awake".
    switch (int(std::trunc(value))) {
    case 0:
        return sleepStageLabel(SleepPhase::awake);
    case 1:
        return sleepStageLabel(SleepPhase::rem);
    case 2:
        return sleepStageLabel(SleepPhase::light);
    case 3:
        return sleepStageLabel(SleepPhase::deep);
    default:
        return {};
    }
}

QColor sleepStageColor(SleepPhase phase)
{
    QColor c;
    switch (phase) {
    case SleepPhase::awake:
        // Awake returns early and stays opaque; the other three phases share the 0.7 alpha set at
        // the end.
        return QColor::fromRgba(0xFF9E9E9E);
    case SleepPhase::rem:
        c = QColor::fromRgba(0xFF9C27B0);
        break;
    case SleepPhase::light:
        c = QColor::fromRgba(0xFF2196F3);
        break;
    case SleepPhase::deep:
        c = QColor::fromRgba(0xFF3F51B5);
        break;
    }
    c.setAlphaF(0.7);
    return c;
}

const QStringList &sleepChartVariables()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const QStringList keys{QStringLiteral("hr"), QStringLiteral("hrv"), QStringLiteral("breathing")};
    return keys;
}

QString sleepChartVariableLabel(const QString &key)
{
    if (key == QLatin1String("hr"))
        return QStringLiteral("Heart Rate");
    if (key == QLatin1String("hrv"))
        return QStringLiteral("HRV");
    if (key == QLatin1String("breathing"))
        return QStringLiteral("Breathing");
    return key;
}

QColor sleepChartVariableColor(const QString &key, bool dark)
{
    if (key == QLatin1String("hr"))
        return QColor::fromRgba(dark ? 0xFFF44336 : 0xFFD32F2F);
    if (key == QLatin1String("hrv"))
        return QColor::fromRgba(dark ? 0xFF4CAF50 : 0xFF388E3C);
    if (key == QLatin1String("breathing"))
        return QColor::fromRgba(dark ? 0xFF2196F3 : 0xFF1976D2);
    return QColor::fromRgba(0xFF9E9E9E);
}

QString sleepChartAverageText(const QString &key, double average)
{
    if (key == QLatin1String("breathing"))
        return QStringLiteral("avg: %1 bpm").arg(average, 0, 'f', 1);
    // Halves round away from zero. The average must be finite here, since llround has no defined
    // result for NaN or infinity.
    const qint64 rounded = std::llround(average);
    if (key == QLatin1String("hrv"))
        return QStringLiteral("avg: %1 ms").arg(rounded);
    return QStringLiteral("avg: %1 bpm").arg(rounded);
}

namespace {

// Converting each sample to double lets one finite check serve series of different value types.
// With zeroCounts false a 0 is dropped like a negative value; with it true a 0 is kept.
template <typename T>
void appendSleepRows(std::vector<SleepChartRow> &rows, const SampleSeries<T> &series, bool zeroCounts)
{
    for (const auto &[time, raw] : series) {
        const double value = double(raw);
        if (!std::isfinite(value) || value < 0 || (!zeroCounts && value == 0))
            continue;
        rows.push_back({time, value});
    }
}

}  // namespace

std::vector<SleepChartRow> sleepChartRows(const Sleep &sleep, const QString &key)
{
    std::vector<SleepChartRow> rows;
    if (key == QLatin1String("hr"))
        appendSleepRows(rows, sleep.hrSamples, false);
    else if (key == QLatin1String("hrv"))
        appendSleepRows(rows, sleep.hrvSamples, false);
    else if (key == QLatin1String("breathing"))
        appendSleepRows(rows, sleep.breathingSamples, true);
    std::stable_sort(rows.begin(), rows.end(), [](const SleepChartRow &a, const SleepChartRow &b) { return a.time < b.time; });
    return rows;
}

QStringList availableSleepChartVariables(const Sleep &sleep, const QStringList &wanted)
{
    QStringList keys;
    // Any key other than the first two is taken as breathing, which holds because the loop below
    // passes just the three fixed keys; a fourth variable needs its own branch. The raw series is
    // tested, so one holding only zeros counts as present although sleepChartRows may drop its
    // samples.
    const auto has = [&](const QString &key) {
        if (key == QLatin1String("hr"))
            return !sleep.hrSamples.isEmpty();
        if (key == QLatin1String("hrv"))
            return !sleep.hrvSamples.isEmpty();
        return !sleep.breathingSamples.isEmpty();
    };
    // Walking the fixed list rather than the wanted one sets the order and ignores unknown or
    // repeated keys in the request.
    for (const QString &key : sleepChartVariables())
        if (wanted.contains(key) && has(key))
            keys << key;
    return keys;
}

std::optional<qint64> firstSleepSampleTime(const Sleep &sleep)
{
    std::optional<qint64> first;
    // Compares every sample instead of taking each series' first, so the result doesn't depend on
    // the series being sorted.
    const auto consider = [&](qint64 t) {
        if (!first || t < *first)
            first = t;
    };
    for (const auto &e : sleep.hrSamples)
        consider(e.first);
    for (const auto &e : sleep.hrvSamples)
        consider(e.first);
    for (const auto &e : sleep.breathingSamples)
        consider(e.first);
    return first;
}

std::optional<double> sleepChartMean(const std::vector<SleepChartRow> &rows)
{
    double sum = 0;
    int count = 0;
    for (const SleepChartRow &r : rows) {
        if (std::isfinite(r.value)) {
            sum += r.value;
            ++count;
        }
    }
    if (count == 0)
        return std::nullopt;
    return sum / count;
}

QString sleepChartTimeLabel(qint64 msecs, qint64 firstMsecs)
{
    // Both instants become local time, so the day turns at local midnight.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(msecs);
    const QDateTime first = QDateTime::fromMSecsSinceEpoch(firstMsecs);
    if (t.date().day() == first.date().day())
        return t.toString(QStringLiteral("HH:mm"));
    return t.toString(QStringLiteral("dd.MM HH:mm"));
}

QString sleepHoursMinutesText(qint64 seconds)
{
    // Leftover seconds are cut, not rounded: 3,599 s gives "0h 59m".
    return QStringLiteral("%1h %2m").arg(seconds / 3600).arg((seconds / 60) % 60);
}

QString sleepShortDurationText(qint64 seconds)
{
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds / 60) % 60;
    if (hours == 0)
        return QStringLiteral("%1m").arg(minutes);
    return QStringLiteral("%1h %2m").arg(hours).arg(minutes);
}

QString mapSleepType(const QString &type)
{
    QString text = type;
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (text.isEmpty())
        return text;
    // The lower-casing also reaches acronyms: "REM_SLEEP" becomes "Rem sleep".
    return text.left(1).toUpper() + text.mid(1).toLower();
}

}  // namespace zavoriz
