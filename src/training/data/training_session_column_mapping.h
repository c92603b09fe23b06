#pragma once

#include "data/table.h"

#include <QString>

#include <utility>
#include <vector>

namespace zavoriz {

// The metric names by which variable strings address the columns of training_sessions (and the
// lap sample columns): 48 pairs of (column, metric). `pace_max` is computed from speed samples.
struct TrainingColumnEntry {
    QString column;
    bool calculated = false;
};

const std::vector<std::pair<QString, QString>> &trainingColumnToVariablePairs();
// Column -> metric name; empty when the column has none.
QString columnToVariable(const QString &column);
// Metric name -> column entry; nullopt when the metric has none.
std::optional<TrainingColumnEntry> variableToColumn(const QString &metric);
bool isLapSampleColumn(const QString &column);

// The kind of a training_sessions column; Text for a name the table lacks.
ColumnKind getColumnType(const QString &column);

} // namespace zavoriz
