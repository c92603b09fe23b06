/*
 * Drives the session explorer's widgets as a user would: the side list with its filter, month
 * headers, cards and context menu, the workbench with its tabs, map and comparison chart, and the
 * page that holds them. The views share one SessionExplorerState or graph provider with the test,
 * which changes it and then looks at what the widgets show. Much of that arrives later through the
 * event loop, so the tests wait for a condition before they compare. Several run once per theme
 * and save a picture. The last tests check the hover scale and the glyph chosen for a type of
 * session.
 */
#include "training/session_explorer/views/session_explorer_page.h"

#include "common_components/theme/views/application_theme.h"
#include "common_components/graph/chart/views/chart_view.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "core/abstract_custom_script_repository.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "common_components/views/zavoriz_text_field.h"
#include "fakes/fake_tile_server.h"
#include "common_components/date_format_source.h"
#include "settings/settings_repository.h"
#include "support/test_support.h"
#include "support/theme_screenshots.h"
#include "tags/tags_test_support.h"
#include "training/components/graph/training_multi_session_graph_provider.h"
#include "training/components/graph/views/training_multi_session_graph.h"
#include "training/components/map/views/multi_session_map.h"
#include "training/components/map/views/tile_map_widget.h"
#include "training/session_explorer/session_explorer_list_model.h"
#include "training/session_explorer/session_explorer_state.h"
#include "training/session_explorer/views/session_explorer_side_list.h"
#include "training/session_explorer/views/session_explorer_tab.h"
#include "training/session_explorer/views/session_explorer_workbench_widget.h"
#include "training/session_explorer/views/session_item_delegate.h"
#include "common_components/material_icons.h"
#include "training/fit/import/fit_parser.h"
#include "training/tcx/tcx_parser.h"

#include "explorer_fixtures.h"
#include "fixed_scripts.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSet>
#include <QSignalSpy>
#include <QVariantAnimation>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

using namespace zavoriz;
using namespace zavoriz::testing_explorer;
using zavoriz::testing::eventually;
using zavoriz::testing::FakeTileServer;
using zavoriz::testing::finishes;
using zavoriz::testing::saveScreenshot;

namespace {

// The 900 sessions in yearsDb are stored once and shared by the suite's tests, since filling them
// anew for each would be slow. Tests that need other data, such as four months or ten thousand
// sessions, open a database of their own.
class ExplorerViews : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        home = new zavoriz::testing::TemporaryHome;
        server = new FakeTileServer;
        years = new QTemporaryDir;
        yearsDb = new ZavorizDatabase(years->path());
        fillYears(*yearsDb, 900, 240);
    }
    static void TearDownTestSuite()
    {
        // The pages' last reads end before the database and the folders go.
        zavoriz::testing::settleBackgroundWork();
        // Deleted in reverse order of creation, so the database closes before its folder is
        // removed.
        delete yearsDb;
        delete years;
        delete server;
        delete home;
        qunsetenv("ZAVORIZ_MAP_TILE_URL");
    }
    // Points the map at the fake tile server before a test builds its widgets, so that tiles come
    // from this process.
    void SetUp() override { qputenv("ZAVORIZ_MAP_TILE_URL", server->urlTemplate().toUtf8()); }
    // The theme belongs to the whole application. A test that stops at a failed ASSERT in its dark
    // pass would otherwise leave the dark theme to the next one.
    void TearDown() override { applyApplicationTheme(false); }

    static inline zavoriz::testing::TemporaryHome *home = nullptr;
    static inline FakeTileServer *server = nullptr;
    static inline QTemporaryDir *years = nullptr;
    static inline ZavorizDatabase *yearsDb = nullptr; // filled once for the suite
};

// The model's rows are month headers and the cards of expanded months, so a session in a closed
// month gives -1. The kind is tested first because sessionAt applies to session rows. Opening or
// closing a month moves the rows, so a result holds only until then.
int rowOfSession(const SessionExplorerListModel &model, const QString &id)
{
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.kindAt(r) == SessionExplorerListModel::RowKind::Session && model.sessionAt(r).id == id)
            return r;
    return -1;
}

} // namespace

TEST_F(ExplorerViews, SideListOverYearsOfSessionsLightAndDark)
{
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        SessionExplorerState state(*yearsDb);
        SessionExplorerPageSideList list(state);
        list.resize(280, 760);
        list.show();
        ASSERT_TRUE(finishes(state.loadTrainingSessions()));
        ASSERT_GT(state.sortedMonthKeys().size(), 40);
        EXPECT_EQ(list.model().data(list.model().index(0), Qt::DisplayRole).toString(),
                  QStringLiteral("2025 June"));
        // Opens the first and the third month, which leaves a closed one between them in the
        // picture.
        state.toggleMonth(state.sortedMonthKeys()[0]);
        state.toggleMonth(state.sortedMonthKeys()[2]);
        // Row 0 is the header of the newest month and row 1 its first card, so row 2 is the second
        // card of that month.
        ASSERT_TRUE(finishes(state.addToWorkbenchById(list.model().sessionAt(2).id)));
        EXPECT_FALSE(eventually([] { return false; }, 400)); // waits while the frame fades in
        saveScreenshot(list, dark ? "session_explorer_side_list_dark" : "session_explorer_side_list_light");
    }
}

TEST_F(ExplorerViews, TypingFiltersOnceAfterTheLastKeyAndOpensTheFirstMonth)
{
    SessionExplorerState state(*yearsDb);
    SessionExplorerPageSideList list(state);
    list.resize(280, 760);
    list.show();
    ASSERT_TRUE(finishes(state.loadTrainingSessions()));
    // Made after the load, so it counts only the resets that the typing causes.
    QSignalSpy resets(&list.model(), &QAbstractItemModel::modelReset);
    QTest::keyClicks(list.filterField()->lineEdit(), QStringLiteral("RUN"));
    // Three keys have been typed and the model still has no filter: it is set after a pause in the
    // typing, not with each key.
    EXPECT_TRUE(list.model().filterText().isEmpty());
    ASSERT_TRUE(eventually([&] { return !list.model().filterText().isEmpty(); }, 10000));
    EXPECT_EQ(list.model().filterText(), QStringLiteral("RUN"));
    // One filter and one opening of the first month.
    EXPECT_EQ(resets.count(), 2);
    const QString first = list.model().shownMonths().front().key;
    EXPECT_TRUE(state.isMonthExpanded(first));
    for (int r = 0; r < list.model().rowCount(); ++r) {
        if (list.model().kindAt(r) != SessionExplorerListModel::RowKind::Session)
            continue;
        const TrainingSessionSearchResult &s = list.model().sessionAt(r);
        bool tagged = false;
        for (const TrainingSessionSearchTag &tag : s.tags)
            tagged = tagged || tag.name() == QLatin1String("Run Club");
        // The text may match the type or the tag name "Run Club", so a ride with that tag is a
        // right answer too.
        EXPECT_TRUE(s.type == QLatin1String("running") || tagged) << s.type.toStdString();
    }
    state.toggleMonth(first); // closed by the user: stays closed for this query
    list.filterField()->lineEdit()->setText(QStringLiteral("run"));
    ASSERT_TRUE(eventually([&] { return list.model().filterText() == QLatin1String("run"); }, 10000));
    zavoriz::testing::saveScreenshotInBothThemes(list, QStringLiteral("session_explorer_filtered"));
    // No session matches this text, so the list shows a message in place of months.
    list.filterField()->lineEdit()->setText(QStringLiteral("zumba"));
    ASSERT_TRUE(eventually(
        [&] { return list.messageText() == QLatin1String("No sessions match your search"); }, 10000));
}

// The import button stands before the refresh button once the page gives it the import.
TEST_F(ExplorerViews, TheImportButtonShowsWithAnImportActionAndRunsIt)
{
    SessionExplorerState state(*yearsDb);
    SessionExplorerPageSideList list(state);
    list.resize(280, 760);
    list.show();
    ASSERT_NE(list.importButton(), nullptr);
    // The button exists from the start but stays hidden until there is something for it to run.
    EXPECT_FALSE(list.importButton()->isVisible());
    int imports = 0;
    list.setImportAction([&] { ++imports; });
    ASSERT_TRUE(list.importButton()->isVisible());
    QTest::mouseClick(list.importButton(), Qt::LeftButton);
    EXPECT_EQ(imports, 1);
}

TEST_F(ExplorerViews, TenThousandExpandedSessionsMakeNoWidgets)
{
    QTemporaryDir dir;
    ZavorizDatabase db(dir.path());
    fillYears(db, 10000);
    SessionExplorerState state(db);
    SessionExplorerPageSideList list(state);
    list.resize(280, 760);
    list.show();
    ASSERT_TRUE(finishes(state.loadTrainingSessions()));
    // No month is open yet while several are shown, so the counts differ and the press opens them
    // all.
    list.model().toggleExpandAll();
    // One row for each session and one header for each month.
    EXPECT_EQ(list.model().rowCount(), 10000 + int(state.sortedMonthKeys().size()));
    QCoreApplication::processEvents();
    // The cards are painted and not built as widgets, so the number of child widgets must stay
    // small however many rows there are. Ten leaves room for what the view itself needs.
    EXPECT_LE(list.listView()->viewport()->findChildren<QWidget *>().size(), 10);
    // The number of open months now equals the number shown, so the second press closes them.
    list.model().toggleExpandAll();
    EXPECT_TRUE(state.expandedMonths().isEmpty());
}

// Four months: two of rowing, two of running sessions.
static void fillFourMonths(ZavorizDatabase &db)
{
    std::vector<TrainingSession> sessions;
    const char *types[] = {"rowing", "rowing", "running", "running"};
    // Month m is March plus m, with sessions on the 2nd, 7th and 12th. March and April 2025 hold
    // the rowing, May and June the running, and an id such as "m2s1" is the second session of May.
    for (int m = 0; m < 4; ++m)
        for (int i = 0; i < 3; ++i)
            sessions.push_back(explorerSession(QStringLiteral("m%1s%2").arg(m).arg(i),
                                               QString::fromLatin1(types[m]), QStringLiteral("garmin"),
                                               at(2025, 3 + m, 2 + 5 * i, 7, 0), 1800, 5000, 140));
    saveAll(db, std::move(sessions));
}

