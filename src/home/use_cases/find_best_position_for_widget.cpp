#include "home/use_cases/find_best_position_for_widget.h"

#include <algorithm>

namespace zavoriz {

WidgetPosition findBestPositionForWidget(const std::vector<ZavorizWidget> &widgets)
{
    qint64 bottom = 0;
    for (const ZavorizWidget &widget : widgets)
        bottom = std::max(bottom, widget.y + widget.height);
    return {0, bottom};
}

}  // namespace zavoriz
