#include "common_components/progress/progress_bar_controller.h"
#include "common_components/progress/views/progress_bar.h"
#include "common_components/progress/views/progress_bar_editor.h"

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_text_field.h"
#include "common_components/widget_editor/widget_editor_harness.h"
#include "home/home_test_widgets.h"
#include "home/widgets/views/zavoriz_widget_kinds.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

namespace zavoriz {
namespace {

using testing::EditorHarness;
using testing::settleFuture;
using testing::spinEvents;

WidgetMetricQuery rowsOf(double km)
{
    return [km](const QStringList &, const DateTimeRange &, const MetricQueryOptions &) {
        return QtFuture::makeReadyFuture(ValueList{
            Value::map({{"date", QDateTime(QDate(2025, 6, 2), QTime(0, 0)).toMSecsSinceEpoch()}, {"garmin.training.distance", km}})});
    };
}

ZavorizWidget progressRecord(ZavorizWidgetType type, std::optional<ProgressTarget> target)
{
    ZavorizWidget w = testing::dashboardTestWidget("p1", type);
    w.name = "Monthly distance";
    w.progressTarget = std::move(target);
    return w;
}

const ProgressTarget thirtyKm{CalculationType::Sum, ProgressTargetGranularity::Monthly, 30, "garmin.training.distance",
                              LimitType::LessThan};

TEST(ProgressBarView, LinearBarOfHalfTheTargetInBothThemes)
{
    for (const bool dark : {false, true}) {
        applyApplicationTheme(dark);
        ProgressBarController controller(progressRecord(ZavorizWidgetType::ProgressBar, thirtyKm), rowsOf(15));
        ProgressBar view(&controller);
        view.resize(500, 140);
        settleFuture(controller.updateWidget(controller.widget()));
        view.show();
        spinEvents();
        EXPECT_FALSE(view.isCircular());
        EXPECT_EQ(view.linear()->segmentCount(), 50);
        EXPECT_EQ(view.linear()->badgeText(), "50.00%");
        EXPECT_FALSE(testing::saveScreenshot(view, dark ? "widget_progressBar_linear_dark" : "widget_progressBar_linear_light").isEmpty());
    }
    applyApplicationTheme(true);
}

TEST(ProgressBarView, RingOfAnExceededTargetInBothThemes)
{
    for (const bool dark : {false, true}) {
        applyApplicationTheme(dark);
        ProgressBarController controller(progressRecord(ZavorizWidgetType::CircularProgressBar, thirtyKm), rowsOf(90));
        ProgressBar view(&controller);
        view.resize(420, 200);
        settleFuture(controller.updateWidget(controller.widget()));
        view.show();
        spinEvents();
        EXPECT_TRUE(view.isCircular());
        EXPECT_EQ(view.ring()->centreText(), "300.00%");
        EXPECT_EQ(view.ring()->ringColor(), QColor::fromRgba(0xFFC8E6C9));
        EXPECT_EQ(view.valueText(), "90.00 / 30.00");
        EXPECT_FALSE(
            testing::saveScreenshot(view, dark ? "widget_circularProgressBar_ring_dark" : "widget_circularProgressBar_ring_light").isEmpty());
    }
    applyApplicationTheme(true);
}

TEST(ProgressBarEditor, ANewWidgetIsStoredOnceTheTargetIsSaved)
{
    const ZavorizWidget record = progressRecord(ZavorizWidgetType::CircularProgressBar, std::nullopt);
    EditorHarness dashboard({record});
    auto &controller = dashboard.addController(std::make_shared<ProgressBarController>(record, rowsOf(20)), record.id);
    settleFuture(controller.updateWidget(record));
    ProgressBarEditor editor(record, dashboard.registry);
    editor.resize(420, 560);
    editor.show();
    spinEvents();

    editor.saveType(CalculationType::Cumulative);   // before any metric: the picker's frame turns red
    EXPECT_TRUE(controller.errors().contains("variable"));
    editor.saveVariable("garmin.training.distance");
    EXPECT_FALSE(dashboard.stored(record.id)->progressTarget);

    editor.targetField()->field()->findChild<QLineEdit *>()->setText("100");
    editor.targetField()->save();
    spinEvents();
    const std::optional<ZavorizWidget> stored = dashboard.stored(record.id);
    ASSERT_TRUE(stored && stored->progressTarget);
    EXPECT_EQ(stored->type, ZavorizWidgetType::CircularProgressBar);
    EXPECT_EQ(stored->progressTarget->type, CalculationType::Cumulative);
    EXPECT_EQ(stored->progressTarget->granularity, ProgressTargetGranularity::Monthly);
    EXPECT_EQ(stored->progressTarget->target, 100.0);
    EXPECT_EQ(stored->progressTarget->limitType, LimitType::LessThan);
    EXPECT_EQ(stored->name, "Monthly distance");
    testing::saveScreenshot(editor, "widget_progressBar_editor_dark");
}

// The editor scrolls its sections: each dropdown keeps the height it needs instead of being
// squeezed to its top edge.
TEST(ProgressBarEditor, DropdownsStandWholeInTheScrollingForm)
{
    const ZavorizWidget record = progressRecord(ZavorizWidgetType::CircularProgressBar, std::nullopt);
    EditorHarness dashboard({record});
    dashboard.addController(std::make_shared<ProgressBarController>(record, rowsOf(20)), record.id);
    ProgressBarEditor editor(record, dashboard.registry);
    editor.resize(420, 560);
    editor.show();
    spinEvents();
    for (ZavorizDropdownButton *dropdown : {editor.typeDropdown(), editor.timeTypeDropdown()}) {
        ASSERT_NE(dropdown, nullptr);
        EXPECT_GE(dropdown->height(), dropdown->minimumSizeHint().height());
        QWidget *row = dropdown->parentWidget();
        ASSERT_NE(row, nullptr);
        EXPECT_GE(row->height(), 44);
        EXPECT_TRUE(row->rect().contains(QRect(dropdown->pos(), dropdown->size())));
    }
}

TEST(ProgressBarEditor, AnEmptyTargetBlocksTheSave)
{
    const ZavorizWidget record = progressRecord(ZavorizWidgetType::ProgressBar, thirtyKm);
    EditorHarness dashboard({record});
    auto &controller = dashboard.addController(std::make_shared<ProgressBarController>(record, rowsOf(20)), record.id);
    settleFuture(controller.updateWidget(record));
    ProgressBarEditor editor(record, dashboard.registry);
    editor.saveTarget("");
    EXPECT_EQ(controller.target(), 0.0);
    EXPECT_EQ(dashboard.stored(record.id)->progressTarget->target, 30.0);
    editor.saveTimeType(ProgressTargetGranularity::Weekly);
    EXPECT_EQ(dashboard.stored(record.id)->progressTarget->granularity, ProgressTargetGranularity::Monthly);
}

TEST(ZavorizWidgetKinds, BothProgressShapesShareTheController)
{
    ServiceRegistry registry;
    for (const ZavorizWidgetType type : {ZavorizWidgetType::ProgressBar, ZavorizWidgetType::CircularProgressBar}) {
        const ZavorizWidget w = progressRecord(type, thirtyKm);
        AbstractZavorizWidgetController *controller = ensureWidgetController(w, registry);
        EXPECT_NE(dynamic_cast<ProgressBarController *>(controller), nullptr);
        std::unique_ptr<QWidget> view(zavorizWidgetKind(type)->createView(w, controller, false));
        EXPECT_NE(dynamic_cast<ProgressBar *>(view.get()), nullptr);
    }
    registry.clear();
}

} // namespace
} // namespace zavoriz