// "Expand/Collapse All" compares the number of expanded months with the number shown: equal
// counts close every month, whichever months they are; otherwise exactly the shown ones open.
TEST_F(ExplorerViews, ExpandOrCollapseAllComparesTheCounts)
{
    QTemporaryDir dir;
    ZavorizDatabase db(dir.path());
    fillFourMonths(db);
    SessionExplorerState state(db);
    SessionExplorerListModel model(state);
    ASSERT_TRUE(finishes(state.loadTrainingSessions()));
    const QStringList months = state.sortedMonthKeys(); // newest first: running, running, rowing, rowing
    ASSERT_EQ(months.size(), 4);
    // Sorted, because the comparison is about which months are open and not about the order in
    // which they were opened.
    const auto expanded = [&] {
        QStringList keys = state.expandedMonths();
        keys.sort();
        return keys;
    };
    struct Case {
        const char *name;
        QString filter;
        QStringList open;     // expanded before the press
        QStringList expected; // expanded after it
    };
    QStringList all = months;
    all.sort();
    // The two oldest months, April and March, are the ones that the filter "rowing" leaves on
    // screen.
    QStringList rowing{months[2], months[3]};
    rowing.sort();
    // In the fourth case two months are shown and two are open, so the counts match and all close,
    // although the open ones are not the shown ones. In the last case three are open against two
    // shown, so the counts differ and exactly the two shown end up open.
    const std::vector<Case> cases{
        {"two of four open: all open", {}, {months[0], months[1]}, all},
        {"all open: all close", {}, months, {}},
        {"none open: all open", {}, {}, all},
        {"two shown, two others open: all close", QStringLiteral("rowing"), {months[0], months[1]}, {}},
        {"two shown, one of them open: the shown open", QStringLiteral("rowing"), {months[2]}, rowing},
        {"two shown, three open: the shown open",
         QStringLiteral("rowing"),
         {months[0], months[1], months[2]},
         rowing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The filter is set first and the open months after it, so each case starts from its own
        // list whatever the case before left in the shared state.
        model.setFilterText(c.filter);
        state.setExpandedMonths(c.open);
        model.toggleExpandAll();
        EXPECT_EQ(expanded(), c.expected);
    }
}

// A month opens over 200 ms: its cards are in the list at once, the body shows from its top edge
// as it grows and the header's chevron turns; closing keeps the cards until the body has gone.
TEST_F(ExplorerViews, AMonthOpensAndClosesOverTwoHundredMilliseconds)
{
    QTemporaryDir dir;
    ZavorizDatabase db(dir.path());
    fillFourMonths(db);
    SessionExplorerState state(db);
    SessionExplorerPageSideList list(state);
    // The animations read their time from this variable, so the test decides how far they have got
    // and does not depend on the speed of the machine.
    qint64 now = 1000;
    list.model().setAnimationClock([&now] { return now; });
    list.resize(280, 760);
    list.show();
    ASSERT_TRUE(finishes(state.loadTrainingSessions()));
    auto *delegate = qobject_cast<SessionItemDelegate *>(list.listView()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    SessionExplorerListModel &model = list.model();
    const QString month = state.sortedMonthKeys()[0];
    // Row 0 is the header of the month under test, and its cards follow until the next header.
    // Heights come from the view's layout, so they show how much of each card is in view.
    const auto heights = [&] {
        std::vector<int> h;
        for (int r = 1; r < model.rowCount() && model.kindAt(r) == SessionExplorerListModel::RowKind::Session;
             ++r)
            h.push_back(list.listView()->visualRect(model.index(r)).height());
        return h;
    };
    const auto paint = [&] {
        // The layout is done anew first, so the heights belong to the present value of now; the
        // repaint then draws that state at once instead of with a later event.
        list.listView()->doItemsLayout();
        list.listView()->viewport()->repaint();
    };
    paint();
    EXPECT_EQ(delegate->chevronTurn(month), 0.0);
    QSignalSpy finished(&model, &SessionExplorerListModel::animationsFinished);

    state.toggleMonth(month);
    // Four month headers and the three cards of the opened month. The rows are there at once, with
    // a height of zero at the start.
    ASSERT_EQ(model.rowCount(), 4 + 3);
    paint();
    EXPECT_EQ(heights(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(delegate->chevronTurn(month), 0.0);
    // 100 of 200 ms. The body grows from its top edge, so the first card is already in view while
    // the third has not been reached.
    now += 100; // half way: the first cards show, the last not yet
    paint();
    std::vector<int> half = heights();
    EXPECT_GT(half[0], 0);
    EXPECT_EQ(half[2], 0);
    EXPECT_GT(delegate->chevronTurn(month), 0.0);
    EXPECT_LT(delegate->chevronTurn(month), 1.0);
    // After 100 ms the colours are two thirds of the way through their 150 ms, while the chevron
    // is half way through its 200.
    EXPECT_GT(delegate->headerHighlight(month), 0.5); // colours take 150 ms
    EXPECT_LT(delegate->headerHighlight(month), 1.0);
    // 250 ms have now passed on the test's clock, beyond the 200 of the animation. The signal
    // still comes through the event loop, so it has to be waited for.
    now += 150;
    ASSERT_TRUE(finished.wait(5000));
    paint();
    const std::vector<int> open = heights();
    for (int h : open)
        EXPECT_GT(h, 40);
    EXPECT_DOUBLE_EQ(delegate->chevronTurn(month), 1.0);
    EXPECT_DOUBLE_EQ(delegate->headerHighlight(month), 1.0);

    // Empties the spy, so that it holds nothing of the opening when the closing begins.
    finished.clear();
    state.toggleMonth(month);
    EXPECT_EQ(model.rowCount(), 4 + 3); // the cards stay while the body shrinks
    paint();
    // At the first moment of closing the cards still have their full heights; they shrink from
    // there.
    EXPECT_EQ(heights(), open);
    now += 100;
    paint();
    half = heights();
    EXPECT_GT(half[0], 0);
    EXPECT_EQ(half[2], 0);
    now += 150;
    ASSERT_TRUE(finished.wait(5000));
    // Only when the animation has ended do the three card rows leave the model, which leaves the
    // four headers.
    EXPECT_EQ(model.rowCount(), 4);
    paint();
    EXPECT_DOUBLE_EQ(delegate->chevronTurn(month), 0.0);
}

TEST_F(ExplorerViews, AClickTogglesWorkbenchMembershipWithTheSameColour)
{
    SessionExplorerState state(*yearsDb);
    SessionExplorerPageSideList list(state);
    list.resize(280, 760);
    list.show();
    ASSERT_TRUE(finishes(state.loadTrainingSessions()));
    state.toggleMonth(state.sortedMonthKeys()[0]);
    // The month's cards take their place once it has opened.
    ASSERT_TRUE(eventually([&] { return !list.model().isAnimating(); }));
    // Row 0 is the month's header, so this is its first card.
    const int row = 1;
    const QString id = list.model().sessionAt(row).id;
    // The card's place is measured once and the same point is clicked three times, so the clicks
    // must not move the row.
    const QRect rect = list.listView()->visualRect(list.model().index(row));
    QTest::mouseClick(list.listView()->viewport(), Qt::LeftButton, {}, rect.center() + QPoint(-60, 10));
    ASSERT_TRUE(eventually([&] { return state.isInWorkbench(id); }));
    const QColor colour = state.workbenchColor(id);
    QTest::mouseClick(list.listView()->viewport(), Qt::LeftButton, {}, rect.center() + QPoint(-60, 10));
    // Removal takes effect within the click, so nothing is waited for. Adding reads the session
    // from the database first, which is why the other two clicks are followed by a wait.
    EXPECT_FALSE(state.isInWorkbench(id));
    QTest::mouseClick(list.listView()->viewport(), Qt::LeftButton, {}, rect.center() + QPoint(-60, 10));
    ASSERT_TRUE(eventually([&] { return state.isInWorkbench(id); }));
    EXPECT_EQ(state.workbenchColor(id), colour);
}

TEST_F(ExplorerViews, ContextMenuOffersTagActions)
{
    SessionExplorerState state(*yearsDb);
    SessionExplorerPageSideList list(state);
    list.resize(280, 760);
    list.show();
    ASSERT_TRUE(finishes(state.loadTrainingSessions()));
    state.toggleMonth(state.sortedMonthKeys()[0]);
    // The session has a row only because its month, the newest, has just been opened.
    const int row = rowOfSession(list.model(), QStringLiteral("s00000")); // tagged "Run Club"
    ASSERT_GE(row, 0);
    QStringList labels;
    for (const ZavorizMenuItem &item :
         list.sessionMenuItems(list.model().sessionAt(row), QStringLiteral("2025-06")))
        labels << item.label;
    EXPECT_EQ(labels,
              (QStringList{"Open Details", "Add Multiple", "Add to Workbench", "Add tag", "Remove tag"}));
    // The entries are used by position below: index 1 is "Add Multiple", whose sub-entries offer
    // the tag's sessions from all months and then those of the given month.
    const auto items = list.sessionMenuItems(list.model().sessionAt(row), QStringLiteral("2025-06"));
    EXPECT_EQ(items[1].subItems[0].label, QStringLiteral("Add all Run Club"));
    EXPECT_EQ(items[1].subItems[1].label, QStringLiteral("Add all for month Run Club"));
    items[1].subItems[0].action();
    // The size to reach is taken from the state's own tag lookup, so the test does not depend on
    // how many sessions carry the tag.
    ASSERT_TRUE(eventually(
        [&] { return state.workbenchSessions().size() == state.getSessionsWithTag("run_club").size(); },
        10000));

    const QRect rect = list.listView()->visualRect(list.model().index(row));
    // The menu shows once the kinds of tag are read.
    list.openSessionMenu(row, rect.center(), false);
    QMenu *menu = nullptr;
    // The lambda both looks for the menu and keeps the pointer for the lines below.
    ASSERT_TRUE(eventually([&] { return (menu = openContextMenu(&list)) != nullptr; }, 10000));
    zavoriz::testing::saveScreenshotInBothThemes(*menu, QStringLiteral("session_explorer_context_menu"));
    menu->close();
}

// A card shows every tag of its session: the chips wrap onto as many lines as they need and the
// card grows with them, so none is lost at the card's edge.
TEST_F(ExplorerViews, ACardWrapsItsTagChipsOntoAsManyLinesAsTheyNeed)
{
    SessionExplorerState state(*yearsDb);
    SessionExplorerPageSideList list(state);
    list.resize(280, 760);
    list.show();
    ASSERT_TRUE(finishes(state.loadTrainingSessions()));
    state.toggleMonth(state.sortedMonthKeys()[0]);
    ASSERT_TRUE(eventually([&] { return !list.model().isAnimating(); }));
    // Looks the row up again at each call, since a row number can change between calls, and gives
    // -1 while the session has no row, which fails the comparisons that follow.
    const auto heightOf = [&](const QString &id) {
        const int row = rowOfSession(list.model(), id);
        return row < 0 ? -1 : list.listView()->visualRect(list.model().index(row)).height();
    };
    const QString id = QStringLiteral("s00000"); // tagged "Run Club": one line of chips
    const int oneLine = heightOf(id);
    ASSERT_GT(oneLine, 0);
    // Each tag needs an id of its own: adding an id that the session already has changes nothing.
    // With "Run Club" this makes seven chips.
    for (int i = 0; i < 6; ++i)
        state.addTagToSession(id,
                              TrainingSessionSearchTag(QStringLiteral("wide%1").arg(i),
                                                       QStringLiteral("Long tag name %1").arg(i),
                                                       QStringLiteral("wide"), QStringLiteral("0xFF3366CC")));
    // Seven chips of which at most three share a line of the 280-wide list: three lines at least.
    ASSERT_TRUE(eventually([&] { return heightOf(id) >= oneLine + 2 * (18 + 4); }))
        << heightOf(id) << " against " << oneLine;
    saveScreenshot(list, "session_explorer_card_with_many_tags");
}

// Each kind of tag offered and each tag to remove carries a square of its colour; a tag of the
// session without a colour shows black.
TEST_F(ExplorerViews, ContextMenuTagEntriesShowTheirColours)
{
    SessionExplorerState state(*yearsDb);
    SessionExplorerPageSideList list(state);
    list.resize(280, 760);
    list.show();
    ASSERT_TRUE(finishes(state.loadTrainingSessions()));
    state.toggleMonth(state.sortedMonthKeys()[0]);
    const int row = rowOfSession(list.model(), QStringLiteral("s00000")); // tagged "Run Club"
    ASSERT_GE(row, 0);
    // Opening the menu makes the list read the kinds of tag. After that, sessionMenuItems can
    // offer them under "Add tag", so the menu is opened and closed here for its effect on the
    // list.
    list.openSessionMenu(row, list.listView()->visualRect(list.model().index(row)).center(), false);
    QMenu *menu = nullptr;
    ASSERT_TRUE(eventually([&] { return (menu = openContextMenu(&list)) != nullptr; }, 10000));
    menu->close();

    // A copy, so the extra tag without a colour goes into the menu built from it and not into the
    // state.
    TrainingSessionSearchResult session = list.model().sessionAt(row);
    session.tags.push_back(TrainingSessionSearchTag(QStringLiteral("bare"), QStringLiteral("Bare"),
                                                    QStringLiteral("bare"), QString()));
    const auto items = list.sessionMenuItems(session, std::nullopt);
    ASSERT_EQ(items[3].label, QStringLiteral("Add tag"));
    std::map<QString, QColor> offered;
    // The first sub-entry of "Add tag" is not one of the kinds of tag, so the check starts after
    // it.
    for (const ZavorizMenuItem &entry : items[3].subItems.mid(1)) {
        EXPECT_EQ(entry.icon, materialIcon("stop")) << entry.label.toStdString();
        offered[entry.label] = entry.iconColor;
    }
    // The stored text "0xFF22AA44" is read with the alpha value first, as fromRgba takes it:
    // opaque, then red 22, green AA and blue 44.
    EXPECT_EQ(offered[QStringLiteral("Run Club")], QColor::fromRgba(0xFF22AA44));
    EXPECT_EQ(offered[QStringLiteral("Intervals")], QColor::fromRgba(0xFFE53935));

    ASSERT_EQ(items[4].label, QStringLiteral("Remove tag"));
    // The session's own "Run Club" and the tag added to the copy above.
    ASSERT_EQ(items[4].subItems.size(), 2);
    EXPECT_EQ(items[4].subItems[0].label, QStringLiteral("Run Club"));
    EXPECT_EQ(items[4].subItems[0].icon, materialIcon("stop"));
    EXPECT_EQ(items[4].subItems[0].iconColor, QColor::fromRgba(0xFF22AA44));
    EXPECT_EQ(items[4].subItems[1].iconColor, QColor::fromRgba(0xFF000000));
}

TEST_F(ExplorerViews, WorkbenchComparesTwoSessionsOnTheMapAndChart)
{
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        SessionExplorerState state(*yearsDb);
        SessionExplorerWorkbenchWidget workbench(state);
        workbench.resize(1000, 820);
        workbench.show();
        // With an empty workbench there is nothing to clear, so the button stays away until the
        // first session arrives.
        EXPECT_FALSE(workbench.clearButton()->isVisible());
        ASSERT_TRUE(finishes(state.addMultipleToWorkbench({"s00000", "s00004"})));
        ASSERT_EQ(workbench.tabs().size(), 2u);
        // The tab writes the type with a capital and adds the time of day to the date.
        EXPECT_EQ(workbench.tabs()[0]->text(), QStringLiteral("Running - 2025-06-28 07:15"));
        EXPECT_TRUE(workbench.clearButton()->isVisible());
        ASSERT_TRUE(eventually([&] { return workbench.graphProvider().chartSeries().size() == 2; }, 10000));
        workbench.setHoveredSession(QStringLiteral("s00004"));
        // The session hovered is the second one added, so both the chart's series and the map's
        // emphasis are expected at index 1. The chart shows it with a wider line.
        EXPECT_EQ(workbench.graphProvider().chartSeries()[1].lineWidth, 4.5);
        EXPECT_EQ(workbench.map()->emphasis().externallyHovered, std::optional<size_t>(1));
        workbench.setHoveredSession(std::nullopt);
        ASSERT_TRUE(
            eventually([&] { return !workbench.map()->isGrouping() && workbench.graph()->chart(); }, 20000));
        // The picture should show a finished map, so the test waits until it has drawn and no tile
        // request is open.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return workbench.map()->map()->hasDrawn() &&
                       workbench.map()->map()->fetcher().pendingCount() == 0;
            },
            20000));
        saveScreenshot(workbench,
                       dark ? "session_explorer_workbench_dark" : "session_explorer_workbench_light");
        // As narrow as the workbench is beside the side list of a 1000 wide window, and around
        // it: the graph's controls wrap before its maximize toggle, none under it.
        for (int width = 400; width <= 560; width += 4) {
            // Each width is laid out anew; processEvents lets the wrapped controls take their
            // places before they are measured.
            workbench.resize(width, 820);
            QCoreApplication::processEvents();
            QWidget *toggle = nullptr;
            // More than one widget may carry this name, so the one wanted is visible and sits in a
            // parent that also holds the graph.
            for (QWidget *w : workbench.findChildren<QWidget *>(QStringLiteral("maximizeToggle")))
                if (w->isVisible() && w->parentWidget()->isAncestorOf(workbench.graph()))
                    toggle = w;
            ASSERT_NE(toggle, nullptr);
            // The toggle and the controls have different parents, so their rectangles can be
            // compared only in global coordinates.
            const QRect toggleRect(toggle->mapToGlobal(QPoint(0, 0)), toggle->size());
            const QWidget *chart = workbench.graph()->chart();
            for (QWidget *w : workbench.graph()->findChildren<QWidget *>()) {
                // Only visible widgets without child widgets are compared, since a container may
                // cover the toggle's corner without drawing a control there. The chart and its
                // parts are left out, as the toggle may lie over the plot.
                if (!w->isVisible() || !w->findChildren<QWidget *>().isEmpty() || w == chart ||
                    (chart && chart->isAncestorOf(w)))
                    continue;
                EXPECT_FALSE(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).intersects(toggleRect))
                    << w->metaObject()->className() << " lies under the graph's maximize toggle at width "
                    << width;
            }
        }
        // One fixed narrow width for the picture, so that it is the same from run to run.
        workbench.resize(453, 820);
        QCoreApplication::processEvents();
        saveScreenshot(workbench, dark ? "session_explorer_workbench_narrow_dark"
                                       : "session_explorer_workbench_narrow_light");
        workbench.resize(1000, 820);
        workbench.setMapMaximized(true);
        // A maximised map takes the graph off the screen, and giving up the maximised state brings
        // it back.
        EXPECT_FALSE(workbench.graph()->isVisible());
        workbench.setMapMaximized(false);
        EXPECT_TRUE(workbench.graph()->isVisible());
        state.clearWorkbench();
        ASSERT_TRUE(eventually(
            [&] { return workbench.graph()->messageText() == QLatin1String("No sessions to display."); }));
        EXPECT_TRUE(workbench.tabs().empty());
    }
}

