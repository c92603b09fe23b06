// Importing the project's fixture activity files through the sessions explorer's import button:
// a notice per file, the explorer lists the sessions at once; then a tag added in a session's
// details view shows on the session's card.

#include "journeys/journey.h"

#include "core/service_registry.h"

#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/window/views/zavoriz_resizable_window.h"
#include "common_components/window/views/zavoriz_window_manager_widget.h"
#include "common_components/window/zavoriz_window_manager_controller.h"
#include "app/navigation/views/base_navigation.h"
#include "navigation/zavoriz_destination.h"
#include "support/test_support.h"
#include "tags/views/tag_input_field.h"
#include "training/details_view/training_session_details_controller.h"
#include "training/details_view/views/tags_section.h"
#include "training/session_explorer/session_explorer_list_model.h"
#include "training/session_explorer/session_explorer_state.h"
#include "training/session_explorer/views/session_explorer_page.h"
#include "training/session_explorer/views/session_explorer_side_list.h"
#include "training/session_explorer/views/session_item_delegate.h"

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace zavoriz::testing {
namespace {

// The two sessions of the fixtures: the morning one (the FIT ride and the TCX files of the same
// start) and the afternoon one.
const QString morningSession = QStringLiteral("1714548600000");
const QString afternoonSession = QStringLiteral("1714602600000");

class ImportJourneyBase : public Journey {
protected:
    SessionExplorerPageWithDrawer *explorer()
    {
        return qobject_cast<SessionExplorerPageWithDrawer *>(navigation().page(SessionExplorerPageIndex));
    }
    bool explorerLists(const QString &sessionId)
    {
        for (const TrainingSessionSearchResult &s : explorer()->state().sessions())
            if (s.id == sessionId)
                return true;
        return false;
    }
    // The list row of a session (its month open), or -1.
    int rowOf(const QString &sessionId)
    {
        SessionExplorerListModel &model = explorer()->sideList()->model();
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.kindAt(row) == SessionExplorerListModel::RowKind::Session && model.sessionAt(row).id == sessionId)
                return row;
        return -1;
    }
    // Opens the month of May 2024 with a click on its header, when it is closed.
    void openMay()
    {
        SessionExplorerPageSideList *list = explorer()->sideList();
        if (list->model().state().isMonthExpanded(QStringLiteral("2024-05")))
            return;
        for (int row = 0; row < list->model().rowCount(); ++row) {
            if (list->model().kindAt(row) == SessionExplorerListModel::RowKind::Month &&
                list->model().monthKeyAt(row) == QStringLiteral("2024-05")) {
                const QRect header = list->listView()->visualRect(list->model().index(row));
                QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {}, header.center());
                break;
            }
        }
        ASSERT_TRUE(waitUntil([&] { return rowOf(afternoonSession) >= 0; }));
    }
};

class ImportJourney : public ImportJourneyBase {};

TEST_P(ImportJourney, SeveralFilesGetANoticeEachAndTheExplorerListsThemAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(showPage(SessionExplorerPageIndex));
    SessionExplorerPageSideList *list = explorer()->sideList();
    const QStringList files{fixturePath(QStringLiteral("fit/misfit_ride.fit")),
                            fixturePath(QStringLiteral("tcx/other_prefix_extensions.tcx")),
                            fixturePath(QStringLiteral("tcx/two_laps_ns3.tcx")),
                            fixturePath(QStringLiteral("tcx/malformed.tcx"))};
    app().fileDialogs().answerNextPick(files);
    QSignalSpy toasts(&toaster(), &ZavorizToaster::toastShown);
    ASSERT_NO_FATAL_FAILURE(click(list->importButton()));
    ASSERT_TRUE(waitUntil([&] { return toasts.count() == 1 + files.size(); }))
        << toasts.count() << " notices for " << files.size() << " files";
    EXPECT_TRUE(app().fileDialogs().lastPickAllowedSeveral());

    auto title = [&](int i) { return toasts.at(i).at(0).toString(); };
    auto text = [&](int i) { return toasts.at(i).at(1).toString(); };
    EXPECT_EQ(title(0), QStringLiteral("Importing"));
    // The FIT ride is stored (replacing an earlier import of it); the afternoon TCX is new or
    // already there; the morning TCX is the ride's session, kept as stored; the broken file fails.
    EXPECT_EQ(title(1), QStringLiteral("Imported"));
    EXPECT_TRUE(text(1).startsWith(QStringLiteral("Session imported successfully"))) << text(1).toStdString();
    EXPECT_TRUE(title(2) == QStringLiteral("Imported") || title(2) == QStringLiteral("Already stored")) << title(2).toStdString();
    EXPECT_EQ(title(3), QStringLiteral("Already stored"));
    EXPECT_TRUE(text(3).startsWith(QStringLiteral("two_laps_ns3.tcx: "))) << text(3).toStdString();
    EXPECT_EQ(title(4), QStringLiteral("Import failed"));
    EXPECT_TRUE(text(4).startsWith(QStringLiteral("malformed.tcx: "))) << text(4).toStdString();
    // The last notice stays on screen.
    EXPECT_TRUE(toaster().isShowingToast());
    EXPECT_EQ(toaster().title(), QStringLiteral("Import failed"));

    // The explorer lists both sessions under May 2024 without its refresh button.
    ASSERT_TRUE(waitUntil([&] { return explorerLists(morningSession) && explorerLists(afternoonSession); }));
    EXPECT_TRUE(waitUntil([&] {
        const SessionMonths &months = list->model().shownMonths();
        return list->messageText().isEmpty() && !months.empty() && months.front().key == QStringLiteral("2024-05") &&
               months.front().sessions.size() == 2;
    })) << list->messageText().toStdString();
    ASSERT_NO_FATAL_FAILURE(openMay());
    screenshot(QStringLiteral("import"));
}

