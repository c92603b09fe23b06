#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/training_session_entity.h"
#include "integrations/garmin/history_file_parsing/garmin_history_data_parse_and_save.h"
#include "integrations/history/archive_fixture.h"
#include "settings/storage_fixture.h"
#include "training/fit_import/fit_activity_writer.h"
#include "training/import/import_training_files.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

QByteArray bytesOf(const std::vector<uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

// One run of ten minutes as the watch wrote it, and the same file cut short two thirds in (the
// watch's battery died before the lap, session and checksum were written).
const std::vector<uint8_t> &wholeRun()
{
    static const std::vector<uint8_t> bytes = fitwrite::runActivity(600, 60);
    return bytes;
}
std::vector<uint8_t> cutRun()
{
    std::vector<uint8_t> bytes = wholeRun();
    bytes.resize(bytes.size() * 2 / 3);
    return bytes;
}

enum class Path { Archive, ArchiveReplacing, Loose }; // ArchiveReplacing: "replace stored sessions" chosen
enum class Copy { Whole, Cut };
struct Arrival {
    Path path;
    Copy copy;
};

// The same activity arrives twice: as the entry of a Garmin Connect export (named by the
// activity's number, "user_1001.fit": stored as session "1001") and as the file copied from the
// watch (stored under the id of its time of creation). Whatever the order, one session is stored:
// the second arrival finds the first and is already stored, or, whole where the stored copy was
// cut short, replaces it under the stored copy's id. A cut copy never replaces a whole one, not
// even where it would replace the stored copy of its own id (the file copied again from the
// watch, the export imported again replacing stored sessions).
struct CopiesCase {
    const char *name;
    Arrival first;
    Arrival second;
    bool secondStored; // the second replaced the first
    friend void PrintTo(const CopiesCase &c, std::ostream *out) { *out << c.name; }
};

class ArchiveAndLooseCopies : public ::testing::TestWithParam<CopiesCase> {
protected:
    QString write(const QString &name, const std::vector<uint8_t> &bytes)
    {
        const QString path = m_work.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytesOf(bytes));
        return path;
    }
    // Brings the copy in by its path; whether it was stored (saved or replacing).
    bool arrive(const Arrival &arrival, int n)
    {
        const std::vector<uint8_t> bytes = arrival.copy == Copy::Whole ? wholeRun() : cutRun();
        if (arrival.path == Path::Loose) {
            const FileImportOutcome outcome =
                importTrainingFilesNow(m_db, {write(QStringLiteral("loose_%1.fit").arg(n), bytes)}).front();
            EXPECT_FALSE(outcome.failed()) << outcome.error.toStdString();
            return outcome.stored();
        }
        const QString archive = m_work.filePath(QStringLiteral("export_%1.zip").arg(n));
        testing::ZipFixture()
            .file(QStringLiteral("DI_CONNECT/DI-Connect-Uploaded-Files/UploadedFiles_0-_Part1.zip"),
                  testing::ZipFixture().file(QStringLiteral("user_1001.fit"), bytesOf(bytes)).bytes())
            .write(archive);
        GarminHistoryImportOptions options;
        options.path = archive;
        options.kinds = {GarminHistoryFileType::TrainingSession};
        options.settings = m_storage.environment();
        options.shouldOverride = arrival.path == Path::ArchiveReplacing;
        const HistoryImportCounts counts = GarminHistoryDataParseAndSave::run(m_db, options);
        const auto it = counts.find(QStringLiteral("trainingSession"));
        return it != counts.end() && it->second > 0;
    }
    std::vector<TrainingSessionEntity> sessions()
    {
        return selectRows(m_db, trainingSessionsTable()).result();
    }

    QTemporaryDir m_work;
    QTemporaryDir m_dbDir;
    testing::StorageFixture m_storage;
    ZavorizDatabase m_db{m_dbDir.path()};
};

TEST_P(ArchiveAndLooseCopies, AreOneSession)
{
    const CopiesCase &c = GetParam();
    ASSERT_TRUE(arrive(c.first, 1));
    const std::vector<TrainingSessionEntity> before = sessions();
    ASSERT_EQ(before.size(), 1u);
    const QString firstId = before[0].id;
    EXPECT_EQ(firstId == QStringLiteral("1001"), c.first.path != Path::Loose) << firstId.toStdString();

    EXPECT_EQ(arrive(c.second, 2), c.secondStored);
    const std::vector<TrainingSessionEntity> after = sessions();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].id, firstId); // the first arrival's id, and with it its tags and links
    const bool wholeStored = c.first.copy == Copy::Whole || c.second.copy == Copy::Whole;
    const qint64 seconds = after[0].startTime->secsTo(*after[0].endTime);
    if (wholeStored)
        EXPECT_GE(seconds, 599);
    else
        EXPECT_LT(seconds, 599);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ArchiveAndLooseCopies,
    ::testing::Values(
        CopiesCase{"ArchiveThenLoose", {Path::Archive, Copy::Whole}, {Path::Loose, Copy::Whole}, false},
        CopiesCase{"LooseThenArchive", {Path::Loose, Copy::Whole}, {Path::Archive, Copy::Whole}, false},
        CopiesCase{"CutArchiveThenWholeLoose", {Path::Archive, Copy::Cut}, {Path::Loose, Copy::Whole}, true},
        CopiesCase{"CutLooseThenWholeArchive", {Path::Loose, Copy::Cut}, {Path::Archive, Copy::Whole}, true},
        CopiesCase{"WholeArchiveThenCutLoose", {Path::Archive, Copy::Whole}, {Path::Loose, Copy::Cut}, false},
        CopiesCase{"WholeLooseThenCutArchive", {Path::Loose, Copy::Whole}, {Path::Archive, Copy::Cut}, false},
        CopiesCase{"WholeLooseThenCutLoose", {Path::Loose, Copy::Whole}, {Path::Loose, Copy::Cut}, false},
        CopiesCase{"WholeArchiveThenCutArchiveReplacing",
                   {Path::Archive, Copy::Whole},
                   {Path::ArchiveReplacing, Copy::Cut},
                   false},
        CopiesCase{"CutArchiveThenWholeArchiveReplacing",
                   {Path::Archive, Copy::Cut},
                   {Path::ArchiveReplacing, Copy::Whole},
                   true}),
    [](const ::testing::TestParamInfo<CopiesCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace zavoriz