// Closing the tab under the pointer takes its highlight with it: the pointer never leaves a tab
// that is gone, and the sessions that stay are not left dimmed on the chart and the map.
TEST_F(ExplorerViews, ClosingTheHoveredTabEndsTheHighlight)
{
    SessionExplorerState state(*yearsDb);
    SessionExplorerWorkbenchWidget workbench(state);
    workbench.resize(1000, 820);
    workbench.show();
    ASSERT_TRUE(finishes(state.addMultipleToWorkbench({"s00000", "s00004", "s00008"})));
    ASSERT_EQ(workbench.tabs().size(), 3u);
    // The series are built after the sessions arrive, and the hover below is read from them, so
    // they have to be there first.
    ASSERT_TRUE(eventually([&] { return workbench.graphProvider().chartSeries().size() == 3; }, 10000));

    SessionExplorerTab *last = workbench.tabs()[2];
    // The event is sent straight to the tab, so no real pointer is involved and its position does
    // not matter.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(last, &enter);
    ASSERT_EQ(workbench.hoveredSessionId(), std::optional<QString>(QStringLiteral("s00008")));
    // While one session is hovered the others are dimmed to 0.4, so the first series shows that
    // the highlight has reached the chart.
    ASSERT_EQ(workbench.graphProvider().chartSeries()[0].opacity, 0.4);
    const QList<KitButton *> buttons = last->findChildren<KitButton *>();
    ASSERT_FALSE(buttons.isEmpty());
    QTest::mouseClick(buttons.back(), Qt::LeftButton); // its close button

    ASSERT_EQ(workbench.tabs().size(), 2u);
    // The hovered id is held in three places: the workbench, the graph provider and the map. Each
    // has to let go of it, or that part would stay dimmed.
    EXPECT_EQ(workbench.hoveredSessionId(), std::nullopt);
    EXPECT_EQ(workbench.graphProvider().hoveredSessionId(), std::nullopt);
    EXPECT_EQ(workbench.map()->emphasis().externallyHovered, std::nullopt);
    ASSERT_TRUE(eventually([&] { return workbench.graphProvider().chartSeries().size() == 2; }, 10000));
    for (const auto &series : workbench.graphProvider().chartSeries())
        EXPECT_EQ(series.opacity, 1.0);

    // Closing a tab that is not hovered keeps the hovered one highlighted.
    QCoreApplication::sendEvent(workbench.tabs()[1], &enter);
    ASSERT_EQ(workbench.hoveredSessionId(), std::optional<QString>(QStringLiteral("s00004")));
    state.removeFromWorkbench(QStringLiteral("s00000"));
    EXPECT_EQ(workbench.hoveredSessionId(), std::optional<QString>(QStringLiteral("s00004")));
}

