#pragma once

#include "core/zavoriz_widget.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace zavoriz {

// Every <, >, :, ", /, \, |, ? and * becomes "_", then every run of white space one "_".
QString sanitizeFileName(const QString &text);

// The dashboard exchange JSON of one dashboard, {"<name>": [widget maps...]}, and the widget
// JSON (a widget's map form), both indented by two spaces, UTF-8.
QByteArray dashboardExportJson(const QString &name, const std::vector<ZavorizWidget> &widgets);
QByteArray widgetExportJson(const ZavorizWidget &widget);

// The file names the export offers: "<sanitized lower-case name>_dashboard.json" and
// "..._widget.json".
QString dashboardExportFileName(const QString &name);
QString widgetExportFileName(const ZavorizWidget &widget);

}  // namespace zavoriz
