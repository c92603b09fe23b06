#include "sleep/sleep_explorer/sleep_explorer_state.h"
#include "sleep/sleep_explorer/sleep_multi_session_graph_provider.h"
#include "sleep/sleep_explorer/views/sleep_explorer_page_with_drawer.h"
#include "sleep/sleep_explorer/views/sleep_explorer_side_list.h"
#include "sleep/sleep_explorer/views/sleep_explorer_workbench_widget.h"
#include "sleep/sleep_explorer/views/sleep_multi_session_graph.h"
#include "sleep/oura/oura_sleep_entity_to_sleep_model.h"
#include "sleep/views/full_screen_sleep.h"
#include "sleep/views/sleep_details.h"

#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/graph/chart/views/chart_view.h"
#include "common_components/views/zavoriz_card.h"
#include "common_components/top_bar/views/desktop_window_top_bar.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_popover.h"
#include "common_components/views/zavoriz_text_field.h"
#include "data/tables/garmin_sleep.h"
#include "data/tables/polar_sleep.h"

#include "sleep_view_fixtures.h"
#include "support/layout_audit.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QStackedLayout>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace zavoriz {
namespace {

// Some two years of Oura nights (each a little different), Polar nights every third day of
// 2024 and a Garmin night now and then, as a user's database holds them.
void seedNights(ZavorizDatabase &db)
{
    std::vector<OuraSleep> oura;
    std::vector<PolarSleep> polar;
    std::vector<GarminSleep> garmin;
    const QDate first(2023, 1, 1);
    for (int i = 0; i < 760; ++i) {
        const QDate day = first.addDays(i);
        OuraSleep row = testing::ouraDemoNight(QStringLiteral("oura-%1").arg(i), day, 7 + i % 2);
        const int shift = (i % 5 - 2) * 15 * 60;
        row.bedtimeStart = row.bedtimeStart.addSecs(shift);
        row.bedtimeEnd = row.bedtimeEnd.addSecs(shift);
        row.heartRateStart = row.bedtimeStart;
        row.hrvStart = row.bedtimeStart;
        row.sleepScore = 68 + (i * 7) % 27;
        row.totalSleepDuration = 24000 + (i * 131) % 4000;
        row.averageHeartRate = 48 + (i * 3) % 9;
        oura.push_back(row);
        if (day.year() == 2024 && i % 3 == 0) {
            PolarSleep p;
            p.date = day.toString(Qt::ISODate);
            p.startTime = QDateTime(day.addDays(-1), QTime(23, 10));
            p.endTime = QDateTime(day, QTime(6, 50));
            p.deviceId = QStringLiteral("polar-device");
            p.sleepScore = 70 + i % 20;
            p.heartRateAvg = 50 + i % 6;
            polar.push_back(p);
        }
        if (i % 45 == 7) {
            GarminSleep g;
            g.summaryId = QStringLiteral("garmin-%1").arg(i);
            g.calendarDate = day.toString(Qt::ISODate);
            g.startTime = QDateTime(day.addDays(-1), QTime(22, 40));
            g.endTime = QDateTime(day, QTime(6, 20));
            g.sleepLevelsMap = QStringLiteral("null");
            g.validation = QStringLiteral("DEVICE");
            garmin.push_back(g);
        }
    }
    db.transaction<int>([oura, polar, garmin](Connection &c) {
          for (const OuraSleep &row : oura)
              insertRow(c, ouraSleepsTable(), row);
          for (const PolarSleep &row : polar)
              insertRow(c, polarSleepsTable(), row);
          for (const GarminSleep &row : garmin)
              insertRow(c, garminSleepsTable(), row);
          return 0;
      })
        .waitForFinished();
}

class SleepExplorerViews : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        loadApplicationFonts();
        applyApplicationTheme(GetParam());
        seedNights(db);
    }
    QString shot(const QString &view) const { return testing::sleepShotName(view, GetParam()); }
    static void expectFontsHold(QWidget &root) { testing::expectSleepFontsHold(root); }
    // The page in a window of 1400 x 900 (or the size given), its first load done.
    std::unique_ptr<SleepExplorerPageWithDrawer> openPage(QSize size = QSize(1400, 900))
    {
        auto page = std::make_unique<SleepExplorerPageWithDrawer>(db);
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->resize(size);
        page->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page->state().isLoading(); }, 10000));
        QApplication::processEvents();
        return page;
    }
    static void click(QWidget *widget, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(widget, button, Qt::NoModifier, QPoint(widget->width() / 2, widget->height() / 2));
    }
    // Two neighbouring nights on the workbench, their chart drawn; null when it was not.
    static SleepMultiSessionGraph *showTwoNights(SleepExplorerPageWithDrawer &page)
    {
        SleepExplorerState &state = page.state();
        state.addAllToWorkbench({QStringLiteral("oura-430"), QStringLiteral("oura-431")});
        if (!QTest::qWaitFor([&] { return state.workbench().size() == 2; }, 10000))
            return nullptr;
        SleepMultiSessionGraph *graph = page.workbench()->graph();
        if (!QTest::qWaitFor([&] { return graph->isChartShown(); }, 10000))
            return nullptr;
        settle();
        return graph;
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
};

