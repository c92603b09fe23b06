/*
 * Checks how an export is unpacked, searched and cleaned up again. Tests build archives with
 * ZipFixture in one temporary folder, hand them to GarminPathDiscovery or GarminArchiveUtils, and
 * then compare the returned folders, the extraction context and what is left on disk. TMPDIR is
 * the state they share: the fixture points it at a second folder before any unpacking, so
 * extractionFolders() counts what this test made. Discovery that succeeds leaves its folders to
 * the caller, so those tests clean up themselves, while failing calls are expected to leave none.
 * Smaller suites cover the file listing, the background removal and the file type rules.
 */
#include "integrations/garmin/history_file_parsing/garmin_archive_utils.h"
#include "integrations/garmin/history_file_parsing/garmin_history_file_type.h"
#include "integrations/garmin/history_file_parsing/garmin_path_discovery.h"
#include "integrations/history/archive_fixture.h"
#include "support/limited_child.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace zavoriz {
namespace {

using testing::ChildEnd;
using testing::runInLimitedChild;
using testing::ZipFixture;

// Creates the parent folders first, since QFile does not make them. The file is closed when the
// function returns, so callers can read it at once. A failed ASSERT leaves this helper only; the
// calling test goes on, marked as failed.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Every test gets its own system temporary folder, so the extraction folders it leaves are its own.
class GarminArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both folders were made with the fixture object, so they lie below the earlier temporary
        // folder. TMPDIR may be redirected only once m_tmp is known to exist.
        ASSERT_TRUE(m_work.isValid());
        ASSERT_TRUE(m_tmp.isValid());
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_tmp.path().toUtf8());
    }
    // The environment belongs to the whole process, so a value left behind would send the
    // unpacking of later tests into a folder already deleted.
    void TearDown() override { qputenv("TMPDIR", m_oldTmp); }

    QString work(const QString &name) const { return m_work.filePath(name); }
    QStringList extractionFolders() const { return testing::extractionFolders(); }

    // Inputs go into m_work and extraction folders into m_tmp. Kept apart, a test's own files
    // can't be mistaken for something the unpacking left.
    QTemporaryDir m_work;
    QTemporaryDir m_tmp;
    QByteArray m_oldTmp;
};

// A small export with two nested archives. Unpacking it gives three extraction folders (the outer
// one and two nested), two folders with FIT files and two with JSON files; DI-Connect-Fitness
// holds a JSON file too but is not to be reported. Several tests rely on these counts, so a change
// here changes them.
ZipFixture exportArchive()
{
    const QByteArray uploaded1 = ZipFixture()
                                     .file(QStringLiteral("12345.fit"), "fit-bytes")
                                     .file(QStringLiteral("deeper/more/777.FIT"), "fit-bytes")
                                     .bytes();
    // Its only FIT file lies in a subfolder, so the folder to be found is not the top of the
    // extraction folder, unlike in the first nested archive.
    const QByteArray uploaded2 =
        ZipFixture().directory(QStringLiteral("folder/")).file(QStringLiteral("folder/1_2.fit"), "x").bytes();
    return ZipFixture()
        .directory(QStringLiteral("DI_CONNECT/"))
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Uploaded-Files/UploadedFiles_0-_Part1.zip"), uploaded1)
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Uploaded-Files/UploadedFiles_0-_Part2.zip"), uploaded2)
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Wellness/2020-01-01_2020-04-10_1_sleepData.json"), "[]")
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Aggregator/UDSFile_2020-01-01_2020-04-10.json"), "[]")
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Fitness/unrelated.json"), "[]");
}

