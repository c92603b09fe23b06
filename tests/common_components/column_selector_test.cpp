/*
 * Checks which columns the selector offers for a domain and how its list changes when columns are
 * added and removed. The plain tests call the static getAvailableColumns and look only at variable
 * names and their order. The fixture tests use a real, shown widget: a change is reported through
 * onChanged, and the test, acting as the owner, hands the new list back with setColumns.
 */
#include "common_components/theme/views/application_theme.h"
#include "common_components/views/integration_aware_column_selector.h"
#include "common_components/views/querable_metrics_dropdown2.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace zavoriz {
namespace {

// Keeps order and duplicates, so that the sorting checks below see the list just as it is offered.
QStringList variables(const std::vector<ZavorizQuerableMetric> &metrics)
{
    QStringList out;
    for (const ZavorizQuerableMetric &m : metrics)
        out << m.variable;
    return out;
}

TEST(ColumnSelector, OffersTheDomainsIntegrationMetricsSorted)
{
    const QStringList activity = variables(IntegrationAwareColumnSelector::getAvailableColumns(DomainType::Activity));
    ASSERT_FALSE(activity.isEmpty());
    for (const QString &v : activity)
        EXPECT_TRUE(v.toLower().contains("oura")) << v.toStdString();

    const QStringList training = variables(IntegrationAwareColumnSelector::getAvailableColumns(DomainType::Training));
    EXPECT_TRUE(training.contains("tags"));
    // The tags entry is sorted in with the rest rather than pinned to the top. QString compares by
    // character code, so capitals would come before small letters.
    EXPECT_TRUE(std::is_sorted(training.begin(), training.end()));
    EXPECT_TRUE(std::any_of(training.begin(), training.end(), [](const QString &v) { return v.contains("garmin"); }));
    EXPECT_TRUE(std::any_of(training.begin(), training.end(), [](const QString &v) { return v.contains("polar"); }));
    for (const QString &v : training)
        EXPECT_TRUE(v == "tags" || v.toLower().contains("polar") || v.toLower().contains("garmin")) << v.toStdString();

    const QStringList sleep = variables(IntegrationAwareColumnSelector::getAvailableColumns(DomainType::Sleep));
    EXPECT_FALSE(sleep.contains("tags"));
    EXPECT_TRUE(std::is_sorted(sleep.begin(), sleep.end()));
    EXPECT_TRUE(sleep.contains("polar.sleep.hr_samples"));
    EXPECT_TRUE(sleep.contains("garmin.sleep.calendar_date"));

    // Sensing and stress: the Oura lists and the Polar ones.
    const QStringList sensing = variables(IntegrationAwareColumnSelector::getAvailableColumns(DomainType::Sensing));
    // An exact count: adding or dropping a Polar sensing metric means changing this number. The
    // anchored pattern leaves out names that merely contain polar.
    EXPECT_EQ(sensing.filter(QRegularExpression("^polar\\.sensing\\.")).size(), 13);
    EXPECT_TRUE(std::any_of(sensing.begin(), sensing.end(), [](const QString &v) { return v.startsWith("oura."); }));
    const QStringList stress = variables(IntegrationAwareColumnSelector::getAvailableColumns(DomainType::Stress));
    EXPECT_EQ(stress.filter(QRegularExpression("^polar\\.stress\\.")).size(), 7);
    EXPECT_TRUE(stress.contains("polar.stress.cardio_load"));
    EXPECT_FALSE(stress.contains("garmin.stress.stress_high"));   // the Garmin stress list is not offered
}

class ColumnSelectorTest : public ::testing::Test {
protected:
    // Another call replaces the window, which as the parent deletes the selector of the call
    // before, so a pointer kept from that call is dead. The reported lists are not cleared.
    IntegrationAwareColumnSelector *make(QStringList columns)
    {
        window = std::make_unique<QWidget>();
        window->resize(1000, 300);
        auto *layout = new QVBoxLayout(window.get());
        IntegrationAwareColumnSelector::Options options;
        options.domain = DomainType::Training;
        options.columns = columns;
        // The callback reads the selector member when it runs, not when it is made: the member is
        // set only after the constructor below has returned.
        options.onChanged = [this](const QStringList &next) {
            reported.push_back(next);
            selector->setColumns(next);   // the owner keeps the list
        };
        selector = new IntegrationAwareColumnSelector(options, window.get());
        layout->addWidget(selector);
        layout->addStretch(1);
        // isVisible is true only inside a shown window, so without this step a hidden chips box
        // would prove nothing.
        window->show();
        QApplication::processEvents();
        return selector;
    }

    std::unique_ptr<QWidget> window;
    IntegrationAwareColumnSelector *selector = nullptr;
    std::vector<QStringList> reported;
};

TEST_F(ColumnSelectorTest, AddsNewColumnsOnceAndDeletesTheFirstOccurrence)
{
    make({});
    EXPECT_FALSE(selector->chipsBox()->isVisible());
    EXPECT_EQ(selector->picker()->triggerText(), "Add column");
    selector->addColumn("tags");
    selector->addColumn("tags");
    ASSERT_EQ(reported.size(), 1u);
    // setColumns itself reports nothing: the count goes from 1 to 2 through the removal alone. Of
    // a, b, a only the first a goes, which leaves b, a.
    selector->setColumns({"a", "b", "a"});
    selector->removeColumn("a");
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[1], (QStringList{"b", "a"}));
}

TEST_F(ColumnSelectorTest, Screenshots)
{
    for (bool dark : {false, true}) {
        // Set before the widgets are built, so that they are created under the theme being
        // pictured. The same window is then saved under two names.
        applyApplicationTheme(dark);
        make({"tags", "training.garmin.avg_hr", "training.polar.distance"});
        QApplication::processEvents();
        const QString theme = dark ? "dark" : "light";
        testing::saveScreenshot(*window, "column_selector_" + theme);
        testing::saveScreenshot(*window, "filters_column_selector_" + theme);
    }
}

}  // namespace
}  // namespace zavoriz