TEST_P(SleepExplorerViews, SideListShowsMonthsNewestFirstAndSortsThem)
{
    auto page = openPage();
    SleepExplorerSideList *side = page->sideList();
    const QStringList keys = side->shownMonthKeys();
    ASSERT_GE(keys.size(), 24);
    EXPECT_EQ(keys.first(), QStringLiteral("2025-01"));
    EXPECT_EQ(keys.last(), QStringLiteral("2023-01"));
    EXPECT_EQ(side->monthItem(keys.first())->header()->title(), QStringLiteral("2025 January"));
    EXPECT_EQ(side->sortButton()->toolTip(), QStringLiteral("Sort Newest First"));

    click(side->sortButton());
    settle();
    EXPECT_EQ(side->shownMonthKeys().first(), QStringLiteral("2023-01"));
    EXPECT_EQ(side->sortButton()->toolTip(), QStringLiteral("Sort Oldest First"));
    click(side->sortButton());
    settle();

    // Expand/collapse all: all closed -> all open -> all closed.
    click(side->expandButton());
    settle();
    EXPECT_EQ(page->state().expandedMonths().size(), keys.size());
    click(side->expandButton());
    settle();
    EXPECT_TRUE(page->state().expandedMonths().isEmpty());

    // Opening a month by its header shows its rows, newest first. They open over 200 ms, which
    // only the event loop moves on: on a busy machine a few turns of it can take longer.
    MonthSleepItem *march = side->monthItem(QStringLiteral("2024-03"));
    click(march->header());
    ASSERT_TRUE(march->isAnimating());
    settle();
    ASSERT_TRUE(march->isExpanded());
    ASSERT_FALSE(march->rows().isEmpty());
    EXPECT_EQ(march->rows().first()->sleep().date.date(), QDate(2024, 3, 31));
    for (SleepItem *row : march->rows())
        EXPECT_NE(row->sleep().type, QStringLiteral("rest"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !march->isAnimating(); }, 10000));
    EXPECT_EQ(march->rows().first()->parentWidget()->maximumHeight(), QWIDGETSIZE_MAX);
    testing::saveScreenshot(*page, shot(QStringLiteral("side_list")));
    expectFontsHold(*page);
}

// The main window builds every page at start-up: this one reads its nights only once shown.
TEST_P(SleepExplorerViews, APageReadsItsNightsWhenFirstShown)
{
    SleepExplorerPageWithDrawer page(db);
    page.setAttribute(Qt::WA_DontShowOnScreen);
    QApplication::processEvents();
    EXPECT_FALSE(page.state().isLoading());
    EXPECT_TRUE(page.state().sessions().empty());
    page.show();
    // The read may be done before the page's continuation is hung on it, and then ends at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.state().isLoading() && !page.state().sessions().empty(); }, 10000));
}