// Five sessions on the workbench: the tabs wrap, the map and the chart share the rest of the
// height half and half, and the chart's plot starts right under its bar of controls.
TEST_F(ExplorerViews, FiveSessionsLeaveTheComparisonPlotItsRoom)
{
    SessionExplorerState state(*yearsDb);
    SessionExplorerWorkbenchWidget workbench(state);
    workbench.resize(640, 820); // beside the side list, under the top bar
    workbench.show();
    ASSERT_TRUE(finishes(state.addMultipleToWorkbench({"s00000", "s00004", "s00008", "s00012", "s00016"})));
    ASSERT_TRUE(eventually(
        [&] { return workbench.graphProvider().chartSeries().size() == 5 && workbench.graph()->chart(); },
        20000));
    QCoreApplication::processEvents();
    // Gives a widget's rectangle in the workbench's coordinates, so that widgets with different
    // parents can be compared. Within this test it hides the at() that makes times.
    const auto at = [&](const QWidget *w) { return QRect(w->mapTo(&workbench, QPoint(0, 0)), w->size()); };
    ASSERT_EQ(workbench.tabs().size(), 5u);
    EXPECT_GT(at(workbench.tabs().back()).top(), at(workbench.tabs().front()).top()); // the tabs wrap
    // One pixel of difference is allowed, because an odd height cannot be split into two equal
    // halves.
    EXPECT_LE(std::abs(workbench.map()->height() - workbench.graph()->height()), 1)
        << "map " << workbench.map()->height() << ", chart " << workbench.graph()->height();
    ChartView *chart = workbench.graph()->chart();
    // The bar is found through the dropdown it contains.
    const QWidget *bar = workbench.graph()->findChild<ZavorizDropdownButton *>()->parentWidget();
    // QRect::bottom() is the last row inside the rectangle: a bar at 0 with a height of 40 has its
    // bottom at 39, so the chart has to start at 40.
    EXPECT_EQ(at(chart).top(), at(bar).bottom() + 1);
    const auto range = chart->axisRange(QString::fromLatin1(kPrimaryYAxis));
    ASSERT_TRUE(range.has_value());
    // Pixel rows count downwards, so the lower end of the axis has the larger y, and the
    // difference is the height of the plot in pixels.
    const auto low = chart->pointToPixel(0, range->first);
    const auto high = chart->pointToPixel(0, range->second);
    ASSERT_TRUE(low && high);
    EXPECT_GE(low->y() - high->y(), 80.0);
    saveScreenshot(workbench, "session_explorer_workbench_five_sessions");
}

// Maximising or minimising cross-fades the area: the new content slides up from 5 % of its
// height below its place and ends exactly where the layout puts it.
TEST_F(ExplorerViews, WorkbenchAreaCrossFadesWhenItsContentChanges)
{
    SessionExplorerState state(*yearsDb);
    SessionExplorerWorkbenchWidget workbench(state);
    workbench.resize(1000, 800);
    workbench.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&workbench));
    EXPECT_EQ(workbench.areaTransition(), nullptr); // the first content shows at once
    // The resting place is measured before a change, as the point from which the slide is counted
    // and to which it has to return.
    const QRect place = workbench.areaContent()->geometry();
    ASSERT_GT(place.height(), 100);
    // Goes through both directions, to the maximised map and back, since each replaces the content
    // and has to run the same transition.
    for (const bool map : {true, false}) {
        workbench.setMapMaximized(map);
        QVariantAnimation *transition = workbench.areaTransition();
        ASSERT_NE(transition, nullptr);
        EXPECT_EQ(transition->duration(), 150);
        EXPECT_EQ(transition->easingCurve().type(), QEasingCurve::OutCubic);
        // For an area 600 high the start lies 30 pixels below the resting place. It is read right
        // after the change, before the event loop can move the animation on.
        EXPECT_EQ(workbench.areaContent()->y(), place.y() + qRound(0.05 * place.height()));
        // The old content, as a picture, fades out under the new one.
        EXPECT_EQ(workbench.areaContent()
                      ->parentWidget()
                      ->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)
                      .size(),
                  1);
        QSignalSpy ended(transition, &QAbstractAnimation::finished);
        ASSERT_TRUE(ended.wait(10000));
        // When it has ended nothing of the transition may stay behind: no animation, no offset, no
        // graphics effect and no picture of the old content.
        EXPECT_EQ(workbench.areaTransition(), nullptr);
        EXPECT_EQ(workbench.areaContent()->geometry(), place);
        EXPECT_EQ(workbench.areaContent()->graphicsEffect(), nullptr);
        EXPECT_TRUE(workbench.areaContent()
                        ->parentWidget()
                        ->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)
                        .isEmpty());
    }
    // Setting a flag to the value it has changes nothing on screen.
    workbench.setMapMaximized(false);
    EXPECT_EQ(workbench.areaTransition(), nullptr);
    EXPECT_TRUE(workbench.graph()->isVisible());
}

