#include "home/dashboard_grid_v2/views/dashboard_grid.h"
#include "home/dashboard_grid_v2/views/dashboard_grid_layout_view.h"
#include "home/home_page_controller.h"
#include "home/views/home_page.h"
#include "home/widget_add/views/home_page_add_widget_panel.h"
#include "home/views/home_page_top_actions.h"
#include "home/widgets/views/onboarding_widget.h"
#include "home/widgets/views/zavoriz_widget_kinds.h"
#include "home/widgets/views/zavoriz_widget_widget.h"

#include "core/service_registry.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_icon.h"
#include "common_components/abstract_zavoriz_widget_controller.h"
#include "common_components/graph/graph_with_data_query_controller.h"
#include "common_components/graph/views/graph_with_data_query.h"
#include "home/home_test_widgets.h"
#include "home/widgets/data_table/data_table_with_data_query_controller.h"
#include "home/widgets/graph_widget_controller.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

#include <QPointer>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QGraphicsBlurEffect>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QVariantAnimation>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace zavoriz {
namespace {

using testing::dashboardTestWidget;

template <typename T> void settleOn(QFuture<T> future)
{
    QFutureWatcher<T> watcher;
    watcher.setFuture(future);
    while (!watcher.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
}

void processEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Shows the home page at a size with its grid laid out.
void showPage(HomePage &page, QSize size)
{
    page.resize(size);
    page.show();
    page.grid()->rebuildNow();
    processEvents();
}

struct Themed {
    explicit Themed(bool dark) { applyApplicationTheme(dark); }
    ~Themed() { applyApplicationTheme(true); }
};

// Daily rows of a distance and a heart rate over March 2024.
ValueList graphRows()
{
    ValueList rows;
    for (int d = 0; d < 28; ++d) {
        const qint64 day = QDateTime(QDate(2024, 3, 1).addDays(d), QTime(8, 0)).toMSecsSinceEpoch();
        rows.push_back(Value::map({{"date", day},
                                   {"garmin.training.distance", std::round(8000 + 3000 * std::sin(d / 2.5))},
                                   {"garmin.training.hr_average", 140 + (d % 5) * 3}}));
    }
    return rows;
}

ZavorizWidget graphWidget(const QString &id, const QString &name, qint64 x, qint64 y, qint64 w, qint64 h,
                          GraphType type)
{
    ZavorizWidget widget = dashboardTestWidget(id, ZavorizWidgetType::Graph, x, y, w, h);
    widget.name = name;
    widget.timeRange =
        ZavorizWidgetTimeRange{QDateTime(QDate(2024, 3, 1), QTime()), QDateTime(QDate(2024, 3, 28), QTime()),
                               ZavorizWidgetTimeRangeQuickSelection::Custom};
    GraphConfiguration config;
    config.id = id + "-graph";
    ZavorizVariable v;
    v.key = id + "-v";
    v.variable = QStringLiteral("garmin.training.distance");
    v.name = QStringLiteral("Distance");
    v.color = 0xFF98C1D9;
    v.type = type;
    config.variables = {v};
    widget.graphConfiguration = config;
    return widget;
}

class HomeViews : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ServiceRegistry::instance().registerNow<GraphMetricQuery>(std::make_shared<GraphMetricQuery>(
            [](const QStringList &, const DateTimeRange &, const std::optional<ZavorizFilters> &) {
                return QtFuture::makeReadyFuture(graphRows());
            }));
    }
    HomeViews()
    {
        const QString dir = m_dir.path();
        m_repository = DashboardRepository([dir] { return QtFuture::makeReadyFuture(dir); });
        m_controller = std::make_unique<HomePageController>(m_repository, [](const QString &id) {
            return ServiceRegistry::instance().find<AbstractZavorizWidgetController>(id);
        });
    }
    std::vector<ZavorizWidget> stored(const QString &name) const
    {
        return m_repository.getDashboardWidgets(name).result();
    }
    // Stores the dashboard "d" with these widgets, loads it and shows a grid of it in the window,
    // 1320 by 700; the grid is not built yet.
    DashboardGrid *showGrid(QWidget &window, const std::vector<ZavorizWidget> &widgets)
    {
        m_repository.writeSingleDashboard("d", widgets).waitForFinished();
        settleOn(m_controller->loadDashboards());
        window.resize(1320, 700);
        auto *grid = new DashboardGrid(*m_controller, {}, false, &window);
        grid->resize(1320, 700);
        window.show();
        return grid;
    }

    QTemporaryDir m_dir;
    DashboardRepository m_repository;
    std::unique_ptr<HomePageController> m_controller;
};

struct ColumnsCase {
    int width;
    int columns;
};
class HomeGridColumns : public HomeViews, public ::testing::WithParamInterface<ColumnsCase> {};

TEST_P(HomeGridColumns, FollowTheWindowWidth)
{
    m_repository
        .writeSingleDashboard("d",
                              {dashboardTestWidget("cols-a", ZavorizWidgetType::QueryValue, 0, 0, 12, 2)})
        .waitForFinished();
    settleOn(m_controller->loadDashboards());
    QWidget window;
    window.resize(GetParam().width, 600);
    auto *grid = new DashboardGrid(*m_controller, {}, false, &window);
    grid->resize(GetParam().width, 600);
    window.show();
    grid->rebuildNow();
    EXPECT_EQ(grid->columns(), GetParam().columns);
    EXPECT_EQ(grid->layoutView()->layoutOf("cols-a")->width, GetParam().columns);
}

INSTANTIATE_TEST_SUITE_P(Widths, HomeGridColumns,
                         ::testing::Values(ColumnsCase{1320, 12}, ColumnsCase{880, 8}, ColumnsCase{500, 6}),
                         [](const auto &info) { return std::to_string(info.param.width); });