// "Expand/Collapse All" over years of nights: the rows of months far below the visible part of
// the list are made when the list is scrolled to them, so opening them all does not build
// thousands of rows at once; the months keep their full height meanwhile.
TEST_P(SleepExplorerViews, ExpandingAllMonthsMakesTheRowsOfTheMonthsInView)
{
    auto page = openPage(QSize(1000, 800));
    SleepExplorerSideList *side = page->sideList();
    auto *scroll = side->findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    click(side->expandButton());
    settle();
    const QStringList keys = side->shownMonthKeys();
    ASSERT_GE(keys.size(), 24);
    MonthSleepItem *first = side->monthItem(keys.first());
    MonthSleepItem *last = side->monthItem(keys.last());
    ASSERT_TRUE(first->isExpanded());
    ASSERT_TRUE(last->isExpanded());
    EXPECT_EQ(size_t(first->rows().size()), first->sleeps().size());
    EXPECT_TRUE(last->rows().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first->isAnimating() && !last->isAnimating(); }, 10000));
    settle();
    // Every month stands as tall as its rows will be, so the scroll bar spans the whole list.
    const int rowPitch = first->height() / int(first->sleeps().size());
    EXPECT_GT(last->height(), rowPitch * int(last->sleeps().size()) / 2);

    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    EXPECT_EQ(size_t(last->rows().size()), last->sleeps().size());
    ASSERT_FALSE(last->rows().isEmpty());
    EXPECT_TRUE(last->rows().first()->isVisible());
    // Closing them all drops every row again.
    click(side->expandButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first->isAnimating() && !last->isAnimating(); }, 10000));
    settle();
    for (MonthSleepItem *month : side->monthItems())
        EXPECT_TRUE(month->rows().isEmpty()) << month->monthKey().toStdString();
}

TEST_P(SleepExplorerViews, FilterOpensTheFirstMatchingMonthOnce)
{
    auto page = openPage();
    SleepExplorerSideList *side = page->sideList();
    QSignalSpy applied(side, &SleepExplorerSideList::filterApplied);
    QLineEdit *field = side->filterField()->lineEdit();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("polar"));
    EXPECT_EQ(applied.count(), 0);   // waits for the typing to stop
    ASSERT_TRUE(applied.wait(10000));
    settle();
    const QStringList keys = side->shownMonthKeys();
    ASSERT_EQ(keys.size(), 12);   // the months of 2024
    EXPECT_EQ(keys.first(), QStringLiteral("2024-12"));
    MonthSleepItem *first = side->monthItem(keys.first());
    ASSERT_TRUE(first->isExpanded());
    for (SleepItem *row : first->rows())
        EXPECT_EQ(row->sleep().integration, QStringLiteral("polar"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first->isAnimating(); }, 10000));
    testing::saveScreenshot(*page, shot(QStringLiteral("side_list_filtered")));

    // Closed by hand, it stays closed while the text stays.
    click(first->header());
    settle();
    EXPECT_FALSE(side->monthItem(keys.first())->isExpanded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first->isAnimating(); }, 10000));
    EXPECT_TRUE(first->rows().isEmpty());   // closed months keep no rows
    page->state().toggleSortOrder();
    page->state().toggleSortOrder();
    settle();
    EXPECT_FALSE(side->monthItem(keys.first())->isExpanded());

    QTest::keyClicks(field, QStringLiteral("x"));
    ASSERT_TRUE(applied.wait(10000));
    settle();
    EXPECT_EQ(side->emptyText(), QStringLiteral("No sleep data matches your search"));

    field->clear();
    ASSERT_TRUE(applied.wait(10000));
    settle();
    EXPECT_GE(side->shownMonthKeys().size(), 24);
    EXPECT_TRUE(side->emptyText().isEmpty());
}

