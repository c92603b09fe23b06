#pragma once

#include <QMetaType>
#include <QString>

namespace zavoriz {

// A message for the user from the planner (its Garmin steps and FIT files), shown by the window as a
// snackbar.
struct PlanningNotice {
    QString title;
    QString message;
    bool error = false;
    bool operator==(const PlanningNotice &) const = default;
};

} // namespace zavoriz

Q_DECLARE_METATYPE(zavoriz::PlanningNotice)