TEST(ExplorerTab, ColourFollowsHoverAndReportsIt)
{
    std::vector<bool> told;
    SessionExplorerTab::Options options;
    options.session.type = QStringLiteral("RUNNING");
    options.session.startTime = at(2024, 5, 1, 7, 5);
    options.onHover = [&](bool h) { told.push_back(h); };
    SessionExplorerTab tab(options);
    // The type arrives in capitals and is written with only its first letter large.
    EXPECT_EQ(tab.text(), QStringLiteral("Running - 2024-05-01 07:05"));
    // A session without a colour gives a transparent tab. With one, the hovered tab uses it at an
    // opacity of 0.7, compared with a tolerance because QColor stores alpha with limited
    // precision.
    EXPECT_EQ(SessionExplorerTab::tabColor(std::nullopt, false), QColor(Qt::transparent));
    EXPECT_NEAR(SessionExplorerTab::tabColor(QColor(Qt::red), true).alphaF(), 0.7, 0.01);
    QEvent leave(QEvent::Leave);
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    // The events go straight to the tab, and the callback must be told once for each: true on
    // entering and false on leaving.
    QCoreApplication::sendEvent(&tab, &enter);
    QCoreApplication::sendEvent(&tab, &leave);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

TEST(ExplorerComparisonChart, MessagesByState)
{
    // The provider works without a source of scripts; this test needs only the standard variables.
    TrainingMultiSessionGraphProvider provider(nullptr);
    TrainingMultiSessionGraph graph(provider);
    EXPECT_EQ(graph.messageText(), QStringLiteral("No sessions to display."));
    EXPECT_EQ(TrainingMultiSessionGraph::formatSeconds(3725), QStringLiteral("01:02:05"));
    // Little is needed for a session to be drawn: its id, its integration, which also begins the
    // other keys, its start, and samples of one variable.
    ValueMap map{
        {"id", "a"}, {"garmin.training.integration", "garmin"}, {"garmin.training.start_time", qint64(0)}};
    map.insert("garmin.training.hr_samples", ValueList{ValueMap{{"time", "1000"}, {"value", 100}}});
    provider.initialize({Value(map)}, {});
    // A chart appears without any choice being made, so heart rate is selected from the start. The
    // toggle that follows therefore takes it away and leaves nothing selected.
    ASSERT_TRUE(eventually([&] { return graph.chart() != nullptr; }));
    provider.toggleVariable("hr");
    ASSERT_TRUE(
        eventually([&] { return graph.messageText() == QLatin1String("Select variables to display."); }));
    // Power is now selected, but the session holds no power samples. That has its own message,
    // apart from the one for an empty selection.
    provider.toggleVariable("power");
    ASSERT_TRUE(eventually([&] {
        return graph.messageText() == QLatin1String("No data available for selected variables or scripts.");
    }));
}

// The chip bar offers each session script (not the date scripts) beside the standard variables;
// ticking its chip selects it.
TEST(ExplorerComparisonChart, TheChipsOfferTheSessionScriptsForSelection)
{
    // Two scripts that differ in their type: the first works on sessions and the second on dates,
    // so only the first belongs on a chart of sessions.
    CustomZavorizScript zones{"1", "zones", "", {}, {}, ScriptType::Session};
    CustomZavorizScript daily{"2", "daily", "", {}, {}, ScriptType::Date};
    FixedScripts scripts({zones, daily});
    TrainingMultiSessionGraphProvider provider(&scripts);
    TrainingMultiSessionGraph graph(provider);
    ValueMap map{
        {"id", "a"}, {"garmin.training.integration", "garmin"}, {"garmin.training.start_time", qint64(0)}};
    map.insert("garmin.training.hr_samples", ValueList{ValueMap{{"time", "1000"}, {"value", 100}}});
    provider.initialize({Value(map)}, {});
    // Reads the chips from the graph each time, so the labels belong to the bar as it stands at
    // that moment.
    auto chipLabels = [&] {
        QStringList labels;
        for (ZavorizChipWithDropdown *chip : graph.findChildren<ZavorizChipWithDropdown *>())
            labels.push_back(chip->findChild<QLabel *>()->text());
        return labels;
    };
    // The provider's scripts and the chips that show them are both waited for, since the bar can
    // follow only after the scripts have been read.
    ASSERT_TRUE(eventually([&] {
        return provider.localSessionScripts().size() == 1 && chipLabels().contains("Zones");
    })) << chipLabels().join(", ").toStdString();
    EXPECT_EQ(chipLabels(), (QStringList{"Hr", "Zones"}));
    // The chip is found by its written label "Zones", while the provider knows the selection by
    // the script's own name "zones".
    for (ZavorizChipWithDropdown *chip : graph.findChildren<ZavorizChipWithDropdown *>())
        if (chip->findChild<QLabel *>()->text() == QLatin1String("Zones"))
            chip->checkbox()->click();
    ASSERT_TRUE(eventually([&] { return provider.selectedVariables().contains("zones"); }));
    // Selecting the script must not add, drop or reorder the chips.
    EXPECT_TRUE(eventually([&] { return chipLabels() == QStringList({"Hr", "Zones"}); }));
}

namespace {

// The visible children of a widget, in rows: widgets whose vertical extents overlap share a row.
std::vector<std::vector<QRect>> rowsOfChildren(const QWidget *parent)
{
    // Geometries are relative to the parent, so the children's boxes can be compared with each
    // other directly.
    std::vector<QRect> boxes;
    for (const QWidget *item : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (item->isVisible())
            boxes.push_back(item->geometry());
    std::sort(boxes.begin(), boxes.end(), [](const QRect &a, const QRect &b) { return a.top() < b.top(); });
    std::vector<std::vector<QRect>> rows;
    // With the boxes sorted by their top edge, a new row starts when a box begins below everything
    // in the current row. Boxes spanning 0 to 29 and 5 to 24 share a row whose bottom is 29; one
    // starting at 38 opens the next.
    int rowBottom = std::numeric_limits<int>::min();
    for (const QRect &box : boxes) {
        if (rows.empty() || box.top() > rowBottom) {
            rows.emplace_back();
            rowBottom = box.bottom();
        }
        // A taller box lengthens the row, so a later box that overlaps only this one still joins
        // it.
        rowBottom = std::max(rowBottom, box.bottom());
        rows.back().push_back(box);
    }
    // Left to right within a row, so that neighbours in the list are neighbours on screen and the
    // gaps between them can be measured.
    for (std::vector<QRect> &row : rows)
        std::sort(row.begin(), row.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
    return rows;
}

// Gives the first pixel row below the boxes: one at 10 with a height of 20 has its bottom() at 29,
// and 30 is returned. Taking it from topOf the next row gives the empty space between them without
// a correction.
int bottomOf(const std::vector<QRect> &row)
{
    int bottom = std::numeric_limits<int>::min();
    for (const QRect &box : row)
        bottom = std::max(bottom, box.bottom() + 1);
    return bottom;
}

// The start value is larger than any real edge, so the first box sets the result. The rows from
// rowsOfChildren hold at least one box each.
int topOf(const std::vector<QRect> &row)
{
    int top = std::numeric_limits<int>::max();
    for (const QRect &box : row)
        top = std::min(top, box.top());
    return top;
}

// Builds two sessions, "a" and "b", with equal data: for each variable asked for, samples at one
// and two seconds after the start. "hr" becomes the key "garmin.training.hr_samples".
ValueList comparedSessions(const QStringList &variables)
{
    ValueList sessions;
    for (const char *id : {"a", "b"}) {
        ValueMap map{
            {"id", id}, {"garmin.training.integration", "garmin"}, {"garmin.training.start_time", qint64(0)}};
        for (const QString &variable : variables)
            map.insert("garmin.training." + variable + "_samples",
                       ValueList{ValueMap{{"time", "1000"}, {"value", 100}},
                                 ValueMap{{"time", "2000"}, {"value", 110}}});
        sessions.push_back(Value(map));
    }
    return sessions;
}

} // namespace

// Where the control bar is too narrow for its items in one row they wrap, 8 pixels between rows.
TEST(ExplorerComparisonChart, TheControlBarWrapsEightPixelsBetweenRows)
{
    TrainingMultiSessionGraphProvider provider(nullptr);
    provider.initialize(comparedSessions({"hr"}), {});
    TrainingMultiSessionGraph graph(provider);
    // At 260 pixels the bar's items cannot stand side by side, which gives the two rows or more
    // that the spacing is measured between.
    graph.resize(260, 500);
    graph.show();
    ASSERT_TRUE(eventually([&] { return graph.chart() != nullptr; }));
    QCoreApplication::processEvents();
    auto *mode = graph.findChild<ZavorizDropdownButton *>();
    ASSERT_NE(mode, nullptr);
    const std::vector<std::vector<QRect>> rows = rowsOfChildren(mode->parentWidget());
    ASSERT_GE(rows.size(), 2u);
    // Each row is measured against the one above it, from the lowest edge there to the highest
    // edge here.
    for (size_t r = 1; r < rows.size(); ++r)
        EXPECT_EQ(topOf(rows[r]) - bottomOf(rows[r - 1]), 8);
}

// The bar's items stand 16 apart, centred across their row; the variable chips wrap in a row of
// their own, 8 apart and 4 between their rows, whichever of them show their axis dropdown.
TEST(ExplorerComparisonChart, TheControlBarCentresItsItemsAndTheChipsWrapAmongThemselves)
{
    TrainingMultiSessionGraphProvider provider(nullptr);
    provider.initialize(comparedSessions({"hr", "speed", "pace", "power", "cadence", "distance", "altitude"}),
                        {});
    ASSERT_TRUE(eventually([&] { return !provider.isLoading() && !provider.chartSeries().empty(); }));
    // Power joins heart rate, so two variables are selected. With two sessions that makes the four
    // series waited for below.
    provider.toggleVariable("power");
    // Moves one variable to the right axis, so that the two ticked chips do not show the same
    // choice.
    provider.setVariableAxisSide("power", YAxisSide::Right);
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        // The graph is built anew for each theme on the same provider, which keeps its selection.
        TrainingMultiSessionGraph graph(provider);
        graph.resize(460, 420);
        graph.show();
        ASSERT_TRUE(
            eventually([&] { return graph.chart() != nullptr && provider.chartSeries().size() == 4; }));
        QCoreApplication::processEvents();
        auto *mode = graph.findChild<ZavorizDropdownButton *>();
        ASSERT_NE(mode, nullptr);
        QWidget *bar = mode->parentWidget();
        const QList<ZavorizChipWithDropdown *> chips = graph.findChildren<ZavorizChipWithDropdown *>();
        // One chip for each of the seven variables the sessions hold, whether it is ticked or not.
        ASSERT_EQ(chips.size(), 7);
        QWidget *chipRow = chips.front()->parentWidget();
        for (ZavorizChipWithDropdown *chip : chips)
            EXPECT_EQ(chip->parentWidget(), chipRow);
        // The chips have a container of their own inside the bar. The bar therefore arranges that
        // container as one item, and the chips wrap within it by their own spacing.
        ASSERT_NE(chipRow, bar);
        EXPECT_EQ(chipRow->parentWidget(), bar);

        const std::vector<std::vector<QRect>> barRows = rowsOfChildren(bar);
        ASSERT_EQ(barRows.size(), 2u); // the mode and "Show Averages"; then the chips
        ASSERT_EQ(barRows[0].size(), 2u);
        // right() is the last pixel inside a box, so one more is taken off: with a right edge of
        // 99 and the next left edge at 116, the gap is 16.
        EXPECT_EQ(barRows[0][1].left() - barRows[0][0].right() - 1, 16);
        for (const std::vector<QRect> &row : barRows)
            for (const QRect &box : row)
                EXPECT_LE(std::abs(box.center().y() - row.front().center().y()), 1)
                    << "an item of the bar's row at " << row.front().top() << " is not centred across it";
        EXPECT_EQ(topOf(barRows[1]) - bottomOf(barRows[0]), 8);

        const std::vector<std::vector<QRect>> chipRows = rowsOfChildren(chipRow);
        // The spacing between chip rows can be tested only if there are at least two of them, so
        // the graph's width has to make the chips wrap.
        ASSERT_GE(chipRows.size(), 2u);
        for (size_t r = 0; r < chipRows.size(); ++r) {
            for (size_t i = 1; i < chipRows[r].size(); ++i)
                EXPECT_EQ(chipRows[r][i].left() - chipRows[r][i - 1].right() - 1, 8);
            if (r > 0)
                EXPECT_EQ(topOf(chipRows[r]) - bottomOf(chipRows[r - 1]), 4);
        }
        saveScreenshot(graph,
                       dark ? "session_charts_comparison_bar_dark" : "session_charts_comparison_bar_light");
    }
    applyApplicationTheme(false);
}

namespace {

// What of the x-axis dropdown and of the ticked chips' axis dropdowns is not in view: the
// dropdown, its caption or its select.
QStringList hiddenDropdowns(const TrainingMultiSessionGraph &graph)
{
    // An empty result means that everything looked for is in view; otherwise each entry names what
    // is not, so a failed test says which part went.
    QStringList hidden;
    // Reports the outermost thing that is not in view: the dropdown itself, or, if that is
    // visible, the select inside it.
    const auto check = [&hidden](const ZavorizDropdownButton *dropdown, const QString &name) {
        if (!dropdown)
            hidden << name + QStringLiteral(" (missing)");
        else if (!dropdown->isVisible())
            hidden << name;
        else if (!dropdown->comboBox() || !dropdown->comboBox()->isVisible())
            hidden << name + QStringLiteral(" select");
    };
    auto *bar = graph.findChild<QWidget *>(QStringLiteral("controlBar"));
    if (!bar)
        return {QStringLiteral("the control bar")};
    // Only direct children of the bar are searched. The ticked chips hold dropdowns too, and a
    // search through all levels could take one of theirs for the x-axis.
    const auto *mode = bar->findChild<ZavorizDropdownButton *>(QString(), Qt::FindDirectChildrenOnly);
    check(mode, QStringLiteral("X-axis"));
    if (mode) {
        const QList<QLabel *> labels = mode->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        if (std::none_of(labels.begin(), labels.end(), [](const QLabel *label) {
                return label->text() == QLatin1String("X-axis") && label->isVisible();
            }))
            hidden << QStringLiteral("X-axis caption");
    }
    int ticked = 0;
    for (const ZavorizChipWithDropdown *chip : bar->findChildren<ZavorizChipWithDropdown *>()) {
        // A chip has an axis dropdown while it is ticked, so one without it is not counted.
        if (!chip->dropdown())
            continue;
        ++ticked;
        check(chip->dropdown(), QStringLiteral("axis of chip %1").arg(ticked));
    }
    // With no chip ticked the loop would have looked at nothing, and an empty result would say
    // more than was tested.
    if (ticked == 0)
        hidden << QStringLiteral("no ticked chip");
    return hidden;
}

} // namespace

// Hovering a session's tab restyles its series: the bar's x-axis dropdown and the ticked chip's
// axis dropdown are in view from the change on, not only after the events that follow it.
TEST(ExplorerComparisonChart, TheDropdownsStayInViewWhileAHoverRestylesTheChart)
{
    TrainingMultiSessionGraphProvider provider(nullptr);
    provider.initialize(comparedSessions({"hr", "speed"}), {});
    ASSERT_TRUE(eventually([&] { return !provider.isLoading() && !provider.chartSeries().empty(); }));
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        QWidget window;
        // The graph sits in a layout of an ordinary window, which makes it the window's child and
        // has it deleted with the window.
        auto *column = new QVBoxLayout(&window);
        auto *graph = new TrainingMultiSessionGraph(provider);
        column->addWidget(graph);
        window.resize(1000, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 10000));
        ASSERT_TRUE(
            eventually([&] { return graph->chart() != nullptr && hiddenDropdowns(*graph).isEmpty(); }));
        // Connected after the graph: runs right after each rebuild, before any later event.
        int rebuilds = 0;
        QStringList hiddenAfterRebuild;
        // The window is the context object, so the connection ends with each theme's pass. The
        // provider lives on, and its next signal must not reach counters of a pass that is over.
        QObject::connect(&provider, &TrainingMultiSessionGraphProvider::changed, &window, [&] {
            ++rebuilds;
            hiddenAfterRebuild << hiddenDropdowns(*graph);
        });
        // Enters one session, moves straight to the other, and leaves. Each step changes the
        // styling and so has to bring a signal.
        for (const std::optional<QString> &hovered :
             {std::optional<QString>(QStringLiteral("a")), std::optional<QString>(QStringLiteral("b")),
              std::optional<QString>()}) {
            const int before = rebuilds;
            provider.setHoveredSessionId(hovered);
            ASSERT_TRUE(eventually([&] { return rebuilds > before; }));
            // This list was filled inside the signal itself, so it shows the bar at the moment of
            // the change, before layout events could have put something back in view.
            EXPECT_TRUE(hiddenAfterRebuild.isEmpty())
                << "hovering " << hovered.value_or(QStringLiteral("nothing")).toStdString()
                << " hid: " << hiddenAfterRebuild.join(QStringLiteral(", ")).toStdString();
            hiddenAfterRebuild.clear();
            QCoreApplication::processEvents();
            // The same look again after the waiting events have run, since a delayed update could
            // also hide a control.
            EXPECT_TRUE(hiddenDropdowns(*graph).isEmpty())
                << hiddenDropdowns(*graph).join(", ").toStdString();
        }
        ASSERT_NE(graph->findChild<QWidget *>(QStringLiteral("controlBar")), nullptr);
        // At this width the bar has to keep the dropdown's full form and not the one for small
        // screens.
        EXPECT_FALSE(graph->findChild<QWidget *>(QStringLiteral("controlBar"))
                         ->findChild<ZavorizDropdownButton *>()
                         ->isMobileVariant());
        saveScreenshot(window, dark ? "session_charts_comparison_hovered_dark"
                                    : "session_charts_comparison_hovered_light");
    }
    applyApplicationTheme(false);
}