TEST_P(ImportJourney, ATagAddedInTheDetailsViewShowsOnTheSessionsCard)
{
    ASSERT_NO_FATAL_FAILURE(showPage(SessionExplorerPageIndex));
    if (!explorerLists(afternoonSession)) {
        app().fileDialogs().answerNextPick({fixturePath(QStringLiteral("tcx/other_prefix_extensions.tcx"))});
        ASSERT_NO_FATAL_FAILURE(click(explorer()->sideList()->importButton()));
        ASSERT_TRUE(waitUntil([&] { return explorerLists(afternoonSession); }));
    }
    ASSERT_NO_FATAL_FAILURE(openMay());
    SessionExplorerPageSideList *list = explorer()->sideList();
    const int row = rowOf(afternoonSession);
    ASSERT_GE(row, 0);

    // The session's "more" button, then "Open Details" in its menu.
    const QRect card = list->listView()->visualRect(list->model().index(row));
    QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {}, SessionItemDelegate::moreButtonRect(card).center());
    QMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = openContextMenu(&window())) && menu->isVisible(); }));
    QAction *details = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("Open Details"))
            details = action;
    ASSERT_NE(details, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(details).center());

    // The details window with its tags section, looked up again at each step: the page makes
    // its blocks again when the session changes.
    auto &windows = app().registry().get<ZavorizWindowManagerController>();
    auto tagsSection = [&]() -> TagsSection * {
        if (windows.windows().isEmpty())
            return nullptr;
        ZavorizResizableWindow *frame = navigation().windowLayer()->frameOf(windows.windows().last().id);
        return frame ? frame->findChild<TagsSection *>(QStringLiteral("TagsSection")) : nullptr;
    };
    auto tagField = [&]() -> TagInputField * {
        TagsSection *tags = tagsSection();
        return tags ? tags->findChild<TagInputField *>() : nullptr;
    };
    // Once the session has loaded and the page stands still (its athlete settings read).
    ASSERT_TRUE(waitUntil([&] {
        TagsSection *tags = tagsSection();
        auto *details = app().registry().find<TrainingSessionDetailsController>(afternoonSession);
        return tags != nullptr && tags->isVisible() && details && !details->isLoadingAthleteSettings();
    }));
    ASSERT_NE(tagField(), nullptr);
    if (!tagField()->isExpanded())
        ASSERT_NO_FATAL_FAILURE(click(tagField()->addButton()));
    ASSERT_TRUE(waitUntil([&] { return tagField() && tagField()->lineEdit()->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(click(tagField()->lineEdit()));
    const QString tag = QStringLiteral("hills%1").arg(GetParam().width());
    QTest::keyClicks(tagField()->lineEdit(), tag);
    press(tagField()->lineEdit(), Qt::Key_Return);

    // The chip in the details view, and the tag on the session's card in the explorer, with no
    // refresh.
    auto chipNames = [&] { return tagsSection() ? tagsSection()->chipNames() : QStringList(); };
    EXPECT_TRUE(waitUntil([&] { return chipNames().contains(tag); })) << chipNames().join(',').toStdString();
    auto cardTags = [&] {
        QStringList names;
        const int at = rowOf(afternoonSession);
        if (at >= 0)
            for (const TrainingSessionSearchTag &entry : list->model().sessionAt(at).tags)
                names << entry.name();
        return names;
    };
    EXPECT_TRUE(waitUntil([&] { return cardTags().contains(tag); })) << cardTags().join(',').toStdString();
    screenshot(QStringLiteral("tagged_session"));
}

JOURNEY_AT_BOTH_SIZES(ImportJourney);

// Quitting and opening the app again over the same home keeps the imported sessions and their
// tags, and the explorer of the new window lists them.
class RestartJourney : public ImportJourneyBase {};

TEST_P(RestartJourney, ImportedSessionsAndTheirTagsAreThereAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(showPage(SessionExplorerPageIndex));
    if (!explorerLists(afternoonSession)) {
        app().fileDialogs().answerNextPick({fixturePath(QStringLiteral("tcx/other_prefix_extensions.tcx"))});
        ASSERT_NO_FATAL_FAILURE(click(explorer()->sideList()->importButton()));
        ASSERT_TRUE(waitUntil([&] { return explorerLists(afternoonSession); }));
    }
    QStringList tagsBefore;
    for (const TrainingSessionSearchResult &s : explorer()->state().sessions())
        for (const TrainingSessionSearchTag &entry : s.tags)
            tagsBefore << s.id + QLatin1Char(':') + entry.name();
    const size_t sessionsBefore = explorer()->state().sessions().size();

    ASSERT_TRUE(app().restart()) << app().startError().toStdString();
    app().resize(GetParam());
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), 10000));
    ASSERT_NO_FATAL_FAILURE(showPage(SessionExplorerPageIndex));
    EXPECT_TRUE(waitUntil([&] { return explorer()->state().sessions().size() == sessionsBefore && !explorer()->state().isLoading(); }));
    QStringList tagsAfter;
    for (const TrainingSessionSearchResult &s : explorer()->state().sessions())
        for (const TrainingSessionSearchTag &entry : s.tags)
            tagsAfter << s.id + QLatin1Char(':') + entry.name();
    EXPECT_EQ(tagsAfter, tagsBefore);
    ASSERT_NO_FATAL_FAILURE(openMay());
    screenshot(QStringLiteral("after_restart"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, RestartJourney, ::testing::Values(QSize(1000, 800)), ::zavoriz::testing::journeySizeName);

}  // namespace
}  // namespace zavoriz::testing
