/*
 * Checks two pieces of state behind a graph card's buttons: whether the variable list is open, and
 * which correlation mode and metrics are chosen. The list flag passes through a preferences store,
 * so a controller built later on the same store starts with what an earlier one toggled. The
 * correlation state instead comes in through a GraphConfiguration and is read back from the
 * controller. Fixture tests get a fresh temporary directory, so a stored flag does not leak from
 * one to the next.
 */
#include "common_components/graph/graph_with_control_buttons_controller.h"
#include "platform/preferences_store.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

class ToolbarControllerTest : public ::testing::Test {
protected:
    // Must stay declared before the store, whose initializer asks it for the path; the reverse
    // destruction order also closes the store before the directory is removed.
    QTemporaryDir dir;
    QSettingsPreferencesStore store{dir.filePath("prefs.ini")};
};

TEST_F(ToolbarControllerTest, ClosingOneCardsListMakesLaterCardsStartClosed)
{
    GraphWithControlButtonsController first({}, store);
    EXPECT_TRUE(first.isVariableListExpanded());
    first.toggleVariableList();
    EXPECT_FALSE(first.isVariableListExpanded());
    // The flag is kept as text, and toggling writes it at once, with no separate save call.
    EXPECT_EQ(store.string("variable_list_expanded"), QString("false"));
    GraphWithControlButtonsController other({}, store);
    EXPECT_FALSE(other.isVariableListExpanded());
    other.toggleVariableList();
    EXPECT_TRUE(GraphWithControlButtonsController({}, store).isVariableListExpanded());
}

TEST_F(ToolbarControllerTest, AnUnreadableStoredFlagKeepsTheListOpen)
{
    store.setString("variable_list_expanded", "maybe");
    // Capturing has to begin before the next line, which builds the controller and reads the flag
    // in one expression.
    const zavoriz::testing::LogCapture log;
    EXPECT_TRUE(GraphWithControlButtonsController({}, store).isVariableListExpanded());
    EXPECT_TRUE(log.contains(QStringLiteral("Error loading variable list expansion state: ")))
        << log.messages().join('\n').toStdString();
}

TEST_F(ToolbarControllerTest, CorrelationsNeedTwoVariableStrings)
{
    EXPECT_FALSE(GraphWithControlButtonsController::canShowCorrelations({"a"}));
    // Entries are counted, not distinct names, so the same string twice is enough.
    EXPECT_TRUE(GraphWithControlButtonsController::canShowCorrelations({"a", "a"}));
}

TEST_F(ToolbarControllerTest, TurningCorrelationsOffEmptiesTheSelection)
{
    GraphWithControlButtonsController controller({}, store);
    GraphConfiguration configuration;
    configuration.showCorrelations = false;
    configuration.selectedCorrelationMetrics = {"a", "b"};
    controller.initializeCorrelationState(configuration);
    EXPECT_EQ(controller.correlationMode(), CorrelationMode::None);
    // A configuration with correlations off gives mode None but keeps its metrics; only toggling
    // off clears them, and toggling on again does not bring "a" and "b" back.
    EXPECT_EQ(controller.selectedCorrelationMetrics(), (QStringList{"a", "b"}));
    controller.toggleCorrelations();
    EXPECT_EQ(controller.correlationMode(), CorrelationMode::Heatmap);
    controller.toggleCorrelations();
    EXPECT_TRUE(controller.selectedCorrelationMetrics().isEmpty());
    controller.toggleCorrelations();
    const auto state = controller.getCorrelationState();
    EXPECT_TRUE(state.showCorrelations);
    EXPECT_EQ(state.correlationMode, CorrelationMode::Heatmap);
    EXPECT_TRUE(state.selectedCorrelationMetrics.isEmpty());
}

// A flag that cannot be stored (a folder stands where the preferences file goes) is logged as
// an error; the toggled state stays for the running program.
TEST(ToolbarControllerSave, AFlagThatCannotBeStoredIsLoggedAndStaysToggled)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("prefs.ini"));
    ASSERT_TRUE(QDir().mkpath(ini));
    QSettingsPreferencesStore store(ini);
    GraphWithControlButtonsController controller({}, store);
    const zavoriz::testing::LogCapture log;
    controller.toggleVariableList();
    EXPECT_FALSE(controller.isVariableListExpanded());
    const QStringList lines = log.messages();
    // Level and text must sit in the same line, so an unrelated error cannot satisfy the check.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString &line) {
        return line.contains(QStringLiteral("ERROR ")) &&
               line.contains(QStringLiteral("Error saving variable list expansion state: "));
    })) << lines.join('\n').toStdString();
}

TEST_F(ToolbarControllerTest, AStoredTwoMetricModeIsKeptAndRepeatsSignalNothing)
{
    GraphWithControlButtonsController controller({}, store);
    QSignalSpy spy(&controller, &GraphWithControlButtonsController::correlationChanged);
    GraphConfiguration configuration;
    configuration.showCorrelations = true;
    configuration.correlationMode = CorrelationMode::TwoMetric;
    controller.initializeCorrelationState(configuration);
    EXPECT_EQ(controller.correlationMode(), CorrelationMode::TwoMetric);
    controller.initializeCorrelationState(configuration);
    // The first call changed the mode and signalled; the identical second call added nothing.
    EXPECT_EQ(spy.count(), 1);
    // Correlations on with mode None contradict each other, and the controller settles that as
    // Heatmap.
    configuration.correlationMode = CorrelationMode::None;
    controller.initializeCorrelationState(configuration);
    EXPECT_EQ(controller.correlationMode(), CorrelationMode::Heatmap);
}

}  // namespace
}  // namespace zavoriz