struct ListingCase {
    const char *name;
    const char *suffix; // added to the folder's path as given
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name. Without it
// the parameter would be shown as raw bytes, pointer values included.
void PrintTo(const ListingCase &c, std::ostream *os)
{
    *os << c.name;
}

class FilesByName : public ::testing::TestWithParam<ListingCase> {};

// The work list's listing gives what QDir's sorted file list gives: the same files (links to
// files, not hidden files, folders or links to folders), in the same order, as the same paths.
TEST_P(FilesByName, IsTheListingQDirSortsByName)
{
    // The names differ in case, in leading digits and in non-ASCII letters, where sort orders tend
    // to disagree. The test needs a file system that respects case: elsewhere b.fit and B.fit, and
    // Z.json and z.JSON, would each be one file, and the count of 11 below would be 9.
    QTemporaryDir dir;
    const QString root = dir.path();
    for (const char *name :
         {"b.fit", "B.fit", "a.fit", "10_monitoring.fit", "9_monitoring.fit", "2024-03-05_x.fit",
          "\u00fc.json", "Z.json", "z.JSON", ".hidden.fit", "user_1 2.fit"}) {
        QFile file(root + QLatin1Char('/') + QString::fromUtf8(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A folder, a link to a file, a link to a folder and a dangling link, all with the suffix of a
    // FIT file, so the name alone can't decide. Only link.fit belongs in the listing. The relative
    // targets are resolved from the folder that holds the links.
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("sub.fit")));
    ASSERT_EQ(::symlink("a.fit", QFile::encodeName(root + QStringLiteral("/link.fit")).constData()), 0);
    ASSERT_EQ(::symlink("sub.fit", QFile::encodeName(root + QStringLiteral("/dirlink.fit")).constData()), 0);
    ASSERT_EQ(::symlink("missing.fit", QFile::encodeName(root + QStringLiteral("/broken.fit")).constData()),
              0);
    // The suffix is appended as it is, without tidying the path, because the listing must spell
    // its paths the way QDir does for the same input.
    const QString folder = root + QString::fromUtf8(GetParam().suffix);
    QStringList expected;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        expected.append(entry.filePath());
    // Guards the comparison below: two empty lists would be equal as well.
    EXPECT_EQ(expected.size(), 11); // ten files and the link to one
    EXPECT_EQ(GarminArchiveUtils::filesByName(folder), expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, FilesByName,
                         ::testing::Values(ListingCase{"as_given", ""}, ListingCase{"with_a_slash", "/"},
                                           ListingCase{"through_a_dot", "/."},
                                           ListingCase{"through_its_subfolder", "/sub.fit/.."}),
                         [](const auto &info) { return std::string(info.param.name); });

// The files an import has read go while it runs, and only files of its extraction folders: a
// file beside them (in a folder whose name starts with theirs), one reached through "..", the
// folder itself and a missing file are left as they are.
struct RemovalCase {
    const char *name;
    const char *path; // under the test's folder
    // Whether the file at `path` is expected to be gone after finish().
    bool removed;
};
class ExtractedFileRemoval : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(ExtractedFileRemoval, TakesOnlyFilesOfTheFolders)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // extract_ab shares its first letters with the folder extract_a, so a plain text prefix test
    // without a separator would take 3.fit as well.
    for (const char *name : {"/extract_a/1.fit", "/extract_a/deeper/2.fit", "/extract_ab/3.fit",
                             "/mine/4.fit", "/extract_b/5.json"})
        writeFile(root + QLatin1String(name), "x");
    const QString path = root + QLatin1String(GetParam().path);
    // Noted before the removal, because one case names a file that was never there. For none.fit
    // the expectation is false && true, so false; for /mine/4.fit it is true && true, so it must
    // still exist.
    const bool existed = QFileInfo::exists(path);
    {
        // One folder is given without a trailing slash and one with it; files of both must be
        // recognised.
        ExtractedFileRemover remover(
            {root + QStringLiteral("/extract_a"), root + QStringLiteral("/extract_b/")});
        remover.remove(path);
        // remove() only hands the file over, so the disk may be looked at only after finish() has
        // returned.
        remover.finish();
        EXPECT_EQ(QFileInfo::exists(path), existed && !GetParam().removed);
    }
    // Every other file is still there.
    for (const char *name : {"/extract_a/1.fit", "/extract_a/deeper/2.fit", "/extract_ab/3.fit",
                             "/mine/4.fit", "/extract_b/5.json"})
        if (root + QLatin1String(name) != path || !GetParam().removed)
            EXPECT_TRUE(QFileInfo::exists(root + QLatin1String(name))) << name;
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/extract_a")).isDir());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ExtractedFileRemoval,
    ::testing::Values(RemovalCase{"aFileOfAFolder", "/extract_a/1.fit", true},
                      RemovalCase{"aFileOfItsSubfolder", "/extract_a/deeper/2.fit", true},
                      RemovalCase{"aFileOfTheOtherFolder", "/extract_b/5.json", true},
                      RemovalCase{"aFolderOfANameThatStartsAlike", "/extract_ab/3.fit", false},
                      RemovalCase{"aFileOutside", "/mine/4.fit", false},
                      RemovalCase{"throughDotDot", "/extract_a/../mine/4.fit", false},
                      RemovalCase{"theFolderItself", "/extract_a", false},
                      RemovalCase{"aMissingFile", "/extract_a/none.fit", false}),
    [](const auto &info) { return std::string(info.param.name); });

// Many files handed over are all gone once finish() returns, and a remover given nothing starts
// no thread and finishes at once.
TEST(ExtractedFileRemoverTest, FinishWaitsForEveryFileHandedOver)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("extract"));
    QStringList paths;
    for (int i = 0; i < 200; ++i) {
        paths.append(folder + QStringLiteral("/%1.fit").arg(i));
        writeFile(paths.back(), "x");
    }
    // Finishing without having been given a file must return rather than wait for work that never
    // comes.
    ExtractedFileRemover idle({folder});
    idle.finish();
    ExtractedFileRemover remover({folder});
    for (const QString &path : paths)
        remover.remove(path);
    remover.finish();
    for (const QString &path : paths)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    // The files go but their emptied folder stays; removing that is a separate step.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(GarminArchiveTest, ExportZipUnpacksItsNestedArchivesAndLeavesNoFolderBehind)
{
    // The suffix in capitals checks that a ZIP file is recognised whatever the case of its
    // extension.
    exportArchive().write(work(QStringLiteral("export.ZIP")));
    const GarminPathDiscoveryResult result =
        GarminPathDiscovery::discoverFitFilePaths(work(QStringLiteral("export.ZIP")));
    // One folder for the export itself and one for each of its two nested archives.
    ASSERT_EQ(result.tempDirectories.size(), 3);
    ASSERT_EQ(result.fitDirectories.size(), 2);
    // The outer archive's folder first, then the nested ones in listing order; a nested folder
    // with FIT files at its top is not searched further down.
    EXPECT_EQ(result.fitDirectories[0], result.tempDirectories[1]);
    EXPECT_EQ(result.fitDirectories[1], result.tempDirectories[2] + QStringLiteral("/folder"));
    ASSERT_EQ(result.jsonDirectories.size(), 2);
    EXPECT_TRUE(result.jsonDirectories[0].endsWith(QStringLiteral("DI_CONNECT/DI-Connect-Wellness")));
    EXPECT_TRUE(result.jsonDirectories[1].endsWith(QStringLiteral("DI_CONNECT/DI-Connect-Aggregator")));
    EXPECT_TRUE(result.jsonDirectories[0].startsWith(result.tempDirectories[0]));
    // What is on disk must agree with the reported list; a folder missing from that list would
    // never be cleaned up by the caller.
    EXPECT_EQ(extractionFolders().size(), 3);

    GarminArchiveUtils::cleanupTempDirectories(result.tempDirectories);
    EXPECT_TRUE(extractionFolders().isEmpty());
}

TEST_F(GarminArchiveTest, UnpackedFolderAndFolderAroundTheZipAreFoundAlike)
{
    // The folder `around` does not exist yet and libzip would not create it. The replace()
    // therefore strips it from the path, the archive is written beside it, and the rename below
    // moves it in once the folder is there.
    exportArchive().write(
        work(QStringLiteral("around/export.zip")).replace(QStringLiteral("/around"), QString()));
    QDir().mkpath(work(QStringLiteral("around")));
    QFile::rename(work(QStringLiteral("export.zip")), work(QStringLiteral("around/export.zip")));
    const GarminPathDiscoveryResult around =
        GarminPathDiscovery::discoverFitFilePaths(work(QStringLiteral("around")));
    EXPECT_EQ(around.tempDirectories.size(), 3);
    EXPECT_EQ(around.fitDirectories.size(), 2);
    EXPECT_EQ(around.jsonDirectories.size(), 2);
    GarminArchiveUtils::cleanupTempDirectories(around.tempDirectories);

    // The unpacked export: only the nested archives make folders.
    const QString unpacked = work(QStringLiteral("unpacked"));
    // 1.fit lies at the top of the nested archive, so the folder with FIT files is the extraction
    // folder itself and the two lists below must be equal.
    writeFile(unpacked + QStringLiteral("/DI_CONNECT/DI-Connect-Uploaded-Files/a.zip"),
              ZipFixture().file(QStringLiteral("1.fit"), "x").bytes());
    writeFile(unpacked + QStringLiteral("/DI_CONNECT/DI-Connect-Wellness/x_sleepData.json"), "[]");
    const GarminPathDiscoveryResult folder = GarminPathDiscovery::discoverFitFilePaths(unpacked);
    EXPECT_EQ(folder.tempDirectories.size(), 1);
    EXPECT_EQ(folder.fitDirectories, folder.tempDirectories);
    // The JSON folder is the user's own one, not a copy. That is why the clean-up gets
    // tempDirectories alone and never the folders in which files were found.
    EXPECT_EQ(folder.jsonDirectories,
              QStringList{unpacked + QStringLiteral("/DI_CONNECT/DI-Connect-Wellness")});
    GarminArchiveUtils::cleanupTempDirectories(folder.tempDirectories);
    EXPECT_TRUE(extractionFolders().isEmpty());
}

// Gives the message of the exception, or an empty string when discovery succeeds. A success would
// leave its extraction folders behind, since the result is dropped, so this is meant for paths
// that are expected to fail.
std::string discoveryError(const QString &path)
{
    try {
        GarminPathDiscovery::discoverFitFilePaths(path);
    } catch (const std::exception &e) {
        return e.what();
    }
    return {};
}

TEST_F(GarminArchiveTest, WrongChoicesGiveTheirMessages)
{
    writeFile(work(QStringLiteral("notes.txt")), "hello");
    EXPECT_EQ(discoveryError(work(QStringLiteral("notes.txt"))),
              "Selected file is not a zip file. Please select a .zip file or a directory.");
    // The folder does hold a JSON file, but one whose name fits no known kind, so it counts as
    // nothing found.
    QDir().mkpath(work(QStringLiteral("empty/sub")));
    writeFile(work(QStringLiteral("empty/sub/readme.json")), "{}");
    EXPECT_EQ(discoveryError(work(QStringLiteral("empty"))),
              "No .fit or .json files found in the selected path. Please check your Garmin export data.");
    EXPECT_EQ(discoveryError(work(QStringLiteral("missing"))),
              ("Invalid path type: " + work(QStringLiteral("missing"))).toStdString());
    // A ZIP file holding nothing relevant: its folder is removed again.
    ZipFixture().file(QStringLiteral("readme.txt"), "x").write(work(QStringLiteral("other.zip")));
    EXPECT_EQ(discoveryError(work(QStringLiteral("other.zip"))),
              "No .fit or .json files found in the selected path. Please check your Garmin export data.");
    // Starts with the signature of a ZIP entry but has no central directory, so the file gets past
    // a look at its name and fails only when it is opened.
    writeFile(work(QStringLiteral("broken.zip")), "PK\x03\x04 not really an archive");
    testing::LogCapture log;
    EXPECT_NE(discoveryError(work(QStringLiteral("broken.zip"))), "");
    EXPECT_TRUE(
        log.contains(QStringLiteral("Failed to extract zip file: ") + work(QStringLiteral("broken.zip"))));
    // Checked once at the end for every case above, including other.zip, which was unpacked before
    // it was found to hold nothing of use.
    EXPECT_TRUE(extractionFolders().isEmpty());
}

TEST_F(GarminArchiveTest, UnpackingTheZipsOfAMissingFolderFailsAndIsLogged)
{
    ArchiveExtractionContext context;
    testing::LogCapture log;
    // Called directly, the function logs the failure and throws. Discovery reacts differently to
    // one broken nested archive: it logs the same message and carries on, as
    // BrokenNestedArchiveFailsAlone shows.
    EXPECT_THROW(GarminArchiveUtils::extractAllZipsInDirectory(work(QStringLiteral("missing")), 1, context),
                 std::runtime_error);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to extract zips in directory: ") +
                             work(QStringLiteral("missing"))));
    EXPECT_TRUE(extractionFolders().isEmpty());
}