TEST_P(SleepExplorerViews, WorkbenchTakesRowsAndShowsTheirGraph)
{
    auto page = openPage();
    SleepExplorerWorkbenchWidget *workbench = page->workbench();
    ASSERT_TRUE(workbench->isShowingEmptyText());
    EXPECT_TRUE(workbench->tabs().isEmpty());
    EXPECT_GE(workbench->graphPane()->height(), 200);
    EXPECT_LE(workbench->graphPane()->height(), 900 * 6 / 10);
    testing::saveScreenshot(*page, shot(QStringLiteral("workbench_empty")));
    expectFontsHold(*page);
    QSignalSpy changed(&page->state(), &SleepExplorerState::changed);
    click(workbench->clearButton());
    EXPECT_EQ(changed.count(), 1);

    SleepExplorerSideList *side = page->sideList();
    click(side->monthItem(QStringLiteral("2024-03"))->header());
    settle();
    MonthSleepItem *march = side->monthItem(QStringLiteral("2024-03"));
    ASSERT_GE(march->rows().size(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !march->isAnimating(); }, 10000));
    SleepItem *a = march->rows()[0];
    const QString aId = a->sleep().id;
    click(a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->state().workbench().size() == 1; }, 10000));
    SleepItem *b = side->monthItem(QStringLiteral("2024-03"))->rows()[2];
    const QString bId = b->sleep().id;
    click(b);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->state().workbench().size() == 2; }, 10000));
    settle();
    ASSERT_EQ(workbench->tabs().size(), 2);
    EXPECT_EQ(workbench->tabs()[0]->label(), page->state().workbench()[0].date.toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(workbench->tabs()[0]->tab()->tabColor().rgb(), page->state().getColorForSleep(aId)->rgb());
    EXPECT_FALSE(workbench->isShowingEmptyText());
    // The row's border fades to the sleep's colour.
    SleepItem *aRow = side->monthItem(QStringLiteral("2024-03"))->rows()[0];
    ASSERT_TRUE(aRow->borderTarget());
    EXPECT_EQ(*aRow->borderTarget(), *page->state().getColorForSleep(aId));
    ASSERT_TRUE(QTest::qWaitFor([&] { return aRow->borderColor().rgba() == aRow->borderTarget()->rgba(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !side->monthItem(QStringLiteral("2024-03"))->isAnimating(); }, 10000));

    SleepMultiSessionGraph *graph = workbench->graph();
    ASSERT_TRUE(QTest::qWaitFor([&] { return graph->isChartShown(); }, 10000));
    EXPECT_EQ(graph->legendTexts().size(), 2);
    ASSERT_TRUE(workbench->viewToggle()->isVisible());
    EXPECT_EQ(workbench->viewToggle()->toolTip(), QStringLiteral("Maximize"));
    // In the graph's top right corner, 8 pixels in.
    QWidget *toggleBox = workbench->viewToggle()->parentWidget();
    EXPECT_EQ(toggleBox->geometry().right(), toggleBox->parentWidget()->width() - 9);
    EXPECT_EQ(toggleBox->geometry().top(), 8);
    testing::saveScreenshot(*page, shot(QStringLiteral("workbench_two")));
    testing::saveScreenshot(*graph, shot(QStringLiteral("graph_time_from_start")));
    expectFontsHold(*page);

    // Hovering a tab hands its sleep to the graph; leaving hands none.
    QWidget *tab = workbench->tabs()[1]->tab();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), tab->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(tab, &enter);
    EXPECT_EQ(workbench->graphProvider().hoveredSessionId(), std::optional<QString>(bId));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tab, &leave);
    EXPECT_EQ(workbench->graphProvider().hoveredSessionId(), std::nullopt);

    // The pointer over a row grows its card to 102%; leaving brings it back.
    SleepItem *grown = side->monthItem(QStringLiteral("2024-03"))->rows()[1];
    const int restingWidth = grown->card()->width();
    QEnterEvent rowEnter(QPointF(5, 5), QPointF(5, 5), grown->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(grown, &rowEnter);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grown->growth() == 1.0; }, 10000));
    QApplication::processEvents();
    EXPECT_NEAR(grown->card()->width(), restingWidth * 1.02, 2.0);
    QEvent rowLeave(QEvent::Leave);
    QApplication::sendEvent(grown, &rowLeave);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grown->growth() == 0.0; }, 10000));

    // The view toggle switches its tooltip; the pane keeps its height.
    const int paneHeight = workbench->graphPane()->height();
    click(workbench->viewToggle());
    EXPECT_EQ(workbench->viewToggle()->toolTip(), QStringLiteral("Minimize"));
    EXPECT_EQ(workbench->graphPane()->height(), paneHeight);
    EXPECT_TRUE(workbench->isPaneFading());   // the content comes in again, sliding up into place
    QWidget *paneContent = workbench->graphPane()->findChild<QStackedLayout *>()->currentWidget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workbench->isPaneFading(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return paneContent->y() == 0; }, 10000));


    // Tapping a row again takes it out; closing the last tab brings the empty text back.
    click(side->monthItem(QStringLiteral("2024-03"))->rows()[2]);
    settle();
    EXPECT_EQ(page->state().workbench().size(), 1u);
    EXPECT_EQ(workbench->tabs().size(), 1);
    QApplication::sendEvent(workbench->tabs()[0]->tab(), &enter);
    workbench->tabs()[0]->tab()->findChild<ZavorizIconButton *>()->click();
    settle();
    EXPECT_TRUE(page->state().workbench().empty());
    EXPECT_TRUE(workbench->isShowingEmptyText());
    EXPECT_EQ(workbench->graphProvider().hoveredSessionId(), std::nullopt);
}

