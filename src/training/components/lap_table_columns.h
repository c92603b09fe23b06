#pragma once

#include "settings/athlete_settings/athlete_settings.h"
#include "training/model/training_session_model.h"
#include "utils/sport_kind.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace zavoriz {

// One possible column of a session's laps table: its key, header, whether it is offered for
// the session's laps and the text of one lap's cell (the lap and its position in the session).
struct LapTableColumn {
    QString id;
    QString title;
    std::function<bool(const std::vector<const Lap *> &)> isAvailable;
    std::function<QString(const Lap &, int index)> cellText;
    bool numeric = true;
};

// The fourteen columns in table order, with the distance and speed units of `unit`.
std::vector<LapTableColumn> defineLapColumns(SpeedUnit unit, SportKind sport = SportKind::Other);

// "index", "duration" and "distance": always shown, never offered, never removed.
bool isFixedLapColumn(const QString &id);

// The columns shown first: on a mobile-size window only the fixed ones; otherwise the fixed
// ones, the heart-rate and speed columns, then ascent, descent and the power columns where
// some lap has a value above 0 for them.
QStringList defaultLapColumns(const std::vector<const Lap *> &laps, bool mobile);

// The columns that can still be added: offered, not shown, not fixed, in column order.
std::vector<const LapTableColumn *> addableLapColumns(const std::vector<LapTableColumn> &columns,
                                                      const std::vector<const Lap *> &laps,
                                                      const QStringList &visible);

} // namespace zavoriz
