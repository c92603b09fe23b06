/*
 * Turns the rows loaded for a date range into one entry per calendar day, and holds the arithmetic
 * by which a month grid lays out and fills its day cells. Session rows are first reduced to the
 * few fields needed, metric rows are looked up by their local day, and both land in a vector
 * indexed by distance from the first day, so days stay in order and empty ones still get an entry.
 * The functions keep no state between calls, and the layout ones work from estimated sizes, not
 * from measured text.
 */
#include "home/widgets/calendar/basic_calendar_data.h"

#include "common_components/session_texts.h"
#include "utils/time_utils.h"
#include "utils/util.h"

#include <algorithm>
#include <cmath>

namespace zavoriz {

namespace {

// The fields of a session row the calendar reads, found in one pass over its keys:
// "<integration>.training.<field>" or "training.<field>", the first such key of each field.
struct SessionFields {
    const Value *id = nullptr;
    const Value *type = nullptr;
    const Value *startTime = nullptr;
    const Value *duration = nullptr;
    const Value *distance = nullptr;
    const Value *notes = nullptr;
};

// The pointers lead into the row's own map, so they hold only while the row is alive and
// unchanged.
SessionFields sessionFieldsOf(const Value &row)
{
    static constexpr QLatin1StringView training("training");
    SessionFields fields;
    for (const auto &[key, value] : row.asMap()) {
        // The field is what follows the last dot; the segment before it must be "training".
        const QChar *chars = key.constData();
        // The search runs backwards; a key without a dot ends at -1, which makes the segment start
        // below negative and skips the key.
        qsizetype dot = key.size() - 1;
        while (dot >= 0 && chars[dot] != QLatin1Char('.'))
            --dot;
        // Where "training" would have to begin. For "x.training.id" the dot is at 10 and the
        // segment at 2, right after a dot, so it matches; "training.id" gives 0 and matches too.
        // "mytraining.id" also gives 2, but the character before it is "y", so it is passed over.
        const qsizetype segment = dot - training.size();
        if (segment < 0 || (segment > 0 && chars[segment - 1] != QLatin1Char('.')) ||
            QStringView(chars + segment, training.size()) != training)
            continue;
        const QStringView field(chars + dot + 1, key.size() - dot - 1);
        const Value **slot = nullptr;
        if (field == QLatin1StringView("id"))
            slot = &fields.id;
        else if (field == QLatin1StringView("type"))
            slot = &fields.type;
        else if (field == QLatin1StringView("start_time"))
            slot = &fields.startTime;
        else if (field == QLatin1StringView("duration"))
            slot = &fields.duration;
        else if (field == QLatin1StringView("distance"))
            slot = &fields.distance;
        else if (field == QLatin1StringView("notes"))
            slot = &fields.notes;
        // A key whose value is null takes the slot as well, so a later key with a real value does
        // not replace it.
        if (slot && !*slot)
            *slot = &value;
    }
    return fields;
}

// Missing and null both become the empty text, which fromRow treats as no id; values that are not
// strings, such as a numeric id, use their printed form.
QString textOf(const Value *value)
{
    if (!value || value->isNull())
        return {};
    return value->isString() ? value->toQString() : value->toString();
}

// The local calendar day of a date value. A local date-time holds its day already; other
// instants go through the cache, so no row asks the C library for the zone.
std::optional<QDate> localDayOf(const Value &value, LocalTimeCache &local)
{
    // Integers that isReadableEpochMs accepts skip the general parser and the QDateTime it would
    // make; other integers still go through it.
    if (value.isInt() && isReadableEpochMs(value.toInt()))
        return local.fields(value.toInt()).date();
    const std::optional<QDateTime> date =
        value.isDateTime() ? std::optional<QDateTime>(value.toDateTime()) : attemptToParseDateValue(value);
    if (!date || !date->isValid())
        return std::nullopt;
    if (date->timeSpec() == Qt::LocalTime)
        return date->date();
    // Another time spec is reduced to its instant, because its own date can differ from the local
    // one: 23:30 UTC is already the next day at UTC+2.
    return local.fields(date->toMSecsSinceEpoch()).date();
}

} // namespace

std::optional<CalendarTrainingSession> CalendarTrainingSession::fromRow(const Value &row)
{
    const SessionFields fields = sessionFieldsOf(row);
    static const Value none;
    // A missing start time is handed over as a default Value, so a single check of the parsed
    // result covers both a missing and an unreadable start.
    const std::optional<QDateTime> start =
        attemptToParseDateValue(fields.startTime ? *fields.startTime : none);
    const QString id = textOf(fields.id);
    // The id must have text, while the type only has to be present: an empty type string still
    // makes a session.
    if (!start || id.isEmpty() || !fields.type || fields.type->isNull())
        return std::nullopt;
    CalendarTrainingSession session;
    session.id = id;
    session.type = textOf(fields.type);
    session.name = session.type;
    // Local time matters beyond display: buildBasicCalendarDays files the session under
    // startTime.date().
    session.startTime = start->timeSpec() == Qt::LocalTime ? *start : start->toLocalTime();
    // A plain integer counts as seconds and a duration is cut to whole seconds, 90.9 s becoming
    // 90. Other kinds of value leave the length at 0.
    if (fields.duration && fields.duration->isInt())
        session.durationSeconds = fields.duration->toInt();
    else if (fields.duration && fields.duration->isDuration())
        session.durationSeconds =
            std::chrono::duration_cast<std::chrono::seconds>(fields.duration->toDuration()).count();
    if (fields.distance)
        session.distance = fields.distance->number();
    if (fields.notes && fields.notes->isString())
        session.notes = fields.notes->toQString();
    return session;
}

QStringList basicCalendarSessionVariables()
{
    // Keep these in step with the names sessionFieldsOf compares, which are the parts after the
    // last dot.
    return {QStringLiteral("training.id"),         QStringLiteral("training.type"),
            QStringLiteral("training.start_time"), QStringLiteral("training.duration"),
            QStringLiteral("training.distance"),   QStringLiteral("training.notes")};
}

std::vector<BasicCalendarDayData>
buildBasicCalendarDays(const DateTimeRange &range, const std::vector<ZavorizVariable> &variables,
                       const ValueList &sessionRows, const QList<PlannedTrainingSession> &planned,
                       const std::vector<TagModel> &tags, const ValueList &metricRows)
{
    if (variables.empty() && sessionRows.empty() && planned.isEmpty())
        return {};
    // Everything is gathered per day of the range, in slots by the day's distance from its
    // first day; what lies outside the range is never shown and is left out.
    const QDate first = range.start.date();
    const QDate last = range.end.date();
    if (!first.isValid() || !last.isValid() || last < first)
        return {};
    const qint64 firstDay = first.toJulianDay();
    // Both ends count, so 1 March to 31 March gives 31 slots.
    const size_t dayCount = size_t(last.toJulianDay() - firstDay + 1);
    // With a range starting on 1 March, 3 March maps to slot 2; a day past either end has no slot.
    auto slotOf = [firstDay, dayCount](const QDate &day) -> std::optional<size_t> {
        const qint64 index = day.toJulianDay() - firstDay;
        if (!day.isValid() || index < 0 || size_t(index) >= dayCount)
            return std::nullopt;
        return size_t(index);
    };
    std::vector<BasicCalendarDayData> days(dayCount);
    // A row that does not read as a session is dropped silently and does not stop the others.
    for (const Value &row : sessionRows) {
        if (std::optional<CalendarTrainingSession> session = CalendarTrainingSession::fromRow(row)) {
            if (const std::optional<size_t> slot = slotOf(session->startTime.date()))
                days[*slot].trainingSessions.push_back(std::move(*session));
        }
    }
    for (const PlannedTrainingSession &session : planned) {
        if (const std::optional<size_t> slot = slotOf(session.scheduledDate.toLocalTime().date()))
            days[*slot].plannedSessions.append(session);
    }
    // A tag appears on its start day alone, and that date is taken as stored, without the local
    // conversion the planned sessions get.
    for (const TagModel &tag : tags) {
        if (const std::optional<size_t> slot = slotOf(tag.startDay.date()))
            days[*slot].tags.push_back(tag);
    }
    // Local days through one cache: each QDateTime conversion asks the C library for the zone.
    LocalTimeCache local;
    // Points into metricRows, so no row is copied. Without variables it stays empty, and the day
    // loop below moves on before it would index it.
    std::vector<const Value *> metricsByDay(variables.empty() ? 0 : dayCount, nullptr);
    if (!variables.empty()) {
        const QString dateKey = QStringLiteral("date");
        for (const Value &row : metricRows) {
            const Value *date = row.asMap().find(dateKey);
            if (!date)
                continue;
            if (const std::optional<QDate> day = localDayOf(*date, local)) {
                // When several rows fall on the same local day, the last one wins.
                if (const std::optional<size_t> slot = slotOf(*day))
                    metricsByDay[*slot] = &row;
            }
        }
    }

    // The metric entries share their keys and, on days without a value, the whole entry.
    const QString nameKey = QStringLiteral("name");
    const QString valueKey = QStringLiteral("value");
    // Runs parallel to the variables: entry v belongs to variables[v], which the day loop relies
    // on.
    std::vector<Value> emptyEntries;
    emptyEntries.reserve(variables.size());
    for (const ZavorizVariable &variable : variables)
        emptyEntries.emplace_back(
            ValueMap{{nameKey, Value(variable.name)}, {valueKey, Value(QStringLiteral("N/A"))}});
    const QTime time = range.start.time();
    for (size_t index = 0; index < dayCount; ++index) {
        BasicCalendarDayData &data = days[index];
        data.day = QDate::fromJulianDay(firstDay + qint64(index));
        data.timeOfDay = time;
        if (data.trainingSessions.size() > 1) {
            // Latest first; the stable sort leaves sessions with the same start in the order of
            // their rows.
            std::stable_sort(data.trainingSessions.begin(), data.trainingSessions.end(),
                             [](const auto &a, const auto &b) { return a.startTime > b.startTime; });
        }
        if (variables.empty())
            continue;
        data.variables.reserve(variables.size());
        const ValueMap *metrics = metricsByDay[index] ? &metricsByDay[index]->asMap() : nullptr;
        for (size_t v = 0; v < variables.size(); ++v) {
            // A key that is present with a null value counts as found and is stored as null, not
            // as "N/A"; basicCalendarValueText gives both the same text.
            const Value *value = metrics ? metrics->find(variables[v].variable) : nullptr;
            if (!value)
                data.variables.push_back(emptyEntries[v]);
            else
                data.variables.emplace_back(
                    ValueMap{{nameKey, Value(variables[v].name)}, {valueKey, *value}});
        }
    }
    return days;
}

QDate basicCalendarGridStart(const QDate &month, bool startOnMonday)
{
    const QDate first(month.year(), month.month(), 1);
    // Days to step back from the 1st. 1 May 2024 is a Wednesday (3): Monday weeks give 2 and start
    // on 29 April, Sunday weeks give 3 and start on 28 April. A 1st that is a Sunday (7) gives 6
    // or 0.
    const int offset = ((first.dayOfWeek() - (startOnMonday ? 1 : 0)) % 7 + 7) % 7;
    return first.addDays(-offset);
}

QString basicCalendarWeekLabel(const QDate &rowStart)
{
    return QStringLiteral("W%1").arg(rowStart.weekNumber());
}

DateTimeRange basicCalendarNeighbourMonth(const DateTimeRange &range, bool forward)
{
    const QDate start = range.start.date();
    // Stepping from the 1st keeps addMonths from shortening the day: from 31 January the next
    // month still begins on 1 February.
    const QDate first = QDate(start.year(), start.month(), 1).addMonths(forward ? 1 : -1);
    return {QDateTime(first, QTime(0, 0)), QDateTime(first.addMonths(1).addDays(-1), QTime(0, 0))};
}

bool isBasicCalendarDayCrowded(const BasicCalendarDayData &day, const CalendarConfiguration &configuration)
{
    // Metric entries count even when they read "N/A", so three configured metrics make every built
    // day crowded.
    size_t count = day.variables.size() + day.tags.size();
    if (configuration.showCompletedSessions)
        count += day.trainingSessions.size();
    if (configuration.showPlannedSessions)
        count += size_t(day.plannedSessions.size());
    return count > 2;
}

int basicCalendarShownMetricCount(double h, int entries, bool hasTags, bool hasSessions, bool hasPlanned)
{
    // Height left for metrics once the other rows have theirs. With h = 150, tags and recorded
    // sessions, r is 150 - 24 - 20 - 24 = 82, so k is floor(70 / 32) = 2: five entries are cut to
    // 2, two entries are all shown.
    double r = h - 24 - (hasTags ? 20 : 0) - (hasSessions ? 24 : 0) - (hasPlanned ? 24 : 0);
    if (r > 32) {
        const int k = int(std::floor((r - 12) / 32));
        if (k > 0 && k < entries)
            return k;
        return entries;
    }
    if (r > 0 && entries > 0)
        return 1;
    return entries;
}

int basicCalendarFittingChips(const std::vector<double> &chipWidths, double w)
{
    double used = 0;
    int shown = 0;
    for (size_t i = 0; i < chipWidths.size(); ++i) {
        const double c = chipWidths[i];
        // The first chip needs only its own width; later ones must also leave 30 for the counter.
        // Widths 100, 80, 80 in w = 220: 100 fits, 180 + 30 = 210 fits, 260 + 30 does not, so 2
        // are shown. The first misfit ends the loop, so a narrower later chip is not pulled
        // forward.
        const bool fits = i == 0 ? c <= w : used + c + 30 <= w;
        if (!fits)
            break;
        used += c;
        ++shown;
    }
    return shown;
}

double basicCalendarSessionChipWidth(const CalendarTrainingSession &session)
{
    const QString start = session.startTime.toString(QStringLiteral("HH:mm"));
    // An estimate from text lengths. "Run" at "07:30" with a five-character duration text gives
    // 14.7 + 18 + 35 + 35 + 20 = 122.7.
    return session.type.size() * 7 * 0.7 + 18 + start.size() * 7 +
           formatSessionDuration(session.durationSeconds).size() * 7 + 20;
}

double basicCalendarPlannedChipWidth()
{
    // The same 107.3 for every planned session, whatever its texts.
    return 5 * 7 + 52.3 + 20;
}

int basicCalendarFittingTags(const std::vector<TagModel> &tags, double w)
{
    double used = 0;
    int shown = 0;
    for (size_t i = 0; i < tags.size(); ++i) {
        const double c = used + tags[i].displayName().size() * 6 + 16 + 2;
        const bool last = i + 1 == tags.size();
        // The last tag needs no room for the overflow counter, the others must leave 24. Two names
        // of five letters take 48 each and both fit in 96; with a third such tag the second would
        // need 96 + 24, so only one is shown.
        if (!(last ? c <= w : c + 24 <= w))
            break;
        used = c;
        ++shown;
    }
    return shown;
}

QString basicCalendarValueText(const Value &value)
{
    if (value.isNull())
        return QStringLiteral("N/A");
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', 2);
    return value.isString() ? value.toQString() : value.toString();
}

} // namespace zavoriz