namespace {

// Four sessions of heart rate over ten minutes, each a little higher than the one before.
ValueList fourHeartRateSessions()
{
    ValueList sessions;
    // The base rises by 6 from one session to the next and the wave is shifted by 40 seconds, so
    // the four lines differ and a picture shows if two were mixed up. Each has 121 samples, from 0
    // to 600 seconds in steps of 5.
    for (int n = 0; n < 4; ++n) {
        ValueMap map{{"id", QStringLiteral("s%1").arg(n)},
                     {"garmin.training.integration", "garmin"},
                     {"garmin.training.type", "running"},
                     {"garmin.training.start_time", qint64(0)}};
        ValueList hr;
        for (int s = 0; s <= 600; s += 5)
            hr.push_back(ValueMap{{"time", QString::number(qint64(s) * 1000)},
                                  {"value", 120 + 6 * n + 12 * std::sin((s + 40 * n) / 90.0)}});
        map.insert("garmin.training.hr_samples", hr);
        sessions.push_back(Value(map));
    }
    return sessions;
}

// Gives null while the graph shows a message in place of a chart, and also if the chart's widget
// is not a QCustomPlot.
QCustomPlot *plotOf(const TrainingMultiSessionGraph &graph)
{
    return graph.chart() ? qobject_cast<QCustomPlot *>(graph.chart()->plotWidget()) : nullptr;
}

// Accepts a null plot and then gives an empty list, so it can be called on the result of plotOf
// while a chart is still on its way. The order is the plot's own, which the tests read as the
// order of the sessions.
std::vector<QCPAbstractPlottable *> plottablesOf(QCustomPlot *plot)
{
    std::vector<QCPAbstractPlottable *> plottables;
    for (int i = 0; plot && i < plot->plottableCount(); ++i)
        plottables.push_back(plot->plottable(i));
    return plottables;
}

} // namespace

// Hovering a session's tab restyles the lines already drawn: the hovered session's line is 4.5
// wide at full opacity, the others' 2.0 at 0.4, and none is dimmed once the pointer leaves. The
// chart, its plotted lines and the bar of controls stay the same objects, and the picture is the
// one a chart drawn afresh in that state shows. The trackball, the legend and a change of the
// selection go on working.
TEST(ExplorerComparisonChart, AHoverRestylesTheDrawnLinesWithoutRebuildingTheChart)
{
    TrainingMultiSessionGraphProvider provider(nullptr);
    provider.initialize(fourHeartRateSessions(), {});
    ASSERT_TRUE(eventually([&] { return !provider.isLoading() && provider.chartSeries().size() == 4; }));
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        // Both the chart that is hovered and the fresh ones go through this lambda. Their windows
        // have the same size and layout, without which their pictures could not be compared pixel
        // by pixel.
        const auto showGraph = [&](QWidget &window) {
            auto *column = new QVBoxLayout(&window);
            auto *graph = new TrainingMultiSessionGraph(provider);
            column->addWidget(graph);
            window.resize(1000, 800);
            window.show();
            return graph;
        };
        QWidget window;
        TrainingMultiSessionGraph *graph = showGraph(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 10000));
        ASSERT_TRUE(eventually([&] { return graph->chart() != nullptr; }));
        QCoreApplication::processEvents();
        ChartView *chart = graph->chart();
        QWidget *bar = graph->findChild<QWidget *>(QStringLiteral("controlBar"));
        ASSERT_NE(bar, nullptr);
        // The addresses of the lines are kept, so the test can tell later whether the same objects
        // were restyled or new ones took their place.
        const std::vector<QCPAbstractPlottable *> lines = plottablesOf(plotOf(*graph));
        ASSERT_EQ(lines.size(), 4u);

        for (const std::optional<QString> &hovered :
             {std::optional<QString>(QStringLiteral("s2")), std::optional<QString>(QStringLiteral("s0")),
              std::optional<QString>()}) {
            const std::string what = "hovering " + hovered.value_or(QStringLiteral("nothing")).toStdString();
            // Made before the change, so that a signal sent without delay would be counted as
            // well.
            QSignalSpy changed(&provider, &TrainingMultiSessionGraphProvider::changed);
            provider.setHoveredSessionId(hovered);
            ASSERT_TRUE(changed.wait(5000)) << what;
            QCoreApplication::processEvents();
            EXPECT_EQ(graph->chart(), chart) << what;
            EXPECT_EQ(graph->findChild<QWidget *>(QStringLiteral("controlBar")), bar) << what;
            const std::vector<QCPAbstractPlottable *> drawn = plottablesOf(plotOf(*graph));
            // Compares pointers and not contents: equal lists mean that no line was deleted and
            // made again.
            EXPECT_EQ(drawn, lines) << what;
            ASSERT_EQ(drawn.size(), 4u) << what;
            for (int n = 0; n < 4; ++n) {
                // An optional without a value equals no string, so no line counts as hovered after
                // the pointer has left.
                const bool isHovered = hovered == QStringLiteral("s%1").arg(n);
                const QPen pen = drawn[size_t(n)]->pen();
                EXPECT_DOUBLE_EQ(pen.widthF(), isHovered ? 4.5 : 2.0) << what << ", line " << n;
                // Three states give two opacities: 1.0 for every line when nothing is hovered and
                // for the hovered one, 0.4 for the rest.
                EXPECT_NEAR(pen.color().alphaF(), !hovered || isHovered ? 1.0 : 0.4, 0.01)
                    << what << ", line " << n;
                // rgb() leaves the alpha out, so the session's own colour can be compared although
                // the line may be dimmed.
                EXPECT_EQ(pen.color().rgb(), provider.resolvedSessionColors()[size_t(n)].rgb()) << what;
            }

            // The same state drawn by a chart of its own.
            QWidget freshWindow;
            TrainingMultiSessionGraph *fresh = showGraph(freshWindow);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&freshWindow, 10000));
            ASSERT_TRUE(eventually([&] { return fresh->chart() != nullptr; }));
            QCoreApplication::processEvents();
            const QImage restyled = graph->chart()->plotWidget()->grab().toImage();
            const QImage drawnAfresh = fresh->chart()->plotWidget()->grab().toImage();
            // Sizes are compared first, as pictures of different sizes differ anyway and the
            // message about restyling would mislead.
            ASSERT_EQ(restyled.size(), drawnAfresh.size()) << what;
            EXPECT_TRUE(restyled == drawnAfresh)
                << what << ": the restyled chart differs from one drawn afresh";
            if (hovered == QStringLiteral("s2"))
                saveScreenshot(window, dark ? "session_charts_comparison_hover_restyled_dark"
                                            : "session_charts_comparison_hover_restyled_light");
        }

        // The trackball lists every session at the x it stands on.
        provider.setHoveredSessionId(QStringLiteral("s1"));
        // Waits for the effect on the line itself: index 1 is session s1, and 4.5 is the width of
        // a hovered line.
        ASSERT_TRUE(eventually([&] {
            const std::vector<QCPAbstractPlottable *> drawn = plottablesOf(plotOf(*graph));
            return drawn.size() == 4 && drawn[1]->pen().widthF() == 4.5;
        }));
        chart = graph->chart();
        bar = graph->findChild<QWidget *>(QStringLiteral("controlBar"));
        // The x-axis counts seconds since the start, so 300 has to read 00:05:00 in the
        // trackball's header below.
        const std::optional<QPointF> at = chart->pointToPixel(300, 130);
        ASSERT_TRUE(at.has_value());
        chart->showTrackballAt(*at);
        EXPECT_TRUE(chart->isTrackballVisible());
        EXPECT_EQ(chart->trackballLabel().header, QStringLiteral("00:05:00"));
        // All four sessions have a sample at 300 seconds, and the dimmed ones are listed along
        // with the hovered one.
        EXPECT_EQ(chart->trackballLabel().rows.size(), 4u);
        chart->hideTrackball();
        // The legend still names the four series.
        QStringList legend;
        // Legend entries begin with the sessions' type and a number, so the text "Running " picks
        // them out from the other labels around the bar.
        for (const QLabel *item : bar->parentWidget()->findChildren<QLabel *>())
            if (item->text().contains(QLatin1String("Running ")))
                legend << item->text();
        EXPECT_EQ(legend.size(), 4) << legend.join(", ").toStdString();

        // Unselecting the variable rebuilds the body; selecting it again draws a new chart with
        // the hovered session still widened.
        provider.toggleVariable(QStringLiteral("hr"));
        // The message takes the chart's place, so the chart that returns with the next toggle has
        // to take the hover from the provider.
        ASSERT_TRUE(eventually(
            [&] { return graph->messageText() == QLatin1String("Select variables to display."); }));
        provider.toggleVariable(QStringLiteral("hr"));
        ASSERT_TRUE(eventually(
            [&] { return graph->chart() != nullptr && plottablesOf(plotOf(*graph)).size() == 4; }));
        EXPECT_DOUBLE_EQ(plottablesOf(plotOf(*graph))[1]->pen().widthF(), 4.5);
        EXPECT_DOUBLE_EQ(plottablesOf(plotOf(*graph))[0]->pen().widthF(), 2.0);
        provider.setHoveredSessionId(std::nullopt);
        // Ends the hover before the next theme's pass, which has to begin with no line widened or
        // dimmed because the provider is shared.
        ASSERT_TRUE(eventually([&] { return plottablesOf(plotOf(*graph))[1]->pen().widthF() == 2.0; }));
    }
    applyApplicationTheme(false);
}

