// The template and planned-session stores on real files: both behave alike (one typed suite),
// including the refusal to overwrite a file they could not read and serialised changes across
// instances; then the date-range query of planned sessions.
#include "planning/sessions/file_planned_training_session_repository.h"
#include "planning/templates/file_training_session_template_repository.h"
#include "planning/json_record_store.h"
#include "settings/settings_repository.h"

#include "utils/file_update_lock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QPromise>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace zavoriz {
namespace {

// Maps the shared vocabulary of the typed suite onto the template repository. The tests call only
// these static names, so one test body runs against both stores. Apart from saveLater, each
// operation blocks on the future with result(), which also rethrows an exception the store put
// there.
struct TemplateStore {
    using Repository = FileTrainingSessionTemplateRepository;
    using Record = TrainingSessionTemplate;
    // The fixture joins this name to its temporary directory to plant and compare raw bytes, so it
    // has to be the name the repository itself uses.
    static constexpr const char *file = "training_session_templates.json";

    // createdDate is a fixed instant, so a record's JSON is the same on each run, and modifiedDate
    // stays unset, which lets a test see whether an update stamped it.
    static Record make(const QString &id, const QString &title)
    {
        Record t;
        t.id = id;
        t.title = title;
        t.workoutType = WorkoutType::Run;
        t.createdDate = QDateTime::fromMSecsSinceEpoch(1000);
        return t;
    }
    static QString label(const Record &r) { return r.title; }
    static QList<Record> all(Repository &r) { return r.getTemplates().result(); }
    static PlanningStoreResult<Record> save(Repository &r, const Record &x) { return r.saveTemplate(x).result(); }
    // Hands back the running future instead of waiting, so a test can have changes of two
    // instances pending together.
    static QFuture<PlanningStoreResult<Record>> saveLater(Repository &r, const Record &x) { return r.saveTemplate(x); }
    static PlanningStoreResult<Record> update(Repository &r, const Record &x) { return r.updateTemplate(x).result(); }
    static PlanningStoreResult<Record> remove(Repository &r, const QString &id) { return r.deleteTemplate(id).result(); }
    // The return type is deduced because the two repositories have differently typed signals;
    // QSignalSpy accepts either member pointer.
    static auto changedSignal() { return &Repository::templatesChanged; }
};

// The same vocabulary for planned sessions. templateId serves as the label here: it is the free
// text by which the tests tell records apart, as title is for templates.
struct SessionStore {
    using Repository = FilePlannedTrainingSessionRepository;
    using Record = PlannedTrainingSession;
    static constexpr const char *file = "planned_training_sessions.json";

    static Record make(const QString &id, const QString &label)
    {
        Record s;
        s.id = id;
        s.templateId = label;
        s.scheduledDate = QDateTime::fromMSecsSinceEpoch(5000);
        s.createdDate = QDateTime::fromMSecsSinceEpoch(1000);
        return s;
    }
    static QString label(const Record &r) { return r.templateId; }
    static QList<Record> all(Repository &r) { return r.getPlannedSessions().result(); }
    static PlanningStoreResult<Record> save(Repository &r, const Record &x) { return r.savePlannedSession(x).result(); }
    static QFuture<PlanningStoreResult<Record>> saveLater(Repository &r, const Record &x) { return r.savePlannedSession(x); }
    static PlanningStoreResult<Record> update(Repository &r, const Record &x) { return r.updatePlannedSession(x).result(); }
    static PlanningStoreResult<Record> remove(Repository &r, const QString &id) { return r.deletePlannedSession(id).result(); }
    static auto changedSignal() { return &Repository::plannedSessionsChanged; }
};

// Gives each test a new temporary directory with a repository on it, plus helpers that reach the
// store's file past the repository, so the tests can check bytes as well as answers.
template <typename Store>
class PlanningStore : public ::testing::Test {
protected:
    // Has to stay above the repository: members are built in this order and destroyed in reverse,
    // so the directory exists before the repository gets its path and is removed only after the
    // repository is gone.
    QTemporaryDir dir;
    typename Store::Repository repository{dir.path()};

