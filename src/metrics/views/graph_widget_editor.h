#pragma once

#include "core/zavoriz_widget.h"

class QWidget;

namespace zavoriz {

class HomePageController;
class ServiceRegistry;

// Edits a dashboard graph widget in the metrics explorer: a controller seeded with the widget's
// graph, filters and time range is registered under the widget's id (unless one is), and the
// explorer page in its editor form is pushed on the application's navigator, wrapped in the
// window's top bar. "Save" closes the page, hands the edited widget to the widget's graph
// controller when one is registered and writes it to the dashboard; leaving without saving
// changes nothing. Returns the pushed page, nullptr when the widget is not on the open
// dashboard or no navigator exists (logged). UI thread.
QWidget *editGraphWidgetInExplorer(HomePageController &home, const ZavorizWidget &widget, ServiceRegistry &registry);

}  // namespace zavoriz