// Two running sessions compared by pace and heart rate with their averages; the trackball label
// writes a pace value as whole mm:ss and the elapsed time as HH:mm:ss.
TEST(ExplorerComparisonChart, PaceReadsAsMinutesAndSecondsAndTheChartDrawsInBothThemes)
{
    // The shift raises the heart rate and lowers the pace value by the same number, so the second
    // session runs apart from the first in both variables.
    auto session = [](const QString &id, qint64 start, double paceShift) {
        ValueMap map{{"id", id},
                     {"garmin.training.integration", "garmin"},
                     {"garmin.training.type", "running"},
                     {"garmin.training.start_time", start}};
        ValueList hr, pace;
        // One sample every 30 seconds for half an hour, 61 in all; 900 seconds, used further down,
        // is one of them.
        for (int s = 0; s <= 1800; s += 30) {
            const QString time = QString::number(start + qint64(s) * 1000);
            hr.push_back(ValueMap{{"time", time}, {"value", 130 + 15 * std::sin(s / 300.0) + paceShift}});
            pace.push_back(ValueMap{{"time", time}, {"value", 320 + 20 * std::cos(s / 400.0) - paceShift}});
        }
        map.insert("garmin.training.hr_samples", hr);
        map.insert("garmin.training.pace_samples", pace);
        return Value(map);
    };
    // A local time, because the trackball writes the clock time in local time as well.
    const qint64 start = QDateTime(QDate(2024, 5, 5), QTime(7, 30, 15)).toMSecsSinceEpoch();
    TrainingMultiSessionGraphProvider provider(nullptr);
    // 86,400,000 ms is one day, so the second session starts at the same clock time on the next
    // day.
    provider.initialize({session("a", start, 0), session("b", start + 86'400'000, 8)}, {});
    ASSERT_TRUE(eventually([&] { return !provider.isLoading() && !provider.chartSeries().empty(); }));
    provider.toggleVariable("pace");
    provider.toggleShowAverages();
    // Two variables for two sessions make four series, and the averages add one for each variable.
    ASSERT_TRUE(eventually([&] { return provider.chartSeries().size() == 6; }));

    // The spec is built without a widget, so the label builder can be called with points made up
    // for the purpose.
    const ChartSpec spec = TrainingMultiSessionGraph::buildSpec(provider);
    int paceSeries = -1;
    for (size_t i = 0; i < spec.series.size(); ++i) {
        // A series is named after the type, the session's number and the variable. The averages
        // are in the list too, so it is searched by name and not by a fixed index.
        if (spec.series[i].name == QLatin1String("Running 1 - Pace"))
            paceSeries = int(i);
    }
    ASSERT_GE(paceSeries, 0);
    TrackballInfo info;
    info.x = 3725;
    // The second field is the index of the point in its series, and -1 means that the series has
    // none at this x. The pace 312.7 is 5 minutes and 12.7 seconds, written as 05:12: the fraction
    // is cut off and not rounded. The elapsed 3725 s read 01:02:05.
    info.points.push_back(TrackballPoint{paceSeries, -1, 3725, 312.7});
    const TrackballLabel label = spec.trackball.labelBuilder(info);
    EXPECT_EQ(label.header, QStringLiteral("01:02:05"));
    ASSERT_EQ(label.rows.size(), 1u);
    EXPECT_EQ(label.rows[0].name, QStringLiteral("Running 1 - Pace"));
    EXPECT_EQ(label.rows[0].value, QStringLiteral("05:12"));
    EXPECT_TRUE(label.subheader.isEmpty()); // no point of the series there: no clock time
    // At a point of the series, a second line tells the clock time the session passed it.
    info.x = 0;
    // The index 0 names the first sample, whose time is known, so the label can add the clock time
    // at which the session began.
    info.points = {TrackballPoint{paceSeries, 0, 0, 320}};
    const TrackballLabel atStart = spec.trackball.labelBuilder(info);
    EXPECT_EQ(atStart.header, QStringLiteral("00:00:00"));
    EXPECT_EQ(atStart.subheader, QStringLiteral("(07:30:15)"));

    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        TrainingMultiSessionGraph graph(provider);
        graph.resize(1000, 520);
        graph.show();
        ASSERT_TRUE(eventually([&] { return graph.chart() != nullptr; }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph, 10000));
        // Lets the layout and the first drawing finish, since pointToPixel below depends on the
        // plot's final size.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // The trackball at 15 minutes in: the elapsed time, and under it the clock time.
        const std::optional<QPointF> at = graph.chart()->pointToPixel(900, 140);
        ASSERT_TRUE(at.has_value());
        // 900 seconds after 07:30:15 is 07:45:15, and the label has to show both.
        graph.chart()->showTrackballAt(*at);
        EXPECT_EQ(graph.chart()->trackballLabel().header, QStringLiteral("00:15:00"));
        EXPECT_EQ(graph.chart()->trackballLabel().subheader, QStringLiteral("(07:45:15)"));
        saveScreenshot(graph, dark ? "session_charts_comparison_dark" : "session_charts_comparison_light");
    }
    applyApplicationTheme(false);
}

// Sessions that last about a second: the elapsed-time axis writes whole seconds, so its ticks
// stand whole seconds apart, and the clock axis writes minutes; no two labels read the same.
TEST(ExplorerComparisonChart, TimeLabelsOfASecondLongSessionAllDiffer)
{
    auto session = [](const QString &id, qint64 start) {
        ValueMap map{{"id", id},
                     {"garmin.training.integration", "garmin"},
                     {"garmin.training.type", "running"},
                     {"garmin.training.start_time", start}};
        ValueList hr;
        // Two samples one second apart are the whole session, so the axis covers hardly more than
        // a second, where ticks at fractions of a second would repeat the same text.
        for (int ms : {0, 1000})
            hr.push_back(ValueMap{{"time", QString::number(start + ms)}, {"value", 120 + ms / 100}});
        map.insert("garmin.training.hr_samples", hr);
        return Value(map);
    };
    const qint64 start = QDateTime(QDate(2024, 5, 5), QTime(7, 30, 15)).toMSecsSinceEpoch();
    TrainingMultiSessionGraphProvider provider(nullptr);
    provider.initialize({session("a", start), session("b", start + 86'400'000)}, {});
    ASSERT_TRUE(eventually([&] { return !provider.isLoading() && !provider.chartSeries().empty(); }));
    TrainingMultiSessionGraph graph(provider);
    graph.resize(1000, 520);
    graph.show();
    ASSERT_TRUE(eventually([&] { return graph.chart() != nullptr; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph, 10000));
    QCoreApplication::processEvents();
    QStringList labels = graph.chart()->tickLabels(QString::fromLatin1(kPrimaryXAxis));
    // Ticks without text are taken out first; several of them would count as equal labels.
    labels.removeAll(QString());
    EXPECT_TRUE(labels.contains(QStringLiteral("00:00:00"))) << labels.join(' ').toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("00:00:01"))) << labels.join(' ').toStdString();
    // A set keeps equal texts once, so it has as many entries as the list only if no label
    // repeats.
    EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size())
        << labels.join(' ').toStdString();

    // The clock axis writes hours and minutes: within one minute it names that minute once.
    provider.setXAxisMode(XAxisDisplayMode::TimeOfDay);
    // The chart changes to the clock axis some time after the call. Reading the labels before that
    // would test the elapsed-time axis again.
    ASSERT_TRUE(eventually([&] {
        return graph.chart() != nullptr && graph.chart()->spec().axes.front().kind == ChartAxisKind::DateTime;
    }));
    QCoreApplication::processEvents();
    labels = graph.chart()->tickLabels(QString::fromLatin1(kPrimaryXAxis));
    labels.removeAll(QString());
    // An empty list has no repeats either, so the comparison that follows needs at least one label
    // to mean anything.
    EXPECT_FALSE(labels.isEmpty());
    EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size())
        << labels.join(' ').toStdString();
}

// The main window builds every page at start-up: this one reads its sessions only once shown.
TEST_F(ExplorerViews, APageReadsItsSessionsWhenFirstShown)
{
    SessionExplorerPageWithDrawer page(*yearsDb, nullptr);
    // The page gets its show event and behaves as shown, but no window appears on the screen.
    page.setAttribute(Qt::WA_DontShowOnScreen);
    // Gives a read that was started or queued during construction the chance to show itself before
    // the state is found idle.
    QCoreApplication::processEvents();
    EXPECT_FALSE(page.state().isLoading());
    EXPECT_TRUE(page.state().sessions().empty());
    page.show();
    // The read starts within show(), so the state is loading before any event has been handled.
    EXPECT_TRUE(page.state().isLoading());
    ASSERT_TRUE(
        eventually([&] { return !page.state().isLoading() && !page.state().sessions().empty(); }, 10000));
}

// The page stays built while the user changes the date format on the settings page: the next
// time it shows, its dates (the items' and a details window's title) read the new format.
TEST_F(ExplorerViews, APageReadsTheDateFormatEachTimeItShows)
{
    // Answers each call with the pattern set at that moment, so the test can change the stored
    // format while the page is hidden. The futures are ready from the start.
    class Settings final : public AbstractSettingsRepository {
    public:
        QString pattern = QStringLiteral("dd.MM.yyyy");
        QFuture<SettingsModel> loadSettings() override
        {
            SettingsModel model;
            model.dateFormat = pattern;
            return QtFuture::makeReadyFuture(model);
        }
        QFuture<void> saveSettings(const SettingsModel &) override { return QtFuture::makeReadyFuture(); }
    } settings;
    // Declared after the settings and so destroyed before them, since the page holds their
    // address.
    SessionExplorerPageWithDrawer page(*yearsDb, &settings);
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.show();
    ASSERT_TRUE(eventually([&] { return page.sideList()->datePattern() == "dd.MM.yyyy"; }, 5000));
    page.hide();
    // The change is made between hide and show. Nothing tells the page of it, so the new format
    // can reach it only by reading the settings again.
    settings.pattern = QStringLiteral("MM/dd/yyyy");
    page.show();
    EXPECT_TRUE(eventually([&] { return page.sideList()->datePattern() == "MM/dd/yyyy"; }, 5000));
    // Waits for the read of the sessions that showing the page has started, so the page is not
    // destroyed in the middle of it.
    ASSERT_TRUE(eventually([&] { return !page.state().isLoading(); }, 10000));
}

