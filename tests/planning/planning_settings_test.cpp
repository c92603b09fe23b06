// The planning settings file: defaults, strict booleans, saving and the export folder.
#include "planning/settings/planning_settings.h"

#include "settings/storage_fixture.h"

#include <gtest/gtest.h>

#include <QFile>

namespace zavoriz {
namespace {

// GoogleTest builds a new fixture for each test, so storage is set up afresh and no settings file
// carries over from an earlier test.
class PlanningSettingsFile : public ::testing::Test {
protected:
    testing::StorageFixture storage;

    QString path() { return storage.documentsZavoriz() + QStringLiteral("/settings/planning_settings.json"); }
    void write(const QByteArray &text)
    {
        // Opening a file for writing does not create missing folders, so the folder is made first.
        QDir().mkpath(storage.documentsZavoriz() + QStringLiteral("/settings"));
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // result() blocks until the load has finished, so the tests can compare plain values.
    PlanningSettings load() { return loadPlanningSettings(storage.environment()).result(); }
};

TEST_F(PlanningSettingsFile, MissingOrEmptyFileGivesTheDefaults)
{
    // This check has to come before write(""), while no file exists yet. The second one covers a
    // file of zero bytes.
    EXPECT_EQ(load(), PlanningSettings{});
    write("");
    EXPECT_EQ(load(), PlanningSettings{});
}

TEST_F(PlanningSettingsFile, AbsentKeysReadAsOff)
{
    write(R"({"garminExportEnabled": true})");
    // The positional values are garminExportEnabled, garminApiExportEnabled and
    // showAllTrainingSessions, in that order.
    EXPECT_EQ(load(), (PlanningSettings{true, false, false}));
}

TEST_F(PlanningSettingsFile, AnyNonBooleanGivesTheDefaults)
{
    // One bad value discards the whole file: showAllTrainingSessions is a valid true in the first
    // text, yet it reads back as false.
    for (const QByteArray &text : {QByteArray(R"({"garminExportEnabled": "yes", "showAllTrainingSessions": true})"),
                                   QByteArray("[true]"), QByteArray("{broken")}) {
        write(text);
        EXPECT_EQ(load(), PlanningSettings{}) << text.constData();
    }
}

TEST_F(PlanningSettingsFile, SaveWritesTheObjectInKeyOrderAndLoadReadsItBack)
{
    const PlanningSettings settings{false, true, true};
    // The save runs through a future, so the test waits for it before opening the file.
    savePlanningSettings(settings, storage.environment()).waitForFinished();
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), R"({"garminExportEnabled":false,"garminApiExportEnabled":true,"showAllTrainingSessions":true})");
    EXPECT_EQ(load(), settings);
}

TEST(PlanningSettingsValue, CopyWithTextFormAndExportPath)
{
    const PlanningSettings s = PlanningSettings{}.copyWith({.garminExportEnabled = true});
    EXPECT_EQ(s.toString(),
              "PlanningSettings(garminExportEnabled: true, garminApiExportEnabled: false, showAllTrainingSessions: false)");
    EXPECT_EQ(s.copyWith({}), s);
    // The export folder is derived from the given directory by appending a fixed name, with no
    // settings object involved.
    EXPECT_EQ(PlanningSettings::getGarminExportPath("/data/zavoriz"), "/data/zavoriz/GarminPlannedWorkoutFitFiles");
}

}  // namespace
}  // namespace zavoriz