struct HostileEntry {
    const char *label;
    // The entry's name in the archive; "TMP" in it is replaced by the test's temporary folder,
    // whose path is known only at run time.
    const char *name;
    bool link;
};

// The fixture already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class HostileEntryTest : public GarminArchiveTest, public ::testing::WithParamInterface<HostileEntry> {};

TEST_P(HostileEntryTest, IsRejectedAndNothingIsWrittenOutside)
{
    const HostileEntry entry = GetParam();
    // Extraction folders lie directly below m_tmp, so "../evil" and "ok/../../evil" would both end
    // up at this path if they were followed.
    const QString outside = m_tmp.filePath(QStringLiteral("evil"));
    ZipFixture archive;
    // A harmless entry in front shows that one refused entry does not cost the rest of the
    // archive.
    archive.file(QStringLiteral("ok/1.fit"), "x");
    if (entry.link)
        archive.link(QString::fromUtf8(entry.name), m_tmp.path());
    else
        archive.file(QString::fromUtf8(entry.name).replace(QStringLiteral("TMP"), m_tmp.path()), "evil");
    archive.write(work(QStringLiteral("hostile.zip")));

    ArchiveExtractionContext context;
    const GarminPathDiscoveryResult result =
        GarminPathDiscovery::discoverFitFilePaths(work(QStringLiteral("hostile.zip")), context);
    ASSERT_EQ(result.tempDirectories.size(), 1);
    EXPECT_EQ(testing::filesBelow(result.tempDirectories[0]), QStringList{QStringLiteral("ok/1.fit")});
    ASSERT_EQ(result.rejections.size(), 1u);
    // A rejection must say why, because the list is all the caller learns about an entry that was
    // left out.
    EXPECT_FALSE(result.rejections[0].reason.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(m_tmp.filePath(QStringLiteral("link"))));
    EXPECT_FALSE(QFileInfo::exists(m_work.filePath(QStringLiteral("evil"))));
    GarminArchiveUtils::cleanupTempDirectories(result.tempDirectories);
}