TEST_P(SleepExplorerViews, TheEmptyWorkbenchStaysReadableAfterTheThemeSwitches)
{
    auto page = openPage();
    SleepExplorerWorkbenchWidget *workbench = page->workbench();
    ASSERT_TRUE(workbench->isShowingEmptyText());
    applyApplicationTheme(!GetParam());
    settle();
    // The empty text stands out from the workbench's background in the new theme.
    QLabel *title = nullptr;
    for (QLabel *label : workbench->findChildren<QLabel *>())
        if (label->text() == QStringLiteral("No sleep data selected"))
            title = label;
    ASSERT_NE(title, nullptr);
    const QImage image = workbench->grab(QRect(title->mapTo(workbench, QPoint(0, 0)), title->size())).toImage();
    const int background = qGray(image.pixel(0, 0));
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, std::abs(qGray(image.pixel(x, y)) - background));
    EXPECT_GT(strongest, 100);
    applyApplicationTheme(GetParam());
}

TEST_P(SleepExplorerViews, RowMenuAddsTheRestOfTheMonthInItsOrder)
{
    auto page = openPage();
    SleepExplorerSideList *side = page->sideList();
    click(side->monthItem(QStringLiteral("2023-02"))->header());
    settle();
    MonthSleepItem *february = side->monthItem(QStringLiteral("2023-02"));
    const size_t count = february->sleeps().size();
    ASSERT_EQ(count, 29u);   // 28 Oura nights and a Garmin one
    ASSERT_EQ(size_t(february->rows().size()), count);
    const SleepSessionSearchResult second = february->rows()[1]->sleep();
    page->state().addToWorkbench(second.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->state().workbench().size() == 1; }, 10000));

    const QList<ZavorizMenuItem> items = february->contextMenuItems(february->rows()[0]->sleep());
    QStringList labels;
    for (const ZavorizMenuItem &item : items)
        labels << item.label;
    EXPECT_EQ(labels, (QStringList{"Open Details", "Add to Workbench", "Add all from month"}));
    items[2].action();
    // One read after another, each redrawing the graph of the nights so far: slow on a busy machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->state().workbench().size() == count; }, 90000))
        << page->state().workbench().size();
    const auto &bench = page->state().workbench();
    EXPECT_EQ(bench[0].id, second.id);   // already there: not added twice
    EXPECT_EQ(bench[1].id, february->sleeps()[0].id);
    EXPECT_EQ(bench[2].id, february->sleeps()[2].id);

    // A secondary click on a row opens its menu at once. The month may still build its rows
    // again as the last reads land, and a new row is squeezed until the month's layout has run:
    // the row is looked up once the month has settled, right before the click.
    settle();
    SleepItem *row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            MonthSleepItem *month = side->monthItem(QStringLiteral("2023-02"));
            row = month->rows()[0];
            return !month->isAnimating() && row->height() > 20;
        },
        10000))
        << "height " << row->height();
    QTest::mouseClick(row, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    ASSERT_NE(openContextMenu(row), nullptr) << "row at " << row->mapTo(row->window(), QPoint(20, 20)).y()
                                             << " visible " << row->isVisible() << " height " << row->height();
    openContextMenu(row)->close();
}

