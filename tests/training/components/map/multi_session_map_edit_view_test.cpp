// The session map widget's editor on a real dashboard file and a real database: exclusive
// colouring options that never reload, filters and time ranges that do, and fields it does not
// edit kept through every save.
#include "training/components/map/views/multi_session_map_edit_view.h"

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_widget_timerange_picker.h"
#include "common_components/widget_editor/widget_editor_harness.h"
#include "data/database.h"
#include "filter/views/filter_input.h"
#include "home/widgets/views/zavoriz_widget_kinds.h"
#include "support/test_support.h"
#include "training/components/map/multi_session_map_with_query_controller.h"
#include "training/components/map/views/multi_session_map_with_query.h"
#include "training/data/save_training_session.h"

#include "map_fixtures.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace zavoriz {
namespace {

using testing::EditorHarness;
using testing::spinEvents;
using testing_maps::mapStart;

// The range spans mapStart, when the fixture's session takes place, so the first load can find it.
// The tests leave the name, maxItems and the clustering values alone; they are set here to show
// that a save keeps them.
ZavorizWidget editedMapRecord()
{
    ZavorizWidget widget;
    widget.type = ZavorizWidgetType::SessionMap;
    widget.id = QStringLiteral("map-edit-1");
    widget.name = QStringLiteral("Routes");
    widget.maxItems = 25;
    widget.timeRange = ZavorizWidgetTimeRange{mapStart().addDays(-2), mapStart().addDays(10),
                                              ZavorizWidgetTimeRangeQuickSelection::Custom};
    SessionMapOptions options;
    options.useDBScan = false;   // clustering off: no control here may turn it on
    options.dbscanMinPoints = 5;
    widget.sessionMapOptions = options;
    return widget;
}

// Stores one running session, puts a controller for the record into the dashboard and waits for
// its first load, so each test starts from a settled state. Members are destroyed in reverse
// order: the dashboard, which holds the controller, before the database it reads, and the database
// before its folder.
class MultiSessionMapEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The save must end before the controller loads, or the query could miss the session.
        saveTrainingSession(db, testing_maps::loopSession()).waitForFinished();
        controller = &dashboard.addController(std::make_shared<MultiSessionMapWithQueryController>(record, db), record.id);
        controller->updateWidget(record);
        waitForLoad();
    }
    void waitForLoad()
    {
        // Waits for the future as well as the loading flag, for up to 20 seconds, so later checks
        // read a settled controller.
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->loaded().isFinished() && !controller->isLoading(); }, 20000));
    }

    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    ZavorizWidget record = editedMapRecord();
    EditorHarness dashboard{{editedMapRecord()}};
    // Borrowed from the dashboard, which keeps the controller alive; set in SetUp.
    MultiSessionMapWithQueryController *controller = nullptr;
};