INSTANTIATE_TEST_SUITE_P(Entries, HostileEntryTest,
                         ::testing::Values(HostileEntry{"parent", "../evil", false},
                                           HostileEntry{"deepParent", "ok/../../evil", false},
                                           HostileEntry{"absolute", "TMP/evil", false},
                                           HostileEntry{"backslashParent", "..\\evil", false},
                                           HostileEntry{"driveLetter", "C:\\evil", false},
                                           HostileEntry{"link", "ok/link", true}),
                         [](const auto &info) { return std::string(info.param.label); });

// Entries the file system cannot hold as named are skipped and listed like unsafe names; the
// rest of the archive is written. The listed name of a very long one is shortened.
TEST_F(GarminArchiveTest, UnwritableEntriesAreSkippedAndListed)
{
    // 60,000 letters and ".fit" make 60,004 characters, the number the shortened name has to
    // mention. That still fits the 16-bit name length of a ZIP entry, so the archive can be
    // written, but it is far more than a usual file system allows for one name.
    const QString longName = QString(60000, QLatin1Char('n')) + QStringLiteral(".fit");
    // The order decides which entry wins. `clash` is written as a file first, so the two entries
    // that need it as a folder fail; ok/2.fit/ is made as a folder first, so the file of that name
    // is the one refused.
    ZipFixture()
        .file(QStringLiteral("ok/1.fit"), "x")
        .file(QStringLiteral("clash"), "a file")
        .file(QStringLiteral("clash/inside.fit"), "x")
        .directory(QStringLiteral("clash/folder/"))
        .directory(QStringLiteral("ok/2.fit/"))
        .file(QStringLiteral("ok/2.fit"), "x")
        .file(longName, "x")
        .file(QStringLiteral("ok/3.fit"), "x")
        .write(work(QStringLiteral("unwritable.zip")));
    ArchiveExtractionContext context;
    const GarminPathDiscoveryResult result =
        GarminPathDiscovery::discoverFitFilePaths(work(QStringLiteral("unwritable.zip")), context);
    ASSERT_EQ(result.tempDirectories.size(), 1);
    // ok/2.fit is missing here because it exists as a folder, and filesBelow() lists files only.
    EXPECT_EQ(testing::filesBelow(result.tempDirectories[0]),
              (QStringList{QStringLiteral("clash"), QStringLiteral("ok/1.fit"), QStringLiteral("ok/3.fit")}));
    // Four refusals, in the order of the archive: two below `clash`, the second ok/2.fit and the
    // long name.
    ASSERT_EQ(result.rejections.size(), 4u);
    EXPECT_EQ(result.rejections[0].entry, QStringLiteral("clash/inside.fit"));
    EXPECT_EQ(result.rejections[0].reason,
              QStringLiteral("a folder where the archive has a file of the same name"));
    EXPECT_EQ(result.rejections[1].entry, QStringLiteral("clash/folder/"));
    EXPECT_EQ(result.rejections[2].entry, QStringLiteral("ok/2.fit"));
    EXPECT_EQ(result.rejections[2].reason, QStringLiteral("a second entry of the same name"));
    EXPECT_LT(result.rejections[3].entry.size(), 200);
    EXPECT_TRUE(result.rejections[3].entry.contains(QStringLiteral("60004 characters")))
        << result.rejections[3].entry.toStdString();
    EXPECT_TRUE(
        result.rejections[3].reason.startsWith(QStringLiteral("a name this file system cannot hold")));
    GarminArchiveUtils::cleanupTempDirectories(result.tempDirectories);
}

// A chain of folder entries deeper than a path can reach: every entry past the limit is refused
// by its name before the file system is asked (which walks the whole chain once for each try, so
// that each entry cost a walk of walks: 2,600 levels took minutes), each is listed, and the rest
// of the archive is written. Run in a child whose processor time is bounded.
TEST_F(GarminArchiveTest, AChainOfFoldersDeeperThanAPathIsRefusedAtOnceAndTheRestIsWritten)
{
    // Each level adds the two bytes "a/", so the full chain is 5,200 bytes long, past the 4,096 of
    // PATH_MAX on Linux.
    constexpr int kDepth = 2600;
    ZipFixture archive;
    QString chain;
    for (int level = 0; level < kDepth; ++level) {
        // The chain grows by one level for each entry, so the archive names every folder by its
        // full path: "a/", "a/a/", "a/a/a/" and so on.
        chain += QStringLiteral("a/");
        archive.directory(chain);
    }
    // ok/1.fit comes after all the refused entries, so finding it proves that the extraction went
    // on to the end.
    archive.file(chain + QStringLiteral("deepest.fit"), "x").file(QStringLiteral("ok/1.fit"), "x");
    archive.write(work(QStringLiteral("deep.zip")));

    const ChildEnd end = runInLimitedChild(
        [] {
            // At 30 seconds the soft limit sends SIGXCPU, and at 31 the hard limit sends SIGKILL.
            // Processor time is used rather than elapsed time, so a busy machine does not fail the
            // test.
            const rlimit cpu{30, 31}; // seconds of processor time; many times what the extraction needs
            ::setrlimit(RLIMIT_CPU, &cpu);
        },
        [this] {
            // This runs in the child, so the checks are gathered in one bool that becomes the exit
            // code instead of being expectations the parent would not see.
            ArchiveExtractionContext context;
            const GarminPathDiscoveryResult result =
                GarminPathDiscovery::discoverFitFilePaths(work(QStringLiteral("deep.zip")), context);
            // Levels of "a/" a path below the extraction folder can hold (the rest are refused).
            const int room =
                int((PATH_MAX - 1 - QFile::encodeName(result.tempDirectories.value(0)).size()) / 2);
            // With an extraction folder of 40 bytes, (4096 - 1 - 40) / 2 gives 2,027 levels that
            // fit. The other 573 are refused, and with deepest.fit that makes 574, which is kDepth
            // - room + 1. The first index into fitDirectories is guarded by the size test before
            // it.
            bool right = result.tempDirectories.size() == 1 && result.jsonDirectories.isEmpty() &&
                         result.fitDirectories.size() == 1 &&
                         result.fitDirectories[0].endsWith(QStringLiteral("/ok")) &&
                         result.rejections.size() == size_t(kDepth - room + 1);
            for (const ArchiveRejection &rejection : result.rejections)
                right = right &&
                        rejection.reason.startsWith(QStringLiteral("a name this file system cannot hold"));
            // back() is reached only while `right` holds, and by then the rejections are known not
            // to be empty.
            right = right && result.rejections.back().entry.endsWith(QStringLiteral("deepest.fit"));
            GarminArchiveUtils::cleanupTempDirectories(result.tempDirectories);
            return right;
        });
    ASSERT_FALSE(end.signalled) << "the extraction was stopped by signal " << end.signal
                                << " (SIGXCPU or SIGKILL: past its processor time)";
    EXPECT_EQ(end.exitCode, 0) << "the extraction's result was not the one expected";
    // The child unpacked below the same TMPDIR, so the parent can check that its clean-up left
    // nothing.
    EXPECT_TRUE(extractionFolders().isEmpty());
}

