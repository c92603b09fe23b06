#pragma once

#include "common_components/views/zavoriz_context_menu.h"

#include <QAction>
#include <QDate>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QWidget>

#include <vector>

namespace zavoriz::testing {

// Installs day-menu actions that only record what they were asked to open, for as long as it
// lives; the actions are removed again with it.
struct DayMenuRecorder {
    struct Call {
        QString entry;
        QPointer<QWidget> context;
        QDate date;
    };

    DayMenuRecorder()
    {
        setDayMenuActions({[this](QWidget *context, const QDate &date) {
                               calls.push_back({"Assign Tag", context, date});
                           },
                           [this](QWidget *context, const QDate &date) {
                               calls.push_back({"Custom Metric Manual Input", context, date});
                           }});
    }
    ~DayMenuRecorder() { setDayMenuActions({}); }

    // Exactly one action ran: the entry's, for that day, over that view.
    bool ranOnly(const QString &entry, const QDate &date, QWidget *context) const
    {
        return calls.size() == 1 && calls[0].entry == entry && calls[0].date == date &&
               calls[0].context == context;
    }
    DayMenuRecorder(const DayMenuRecorder &) = delete;
    DayMenuRecorder &operator=(const DayMenuRecorder &) = delete;

    std::vector<Call> calls;
};

// Waits for the kit's context menu over the context's window and chooses the entry with that
// label; false when no menu opens or it has no such entry.
inline bool chooseMenuEntry(QWidget *context, const QString &label)
{
    if (!QTest::qWaitFor([&] { return openContextMenu(context) != nullptr; }, 10000))
        return false;
    QMenu *menu = openContextMenu(context);
    for (QAction *action : menu->actions()) {
        if (action->text() == label && action->isEnabled()) {
            action->trigger();
            menu->close();
            return true;
        }
    }
    menu->close();
    return false;
}

} // namespace zavoriz::testing
