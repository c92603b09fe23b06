/*
 * Reads stored Garmin stress rows and turns a row into a StressModel. The conversion parses the
 * row's text of offsets and levels, takes the usual gap between offsets as the length of one
 * sample, adds up stress and recovery time and derives the day's summary from the two sums. Text
 * that is not a map leaves both sums at zero.
 */
#include "stress/garmin/garmin_stress_entity.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "stress/stress_model.h"

#include <QMap>

#include <algorithm>

namespace zavoriz {

QFuture<std::vector<GarminStressEntity>> getGarminStressForRange(ZavorizDatabase &database, const QDateTime &start, const QDateTime &end)
{
    return selectRows(database, garminStressEntitiesTable(), QStringLiteral("WHERE date BETWEEN ? AND ? ORDER BY date DESC"),
                      {start, end});
}

namespace {

// The most common gap between neighbouring sample offsets (the smaller of equally common ones);
// 60 s when there are fewer than two samples or no positive gap.
qint64 usualGarminSampleSeconds(const ValueMap &levels)
{
    std::vector<qint64> offsets;
    for (const auto &entry : levels) {
        bool ok = false;
        const qint64 offset = entry.first.toLongLong(&ok);
        if (ok)
            offsets.push_back(offset);
    }
    // The keys are text, where "180" comes before "60", so the gaps are only right after a numeric
    // sort.
    std::sort(offsets.begin(), offsets.end());
    QMap<qint64, int> gaps;
    for (size_t i = 1; i < offsets.size(); ++i)
        if (offsets[i] > offsets[i - 1])
            ++gaps[offsets[i] - offsets[i - 1]];
    qint64 usual = 60;
    int most = 0;
    for (auto it = gaps.constBegin(); it != gaps.constEnd(); ++it) {
        // QMap goes through the gaps in ascending order, so the strict comparison keeps the
        // smaller on a tie. Offsets 0, 180, 360, 420 give 180 twice and 60 once: the result is
        // 180.
        if (it.value() > most) {
            most = it.value();
            usual = it.key();
        }
    }
    return usual;
}

}  // namespace

StressModel stressFromGarmin(const GarminStressEntity &row)
{
    qint64 stressSeconds = 0;
    qint64 recoverySeconds = 0;
    const std::optional<Value> levels = Value::parseJson(row.timeOffsetStressLevelValues.toUtf8());
    if (levels && levels->isMap()) {
        const qint64 sampleSeconds = usualGarminSampleSeconds(levels->asMap());
        for (const auto &[offset, level] : levels->asMap()) {
            if (!level.isInt())
                continue;
            if (level.toInt() > 70)
                stressSeconds += sampleSeconds;
            else if (level.toInt() < 30)
                recoverySeconds += sampleSeconds;
        }
    }
    StressModel stress;
    stress.id = row.id;
    stress.date = row.date;
    stress.stressHigh = double(stressSeconds);
    stress.recoveryHigh = double(recoverySeconds);
    stress.integration = QStringLiteral("garmin");
    const double s = stress.stressHigh;
    const double r = stress.recoveryHigh;
    // The strictest test comes first: 540 s against 180 s is a high stress day, 360 against 180
    // only elevated, and equal sums, also two zeros, are balanced.
    stress.daySummary = s > 2 * r ? QStringLiteral("High stress day")
                        : s > r   ? QStringLiteral("Elevated stress")
                        : r > s   ? QStringLiteral("Good recovery")
                                  : QStringLiteral("Balanced");
    return stress;
}

}  // namespace zavoriz
