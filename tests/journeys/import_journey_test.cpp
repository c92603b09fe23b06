// Importing activity files through the sessions explorer's import button: one result for the
// files picked together, the explorer lists the sessions at once; a folder of the files a watch
// and its app leave (old and cut-short recordings, copies, workouts and settings, broken files)
// ends in a result that says what became of each; then a tag added in a session's details view
// shows on the session's card.

#include "journeys/journey.h"

#include "core/service_registry.h"

#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "common_components/graph/chart/views/chart_view.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/window/views/zavoriz_resizable_window.h"
#include "common_components/window/views/zavoriz_window_manager_widget.h"
#include "common_components/window/zavoriz_window_manager_controller.h"
#include "app/navigation/views/base_navigation.h"
#include "navigation/zavoriz_destination.h"
#include "support/test_support.h"
#include "tags/views/tag_input_field.h"
#include "training/components/graph/views/training_multi_value_graph.h"
#include "training/details_view/training_session_details_controller.h"
#include "training/details_view/views/tags_section.h"
#include "training/fit_import/fit_activity_writer.h"
#include "training/session_explorer/session_explorer_list_model.h"
#include "training/session_explorer/session_explorer_state.h"
#include "training/session_explorer/views/session_explorer_page.h"
#include "training/session_explorer/views/session_explorer_side_list.h"
#include "training/session_explorer/views/session_item_delegate.h"
#include "training/tcx/tcx_activity_writer.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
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
            if (model.kindAt(row) == SessionExplorerListModel::RowKind::Session &&
                model.sessionAt(row).id == sessionId)
                return row;
        return -1;
    }
    // What the result dialog of an import of several files says: its counts and, behind
    // "Show files", each file with its reason ("name: reason"), in order.
    struct ImportResult {
        QString counts;
        QStringList files;
    };
    ImportResult readImportResult()
    {
        ImportResult result;
        ZavorizDialog *dialog = nullptr;
        [&] {
            ASSERT_TRUE(waitUntil([&] { return (dialog = ZavorizDialog::topmost(&window())) != nullptr; }));
        }();
        if (!dialog)
            return result;
        QWidget *content = dialog->content();
        auto *text = content->findChild<QLabel *>(QStringLiteral("importResultText"));
        auto *show = content->findChild<QAbstractButton *>(QStringLiteral("importResultShowFiles"));
        QWidget *files = content->findChild<QWidget *>(QStringLiteral("importResultFiles"));
        [&] {
            ASSERT_NE(text, nullptr);
            ASSERT_NE(show, nullptr);
            ASSERT_NE(files, nullptr);
        }();
        if (!text || !show || !files)
            return result;
        result.counts = text->text();
        const int closedHeight = dialog->panel()->height();
        click(show);
        // The list shows, and the panel grows to hold it once the content's layout asks for it.
        [&] {
            ASSERT_TRUE(
                waitUntil([&] { return files->isVisible() && dialog->panel()->height() > closedHeight; }));
        }();
        for (QWidget *entry : files->findChildren<QWidget *>(QStringLiteral("importResultFile")))
            result.files << entry->property("fileName").toString() + QStringLiteral(": ") +
                                entry->findChild<QLabel *>(QStringLiteral("importResultReason"))->text();
        return result;
    }
    // Closes the result dialog with its "Close" button.
    void closeImportResult()
    {
        ZavorizDialog *dialog = ZavorizDialog::topmost(&window());
        ASSERT_NE(dialog, nullptr);
        ASSERT_FALSE(dialog->actionButtons().isEmpty());
        EXPECT_EQ(dialog->actionButtons().front()->text(), QStringLiteral("Close"));
        click(dialog->actionButtons().front());
        ASSERT_TRUE(waitUntil([&] { return ZavorizDialog::topmost(&window()) == nullptr; }));
    }

    // The session's "more" button on its card (its month open), then "Open Details" in its menu.
    void openDetailsFromItsMenu(const QString &sessionId)
    {
        SessionExplorerPageSideList *list = explorer()->sideList();
        const int row = rowOf(sessionId);
        ASSERT_GE(row, 0);
        const QRect card = list->listView()->visualRect(list->model().index(row));
        QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {},
                          SessionItemDelegate::moreButtonRect(card).center());
        QMenu *menu = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (menu = openContextMenu(&window())) && menu->isVisible(); }));
        QAction *details = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == QStringLiteral("Open Details"))
                details = action;
        ASSERT_NE(details, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(details).center());
    }
    // The frame of the newest in-app window, or nullptr.
    ZavorizResizableWindow *newestWindow()
    {
        auto &windows = app().registry().get<ZavorizWindowManagerController>();
        return windows.windows().isEmpty() ? nullptr
                                           : navigation().windowLayer()->frameOf(windows.windows().last().id);
    }

    // Imports the afternoon's TCX through the explorer's import button, unless an earlier case of
    // this window did.
    void importTheAfternoonSessionOnce()
    {
        if (explorerLists(afternoonSession))
            return;
        app().fileDialogs().answerNextPick({fixturePath(QStringLiteral("tcx/other_prefix_extensions.tcx"))});
        ASSERT_NO_FATAL_FAILURE(click(explorer()->sideList()->importButton()));
        ASSERT_TRUE(waitUntil([&] { return explorerLists(afternoonSession); }));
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
        // The month opens over 200 ms: its cards have their places once it is open.
        ASSERT_TRUE(waitUntil([&] { return rowOf(afternoonSession) >= 0 && !list->model().isAnimating(); }));
    }
};

