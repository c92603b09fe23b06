/*
 * Covers cards the assistant puts into the chat and the step that opens a graph widget in the
 * metrics explorer. A card is a WidgetWithSchema: JSON that names its type, data behind it and
 * named actions that return futures. The tests read the JSON and run an action directly, then look
 * into the template repository. The explorer test passes widget JSON to openWidgetInExplorer and
 * looks at the graph that arrives in a recording explorer.
 */
#include "agent/tools/chat_card_actions.h"

#include "chat/agent_chat_widget_actions.h"

#include "agent/api/wait_for_future.h"
#include "planning/templates/file_training_session_template_repository.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace zavoriz {
namespace {

TEST(TemplateCard, CreatingStoresTheTemplateUnderANewId)
{
    // Declared before the repository, so the directory is removed only after the repository is
    // gone.
    QTemporaryDir dir;
    FileTrainingSessionTemplateRepository templates(dir.path());
    TrainingSessionTemplate proposed;
    proposed.id = QStringLiteral("confirmation-1");
    proposed.title = QStringLiteral("Threshold intervals");
    proposed.workoutType = WorkoutType::Bike;
    proposed.createdDate = QDateTime::currentDateTime();
    // The callable captures the repository and the proposal by reference, so both must live until
    // the confirm action has run.
    const WidgetWithSchema card = templateConfirmationWidget(
        proposed, proposed.id, [&] { return QFuture<void>(createConfirmedTemplate(templates, proposed)); },
        {});
    EXPECT_EQ(card.widgetJson["type"].toQString(), "training_template_confirmation");
    EXPECT_EQ(card.widgetJson["confirmationId"].toQString(), "confirmation-1");
    QFuture<void> confirmed = card.actions.at(QStringLiteral("confirm"))();
    // The action is asynchronous; the store may be read only after its future has finished.
    ASSERT_TRUE(waitForFuture(confirmed));
    QFuture<QList<TrainingSessionTemplate>> stored = templates.getTemplates();
    ASSERT_TRUE(waitForFuture(stored));
    ASSERT_EQ(stored.result().size(), 1);
    EXPECT_EQ(stored.result()[0].title, "Threshold intervals");
    EXPECT_FALSE(stored.result()[0].id.isEmpty());
    // The proposal's id serves only as the confirmation id, and the stored template gets a fresh
    // one.
    EXPECT_NE(stored.result()[0].id, "confirmation-1");
}

TEST(PlannedSessionCard, CarriesTheSessionAndItsTemplate)
{
    PlannedTrainingSession session;
    session.id = QStringLiteral("s1");
    session.templateId = QStringLiteral("t1");
    session.scheduledDate = QDateTime(QDate(2025, 3, 5), QTime(7, 5));
    session.createdDate = session.scheduledDate;
    const WidgetWithSchema card = plannedSessionWidget(session, std::nullopt, {});
    EXPECT_EQ(card.widgetJson["type"].toQString(), "planned_session_snippet");
    EXPECT_EQ(card.widgetJson["sessionId"].toQString(), "s1");
    EXPECT_TRUE(PlannedTrainingSession::fromMap(card.data["session"]).has_value());
    // The card was made without a template, which shows up as a null entry in its data.
    EXPECT_TRUE(card.data["template"].isNull());
}

}  // namespace
}  // namespace zavoriz

namespace zavoriz {
namespace {

// Adds each reported graph to the list it also serves as the explorer's content, so a newly opened
// graph is the last entry.
class RecordingExplorer final : public MetricsExplorerGraphs {
public:
    QList<GraphConfiguration> explorerGraphs() const override { return graphs; }
    void onChangeGraphChanged(const GraphConfiguration &graph) override { graphs << graph; }
    QList<GraphConfiguration> graphs;
};

TEST(OpenInExplorer, AddsTheGraphAfterTheLastPosition)
{
    RecordingExplorer explorer;
    // The highest position is neither the last one nor the count minus one. The new graph must get
    // 4 + 1 = 5, while counting the graphs or going by the last one would both give 3.
    for (const qint64 position : {0, 4, 2}) {
        GraphConfiguration graph;
        graph.id = QStringLiteral("g%1").arg(position);
        graph.position = position;
        explorer.graphs << graph;
    }
    const Value widget = Value::map({{"type", "graph"}, {"name", "HR"}, {"graphConfiguration", GraphConfiguration().toMap()}});
    // No value means success; otherwise the returned text says what went wrong, as in the last
    // check.
    EXPECT_EQ(openWidgetInExplorer(widget, &explorer), std::nullopt);
    ASSERT_EQ(explorer.graphs.size(), 4);
    EXPECT_EQ(explorer.graphs.last().position, 5);
    EXPECT_FALSE(explorer.graphs.last().id.isEmpty());
    RecordingExplorer empty;
    EXPECT_EQ(openWidgetInExplorer(widget, &empty), std::nullopt);
    // With no graphs there is no highest position, and numbering starts at 0.
    EXPECT_EQ(empty.graphs.last().position, 0);
    EXPECT_EQ(openWidgetInExplorer(Value::map({{"type", "queryValue"}}), &empty).value_or(""),
              "Exception: Widget does not contain a valid graph configuration");
}

}  // namespace
}  // namespace zavoriz