TEST_F(HomeViews, DraggingInEditModeWritesThePlaceToTheFile)
{
    QWidget window;
    DashboardGrid *grid =
        showGrid(window, {dashboardTestWidget("drag-a", ZavorizWidgetType::QueryValue, 0, 0, 2, 2),
                          dashboardTestWidget("drag-b", ZavorizWidgetType::QueryValue, 4, 1, 2, 2)});
    m_controller->setEditing(true);
    grid->rebuildNow();
    DashboardGridLayoutView *view = grid->layoutView();
    const int builds = grid->buildCount();

    // A real drag: press on the item, move three columns right and one row down, release.
    const QRect from = view->itemRect(*view->layoutOf("drag-a"));
    const QPoint press = from.center();
    QWidget *surface = view->childAt(press);
    ASSERT_NE(surface, nullptr);
    const QRect to = view->itemRect({3, 1, 2, 2});
    const QPoint release = press + (to.topLeft() - from.topLeft());
    QMouseEvent down(QEvent::MouseButtonPress, press, surface->mapToGlobal(press), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &down);
    QMouseEvent move(QEvent::MouseMove, release, surface->mapToGlobal(release), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(surface, &move);
    QMouseEvent up(QEvent::MouseButtonRelease, release, surface->mapToGlobal(release), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &up);

    settleOn(m_repository.listDashboards()); // the saves were asked before
    processEvents();
    std::map<QString, ZavorizWidget> byId;
    for (const ZavorizWidget &w : stored("d"))
        byId[w.id] = w;
    EXPECT_EQ((std::pair{byId["drag-a"].x, byId["drag-a"].y}), (std::pair<qint64, qint64>{3, 1}));
    // b overlapped the new place and was pushed below it.
    EXPECT_EQ((std::pair{byId["drag-b"].x, byId["drag-b"].y}), (std::pair<qint64, qint64>{4, 3}));
    grid->rebuildNow();
    EXPECT_GT(grid->buildCount(), builds);
    EXPECT_EQ(*grid->layoutView()->layoutOf("drag-a"), (DashboardItemLayout{3, 1, 2, 2}));
}

// In edit mode a moved item and the one it pushes aside glide to their places over 200 ms; the
// rebuild that follows the saved move carries the glide over to the new tiles.
TEST_F(HomeViews, AMoveGlidesToItsPlaceAcrossTheRebuild)
{
    QWidget window;
    DashboardGrid *grid =
        showGrid(window, {dashboardTestWidget("glide-a", ZavorizWidgetType::QueryValue, 0, 0, 2, 2),
                          dashboardTestWidget("glide-b", ZavorizWidgetType::QueryValue, 4, 1, 2, 2)});
    m_controller->setEditing(true);
    grid->rebuildNow();
    DashboardGridLayoutView *view = grid->layoutView();
    qint64 now = 5000;
    view->setAnimationClock([&now] { return now; });
    QSignalSpy finished(view, &DashboardGridLayoutView::movesFinished);
    const QRect fromA = view->widgetOf("glide-a")->geometry();
    const QRect fromB = view->widgetOf("glide-b")->geometry();

    view->moveItem("glide-a", {3, 1, 2, 2});
    EXPECT_TRUE(view->isMoving());
    EXPECT_EQ(view->widgetOf("glide-a")->geometry(), fromA); // it starts where it was
    EXPECT_EQ(view->widgetOf("glide-b")->geometry(), fromB);
    const int builds = grid->buildCount();
    now += 100;
    processEvents();
    grid->rebuildNow();
    ASSERT_GT(grid->buildCount(), builds); // new tiles, the glide goes on
    const QRect toA = view->itemRect({3, 1, 2, 2});
    const QRect toB = view->itemRect({4, 3, 2, 2});
    const QRect midA = view->widgetOf("glide-a")->geometry();
    const QRect midB = view->widgetOf("glide-b")->geometry();
    EXPECT_GT(midA.left(), fromA.left());
    EXPECT_LT(midA.left(), toA.left());
    EXPECT_GT(midB.top(), fromB.top());
    EXPECT_LT(midB.top(), toB.top());
    EXPECT_EQ(midA.size(), toA.size());

    now += 150;
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(view->isMoving());
    EXPECT_EQ(view->widgetOf("glide-a")->geometry(), toA);
    EXPECT_EQ(view->widgetOf("glide-b")->geometry(), toB);
}

// A new widget starts at the top left corner, where another may stand: each item that shares
// slots with one before it takes the first free place of its size, row by row from the top, so
// no two tiles cover each other and the tiles fill the grid's width.
TEST_F(HomeViews, ItemsSharingSlotsTakeTheFirstFreePlace)
{
    QWidget window;
    DashboardGrid *grid =
        showGrid(window, {dashboardTestWidget("first", ZavorizWidgetType::QueryValue, 0, 0, 4, 4),
                          dashboardTestWidget("beside", ZavorizWidgetType::QueryValue, 4, 0, 2, 2),
                          dashboardTestWidget("new", ZavorizWidgetType::QueryValue, 0, 0, 2, 2),
                          dashboardTestWidget("wide", ZavorizWidgetType::QueryValue, 3, 1, 3, 1)});
    grid->rebuildNow();
    processEvents();
    DashboardGridLayoutView *view = grid->layoutView();
    EXPECT_EQ(*view->layoutOf("first"), (DashboardItemLayout{0, 0, 4, 4}));
    EXPECT_EQ(*view->layoutOf("beside"), (DashboardItemLayout{4, 0, 2, 2}));
    // Beside "beside" on the top row, where two columns are free.
    EXPECT_EQ(*view->layoutOf("new"), (DashboardItemLayout{6, 0, 2, 2}));
    // It overlaps both the first and beside: the first place three wide is after "new".
    EXPECT_EQ(*view->layoutOf("wide"), (DashboardItemLayout{8, 0, 3, 1}));
    const QRect newTile = view->widgetOf("new")->geometry();
    EXPECT_FALSE(newTile.intersects(view->widgetOf("first")->geometry()));
    EXPECT_FALSE(view->widgetOf("wide")->geometry().intersects(newTile));
}

TEST_F(HomeViews, OutsideEditModeAMoveIsRememberedButNotWritten)
{
    QWidget window;
    DashboardGrid *grid =
        showGrid(window, {dashboardTestWidget("keep-a", ZavorizWidgetType::QueryValue, 0, 0, 2, 2)});
    grid->rebuildNow();
    grid->layoutView()->moveItem("keep-a", {5, 2, 2, 2});
    settleOn(m_repository.listDashboards());
    EXPECT_EQ(stored("d")[0].x, 0);
    EXPECT_EQ(*grid->layoutView()->layoutOf("keep-a"), (DashboardItemLayout{5, 2, 2, 2}));
}

TEST_F(HomeViews, HostsShareTheGraphControllerOfTheirId)
{
    const ZavorizWidget widget = graphWidget("share-g", "Weekly distance", 0, 0, 4, 3, GraphType::Bar);
    ZavorizWidgetWidget first(widget, false);
    ZavorizWidgetWidget second(widget, true);
    auto *controller = dynamic_cast<GraphWidgetController *>(
        ServiceRegistry::instance().find<AbstractZavorizWidgetController>("share-g"));
    ASSERT_NE(controller, nullptr);
    EXPECT_NE(first.content()->findChild<GraphWithDataQuery *>(), nullptr);
    EXPECT_NE(second.content()->findChild<GraphWithDataQuery *>(), nullptr);
    EXPECT_EQ(&dynamic_cast<GraphWidgetController *>(
                   ServiceRegistry::instance().find<AbstractZavorizWidgetController>("share-g"))
                   ->graphController(),
              &controller->graphController());
}

class OtherKindController final : public AbstractZavorizWidgetController {
public:
    using AbstractZavorizWidgetController::AbstractZavorizWidgetController;

protected:
    QFuture<void> fetchData(quint64) override { return QtFuture::makeReadyFuture(); }
};

TEST_F(HomeViews, AControllerOfAnotherKindIsReplaced)
{
    const ZavorizWidget widget = graphWidget("swap-g", "Graph", 0, 0, 4, 3, GraphType::Line);
    ServiceRegistry::instance().registerNow<AbstractZavorizWidgetController>(
        std::make_shared<OtherKindController>(widget), "swap-g");
    AbstractZavorizWidgetController *controller = ensureWidgetController(widget, ServiceRegistry::instance());
    EXPECT_NE(dynamic_cast<GraphWidgetController *>(controller), nullptr);
    EXPECT_EQ(ServiceRegistry::instance().find<AbstractZavorizWidgetController>("swap-g"), controller);
}

// A list that becomes the other kind of list keeps its id; its rows come from the new domain.
TEST_F(HomeViews, AListThatChangesItsDomainGetsAControllerOfTheNewDomain)
{
    const ZavorizWidget training = dashboardTestWidget("swap-list", ZavorizWidgetType::TrainingList);
    auto *first = dynamic_cast<DataTableWithDataQueryController *>(
        ensureWidgetController(training, ServiceRegistry::instance()));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->domain(), DomainType::Training);
    EXPECT_EQ(ensureWidgetController(training, ServiceRegistry::instance()), first);

    ZavorizWidget sleep = training;
    sleep.type = ZavorizWidgetType::SleepList;
    auto *second = dynamic_cast<DataTableWithDataQueryController *>(
        ensureWidgetController(sleep, ServiceRegistry::instance()));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->domain(), DomainType::Sleep);
    EXPECT_EQ(ServiceRegistry::instance().find<AbstractZavorizWidgetController>("swap-list"), second);
}