    QString path() const { return QDir(dir.path()).filePath(QLatin1String(Store::file)); }
    // Replaces the whole content, since WriteOnly truncates. The ASSERT leaves only this helper
    // when the open fails; the calling test runs on.
    void writeFile(const QByteArray &text)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A missing or unopenable file gives the same empty array as an empty file, so a test that
    // needs the difference checks QFile::exists instead.
    QByteArray readFile() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Reads through the repository in stored order, so a comparison of labels also checks where a
    // change put its record. The cast is needed because Store::all takes a non-const reference
    // while this helper is const.
    QStringList labels() const
    {
        QStringList out;
        for (const auto &r : Store::all(const_cast<typename Store::Repository &>(repository)))
            out.append(Store::label(r));
        return out;
    }
};

using Stores = ::testing::Types<TemplateStore, SessionStore>;
// Runs each TYPED_TEST below once per store. The fixture is a dependent base there, which is why
// the tests reach its members through this->.
TYPED_TEST_SUITE(PlanningStore, Stores);

// Deleting an id that is not there counts as success, and it must not leave an empty array file
// behind as a side effect.
TYPED_TEST(PlanningStore, WithoutFileReadsEmptyAndDeleteCreatesNothing)
{
    EXPECT_TRUE(TypeParam::all(this->repository).isEmpty());
    EXPECT_TRUE(TypeParam::remove(this->repository, "x").ok());
    EXPECT_FALSE(QFile::exists(this->path()));
}

// Compares exact bytes: no spaces, no final newline, and a record with a given id is written just
// as it was handed in.
TYPED_TEST(PlanningStore, SaveCreatesAOneElementArrayInTheMapForm)
{
    const auto record = TypeParam::make("a", "first");
    ASSERT_TRUE(TypeParam::save(this->repository, record).ok());
    EXPECT_EQ(this->readFile(), "[" + record.toJson() + "]");
}

// make() sets createdDate to one second after the epoch, so a time of about now proves that the
// store replaced it along with the empty id.
TYPED_TEST(PlanningStore, EmptyIdGetsAFreshUuidAndCreationTimeOfNow)
{
    const QDateTime before = QDateTime::currentDateTime();
    const auto result = TypeParam::save(this->repository, TypeParam::make("", "new"));
    ASSERT_TRUE(result.ok());
    // 32 hex digits and 4 hyphens make 36 characters, so the id is a UUID written without braces.
    EXPECT_EQ(result.record->id.size(), 36);
    // The millisecond of slack allows for a creation time that was rounded down.
    EXPECT_GE(result.record->createdDate, before.addMSecs(-1));
    const auto stored = TypeParam::all(this->repository);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].id, result.record->id);
}

// Save appends without looking for the id, so the list becomes a, b, a. Update drops both records
// of a and appends the new one, which leaves b first and the edited a last.
TYPED_TEST(PlanningStore, SameIdTwiceIsStoredTwiceAndOneUpdateLeavesOneAtTheEnd)
{
    TypeParam::save(this->repository, TypeParam::make("a", "one"));
    TypeParam::save(this->repository, TypeParam::make("b", "two"));
    TypeParam::save(this->repository, TypeParam::make("a", "one again"));
    EXPECT_EQ(this->labels(), (QStringList{"one", "two", "one again"}));
    const auto updated = TypeParam::update(this->repository, TypeParam::make("a", "edited"));
    ASSERT_TRUE(updated.ok());
    EXPECT_TRUE(updated.record->modifiedDate.has_value());
    EXPECT_EQ(this->labels(), (QStringList{"two", "edited"}));
    EXPECT_TRUE(TypeParam::all(this->repository).last().modifiedDate.has_value());
}

// With no file there is nothing to modify, so update acts as a first save and the record stays
// unstamped, unlike the update of a stored record above.
TYPED_TEST(PlanningStore, UpdateWithoutFileSavesWithoutModificationTime)
{
    const auto result = TypeParam::update(this->repository, TypeParam::make("a", "x"));
    ASSERT_TRUE(result.ok());
    EXPECT_FALSE(TypeParam::all(this->repository)[0].modifiedDate.has_value());
}

// Both records of a go in one call and b keeps its place. The second delete finds nothing, still
// succeeds and leaves the list alone.
TYPED_TEST(PlanningStore, DeleteRemovesEveryRecordOfThatId)
{
    TypeParam::save(this->repository, TypeParam::make("a", "1"));
    TypeParam::save(this->repository, TypeParam::make("b", "2"));
    TypeParam::save(this->repository, TypeParam::make("a", "3"));
    ASSERT_TRUE(TypeParam::remove(this->repository, "a").ok());
    EXPECT_EQ(this->labels(), QStringList{"2"});
    ASSERT_TRUE(TypeParam::remove(this->repository, "a").ok());
    EXPECT_EQ(this->labels(), QStringList{"2"});
}

