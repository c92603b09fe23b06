/*
 * Holds a dashboard widget's record and numbers its fetches; an update stores and announces the
 * record before the fetch starts, so listeners to widgetChanged see the new record but still the
 * previous fetch number.
 */
#include "common_components/abstract_zavoriz_widget_controller.h"

namespace zavoriz {

AbstractZavorizWidgetController::AbstractZavorizWidgetController(ZavorizWidget widget, QObject *parent)
    : QObject(parent), m_widget(std::move(widget))
{
}

AbstractZavorizWidgetController::~AbstractZavorizWidgetController() = default;

QFuture<void> AbstractZavorizWidgetController::updateWidget(const ZavorizWidget &widget)
{
    // Compared before the assignment, after which the two would be equal.
    const bool changed = !(widget == m_widget);
    m_widget = widget;
    if (changed)
        emit widgetChanged();
    return refreshData();
}

QFuture<void> AbstractZavorizWidgetController::refreshData()
{
    return fetchData(++m_fetchNumber);
}

} // namespace zavoriz

#include "moc_abstract_zavoriz_widget_controller.cpp"
