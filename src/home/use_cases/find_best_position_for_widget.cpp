#include "home/use_cases/find_best_position_for_widget.h"

#include <algorithm>
#include <limits>

namespace zavoriz {

WidgetPosition findBestPositionForWidget(const std::vector<ZavorizWidget> &widgets)
{
    qint64 bottom = 0;
    for (const ZavorizWidget &widget : widgets) {
        // A hand-edited file may hold any whole numbers: the sum saturates instead of wrapping.
        qint64 end = 0;
        if (__builtin_add_overflow(widget.y, widget.height, &end))
            end = widget.y > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        bottom = std::max(bottom, end);
    }
    return {0, bottom};
}

}  // namespace zavoriz
