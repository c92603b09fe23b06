/*
 * Drives the advanced settings controller and the tags page controller directly, without widgets,
 * and reads back what they expose. The advanced tests build a fresh service registry, put a
 * controller on it and call onInit before looking at anything; one of them registers a server
 * status first and then switches it on and off. The tags test needs no registry and counts change
 * signals instead.
 */
#include "settings_pages/settings_advanced_page.h"

#include "core/service_registry.h"
#include "settings/http_api_server_status.h"
#include "settings_pages/settings_tags_page_controller.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace zavoriz {
namespace {

TEST(AdvancedSettings, WithoutStoredCredentialsTheUserNameDefaultsAndAuthIsOff)
{
    ServiceRegistry registry;
    AdvancedSettingsController controller(registry);
    controller.onInit();
    EXPECT_EQ(controller.usernameText(), QStringLiteral("zavoriz"));
    EXPECT_TRUE(controller.passwordText().isEmpty());
    EXPECT_FALSE(controller.authEnabled());
    EXPECT_EQ(controller.port(), 19001);
    EXPECT_EQ(controller.portText(), QStringLiteral("19001"));
}

struct PortCase {
    const char *name;
    const char *typed;
    qint64 expected;
};
class AdvancedSettingsPort : public ::testing::TestWithParam<PortCase> {};

TEST_P(AdvancedSettingsPort, OnlyPortsFrom1024To65535ReachThePort)
{
    ServiceRegistry registry;
    AdvancedSettingsController controller(registry);
    controller.onInit();
    // The typed text and the port in use are kept apart: "80" stays in the text as typed, while
    // the port remains 19001 because 80 is below 1024.
    controller.setPortText(QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(controller.port(), GetParam().expected);
    EXPECT_EQ(controller.portText(), QString::fromUtf8(GetParam().typed));
}

INSTANTIATE_TEST_SUITE_P(Cases, AdvancedSettingsPort,
                         ::testing::Values(PortCase{"valid", "8080", 8080}, PortCase{"low", "80", 19001},
                                           PortCase{"lowest", "1024", 1024}, PortCase{"highest", "65535", 65535},
                                           PortCase{"high", "70000", 19001}, PortCase{"letters", "80a", 19001},
                                           PortCase{"empty", "", 19001}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AdvancedSettings, ARunningServerTurnsTheSwitchOn)
{
    ServiceRegistry registry;
    // Registered before the controller is built, so the status is already there when onInit runs.
    auto &status = registry.registerNow<HttpApiServerStatus>(std::make_shared<HttpApiServerStatus>());
    AdvancedSettingsController controller(registry);
    controller.onInit();
    EXPECT_FALSE(controller.serverEnabled());
    QSignalSpy enabled(&controller, &AdvancedSettingsController::serverEnabledChanged);
    status.setRunning(true);
    EXPECT_TRUE(controller.serverRunning());
    EXPECT_TRUE(controller.serverEnabled());
    EXPECT_EQ(enabled.count(), 1);
    // Stopping clears the running flag only; the switch follows a start but does not follow a
    // stop.
    status.setRunning(false);
    EXPECT_FALSE(controller.serverRunning());
    EXPECT_TRUE(controller.serverEnabled());
}

TEST(SettingsTagsPage, AddingAndEditingExcludeEachOther)
{
    SettingsTagsPageController controller;
    QSignalSpy changed(&controller, &SettingsTagsPageController::formChanged);
    AbstractTag sauna;
    sauna.id = QStringLiteral("custom_Sauna");
    controller.startEditing(sauna);
    EXPECT_TRUE(controller.isFormOpen());
    EXPECT_FALSE(controller.isAdding());
    controller.startAdding();
    EXPECT_FALSE(controller.editedTag().has_value());
    EXPECT_TRUE(controller.isAdding());
    // Repeating startAdding changes nothing, so it adds no signal: the three counted below fit
    // edit opened, edit replaced by add, and form closed.
    controller.startAdding();
    controller.cancelEditing();
    EXPECT_FALSE(controller.isFormOpen());
    EXPECT_EQ(changed.count(), 3);
}

} // namespace
} // namespace zavoriz
