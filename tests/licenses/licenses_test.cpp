/*
 * Tests the license notices from three sides: the text and file an export produces, the reading of
 * notice entries, and the page that lists and exports them. The export tests work on two fixed
 * entries and temporary folders. The page tests run once for each theme with a fake folder dialog
 * put in the shared service registry, so an export can be cancelled or answered without a user.
 * That registry is cleared before and after each page test, so no service leaks into the next one.
 */
#include "core/service_registry.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "licenses/license_registry.h"
#include "licenses/views/licenses_page.h"
#include "platform/file_dialogs.h"

#include "app/await_future.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace zavoriz {
namespace {

using testing::awaitFuture;

const QList<LicenseEntry> kEntries{
    {{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("First paragraph."), QStringLiteral("Second.")}},
    {{QStringLiteral("c")}, {QStringLiteral("MIT")}}};

TEST(LicensesExport, WritesEachEntryWithItsRules)
{
    // The thin rule has 40 characters and stands under the package line; the thick one has 80 and
    // closes an entry. A blank line follows each thick rule, the last one too.
    const QString thin(40, QChar(0x2500));
    const QString thick(80, QChar(0x2550));
    const QString expected = QStringLiteral("Package: a, b\n") + thin + QStringLiteral("\nFirst paragraph.\nSecond.\n\n") + thick +
                             QStringLiteral("\n\nPackage: c\n") + thin + QStringLiteral("\nMIT\n\n") + thick + QStringLiteral("\n\n");
    EXPECT_EQ(licensesExportText(kEntries), expected);
    EXPECT_EQ(kEntries.at(0).title(), QStringLiteral("a, b"));
}

TEST(LicensesExport, ASecondExportReplacesTheFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeLicensesFile(dir.path(), kEntries).isEmpty());
    // The second export holds only package c. Had it been appended, the file would still begin
    // with "Package: a, b".
    ASSERT_TRUE(writeLicensesFile(dir.path(), {kEntries.at(1)}).isEmpty());
    QFile file(QDir(dir.path()).filePath(QStringLiteral("licenses.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).startsWith(QStringLiteral("Package: c\n")));
    // The complete listing is compared, so a numbered copy or a leftover temporary file would fail
    // here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("licenses.txt")});
}

TEST(LicensesExport, AFolderThatCannotBeWrittenReportsIt)
{
    QTemporaryDir dir;
    // An ordinary file takes the place of the folder. Nothing can be created beneath it, whatever
    // rights the test runs with.
    QFile blocker(QDir(dir.path()).filePath(QStringLiteral("plain")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(writeLicensesFile(blocker.fileName(), kEntries).isEmpty());
}

TEST(LicenseEntries, ReadsTheBuildsNoticesAndSkipsBadEntries)
{
    const QList<LicenseEntry> built = awaitFuture(collectLicenses());
    ASSERT_FALSE(built.isEmpty());
    bool qt = false;
    for (const LicenseEntry &entry : built)
        qt |= entry.packages.contains(QStringLiteral("libqt6core6"));
    EXPECT_TRUE(qt);
    // One of four elements counts: the second has an empty package list, the third is a number and
    // the fourth has no packages.
    EXPECT_EQ(parseLicenseEntries(R"([{"packages":["x"],"paragraphs":["p"]},{"packages":[]},42,{"paragraphs":[]}])").size(), 1);
    EXPECT_TRUE(parseLicenseEntries("not json").isEmpty());
}

class FakeFolderDialogs final : public FileDialogs {
public:
    std::optional<QStringList> pickFiles(const QString &, const QStringList &, bool) override { return std::nullopt; }
    std::optional<QString> chooseDirectory(const QString &, const QString &) override
    {
        ++asked;
        return folder;
    }
    // No value means the user cancelled, which is the state each test starts in.
    std::optional<QString> folder;
    int asked = 0;
};

class LicensesView : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ServiceRegistry::instance().clear();
        loadApplicationFonts();
        applyApplicationTheme(GetParam());
        ServiceRegistry::instance().registerNow<FileDialogs>(dialogs);
    }
    void TearDown() override { ServiceRegistry::instance().clear(); }
    std::shared_ptr<FakeFolderDialogs> dialogs = std::make_shared<FakeFolderDialogs>();
};

TEST_P(LicensesView, ListsTheNoticesAndExportsThemToTheChosenFolder)
{
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(1000, 800);
    auto *page = new LicensesPage(&host);
    page->resize(host.size());
    host.show();
    // The notices load asynchronously, so rows and entries can be compared only after isLoaded().
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->registryWidget()->isLoaded(); }, 10000));
    EXPECT_EQ(page->registryWidget()->rows().size(), page->registryWidget()->entries().size());
    ASSERT_NE(page->exportButton(), nullptr);
    testing::saveScreenshot(host, QStringLiteral("shell_licenses_") + (GetParam() ? QStringLiteral("dark") : QStringLiteral("light")));

    // The fake has no folder yet, hence Cancelled. The second export finds one, and asked reaches
    // 2 because a cancelled question counts as well.
    EXPECT_EQ(awaitFuture(page->exportLicensesToFile()), LicenseExportOutcome::Cancelled);
    QTemporaryDir dir;
    dialogs->folder = dir.path();
    EXPECT_EQ(awaitFuture(page->exportLicensesToFile()), LicenseExportOutcome::Written);
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("licenses.txt"))));
    EXPECT_EQ(dialogs->asked, 2);
}

TEST_P(LicensesView, OnAMobileSizeWindowThePageIsTheContentAlone)
{
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    // Half the width of the test above: 500 instead of 1000 pixels leaves the page without its
    // export button.
    host.resize(500, 800);
    auto *page = new LicensesPage(&host);
    page->resize(host.size());
    host.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->exportButton(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Themes, LicensesView, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? std::string("dark") : std::string("light"); });

} // namespace
} // namespace zavoriz