class ImportJourney : public ImportJourneyBase {};

TEST_P(ImportJourney, SeveralFilesEndInOneResultAndTheExplorerListsThemAtOnce)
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
    // "Importing", then one result for all the files (a toast per file would replace the one
    // before), with the result dialog.
    ASSERT_TRUE(waitUntil([&] { return toasts.count() == 2; })) << toasts.count() << " notices";
    EXPECT_TRUE(app().fileDialogs().lastPickAllowedSeveral());
    EXPECT_EQ(toasts.at(0).at(0).toString(), QStringLiteral("Importing"));
    EXPECT_EQ(toasts.at(0).at(1).toString(), QStringLiteral("Importing 4 files"));
    EXPECT_EQ(toasts.at(1).at(0).toString(), QStringLiteral("Import finished"));
    // The FIT ride, the afternoon TCX and the morning TCX (a run begun in the ride's second, an
    // activity of its own) are stored, or already, from an earlier case; the broken file is refused.
    const QString counts = toasts.at(1).at(1).toString();
    int kept = 0; // stored now or before
    for (const QString &part : counts.split(QStringLiteral(", ")))
        if (!part.endsWith(QLatin1String("refused")))
            kept += part.section(QLatin1Char(' '), 0, 0).toInt();
    EXPECT_EQ(kept, 3) << counts.toStdString();
    EXPECT_TRUE(counts.endsWith(QStringLiteral(", 1 refused"))) << counts.toStdString();
    ImportResult result;
    ASSERT_NO_FATAL_FAILURE(result = readImportResult());
    EXPECT_EQ(result.counts, counts);
    ASSERT_FALSE(result.files.isEmpty());
    EXPECT_TRUE(result.files.front().startsWith(QStringLiteral("malformed.tcx: The file is damaged")))
        << result.files.front().toStdString();
    ASSERT_NO_FATAL_FAILURE(closeImportResult());

    // The explorer lists the sessions under May 2024 without its refresh button.
    ASSERT_TRUE(waitUntil([&] { return explorerLists(morningSession) && explorerLists(afternoonSession); }));
    EXPECT_TRUE(waitUntil([&] {
        const SessionMonths &months = list->model().shownMonths();
        return list->messageText().isEmpty() && !months.empty() &&
               months.front().key == QStringLiteral("2024-05") && months.front().sessions.size() == 3;
    })) << list->messageText().toStdString();
    ASSERT_NO_FATAL_FAILURE(openMay());
    screenshot(QStringLiteral("import"));
}

