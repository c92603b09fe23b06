#pragma once

#include "activity/activity_model.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace zavoriz {

// One minute of the activity-class timeline.
struct ActivityClassData {
    QDateTime time;
    qint64 activityClass = 0;

    bool operator==(const ActivityClassData &) const = default;
};

// One point per minute from the first to the last class entry (sorted by time): each minute
// takes the class of the latest entry that fell exactly on a minute step, carried forward; an
// entry off the minute grid of the first entry never shows. Empty without classes.
std::vector<ActivityClassData> processActivityClassData(const DailyActivity &activity);

// "Non-wear", "Resting", "Sedentary", "Low", "Medium", "High" for 0 to 5, else "Unknown".
QString activityClassName(qint64 code);
// Grey 500, grey 300, blue 200, yellow 700, orange 700, red 700 for 0 to 5, else grey 500.
QColor activityClassColor(qint64 code);

// The time from start to time as "HH:mm:ss" of whole hours (two digits or more), minutes and
// seconds: 01:05:00 for an hour and five minutes.
QString formatActivityClassDuration(const QDateTime &start, const QDateTime &time);

// Texts of the activity details view.
// A time field of a record in whole minutes: Oura records hold seconds, rounded to minutes with
// halves away from zero ("2 min" for 90 s, "1 min" for 89 s); Polar and Garmin records hold
// minutes already.
QString activityMinutesText(qint64 time, const QString &integration);
// "-" for a time the record does not hold.
QString activityMinutesText(const std::optional<qint64> &time, const QString &integration);
// Metres as kilometres with two decimals: "12.34".
QString activityKilometresText(qint64 metres);
// "-" for a distance the record does not hold.
QString activityKilometresText(const std::optional<qint64> &metres);
// A count as its whole number, "-" when the record does not hold it.
QString activityCountText(const std::optional<qint64> &count);
// "oura" -> "Oura"; empty stays empty.
QString activityIntegrationTitle(const QString &integration);
// "No activity data found for 2024-03-05", then " in <integration>" when one was asked for.
QString noActivityDataText(const QDate &date, const QString &integration);

// The state of one activity details view: the record it shows.
class ActivityDetailsController {
public:
    explicit ActivityDetailsController(DailyActivity activity) : m_activity(std::move(activity)) {}

    const DailyActivity &activity() const { return m_activity; }
    bool hasActivityClasses() const { return !m_activity.activityClasses.isEmpty(); }

private:
    DailyActivity m_activity;
};

}  // namespace zavoriz