// An entry that declares a size of 0xFFFFFFFF without its ZIP64 field: libzip answers "No such
// file", the message says what is wrong.
TEST_F(GarminArchiveTest, DeclaredSizeOfAllOnesIsNamed)
{
    QByteArray bytes = ZipFixture().file(QStringLiteral("a.fit"), "hello world").bytes();
    // The signature of a central directory header. The length is given so that exactly these four
    // bytes are searched for.
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GE(central, 0);
    // The uncompressed size is the four bytes at offset 24 of that header. All ones means that the
    // real size is in a ZIP64 extra field, which this entry lacks.
    bytes.replace(central + 24, 4, QByteArray(4, '\xFF'));
    writeFile(work(QStringLiteral("sized.zip")), bytes);
    try {
        GarminPathDiscovery::discoverFitFilePaths(work(QStringLiteral("sized.zip")));
        ADD_FAILURE() << "the archive was read";
    } catch (const std::exception &e) {
        const std::string message = e.what();
        EXPECT_EQ(message.find("No such file"), std::string::npos) << message;
        EXPECT_NE(message.find("entry a.fit declares a size of 0xFFFFFFFF"), std::string::npos) << message;
    }
    EXPECT_TRUE(extractionFolders().isEmpty());
}

// Like discoveryError(), but tells a limit from other failures: an error of another type comes
// back with a prefix, which shows up in the failed expectation. The context is the caller's, so
// limits can be set before the call and the counters read after it has thrown.
std::string limitError(const QString &path, ArchiveExtractionContext &context)
{
    try {
        GarminPathDiscovery::discoverFitFilePaths(path, context);
    } catch (const ArchiveLimitError &e) {
        return e.what();
    } catch (const std::exception &e) {
        return std::string("not a limit: ") + e.what();
    }
    return {};
}

TEST_F(GarminArchiveTest, ZeroBombIsStoppedWhileInflating)
{
    // 64 MiB of zeros deflate to some 64 KiB: far beyond 100 times the archive's size.
    ZipFixture()
        .file(QStringLiteral("a/1.fit"), "x")
        .file(QStringLiteral("a/zeros.fit"), QByteArray(64 << 20, '\0'))
        .write(work(QStringLiteral("bomb.zip")));
    // Makes sure the fixture really compressed the zeros. Stored as they are, they would not be
    // many times the size of the archive and no limit would be met.
    ASSERT_LT(QFileInfo(work(QStringLiteral("bomb.zip"))).size(), 1 << 20);
    ArchiveExtractionContext context;
    const std::string error = limitError(work(QStringLiteral("bomb.zip")), context);
    EXPECT_NE(error.find("a/zeros.fit"), std::string::npos) << error;
    EXPECT_NE(error.find("100 times"), std::string::npos) << error;
    // Fewer than 64 MiB written means that the unpacking stopped in the middle of the entry, not
    // after it had been written whole.
    EXPECT_LT(context.writtenBytes, uint64_t(64) << 20);
    EXPECT_TRUE(extractionFolders().isEmpty());
}

TEST_F(GarminArchiveTest, OneEntryAndTheEntryCountHaveLimitsToo)
{
    ZipFixture()
        .file(QStringLiteral("a/1.fit"), QByteArray(5000, 'x'))
        .file(QStringLiteral("a/2.fit"), "x")
        .file(QStringLiteral("a/3.fit"), "x")
        .write(work(QStringLiteral("three.zip")));
    ArchiveExtractionContext entryLimited;
    // a/1.fit has 5,000 bytes, just over this limit, while the other two entries have one byte
    // each, so the message must name the first.
    entryLimited.limits.maxEntryBytes = 4096;
    EXPECT_NE(limitError(work(QStringLiteral("three.zip")), entryLimited).find("a/1.fit"), std::string::npos);

    // A new context, so that the counters of the failed run above can't affect this one. Three
    // entries against a limit of two go over it at the last.
    ArchiveExtractionContext countLimited;
    countLimited.limits.maxEntries = 2;
    EXPECT_NE(limitError(work(QStringLiteral("three.zip")), countLimited).find("entries (the limit is 2)"),
              std::string::npos);
    EXPECT_TRUE(extractionFolders().isEmpty());
}

