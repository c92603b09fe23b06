/*
 * Runs the file-backed repository of saved filters against a temporary directory and compares both
 * what it reads back and the exact bytes on disk. The fixture hands it a settings directory that
 * does not exist yet, so tests that need a file create the directory and write the file
 * themselves. Together they fix the stored format, the order of overlapping saves, and the rule
 * that a file which cannot be read is left as it was.
 */
#include "filter/file_zavoriz_filter_repository.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

// A file that cannot be opened gives the same empty result as an empty file, so comparisons
// against it need non-empty expected bytes to mean anything.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SavedFilters : public ::testing::Test {
protected:
    // Declaration order matters: the paths below are built from home, and the repository copies
    // settingsDir, so each must be initialised after the one it uses.
    QTemporaryDir home;
    QString settingsDir = home.filePath(QStringLiteral("settings"));
    QString file = home.filePath(QStringLiteral("settings/saved_filters.json"));
    FileZavorizFilterRepository repository{[dir = settingsDir] { return QtFuture::makeReadyFuture(dir); }};

    static ZavorizFilters runs()
    {
        // The mix of plain text, a number and a non-ASCII word lets the first test show how each
        // kind is written.
        return {ZavorizFilter(QStringLiteral("type"), QuerableItemFilterComparison::Equal,
                              {Value("run"), Value(5), Value("Läufe")}, QStringLiteral("f1"))};
    }
};

TEST_F(SavedFilters, FirstSaveCreatesTheFileCompactWithTextValues)
{
    repository.saveFilter(QStringLiteral("  Runs "), runs()).waitForFinished();
    const QList<SavedZavorizFilter> saved = repository.getFilters().result();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].name, "Runs");
    // The id is generated on saving, so it is taken from the list read back. The rest is fixed:
    // keys in this order, no blanks, the number 5 written as the text "5", and "Läufe" as plain
    // UTF-8 without escapes.
    EXPECT_EQ(readBytes(file), QByteArray(R"([{"id":")") + saved[0].id.toUtf8() +
                                   R"(","name":"Runs","filters":[{"dataField":"type","comparison":"=","values":["run","5","Läufe"],"id":"f1"}]}])");
}

TEST_F(SavedFilters, SameNameTwiceGivesTwoEntriesAndDeleteRemovesOne)
{
    // Saves that overlap each keep their entry: they run one after another.
    QFuture<void> a = repository.saveFilter(QStringLiteral("Runs"), runs());
    // The second save starts before the first has been waited for. If both read the old list and
    // then wrote, one entry would be lost.
    QFuture<void> b = repository.saveFilter(QStringLiteral("Runs"), runs());
    a.waitForFinished();
    b.waitForFinished();
    QList<SavedZavorizFilter> saved = repository.getFilters().result();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_NE(saved[0].id, saved[1].id);
    // Deleting an unknown id finishes without an exception and leaves both entries in place.
    repository.deleteFilter(QStringLiteral("not stored")).waitForFinished();
    EXPECT_EQ(repository.getFilters().result().size(), 2);
    repository.deleteFilter(saved[0].id).waitForFinished();
    saved = repository.getFilters().result();
    ASSERT_EQ(saved.size(), 1);
}

TEST_F(SavedFilters, DeleteWithoutFileCreatesNothing)
{
    repository.deleteFilter(QStringLiteral("x")).waitForFinished();
    EXPECT_FALSE(QFile::exists(file));
}

// Files that do not read as saved filters: empty list, and never overwritten.
class UnreadableSavedFilters : public SavedFilters, public ::testing::WithParamInterface<const char *> {};

TEST_P(UnreadableSavedFilters, ReadEmptyAndRefuseChanges)
{
    ASSERT_TRUE(QDir().mkpath(settingsDir));
    {
        // The block closes the file at its end, so the bytes are on disk before the repository
        // reads them.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(GetParam());
    }
    EXPECT_TRUE(repository.getFilters().result().isEmpty());
    const testing::LogCapture log;
    // waitForFinished() rethrows the exception stored in the future, which is how a refused change
    // reaches the caller.
    EXPECT_THROW(repository.saveFilter(QStringLiteral("Runs"), runs()).waitForFinished(), std::exception);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to save filter")));
    // Must stand before the deletion below, which logs this very message.
    EXPECT_FALSE(log.contains(QStringLiteral("Failed to delete filter")));
    EXPECT_THROW(repository.deleteFilter(QStringLiteral("a")).waitForFinished(), std::exception);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to delete filter")));
    EXPECT_EQ(readBytes(file), QByteArray(GetParam()));
}

// The cases are an object where a list belongs, a list cut off in the middle, a number in place of
// the filters, and an unknown comparison sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableSavedFilters,
    ::testing::Values("{\"not\":\"a list\"}", "[{\"id\":\"a\",\"name\":\"n\"", "[{\"id\":\"a\",\"name\":\"n\",\"filters\":5}]",
                      R"([{"id":"a","name":"n","filters":[{"dataField":"t","comparison":"~","values":[]}]}])"));

TEST_F(SavedFilters, AFilterWithoutIdOrValuesReadsWithANewIdEachTime)
{
    ASSERT_TRUE(QDir().mkpath(settingsDir));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"([{"id":"a","name":"n","filters":[{"dataField":"t","comparison":">="}]}])");
    // Closing flushes the text, otherwise the repository could read an empty file.
    out.close();
    const QList<SavedZavorizFilter> first = repository.getFilters().result();
    const QList<SavedZavorizFilter> second = repository.getFilters().result();
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(first[0].filters.size(), 1u);
    // The stored sign ">=" is read as MoreThan, the same comparison that ">" gives.
    EXPECT_EQ(first[0].filters[0].comparison(), QuerableItemFilterComparison::MoreThan);
    EXPECT_TRUE(first[0].filters[0].values().empty());
    // The missing id is made up during each read, so two reads of one unchanged file disagree.
    // Code that holds on to such an id cannot find the filter again after reloading.
    EXPECT_NE(first[0].filters[0].id(), second[0].filters[0].id());
}

} // namespace
} // namespace zavoriz
