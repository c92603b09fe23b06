/*
 * Turns a dashboard or one widget into JSON text and derives a file name for it. The functions
 * keep no state between calls, and both file names go through the same sanitizing.
 */
#include "home/export/dashboard_export.h"

#include "core/value.h"

#include <QRegularExpression>

namespace zavoriz {

QString sanitizeFileName(const QString &text)
{
    static const QRegularExpression reserved(QStringLiteral("[<>:\"/\\\\|?*]"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString name = text;
    // Each reserved character gets its own underscore while a run of blanks shares one, so "a:  b"
    // becomes "a_  b" and then "a__b".
    name.replace(reserved, QStringLiteral("_"));
    name.replace(blanks, QStringLiteral("_"));
    return name;
}

QByteArray dashboardExportJson(const QString &name, const std::vector<ZavorizWidget> &widgets)
{
    ValueList list;
    list.reserve(widgets.size());
    for (const ZavorizWidget &widget : widgets)
        list.push_back(widget.toMap());
    ValueMap document;
    document.insert(name, Value(std::move(list)));
    return Value(std::move(document)).toJsonText(2);
}

QByteArray widgetExportJson(const ZavorizWidget &widget) { return widget.toMap().toJsonText(2); }

QString dashboardExportFileName(const QString &name)
{
    // "My Board" gives "my_board_dashboard.json"; an empty name leaves just "_dashboard.json".
    return sanitizeFileName(name.toLower()) + QStringLiteral("_dashboard.json");
}

QString widgetExportFileName(const ZavorizWidget &widget)
{
    return sanitizeFileName(widget.name.toLower()) + QStringLiteral("_widget.json");
}

}  // namespace zavoriz