// A widget host (a graph's or a value's) 300 wide and `height` high, placed in a frame as the
// dashboard grid places it: a top-level widget would be held at its content's minimum height.
struct PlacedHost {
    PlacedHost(bool graph, const QString &prefix, int height)
        : frame(), host(graph ? graphWidget(QStringLiteral("%1-%2").arg(prefix).arg(height), "Graph", 0, 0, 4,
                                            3, GraphType::Line)
                              : dashboardTestWidget(QStringLiteral("%1-v-%2").arg(prefix).arg(height)),
                        false, &frame)
    {
        frame.resize(320, 400);
        host.setGeometry(0, 0, 300, height);
        frame.show();
        processEvents();
    }
    QWidget frame;
    ZavorizWidgetWidget host;
};

struct HostHeightCase {
    int height;
    bool graph;
    bool title;
    int spacing;
    int titleSize;
};
class WidgetHostHeight : public ::testing::TestWithParam<HostHeightCase> {};

TEST_P(WidgetHostHeight, SetsTitleAndSpacing)
{
    const HostHeightCase &c = GetParam();
    PlacedHost placed(c.graph, QStringLiteral("host"), c.height);
    ZavorizWidgetWidget &host = placed.host;
    ASSERT_EQ(host.height(), c.height);
    EXPECT_EQ(host.isTitleShown(), c.title);
    EXPECT_EQ(host.spacing(), c.spacing);
    EXPECT_EQ(host.titlePixelSize(), c.titleSize);
}

INSTANTIATE_TEST_SUITE_P(
    Heights, WidgetHostHeight,
    ::testing::Values(HostHeightCase{119, false, false, 4, 14}, HostHeightCase{120, false, true, 4, 14},
                      HostHeightCase{200, false, true, 8, 18}, HostHeightCase{199, true, true, 2, 12},
                      HostHeightCase{200, true, true, 4, 16}),
    [](const auto &info) {
        return std::string(info.param.graph ? "graph_" : "value_") + std::to_string(info.param.height);
    });

// Waits for a fade to end (a stopped one has ended already).
bool fadeEnds(QAbstractAnimation *animation)
{
    return animation->state() == QAbstractAnimation::Stopped ||
           QSignalSpy(animation, &QAbstractAnimation::finished).wait(10000);
}

