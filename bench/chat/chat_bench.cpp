// Streamed updates of an answer in a conversation of 200 messages: in the chat state (each
// update replaces the answer's message and notifies), and on the chat page, where one update
// redraws the answer's message view only.
#include "chat/agent_chat_state_notifier.h"
#include "chat/views/agent_chat_page.h"
#include "utils/heap_settings.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

using namespace zavoriz;

// Even i gives a question and odd i a finished answer. The loop ends on a question (i = 198), so
// the assistant message added last is the reply to it and brings the count to 200.
void fillConversation(AgentChatStateNotifier &notifier)
{
    notifier.createConversation();
    for (int i = 0; i < 199; ++i) {
        AgentMessage message = i % 2 ? AgentMessage::assistant() : AgentMessage::user(QStringLiteral("Question %1 about my sleep").arg(i));
        if (i % 2) {
            message.status = AgentMessageStatus::Completed;
            message.isStreaming = false;
            message.content = QStringLiteral("Your **sleep** score averaged %1 last week.\n\n- deep: 1h 20m\n- REM: 1h 45m").arg(70 + i % 20);
        }
        notifier.addMessage(message);
    }
    notifier.addMessage(AgentMessage::assistant());
}

// The step number makes each text differ from the one before, while the id stays that of the given
// answer.
AgentMessage streamedUpdate(const AgentMessage &answer, int step)
{
    const QString text = QStringLiteral("Looking at your data, step %1 of the answer with some more words").arg(step);
    return answer.copyWith({.content = text, .status = AgentMessageStatus::Streaming, .streamingContent = text});
}

void BM_StateStreamedUpdates(benchmark::State &state)
{
    AgentChatStateNotifier notifier;
    fillConversation(notifier);
    // A copy taken once: each update is built from this first state, so the message doesn't grow
    // from step to step.
    const AgentMessage answer = notifier.state().currentConversation->messages.last();
    int step = 0;
    for (auto _ : state) {
        // With 1000 updates per iteration, the milliseconds reported read directly as microseconds
        // per update.
        for (int i = 0; i < 1000; ++i)
            notifier.updateMessage(answer.id, streamedUpdate(answer, ++step));
    }
    state.counters["updates/s"] = benchmark::Counter(double(state.iterations()) * 1000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StateStreamedUpdates)->Unit(benchmark::kMillisecond);

void BM_PageStreamedUpdate(benchmark::State &state)
{
    auto notifier = std::make_shared<AgentChatStateNotifier>();
    fillConversation(*notifier);
    AgentChatPage page(notifier, {});
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(1000, 900);
    page.show();
    // Handles the events left by showing the page before timing starts, otherwise the first
    // iteration would pay for the initial layout and painting.
    QApplication::processEvents();
    const AgentMessage answer = notifier->state().currentConversation->messages.last();
    int step = 0;
    for (auto _ : state) {
        notifier->updateMessage(answer.id, streamedUpdate(answer, ++step));
        // Qt defers repaints to the event loop, so without this call the timing would miss the
        // redraw.
        QApplication::processEvents();
    }
}
BENCHMARK(BM_PageStreamedUpdate)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    zavoriz::setUpHeap();   // as the app does first thing
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set first.
    // It lets the page run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