TEST_F(GarminArchiveTest, FiveDeepNestEndsAtTheNestingLimit)
{
    // Built from the inside out: the ZIP holding 1.fit becomes level4.zip, that one goes into
    // level3.zip's archive, and so on up to nest.zip. The result is five archives within each
    // other, and the fourth is already one more than the limit allows.
    QByteArray inner = ZipFixture().file(QStringLiteral("1.fit"), "x").bytes();
    for (int level = 4; level >= 2; --level)
        inner = ZipFixture().file(QStringLiteral("level%1.zip").arg(level), inner).bytes();
    ZipFixture().file(QStringLiteral("level1.zip"), inner).write(work(QStringLiteral("nest.zip")));
    ArchiveExtractionContext context;
    const std::string error = limitError(work(QStringLiteral("nest.zip")), context);
    EXPECT_NE(error.find("nested 4 levels deep (the limit is 3)"), std::string::npos) << error;
    EXPECT_TRUE(extractionFolders().isEmpty());
}

TEST_F(GarminArchiveTest, BrokenNestedArchiveFailsAlone)
{
    const QString unpacked = work(QStringLiteral("unpacked"));
    // The names put the broken archive first in order, so the good one is unpacked only if the
    // failure does not end the loop. The text after \x04 must not start with a hexadecimal digit,
    // or it would become part of the escape.
    writeFile(unpacked + QStringLiteral("/DI_CONNECT/DI-Connect-Uploaded-Files/a_broken.zip"),
              "PK\x03\x04garbage");
    writeFile(unpacked + QStringLiteral("/DI_CONNECT/DI-Connect-Uploaded-Files/b_good.zip"),
              ZipFixture().file(QStringLiteral("1.fit"), "x").bytes());
    ArchiveExtractionContext context;
    testing::LogCapture log;
    const GarminPathDiscoveryResult result = GarminPathDiscovery::discoverFitFilePaths(unpacked, context);
    EXPECT_EQ(result.fitDirectories.size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to extract zips in directory: ") + unpacked +
                             QStringLiteral("/DI_CONNECT/DI-Connect-Uploaded-Files")));
    ASSERT_EQ(context.failedArchives.size(), 1u);
    EXPECT_TRUE(context.failedArchives[0].archive.endsWith(QStringLiteral("a_broken.zip")));
    // Cleaned up from the context's own list of folders, which does not depend on what discovery
    // returned.
    GarminArchiveUtils::cleanupTempDirectories(context.createdDirectories);
    EXPECT_TRUE(extractionFolders().isEmpty());
}

TEST_F(GarminArchiveTest, LinkBackToAParentIsSearchedOnce)
{
    const QString root = work(QStringLiteral("loop"));
    QDir().mkpath(root + QStringLiteral("/a/b"));
    // `up` leads back to the top, so a search that didn't remember where it had been would go
    // round through a/b/up/a/b/up. The folder z can be reached through it as well, but must be
    // listed once, under its direct path.
    QFile::link(root, root + QStringLiteral("/a/b/up"));
    writeFile(root + QStringLiteral("/z/x_sleepData.json"), "[]");
    const GarminPathDiscoveryResult result = GarminPathDiscovery::discoverFitFilePaths(root);
    EXPECT_EQ(result.jsonDirectories, QStringList{root + QStringLiteral("/z")});
}

// 1,900 nested folders (as a hostile archive of 8 KB held) are searched to the bottom, with a link
// back to the top there. The folders are made, as they are searched, relative to their parent.
TEST_F(GarminArchiveTest, DeepFoldersAreSearchedToTheBottom)
{
    // 1,900 levels of "/d" add 3,800 characters to `top`, so with a short temporary path the
    // deepest one stays below the 4,096 bytes Linux allows.
    constexpr int depth = 1900;
    const QString top = work(QStringLiteral("deep"));
    ASSERT_TRUE(QDir().mkpath(top));
    int fd = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    QString deepest = top;
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(::mkdirat(fd, "d", 0700), 0) << i;
        // The child is opened relative to its parent, so the parent's descriptor may be closed
        // only afterwards. At any time just one or two are open, however deep the chain gets.
        const int child = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = child;
        ASSERT_GE(fd, 0) << i;
        deepest += QStringLiteral("/d");
    }
    // An absolute link to the top, made at the very bottom: the search has to recognise the first
    // folder after 1,900 others.
    ASSERT_EQ(::symlinkat(QFile::encodeName(top).constData(), fd, "up"), 0);
    ASSERT_EQ(::mkdirat(fd, "z", 0700), 0);
    const int z = ::openat(fd, "z", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    ASSERT_GE(z, 0);
    const int file = ::openat(z, "x_sleepData.json", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ::close(z);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "[]", 2), 2);
    ::close(file);

    QElapsedTimer timer;
    timer.start();
    const GarminPathDiscoveryResult result = GarminPathDiscovery::discoverFitFilePaths(top);
    const qint64 elapsed = timer.elapsed();
    EXPECT_EQ(result.jsonDirectories, QStringList{deepest + QStringLiteral("/z")});
    // The time is recorded and printed but not compared with a limit, so a slow machine does not
    // fail the test.
    RecordProperty("discovery_ms", int(elapsed));
    std::printf("discovery of %d nested folders: %lld ms\n", depth, static_cast<long long>(elapsed));
}

