// The settings forms and dialogs pass the layout check at each window size in both themes: the
// custom-metric form of the settings page and the custom-metric dialog of the palette with its
// editor, the tag form of the tags page and the palette's tag list, the assign-tags dialog.

#include "journeys/layout_journey.h"

#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "custom_metrics/views/custom_metric_add_dialog.h"
#include "custom_metrics/views/custom_metric_list.h"
#include "app/navigation/views/base_navigation.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "navigation/zavoriz_destination.h"
#include "app/views/zavoriz_app.h"
#include "authentication/auth_notifier.h"
#include "core/custom_metrics_notifier.h"
#include "fakes/fake_account_service.h"
#include "journeys/journey_app.h"
#include "core/service_registry.h"
#include "settings_pages/custom_metrics/views/settings_metrics_page.h"
#include "settings_pages/custom_scripts/views/custom_script_text_field.h"
#include "settings_pages/custom_scripts/views/script_code_editor.h"
#include "common_components/views/zavoriz_text_field.h"
#include "settings_pages/custom_scripts/views/settings_custom_scripts_page.h"
#include "settings_pages/mobile/account_settings_mobile.h"
#include "settings_pages/mobile/athlete_settings_mobile.h"
#include "settings_pages/mobile/general_settings_mobile.h"
#include "settings_pages/mobile/settings_page_mobile.h"
#include "settings_pages/views/settings_page.h"
#include "settings_pages/views/settings_tags_page.h"

#include <QAbstractButton>
#include <QTest>

namespace zavoriz::testing {
namespace {

class SettingsLayout : public LayoutJourney {
protected:
    // The page of the settings: from the sidebar, or in the compact layout from the mobile
    // settings list (pushed); the shown page of type T.
    template <typename T> T *openSettingsPage(int page, const QString &row)
    {
        if (!isNarrow()) {
            [&] { ASSERT_NO_FATAL_FAILURE(showPage(page)); }();
        } else {
            [&] { ASSERT_NO_FATAL_FAILURE(showCompactSettingsRow(row)); }();
        }
        T *shownPage = nullptr;
        waitUntil([&] { return (shownPage = firstShown<T>(&window())) != nullptr; });
        return shownPage;
    }
};

TEST_P(SettingsLayout, TheCustomMetricFormAndDialog)
{
    auto *page = openSettingsPage<SettingsMetricsPage>(SettingsMetricsPageIndex, QStringLiteral("Custom Metrics"));
    ASSERT_NE(page, nullptr);
    ASSERT_NO_FATAL_FAILURE(click(page->addButton()));
    ASSERT_TRUE(waitUntil([&] { return page->form() && page->form()->isVisible(); }));
    checkView(QStringLiteral("custom_metrics_form"));
    ASSERT_NO_FATAL_FAILURE(click(page->closeButton()));
    ASSERT_TRUE(waitUntil([&] { return !page->form(); }));
    popPushedPages();

    // The palette's dialog: the list, then its editor for a new metric.
    ASSERT_NO_FATAL_FAILURE(runFromPalette(QStringLiteral("custom metrics"), QStringLiteral("Custom metrics")));
    CustommetricListDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = firstShown<CustommetricListDialog>(&window())) != nullptr; }));
    QWidget *shown = waitForDialog();
    checkView(QStringLiteral("custom_metric_dialog"), shown);
    ASSERT_NE(dialog->headerButton(), nullptr);
    ASSERT_NO_FATAL_FAILURE(click(dialog->headerButton()));
    ASSERT_TRUE(waitUntil([&] { return dialog->page() == CustomMetricView::Add; }));
    checkView(QStringLiteral("custom_metric_dialog_add"), waitForDialog());
    closeDialogs();
}

TEST_P(SettingsLayout, TheTagFormAndDialogs)
{
    auto *page = openSettingsPage<SettingsTagsPage>(SettingsTagsPageIndex, QStringLiteral("Tags"));
    ASSERT_NE(page, nullptr);
    ASSERT_NO_FATAL_FAILURE(click(page->addButton()));
    ASSERT_TRUE(waitUntil([&] { return page->form() && page->isFormCardShown(); }));
    checkView(QStringLiteral("tags_form"));
    ASSERT_NO_FATAL_FAILURE(click(page->closeButton()));
    ASSERT_NO_FATAL_FAILURE(click(page->assignButton()));
    checkView(QStringLiteral("tags_assign_dialog"), waitForDialog());
    closeDialogs();
    popPushedPages();

    ASSERT_NO_FATAL_FAILURE(runFromPalette(QStringLiteral("manage tags"), QStringLiteral("Manage tags")));
    checkView(QStringLiteral("tag_list_dialog"), waitForDialog());
    closeDialogs();
}

