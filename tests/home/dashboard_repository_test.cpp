/*
 * Runs the dashboard repository against real files in a temporary settings folder, then checks the
 * search for a free widget position. Each dashboard is one JSON array in dashboards/<name>.json,
 * and an older dashboard.json holding several dashboards is split into such files by the
 * migration. The tests plant files by hand, call the repository, and compare the bytes left on
 * disk. Repository calls hand back futures, so a test has to wait for the result before it looks
 * at the files. A thread running through the tests is that content which cannot be read, or would
 * be replaced, is kept in a .bak file.
 */
#include "home/dashboard/dashboard_repository.h"
#include "home/use_cases/find_best_position_for_widget.h"

#include "home/home_test_widgets.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <limits>
#include <utility>
#include <vector>

namespace zavoriz {
namespace {

using testing::dashboardTestWidget;

// Gives each test its own settings folder, since gtest builds a new fixture object per test. The
// dashboards folder does not exist at the start; writeText makes it when a test plants a file
// there.
class DashboardFiles : public ::testing::Test {
protected:
    QString settings() const { return m_dir.path(); }
    QString dashboards() const { return QDir(settings()).filePath("dashboards"); }
    QString dashboardFile(const QString &name) const { return QDir(dashboards()).filePath(name + ".json"); }
    // Every call makes a new repository, so what a test reads back comes from the files and not
    // from an object that did the writing. The lambda holds its own copy of the path and does not
    // depend on the fixture.
    DashboardRepository repository() const
    {
        const QString dir = settings();
        return DashboardRepository([dir] { return QtFuture::makeReadyFuture(dir); });
    }
    void writeText(const QString &path, const QByteArray &text) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QByteArray readText(const QString &path) const
    {
        QFile file(path);
        // The marker keeps a missing file apart from an empty one, which reads as no bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir m_dir;
};

TEST_F(DashboardFiles, ListsOnlyLowerCaseJsonFiles)
{
    // The dashboards folder does not exist yet; that gives an empty list, not an error.
    EXPECT_TRUE(repository().listDashboards().result().isEmpty());
    writeText(dashboardFile("a"), "[]");
    writeText(QDir(dashboards()).filePath("b.txt"), "[]");
    writeText(QDir(dashboards()).filePath("c.JSON"), "[]");
    writeText(QDir(dashboards()).filePath("morning.run.json"), "[]");
    // A folder with a fitting name must not be taken for a dashboard.
    QDir(dashboards()).mkdir("d.json");
    QStringList names = repository().listDashboards().result();
    // Sorted here so that the comparison does not depend on the order of the listing. Only the
    // last .json is cut off, which leaves the dot in morning.run.
    names.sort();
    EXPECT_EQ(names, (QStringList{"a", "morning.run"}));
}

// Without the ending, the first of these files has an empty name and the second is named by a
// single dot. Both are names that the repository refuses, so listing them would offer dashboards
// that could not be opened.
TEST_F(DashboardFiles, AFileThatNamesNoDashboardIsNotListed)
{
    writeText(dashboardFile("a"), "[]");
    writeText(QDir(dashboards()).filePath(".json"), "[{\"type\": \"graph\"}]");
    writeText(QDir(dashboards()).filePath("..json"), "[]");
    const zavoriz::testing::LogCapture logs;
    EXPECT_EQ(repository().listDashboards().result(), QStringList{"a"});
    EXPECT_TRUE(logs.contains("Not listing .json"));
    // The file is left as it was.
    EXPECT_EQ(readText(QDir(dashboards()).filePath(".json")), "[{\"type\": \"graph\"}]");
}

// A settings folder that never comes (its provider cancelled, as at the app's exit) fails the
// call with a clear error instead of reading a result that is not there.
TEST_F(DashboardFiles, ASettingsFolderThatNeverComesFailsTheCall)
{
    DashboardRepository repository([] { return QFuture<QString>(); });   // cancelled, no result
    QFuture<QStringList> listed = repository.listDashboards();
    try {
        // Waiting on a failed future throws the stored exception, which is how the error reaches
        // the catch below.
        listed.waitForFinished();
        ADD_FAILURE() << "the list did not fail";
    } catch (const std::exception &error) {
        EXPECT_STREQ(error.what(), "The settings folder is not known");
    }
}

struct StoredTextCase {
    const char *name;
    QByteArray text;
};
// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class DashboardFileText : public DashboardFiles, public ::testing::WithParamInterface<StoredTextCase> {};

// Reading never repairs: the file must hold the same bytes afterwards, so that its owner can still
// mend it by hand.
TEST_P(DashboardFileText, ReadsAsEmptyAndStaysUnchanged)
{
    writeText(dashboardFile("run"), GetParam().text);
    EXPECT_TRUE(repository().getDashboardWidgets("run").result().empty());
    EXPECT_EQ(readText(dashboardFile("run")), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Texts, DashboardFileText,
                         ::testing::Values(StoredTextCase{"empty_array", "[]"}, StoredTextCase{"nothing", ""},
                                           StoredTextCase{"object", "{}"}, StoredTextCase{"broken", "[{\"type\": "},
                                           StoredTextCase{"array_of_numbers", "[1, 2]"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DashboardFiles, AnUnreadableFileIsLoggedByName)
{
    writeText(dashboardFile("run"), "[{\"type\": ");
    // Capturing has to begin before the read that logs the message.
    const zavoriz::testing::LogCapture log;
    EXPECT_TRUE(repository().getDashboardWidgets("run").result().empty());
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to load dashboard run"))) << log.messages().join('\n').toStdString();
}

TEST_F(DashboardFiles, WritesCompactArraysAndReadsThemBack)
{
    repository().writeSingleDashboard("empty", {}).waitForFinished();
    EXPECT_EQ(readText(dashboardFile("empty")), "[]");

    const std::vector<ZavorizWidget> widgets{dashboardTestWidget("a", ZavorizWidgetType::Graph, 0, 0, 4, 3),
                                             dashboardTestWidget("b", ZavorizWidgetType::QueryValue, 4, 0, 2, 2)};
    // The name goes into the file name as it is, with its colon, spaces and capitals, unlike the
    // name offered for an export.
    repository().writeSingleDashboard("My Run: Week 1", widgets).waitForFinished();
    const QByteArray text = readText(dashboardFile("My Run: Week 1"));
    EXPECT_FALSE(text.contains('\n'));
    const std::vector<ZavorizWidget> back = repository().getDashboardWidgets("My Run: Week 1").result();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], widgets[0]);
    EXPECT_EQ(back[1], widgets[1]);
    EXPECT_EQ(back[1].x, 4);
}

// Follows one dashboard through several writes. An object is valid JSON but not the array a
// dashboard needs, so it counts as unreadable and is copied to run.json.bak before the write. When
// a second broken text is replaced, .bak is taken and the copy goes to run.json.1.bak.
TEST_F(DashboardFiles, KeepsAnUnreadableFileBeforeWritingOverIt)
{
    writeText(dashboardFile("run"), "{}");
    repository().writeSingleDashboard("run", {dashboardTestWidget("a")}).waitForFinished();
    EXPECT_EQ(readText(dashboardFile("run") + ".bak"), "{}");
    EXPECT_EQ(repository().getDashboardWidgets("run").result().size(), 1u);
    // Now readable: the next write keeps no second copy, and the first copy stays.
    repository().writeSingleDashboard("run", {}).waitForFinished();
    EXPECT_FALSE(QFileInfo::exists(dashboardFile("run") + ".1.bak"));
    EXPECT_EQ(readText(dashboardFile("run") + ".bak"), "{}");
    // A second broken file does not replace the first copy.
    writeText(dashboardFile("run"), "[oops");
    repository().writeSingleDashboard("run", {}).waitForFinished();
    EXPECT_EQ(readText(dashboardFile("run") + ".bak"), "{}");
    EXPECT_EQ(readText(dashboardFile("run") + ".1.bak"), "[oops");
    // The copies end in .bak and so do not show up as dashboards.
    EXPECT_EQ(repository().listDashboards().result(), QStringList{"run"});
}

// A type that is a number makes this a fallback widget. Writing it back must give the members it
// was read with, in their order and with their values; only the blanks between them go. Otherwise
// saving a dashboard would destroy a widget that could not be understood.
TEST_F(DashboardFiles, KeepsAnUnreadableWidgetAsItWasWritten)
{
    writeText(dashboardFile("run"), R"([{"type": 5, "name": "kept"}])");
    const std::vector<ZavorizWidget> widgets = repository().getDashboardWidgets("run").result();
    ASSERT_EQ(widgets.size(), 1u);
    EXPECT_TRUE(widgets[0].isFallback());
    repository().writeSingleDashboard("run", widgets).waitForFinished();
    EXPECT_EQ(readText(dashboardFile("run")), R"([{"type":5,"name":"kept"}])");
}

class UnusableDashboardName : public DashboardFiles, public ::testing::WithParamInterface<QString> {};

// Each operation refuses in its own way: writing throws, reading gives no widgets, deleting gives
// false. The last check shows that not even the dashboards folder was made on the way.
TEST_P(UnusableDashboardName, IsRefusedBeforeAnyFileIsTouched)
{
    const QString name = GetParam();
    EXPECT_FALSE(dashboardNameProblem(name).isEmpty());
    EXPECT_THROW(repository().writeSingleDashboard(name, {}).waitForFinished(), DashboardFileError);
    EXPECT_TRUE(repository().getDashboardWidgets(name).result().empty());
    EXPECT_FALSE(repository().deleteDashboard(name).result());
    EXPECT_FALSE(QFileInfo::exists(dashboards()));
}

// The last two show that length is counted in bytes: 128 times U+00E9 is only 128 characters but
// 256 bytes in UTF-8, as many as the 256 plain letters before it.
INSTANTIATE_TEST_SUITE_P(Names, UnusableDashboardName,
                         ::testing::Values(QString(), QString("."), QString(".."), QString("../escape"),
                                           QString("a/b"), QString("a\\b"), QString("tab\there"),
                                           QString("line\nbreak"), QString(256, QChar('x')),
                                           QString(128, QChar(0x00E9))));

TEST_F(DashboardFiles, AcceptsLongAndUnusualNames)
{
    EXPECT_TRUE(dashboardNameProblem(QString(250, QChar('x'))).isEmpty());
    // Two dots are refused only as the whole name; inside a longer name they do no harm.
    EXPECT_TRUE(dashboardNameProblem("Läufe 🏃 .. 2024").isEmpty());
}

TEST_F(DashboardFiles, DeletesOnlyExistingFiles)
{
    EXPECT_FALSE(repository().deleteDashboard("missing").result());
    writeText(dashboardFile("run"), "[]");
    EXPECT_TRUE(repository().deleteDashboard("run").result());
    EXPECT_FALSE(QFileInfo::exists(dashboardFile("run")));
}

// Loading runs the migration by itself. B exists beforehand as an empty array and is replaced by
// the B of the old file, so A must come back with one widget and B with two.
TEST_F(DashboardFiles, MigratesTheOldSingleFile)
{
    writeText(dashboardFile("B"), "[]");
    const QString old = QDir(settings()).filePath("dashboard.json");
    writeText(old, R"({"A": [{"type": "queryValue", "id": "a1"}], "B": [{"type": "graph", "id": "b1"}, {"type": "graph", "id": "b2"}]})");
    const DashboardList loaded = repository().loadDashboardPlatformSpecific().result();
    EXPECT_FALSE(QFileInfo::exists(old));
    ASSERT_EQ(loaded.size(), 2u);
    // Widgets are matched by dashboard name, as the order of the loaded list is not part of the
    // check.
    for (const NamedDashboard &dashboard : loaded)
        EXPECT_EQ(dashboard.widgets.size(), dashboard.name == "A" ? 1u : 2u) << dashboard.name.toStdString();
    // An empty dashboard it replaces leaves nothing to keep.
    EXPECT_FALSE(QFileInfo::exists(dashboardFile("B") + ".bak"));
}

// Here the B on disk has a widget of its own. The migrated B still takes its place, but the
// earlier bytes must survive unchanged in B.json.bak.
TEST_F(DashboardFiles, MigrationKeepsADashboardWithWidgetsItReplaces)
{
    const QByteArray mine = R"([{"type":"graph","id":"mine"}])";
    writeText(dashboardFile("B"), mine);
    writeText(QDir(settings()).filePath("dashboard.json"), R"({"B": [{"type": "graph", "id": "b1"}]})");
    repository().migrateDashboardsNative().waitForFinished();
    const std::vector<ZavorizWidget> migrated = repository().getDashboardWidgets("B").result();
    ASSERT_EQ(migrated.size(), 1u);
    EXPECT_EQ(migrated[0].id, "b1");
    EXPECT_EQ(readText(dashboardFile("B") + ".bak"), mine);
    EXPECT_EQ(repository().listDashboards().result(), QStringList{"B"});
}

// An old file of zero bytes is neither migrated nor renamed, in contrast to the broken texts
// further down, which are set aside.
TEST_F(DashboardFiles, LeavesAnEmptyOldFileInPlace)
{
    const QString old = QDir(settings()).filePath("dashboard.json");
    writeText(old, "");
    repository().migrateDashboardsNative().waitForFinished();
    EXPECT_TRUE(QFileInfo::exists(old));
    EXPECT_TRUE(repository().listDashboards().result().isEmpty());
}

struct OldFileCase {
    const char *name;
    QByteArray text;
    // The dashboards that should be listed after the migration.
    QStringList migrated;
};
class OldFileSetAside : public DashboardFiles, public ::testing::WithParamInterface<OldFileCase> {};

TEST_P(OldFileSetAside, KeepsTheOldFileAsBackup)
{
    const QString old = QDir(settings()).filePath("dashboard.json");
    writeText(old, GetParam().text);
    repository().migrateDashboardsNative().waitForFinished();
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_EQ(readText(old + ".bak"), GetParam().text);
    EXPECT_EQ(repository().listDashboards().result(), GetParam().migrated);
}

// With unusable_name the migration goes on past the bad name: A becomes a file, while ../evil
// cannot, so the whole old text is kept as a backup and nothing in it is lost. In
// widget_not_object the only dashboard holds a number where a widget belongs, and none is
// migrated.
INSTANTIATE_TEST_SUITE_P(
    Files, OldFileSetAside,
    ::testing::Values(OldFileCase{"broken_json", "{\"A\": [", {}}, OldFileCase{"array", "[]", {}},
                      OldFileCase{"widget_not_object", R"({"A": [1]})", {}},
                      OldFileCase{"unusable_name", R"({"A": [], "../evil": []})", {"A"}}),
    [](const auto &info) { return std::string(info.param.name); });

struct PositionCase {
    const char *name;
    std::vector<std::pair<qint64, qint64>> widgets; // (y, height) of each
    WidgetPosition expected;
};
class FindBestPosition : public ::testing::TestWithParam<PositionCase> {};

// All widgets stand at x 3, yet the expected x is 0: the new place starts at the left edge, under
// the largest y + height.
TEST_P(FindBestPosition, GoesBelowTheLowestWidget)
{
    std::vector<ZavorizWidget> widgets;
    for (const auto &[y, height] : GetParam().widgets)
        widgets.push_back(
            dashboardTestWidget(QString::number(widgets.size()), ZavorizWidgetType::Graph, 3, y, 2, height));
    EXPECT_EQ(findBestPositionForWidget(widgets), GetParam().expected);
}

constexpr qint64 kLargest = std::numeric_limits<qint64>::max();

// For two, the bottoms are 0 + 4 = 4 and 2 + 5 = 7, so the new widget goes to y 7. The sums in the
// last two cases do not fit into qint64, and signed overflow is undefined in C++: the first has to
// stop at the largest number, and the second, far above the grid, must give row 0.
INSTANTIATE_TEST_SUITE_P(
    Dashboards, FindBestPosition,
    ::testing::Values(
        PositionCase{"empty", {}, {0, 0}}, PositionCase{"two", {{0, 4}, {2, 5}}, {0, 7}},
        // Hand-edited files: the bottom saturates rather than wrapping round.
        PositionCase{"bottom_beyond_the_largest_number", {{0, 4}, {kLargest, 2}}, {0, kLargest}},
        PositionCase{"below_the_smallest_number", {{std::numeric_limits<qint64>::min(), -1}}, {0, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zavoriz