TEST(WidgetHostOverlay, FadesInOverABlurOfTheCardAndOut)
{
    const ZavorizWidget widget = dashboardTestWidget(QStringLiteral("host-overlay"));
    QWidget frame;
    frame.resize(320, 200);
    ZavorizWidgetWidget host(widget, false, &frame);
    host.setGeometry(0, 0, 300, 100);
    frame.show();
    processEvents();
    ASSERT_FALSE(host.isTitleShown());
    // The pointer leaves, whatever the platform said on showing.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&host, &leave);
    ASSERT_TRUE(fadeEnds(host.overlayFade()));
    EXPECT_FALSE(host.overlay()->isVisible());

    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    QApplication::sendEvent(&host, &enter);
    EXPECT_TRUE(host.isOverlayShown());
    EXPECT_TRUE(host.overlay()->isVisible());
    QPropertyAnimation *fade = host.overlayFade();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), 200);
    EXPECT_EQ(fade->endValue().toDouble(), 1.0);
    EXPECT_EQ(fade->targetObject(), host.overlay()->graphicsEffect());
    // Behind the name lies a blurred picture of the card, filling the box.
    EXPECT_FALSE(host.overlayBackdrop()->pixmap().isNull());
    EXPECT_EQ(host.overlayBackdrop()->size(), host.overlay()->size());
    ASSERT_TRUE(fadeEnds(fade));
    EXPECT_EQ(qobject_cast<QGraphicsOpacityEffect *>(host.overlay()->graphicsEffect())->opacity(), 1.0);
    EXPECT_TRUE(host.overlay()->isVisible());
    EXPECT_EQ(host.overlay()->pos(), QPoint(8, 8));
    EXPECT_LE(host.overlay()->width(), 200);

    QApplication::sendEvent(&host, &leave);
    EXPECT_FALSE(host.isOverlayShown());
    EXPECT_EQ(fade->endValue().toDouble(), 0.0);
    ASSERT_TRUE(fadeEnds(fade)) << fade->state();
    EXPECT_EQ(qobject_cast<QGraphicsOpacityEffect *>(host.overlay()->graphicsEffect())->opacity(), 0.0);
    EXPECT_FALSE(host.overlay()->isVisible());
}

// The overlay title ends inside the card: on a card of one slot (92 by 66 on a wide grid) the
// name is cut with "…"; on a wide card it stays whole in a box of at most 200.
struct OverlayWidthCase {
    const char *name;
    int width;
    bool whole;
};
class WidgetHostOverlayWidth : public ::testing::TestWithParam<OverlayWidthCase> {};

TEST_P(WidgetHostOverlayWidth, EndsInsideTheCard)
{
    const OverlayWidthCase &c = GetParam();
    ZavorizWidget widget = dashboardTestWidget(QStringLiteral("host-overlay-width"));
    widget.name = QStringLiteral("Steps value");
    QWidget frame;
    frame.resize(420, 200);
    ZavorizWidgetWidget host(widget, false, &frame);
    host.setGeometry(0, 0, c.width, 66);
    frame.show();
    processEvents();
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    QApplication::sendEvent(&host, &enter);
    ASSERT_TRUE(host.isOverlayShown());
    const QRect box = host.overlay()->geometry();
    // The card's inner edge: its margin (2) and spacing (4) on a short card.
    EXPECT_LE(box.right() + 1, c.width - 6);
    EXPECT_LE(box.width(), 200);
    const QLabel *name = nullptr;
    for (const QLabel *label : host.overlay()->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            name = label;
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text() == widget.name, c.whole) << name->text().toStdString();
    EXPECT_EQ(name->text().endsWith(QChar(0x2026)), !c.whole) << name->text().toStdString();
    EXPECT_LE(name->geometry().right(), box.width());
}

INSTANTIATE_TEST_SUITE_P(Widths, WidgetHostOverlayWidth,
                         ::testing::Values(OverlayWidthCase{"one_slot", 92, false},
                                           OverlayWidthCase{"wide", 300, true}),
                         [](const auto &info) { return std::string(info.param.name); });

struct SeparatorCase {
    bool graph;
    int height;
    int separatorHeight;
    bool line;
};
class WidgetHostSeparator : public ::testing::TestWithParam<SeparatorCase> {};

// The separator under the title: a line (a graph's across a divider of height P) or a gap.
TEST_P(WidgetHostSeparator, DrawsTheLineOrLeavesAGap)
{
    const SeparatorCase &c = GetParam();
    PlacedHost placed(c.graph, QStringLiteral("sep"), c.height);
    ZavorizWidgetWidget &host = placed.host;
    ASSERT_TRUE(host.isTitleShown());
    QWidget *separator = host.separator();
    EXPECT_EQ(separator->height(), c.separatorHeight);
    const QImage image = separator->grab().toImage();
    const QColor middle = image.pixelColor(image.width() / 2, (image.height() - 1) / 2);
    EXPECT_EQ(middle == currentTheme().kitBorder, c.line) << middle.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Heights, WidgetHostSeparator,
    ::testing::Values(SeparatorCase{true, 181, 2, true}, SeparatorCase{true, 180, 1, false},
                      SeparatorCase{true, 240, 4, true}, SeparatorCase{false, 151, 1, true},
                      SeparatorCase{false, 150, 2, false}),
    [](const auto &info) {
        return std::string(info.param.graph ? "graph_" : "value_") + std::to_string(info.param.height);
    });

class HomePageLook : public HomeViews, public ::testing::WithParamInterface<bool> {};

TEST_P(HomePageLook, FirstStartShowsTheWelcomeWidget)
{
    Themed theme(GetParam());
    settleOn(m_controller->loadDashboards());
    HomePage page(*m_controller, {});
    showPage(page, {1320, 760});
    EXPECT_FALSE(page.isMobileLayout());
    EXPECT_NE(page.findChild<OnboardingWidget *>(), nullptr);
    EXPECT_FALSE(page.topActions()->isVisible());
    EXPECT_FALSE(testing::saveScreenshot(
                     page, QStringLiteral("dashboard_welcome_%1").arg(GetParam() ? "dark" : "light"))
                     .isEmpty());
}

TEST_P(HomePageLook, GraphsOnTheGridInEditMode)
{
    Themed theme(GetParam());
    const QString suffix = GetParam() ? "dark" : "light";
    std::vector<ZavorizWidget> widgets{
        graphWidget("look-bar-" + suffix, "Weekly running distance", 0, 0, 6, 3, GraphType::Bar),
        graphWidget("look-line-" + suffix, "Distance trend", 6, 0, 6, 3, GraphType::Line),
        dashboardTestWidget("look-value-" + suffix, ZavorizWidgetType::QueryValue, 0, 3, 3, 2)};
    widgets[2].name = "Total distance";
    m_repository.writeSingleDashboard("Running", widgets).waitForFinished();
    settleOn(m_controller->loadDashboards());
    HomePage page(*m_controller, {});
    page.resize(1320, 760);
    page.show();
    page.grid()->rebuildNow();
    for (const ZavorizWidget &w : widgets)
        settleOn(m_controller->refreshWidget(w));
    processEvents();
    EXPECT_FALSE(testing::saveScreenshot(page, QStringLiteral("dashboard_graphs_%1").arg(suffix)).isEmpty());
    m_controller->setEditing(true);
    processEvents();
    if (auto *grow = page.topActions()->findChild<QVariantAnimation *>();
        grow && grow->state() == QAbstractAnimation::Running)
        QSignalSpy(grow, &QAbstractAnimation::finished).wait(2000);
    processEvents();
    EXPECT_TRUE(page.topActions()->isVisible());
    auto *item = page.findChild<DashboardWidgetWithActionButtons *>();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isActionBarShown());
    EXPECT_FALSE(testing::saveScreenshot(page, QStringLiteral("dashboard_edit_%1").arg(suffix)).isEmpty());
}

