/*
 * Reduces a full sleep record to what the workbench compares, then writes that reduction out under
 * provider-prefixed keys. fromSleep copies the summary figures and converts the non-empty series
 * once, so toMapDomainPrefixed only has to copy the cached map forms. The cache is keyed by short
 * names, which are translated to the record's own key names on the way out.
 */
#include "sleep/sleep_workbench_data.h"

namespace zavoriz {

SleepWorkbenchData SleepWorkbenchData::fromSleep(const Sleep &sleep)
{
    SleepWorkbenchData d;
    d.id = sleep.id;
    d.integration = sleep.integration;
    d.type = sleep.type;
    d.date = sleep.date;
    d.startTime = sleep.startTime;
    d.endTime = sleep.endTime;
    d.duration = sleep.duration;
    d.hrAvg = sleep.hrAvg;
    d.hrvAvg = sleep.hrvAvg;
    d.breathingAvg = sleep.breathingAvg;
    d.sleepScore = sleep.sleepScore;
    d.readinessScore = sleep.readinessScore;
    d.remDuration = sleep.remDuration;
    d.deepSleepDuration = sleep.deepSleepDuration;
    d.lightSleepDuration = sleep.lightSleepDuration;
    d.awakeDuration = sleep.awakeDuration;
    // An empty series gets no cache entry, so its key is missing from the exported map rather than
    // present with an empty value.
    if (!sleep.hrSamples.isEmpty())
        d.cacheSamples(QStringLiteral("hr"), sleepSamplesValue(sleep.hrSamples));
    if (!sleep.hrvSamples.isEmpty())
        d.cacheSamples(QStringLiteral("hrv"), sleepSamplesValue(sleep.hrvSamples));
    if (!sleep.breathingSamples.isEmpty())
        d.cacheSamples(QStringLiteral("breathing"), sleepSamplesValue(sleep.breathingSamples));
    if (!sleep.hypnogram.isEmpty())
        d.cacheSamples(QStringLiteral("hypnogram"), sleepSamplesValue(sleep.hypnogram));
    return d;
}

void SleepWorkbenchData::cacheSamples(const QString &key, Value samples)
{
    // Inserting under a key already cached replaces the earlier samples.
    cachedSamples.insert(key, std::move(samples));
}

ValueMap SleepWorkbenchData::toMapDomainPrefixed() const
{
    // With integration "oura", the average heart rate lands under "oura.sleep.hr_average".
    const QString p = integration + QStringLiteral(".sleep.");
    // An invalid date-time becomes null, so it cannot be mistaken for a real instant.
    const auto millis = [](const QDateTime &t) { return t.isValid() ? Value(t.toMSecsSinceEpoch()) : Value(); };
    ValueMap m;
    m.insert(QStringLiteral("domainType"), QStringLiteral("sleep"));
    m.insert(p + QStringLiteral("id"), id);
    m.insert(p + QStringLiteral("integration"), integration);
    m.insert(p + QStringLiteral("type"), type);
    m.insert(p + QStringLiteral("date"), millis(date));
    m.insert(p + QStringLiteral("start_time"), millis(startTime));
    m.insert(p + QStringLiteral("end_time"), millis(endTime));
    m.insert(p + QStringLiteral("duration"), duration);
    m.insert(p + QStringLiteral("hr_average"), hrAvg);
    m.insert(p + QStringLiteral("hrv_average"), hrvAvg);
    m.insert(p + QStringLiteral("breathing_average"), Value(breathingAvg));
    m.insert(p + QStringLiteral("sleep_score"), Value(sleepScore));
    m.insert(p + QStringLiteral("readiness_score"), Value(readinessScore));
    m.insert(p + QStringLiteral("rem_sleep_duration"), Value(remDuration));
    m.insert(p + QStringLiteral("deep_sleep_duration"), Value(deepSleepDuration));
    m.insert(p + QStringLiteral("light_sleep_duration"), Value(lightSleepDuration));
    m.insert(p + QStringLiteral("awake_duration"), Value(awakeDuration));
    // Pairs each cache key with its exported key: "hr" goes out as "hr_samples", while "hypnogram"
    // keeps its name. Samples cached under a key not listed here stay out of the map.
    const std::pair<const char *, const char *> series[] = {
        {"hr", "hr_samples"}, {"hrv", "hrv_samples"}, {"breathing", "breathing_samples"}, {"hypnogram", "hypnogram"}};
    for (const auto &[cacheKey, mapKey] : series) {
        const auto it = cachedSamples.constFind(QLatin1String(cacheKey));
        if (it != cachedSamples.constEnd())
            m.insert(p + QLatin1String(mapKey), *it);
    }
    return m;
}

} // namespace zavoriz
