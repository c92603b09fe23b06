/*
 * Builds the widget records that the add-widget panel hands out, either from the maps of an
 * assistant answer or from a typed name and a chosen kind. Both ways assign a fresh short id. The
 * remaining functions supply the kinds on offer and their labels.
 */
#include "home/widget_add/question_response.h"

#include "core/short_id.h"
#include "utils/enum_names.h"

#include <stdexcept>

namespace zavoriz {

QString QuestionResponse::toString() const
{
    // Both values go in with a single arg() call, so a "%2" inside the explanation stays plain
    // text.
    return QStringLiteral("QuestionResponse(explanation: %1, widgets: %2)")
        .arg(explanation, QString::fromUtf8(Value(widgets).toJsonText()));
}

std::vector<ZavorizWidget> widgetsFromAnswer(const QuestionResponse &answer)
{
    std::vector<ZavorizWidget> widgets;
    for (const Value &map : answer.widgets) {
        if (!map.isMap())
            throw std::runtime_error("A widget of the answer is not an object");
        const ZavorizWidget read = ZavorizWidget::fromMap(map);
        // A map that does not read gives a fallback record, which is turned into an exception
        // here. If the second of three maps fails, the first is dropped as well and the caller
        // gets nothing.
        if (read.isFallback())
            throw std::runtime_error(
                ("A widget of the answer does not read: " + read.readError()).toStdString());
        // Whatever id the answer carried is replaced.
        widgets.push_back(read.copyWith({.id = newShortId()}));
    }
    return widgets;
}

ZavorizWidget newClassicWidget(const QString &name, ZavorizWidgetType type)
{
    const ZavorizWidgetDimensions size = ZavorizWidget::getDefaultDimensions(type);
    ZavorizWidget widget;
    widget.name = name;
    widget.type = type;
    widget.id = newShortId();
    widget.timeRange = ZavorizWidgetTimeRange::defaultTimeRange();
    widget.hideHeader = false;
    widget.x = 0;
    widget.y = 0;
    widget.width = size.width;
    widget.height = size.height;
    widget.smallScreenWidth = size.smallScreenWidth;
    widget.smallScreenHeight = size.smallScreenHeight;
    return widget;
}

std::vector<ZavorizWidgetType> addableWidgetTypes()
{
    std::vector<ZavorizWidgetType> types;
    // Casting the index to the enum relies on the enumerators being numbered from 0 without gaps,
    // in the order of the names table.
    for (size_t i = 0; i < EnumNames<ZavorizWidgetType>::names.size(); ++i) {
        const auto type = ZavorizWidgetType(i);
        if (type != ZavorizWidgetType::Onboarding && type != ZavorizWidgetType::DragTarget)
            types.push_back(type);
    }
    return types;
}

QString widgetTypeDisplayName(ZavorizWidgetType type)
{
    using T = ZavorizWidgetType;
    switch (type) {
    case T::Graph:
        return QStringLiteral("Graph");
    case T::ProgressBar:
        return QStringLiteral("Progress Bar");
    case T::CircularProgressBar:
        return QStringLiteral("Circular Progress Bar");
    case T::ProgressCalendar:
        return QStringLiteral("Progress Calendar");
    case T::QueryValue:
        return QStringLiteral("Query Value");
    case T::RecentSleep:
        return QStringLiteral("Recent Sleep");
    case T::RecentTraining:
        return QStringLiteral("Recent Training");
    case T::SleepList:
        return QStringLiteral("Sleep List");
    case T::TrainingList:
        return QStringLiteral("Training List");
    case T::SessionMap:
        return QStringLiteral("Training Session Map");
    case T::BasicCalendar:
        return QStringLiteral("Basic Calendar");
    // Only the first letter ends up as a capital: a name such as "dragTarget" is lowered to
    // "dragtarget" and comes out as "Dragtarget".
    default: {
        const QString name = enumName(type).toLower();
        return name.left(1).toUpper() + name.mid(1);
    }
    }
}

} // namespace zavoriz
