#pragma once

#include "core/zavoriz_widget.h"
#include "home/dashboard/dashboard_repository.h"

#include <vector>

namespace zavoriz {

// The left edge directly below the lowest widget: (0, max(y + height)), (0, 0) for none. No gap
// between widgets is searched for.
WidgetPosition findBestPositionForWidget(const std::vector<ZavorizWidget> &widgets);

}  // namespace zavoriz