TEST_P(SleepExplorerViews, GraphModesChipsAndVisualizations)
{
    auto page = openPage();
    SleepExplorerState &state = page->state();
    const QStringList ids{QStringLiteral("oura-430"), QStringLiteral("oura-431")};
    state.addAllToWorkbench(ids);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.workbench().size() == 2; }, 10000));
    SleepMultiSessionGraph *graph = page->workbench()->graph();
    ASSERT_TRUE(QTest::qWaitFor([&] { return graph->isChartShown(); }, 10000));
    EXPECT_EQ(graph->xAxisDropdown()->shownText(), QStringLiteral("Time from Start"));

    QStringList chipLabels;
    for (ZavorizChipWithDropdown *chip : graph->chips())
        chipLabels << chip->findChild<QLabel *>()->text();
    EXPECT_EQ(chipLabels, (QStringList{"Hr", "Hrv", "Hypnogram"}));

    // Time of day from the dropdown.
    QComboBox *combo = graph->xAxisDropdown()->comboBox();
    ASSERT_TRUE(combo);
    emit combo->activated(1);
    settle();
    EXPECT_EQ(page->workbench()->graphProvider().xAxisMode(), SleepXAxisDisplayMode::timeOfDay);
    EXPECT_EQ(graph->chart()->spec().axis(QString::fromLatin1(kPrimaryXAxis))->title, QStringLiteral("Time of Day"));
    testing::saveScreenshot(*graph, shot(QStringLiteral("graph_time_of_day")));

    // The hypnogram chip puts the phase scale on the left.
    graph->chips()[2]->checkbox()->click();
    settle();
    ASSERT_TRUE(state.workbench().size() == 2);
    const ChartAxis *primary = graph->chart()->spec().axis(QString::fromLatin1(kPrimaryYAxis));
    ASSERT_TRUE(primary);
    EXPECT_EQ(primary->title, QStringLiteral("Sleep Phase"));
    EXPECT_TRUE(graph->chart()->tickLabels(QString::fromLatin1(kPrimaryYAxis)).contains(QStringLiteral("REM")));
    emit graph->xAxisDropdown()->comboBox()->activated(0);
    settle();
    // Heart rate to the right, so both scales show.
    ZavorizDropdownButton *side = graph->chips()[0]->dropdown();
    ASSERT_TRUE(side && side->comboBox());
    emit side->comboBox()->activated(1);
    settle();
    EXPECT_TRUE(graph->chart()->spec().axis(QString::fromLatin1(kSecondaryYAxis)));
    testing::saveScreenshot(*graph, shot(QStringLiteral("graph_hypnogram_axis")));

    // The popover: a checkbox keeps it open; two nights offer the combined average.
    click(graph->visualizationsButton());
    ASSERT_TRUE(graph->popoverController()->isOpen());
    const QList<ZavorizCheckbox *> boxes = graph->visualizationCheckboxes();
    ASSERT_NE(boxes[0], nullptr);
    boxes[1]->click();
    settle();
    EXPECT_TRUE(page->workbench()->graphProvider().showIndividualAverages());
    EXPECT_TRUE(graph->popoverController()->isOpen());
    EXPECT_TRUE(graph->visualizationsPopover()->isVisible());
    testing::saveScreenshot(*graph->visualizationsPopover(), shot(QStringLiteral("graph_visualizations")));
    graph->popoverController()->close();
    EXPECT_FALSE(graph->visualizationsPopover()->isVisible());

    // No variable: the hint instead of the chart.
    for (const QString &v : page->workbench()->graphProvider().selectedVariables())
        page->workbench()->graphProvider().toggleVariable(v);
    settle();
    EXPECT_EQ(graph->stateText(), QStringLiteral("Select variables to display."));
}

