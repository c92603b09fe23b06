/*
 * Turns the series of a graph into the texts, colours and flags a correlation panel shows. The
 * series are first reduced to named lists of numbers, then the requested mode picks the result:
 * one coefficient for two chosen metrics, or a heatmap over all prepared metrics. Input that
 * cannot be compared gives a message instead. The calculations and wording come from
 * CorrelationService, and mode None returns a default display before anything is prepared.
 */
#include "common_components/graph/graph_model.h"

#include "common_components/graph/correlation_service.h"
#include "common_components/graph/graph_builder_support.h"

#include <cmath>

namespace zavoriz {

CorrelationDisplay buildCorrelationDisplay(const LegendSeriesData &rows, CorrelationMode mode,
                                           const QStringList &selectedMetrics)
{
    CorrelationDisplay display;
    if (mode == CorrelationMode::None)
        return display;
    const PreparedCorrelationData prepared = CorrelationService::prepareDataForCorrelation(rows);
    auto message = [&](const char *text) {
        display.kind = CorrelationDisplay::Kind::Message;
        display.message = QString::fromUtf8(text);
        return display;
    };
    // Tested before the modes part, so the heatmap also needs two metrics.
    if (prepared.size() < 2)
        return message("Need at least 2 metrics for correlation analysis");
    if (mode == CorrelationMode::TwoMetric) {
        if (selectedMetrics.size() != 2)
            return message("Select exactly 2 metrics for correlation");
        // Gives the address of a list inside `prepared`, valid only while `prepared` is alive and
        // unchanged.
        auto find = [&](const QString &name) -> const std::vector<double> * {
            for (const auto &[n, list] : prepared)
                if (n == name)
                    return &list;
            return nullptr;
        };
        const auto *xs = find(selectedMetrics[0]);
        const auto *ys = find(selectedMetrics[1]);
        if (!xs || !ys)
            return message("Selected metrics not available in current data");
        const double r = CorrelationService::calculatePearsonCorrelation(*xs, *ys);
        display.kind = CorrelationDisplay::Kind::TwoMetric;
        display.title = QStringLiteral("Correlation Analysis");
        display.pairText =
            selectedMetrics[0] + QStringLiteral(" ↔ ") + selectedMetrics[1] + QStringLiteral(": ");
        display.coefficient = QStringLiteral("r = ") + CorrelationService::formatCorrelation(r);
        // For NaN the strength stays empty, so `words` does too, while the coefficient text is
        // still filled in.
        const QString strength = std::isnan(r) ? QString() : CorrelationService::getCorrelationStrength(r);
        const QString direction = CorrelationService::correlationDirection(r);
        if (!strength.isEmpty() && !direction.isEmpty())
            display.words = QStringLiteral(" (") + strength + QLatin1Char(' ') + direction + QLatin1Char(')');
        return display;
    }
    const CorrelationMatrix matrix = CorrelationService::calculateCorrelationMatrix(prepared);
    display.kind = CorrelationDisplay::Kind::Heatmap;
    display.title = QStringLiteral("Correlation");
    for (const auto &[name, row] : matrix) {
        display.heatmap.rowNames << name;
        display.heatmap.columnNames << name;
        std::vector<QString> texts;
        std::vector<QColor> colors;
        std::vector<bool> bold;
        for (const auto &[other, r] : row) {
            texts.push_back(CorrelationService::formatCorrelation(r));
            colors.push_back(graph_builders::faded(CorrelationService::correlationColor(r), 0.2));
            // Strictly above 0.5 in size: -0.6 is bold, 0.5 is not, NaN never is.
            bold.push_back(!std::isnan(r) && std::abs(r) > 0.5);
        }
        display.heatmap.texts.push_back(texts);
        display.heatmap.colors.push_back(colors);
        display.heatmap.bold.push_back(bold);
    }
    // The columns reuse the row names, so the cells of each row must come in the same metric order
    // as the rows.
    display.heatmap.columnNames = display.heatmap.rowNames;
    return display;
}

} // namespace zavoriz
