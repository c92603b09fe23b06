/*
 * Runs the saved views repository against a real saved_views.json in a temporary settings folder,
 * and checks the map form in which a view is stored. Each fixture test has a folder of its own and
 * starts without a file. Tests make a change through the repository, then compare the returned
 * list with the bytes on disk or with a separate read. The later tests break the file, the folder
 * answer or the write, and check that the error is reported and the views already stored are kept.
 */
#include "metrics/file_saved_views_repository.h"

#include "core/record_reading.h"
#include "metrics/metrics_page_controller.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

class SavedViews : public ::testing::Test {
protected:
    // Neither level of nested/settings exists at first, so the repository has to create the
    // folders itself.
    SavedViews()
        : m_settings(QDir(m_dir.path()).filePath("nested/settings")),
          m_repository([path = m_settings] { return QtFuture::makeReadyFuture(path); })
    {
    }

    QString file() const { return QDir(m_settings).filePath("saved_views.json"); }
    // A missing file gives empty bytes, which differs from the "[]" of a stored empty list.
    QByteArray contents() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Puts bytes in place behind the repository's back. A failed ASSERT leaves only this helper,
    // not the test that called it.
    void write(const QByteArray &text) const
    {
        QDir().mkpath(m_settings);
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    static SavedView view(const QString &name, qint64 created = 1000)
    {
        SavedView v;
        v.name = name;
        v.createdAt = v.updatedAt = QDateTime::fromMSecsSinceEpoch(created);
        return v;
    }
    static QStringList names(const SavedViewsResult &result)
    {
        QStringList out;
        for (const SavedView &v : result.views)
            out << v.name;
        return out;
    }

    // The order of these members matters: m_settings is built from m_dir, and the repository's
    // folder function copies m_settings.
    QTemporaryDir m_dir;
    QString m_settings;
    FileSavedViewsRepository m_repository;
};

TEST_F(SavedViews, TheFirstLoadWithoutAFileCreatesAnEmptyArrayAndItsFolders)
{
    const SavedViewsResult result = m_repository.loadSavedViews().result();
    EXPECT_TRUE(result.ok());
    EXPECT_TRUE(result.views.isEmpty());
    EXPECT_EQ(contents(), "[]");
}

TEST_F(SavedViews, AnEmptyObjectReadsAsAnUnnamedViewAtTheEpoch)
{
    // Absent keys are no error: each field falls back to its default, and both times become 0
    // milliseconds.
    const SavedView v = SavedView::fromMap(Value::map());
    EXPECT_EQ(v.name, QString());
    EXPECT_TRUE(v.graphs.empty());
    EXPECT_TRUE(v.filters.empty());
    EXPECT_FALSE(v.timeRange);
    EXPECT_EQ(v.createdAt.toMSecsSinceEpoch(), 0);
    EXPECT_EQ(v.updatedAt.toMSecsSinceEpoch(), 0);
}

TEST_F(SavedViews, MapFormRoundTripsWithANullRange)
{
    SavedView v = view("v", 1234567);
    v.graphs = {MetricsPageController::newGraph("[#00001]", 2, true)};
    v.filters = {ZavorizFilter("a.b.c", QuerableItemFilterComparison::Equal, {Value("x")}, "id")};
    const Value map = v.toMap();
    // A missing range is written as an explicit null, and times as whole milliseconds.
    EXPECT_TRUE(map["timeRange"].isNull());
    EXPECT_EQ(map["createdAt"], Value(qint64(1234567)));
    const SavedView back = SavedView::fromMap(map);
    EXPECT_EQ(back.toMap(), map);
    v.timeRange = ZavorizWidgetTimeRange{QDateTime::fromMSecsSinceEpoch(1000), QDateTime::fromMSecsSinceEpoch(5000),
                                         ZavorizWidgetTimeRangeQuickSelection::Custom};
    EXPECT_EQ(SavedView::fromMap(v.toMap()).timeRange, v.timeRange);
}

TEST_F(SavedViews, WrongTypesFailTheRead)
{
    // A key may be absent but not of the wrong type. The 1.5 fails because a time has to be a
    // whole number.
    for (const char *text : {R"({"name":1})", R"({"graphs":{}})", R"({"timeRange":"x"})", R"({"createdAt":1.5})"})
        EXPECT_THROW(SavedView::fromMap(*Value::parseJson(text)), RecordReadError) << text;
}

TEST_F(SavedViews, SavingANameTwiceKeepsTheLaterAtTheEnd)
{
    m_repository.saveSavedView(view("a", 1)).waitForFinished();
    m_repository.saveSavedView(view("b", 2)).waitForFinished();
    // The list was a, b. Saving a again drops the first a and appends the new one, giving b, a
    // with the creation time 3.
    const SavedViewsResult result = m_repository.saveSavedView(view("a", 3)).result();
    EXPECT_EQ(names(result), (QStringList{"b", "a"}));
    EXPECT_EQ(result.views.last().createdAt.toMSecsSinceEpoch(), 3);
    // Reads the folder without the repository object, so the order is proved for the file and not
    // just for the list in memory.
    EXPECT_EQ(names(FileSavedViewsRepository::readSavedViewsIn(m_settings)), (QStringList{"b", "a"}));
}

TEST_F(SavedViews, UpdatingKeepsThePlaceAndAnUnknownNameIsAppendedAsGiven)
{
    m_repository.saveSavedView(view("a", 1)).waitForFinished();
    m_repository.saveSavedView(view("b", 2)).waitForFinished();
    SavedView changed = view("a", 99);
    const SavedViewsResult updated = m_repository.updateSavedView(changed).result();
    EXPECT_EQ(names(updated), (QStringList{"a", "b"}));
    // The view came in with 99, so a value above 1000 shows that an update sets its own time. The
    // appended c below keeps its 7.
    EXPECT_GT(updated.views[0].updatedAt.toMSecsSinceEpoch(), 1000);
    const SavedViewsResult appended = m_repository.updateSavedView(view("c", 7)).result();
    EXPECT_EQ(names(appended), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(appended.views[2].updatedAt.toMSecsSinceEpoch(), 7);
}

TEST_F(SavedViews, DeletingAnUnknownNameRewritesTheFileUnchanged)
{
    m_repository.saveSavedView(view("a")).waitForFinished();
    const QByteArray before = contents();
    // With the file gone, equal bytes afterwards show two things: the delete did write, and it
    // wrote the list held in memory.
    QFile::remove(file());
    m_repository.deleteSavedView("zzz").waitForFinished();
    EXPECT_EQ(contents(), before);
}

TEST_F(SavedViews, AFileWithOneMalformedElementIsKeptAndRefusesChangesUntilRepaired)
{
    // The first element is sound, the second has a number where a list of graphs belongs. One bad
    // element fails the entire load, so "ok" is not returned either.
    const QByteArray text = R"([{"name":"ok"},{"graphs":7}])";
    write(text);
    const SavedViewsResult loaded = m_repository.loadSavedViews().result();
    EXPECT_TRUE(loaded.views.isEmpty());
    EXPECT_TRUE(loaded.error.startsWith("Error loading saved views: ")) << loaded.error.toStdString();
    for (const SavedViewsResult &r : {m_repository.saveSavedView(view("n")).result(), m_repository.updateSavedView(view("ok")).result(),
                                      m_repository.deleteSavedView("ok").result()})
        EXPECT_FALSE(r.ok());
    // A save after a failed load would replace views that could not be read, so all three changes
    // must leave the bytes alone.
    EXPECT_EQ(contents(), text);
    EXPECT_FALSE(FileSavedViewsRepository::readSavedViewsIn(m_settings).ok());

    write(R"([{"name":"ok"}])");   // repaired
    // The same repository object accepts changes again, so an earlier failure is not remembered
    // once the file reads.
    EXPECT_EQ(names(m_repository.saveSavedView(view("n")).result()), (QStringList{"ok", "n"}));
}

// A settings folder that never arrives (its promise ended unanswered): the load and every
// change fail with a clear error instead of reading a result that is not there.
TEST(SavedViewsWithoutFolder, FailWithAClearError)
{
    FileSavedViewsRepository repository([] {
        QPromise<QString> dropped;
        QFuture<QString> answer = dropped.future();
        dropped.start();
        return answer;   // cancelled when the promise goes
    });
    const SavedViewsResult loaded = repository.loadSavedViews().result();
    EXPECT_EQ(loaded.error, "Error loading saved views: The settings folder is not known");
    EXPECT_TRUE(loaded.views.isEmpty());
    SavedView v;
    v.name = QStringLiteral("n");
    EXPECT_FALSE(repository.saveSavedView(v).result().ok());
    EXPECT_FALSE(repository.deleteSavedView("n").result().ok());
}

TEST_F(SavedViews, AFailedWriteLeavesTheCacheAsTheFileIs)
{
    m_repository.saveSavedView(view("a")).waitForFinished();
    // A folder where the temporary file would go makes the write fail.
    QFile::remove(file());
    // The name saved_views.json now belongs to a folder, so the new content cannot be stored under
    // it.
    QDir().mkpath(file());
    const SavedViewsResult failed = m_repository.saveSavedView(view("b")).result();
    EXPECT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error.startsWith("Error writing saved views: ")) << failed.error.toStdString();
    // The failed result still carries the list, without the b that never reached the disk. The
    // next load agrees with it.
    EXPECT_EQ(names(failed), QStringList{"a"});
    EXPECT_EQ(names(m_repository.loadSavedViews().result()), QStringList{"a"});
}

}  // namespace
}  // namespace zavoriz