// The welcome widget's layout follows the window: step cards from 850 wide, the grouped list
// below. Each card's button is a filled kit button with its label at 16, medium weight; the
// "Add widget" one opens the add panel only.
TEST_F(HomeViews, WelcomeStepsFollowTheWindowWidth)
{
    settleOn(m_controller->loadDashboards());
    for (const int width : {850, 849}) {
        QWidget window;
        window.resize(width, 760);
        auto *welcome = new OnboardingWidget(m_controller.get(), &window);
        welcome->setGeometry(0, 0, 400, 700);
        window.show();
        processEvents();
        EXPECT_EQ(welcome->isMobileLayout(), width < 850) << width;
        EXPECT_EQ(welcome->findChild<IosSettingsSection *>() != nullptr, width < 850) << width;
        if (width < 850)
            continue;
        QStringList labels;
        KitButton *addStep = nullptr;
        for (KitButton *button : welcome->findChildren<KitButton *>()) {
            labels << button->text();
            EXPECT_EQ(button->kind(), KitButton::Kind::Primary);
            EXPECT_EQ(button->labelSize(), 16) << button->text().toStdString();
            EXPECT_EQ(button->labelWeight(), 500) << button->text().toStdString();
            if (button->text() == QLatin1String("Add widget"))
                addStep = button;
        }
        EXPECT_EQ(labels, (QStringList{"login", "integrations", "Add widget"}));
        ASSERT_NE(addStep, nullptr);
        m_controller->setEditingWidget(dashboardTestWidget("welcome-editing"));
        addStep->click();
        processEvents();
        EXPECT_TRUE(m_controller->isAddWidgetPanelOpen());
        EXPECT_TRUE(m_controller->editingWidget().has_value());
        m_controller->setAddWidgetPanelShown(false);
    }
}

// On a mobile-size window the welcome widget lists its steps as one grouped section of
// navigation rows, each with its icon; its third row pushes the add-widget panel as a page
// titled "Add Widget", and the side panel's flag is cleared.
TEST_F(HomeViews, OnAMobileWindowTheAddPanelOpensAsAPage)
{
    settleOn(m_controller->loadDashboards());
    QStringList titles;
    QPointer<QWidget> pushed;
    bool closed = false;
    HomePage::Shell shell;
    shell.pushPage = [&](QWidget *page, const QString &title, const QList<QWidget *> &,
                         std::function<void()> &closePage) {
        titles << title;
        pushed = page;
        closePage = [&closed] { closed = true; };
    };
    HomePage page(*m_controller, shell);
    showPage(page, {700, 760});
    ASSERT_TRUE(page.isMobileLayout());
    ASSERT_NE(page.findChild<OnboardingWidget *>(), nullptr);
    EXPECT_NE(page.findChild<OnboardingWidget *>()->findChild<IosSettingsSection *>(), nullptr);
    // The page's own welcome widget finds the controller in the registry; this one is handed it.
    QWidget phone;
    phone.resize(700, 760);
    auto *welcome = new OnboardingWidget(m_controller.get(), &phone);
    phone.show();
    processEvents();
    auto *section = welcome->findChild<IosSettingsSection *>();
    ASSERT_NE(section, nullptr);
    const QList<IosSettingsListTile *> rows = section->findChildren<IosSettingsListTile *>();
    QStringList rowTitles;
    for (IosSettingsListTile *row : rows) {
        rowTitles << row->text();
        EXPECT_EQ(row->type(), IosSettingsListTileType::Navigation);
        EXPECT_NE(row->findChild<ZavorizIcon *>(), nullptr) << row->text().toStdString();
        EXPECT_GE(row->sizeHint().height(), 44);
    }
    ASSERT_EQ(rowTitles,
              (QStringList{"Sign in or register", "Add new integration", "Start creating widgets"}));
    EXPECT_EQ(section->separatorCount(), 2);
    rows[2]->click();
    processEvents();
    ASSERT_EQ(titles, QStringList{"Add Widget"});
    auto *panel = qobject_cast<AddWidgetPanel *>(pushed.data());
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(m_controller->isAddWidgetPanelOpen());
    EXPECT_FALSE(closed);
    delete pushed.data();
}

// On a mobile-size window a widget opens full screen as a page titled with its name; while the
// dashboard is edited its bar has an edit button, which goes back and pushes the widget's edit
// page.
TEST_F(HomeViews, OnAMobileWindowTheFullScreenPageOffersEditWhileEditing)
{
    m_repository
        .writeSingleDashboard("Phone",
                              {dashboardTestWidget("phone-value", ZavorizWidgetType::QueryValue, 0, 0, 3, 2)})
        .waitForFinished();
    settleOn(m_controller->loadDashboards());
    QStringList titles;
    QList<QList<QWidget *>> bars;
    QList<QPointer<QWidget>> barWidgets; // the shell owns them; some go with their page
    QList<QPointer<QWidget>> pushed;
    int closed = 0;
    HomePage::Shell shell;
    shell.pushPage = [&](QWidget *page, const QString &title, const QList<QWidget *> &actions,
                         std::function<void()> &closePage) {
        titles << title;
        bars << actions;
        for (QWidget *action : actions)
            barWidgets << action;
        pushed << page;
        closePage = [&closed] { ++closed; };
    };
    HomePage page(*m_controller, shell);
    showPage(page, {700, 760});
    ASSERT_TRUE(page.isMobileLayout());
    ASSERT_FALSE(m_controller->widgets().empty());
    const ZavorizWidget widget = m_controller->widgets().front();
    page.showFullScreenWidget(widget);
    ASSERT_EQ(titles, QStringList{widget.name});
    EXPECT_TRUE(bars.front().isEmpty()); // not editing: no edit button

    m_controller->setEditing(true);
    processEvents();
    page.showFullScreenWidget(widget);
    ASSERT_EQ(bars.size(), 2);
    ASSERT_EQ(bars.back().size(), 1);
    auto *edit = qobject_cast<QAbstractButton *>(bars.back().front());
    ASSERT_NE(edit, nullptr);
    edit->click();
    processEvents();
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(titles.size(), 3);
    EXPECT_EQ(titles.back(), QStringLiteral("Edit Widget"));
    m_controller->setEditing(false);
    for (QPointer<QWidget> &w : barWidgets)
        delete w.data();
    for (QPointer<QWidget> &p : pushed)
        delete p.data();
}

