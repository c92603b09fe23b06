#pragma once

#include <QChar>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;

namespace zavoriz {

// One entry of a context menu. With sub-items it opens them (a sub-menu on desktop, an
// expandable section in the sheet) and has no action of its own; a disabled item is greyed
// and does nothing.
struct ZavorizMenuItem {
    QChar icon;
    QString label;
    std::function<void()> action;
    QList<ZavorizMenuItem> subItems;
    QChar trailingIcon;
    bool enabled = true;
    // The icon's colour (a tag's dot, say); the theme's text colour when invalid.
    QColor iconColor;
};

// Shows the items as a floating menu at position (window coordinates, top-left corner) on a
// desktop-size window, or as a bottom sheet with the optional header on a mobile-size one.
// Completes once the menu or sheet has closed. UI thread.
QFuture<void> showZavorizContextMenu(QWidget *context, const QList<ZavorizMenuItem> &items, QPoint position,
                                     const QString &header = {});

// The desktop menu at position + offset, at least 128 wide; completes once when it closes.
QFuture<void> showMenu(QWidget *context, const QList<ZavorizMenuItem> &items, QPoint position, QPoint offset = {});

// The open desktop menu of the context's window, or nullptr (for keyboard access and tests).
QMenu *openContextMenu(QWidget *context);

// One record of a day that its menu can open (a daily activity or a sleep).
struct DayMenuRecord {
    QString integration;   // e.g. "garmin"
    QDateTime date;        // shown in the window title
    std::function<void(const QString &title)> open;   // opens the details view with that title
};

// The standard menu of a calendar day, from records the caller has loaded: a disabled title
// with the date in the user's pattern, "Open <integration> activity" and "Open <integration>
// sleep" per record, "Assign Tag" and "Custom Metric Manual Input".
QList<ZavorizMenuItem> getZavorizContextMenuItemsDefault(const QDate &date, const QString &userDatePattern,
                                                         const QList<DayMenuRecord> &activities,
                                                         const QList<DayMenuRecord> &sleeps,
                                                         std::function<void()> assignTag,
                                                         std::function<void()> manualInput);

// The day's records that its menu can open. The features that own them (daily activity,
// sleep) install one hook that loads them; without a hook the day has none. UI thread.
struct DayMenuRecords {
    QList<DayMenuRecord> activities;
    QList<DayMenuRecord> sleeps;
    QString userDatePattern;   // the user's date pattern as the settings hold it; empty: yyyy-MM-dd
};
using DayMenuRecordsHook = std::function<QFuture<DayMenuRecords>(const QDate &date)>;
void setDayMenuRecordsHook(DayMenuRecordsHook hook);
// The hook's future, or a finished one with no records.
QFuture<DayMenuRecords> loadDayMenuRecords(const QDate &date);

// What the day menu's "Assign Tag" and "Custom Metric Manual Input" open for a day, over the
// context's window. The features that own those dialogs install them once at start-up; until
// then the two entries do nothing. UI thread.
struct DayMenuActions {
    std::function<void(QWidget *context, const QDate &date)> assignTag;
    std::function<void(QWidget *context, const QDate &date)> manualInput;
};
void setDayMenuActions(DayMenuActions actions);

// The manual-input dialog of custom metrics for the date, as installed (nothing without it).
void showCustomMetricInputDialog(QWidget *context, const QDate &date);

// The standard day menu of a view: the day's records and the user's date pattern as the hook
// loads them, and the installed actions, which run over the context. Empty when the context has
// gone or is hidden by the time the records are there. UI thread.
QFuture<QList<ZavorizMenuItem>> getZavorizContextMenuItemsDefault(const QDate &date, QWidget *context);

// The menu's own widgets (the kit's menu), one action per item; exposed for views that add the
// menu to their own widgets.
QMenu *buildKitMenu(const QList<ZavorizMenuItem> &items, QWidget *parent);

}  // namespace zavoriz