// What an import killed before its clean-up left is removed by the next import: folders of a
// process that no longer runs, and older ones without a process id; a running import's folder,
// and folders not named as ours, stay.
TEST_F(GarminArchiveTest, NextImportRemovesTheFoldersOfAKilledOne)
{
    // The child ends at once with _exit(), which skips the exit handlers and buffered output it
    // shares with the test program.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    // Waiting also reaps the child. Until then its process id would still be taken, and the folder
    // named after it would seem to belong to a running import.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child); // a process id that no longer runs
    const QDir temp(QDir::tempPath());
    const QString dead = QStringLiteral("garmin_extract_%1_AbC123").arg(child);
    const QString deadPolar = QStringLiteral("polar_extract_%1_xyz789").arg(child);
    const QString running = QStringLiteral("garmin_extract_1_Run123"); // init runs
    const QString legacy = QStringLiteral("garmin_extract_Old123");
    // Starts like an extraction folder, but the rest does not have the form of one, so it must be
    // left alone.
    const QString foreign = QStringLiteral("garmin_extract_notes.d");
    // Each folder gets a file in a subfolder, so removing it has to work on a whole tree.
    for (const QString &name : {dead, deadPolar, running, legacy, foreign})
        writeFile(temp.filePath(name + QStringLiteral("/inside/1.fit")), "x");
    // The time is set after the files were written, because creating something in a folder renews
    // its modification time. `legacy` carries no process id, so its age is what marks it as left
    // over.
    const struct timeval old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}}; // 2001
    ASSERT_EQ(::utimes(QFile::encodeName(temp.filePath(legacy)).constData(), old), 0);

    exportArchive().write(work(QStringLiteral("export.zip")));
    ArchiveExtractionContext context;
    const GarminPathDiscoveryResult result =
        GarminPathDiscovery::discoverFitFilePaths(work(QStringLiteral("export.zip")), context);
    EXPECT_FALSE(result.fitDirectories.isEmpty());
    for (const QString &name : {dead, deadPolar, legacy})
        EXPECT_FALSE(temp.exists(name)) << name.toStdString();
    for (const QString &name : {running, foreign})
        EXPECT_TRUE(temp.exists(name)) << name.toStdString();
    // Folders made by this run carry its own process id, the mark by which a later import can tell
    // whether their owner still runs.
    for (const QString &folder : result.tempDirectories)
        EXPECT_TRUE(
            QFileInfo(folder).fileName().startsWith(QStringLiteral("garmin_extract_%1_").arg(::getpid())))
            << folder.toStdString();
    GarminArchiveUtils::cleanupTempDirectories(context.createdDirectories);
}

TEST_F(GarminArchiveTest, CancelStopsTheUnpackingAndRemovesItsFolders)
{
    exportArchive().write(work(QStringLiteral("export.zip")));
    // Set before the call, so no timing is involved. The context keeps a pointer to the flag,
    // which therefore has to outlive the discovery.
    std::atomic<bool> cancelled{true};
    ArchiveExtractionContext context;
    context.cancelled = &cancelled;
    EXPECT_THROW(GarminPathDiscovery::discoverFitFilePaths(work(QStringLiteral("export.zip")), context),
                 ArchiveCancelledError);
    EXPECT_TRUE(extractionFolders().isEmpty());
}

// Bytes that deflate only a little, so an entry of a few MiB keeps a thread busy for a while.
QByteArray mixedBytes(int size, uint32_t seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        // The unsigned arithmetic wraps around by definition. The top byte of each state is
        // reduced to one of 40 characters, 'A' to 'h', which leaves deflate little to gain.
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = char((seed >> 24) % 40 + 'A');
    }
    return bytes;
}

// Many entries of all sizes (empty, one buffer and more, several MiB), folders and rejected names.
ZipFixture manyEntryArchive()
{
    ZipFixture archive;
    archive.directory(QStringLiteral("empty-folder/"));
    for (int i = 0; i < 40; ++i) {
        // Entries 3, 13, 23 and 33 have 3 MiB plus their number; 0, 7, 14, 21, 28 and 35 are
        // empty; the others grow from 100 bytes to 152,100 for entry 39.
        const int size = i % 10 == 3 ? (3 << 20) + i : i % 7 == 0 ? 0 : 100 * i * i;
        archive.file(QStringLiteral("f%1/%2.fit").arg(i % 4).arg(i), mixedBytes(size, uint32_t(i)));
        // The places of the two refused entries matter to BrokenEntryTest: this one comes before
        // the spoilt entry 13, and the link after entry 30 comes behind it.
        if (i == 12)
            archive.file(QStringLiteral("../escape.fit"), "x");
        if (i == 30)
            archive.link(QStringLiteral("f0/link"), QStringLiteral("/etc"));
    }
    return archive;
}

// What one extraction gave, in a form that can be compared between runs. After a failure `error`
// is set and `files` stays empty.
struct Unpacked {
    std::map<QString, QByteArray> files;
    uint64_t writtenBytes = 0;
    std::vector<ArchiveRejection> rejections;
    QString error;
};

// Unpacks with the given number of threads, reads the files into memory and removes the folder, so
// runs that follow each other do not meet on disk.
Unpacked unpackWith(const QString &zip, int threads)
{
    ArchiveExtractionContext context;
    context.threads = threads;
    Unpacked result;
    try {
        const QString directory = GarminArchiveUtils::extractZipToTemp(zip, 1, context);
        for (const QString &file : testing::filesBelow(directory)) {
            QFile in(directory + QLatin1Char('/') + file);
            EXPECT_TRUE(in.open(QIODevice::ReadOnly));
            result.files[file] = in.readAll();
        }
        GarminArchiveUtils::cleanupTempDirectory(directory);
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
    }
    // Taken from the context after the try block, so that a failed run reports its counters and
    // rejections too.
    result.writtenBytes = context.writtenBytes;
    result.rejections = context.rejections;
    return result;
}

TEST_F(GarminArchiveTest, EntriesUnpackedOnSeveralThreadsAreTheBytesOfOneThread)
{
    const QString zip = work(QStringLiteral("many.zip"));
    manyEntryArchive().write(zip);
    const Unpacked one = unpackWith(zip, 1);
    ASSERT_TRUE(one.error.isEmpty()) << one.error.toStdString();
    ASSERT_EQ(one.files.size(), 40u);
    // Checked against freshly made bytes: comparing runs only with each other would miss a mistake
    // they all share.
    EXPECT_EQ(one.files.at(QStringLiteral("f3/3.fit")), mixedBytes((3 << 20) + 3, 3));
    EXPECT_EQ(one.files.at(QStringLiteral("f0/0.fit")), QByteArray());
    ASSERT_EQ(one.rejections.size(), 2u);
    for (const int threads : {2, 4}) {
        const Unpacked several = unpackWith(zip, threads);
        EXPECT_TRUE(several.error.isEmpty()) << several.error.toStdString();
        EXPECT_TRUE(several.files == one.files) << threads << " threads";
        EXPECT_EQ(several.writtenBytes, one.writtenBytes);
        // The order counts here as well: the rejections must come in the same sequence however the
        // work was spread over the threads.
        EXPECT_EQ(several.rejections, one.rejections);
    }
    EXPECT_TRUE(extractionFolders().isEmpty());
}

