#pragma once

#include <QDate>
#include <QString>

namespace zavoriz {

// The views that the shell's commands open but that other features provide (dialogs,
// details views, the assistant chat). Core code asks for one by request; the view side makes
// it from its view table (app/navigation/views/page_table.cpp), one line per slot.
enum class ViewSlot {
    CreateDashboard,    // the new-dashboard form
    RenameDashboard,    // text: the current dashboard's name
    DeleteDashboard,    // text: the current dashboard's name
    ImportDashboard,
    ExportDashboard,    // text: the current dashboard's name
    AddWidget,          // the add-widget panel as a page (mobile size)
    CustomMetricList,
    TagList,
    AssistantChat,      // text: the first message (may be empty)
    TrainingSessionDetails,   // text: the session id
    SleepDetails,       // text: the sleep id; integration
    ActivityDetails,    // date; integration
    Login,
    ScriptHelp,         // the scripting help of the script editor
};

struct ViewRequest {
    ViewSlot slot = ViewSlot::Login;
    QString text;
    QString integration;
    QDate date;
    QString title;      // the window or page title, where the view opens in one
};

} // namespace zavoriz