// The grid makes its items before it places them in the window: the copy button follows the
// window the item stands in, offered on a desktop window and not on a mobile-size one.
TEST_F(HomeViews, GridItemsOfferCopyByTheWindowTheyStandIn)
{
    m_repository
        .writeSingleDashboard("Copying",
                              {dashboardTestWidget("copy-value", ZavorizWidgetType::QueryValue, 0, 0, 3, 2)})
        .waitForFinished();
    settleOn(m_controller->loadDashboards());
    HomePage page(*m_controller, {});
    showPage(page, {1320, 760});
    m_controller->setEditing(true);
    processEvents();
    auto *item = page.findChild<DashboardWidgetWithActionButtons *>();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->actionTooltips(), (QStringList{"Refresh widget", "Edit widget", "Export widget",
                                                   "Copy widget", "Remove widget"}));
    auto *copy = item->actionBar()->findChild<QWidget *>(QStringLiteral("Copy widget"));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isVisible());

    page.resize(700, 760);
    page.grid()->rebuildNow();
    processEvents();
    item = page.findChild<DashboardWidgetWithActionButtons *>();
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->actionTooltips().contains("Copy widget"));
    copy = item->actionBar()->findChild<QWidget *>(QStringLiteral("Copy widget"));
    EXPECT_TRUE(!copy || !copy->isVisible());
}

// A record saved without a move (its size and place unchanged, so the tiles stay) reaches the
// item's buttons: export and copy act on what was saved, not on the record the tile was made with.
TEST_F(HomeViews, ItemButtonsActOnTheRecordSavedSinceTheTileWasMade)
{
    const ZavorizWidget before =
        dashboardTestWidget("saved-value", ZavorizWidgetType::QueryValue, 0, 0, 3, 2);
    m_repository.writeSingleDashboard("d", {before}).waitForFinished();
    settleOn(m_controller->loadDashboards());
    std::vector<ZavorizWidget> exported;
    DashboardWidgetCallbacks callbacks;
    callbacks.exportWidget = [&exported](const ZavorizWidget &widget) { exported.push_back(widget); };
    QWidget window;
    window.resize(1320, 700);
    auto *grid = new DashboardGrid(*m_controller, callbacks, false, &window);
    grid->resize(1320, 700);
    window.show();
    m_controller->setEditing(true);
    grid->rebuildNow();
    const int builds = grid->buildCount();

    ZavorizWidget after = before;
    after.name = QStringLiteral("Renamed");
    after.maxItems = 7;
    settleOn(m_controller->modifyWidget(after));
    grid->rebuildNow();
    EXPECT_EQ(grid->buildCount(), builds); // the tiles are kept

    auto *item = window.findChild<DashboardWidgetWithActionButtons *>();
    ASSERT_NE(item, nullptr);
    const auto press = [item](const char *tooltip) {
        auto *button = item->actionBar()->findChild<QWidget *>(QString::fromLatin1(tooltip));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    };
    press("Export widget");
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported.front(), after);

    press("Copy widget");
    settleOn(m_repository.listDashboards());
    processEvents();
    const std::vector<ZavorizWidget> widgets = stored("d");
    ASSERT_EQ(widgets.size(), 2u);
    EXPECT_EQ(widgets.back().name, QStringLiteral("Copy of Renamed"));
    EXPECT_EQ(widgets.back().maxItems, std::optional<qint64>(7));
}

// Removing or copying a widget from its action bar writes the dashboard's file at once; a write
// that fails does not pass in silence while the grid shows the change.
class UnwritableActions : public HomeViews, public ::testing::WithParamInterface<const char *> {};