TEST_F(GarminArchiveTest, UnpackingProgressIsReportedOnTheCallingThreadAndOnlyGrows)
{
    const QString zip = work(QStringLiteral("many.zip"));
    manyEntryArchive().write(zip);
    ArchiveExtractionContext context;
    context.threads = 4;
    std::vector<uint64_t> reported;
    bool otherThread = false;
    QThread *const caller = QThread::currentThread();
    context.onBytesWritten = [&](uint64_t bytes) {
        // Once set, the flag stays set, so a single call from another thread is enough to fail the
        // test.
        otherThread = otherThread || QThread::currentThread() != caller;
        reported.push_back(bytes);
    };
    const QString directory = GarminArchiveUtils::extractZipToTemp(zip, 1, context);
    GarminArchiveUtils::cleanupTempDirectory(directory);
    EXPECT_FALSE(otherThread);
    ASSERT_FALSE(reported.empty());
    // Equal neighbours pass; only a total that goes back is an error.
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(reported.back(), context.writtenBytes);
}

// Spoils one entry of a written archive: its stored check sum, or a byte of its deflated data.
void spoilEntry(const QString &zip, const QByteArray &name, bool data)
{
    QFile file(zip);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The name follows 30 fixed bytes in the local header and 46 in the central one, hence the two
    // subtractions. A name that isn't found gives a negative position, which the assertion below
    // catches.
    const qsizetype local = bytes.indexOf(name) - 30; // the local header comes first
    const qsizetype central = bytes.indexOf(name, local + 30 + name.size()) - 46;
    ASSERT_TRUE(local >= 0 && central > local);
    if (data) {
        // The length of the extra field, low byte first. The data starts after header, name and
        // extra field.
        const auto extra = uchar(bytes[local + 28]) | uchar(bytes[local + 29]) << 8;
        const qsizetype start = local + 30 + name.size() + extra;
        // Inverts bytes 1,000 to 1,099 of the compressed data, so the entry must deflate to at
        // least 1,100 bytes; the entries of 3 MiB do.
        for (qsizetype i = start + 1000; i < start + 1100; ++i)
            bytes[i] = char(~bytes[i]);
    } else {
        // Offset 16 of the central header is the first byte of the CRC-32. An XOR with a value
        // other than zero is sure to change it, while the data itself still inflates.
        bytes[central + 16] = char(bytes[central + 16] ^ 0x5a);
    }
    // readAll() left the position at the end, so without the seek the changed bytes would be
    // appended.
    file.seek(0);
    file.write(bytes);
}

// The parameter is passed on to spoilEntry(): true damages the compressed data, false the stored
// check sum.
class BrokenEntryTest : public GarminArchiveTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BrokenEntryTest, FailsWithItsNameOnAnyNumberOfThreadsAndLeavesNoFile)
{
    const QString zip = work(QStringLiteral("broken.zip"));
    manyEntryArchive().write(zip);
    spoilEntry(zip, "f1/13.fit", GetParam());
    spoilEntry(zip, "f1/33.fit", true); // a later one fails too, maybe first on another thread
    // The run on one thread sets the standard: it meets the entries in order and stops at 13,
    // before it gets to 33.
    const Unpacked one = unpackWith(zip, 1);
    EXPECT_NE(one.error.indexOf(QStringLiteral("Cannot read entry f1/13.fit of ")), -1)
        << one.error.toStdString();
    // The name before the broken entry was met; the link after it was not reached.
    ASSERT_EQ(one.rejections.size(), 1u);
    EXPECT_EQ(one.rejections[0].entry, QStringLiteral("../escape.fit"));
    for (const int threads : {2, 4}) {
        const Unpacked several = unpackWith(zip, threads);
        // With several threads entry 33 may fail first, yet the error reported has to be that of
        // the earlier entry, so the message does not depend on timing.
        EXPECT_EQ(several.error, one.error) << threads << " threads";
        EXPECT_EQ(several.rejections, one.rejections);
        EXPECT_TRUE(several.files.empty());
    }
    EXPECT_TRUE(extractionFolders().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Spoilt, BrokenEntryTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "data" : "checkSum"; });

struct FileTypeCase {
    const char *name;
    GarminHistoryFileType type;
};

class GarminFileTypeTest : public ::testing::TestWithParam<FileTypeCase> {};

TEST_P(GarminFileTypeTest, FollowsTheFirstMatchingRule)
{
    // Compared by name, so that a failure shows the two kinds as text and not as numbers.
    EXPECT_EQ(memberName(getFileType(QString::fromUtf8(GetParam().name))), memberName(GetParam().type));
}

// The cases pin down that case is ignored, that a known name with another extension is Unknown,
// and that a FIT file named after a date or with _monitoring is daily activity, while names like
// 12345.fit are training sessions.
INSTANTIATE_TEST_SUITE_P(
    Names, GarminFileTypeTest,
    ::testing::Values(FileTypeCase{"user_heartRateZones.json", GarminHistoryFileType::HeartRateZones},
                      FileTypeCase{"USER_POWERZONES.JSON", GarminHistoryFileType::PowerZones},
                      FileTypeCase{"2020_sleepData.json", GarminHistoryFileType::SleepData},
                      FileTypeCase{"UDSFile_2020.json", GarminHistoryFileType::DailyWellness},
                      FileTypeCase{"UDSFile_2020.txt", GarminHistoryFileType::Unknown},
                      FileTypeCase{"summary.json", GarminHistoryFileType::Unknown},
                      FileTypeCase{"123_monitoring.fit", GarminHistoryFileType::DailyActivity},
                      FileTypeCase{"2023-05-01_activity.fit", GarminHistoryFileType::DailyActivity},
                      FileTypeCase{"2015-10-13-08-43-15.fit", GarminHistoryFileType::DailyActivity},
                      FileTypeCase{"name_12345.FIT", GarminHistoryFileType::TrainingSession},
                      FileTypeCase{"12345.fit", GarminHistoryFileType::TrainingSession}));

} // namespace
} // namespace zavoriz