// The error a read of the store ends in; empty when it gave a list.
template <typename Store> QString readError(typename Store::Repository &repository)
{
    // The store's exception travels inside the future and is rethrown by result() in Store::all.
    // Another exception type is not caught here and fails the test.
    try {
        Store::all(repository);
    } catch (const PlanningStoreUnreadableError &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// A file that cannot be read is an error for a read (never an empty list, which a save could take
// for all there is) and for every change, each naming the file, and it keeps its bytes.
TYPED_TEST(PlanningStore, UnreadableFileIsAnErrorAndIsNeverOverwritten)
{
    // In order: valid JSON that is no array, a record with nothing but an id, a cut-off array, and
    // an empty array followed by other bytes. The last matters because a parser that stopped at
    // the closing bracket would report an empty list, and the next save would replace the file.
    for (const QByteArray &content : {QByteArray("{\"not\": \"an array\"}"), QByteArray("[{\"id\": \"x\"}]"),
                                      QByteArray("[1, 2"), QByteArray("[]garbage")}) {
        this->writeFile(content);
        const QString error = readError<TypeParam>(this->repository);
        EXPECT_TRUE(error.contains(QLatin1String(TypeParam::file)))
            << content.constData() << " " << error.toStdString();
        const auto saved = TypeParam::save(this->repository, TypeParam::make("a", "x"));
        EXPECT_FALSE(saved.ok());
        EXPECT_TRUE(saved.error.contains(QLatin1String(TypeParam::file))) << saved.error.toStdString();
        EXPECT_FALSE(TypeParam::update(this->repository, TypeParam::make("a", "x")).ok());
        EXPECT_FALSE(TypeParam::remove(this->repository, "x").ok());
        EXPECT_EQ(this->readFile(), content);
    }
}

// A file larger than any store the planner writes is refused before it is read, and kept.
TYPED_TEST(PlanningStore, AFileLargerThanTheBoundIsAnErrorBeforeItIsRead)
{
    // One byte over the bound is the smallest size that must be refused. The content, a bracket
    // followed by zeros, would not parse either, so the test looks for the size in the message to
    // know which check answered.
    this->writeFile("[");
    ASSERT_TRUE(
        QFile::resize(this->path(), JsonRecordStore<typename TypeParam::Record>::maxFileBytes + 1)); // sparse
    const QString error = readError<TypeParam>(this->repository);
    EXPECT_TRUE(error.contains(QStringLiteral("is larger than 64 MiB"))) << error.toStdString();
    EXPECT_FALSE(TypeParam::save(this->repository, TypeParam::make("a", "x")).ok());
    // Comparing the size is enough to show that the save did not replace the file, without loading
    // it.
    EXPECT_EQ(QFileInfo(this->path()).size(), JsonRecordStore<typename TypeParam::Record>::maxFileBytes + 1);
}

// While another process holds the file's lock past the wait, a change is refused and the file
// stays as that process leaves it; once the lock is free the change goes through.
TYPED_TEST(PlanningStore, AChangeWhileAnotherProcessHoldsTheLockIsRefused)
{
    ASSERT_TRUE(TypeParam::save(this->repository, TypeParam::make("a", "first")).ok());
    const QByteArray before = this->readFile();
    // The wait is a static setting shared by all stores in this process. It is cut to 100 ms so
    // that the refusal comes quickly, and raised again before the second save.
    FileUpdateLock::setAcrossProcessesWait(std::chrono::milliseconds(100));
    // The lock is a file beside the store file with .lock added to its name. QLockFile refuses a
    // second object on the same path even within one process, so this one can play the other
    // process.
    QLockFile other(this->path() + QStringLiteral(".lock"));   // as another process holds it
    ASSERT_TRUE(other.tryLock(0));
    const auto refused = TypeParam::save(this->repository, TypeParam::make("b", "second"));
    other.unlock();
    FileUpdateLock::setAcrossProcessesWait(std::chrono::minutes(1));
    // The refusal must name its cause and leave the bytes as they were. The same record is then
    // saved again, which shows that the refused attempt left nothing behind that blocks or doubles
    // it.
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error.contains(QStringLiteral("another process"))) << refused.error.toStdString();
    EXPECT_EQ(this->readFile(), before);
    ASSERT_TRUE(TypeParam::save(this->repository, TypeParam::make("b", "second")).ok());
    EXPECT_EQ(this->labels(), (QStringList{"first", "second"}));
}

// Blank content counts as no records rather than as an unreadable file, so the first save goes
// through, unlike with the broken contents above.
TYPED_TEST(PlanningStore, EmptyFileIsAnEmptyList)
{
    this->writeFile("  \n");
    EXPECT_TRUE(TypeParam::all(this->repository).isEmpty());
    EXPECT_TRUE(TypeParam::save(this->repository, TypeParam::make("a", "x")).ok());
    EXPECT_EQ(this->labels(), QStringList{"x"});
}

// The signal carries the full list as its one examined argument, not just the changed record, so a
// listener can replace what it shows without asking the store again.
TYPED_TEST(PlanningStore, ChangesPublishTheWholeList)
{
    // The directory is held back until the spy listens, so the first read cannot be missed. The
    // signal comes from the store's worker before it takes the next operation, so a read that
    // ended proves it was sent (a QSignalSpy::wait started after a cross-thread emit would miss it).
    ASSERT_TRUE(TypeParam::save(this->repository, TypeParam::make("a", "stored")).ok());
    // The repository also accepts a function that returns a future of its directory. QPromise
    // cannot be copied, so the lambda shares it through the pointer, which also keeps it alive for
    // as long as the store holds the function.
    auto gate = std::make_shared<QPromise<QString>>();
    gate->start();
    typename TypeParam::Repository store{[gate] { return gate->future(); }};
    QSignalSpy spy(&store, TypeParam::changedSignal());
    gate->addResult(this->dir.path());
    gate->finish();
    EXPECT_EQ(TypeParam::all(store).size(), 1);   // queued behind the first read
    ASSERT_EQ(spy.count(), 1);
    auto list = spy.last().at(0).template value<QList<typename TypeParam::Record>>();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(TypeParam::label(list[0]), "stored");

    // The change is published on the worker before its future ends.
    ASSERT_TRUE(TypeParam::save(store, TypeParam::make("b", "x")).ok());
    ASSERT_EQ(spy.count(), 2);
    list = spy.last().at(0).template value<QList<typename TypeParam::Record>>();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(TypeParam::label(list[1]), "x");
}

// Twenty single saves and a delete must give the same bytes as serialising the finished list in
// one go, whichever way the store writes a change.
TYPED_TEST(PlanningStore, SavesOneByOneWriteWhatOneWriteOfTheListWould)
{
    ValueList maps;
    for (int i = 0; i < 20; ++i) {
        const auto record = TypeParam::make(QString::number(i), QStringLiteral("r%1").arg(i));
        ASSERT_TRUE(TypeParam::save(this->repository, record).ok());
        maps.push_back(record.toMap());
    }
    ASSERT_TRUE(TypeParam::remove(this->repository, "3").ok());
    // Records were saved in the order 0 to 19, so id 3 sits at index 3, and 19 remain.
    maps.erase(maps.begin() + 3);
    EXPECT_EQ(this->readFile(), Value(maps).toJsonText());
    // A new instance has seen none of the saves, so its count comes from the file alone.
    typename TypeParam::Repository fresh{this->dir.path()};
    EXPECT_EQ(TypeParam::all(fresh).size(), 19);
}

// Neither the file size nor a coarse modification time gives this edit away: both words have five
// letters and the write follows the save at once. A store that trusted its remembered list would
// show the old label, and its next save would write the edit away.
TYPED_TEST(PlanningStore, AFileChangedBehindTheStoreIsReadAgain)
{
    ASSERT_TRUE(TypeParam::save(this->repository, TypeParam::make("a", "first")).ok());
    EXPECT_EQ(this->labels(), QStringList{"first"});
    // Written in place with the same size, as another program might, right after the save.
    QByteArray changed = this->readFile();
    // Without this check a changed file format would make the replace do nothing and the test
    // would prove nothing.
    ASSERT_TRUE(changed.contains("first"));
    changed.replace("first", "other");
    this->writeFile(changed);
    EXPECT_EQ(this->labels(), QStringList{"other"});
    ASSERT_TRUE(TypeParam::save(this->repository, TypeParam::make("b", "second")).ok());
    EXPECT_EQ(this->labels(), (QStringList{"other", "second"}));
    // A store of its own changes the file too; the first one sees it.
    typename TypeParam::Repository other{this->dir.path()};
    ASSERT_TRUE(TypeParam::remove(other, "a").ok());
    EXPECT_EQ(this->labels(), QStringList{"second"});
}

// Both instances use the ids 0 to 24. Save does not merge equal ids, so 25 rounds of two saves
// must leave 50 records; fewer means that one instance wrote back a list lacking the other's
// record.
TYPED_TEST(PlanningStore, OverlappingSavesOfTwoInstancesAreAllKept)
{
    typename TypeParam::Repository other{this->dir.path()};
    std::vector<QFuture<PlanningStoreResult<typename TypeParam::Record>>> pending;
    for (int i = 0; i < 25; ++i) {
        pending.push_back(TypeParam::saveLater(this->repository, TypeParam::make(QString::number(i), "a")));
        pending.push_back(TypeParam::saveLater(other, TypeParam::make(QString::number(i), "b")));
    }
    for (auto &f : pending)
        ASSERT_TRUE(f.result().ok());
    EXPECT_EQ(TypeParam::all(this->repository).size(), 50);
}

// As the local HTTP API and the assistant's tools schedule: every request builds its own store on
// its own plain thread and waits for the save, while the long-lived store of the page saves and
// updates at the same time. Every answered save must be in the file afterwards.
TEST(PlannedSessionStoreConcurrency, EverySucceededScheduleOfManyThreadsIsStored)
{
    QTemporaryDir dir;
    FilePlannedTrainingSessionRepository page{dir.path()};
    constexpr int threads = 8;
    constexpr int perThread = 20;
    std::atomic<int> succeeded{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run. The
        // rest is shared by reference and outlives them, as they are joined below.
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                // A new repository for each save, so nothing but the file and its locking can keep
                // these saves from undoing each other.
                FilePlannedTrainingSessionRepository request{dir.path()};
                PlannedTrainingSession s = SessionStore::make(QStringLiteral("%1-%2").arg(t).arg(i), "api");
                if (request.savePlannedSession(s).result().ok())
                    ++succeeded;
            }
        });
    }
    std::vector<QFuture<PlannedSessionStoreResult>> pagePending;
    for (int i = 0; i < 50; ++i) {
        // The update is queued without waiting for the save, so the test also relies on one store
        // running its operations in call order. An update that ran first would add the record, and
        // the late save would add it again.
        pagePending.push_back(page.savePlannedSession(SessionStore::make(QStringLiteral("page-%1").arg(i), "page")));
        pagePending.push_back(page.updatePlannedSession(SessionStore::make(QStringLiteral("page-%1").arg(i), "moved")));
    }
    // The threads are joined before the next ASSERT, because leaving the test with a joinable
    // std::thread would end the whole process.
    for (std::thread &w : workers)
        w.join();
    for (auto &f : pagePending)
        ASSERT_TRUE(f.result().ok());
    ASSERT_EQ(succeeded.load(), threads * perThread);

    FilePlannedTrainingSessionRepository reader{dir.path()};
    const QList<PlannedTrainingSession> stored = reader.getPlannedSessions().result();
    QSet<QString> ids;
    int moved = 0;
    for (const PlannedTrainingSession &s : stored) {
        ids.insert(s.id);
        moved += s.templateId == QLatin1String("moved");
    }
    // 8 threads with 20 saves each and 50 page sessions make 210. The list size shows lost or
    // doubled records, the set of ids shows that all are distinct, and 50 moved labels show that
    // no update was lost.
    EXPECT_EQ(stored.size(), threads * perThread + 50);
    EXPECT_EQ(ids.size(), threads * perThread + 50);
    EXPECT_EQ(moved, 50);
}

