#pragma once

namespace zavoriz {

class ZavorizDatabase;

// The records a calendar day's menu opens: the day's activity records (each opens its details
// view titled "Activity <date>") and its sleeps (each opens its details view titled
// "Sleep <date>"), read from the database when the menu opens, with the user's date pattern of
// the settings. UI thread.
void installDayMenuRecords(ZavorizDatabase &database);

// What the day menu's "Assign Tag" (the tag assignment dialog for the day) and "Custom Metric
// Manual Input" (the manual-input dialog of custom metrics for the day) open. UI thread.
void installDayMenuActions();

}  // namespace zavoriz
