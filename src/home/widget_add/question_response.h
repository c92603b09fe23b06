#pragma once

#include "core/value.h"
#include "core/zavoriz_widget.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <vector>

namespace zavoriz {

// One answer to a widget prompt as the add-widget panel reads it: the explanation and the widget
// maps of the answer.
struct QuestionResponse {
    QString explanation;
    ValueList widgets;

    // "QuestionResponse(explanation: <explanation>, widgets: <list>)".
    QString toString() const;
};

// Asks the assistant backend for widgets: the list of answers, the new one last; empty when the
// call failed or was refused (the call has told the user then).
using WidgetQuestion = std::function<QFuture<std::vector<QuestionResponse>>(const QString &question)>;

// The widgets of an answer, each read with ZavorizWidget::fromMap and given a new short id;
// all of them are read before any is returned. Throws std::runtime_error when an element is no
// map, or when a map does not read as a widget (the placeholder is never added).
std::vector<ZavorizWidget> widgetsFromAnswer(const QuestionResponse &answer);

// The new widget of the "Classic" tab: the name as typed, the kind's default size at 0, 0, a
// new short id and the default time range, nothing else set.
ZavorizWidget newClassicWidget(const QString &name, ZavorizWidgetType type);

// The kinds offered, in enumeration order without onboarding and dragTarget, and the name shown
// for each ("Query Value"; a kind without its own name: the capitalised kind, "Clockgraph").
std::vector<ZavorizWidgetType> addableWidgetTypes();
QString widgetTypeDisplayName(ZavorizWidgetType type);

} // namespace zavoriz