TEST_P(UnwritableActions, ReportTheFailedSave)
{
    const ZavorizWidget widget =
        dashboardTestWidget(QStringLiteral("unwritable-%1").arg(GetParam()).remove(' '));
    QWidget window;
    DashboardGrid *grid = showGrid(window, {widget});
    m_controller->setEditing(true);
    grid->rebuildNow();
    auto *item = window.findChild<DashboardWidgetWithActionButtons *>();
    ASSERT_NE(item, nullptr);
    // A plain file where the dashboards folder was: no dashboard file can be written.
    QDir(QDir(m_dir.path()).filePath("dashboards")).removeRecursively();
    {
        QFile blocker(QDir(m_dir.path()).filePath("dashboards"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.write("a file, not a folder");
    }
    QSignalSpy failures(m_controller.get(), &HomePageController::saveFailed);
    auto *button = item->actionBar()->findChild<QWidget *>(QString::fromLatin1(GetParam()));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    ASSERT_TRUE(!failures.isEmpty() || failures.wait(5000)) << "no report of the failed save";
    EXPECT_TRUE(failures.last().at(0).toString().startsWith("Error saving dashboard: "))
        << failures.last().at(0).toString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Buttons, UnwritableActions, ::testing::Values("Remove widget", "Copy widget"),
                         [](const auto &info) {
                             return QString::fromLatin1(info.param).remove(' ').toStdString();
                         });

// A record saved with another kind in the same place (as an accepted chat proposal may be) gets a
// tile of its new kind at once.
TEST_F(HomeViews, ARecordSavedWithAnotherKindGetsANewTile)
{
    const ZavorizWidget before =
        dashboardTestWidget("kind-change", ZavorizWidgetType::QueryValue, 0, 0, 3, 2);
    QWidget window;
    DashboardGrid *grid = showGrid(window, {before});
    grid->rebuildNow();
    const int builds = grid->buildCount();

    settleOn(m_controller->modifyWidget(before.copyWith({.type = ZavorizWidgetType::ProgressBar})));
    grid->rebuildNow();
    EXPECT_GT(grid->buildCount(), builds);
    auto *item = window.findChild<DashboardWidgetWithActionButtons *>();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->widget().type, ZavorizWidgetType::ProgressBar);
}

// On a tile too narrow for one row of action buttons the bar wraps them onto further rows, each
// button inside the tile, instead of running off its left edge.
TEST_F(HomeViews, ActionButtonsWrapInsideANarrowTile)
{
    QWidget window;
    DashboardGrid *grid =
        showGrid(window, {dashboardTestWidget("narrow", ZavorizWidgetType::Graph, 0, 0, 1, 3)});
    grid->rebuildNow();
    m_controller->setEditing(true);
    processEvents();
    auto *item = grid->findChild<DashboardWidgetWithActionButtons *>();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isActionBarShown());
    ASSERT_LT(item->width(), 150);
    const QStringList tips = item->actionTooltips();
    ASSERT_EQ(tips.size(), 6);
    int rows = 0, lastTop = -1;
    for (const QString &tip : tips) {
        auto *button = item->actionBar()->findChild<QWidget *>(tip);
        ASSERT_NE(button, nullptr) << tip.toStdString();
        const QRect inItem(button->mapTo(item, QPoint(0, 0)), button->size());
        EXPECT_TRUE(item->rect().contains(inItem)) << tip.toStdString();
        if (inItem.top() != lastTop)
            ++rows, lastTop = inItem.top();
    }
    EXPECT_GT(rows, 1);
}

// On a card of one slot high the overlay title and the action bar both show while the pointer is
// over the item: the title ends before the bar; on an item of one slot the bar leaves no room
// for it, and the tooltips of the card and of the bar give the name instead.
struct OverlayBesideBarCase {
    const char *name;
    int width;
    bool overlay;
    bool whole; // the name uncut
};
class ItemOverlayBesideBar : public HomeViews, public ::testing::WithParamInterface<OverlayBesideBarCase> {};

TEST_P(ItemOverlayBesideBar, NeverRunsUnderTheButtons)
{
    const OverlayBesideBarCase &c = GetParam();
    settleOn(m_controller->loadDashboards());
    QWidget window;
    window.resize(1320, 700);
    ZavorizWidget widget = dashboardTestWidget(QStringLiteral("beside-bar-%1").arg(c.width));
    widget.name = QStringLiteral("Steps value");
    DashboardWidgetWithActionButtons item(widget, *m_controller, {}, &window);
    item.setGeometry(0, 0, c.width, 70);
    window.show();
    processEvents();
    auto *host = item.findChild<ZavorizWidgetWidget *>();
    ASSERT_NE(host, nullptr);
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    QApplication::sendEvent(&item, &enter);
    QApplication::sendEvent(host, &enter);
    processEvents();
    ASSERT_TRUE(item.isActionBarShown());
    const QRect bar = item.actionBar()->geometry();
    EXPECT_EQ(host->isOverlayShown(), c.overlay);
    if (c.overlay) {
        const QRect title(host->overlay()->mapTo(&item, QPoint(0, 0)), host->overlay()->size());
        EXPECT_LT(title.right(), bar.left()) << title.right() << " " << bar.left();
        const QLabel *name = nullptr;
        for (const QLabel *label : host->overlay()->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                name = label;
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text() == widget.name, c.whole) << name->text().toStdString();
        EXPECT_TRUE(host->toolTip().isEmpty());
    } else {
        EXPECT_EQ(host->toolTip(), widget.name);
        EXPECT_EQ(item.actionBar()->toolTip(), widget.name);
    }
    // Once the pointer leaves, the bar goes and the tooltip with it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&item, &leave);
    QApplication::sendEvent(host, &leave);
    EXPECT_FALSE(item.isActionBarShown());
    EXPECT_TRUE(host->toolTip().isEmpty());
    EXPECT_TRUE(item.actionBar()->toolTip().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Widths, ItemOverlayBesideBar,
                         ::testing::Values(OverlayBesideBarCase{"one_slot", 96, false, false},
                                           OverlayBesideBarCase{"three_slots", 260, true, false},
                                           OverlayBesideBarCase{"four_slots", 420, true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The welcome widget has no title row: its centred heading stands on the top line of the item,
// where the action bar lies. However wide the item, the heading's text keeps clear of the bar
// while the pointer is over the item; where it would not meet the bar it stays 16 from the top.
struct WelcomeBesideBarCase {
    const char *name;
    int width;
    bool moved; // the heading stands lower than its 16 from the top
};
class WelcomeHeadingBesideBar : public HomeViews,
                                public ::testing::WithParamInterface<WelcomeBesideBarCase> {};

TEST_P(WelcomeHeadingBesideBar, StaysClearOfTheButtons)
{
    const WelcomeBesideBarCase &c = GetParam();
    settleOn(m_controller->loadDashboards());
    QWidget window;
    window.resize(1320, 760);
    const ZavorizWidget widget =
        dashboardTestWidget(QStringLiteral("welcome-%1").arg(c.width), ZavorizWidgetType::Onboarding);
    DashboardWidgetWithActionButtons item(widget, *m_controller, {}, &window);
    item.setGeometry(0, 0, c.width, 400);
    window.show();
    processEvents();
    auto *welcome = item.findChild<OnboardingWidget *>();
    ASSERT_NE(welcome, nullptr);
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    QApplication::sendEvent(&item, &enter);
    processEvents();
    ASSERT_TRUE(item.isActionBarShown());
    QLabel *heading = welcome->heading();
    ASSERT_NE(heading, nullptr);
    const int textWidth = heading->fontMetrics().horizontalAdvance(heading->text());
    const QRect label(heading->mapTo(&item, QPoint(0, 0)), heading->size());
    const QRect text(label.center().x() - textWidth / 2, label.top(), textWidth, label.height());
    const QRect bar = item.actionBar()->geometry();
    EXPECT_FALSE(text.intersects(bar))
        << "text " << text.left() << "," << text.top() << " " << text.width() << "x" << text.height()
        << ", bar " << bar.left() << "," << bar.top() << " " << bar.width() << "x" << bar.height();
    EXPECT_EQ(heading->mapTo(welcome, QPoint(0, 0)).y() > 16, c.moved)
        << heading->mapTo(welcome, QPoint(0, 0)).y();
}

INSTANTIATE_TEST_SUITE_P(Widths, WelcomeHeadingBesideBar,
                         ::testing::Values(WelcomeBesideBarCase{"three_slots", 330, true},
                                           WelcomeBesideBarCase{"four_slots_of_a_small_window", 480, true},
                                           WelcomeBesideBarCase{"wide", 900, false}),
                         [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Themes, HomePageLook, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "dark" : "light"); });

// The bar fades in over 200 ms when the pointer comes over the item and fades out when it
// leaves, then takes no space.
TEST_F(HomeViews, ActionBarFadesInAndOut)
{
    settleOn(m_controller->loadDashboards());
    QWidget window;
    window.resize(1320, 700);
    DashboardWidgetWithActionButtons item(dashboardTestWidget("bar-fade"), *m_controller, {}, &window);
    item.setGeometry(0, 0, 420, 200);
    window.show();
    processEvents();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&item, &leave);
    ASSERT_TRUE(fadeEnds(item.actionBarFade()));
    ASSERT_FALSE(item.actionBar()->isVisible());

    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    QApplication::sendEvent(&item, &enter);
    EXPECT_TRUE(item.isActionBarShown());
    EXPECT_TRUE(item.actionBar()->isVisible());
    QPropertyAnimation *fade = item.actionBarFade();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), 200);
    EXPECT_EQ(fade->endValue().toDouble(), 1.0);
    EXPECT_EQ(fade->targetObject(), item.actionBar()->graphicsEffect());
    ASSERT_TRUE(fadeEnds(fade));
    EXPECT_EQ(qobject_cast<QGraphicsOpacityEffect *>(item.actionBar()->graphicsEffect())->opacity(), 1.0);

    QApplication::sendEvent(&item, &leave);
    EXPECT_FALSE(item.isActionBarShown());
    EXPECT_TRUE(item.actionBar()->isVisible()); // fading out
    EXPECT_EQ(fade->endValue().toDouble(), 0.0);
    ASSERT_TRUE(fadeEnds(fade));
    EXPECT_FALSE(item.actionBar()->isVisible());
}