// In the app's first window size, beside the navigation's sidebar, the popover opens whole inside
// the window, its options readable, although the screen reaches further right than the window.
TEST_P(SleepExplorerViews, TheVisualizationsPopoverStaysInsideTheSmallestWindow)
{
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto *row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *sidebar = new QWidget(&window);
    sidebar->setFixedWidth(240);
    row->addWidget(sidebar);
    auto *page = new SleepExplorerPageWithDrawer(db, &window);
    row->addWidget(page, 1);
    window.resize(1000, 800);
    // The window's right edge well left of the screen's.
    window.move(-400, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->state().isLoading(); }, 10000));
    SleepMultiSessionGraph *graph = showTwoNights(*page);
    ASSERT_NE(graph, nullptr);
    click(graph->visualizationsButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return graph->visualizationsPopover()->isVisible(); }, 10000));
    settle();
    QWidget &popover = *graph->visualizationsPopover();
    const QList<testing::LayoutFinding> findings =
        testing::auditPlacement(popover, window) + testing::auditLayout(popover);
    EXPECT_TRUE(findings.isEmpty()) << testing::describeLayoutFindings(findings).toStdString();
    graph->popoverController()->close();
}

TEST_P(SleepExplorerViews, TheGraphToolbarsControlsLineUpAtTheirBottomEdges)
{
    auto page = openPage();
    SleepMultiSessionGraph *graph = showTwoNights(*page);
    ASSERT_NE(graph, nullptr);
    const auto bottom = [&](QWidget *w) { return w->mapTo(graph, QPoint(0, w->height())).y(); };
    ASSERT_NE(graph->xAxisDropdown()->comboBox(), nullptr);
    ASSERT_FALSE(graph->chips().isEmpty());
    const int dropdownBottom = bottom(graph->xAxisDropdown()->comboBox());
    EXPECT_EQ(bottom(graph->visualizationsButton()), dropdownBottom);
    // The ticked chip, which shows its axis dropdown, is the tallest of its row and ends there too.
    EXPECT_EQ(bottom(graph->chips()[0]), dropdownBottom);
}

// Where the toolbar wraps, its rows stand 8 apart (its controls 16); the chips' rows 4 apart
// (the chips 8).
TEST_P(SleepExplorerViews, TheGraphToolbarsWrappedRowsStandCloserThanItsControls)
{
    auto page = openPage();
    SleepMultiSessionGraph *graph = showTwoNights(*page);
    ASSERT_NE(graph, nullptr);
    ASSERT_GE(graph->chips().size(), 2);
    const auto rowGap = [](QLayout *layout) {
        // Narrower than any item: each stands on a row of its own.
        layout->setGeometry(QRect(0, 0, 1, 10000));
        QList<QRect> shown;
        for (int i = 0; i < layout->count(); ++i)
            if (!layout->itemAt(i)->isEmpty())
                shown << layout->itemAt(i)->geometry();
        return shown.size() < 2 ? -1 : shown[1].top() - shown[0].bottom() - 1;
    };
    EXPECT_EQ(rowGap(graph->xAxisDropdown()->parentWidget()->layout()), 8);
    EXPECT_EQ(rowGap(graph->chips()[0]->parentWidget()->layout()), 4);
}

TEST_P(SleepExplorerViews, OneNightOffersNoCombinedAverage)
{
    auto page = openPage();
    page->state().addToWorkbench(QStringLiteral("oura-100"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->state().workbench().size() == 1; }, 10000));
    settle();
    SleepMultiSessionGraph *graph = page->workbench()->graph();
    const QList<ZavorizCheckbox *> boxes = graph->visualizationCheckboxes();
    EXPECT_EQ(boxes[0], nullptr);
    EXPECT_EQ(boxes[1]->text(), QStringLiteral("Show individual averages"));
    EXPECT_EQ(boxes[2]->text(), QStringLiteral("Hide individual sessions"));
}

