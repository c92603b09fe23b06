/*
 * Sorts export files into kinds by name alone, without opening them, and turns a kind into its
 * text name and back. The text names come from one switch, which the reverse lookup goes through
 * as well, so both directions agree.
 */
#include "integrations/garmin/history_file_parsing/garmin_history_file_type.h"

#include <QRegularExpression>

namespace zavoriz {

QString memberName(GarminHistoryFileType type)
{
    switch (type) {
    case GarminHistoryFileType::TrainingSession:
        return QStringLiteral("trainingSession");
    case GarminHistoryFileType::DailyActivity:
        return QStringLiteral("dailyActivity");
    case GarminHistoryFileType::DailyWellness:
        return QStringLiteral("dailyWellness");
    case GarminHistoryFileType::HeartRateZones:
        return QStringLiteral("heartRateZones");
    case GarminHistoryFileType::PowerZones:
        return QStringLiteral("powerZones");
    case GarminHistoryFileType::SleepData:
        return QStringLiteral("sleepData");
    case GarminHistoryFileType::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// The comparison is exact: "sleepData" is found, "SleepData" gives no value. "unknown" is a name
// of its own and gives Unknown, not an empty result. A new kind must be added to this list as well
// as to the switch, or its name cannot be read back.
std::optional<GarminHistoryFileType> garminHistoryFileTypeFromName(const QString &name)
{
    for (GarminHistoryFileType type :
         {GarminHistoryFileType::TrainingSession, GarminHistoryFileType::DailyActivity,
          GarminHistoryFileType::DailyWellness, GarminHistoryFileType::HeartRateZones,
          GarminHistoryFileType::PowerZones, GarminHistoryFileType::SleepData, GarminHistoryFileType::Unknown}) {
        if (memberName(type) == name)
            return type;
    }
    return std::nullopt;
}

GarminHistoryFileType getFileType(const QString &fileName)
{
    const QString name = fileName.toLower();
    if (name.contains(QLatin1String("heartratezones.json")))
        return GarminHistoryFileType::HeartRateZones;
    if (name.contains(QLatin1String("powerzones.json")))
        return GarminHistoryFileType::PowerZones;
    if (name.contains(QLatin1String("sleepdata.json")))
        return GarminHistoryFileType::SleepData;
    if (name.contains(QLatin1String("udsfile")) && name.endsWith(QLatin1String(".json")))
        return GarminHistoryFileType::DailyWellness;
    // The JSON kinds are settled above, so other JSON files end here as Unknown and the tests
    // below see FIT names only.
    if (!name.endsWith(QLatin1String(".fit")))
        return GarminHistoryFileType::Unknown;
    if (name.contains(QLatin1String("monitoring")) || name.contains(QLatin1String("_activity")))
        return GarminHistoryFileType::DailyActivity;
    // The date may stand anywhere in the name: "2024-03-05.fit" counts as daily activity, while
    // "ride_123.fit" has no date and falls through to a training session.
    static const QRegularExpression datePattern(QStringLiteral("\\d{4}-\\d{2}-\\d{2}"));
    if (datePattern.match(name).hasMatch())
        return GarminHistoryFileType::DailyActivity;
    return GarminHistoryFileType::TrainingSession;
}

} // namespace zavoriz