// In the app the settings page saves through a store of its own and tells the live date format
// source: the page follows that source, at once and also while shown, and a store read on
// showing (which may still hold the old format) does not put the old format back.
TEST_F(ExplorerViews, APageFollowsTheLiveDateFormat)
{
    // Holds the current format and announces a change by signal. The pattern is set before the
    // signal goes out, so a listener that asks back gets the new one.
    class Source final : public DateFormatSource {
    public:
        QString pattern = QStringLiteral("dd.MM.yyyy HH:mm");
        QString dateFormat() const override { return pattern; }
        void change(const QString &to)
        {
            pattern = to;
            emit dateFormatChanged();
        }
    } source;
    // Answers with a format that differs from the source's, so it would show in the side list if
    // the page took it over.
    class StaleSettings final : public AbstractSettingsRepository {
    public:
        QFuture<SettingsModel> loadSettings() override
        {
            SettingsModel model;
            model.dateFormat = QStringLiteral("yyyy-MM-dd HH:mm");
            return QtFuture::makeReadyFuture(model);
        }
        QFuture<void> saveSettings(const SettingsModel &) override { return QtFuture::makeReadyFuture(); }
    } stale;
    SessionExplorerPageWithDrawer page(*yearsDb, &stale);
    page.followDateFormat(source);
    // Connecting to the source is enough: the page takes the format over before it has been shown
    // and before any event is handled.
    EXPECT_EQ(page.sideList()->datePattern(), "dd.MM.yyyy HH:mm");
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.show();
    ASSERT_TRUE(eventually([&] { return !page.state().isLoading(); }, 10000));
    // By now the page has been shown, which is when it may read the settings, and the source's
    // format still stands.
    EXPECT_EQ(page.sideList()->datePattern(), "dd.MM.yyyy HH:mm");
    source.change(QStringLiteral("MM/dd/yyyy HH:mm"));
    // The change arrives during the emit, so the result is compared without a wait.
    EXPECT_EQ(page.sideList()->datePattern(), "MM/dd/yyyy HH:mm");
}

TEST_F(ExplorerViews, PageHoldsTheSideListAndTheWorkbench)
{
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        SessionExplorerPageWithDrawer page(*yearsDb, nullptr);
        page.resize(1280, 820);
        page.show();
        ASSERT_TRUE(
            eventually([&] { return !page.state().isLoading() && !page.state().sessions().empty(); }, 10000));
        // The page owns its state, and the test reaches both halves through it: the open month
        // appears in the side list and the two sessions on the workbench.
        page.state().toggleMonth(page.state().sortedMonthKeys()[0]);
        ASSERT_TRUE(finishes(page.state().addMultipleToWorkbench({"s00001", "s00005"})));
        ASSERT_TRUE(eventually(
            [&] { return !page.workbench()->map()->isGrouping() && page.workbench()->graph()->chart(); },
            20000));
        // The map fetches its tiles after the sessions are drawn; the picture is taken when none
        // is outstanding.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return page.workbench()->map()->map()->hasDrawn() &&
                       page.workbench()->map()->map()->fetcher().pendingCount() == 0;
            },
            20000));
        EXPECT_FALSE(eventually([] { return false; }, 400)); // the frames fade in
        saveScreenshot(page, dark ? "session_explorer_page_dark" : "session_explorer_page_light");
    }
}

TEST(SessionItemHover, ACardGrowsToTwoPercentOverAHundredAndFiftyMillisecondsAndBack)
{
    // The time runs from the moment the pointer enters or leaves. Growing ends at 1.02 after 150
    // ms and stays there, as the case at 400 ms shows, and leaving starts from 1.02 and returns to
    // 1.0.
    struct Case {
        bool entering;
        qint64 ms;
        double scale;
    };
    for (const Case &c : {Case{true, 0, 1.0}, Case{true, 150, 1.02}, Case{true, 400, 1.02},
                          Case{false, 0, 1.02}, Case{false, 150, 1.0}})
        EXPECT_DOUBLE_EQ(zavoriz::SessionItemDelegate::hoverScaleAt(c.entering, c.ms), c.scale)
            << c.entering << " " << c.ms;
    // Ease-out: more than half of the growth in the first half of the time.
    EXPECT_GT(zavoriz::SessionItemDelegate::hoverScaleAt(true, 75), 1.01);
    // Even growth would give exactly 1.01 at 75 ms. The two bounds ask for more than that without
    // reaching the end early, and leave the exact curve open.
    EXPECT_LT(zavoriz::SessionItemDelegate::hoverScaleAt(true, 75), 1.02);
}

// One glyph for cycling, one for strength training, and a common one for every other type (a
// ride whose type says "bike", a swim and a walk among them).
// The recordings of tests/fixtures as the imports read them: each ride's row shows the bike,
// whatever its device calls the ride (an Edge 500's "Road" profile, TCX's "Biking").
struct RecordingIconCase {
    // The path is relative to the fixtures, and the icon is the name of the glyph expected for the
    // type that the parser reads from that file.
    const char *file;
    const char *icon;
};
class RecordingIcon : public ::testing::TestWithParam<RecordingIconCase> {};

TEST_P(RecordingIcon, ShowsTheGlyphOfItsSport)
{
    // The ending of the name picks the parser: ".tcx" goes to the TCX one and the rest to the FIT
    // one.
    const QString name = QString::fromLatin1(GetParam().file);
    QFile file(zavoriz::testing::fixturePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << GetParam().file;
    const QByteArray bytes = file.readAll();
    const ActivityParseResult parsed =
        name.endsWith(QLatin1String(".tcx")) ? parseTcx(bytes) : parseFit(bytes);
    // Stops here with the parser's own message if nothing could be read, as the type is taken from
    // the session below.
    ASSERT_TRUE(parsed.session) << GetParam().file << ": " << parsed.error.toStdString();
    // Icon names are C strings, so their text is compared and not their addresses.
    EXPECT_STREQ(SessionItemDelegate::sessionTypeIcon(parsed.session->type), GetParam().icon)
        << GetParam().file << " of type " << parsed.session->type.toStdString();
}

// The rides come from different devices and both formats, while the triathlon, swim and run
// recordings have to fall through to the shared glyph.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, RecordingIcon,
    ::testing::Values(RecordingIconCase{"fit/edge500_power_ride.fit", "directions_bike"},
                      RecordingIconCase{"fit/edge500_ride_cut_short.fit", "directions_bike"},
                      RecordingIconCase{"fit/fenix2_ride_hr_in_records_only.fit", "directions_bike"},
                      RecordingIconCase{"fit/misfit_ride.fit", "directions_bike"},
                      RecordingIconCase{"tcx/other_prefix_extensions.tcx", "directions_bike"},
                      RecordingIconCase{"fit/forerunner735xt_triathlon.fit", "timer"},
                      RecordingIconCase{"fit/forerunner735xt_pool_swim_with_pauses.fit", "timer"},
                      RecordingIconCase{"fit/pool_swim_hr_messages.fit", "timer"},
                      RecordingIconCase{"fit/forerunner110_run_without_cadence.fit", "timer"},
                      RecordingIconCase{"tcx/two_laps_ns3.tcx", "timer"}));

// The list's three glyphs: one for every way the imports name cycling (a bike computer's "road"
// profile among them), one for strength training, one shared by every other type (runs and
// swims too), which is none of their own pictures.
struct SessionIconCase {
    // The type is written exactly as an import may deliver it, with its capitals, spaces and
    // underscores, since the choice of glyph has to cope with those.
    const char *type;
    const char *icon;
};
class SessionItemIcon : public ::testing::TestWithParam<SessionIconCase> {};

TEST_P(SessionItemIcon, CyclingAndStrengthTrainingHaveTheirOwnGlyphAndTheRestShareOne)
{
    EXPECT_STREQ(zavoriz::SessionItemDelegate::sessionTypeIcon(QString::fromLatin1(GetParam().type)),
                 GetParam().icon)
        << GetParam().type;
    // A name alone is not enough: the icon set must hold a glyph for it, or the card would show
    // nothing.
    EXPECT_FALSE(zavoriz::materialIcon(GetParam().icon).isNull()) << GetParam().icon;
}

// Several types of the last group contain a cycling word without being cycling: "motorcycling"
// ends in "cycling", "OFFROADTRIATHLON" and "MOTORSPORTS_ROADRACING" contain "road", and
// "swimToBikeTransition" contains "bike". Looking for those words anywhere in the type would give
// them the wrong glyph. In the other direction "mountain", "gravel" and "commute" are cycling
// although no such word is in them.
INSTANTIATE_TEST_SUITE_P(
    ImportedTypes, SessionItemIcon,
    ::testing::Values(
        // Cycling, as FIT names the sport, as bike computers name their profiles, as TCX, Polar and
        // Apple Health name it.
        SessionIconCase{"cycling", "directions_bike"}, SessionIconCase{"Cycling", "directions_bike"},
        SessionIconCase{"CYCLING", "directions_bike"}, SessionIconCase{"road", "directions_bike"},
        SessionIconCase{"mountain", "directions_bike"}, SessionIconCase{"gravel", "directions_bike"},
        SessionIconCase{"indoor cycling", "directions_bike"}, SessionIconCase{"Biking", "directions_bike"},
        SessionIconCase{"ROAD_BIKING", "directions_bike"}, SessionIconCase{"e_biking", "directions_bike"},
        SessionIconCase{"commute", "directions_bike"}, SessionIconCase{"bike", "directions_bike"},
        // Strength training.
        SessionIconCase{"Strength Training", "fitness_center"}, SessionIconCase{"strength", "fitness_center"},
        SessionIconCase{"STRENGTH_TRAINING", "fitness_center"},
        // Everything else shares the stopwatch.
        SessionIconCase{"running", "timer"}, SessionIconCase{"run", "timer"},
        SessionIconCase{"Running", "timer"}, SessionIconCase{"swimming", "timer"},
        SessionIconCase{"pool swim", "timer"}, SessionIconCase{"open water", "timer"},
        SessionIconCase{"walking", "timer"}, SessionIconCase{"hiking", "timer"},
        SessionIconCase{"yoga", "timer"}, SessionIconCase{"multisport", "timer"},
        SessionIconCase{"triathlon", "timer"}, SessionIconCase{"OFFROADTRIATHLON", "timer"},
        SessionIconCase{"transition", "timer"}, SessionIconCase{"swimToBikeTransition", "timer"},
        SessionIconCase{"motorcycling", "timer"}, SessionIconCase{"MOTORSPORTS_ROADRACING", "timer"},
        SessionIconCase{"gymnastics", "timer"}, SessionIconCase{"generic", "timer"},
        SessionIconCase{"unknown", "timer"}, SessionIconCase{"", "timer"}));