// The app and `zavoriz-tool` processes (the local HTTP API, tool runs) change the same file at the
// same time: no process may write back a list that misses another's sessions.
TEST(PlannedSessionStoreConcurrency, SchedulesOfOtherProcessesAreNotLost)
{
    QTemporaryDir home;
    const QByteArray homeBefore = qgetenv("HOME");
    // HOME points to the temporary directory only while the app directory is looked up, then gets
    // its old value back. The child processes receive the same home through their own environment,
    // so all of them meet in one file.
    qputenv("HOME", home.path().toUtf8());
    const QString appDirectory = getZavorizAppDirectory().result();
    qputenv("HOME", homeBefore);
    ASSERT_FALSE(appDirectory.isEmpty());

    constexpr int processes = 3;
    constexpr int perProcess = 60;
    // One date per day at 09:00 UTC, from 1 January to 1 March 2025, which is 60 sessions for each
    // process.
    ValueList dates;
    for (int d = 0; d < perProcess; ++d)
        dates.push_back(QDateTime(QDate(2025, 1, 1).addDays(d), QTime(9, 0), Qt::UTC).toString(Qt::ISODate));
    // Template validation is off because the new home holds no template t1.
    const QString arguments = Value::map({{QStringLiteral("templateId"), QStringLiteral("t1")},
                                          {QStringLiteral("scheduledDates"), Value(std::move(dates))},
                                          {QStringLiteral("validateTemplate"), false}})
                                  .toJsonText();
    std::vector<std::unique_ptr<QProcess>> tools;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    for (int p = 0; p < processes; ++p) {
        // Each process is started without waiting, so the three overlap with each other and with
        // the saves below.
        auto tool = std::make_unique<QProcess>();
        tool->setProcessEnvironment(environment);
        tool->start(QStringLiteral(ZAVORIZ_TOOL_PATH), {QStringLiteral("tool-run"), QStringLiteral("schedule_training_session"), arguments});
        tools.push_back(std::move(tool));
    }
    FilePlannedTrainingSessionRepository app{appDirectory};
    std::vector<QFuture<PlannedSessionStoreResult>> pending;
    for (int i = 0; i < perProcess; ++i)
        pending.push_back(app.savePlannedSession(SessionStore::make(QStringLiteral("app-%1").arg(i), "app")));
    for (auto &f : pending)
        ASSERT_TRUE(f.result().ok());
    for (auto &tool : tools) {
        ASSERT_TRUE(tool->waitForFinished(120000));
        ASSERT_EQ(tool->exitCode(), 0) << tool->readAllStandardError().toStdString();
        // The tool's own count has to match perProcess; the two numbers change together.
        EXPECT_TRUE(tool->readAllStandardOutput().contains("\"sessionsCreated\":60"));
    }
    // Three processes with 60 sessions each plus the app's 60 make 240. The lock file must be gone
    // once the last holder is done.
    EXPECT_EQ(app.getPlannedSessions().result().size(), processes * perProcess + perProcess);
    EXPECT_FALSE(QFile::exists(QDir(appDirectory).filePath(QStringLiteral("planned_training_sessions.json.lock"))));
}