TEST_F(HomeViews, ActionButtonsFollowTheKind)
{
    settleOn(m_controller->loadDashboards());
    QWidget window;
    window.resize(1320, 700);
    DashboardWidgetWithActionButtons value(dashboardTestWidget("act-v"), *m_controller, {}, &window);
    DashboardWidgetWithActionButtons map(dashboardTestWidget("act-m", ZavorizWidgetType::SessionMap),
                                         *m_controller, {}, &window);
    window.show();
    EXPECT_EQ(value.actionTooltips(), (QStringList{"Refresh widget", "Edit widget", "Export widget",
                                                   "Copy widget", "Remove widget"}));
    EXPECT_TRUE(map.actionTooltips().contains("Show fullscreen"));
    EXPECT_FALSE(value.isActionBarShown());
    m_controller->setEditing(true);
    EXPECT_TRUE(value.isActionBarShown());
    m_controller->setEditingWidget(dashboardTestWidget("act-v"));
    EXPECT_TRUE(value.isHighlighted());
    EXPECT_FALSE(map.isHighlighted());
}

// A press the content takes for itself (a calendar day opening its menu on the press) leaves
// its release to reach the item alone, long after: that is no long press, and a tap is none.
TEST_F(HomeViews, AReleaseWithoutItsPressDoesNotMarkTheItem)
{
    settleOn(m_controller->loadDashboards());
    QWidget window;
    window.resize(900, 600);
    DashboardWidgetWithActionButtons item(dashboardTestWidget("stray-release"), *m_controller, {}, &window);
    item.resize(300, 200);
    window.show();
    const QPointF at(150, 100);
    QMouseEvent release(QEvent::MouseButtonRelease, at, item.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&item, &release);
    EXPECT_FALSE(item.isHighlighted());
    QTest::mouseClick(&item, Qt::LeftButton, {}, at.toPoint());
    EXPECT_FALSE(item.isHighlighted());
}

// In edit mode the slot lines and a fill lie behind the items: an item's own face is never
// crossed by a line, while the free slots show them; out of edit mode neither is drawn.
TEST(DashboardGridEditBackground, LinesAndFillLieBehindTheItemsOnlyWhileEditing)
{
    DashboardGridLayoutView view;
    view.resize(8 + 4 * 100 + 8, 8 + 4 * 100 + 8);
    view.setGrid(4, 100, 0);
    auto *tile = new QWidget;
    tile->setAutoFillBackground(true);
    QPalette palette = tile->palette();
    palette.setColor(QPalette::Window, QColor(200, 40, 40));
    tile->setPalette(palette);
    std::vector<DashboardGridLayoutView::Item> items;
    items.push_back({QStringLiteral("tile"), DashboardItemLayout{0, 0, 2, 2}, tile});
    view.setItems(std::move(items));
    view.show();
    QApplication::processEvents();
    // x 108 is the line between the first two columns; y 50 lies inside the tile, y 350 below it.
    const QImage idle = view.grab().toImage();
    view.setEditing(true);
    QApplication::processEvents();
    const QImage editing = view.grab().toImage();
    EXPECT_EQ(editing.pixelColor(108, 50), QColor(200, 40, 40));
    EXPECT_EQ(editing.pixelColor(60, 50), QColor(200, 40, 40));
    EXPECT_NE(editing.pixelColor(108, 350), editing.pixelColor(60, 350)); // a line in a free slot
    EXPECT_NE(editing.pixelColor(60, 350), idle.pixelColor(60, 350));     // the editing fill
    EXPECT_EQ(idle.pixelColor(108, 350), idle.pixelColor(60, 350));       // no lines out of edit mode
    testing::saveScreenshot(view, "dashboard_grid_edit_background");
}

} // namespace
} // namespace zavoriz
