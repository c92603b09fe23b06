#pragma once

#include "core/graph_configuration.h"
#include "core/value.h"
#include "core/zavoriz_variable.h"

#include <QColor>
#include <QString>

#include <utility>
#include <vector>

namespace zavoriz {

// Legend series data: each graphed variable with the rows its legend and correlation read.
using LegendSeriesData = std::vector<std::pair<ZavorizVariable, ValueList>>;
// Display name to its aligned values (NaN: no value at that x), in first-appearance order.
using PreparedCorrelationData = std::vector<std::pair<QString, std::vector<double>>>;
using CorrelationMatrix = std::vector<std::pair<QString, std::vector<std::pair<QString, double>>>>;

// Pearson correlation of a graph's variables, aligned on their common x values ("date",
// "week", "month", "time", "category"), with its words, texts and colours. Static; any thread.
class CorrelationService final {
public:
    static PreparedCorrelationData prepareDataForCorrelation(const LegendSeriesData &series);
    // NaN when a list is empty, the lengths differ, fewer than 3 pairs are finite or a list is
    // constant; otherwise in [-1, 1].
    static double calculatePearsonCorrelation(const std::vector<double> &xs, const std::vector<double> &ys);
    static CorrelationMatrix calculateCorrelationMatrix(const PreparedCorrelationData &data);
    // "Very strong" (|r| >= 0.8), "Strong", "Moderate", "Weak", "Very weak"; "No data" for NaN.
    static QString getCorrelationStrength(double r);
    // Three decimals ("-1.000"), "N/A" for NaN.
    static QString formatCorrelation(double r);
    // "positive", "negative", "none" (0), "" for NaN.
    static QString correlationDirection(double r);
    // Material green (r > 0) or red shades by |r| (bands open at the lower bound), greys for
    // weak and NaN.
    static QColor correlationColor(double r);
};

}  // namespace zavoriz