// Stores sessions at chosen times and returns the ids a range query yields, in the order the
// repository gives them.
class PlannedSessionRange : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FilePlannedTrainingSessionRepository repository{dir.path()};

    void schedule(const QString &id, const QDateTime &at)
    {
        PlannedTrainingSession s;
        s.id = id;
        s.templateId = QStringLiteral("t");
        s.scheduledDate = at;
        s.createdDate = at;
        ASSERT_TRUE(repository.savePlannedSession(s).result().ok());
    }
    QStringList idsBetween(const QDateTime &start, const QDateTime &end)
    {
        QStringList ids;
        for (const PlannedTrainingSession &s : repository.getPlannedSessionsForDateRange(start, end).result())
            ids.append(s.id);
        return ids;
    }
};

// The times of day in the query are ignored: 18:00 on the 7th to 06:00 on the 9th means all of the
// 7th, 8th and 9th. So 00:00 on the 7th is kept although it lies before the start, 23:30 on the
// 9th although it lies after the end, and 00:00 on the 10th is out.
TEST_F(PlannedSessionRange, KeepsWholeLocalDaysFromStartToEnd)
{
    const QDate day(2025, 3, 7);
    schedule("before", QDateTime(day.addDays(-1), QTime(23, 59)));
    schedule("first", QDateTime(day, QTime(0, 0)));
    schedule("late", QDateTime(day.addDays(2), QTime(23, 30)));
    schedule("after", QDateTime(day.addDays(3), QTime(0, 0)));
    EXPECT_EQ(idsBetween(QDateTime(day, QTime(18, 0)), QDateTime(day.addDays(2), QTime(6, 0))),
              (QStringList{"first", "late"}));
}

// Equal start and end still mean that whole day. With Berlin as the local zone, midnight plus 24
// hours would reach 01:00 on the 31st and wrongly take in the session at 00:10.
TEST_F(PlannedSessionRange, DaysAcrossADaylightSavingChangeCountWhole)
{
    // 2025-03-30 has 23 hours in Europe/Berlin; in UTC it is an ordinary day.
    const QDate change(2025, 3, 30);
    schedule("change", QDateTime(change, QTime(23, 30)));
    schedule("next", QDateTime(change.addDays(1), QTime(0, 10)));
    EXPECT_EQ(idsBetween(QDateTime(change, QTime(12, 0)), QDateTime(change, QTime(12, 0))), QStringList{"change"});
    EXPECT_EQ(idsBetween(QDateTime(change.addDays(1), QTime(0, 0)), QDateTime(change.addDays(1), QTime(0, 0))),
              QStringList{"next"});
}

}  // namespace
}  // namespace zavoriz