// On a phone the athlete's and the general settings ask for values in dialogs of their own: a
// number for the maximum heart rate and the FTP, a choice of speed unit and of date format, and
// the question before the maximum heart rate is reset.
TEST_P(SettingsLayout, ThePhonesSettingsPickers)
{
    if (!isNarrow())
        GTEST_SKIP() << "a desktop window edits these values in its forms";
    struct Picker {
        const char *row;
        const char *name;
        std::function<void(QWidget *page)> open;
    };
    const std::vector<Picker> pickers{
        {"Athlete", "settings_pick_max_heart_rate", [](QWidget *p) { static_cast<AthleteSettingsMobile *>(p)->editMaxHeartRate(); }},
        {"Athlete", "settings_pick_ftp", [](QWidget *p) { static_cast<AthleteSettingsMobile *>(p)->editFtp(); }},
        {"Athlete", "settings_pick_speed_unit", [](QWidget *p) { static_cast<AthleteSettingsMobile *>(p)->editSpeedUnit(); }},
        {"Athlete", "settings_reset_max_heart_rate", [](QWidget *p) { static_cast<AthleteSettingsMobile *>(p)->resetMaxHeartRate(); }},
        {"General", "settings_pick_date_format", [](QWidget *p) { static_cast<GeneralSettingsMobile *>(p)->pickDateFormat(); }},
        {"General", "settings_pick_backup_frequency", [](QWidget *p) { static_cast<GeneralSettingsMobile *>(p)->pickBackupFrequency(); }},
    };
    for (const Picker &picker : pickers) {
        SCOPED_TRACE(picker.name);
        const bool athlete = QLatin1String(picker.row) == QLatin1String("Athlete");
        QWidget *page = athlete ? static_cast<QWidget *>(openSettingsPage<AthleteSettingsMobile>(SettingsPageIndex, QString::fromLatin1(picker.row)))
                                : static_cast<QWidget *>(openSettingsPage<GeneralSettingsMobile>(SettingsPageIndex, QString::fromLatin1(picker.row)));
        ASSERT_NE(page, nullptr);
        settle();
        picker.open(page);
        ASSERT_NO_FATAL_FAILURE(checkDialog(QString::fromLatin1(picker.name)));
        popPushedPages();
    }
}

// The questions before a custom metric goes, from its row's delete button.
TEST_P(SettingsLayout, TheQuestionBeforeACustomMetricGoes)
{
    auto &metrics = app().registry().get<CustomMetricsNotifier>();
    CustomMetric metric;
    metric.name = QStringLiteral("custom.weekly_load");
    metric.expression = QStringLiteral("1 + 1");
    QFuture<CustomMetricStoreResult> added = metrics.addCustomMetric(metric);
    ASSERT_TRUE(waitUntil([&] { return added.isFinished(); }));
    struct RemoveMetric {
        CustomMetricsNotifier &metrics;
        CustomMetric metric;
        ~RemoveMetric()
        {
            QFuture<CustomMetricStoreResult> removed = metrics.deleteCustomMetric(metric);
            Journey::waitUntil([&] { return removed.isFinished(); });
        }
    } remove{metrics, metric};
    auto *page = openSettingsPage<SettingsMetricsPage>(SettingsMetricsPageIndex, QStringLiteral("Custom Metrics"));
    ASSERT_NE(page, nullptr);
    CustomMetricListRow *row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        CustomMetricList *list = firstShown<CustomMetricList>(page);
        row = list && !list->rows().isEmpty() ? list->rows().front() : nullptr;
        return row && row->deleteButton() && row->deleteButton()->isVisible();
    }));
    settle();
    ASSERT_NO_FATAL_FAILURE(click(row->deleteButton()));
    QWidget *dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    checkView(QStringLiteral("settings_delete_metric"), dialog);
    closeDialogs();
    popPushedPages();
}