TEST_P(SleepExplorerViews, ANightsTimeAxisTicksWholeHoursThatFitAndANightWithoutSamplesSaysSo)
{
    auto page = openPage();
    page->resize(1000, 800);   // the workbench beside the list at the window's default size
    page->state().addToWorkbench(QStringLiteral("oura-100"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->state().workbench().size() == 1; }, 10000));
    SleepMultiSessionGraph *graph = page->workbench()->graph();
    ASSERT_TRUE(QTest::qWaitFor([&] { return graph->isChartShown(); }, 10000));
    settle();
    // A night of seven or eight hours from its start: a label every whole hour or more, each
    // written once, as many as fit side by side.
    QStringList labels = graph->chart()->tickLabels(QString::fromLatin1(kPrimaryXAxis));
    labels.removeAll(QString());
    ASSERT_GE(labels.size(), 2) << labels.join(QLatin1Char(' ')).toStdString();
    const QRegularExpression wholeHours(QStringLiteral("^\\d\\d:00:00$"));
    for (const QString &label : labels)
        EXPECT_TRUE(wholeHours.match(label).hasMatch()) << label.toStdString();
    EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size()) << labels.join(QLatin1Char(' ')).toStdString();
    EXPECT_LE(labels.size(), 8);

    // A Garmin night without stages or samples, with the variables chosen for the night before:
    // the text says so, no chart over made-up axes.
    page->state().clearWorkbench();
    page->state().addToWorkbench(QStringLiteral("garmin-7"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->state().workbench().size() == 1; }, 10000));
    const QString nothing = QStringLiteral("No data available for selected variables.");
    EXPECT_TRUE(QTest::qWaitFor([&] { return graph->stateText() == nothing; }, 10000)) << graph->stateText().toStdString();
    EXPECT_FALSE(graph->isChartShown());
}

TEST_P(SleepExplorerViews, FullScreenSleepShowsTheColumnBesideTheNight)
{
    const Sleep sleep = sleepFromOura(testing::ouraDemoNight(QStringLiteral("o1"), QDate(2024, 3, 5)));
    FullScreenSleepController::Loaders loaders;
    std::vector<DailyActivity> activities(1);
    activities[0].integration = QStringLiteral("garmin");
    activities[0].date = QDateTime(QDate(2024, 3, 4), QTime(0, 0));
    loaders.dailyActivity = [activities](const QDateTime &, const QDateTime &) {
        return QtFuture::makeReadyFuture(activities);
    };
    int sessionLoads = 0;
    loaders.trainingSessions = [&sessionLoads](const QDateTime &, const QDateTime &) {
        ++sessionLoads;
        return QtFuture::makeReadyFuture(std::vector<TrainingSession>{});
    };
    FullScreenSleep page(sleep, new FullScreenSleepController(loaders));
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(1500, 1000);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.columnTexts().size() == 2; }, 10000));
    EXPECT_EQ(page.columnTexts()[0], QStringLiteral("Previous day activity"));
    EXPECT_TRUE(page.columnTexts()[1].startsWith(QStringLiteral("Daily activity · Garmin")));
    EXPECT_EQ(sessionLoads, 1);
    ASSERT_TRUE(page.details());
    settle();
    testing::saveScreenshot(page, shot(QStringLiteral("full_screen")));
    expectFontsHold(page);
}

TEST(SleepExplorerRows, MetricsLineAndDurations)
{
    SleepSessionSearchResult night;
    night.duration = 25500;
    night.sleepScore = 82;
    night.hrAvg = 51;
    EXPECT_EQ(sleepExplorerMetricsLine(night), QStringLiteral("7h 5m • Score: 82 • 51 bpm"));
    night = {};
    night.duration = 45 * 60;
    EXPECT_EQ(sleepExplorerMetricsLine(night), QStringLiteral("45m"));
    night = {};
    night.sleepScore = 0;
    EXPECT_EQ(sleepExplorerMetricsLine(night), QString());
    EXPECT_EQ(sleepExplorerDuration(3540), QStringLiteral("59m"));
    EXPECT_EQ(sleepExplorerRowDatePattern(QStringLiteral("dd.MM.yyyy HH:mm")), QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(sleepExplorerIntegrationColor(QStringLiteral("Garmin")).rgba(), 0xFF2196F3u);
    EXPECT_EQ(sleepExplorerIntegrationColor(QStringLiteral("whoop")).rgba(), 0xFF9E9E9Eu);

    SleepSessionSearchResult march;
    march.integration = QStringLiteral("oura");
    march.date = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    EXPECT_TRUE(sleepExplorerMatchesFilter(march, QStringLiteral("2024-03")));
    EXPECT_FALSE(sleepExplorerMatchesFilter(march, QStringLiteral("12:00")));
    EXPECT_TRUE(sleepExplorerMatchesFilter(march, QStringLiteral("our")));
}

INSTANTIATE_TEST_SUITE_P(Themes, SleepExplorerViews, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace zavoriz
