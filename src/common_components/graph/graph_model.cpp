/*
 * Picks the builder for a graph's base type and supplies the palettes and size thresholds that go
 * with it. The two stacked bar types and the two stacked area types share one builder and differ
 * only in the series type passed to it. Nothing here changes its inputs.
 */
#include "common_components/graph/graph_model.h"

#include "common_components/graph/graph_builder_support.h"

#include <algorithm>

namespace zavoriz {

GraphBuild buildGraph(const GraphInputs &inputs)
{
    switch (inputs.configuration.baseGraphType) {
    case BaseGraphType::StackedBar:
        return buildStackedGraph(inputs, SeriesType::StackedColumn);
    case BaseGraphType::StackedBar100:
        return buildStackedGraph(inputs, SeriesType::StackedColumn100);
    case BaseGraphType::StackedArea:
        return buildStackedGraph(inputs, SeriesType::StackedArea);
    case BaseGraphType::StackedArea100:
        return buildStackedGraph(inputs, SeriesType::StackedArea100);
    case BaseGraphType::Scatter:
        return buildScatterGraph(inputs);
    case BaseGraphType::Basic:
    case BaseGraphType::Range:
        return buildBasicGraph(inputs);
    }
    // The switch has no default, so a compiler can warn when an enumerator is added without a
    // case; a value outside the enumerators is drawn as a basic graph.
    return buildBasicGraph(inputs);
}

// --- Palettes and frame -----------------------------------------------------------------------

const std::vector<QColor> &defaultColors()
{
    // Built on the first call and kept, so the returned reference stays valid until the program
    // ends.
    static const std::vector<QColor> colors = [] {
        std::vector<QColor> out;
        for (quint32 argb :
             {0xFF5B8FF9u, 0xFFCDDDFDu, 0xFF5AD8A6u, 0xFFCDF3E4u, 0xFF5D7092u, 0xFFCED4DEu, 0xFFF6BD16u,
              0xFFFCEBB9u, 0xFF6F5EF9u, 0xFFD3CEFDu, 0xFF6DC8ECu, 0xFFD3EEF9u, 0xFF945FB9u, 0xFFDECFEAu,
              0xFFFF9845u, 0xFFFFE0C7u, 0xFF1E9493u, 0xFFBBDEDEu, 0xFFFF99C3u, 0xFFFFE0EDu})
            out.push_back(graph_builders::argbColor(argb));
        return out;
    }();
    return colors;
}

QColor categoryColor(int index)
{
    static const quint32 palette[18] = {0xFFF44336, 0xFFE91E63, 0xFF9C27B0, 0xFF673AB7, 0xFF3F51B5,
                                        0xFF2196F3, 0xFF03A9F4, 0xFF00BCD4, 0xFF009688, 0xFF4CAF50,
                                        0xFF8BC34A, 0xFFCDDC39, 0xFFFFEB3B, 0xFFFFC107, 0xFFFF9800,
                                        0xFFFF5722, 0xFF795548, 0xFF607D8B};
    // The remainder of a negative number is negative in C++, so 18 is added before the second
    // remainder: -1 gives 17, 18 gives 0.
    return graph_builders::argbColor(palette[((index % 18) + 18) % 18]);
}

ChartLabelRoom chartLabelRoom(QSizeF chartSize)
{
    return {chartSize.height() >= 150, chartSize.width() >= 200};
}

GraphFrameLayout graphFrameLayout(double height, bool showLegend)
{
    GraphFrameLayout layout;
    layout.legend = showLegend && height >= 200;
    // The legend takes 50: a height of 250 leaves 200 with it, while 199 hides it and leaves all
    // 199.
    layout.available = std::max(0.0, height - (layout.legend ? 50 : 0));
    // Below 120 the minimum shrinks with the room, so 100 gives 80.
    layout.minimumChartHeight = layout.available >= 120 ? 120 : 0.8 * layout.available;
    return layout;
}

} // namespace zavoriz
