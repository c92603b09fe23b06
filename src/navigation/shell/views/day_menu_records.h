#pragma once

namespace zavoriz {

class ZavorizDatabase;

// The records a calendar day's menu opens: the day's activity records (each opens its details
// view titled "Activity <date>") and its sleeps (each opens its details view titled
// "Sleep <date>"), read from the database when the menu opens. UI thread.
void installDayMenuRecords(ZavorizDatabase &database);

} // namespace zavoriz
