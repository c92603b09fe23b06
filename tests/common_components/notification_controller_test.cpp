/*
 * Drives the controller without a view: show() adds an item and returns its id, which dismiss()
 * takes back to remove that item alone.
 */
#include "common_components/notification_controller.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace zavoriz {
namespace {

TEST(NotificationController, DismissingTheFirstKeepsTheSecond)
{
    NotificationController controller;
    const QString first = controller.show({}, "one");
    const QString second = controller.show({{"Download", [] {}}}, "two");
    EXPECT_NE(first, second);
    controller.dismiss(first);
    ASSERT_EQ(controller.items().size(), 1);
    EXPECT_EQ(controller.items()[0].message, "two");
    // No title was passed, so this one comes from the controller.
    EXPECT_EQ(controller.items()[0].title, "Update Available");
    EXPECT_EQ(controller.items()[0].actions.size(), 1);
}

TEST(NotificationController, DismissAllAndUnknownIds)
{
    NotificationController controller;
    controller.show({}, "one");
    controller.show({}, "two");
    // Created after both show() calls, so it counts only what the dismissals emit: nothing for an
    // unknown id, and one signal for two items removed together.
    QSignalSpy spy(&controller, &NotificationController::itemsChanged);
    controller.dismiss("no-such-id");
    EXPECT_EQ(spy.count(), 0);
    controller.dismissAll();
    EXPECT_TRUE(controller.items().isEmpty());
    EXPECT_EQ(spy.count(), 1);
}

}  // namespace
}  // namespace zavoriz
