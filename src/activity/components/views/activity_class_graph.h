#pragma once

#include "activity/activity_model.h"
#include "activity/components/activity_class_data.h"
#include "common_components/graph/chart/chart_spec.h"

#include <QWidget>

namespace zavoriz {

class ChartView;

// The chart of a trackball over the class timeline: how long after the first point, the time of
// day, "Activity: <class>" in the class colour (exposed for tests).
TrackballLabel activityClassTrackballLabel(const std::vector<ActivityClassData> &points,
                                           const TrackballInfo &info);

// The day's activity classes minute by minute: a band per minute at the height of its class
// (0 "Non-wear" at the bottom to 5 "High"), in the class colour, hours along the bottom. Without
// classes it shows "No activity class data available". UI thread.
class ActivityClassGraph final : public QWidget {
    Q_OBJECT
public:
    explicit ActivityClassGraph(const DailyActivity &activity, QWidget *parent = nullptr);

    ChartView *chart() const { return m_chart; }   // nullptr without classes
    QString emptyText() const;

private:
    ChartView *m_chart = nullptr;
    QWidget *m_empty = nullptr;
};

}  // namespace zavoriz
