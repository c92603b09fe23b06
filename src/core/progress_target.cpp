/*
 * Carries a progress target to and from its stored map and works out the dates its granularity
 * covers. Writing goes through the map on the way to JSON text; reading takes a map, checks it and
 * fills in defaults for what is absent. The date ranges depend only on the granularity and the
 * instant passed in, not on a target.
 */
#include "core/progress_target.h"

#include "core/record_reading.h"

#include <QHash>

namespace zavoriz {

Value ProgressTarget::toMap() const
{
    // A target without a limit still gets the "limitType" key, holding a null that fromMap reads
    // back as no limit.
    return Value::map({{"type", enumName(type)},
                       {"granularity", enumName(granularity)},
                       {"target", target},
                       {"variable", variable},
                       {"limitType", limitType ? Value(enumName(*limitType)) : Value()}});
}

QByteArray ProgressTarget::toJson() const
{
    return toMap().toJsonText();
}

ProgressTarget ProgressTarget::fromMap(const Value &map)
{
    record::requireMap(map, "progressTarget");
    ProgressTarget t;
    t.target = record::real(map, "target", 0.0);
    t.variable = record::text(map, "variable", QString());
    t.type = record::enumerationOr(map, "type", CalculationType::Sum);
    t.granularity = record::enumerationOr(map, "granularity", ProgressTargetGranularity::Monthly);
    // Checked first because enumerationOr would fall back to LessThan and give a limit to a target
    // that has none.
    if (!map["limitType"].isNull())
        t.limitType = record::enumerationOr(map, "limitType", LimitType::LessThan);
    return t;
}

QString ProgressTarget::toString() const
{
    // One call fills all four places, so a "%3" inside the variable's name is not replaced in
    // turn.
    return QStringLiteral("ProgressTarget(target: %1, variable: %2, type: %3, granularity: %4)")
        .arg(formatDouble(target), variable, enumText(type), enumText(granularity));
}

size_t qHash(const ProgressTarget &t, size_t seed)
{
    // Targets that differ only in limitType share a hash and are told apart by ==; equal targets
    // still hash alike.
    return qHashMulti(seed, int(t.type), int(t.granularity), t.target, t.variable);
}

DateTimeRange getDateRangeForGranularity(ProgressTargetGranularity granularity, const QDateTime &now)
{
    const QDate today = now.date();
    auto at = [](const QDate &d, const QTime &t) { return QDateTime(d, t, Qt::LocalTime); };
    const QTime midnight(0, 0);
    const QTime last(23, 59, 59, 999);
    switch (granularity) {
    case ProgressTargetGranularity::Daily:
        return {at(today, midnight), at(today, last)};
    case ProgressTargetGranularity::Weekly: {
        // dayOfWeek runs from 1 (Monday) to 7 (Sunday): a Wednesday, 3, goes back two days.
        const QDateTime start = at(today.addDays(-(today.dayOfWeek() - 1)), midnight);
        if (today.dayOfWeek() == 7)
            return {start, at(today, last)};
        // Seven days less one millisecond of elapsed time: a daylight-saving change inside the
        // week moves the end by that change.
        return {start, start.addMSecs(7LL * 86'400'000 - 1)};
    }
    case ProgressTargetGranularity::Monthly:
        return {at(QDate(today.year(), today.month(), 1), midnight),
                at(QDate(today.year(), today.month(), today.daysInMonth()), last)};
    case ProgressTargetGranularity::Yearly:
        return {at(QDate(today.year(), 1, 1), midnight), at(QDate(today.year(), 12, 31), last)};
    }
    // Reached only by a value outside the enumeration, which is treated as Daily.
    return {at(today, midnight), at(today, last)};
}

} // namespace zavoriz