TEST_F(MultiSessionMapEditor, ColouringOptionsAreExclusiveAndOnlyRedraw)
{
    MultiSessionMapEditView editor(record, dashboard.registry);
    editor.resize(600, 700);
    editor.show();
    spinEvents();
    // Made after the first load has ended, so it counts only loads that the clicks cause.
    QSignalSpy loads(controller, &MultiSessionMapWithQueryController::isLoadingChanged);

    editor.typeColoursBox()->click();
    EXPECT_TRUE(editor.mapOptions().useSessionTypeColors);
    EXPECT_FALSE(editor.mapOptions().useTagsColors);
    // The type option is still on here, so this one click has to set one option and clear the
    // other, in the options and in both boxes.
    editor.tagColoursBox()->click();
    EXPECT_TRUE(editor.mapOptions().useTagsColors);
    EXPECT_FALSE(editor.mapOptions().useSessionTypeColors);
    EXPECT_TRUE(editor.tagColoursBox()->state());
    EXPECT_FALSE(editor.typeColoursBox()->state());
    // The running controller has to take the change too, though the test touches only the editor.
    EXPECT_TRUE(controller->mapOptions().useTagsColors);
    EXPECT_EQ(loads.count(), 0);   // colouring redraws only

    std::optional<ZavorizWidget> stored = dashboard.stored(record.id);
    ASSERT_TRUE(stored && stored->sessionMapOptions);
    EXPECT_TRUE(stored->sessionMapOptions->useTagsColors);
    EXPECT_FALSE(stored->sessionMapOptions->useSessionTypeColors);
    // SessionMapOptions clusters by default, so an editor that saved fresh options instead of
    // changing the record's would turn this on.
    EXPECT_FALSE(stored->sessionMapOptions->useDBScan);
    EXPECT_EQ(stored->sessionMapOptions->dbscanMinPoints, 5);
    EXPECT_EQ(stored->maxItems, std::optional<qint64>(25));

    editor.tagColoursBox()->click();   // unchecking leaves both clear
    stored = dashboard.stored(record.id);
    EXPECT_FALSE(stored->sessionMapOptions->useTagsColors);
    EXPECT_FALSE(stored->sessionMapOptions->useSessionTypeColors);
    EXPECT_FALSE(stored->sessionMapOptions->useDBScan);

    editor.setUseSessionTypeColors(true);
    for (const bool dark : {false, true}) {
        applyApplicationTheme(dark);
        // Built from the stored record, so the picture shows what was saved and not the state of
        // the first editor.
        MultiSessionMapEditView shown(*dashboard.stored(record.id), dashboard.registry);
        shown.resize(600, 640);
        shown.show();
        spinEvents();
        testing::saveScreenshot(shown, QStringLiteral("multi_session_map_editor_%1").arg(dark ? "dark" : "light"));
    }
}

// The texts and controls of every section keep its inset of 16 on both sides, and each row is
// at least 44 high: none lies flush with the panel's edge.
TEST_F(MultiSessionMapEditor, RowsKeepTheSectionsInset)
{
    MultiSessionMapEditView editor(record, dashboard.registry);
    editor.resize(600, 900);
    editor.show();
    spinEvents();
    // Climbs from the widget to the nearest one named sectionPanel and gives null if there is
    // none. The measuring helpers below use the result unchecked, so a panel is asserted before a
    // control or label is measured.
    const auto panelOf = [](QWidget *w) {
        while (w && w->objectName() != QLatin1String("sectionPanel"))
            w = w->parentWidget();
        return w;
    };
    const auto leftInPanel = [&](QWidget *w) { return w->mapTo(panelOf(w), QPoint(0, 0)).x(); };
    // Space to the right of the widget in its panel: in a panel 600 wide, a box at 544 that is 40
    // wide leaves 16.
    const auto rightGap = [&](QWidget *w) { return panelOf(w)->width() - (leftInPanel(w) + w->width()); };
    for (QWidget *control :
         std::initializer_list<QWidget *>{editor.filterInput(), editor.timeRangePicker()}) {
        SCOPED_TRACE(control->metaObject()->className());
        ASSERT_NE(panelOf(control), nullptr);
        EXPECT_NEAR(leftInPanel(control), 16, 1);
        EXPECT_GE(control->parentWidget()->height(), 44);
    }
    for (const QString &text : {QStringLiteral("Use session tags for coloring"),
                                QStringLiteral("Use session types for coloring")}) {
        SCOPED_TRACE(text.toStdString());
        QLabel *label = nullptr;
        // The label is found by its visible text, so a changed wording in the editor leaves it
        // null and fails the assertion below.
        for (QLabel *l : editor.findChildren<QLabel *>())
            if (l->text() == text)
                label = l;
        ASSERT_NE(label, nullptr);
        ASSERT_NE(panelOf(label), nullptr);
        EXPECT_NEAR(leftInPanel(label), 16, 1);
        EXPECT_GE(label->parentWidget()->height(), 44);
    }
    for (QWidget *box : std::initializer_list<QWidget *>{editor.tagColoursBox(), editor.typeColoursBox()})
        EXPECT_NEAR(rightGap(box), 16, 1);
}