// The script editor's questions: before a type change drops edited code, and before a stored
// script goes.
TEST_P(SettingsLayout, TheScriptEditorsQuestions)
{
    if (isNarrow())
        GTEST_SKIP() << "the script editor is a page of a desktop window";
    ASSERT_NO_FATAL_FAILURE(showPage(SettingsCustomScriptsPageIndex));
    SettingsCustomScriptsPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = firstShown<SettingsCustomScriptsPage>(&window())) && page->editor(); }));
    CustomScriptTextField *editor = page->editor();
    settle();
    emit editor->codeEditor()->textEdited(editor->codeEditor()->text() + QStringLiteral("\nint weeklyLoad() => 1;\n"));
    settle();
    editor->requestTypeChange(1);
    QWidget *dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    checkView(QStringLiteral("settings_change_script_type"), dialog);
    closeDialogs();

    ASSERT_NO_FATAL_FAILURE(click(editor->nameField()->lineEdit()));
    typeIntoFocus(QStringLiteral("weeklyLoad"));
    editor->requestSave();
    KitButton *remove = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        remove = editor->button(QStringLiteral("Delete Script"));
        return remove && remove->isEnabled();
    }));
    settle();
    editor->requestDelete();
    dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    checkView(QStringLiteral("settings_delete_script"), dialog);
    // "Delete": the stored script goes, as the other sizes expect to find none.
    QAbstractButton *confirm = shownButton(dialog, QStringLiteral("Delete"));
    ASSERT_NE(confirm, nullptr);
    ASSERT_NO_FATAL_FAILURE(click(confirm));
    EXPECT_TRUE(waitUntil([&] {
        KitButton *shown = editor->button(QStringLiteral("Delete Script"));
        return shown && !shown->isEnabled();
    }));
    settle();
}

// Signed in, the settings page (on a phone the account page of the settings list) offers
// "Delete Account" and asks before it goes. Left with Escape, then signed out again.
TEST_P(SettingsLayout, TheQuestionBeforeTheAccountGoes)
{
    static bool added = false;
    if (!added) {
        app().accountService().addUser("layout.runner@example.com", "long-enough-password");
        added = true;
    }
    auto &auth = app().registry().get<AuthNotifier>();
    QFuture<AccountSession> signedIn =
        auth.signInWithEmailAndPassword(QStringLiteral("layout.runner@example.com"), QStringLiteral("long-enough-password"));
    ASSERT_TRUE(waitUntil([&] { return signedIn.isFinished(); }));
    ASSERT_EQ(signedIn.resultCount(), 1);
    // The sidebar is drawn anew for the account, on the way in and out.
    struct SignOut {
        std::function<void()> signOut;
        ~SignOut() { signOut(); }
    } signOut{[&] {
        QFuture<void> out = auth.signOut();
        waitUntil([&] { return out.isFinished(); });
        waitUntil([&] { return sidebarHasSettled(); });
        settle();
    }};
    if (isNarrow()) {
        ASSERT_NO_FATAL_FAILURE(showCompactTab(3));
        SettingsPageMobile *list = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (list = firstShown<SettingsPageMobile>(&window())) != nullptr; }));
        list->openAccount();   // as a tap on the account's header does
        AccountSettingsMobile *account = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (account = firstShown<AccountSettingsMobile>(&window())) != nullptr; }));
        settle();
        account->deleteAccount();
        ASSERT_NO_FATAL_FAILURE(checkDialog(QStringLiteral("settings_delete_account")));
        popPushedPages();
        return;
    }
    ASSERT_TRUE(waitUntil([&] { return sidebarHasSettled(); }));
    settle();
    ASSERT_NO_FATAL_FAILURE(showPage(SettingsPageIndex));
    SettingsPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = firstShown<SettingsPage>(&window())) && page->isDeleteAccountShown(); }));
    settle();
    QAbstractButton *remove = shownButton(page, QStringLiteral("Delete Account"));
    ASSERT_NE(remove, nullptr);
    ASSERT_NO_FATAL_FAILURE(click(remove));
    QWidget *dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    checkView(QStringLiteral("settings_delete_account"), dialog);
    closeDialogs();
}

LAYOUT_JOURNEY_AT_ALL_SIZES(SettingsLayout);

}  // namespace
}  // namespace zavoriz::testing
