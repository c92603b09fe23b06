#pragma once

#include "core/value.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <map>

namespace zavoriz {

// What a tool puts into the chat: the map that describes it (a dashboard-widget record in map
// form, or a small card descriptor whose "type" names the card) and what the card's view needs
// beyond it: data (e.g. the proposed template in map form) and named actions ("confirm",
// "cancel", "showMore"). The chat's views build the view from it; core code never holds a view.
struct WidgetWithSchema {
    Value widgetJson;
    Value data;
    std::map<QString, std::function<QFuture<void>()>> actions;
};

}  // namespace zavoriz