TEST_P(ImportJourney, ATagAddedInTheDetailsViewShowsOnTheSessionsCard)
{
    ASSERT_NO_FATAL_FAILURE(showPage(SessionExplorerPageIndex));
    ASSERT_NO_FATAL_FAILURE(importTheAfternoonSessionOnce());
    ASSERT_NO_FATAL_FAILURE(openMay());
    SessionExplorerPageSideList *list = explorer()->sideList();
    ASSERT_NO_FATAL_FAILURE(openDetailsFromItsMenu(afternoonSession));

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

// The athlete shows another line on a session's chart, closes the details window with its close
// button and opens the details again: the chart still shows the lines chosen, because the page
// of that session keeps its choices while the app runs (the second size starts from the first
// size's choice and adds one more line).
TEST_P(ImportJourney, TheChartOfDetailsOpenedAgainShowsTheLinesChosenBefore)
{
    ASSERT_NO_FATAL_FAILURE(showPage(SessionExplorerPageIndex));
    ASSERT_NO_FATAL_FAILURE(importTheAfternoonSessionOnce());
    ASSERT_NO_FATAL_FAILURE(openMay());
    // The chart of the newest details window, once its chips stand (after the default choice).
    auto chart = [&]() -> TrainingMultiValueGraph * {
        ZavorizResizableWindow *frame = newestWindow();
        return frame ? frame->findChild<TrainingMultiValueGraph *>() : nullptr;
    };
    // The shown chip (the chips are made anew at each change).
    auto chip = [&](const QString &variable) -> ZavorizChipWithDropdown * {
        TrainingMultiValueGraph *graph = chart();
        return graph ? firstShown<ZavorizChipWithDropdown>(graph, QStringLiteral("chip_") + variable)
                     : nullptr;
    };
    auto visible = [](const TrainingSessionDetailsController &c) {
        QStringList shown;
        for (const QString &variable : c.availableVariables())
            if (!c.hiddenVariables().contains(variable))
                shown << variable;
        return shown;
    };
    auto drawn = [&] {
        QStringList names;
        TrainingMultiValueGraph *graph = chart();
        // The one chart of every shown line, under the session's id.
        ChartView *main = graph ? graph->chart(afternoonSession) : nullptr;
        if (main)
            for (const ChartSeries &series : main->spec().series)
                names << series.name;
        return names;
    };
    ASSERT_NO_FATAL_FAILURE(openDetailsFromItsMenu(afternoonSession));
    auto *details = app().registry().find<TrainingSessionDetailsController>(afternoonSession);
    ASSERT_TRUE(waitUntil([&] {
        details = app().registry().find<TrainingSessionDetailsController>(afternoonSession);
        // The chart draws the controller's choice, which hides some line: at the first opening
        // that is the default choice, made after the chart's first frame.
        return details && !details->isLoadingAthleteSettings() && chart() &&
               !details->hiddenVariables().isEmpty() && drawn() == visible(*details);
    })) << drawn().join(',').toStdString()
        << " of "
        << (details ? details->availableVariables().join(',').toStdString() : std::string("no controller"));
    // A line the chart did not show at first, shown with its chip.
    QString added;
    for (const QString &variable : details->availableVariables())
        if (details->hiddenVariables().contains(variable) && added.isEmpty())
            added = variable;
    ASSERT_FALSE(added.isEmpty()) << details->availableVariables().join(',').toStdString();
    ASSERT_FALSE(drawn().contains(added));
    ASSERT_TRUE(waitUntil([&] { return chip(added) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(click(chip(added)->checkbox()));
    ASSERT_TRUE(waitUntil([&] { return drawn().contains(added); })) << drawn().join(',').toStdString();
    const QStringList chosen = drawn();

    ASSERT_NE(newestWindow(), nullptr);
    ASSERT_NO_FATAL_FAILURE(click(newestWindow()->closeButton()));
    auto &windows = app().registry().get<ZavorizWindowManagerController>();
    ASSERT_TRUE(waitUntil([&] { return windows.windows().isEmpty(); }));

    ASSERT_NO_FATAL_FAILURE(openDetailsFromItsMenu(afternoonSession));
    // The new chart has drawn and made its default choice (it runs after its first frame).
    ASSERT_TRUE(waitUntil([&] { return chip(added) && !drawn().isEmpty(); }));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(drawn(), chosen);
    EXPECT_TRUE(waitUntil([&] { return chip(added) && chip(added)->checkbox()->state(); }));
    screenshot(QStringLiteral("details_opened_again"));
}

JOURNEY_AT_BOTH_SIZES(ImportJourney);

// A folder of what a watch and its app leave, all picked in the import's file dialog: a run of
// 2010 whose records carry compressed timestamps, a ride the battery cut short inside its last
// record (its checksum no longer matching), a run with a copy of its file and its TCX export,
// a workout and a settings file, a FIT file with an undecodable record and an unfinished TCX
// file. The import ends in one result: the counts, and behind "Show <n> files with notes" each file that has
// something to say with its reason. The files are this size's own (their dates differ), so
// each size imports them new.
class ImportFolderJourney : public ImportJourneyBase {
protected:
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(bytes);
    }
    void write(const QString &name, const std::vector<uint8_t> &bytes)
    {
        write(name, QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
    }
    QTemporaryDir m_folder;
};

TEST_P(ImportFolderJourney, AFolderOfMixedFilesEndsInOneResultThatSaysWhatBecameOfEach)
{
    constexpr int64_t day = 86400000;
    const int days = GetParam().width() / 100; // 10 or 14: each size's files their own dates
    // The run of 2010, its full timestamps only in a message of the watch's own.
    const uint32_t oldStart = fitwrite::kForerunnerStart + uint32_t(days) * 86400;
    ASSERT_NO_FATAL_FAILURE(write(
        QStringLiteral("forerunner_2010.fit"),
        fitwrite::compressedTimestampRun(1800, oldStart, nullptr, fitwrite::FullTimestamps::UnknownMessage)));
    // The ride, cut inside its last record (the activity message, 11 bytes) after 6 bytes.
    const int64_t rideStart = fitwrite::kStartMs - days * day;
    fitwrite::RideParams ride{.seconds = 1800, .lapSeconds = 600, .startMs = rideStart};
    ride.file.timeCreated = rideStart;
    ASSERT_NO_FATAL_FAILURE(write(QStringLiteral("flat_battery.fit"),
                                  fitwrite::cutInsideLastRecord(fitwrite::powerRide(ride), 11, 6)));
    // The run, its copy and its TCX export (the watch created the file 3 s after the start).
    const int64_t runStart = fitwrite::kStartMs - days * day + 6 * 3600000;
    fitwrite::FileIdParams runFile;
    runFile.timeCreated = runStart + 3000;
    const std::vector<uint8_t> run = fitwrite::runActivity(1800, 600, true, false, runFile, runStart);
    ASSERT_NO_FATAL_FAILURE(write(QStringLiteral("morning_run.fit"), run));
    ASSERT_NO_FATAL_FAILURE(write(QStringLiteral("morning_run (1).fit"), run));
    ASSERT_NO_FATAL_FAILURE(
        write(QStringLiteral("morning_run.tcx"), tcxwrite::heartRateRun(runStart, 1800, 600)));
    ASSERT_NO_FATAL_FAILURE(
        write(QStringLiteral("WorkoutRepeatSteps.fit"), fitwrite::encode({fitwrite::fileId({.type = 5})})));
    ASSERT_NO_FATAL_FAILURE(
        write(QStringLiteral("Settings.fit"), fitwrite::encode({fitwrite::fileId({.type = 2})})));
    std::vector<uint8_t> broken = fitwrite::runActivity(60, 60);
    broken[broken[0]] = 0x0F; // its first record: data of a local id never defined
    fitwrite::rewriteCrc(broken);
    ASSERT_NO_FATAL_FAILURE(write(QStringLiteral("broken.fit"), broken));
    ASSERT_NO_FATAL_FAILURE(
        write(QStringLiteral("unfinished.tcx"), tcxwrite::heartRateRun(runStart, 60, 60).left(300)));

    // Every file of the folder, as the dialog gives them when all are selected.
    QStringList files;
    const QDir folder(m_folder.path());
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name))
        files << folder.filePath(name);
    ASSERT_EQ(files.size(), 9);

    ASSERT_NO_FATAL_FAILURE(showPage(SessionExplorerPageIndex));
    app().fileDialogs().answerNextPick(files);
    QSignalSpy toasts(&toaster(), &ZavorizToaster::toastShown);
    ASSERT_NO_FATAL_FAILURE(click(explorer()->sideList()->importButton()));
    ASSERT_TRUE(waitUntil([&] { return toasts.count() == 2; })) << toasts.count() << " notices";
    EXPECT_EQ(toasts.at(1).at(0).toString(), QStringLiteral("Import finished"));
    const QString counts = QStringLiteral("3 stored, 2 already stored, 2 skipped, 2 refused");
    EXPECT_EQ(toasts.at(1).at(1).toString(), counts);

    ImportResult result;
    ASSERT_NO_FATAL_FAILURE(result = readImportResult());
    EXPECT_EQ(result.counts, counts);
    ASSERT_EQ(result.files.size(), 7) << result.files.join(QLatin1Char('\n')).toStdString();
    const QStringList expected{
        QStringLiteral("broken.fit: The file is damaged (its records cannot be read)"),
        QStringLiteral("unfinished.tcx: The file is damaged (it is not well-formed XML)"),
        QStringLiteral("Settings.fit: This is a settings file, not a recorded activity"),
        QStringLiteral("WorkoutRepeatSteps.fit: This is a workout file, not a recorded activity"),
        QStringLiteral(
            "morning_run.fit: This is the same activity as morning_run (1).fit, earlier in this import; "
            "nothing was changed"),
        QStringLiteral(
            "morning_run.tcx: morning_run (1).fit, earlier in this import, holds this activity with as "
            "much data; its copy was kept")};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(result.files[i], expected[i]);
    EXPECT_TRUE(result.files[6].startsWith(
        QStringLiteral("flat_battery.fit: Recovered: the file is cut short; the ")))
        << result.files[6].toStdString();
    screenshot(QStringLiteral("import_folder_result"));
    ASSERT_NO_FATAL_FAILURE(closeImportResult());

    // The explorer lists the run of 2010 on its own date, the cut ride and the run once each.
    auto startsOn = [&](const QDate &date) {
        int found = 0;
        for (const TrainingSessionSearchResult &s : explorer()->state().sessions())
            if (s.startTime && s.startTime->toUTC().date() == date)
                ++found;
        return found;
    };
    const QDate oldDate = QDateTime::fromSecsSinceEpoch(fit::kFitEpochSeconds + oldStart, Qt::UTC).date();
    const QDate recentDate = QDateTime::fromMSecsSinceEpoch(rideStart, Qt::UTC).date();
    EXPECT_TRUE(waitUntil([&] { return startsOn(oldDate) == 1 && startsOn(recentDate) == 2; }))
        << startsOn(oldDate) << " sessions on " << oldDate.toString(Qt::ISODate).toStdString() << ", "
        << startsOn(recentDate) << " on " << recentDate.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(startsOn(QDate(1970, 1, 1)), 0);
}

JOURNEY_AT_BOTH_SIZES(ImportFolderJourney);

// Quitting and opening the app again over the same home keeps the imported sessions and their
// tags, and the explorer of the new window lists them.
class RestartJourney : public ImportJourneyBase {};

TEST_P(RestartJourney, ImportedSessionsAndTheirTagsAreThereAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(showPage(SessionExplorerPageIndex));
    ASSERT_NO_FATAL_FAILURE(importTheAfternoonSessionOnce());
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
    EXPECT_TRUE(waitUntil([&] {
        return explorer()->state().sessions().size() == sessionsBefore && !explorer()->state().isLoading();
    }));
    QStringList tagsAfter;
    for (const TrainingSessionSearchResult &s : explorer()->state().sessions())
        for (const TrainingSessionSearchTag &entry : s.tags)
            tagsAfter << s.id + QLatin1Char(':') + entry.name();
    EXPECT_EQ(tagsAfter, tagsBefore);
    ASSERT_NO_FATAL_FAILURE(openMay());
    screenshot(QStringLiteral("after_restart"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, RestartJourney, ::testing::Values(QSize(1000, 800)),
                         ::zavoriz::testing::journeySizeName);

} // namespace
} // namespace zavoriz::testing
