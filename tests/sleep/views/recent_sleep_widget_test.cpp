/*
 * Checks the view made by the recent sleep dashboard kind before and after a database is put in
 * the ServiceRegistry: first an error label, then a card that loads by itself and finds an empty
 * night.
 */
#include "core/service_registry.h"
#include "core/zavoriz_widget.h"
#include "data/database.h"
#include "home/widgets/views/zavoriz_widget_kinds.h"
#include "sleep/components/views/sleep_card.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace zavoriz {
namespace {

TEST(RecentSleepWidget, TheDashboardKindShowsLastNightsCardOverTheDatabase)
{
    const ZavorizWidgetKind *kind = zavorizWidgetKind(ZavorizWidgetType::RecentSleep);
    ASSERT_NE(kind, nullptr);
    ZavorizWidget widget;
    widget.type = ZavorizWidgetType::RecentSleep;
    // Has to run while no database is registered, or the label would not be created.
    std::unique_ptr<QWidget> withoutDatabase(kind->createView(widget, nullptr, false));
    auto *failed = qobject_cast<QLabel *>(withoutDatabase.get());
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->text(), "Failed to load sleep data");

    QTemporaryDir dir;
    ServiceRegistry &registry = ServiceRegistry::instance();
    registry.registerNow(std::make_shared<ZavorizDatabase>(dir.path()));
    std::unique_ptr<QWidget> view(kind->createView(widget, nullptr, false));
    auto *card = qobject_cast<SleepCardWithFuture *>(view.get());
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->isLoaded(); }, 10000));
    EXPECT_EQ(card->stateText(), "No sleep data for last night");
    // The card goes before its database is unregistered. The registry is a shared instance, so an
    // entry left behind would reach later tests.
    view.reset();
    registry.unregister<ZavorizDatabase>();
}

}  // namespace
}  // namespace zavoriz
