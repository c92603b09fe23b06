/*
 * Drives a widget controller whose fetches stay open until the test ends them, so that overlapping
 * updates can complete in a chosen order. An update leads to fetchData(), which parks a promise in
 * pending; finish() then plays the arrival of the data and publishes only while that fetch is
 * still the newest. The last test checks that a registry creates a controller once per id and
 * hands out the same object again.
 */
#include "common_components/abstract_zavoriz_widget_controller.h"

#include <gtest/gtest.h>

#include <QPromise>

using namespace zavoriz;

namespace {

// Publishes the fetch number as its data, but only for the newest fetch; fetches are finished
// by the test, in any order.
class CountingController final : public AbstractZavorizWidgetController {
public:
    using AbstractZavorizWidgetController::AbstractZavorizWidgetController;

    void finish(size_t index)
    {
        // Entries stay in pending once finished, so an index keeps meaning the order in which the
        // fetches began; at() throws for a fetch that never started.
        auto &[fetch, promise] = pending.at(index);
        if (isLatestFetch(fetch))
            shown = fetch;
        promise->finish();
    }

    std::vector<std::pair<quint64, std::shared_ptr<QPromise<void>>>> pending;
    quint64 shown = 0;

protected:
    QFuture<void> fetchData(quint64 fetch) override
    {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        // A QPromise destroyed before it finishes cancels its future, so pending shares ownership
        // and keeps it alive until the test is done.
        pending.emplace_back(fetch, promise);
        return promise->future();
    }
};

ZavorizWidget widgetNamed(const QString &name)
{
    ZavorizWidget w;
    w.id = "w1";
    w.name = name;
    return w;
}

TEST(WidgetController, AnOlderFetchNeverOverwritesNewerData)
{
    CountingController controller(widgetNamed("a"));
    controller.updateWidget(widgetNamed("b"));
    controller.updateWidget(widgetNamed("c"));
    // Index 1 is fetch 2, the newest, so shown becomes 2; index 0 is fetch 1, which is outdated by
    // then and leaves it alone.
    controller.finish(1);
    controller.finish(0);
    EXPECT_EQ(controller.shown, 2u);
    EXPECT_EQ(controller.title(), "c");
}

TEST(WidgetController, AnEqualRecordStillFetchesWithoutAChange)
{
    // One record, made once: a record's default time range starts 30 days before the moment it
    // is made, so two records made a millisecond apart differ.
    const ZavorizWidget a = widgetNamed("a");
    CountingController controller(a);
    int changes = 0;
    QObject::connect(&controller, &AbstractZavorizWidgetController::widgetChanged, [&changes] { ++changes; });
    controller.updateWidget(a);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(controller.pending.size(), 1u);
    controller.updateWidget(widgetNamed("b"));
    EXPECT_EQ(changes, 1);
}

TEST(WidgetController, TheRegistryHoldsOneControllerPerWidgetId)
{
    ServiceRegistry registry;
    int created = 0;
    auto create = [&created] {
        ++created;
        return std::make_shared<CountingController>(widgetNamed("a"));
    };
    CountingController &first = getOrCreateWidgetController<CountingController>(registry, "w1", create);
    CountingController &second = getOrCreateWidgetController<CountingController>(registry, "w1", create);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(&getWidgetController<CountingController>(registry, "w1"), &first);
    EXPECT_THROW(getWidgetController<CountingController>(registry, "other"), ServiceNotRegistered);
    registry.clear();
}

} // namespace