// As wide as the editor in the home page's edit panel (400 less its border and the page's 16 on
// each side), the form scrolls up and down only: the long option texts wrap beside their boxes.
TEST_F(MultiSessionMapEditor, FitsTheEditPanelWithoutScrollingSideways)
{
    MultiSessionMapEditView editor(record, dashboard.registry);
    // 400 less 16 on each side and 2 for the border gives 366.
    editor.resize(366, 500);
    editor.show();
    spinEvents();
    auto *scroll = editor.findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // The bar's maximum is 0 when the form is no wider than the viewport, so there is nothing to
    // scroll to.
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
    // A box could still be cut off although the form does not scroll, so its right edge is checked
    // against the viewport as well.
    for (QWidget *box : std::initializer_list<QWidget *>{editor.tagColoursBox(), editor.typeColoursBox()})
        EXPECT_LE(box->mapTo(scroll->viewport(), QPoint(box->width(), 0)).x(), scroll->viewport()->width());
}

TEST_F(MultiSessionMapEditor, FiltersAndRangesReloadAndAddUpWithEarlierSaves)
{
    MultiSessionMapEditView editor(record, dashboard.registry);
    // Saved first so that the two edits below have something to lose: each must add to the stored
    // record, not write back the one the editor was built with.
    editor.setUseSessionTypeColors(true);
    // A fast database may answer before the edit returns, so the loads are counted by the
    // loading states the controller went through, not read once right after the edit.
    std::vector<bool> loadingStates;
    QObject::connect(controller, &MultiSessionMapWithQueryController::isLoadingChanged,
                     [&] { loadingStates.push_back(controller->isLoading()); });
    // The only stored session is of type running, so this filter must leave the map without
    // sessions.
    const ZavorizFilters filters{ZavorizFilter(QStringLiteral("type"), QuerableItemFilterComparison::Equal, {Value(QStringLiteral("cycling"))}, QStringLiteral("f1"))};
    editor.setFilters(filters);
    waitForLoad();
    EXPECT_EQ(loadingStates, (std::vector<bool>{true, false}));
    EXPECT_TRUE(controller->sessions().empty());
    const ZavorizWidgetTimeRange later{mapStart().addYears(1), mapStart().addYears(1).addDays(3),
                                       ZavorizWidgetTimeRangeQuickSelection::Custom};
    editor.setTimeRange(later);
    waitForLoad();
    // One load for each edit: the new range adds a second pair of true and false and nothing else.
    EXPECT_EQ(loadingStates, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(controller->dateRange().start, later.start);

    const std::optional<ZavorizWidget> stored = dashboard.stored(record.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(filtersToList(stored->filters).toJsonText(), filtersToList(filters).toJsonText());
    EXPECT_EQ(stored->timeRange, later);
    ASSERT_TRUE(stored->sessionMapOptions);
    EXPECT_TRUE(stored->sessionMapOptions->useSessionTypeColors);   // the earlier save stays
    EXPECT_EQ(stored->maxItems, std::optional<qint64>(25));
    EXPECT_EQ(stored->name, QStringLiteral("Routes"));
}

TEST_F(MultiSessionMapEditor, TheKindTableBuildsTheControllerViewAndEditor)
{
    ServiceRegistry registry;
    // The pointer's deleter does nothing, because the database is a member of the fixture and must
    // not be deleted by the registry too.
    registry.registerNow<ZavorizDatabase>(std::shared_ptr<ZavorizDatabase>(&db, [](ZavorizDatabase *) {}));
    const ZavorizWidgetKind *kind = zavorizWidgetKind(ZavorizWidgetType::SessionMap);
    ASSERT_TRUE(kind);
    std::shared_ptr<AbstractZavorizWidgetController> made = kind->createController(record, registry);
    EXPECT_NE(dynamic_cast<MultiSessionMapWithQueryController *>(made.get()), nullptr);
    // The kind must also recognise the controller it has just made as its own.
    EXPECT_TRUE(kind->ownsController(*made));
    // The editor comes back as a bare pointer, so the test takes ownership to have it deleted.
    std::unique_ptr<QWidget> editorView(kind->createEditor(record, QStringLiteral("Main")));
    EXPECT_NE(dynamic_cast<MultiSessionMapEditView *>(editorView.get()), nullptr);
    registry.clear();
}

}  // namespace
}  // namespace zavoriz
