/*
 * Hands the day menu two sets of callbacks, one that gathers a day's records and one that opens
 * dialogs for the day. The records hook reads the activities first and the sleeps second into one
 * shared DayMenuRecords, which its future yields once the sleeps are in. Each record carries a
 * closure that opens its own details view under the title it is given. The database is held by
 * bare pointer, so it has to outlive the installed hook.
 */
#include "app/navigation/views/day_menu_records.h"

#include "activity/components/views/activity_details_view.h"
#include "activity/get_activity_summaries_for_range.h"
#include "core/service_registry.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "data/database.h"
#include "custom_metrics/views/custom_metric_add_manual_input_view.h"
#include "app/navigation/views/view_opener.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "settings/settings_provider.h"
#include "sleep/data/sleep_lookups.h"
#include "tags/views/assign_tag_dialog.h"
#include "utils/future_chain.h"
#include "utils/then_in.h"

#include <QPointer>

namespace zavoriz {

void installDayMenuRecords(ZavorizDatabase &database)
{
    ZavorizDatabase *db = &database;
    setDayMenuRecordsHook([db](const QDate &date) {
        // Shared because the continuations below run after this lambda has returned.
        auto records = std::make_shared<DayMenuRecords>();
        // Looked up on each call, so a changed date format counts from the next one; with no
        // SettingsNotifier registered the pattern keeps its default.
        if (const SettingsNotifier *settings = ServiceRegistry::instance().find<SettingsNotifier>())
            records->userDatePattern = settings->settings().dateFormat;
        return thenIn(
            thenIn(getDailyActivitySummaryForDate(*db, QDateTime(date, QTime(0, 0))), uiThread(),
                   [db, date, records](const std::vector<DailyActivity> &activities) {
                       // Each closure keeps its own copy of the activity, since the vector need
                       // not outlive this continuation.
                       for (const DailyActivity &activity : activities)
                           records->activities.append(
                               {activity.integration, activity.date, [activity](const QString &title) {
                                    ZavorizNavigator::to(new ActivityDetailsView(activity), title);
                                }});
                       // The day's main sleeps: Oura's naps and rest periods are left out,
                       // and so is the night that ends the next morning.
                       const QDateTime day(date, QTime(0, 0));
                       // The inner step returns a future, so the outer step runs only when the
                       // sleeps have been read.
                       return getSleepForRange(*db, day, day, std::nullopt, true);
                   }),
            uiThread(), [records](const std::vector<Sleep> &sleeps) {
                for (const Sleep &sleep : sleeps)
                    records->sleeps.append(
                        {sleep.integration, sleep.date, [sleep](const QString &title) {
                             openRequestedView(
                                 {ViewSlot::SleepDetails, sleep.id, sleep.integration, {}, title});
                         }});
                return *records;
            });
    });
}

void installDayMenuActions()
{
    setDayMenuActions({[](QWidget *context, const QDate &date) {
                           // The day's tags are told as the session's are: the dialog itself
                           // closes before it stores them.
                           AssignTagDialogOptions options;
                           // The save report can come after the dialog has closed, when the window
                           // may be gone too; a null context or a destroyed window means no
                           // snackbar, as does an empty tag list.
                           QPointer<QWidget> window(context ? context->window() : nullptr);
                           options.onSave = [window](const std::vector<TagModel> &tags) {
                               if (window && !tags.empty())
                                   showZavorizSuccessSnackbar(window, QStringLiteral("Success"),
                                                              tags.size() == 1
                                                                  ? QStringLiteral("Tag assigned to date")
                                                                  : QStringLiteral("Tags assigned to date"));
                           };
                           AssignTagDialog::show(context, date.startOfDay(), options);
                       },
                       [](QWidget *context, const QDate &date) {
                           AddManualInputDialog::show(context, date.startOfDay());
                       }});
}

}  // namespace zavoriz
