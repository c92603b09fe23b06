/*
 * Checks what the training store writes to an SQLite file and reads back: which copy of a session
 * wins, what a batch keeps when one save fails, what a delete takes along, how reads by id, range
 * and month choose, and how files of earlier schema versions open. Most tests run on a fixture
 * with its own database in a temporary directory; they save sessions from makeSession, read them
 * through the query functions and count rows with plain SQL. Database calls return futures: a test
 * waits on one before it looks at the rows, and waiting rethrows a DatabaseError.
 */
#include "data/connection.h"
#include "data/database.h"
#include "training/data/queries/get_training_sessions.h"
#include "training/data/entity/training_session_lap_entity.h"
#include "training/data/save_training_session.h"

#include "support/historical_copy.h"
#include "support/stored_rows.h"
#include "support/test_support.h"
#include "training_fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <ctime>

#include <sys/wait.h>
#include <unistd.h>

using namespace zavoriz;
using namespace zavoriz::testing_training;

namespace {

// googletest builds a new fixture for each test, so every test starts from its own new database
// and the row counts need no allowance for earlier tests.
class TrainingStore : public ::testing::Test {
protected:
    // Gives the first column of the first row as a number. The statement must return a row, since
    // front is not defined on an empty result; an aggregate such as COUNT returns one even for no
    // matches.
    qint64 count(const char *sql, const ValueList &parameters = {})
    {
        return db.select(QString::fromLatin1(sql), parameters).result().front().begin()->second.toInt();
    }
    std::optional<TrainingSession> byId(const QString &id)
    {
        return getTrainingSessionById(db, id, TrainingZones::defaults()).result();
    }

    // Must stand before db: members are built in this order and destroyed in reverse, so the
    // directory exists when the database opens and is removed after it closes.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
};

} // namespace

TEST_F(TrainingStore, SavedSessionReadsBackWithSubSessionsLapsAndSamples)
{
    const TrainingSession s = makeSession();
    // Waiting does two jobs: the rows are written before the read below, and a failed save throws
    // here instead of showing up as a wrong count.
    saveTrainingSession(db, s).waitForFinished();
    const std::optional<TrainingSession> back = byId(s.id);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->sessions.size(), 2u);
    EXPECT_EQ(back->sessions[0].laps.size(), 2u);
    EXPECT_EQ(back->sessions[1].laps.size(), 1u);
    EXPECT_EQ(back->sessions[0].laps[1].hrSamples, s.sessions[0].laps[1].hrSamples);
    EXPECT_EQ(back->sessions[1].laps[0].positionSamples, s.sessions[1].laps[0].positionSamples);
    ASSERT_TRUE(back->device);
    EXPECT_EQ(back->device->serialNumber, QStringLiteral("SN1"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM training_session_laps"), 3);
}

TEST_F(TrainingStore, SessionWithoutDeviceSavesAndReadsBackWithoutOne)
{
    TrainingSession s = makeSession();
    s.device.reset();
    s.deviceId.reset();
    saveTrainingSession(db, s).waitForFinished();
    const std::optional<TrainingSession> back = byId(s.id);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->device);
    EXPECT_FALSE(back->deviceId);
    // A second device-less session reuses the same "no device" row.
    TrainingSession t = s;
    // The copy needs ids of its own at every level, or its sub-session and lap rows would clash
    // with those of the first session and be stored under other ids.
    t.id = QStringLiteral("s2");
    for (auto &sub : t.sessions) {
        sub.id += QStringLiteral("-2");
        for (auto &lap : sub.laps) {
            lap.id += QStringLiteral("-2");
            // Taken after sub.id got its suffix, so the lap points to the renamed sub-session.
            lap.subSessionId = sub.id;
        }
    }
    saveTrainingSession(db, t).waitForFinished();
    EXPECT_EQ(count("SELECT COUNT(*) FROM devices"), 1);
}

TEST_F(TrainingStore, DevicesAreMatchedBySerialAndManufacturer)
{
    TrainingSession a = makeSession(QStringLiteral("a"));
    // Without an id the save has to find the device by its texts. A stored id would be taken as it
    // is, as StoredDeviceIdIsKeptWithoutLookup shows.
    a.device->id.reset();
    TrainingSession b = makeSession(QStringLiteral("b"));
    b.device->id.reset();
    TrainingSession c = makeSession(QStringLiteral("c"));
    c.device->id.reset();
    // Garmin with a capital counts as another maker: the match is case-sensitive, so a and b share
    // one row and c gets a second.
    c.device->manufacturer = QStringLiteral("Garmin");
    for (const TrainingSession *s : {&a, &b, &c})
        saveTrainingSession(db, *s).waitForFinished();
    EXPECT_EQ(count("SELECT COUNT(*) FROM devices"), 2);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT device_id) FROM training_sessions WHERE id IN ('a', 'b')"), 1);
}

TEST_F(TrainingStore, TwoStoredRowsOfOneDeviceFailTheSaveAndStoreNothing)
{
    // Two equal device rows go in directly; the table accepts them, so the save cannot count on
    // there being one row for a serial number.
    for (int i = 0; i < 2; ++i)
        db.execute(QStringLiteral("INSERT INTO devices (serial_number, manufacturer, product, device_type) "
                                  "VALUES ('SN1', 'garmin', 'Forerunner', 'watch')"))
            .waitForFinished();
    TrainingSession s = makeSession();
    s.device->id.reset();
    // With two candidates the save throws rather than picking one. The counts of 0 show that
    // nothing of the session stays, and the devices stay at two.
    EXPECT_THROW(saveTrainingSession(db, s).waitForFinished(), DatabaseError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM training_sessions"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM training_session_sessions"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM training_session_laps"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM devices"), 2);
}

TEST_F(TrainingStore, OverrideReplacesAndRemovesLapsThatAreGone)
{
    TrainingSession s = makeSession();
    saveTrainingSession(db, s).waitForFinished();
    TrainingSession fewer = s;
    // One lap less and other notes, saved with the override flag. If the new laps were merely
    // written over the stored ones, the row of the lap that is gone would remain and the count
    // below would be 3.
    fewer.sessions[0].laps.pop_back();
    fewer.notes = QStringLiteral("edited");
    saveTrainingSession(db, fewer, true).waitForFinished();
    EXPECT_EQ(count("SELECT COUNT(*) FROM training_sessions"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM training_session_laps"), 2);
    EXPECT_EQ(byId(s.id)->notes, QStringLiteral("edited"));
}

TEST_F(TrainingStore, WithoutOverrideAStoredSessionIsKept)
{
    TrainingSession s = makeSession();
    saveTrainingSession(db, s).waitForFinished();
    TrainingSession changed = s;
    changed.notes = QStringLiteral("from a later sync");
    // The later copy lacks a lap that is stored, so it does not count as the richer one and its
    // notes are not taken over either.
    changed.sessions[0].laps.pop_back();
    saveTrainingSession(db, changed).waitForFinished();
    EXPECT_EQ(byId(s.id)->notes, s.notes);
    EXPECT_EQ(count("SELECT COUNT(*) FROM training_session_laps"), 3);
}

TEST_F(TrainingStore, WithoutOverrideACopyWithMoreDataReplacesThePoorerOne)
{
    // The stored copy lacks the heart rate in samples and average, while rich has the same id and
    // holds it; that lets rich replace it without the override flag.
    TrainingSession poor = makeSession();
    for (TrainingSubSession &sub : poor.sessions)
        for (Lap &lap : sub.laps)
            lap.hrSamples = {};
    poor.hrAverage = 0;
    ASSERT_EQ(saveTrainingSession(db, poor).result(), SaveOutcome::Saved);
    const TrainingSession rich = makeSession();
    EXPECT_EQ(saveTrainingSession(db, rich).result(), SaveOutcome::Replaced);
    EXPECT_EQ(byId(rich.id)->sessions[0].laps[1].hrSamples, rich.sessions[0].laps[1].hrSamples);
    // The poorer copy arriving again changes nothing; neither does one that lacks something the
    // stored copy has, whatever else it brings.
    EXPECT_EQ(saveTrainingSession(db, poor).result(), SaveOutcome::AlreadyStored);
    TrainingSession other = makeSession();
    for (TrainingSubSession &sub : other.sessions)
        for (Lap &lap : sub.laps) {
            lap.positionSamples = {};
            lap.powerSamples.set(lap.startTime.toMSecsSinceEpoch(), 250.0);
        }
    EXPECT_EQ(saveTrainingSession(db, other).result(), SaveOutcome::AlreadyStored);
    EXPECT_EQ(byId(rich.id)->sessions[1].laps[0].positionSamples, rich.sessions[1].laps[0].positionSamples);
}

// Two watches of one maker: each session keeps its own device row, also when the files give no
// serial number (then the product tells them apart).
TEST_F(TrainingStore, EachWatchOfOneMakerKeepsItsOwnDeviceRow)
{
    auto watch = [](const char *id, const char *serial, const char *product) {
        TrainingSession s = makeSession(QString::fromLatin1(id));
        s.device = Device{std::nullopt, QString::fromLatin1(serial), QStringLiteral("garmin"),
                          QString::fromLatin1(product), QStringLiteral("unknown")};
        return s;
    };
    // Five sessions, four devices: edge and edgeAgain share serial number and product, while
    // edge810 and fenix5 both carry -1 as the serial and differ in the product.
    const TrainingSession edge = watch("edge", "3811234567", "GarminProduct.edge500");
    const TrainingSession fenix = watch("fenix", "3900000042", "GarminProduct.fenix2");
    const TrainingSession edge810 = watch("edge810", "-1", "GarminProduct.edge810");
    const TrainingSession fenix5 = watch("fenix5", "-1", "GarminProduct.fenix5");
    const TrainingSession edgeAgain = watch("edge-2", "3811234567", "GarminProduct.edge500");
    for (const TrainingSession *s : {&edge, &fenix, &edge810, &fenix5, &edgeAgain})
        saveTrainingSession(db, *s).waitForFinished();
    EXPECT_EQ(count("SELECT COUNT(*) FROM devices"), 4);
    for (const TrainingSession *s : {&edge, &fenix, &edge810, &fenix5, &edgeAgain}) {
        const std::optional<TrainingSession> back = byId(s->id);
        ASSERT_TRUE(back && back->device) << s->id.toStdString();
        EXPECT_EQ(back->device->product, s->device->product) << s->id.toStdString();
        EXPECT_EQ(back->device->serialNumber, s->device->serialNumber);
    }
}

// Two devices' files of one ride give the same lap and sub-session ids: the second save stores
// its clashing rows as "<session id>:<id>" and takes nothing of the first session.
TEST_F(TrainingStore, RowIdsOfAnotherSessionAreNeverTakenOver)
{
    const TrainingSession first = makeSession(QStringLiteral("a"));
    ASSERT_EQ(saveTrainingSession(db, first).result(), SaveOutcome::Saved);
    TrainingSession second = makeSession(QStringLiteral("b"));
    const QString sharedSub = first.sessions[0].id;
    const QString sharedLap = first.sessions[0].laps[0].id;
    // The first sub-session and the first lap of b take the ids of a. The second sub-session and
    // the other laps keep ids of their own, so clashing and free ids meet in one save.
    second.sessions[0].id = sharedSub;
    for (Lap &lap : second.sessions[0].laps)
        lap.subSessionId = sharedSub;
    second.sessions[0].laps[0].id = sharedLap;
    // The first round stores b, the second saves it again with the override flag. In both, the
    // rows of a must stay as they are and b must not pile up rows.
    for (bool override : {false, true}) {
        saveTrainingSession(db, second, override).waitForFinished();
        EXPECT_EQ(count("SELECT COUNT(*) FROM training_session_laps WHERE session_id = 'a'"), 3);
        EXPECT_EQ(count("SELECT COUNT(*) FROM training_session_laps WHERE session_id = 'b'"), 3);
        EXPECT_EQ(count("SELECT COUNT(*) FROM training_session_sessions WHERE session_id = 'a'"), 2);
        EXPECT_EQ(count("SELECT COUNT(*) FROM training_session_sessions WHERE session_id = 'b'"), 2);
    }
    const auto a = byId(QStringLiteral("a"));
    const auto b = byId(QStringLiteral("b"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->sessions[0].id, sharedSub);
    EXPECT_EQ(a->sessions[0].laps.size(), first.sessions[0].laps.size());
    EXPECT_EQ(a->sessions[0].laps[0].id, sharedLap);
    EXPECT_EQ(b->sessions[0].id, QStringLiteral("b:") + sharedSub);
    ASSERT_EQ(b->sessions[0].laps.size(), second.sessions[0].laps.size());
    EXPECT_EQ(b->sessions[0].laps[0].id, QStringLiteral("b:") + sharedLap);
    // The lap's reference is renamed together with the sub-session's id; with the plain id it
    // would point to the row of a.
    EXPECT_EQ(b->sessions[0].laps[0].subSessionId, QStringLiteral("b:") + sharedSub);
    EXPECT_EQ(b->sessions[0].laps[0].hrSamples, second.sessions[0].laps[0].hrSamples);
    // Saving the read-back session again keeps its own ids.
    ASSERT_EQ(saveTrainingSession(db, *b, true).result(), SaveOutcome::Replaced);
    // One row under the prefixed id shows that the prefix is not put on a second time, as b:b:
    // would be.
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM training_session_laps WHERE id = ?", {QStringLiteral("b:") + sharedLap}),
        1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM training_session_laps WHERE session_id = 'a'"), 3);
}

TEST_F(TrainingStore, SaveSaysWhatItDid)
{
    const TrainingSession s = makeSession();
    EXPECT_EQ(saveTrainingSession(db, s).result(), SaveOutcome::Saved);
    EXPECT_EQ(saveTrainingSession(db, s).result(), SaveOutcome::AlreadyStored);
    // Overriding with the very same copy changes nothing; a copy that differs replaces.
    EXPECT_EQ(saveTrainingSession(db, s, true).result(), SaveOutcome::AlreadyStored);
    TrainingSession changed = s;
    // value_or covers a session without calories: absent becomes 10, and a figure of 3 becomes 13,
    // so the copy differs either way.
    changed.caloriesTotal = changed.caloriesTotal.value_or(0) + 10;
    EXPECT_EQ(saveTrainingSession(db, changed, true).result(), SaveOutcome::Replaced);
}

// What stands for "identical": saving the copy would write exactly the rows that are stored (the
// session row but its id, every sub-session and lap row with its samples, the same device row).
// Such a copy writes nothing: the rows keep their row ids, and what the athlete added (notes,
// tags, links) stays.
TEST_F(TrainingStore, AnIdenticalCopyWritesNothingAndKeepsWhatTheAthleteAdded)
{
    TrainingSession s = makeSession();
    // The arriving copy brings no notes, so notes found afterwards can only come from the update
    // below.
    s.notes.clear();
    ASSERT_EQ(saveTrainingSession(db, s).result(), SaveOutcome::Saved);
    db.execute(QStringLiteral("UPDATE training_sessions SET notes = 'felt strong' WHERE id = ?"), {s.id})
        .waitForFinished();
    auto rowIds = [&] {
        return std::pair{count("SELECT SUM(rowid) FROM training_sessions"),
                         count("SELECT SUM(rowid) FROM training_session_laps")};
    };
    const auto before = rowIds();
    // As the manual import saves a FIT file (overriding) and a TCX file, and as the archive does.
    for (const SaveRules rules :
         {SaveRules{.shouldOverride = true, .fromImport = true}, SaveRules{.fromImport = true}}) {
        // Goes through the batch call because saveTrainingSession takes just the override flag,
        // while the rules here also mark an import.
        const std::vector<SessionSaveResult> saved =
            saveTrainingSessions(db, {SessionSave{std::make_shared<const TrainingSession>(s), rules}})
                .result();
        ASSERT_EQ(saved.size(), 1u);
        ASSERT_EQ(saved[0].outcome, SaveOutcome::AlreadyStored);
        EXPECT_EQ(saved[0].storedId, s.id);
    }
    EXPECT_EQ(rowIds(), before);
    EXPECT_EQ(byId(s.id)->notes, QStringLiteral("felt strong"));
}

// A replacing import keeps the athlete's notes of the stored copy when it brings none.
TEST_F(TrainingStore, AReplacingImportKeepsTheStoredNotes)
{
    TrainingSession s = makeSession();
    s.notes.clear();
    saveTrainingSession(db, s).waitForFinished();
    db.execute(QStringLiteral("UPDATE training_sessions SET notes = 'felt strong' WHERE id = ?"), {s.id})
        .waitForFinished();
    // Differs in the calories, so it is not an identical copy and the save does replace; its notes
    // are empty, which is the case the stored notes survive.
    TrainingSession changed = s;
    changed.caloriesTotal = changed.caloriesTotal.value_or(0) + 10;
    const std::vector<SessionSaveResult> saved =
        saveTrainingSessions(db, {SessionSave{std::make_shared<const TrainingSession>(changed),
                                              SaveRules{.shouldOverride = true, .fromImport = true}}})
            .result();
    ASSERT_EQ(saved[0].outcome, SaveOutcome::Replaced);
    EXPECT_EQ(byId(s.id)->caloriesTotal, changed.caloriesTotal);
    EXPECT_EQ(byId(s.id)->notes, QStringLiteral("felt strong"));
}

// A copy read from a damaged file never replaces one that lasts as long or longer, overriding or
// not; it replaces one that was cut even earlier when it holds more.
TEST_F(TrainingStore, ADamagedCopyNeverReplacesOneThatLastsLonger)
{
    const TrainingSession whole = makeSession(QStringLiteral("ride"), 60);
    TrainingSession cut = whole;
    cut.sessions.pop_back(); // the bike part is gone
    // The end moves along with the part that is gone, since copies are weighed by how long they
    // last; with the old end the cut copy would seem as long as the whole one.
    cut.endTime = cut.sessions.back().endTime;
    TrainingSession cutEarlier = cut;
    // Of the first sub-session's two laps one is left, so the three copies form a row: cutEarlier
    // ends first, then cut, then whole.
    cutEarlier.sessions[0].laps.pop_back();
    cutEarlier.endTime = cutEarlier.sessions[0].laps.back().endTime;
    // Returns the result by value, as front refers into a vector that is gone once the statement
    // ends. The full result is needed for kept, the reason why a stored copy stayed.
    auto save = [&](const TrainingSession &s, SaveRules rules) {
        return saveTrainingSessions(db, {SessionSave{std::make_shared<const TrainingSession>(s), rules}})
            .result()
            .front();
    };
    ASSERT_EQ(save(whole, {}).outcome, SaveOutcome::Saved);
    // recovered marks the copy from a damaged file. It outweighs shouldOverride here: the stored
    // copy lasts longer and stays.
    const SessionSaveResult kept = save(cut, {.shouldOverride = true, .fromImport = true, .recovered = true});
    EXPECT_EQ(kept.outcome, SaveOutcome::AlreadyStored);
    EXPECT_EQ(kept.kept, KeptBecause::StoredLastsLonger);
    EXPECT_EQ(byId(whole.id)->sessions.size(), 2u);

    deleteTrainingSession(db, whole.id).waitForFinished();
    ASSERT_EQ(save(cutEarlier, {.recovered = true}).outcome, SaveOutcome::Saved);
    // No override flag is set: cut holds one lap more than cutEarlier and lasts longer, so it
    // replaces it.
    EXPECT_EQ(save(cut, {.recovered = true}).outcome, SaveOutcome::Replaced);
    EXPECT_EQ(byId(whole.id)->sessions[0].laps.size(), 2u);
    // The same damaged copy again is the stored one: nothing changes.
    EXPECT_EQ(save(cut, {.shouldOverride = true, .fromImport = true, .recovered = true}).kept,
              KeptBecause::Identical);
    // And the whole copy replaces both.
    EXPECT_EQ(save(whole, {.shouldOverride = true, .fromImport = true}).outcome, SaveOutcome::Replaced);
    EXPECT_EQ(byId(whole.id)->sessions.size(), 2u);
}

// A batch saves its sessions with one commit; a session the database refuses (here a trigger
// refuses the laps of "b", after its session and sub-session rows went in) is rolled back alone.
TEST_F(TrainingStore, BatchStoresEverySessionButTheOneThatFails)
{
    db.execute(
          QStringLiteral("CREATE TRIGGER refuse_b BEFORE INSERT ON training_session_laps "
                         "WHEN NEW.session_id = 'b' BEGIN SELECT RAISE(ABORT, 'laps of b refused'); END"))
        .waitForFinished();
    const TrainingSession a = makeSession(QStringLiteral("a"));
    std::vector<SessionSave> saves;
    for (const QString &id : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        saves.push_back({std::make_shared<const TrainingSession>(makeSession(id)), false});
    saves.push_back({std::make_shared<const TrainingSession>(a), false}); // as in a batch of its own
    // One result for each save, in the order given, so the results can be matched to the saves by
    // index.
    const std::vector<SessionSaveResult> results = saveTrainingSessions(db, saves).result();
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].outcome, SaveOutcome::Saved);
    // A refused session has no outcome but an error text; the future itself does not fail, unlike
    // in the batch whose transaction ends.
    EXPECT_FALSE(results[1].outcome);
    EXPECT_TRUE(results[1].error.contains(QLatin1String("laps of b refused")))
        << results[1].error.toStdString();
    EXPECT_EQ(results[2].outcome, SaveOutcome::Saved);
    EXPECT_EQ(results[3].outcome, SaveOutcome::AlreadyStored); // sees "a" saved before it
    EXPECT_EQ(count("SELECT COUNT(*) FROM training_sessions WHERE id = 'b'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM training_session_sessions WHERE session_id = 'b'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM training_session_laps WHERE session_id = 'b'"), 0);
    for (const QString &id : {QStringLiteral("a"), QStringLiteral("c")}) {
        const std::optional<TrainingSession> back = byId(id);
        ASSERT_TRUE(back) << id.toStdString();
        ASSERT_EQ(back->sessions.size(), 2u);
        EXPECT_EQ(back->sessions[0].laps[1].hrSamples, a.sessions[0].laps[1].hrSamples);
    }
}

// RAISE(ROLLBACK) ends the whole transaction, as a full disk would: nothing of the batch is
// stored and the future fails, so the caller can save the sessions one by one.
TEST_F(TrainingStore, BatchWhoseTransactionEndsStoresNothing)
{
    db.execute(QStringLiteral("CREATE TRIGGER end_at_b BEFORE INSERT ON training_session_laps "
                              "WHEN NEW.session_id = 'b' BEGIN SELECT RAISE(ROLLBACK, 'ended at b'); END"))
        .waitForFinished();
    std::vector<SessionSave> saves;
    for (const QString &id : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        saves.push_back({std::make_shared<const TrainingSession>(makeSession(id)), true});
    QFuture<std::vector<SessionSaveResult>> saved = saveTrainingSessions(db, saves);
    EXPECT_THROW(saved.waitForFinished(), DatabaseError);
    // The session a had gone in before the trigger fired at b; its rows are lost too, as the count
    // shows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM training_sessions"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM training_session_laps"), 0);
    // The writer goes on: the next save works.
    EXPECT_EQ(saveTrainingSession(db, makeSession(QStringLiteral("a"))).result(), SaveOutcome::Saved);
}

// What batches store, against a golden the store wrote before a row met for the first time in a
// save went in as a plain insert and a lone session lost its savepoint: rows one save writes
// twice (a lap that lies in two legs, two legs of one id), a session saved alone and with
// others, and saves the database refuses (one alone, one among others) or whose transaction
// ends (alone, and in a batch). Row ids are part of what is compared.
TEST_F(TrainingStore, BatchesStoreTheRowsTheyStoredBefore)
{
    // The sessions' local times go into the rows: the rows are those of the golden's zone.
    const zavoriz::testing::LocalZoneForTest zone("Europe/Berlin");
    // The id of a session decides its fate: refused ids lose their own rows, ended ids take the
    // transaction with them.
    db.execute(
          QStringLiteral("CREATE TRIGGER refuse_laps BEFORE INSERT ON training_session_laps WHEN "
                         "NEW.session_id LIKE 'refused%' BEGIN SELECT RAISE(ABORT, 'laps refused'); END"))
        .waitForFinished();
    db.execute(QStringLiteral("CREATE TRIGGER end_at_laps BEFORE INSERT ON training_session_laps WHEN "
                              "NEW.session_id LIKE 'ended%' BEGIN SELECT RAISE(ROLLBACK, 'ended'); END"))
        .waitForFinished();
    TrainingSession twice = makeSession(QStringLiteral("twice"));
    // The lap keeps its id, so one save writes two rows of that id. The other notes and
    // sub-session make visible in the golden which of the two is stored.
    Lap shared = twice.sessions[0].laps[1]; // the run's last lap lies in the bike leg as well
    shared.subSessionId = twice.sessions[1].id;
    shared.notes = QStringLiteral("as the bike leg holds it");
    twice.sessions[1].laps.push_back(shared);
    // Both sub-sessions carry one id, so their rows meet within a single save, and the laps of the
    // second have to follow that id.
    TrainingSession sameLegs = makeSession(QStringLiteral("same-legs"));
    sameLegs.sessions[1].id = sameLegs.sessions[0].id;
    for (Lap &lap : sameLegs.sessions[1].laps)
        lap.subSessionId = sameLegs.sessions[1].id;
    auto session = [](const QString &id) { return makeSession(id); };
    const std::vector<std::vector<TrainingSession>> batches = {
        {session(QStringLiteral("alone"))},
        {session(QStringLiteral("first")), session(QStringLiteral("second"))},
        {twice},
        {sameLegs},
        {session(QStringLiteral("refused-alone"))},
        {session(QStringLiteral("before")), session(QStringLiteral("refused-among")),
         session(QStringLiteral("after"))},
        {session(QStringLiteral("ended-alone"))},
        {session(QStringLiteral("lost")), session(QStringLiteral("ended-among"))},
        {twice, session(QStringLiteral("alone"))}, // both stored: kept as they are
    };
    QString text;
    for (const std::vector<TrainingSession> &batch : batches) {
        std::vector<SessionSave> saves;
        for (const TrainingSession &s : batch)
            saves.push_back({std::make_shared<const TrainingSession>(s), false});
        QFuture<std::vector<SessionSaveResult>> saved = saveTrainingSessions(db, saves);
        try {
            // The outcome and reason go in as enumerator numbers, with -1 for none. Reordering
            // SaveOutcome or KeptBecause therefore changes this text though the rows stay the
            // same.
            for (const SessionSaveResult &r : saved.result())
                text += QStringLiteral("outcome %1 error '%2' stored '%3' kept %4\n")
                            .arg(r.outcome ? int(*r.outcome) : -1)
                            .arg(r.error, r.storedId)
                            .arg(r.kept ? int(*r.kept) : -1);
        } catch (const std::exception &e) {
            // A batch whose transaction ended becomes a line of the text as well, and the loop
            // goes on, which also checks that later batches can be stored.
            text += QStringLiteral("failed: %1\n").arg(QString::fromUtf8(e.what()));
        }
    }
    // Lists the rows in row id order, which shows gaps and reuse that a listing by session id
    // would hide.
    for (const char *table : {"training_sessions", "training_session_sessions", "training_session_laps"})
        for (const ValueMap &row :
             db.select(QStringLiteral("SELECT rowid, id FROM %1 ORDER BY rowid").arg(QLatin1String(table)))
                 .result())
            text += QStringLiteral("%1 %2 %3\n")
                        .arg(QLatin1String(table), row.value(QStringLiteral("rowid")).toString(),
                             row.value(QStringLiteral("id")).toString());
    text += zavoriz::testing::storedRowsText(db.filePath());
    // With this variable set the text is also written to a file, ahead of the golden's opening and
    // comparison, so it can be had even when those fail.
    if (const QByteArray out = qgetenv("ZAVORIZ_STORED_ROWS_OUT"); !out.isEmpty()) {
        QFile file(QString::fromLocal8Bit(out));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    QFile golden(zavoriz::testing::fixturePath(QStringLiteral("training/batch_save_stored_rows.txt")));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QStringList expected = QString::fromUtf8(golden.readAll()).split(QLatin1Char('\n'));
    const QStringList actual = text.split(QLatin1Char('\n'));
    // Expected, not asserted: a different length still goes on to the line comparison, which stops
    // at the first line that differs and names it.
    EXPECT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < std::min(actual.size(), expected.size()); ++i)
        ASSERT_EQ(actual[i].toStdString(), expected[i].toStdString()) << "line " << i + 1;
}

class InjectedFailure : public ::testing::TestWithParam<SaveStep> {};

TEST_P(InjectedFailure, LeavesNothingHalfWritten)
{
    // Own directory and database, declared in this order for the same reason as in the fixture:
    // this class does not derive from TrainingStore.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    TrainingSession stored = makeSession();
    saveTrainingSession(db, stored).waitForFinished();
    TrainingSession replacement = stored;
    replacement.notes = QStringLiteral("replacement");
    // The replacement has one sub-session and two laps, so the counts of 2 and 3 below belong to
    // the stored copy alone.
    replacement.sessions.pop_back();
    // Without the id and with an unknown serial number the save has to look up and insert a
    // device; that row must go too when the save fails.
    replacement.device->id.reset();
    replacement.device->serialNumber = QStringLiteral("NEW"); // would insert a device row
    const SaveStep failAt = GetParam();
    // saveTrainingSessionRows runs inside the caller's transaction and reports its steps to the
    // callback. An exception from the callback leaves the transaction function, and with it
    // everything written so far is undone.
    QFuture<void> save = db.transaction<void>([&](Connection &c) {
        saveTrainingSessionRows(c, replacement, true, [failAt](SaveStep step) {
            if (step == failAt)
                throw DatabaseError(QStringLiteral("injected"));
        });
    });
    EXPECT_THROW(save.waitForFinished(), DatabaseError);
    const std::optional<TrainingSession> back =
        getTrainingSessionById(db, stored.id, TrainingZones::defaults()).result();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->notes, stored.notes);
    EXPECT_EQ(back->sessions.size(), 2u);
    EXPECT_EQ(db.select(QStringLiteral("SELECT COUNT(*) AS n FROM devices"))
                  .result()
                  .front()
                  .value(QStringLiteral("n"))
                  .toInt(),
              1);
    EXPECT_EQ(db.select(QStringLiteral("SELECT COUNT(*) AS n FROM training_session_laps"))
                  .result()
                  .front()
                  .value(QStringLiteral("n"))
                  .toInt(),
              3);
}

// A step added to the save has to be added here too, or no failure is tried at it.
INSTANTIATE_TEST_SUITE_P(Steps, InjectedFailure,
                         ::testing::Values(SaveStep::DeviceMatched, SaveStep::OldRowsDeleted,
                                           SaveStep::SessionInserted, SaveStep::SubSessionsInserted,
                                           SaveStep::LapsInserted));

// The session goes with its tags and planned-session links; the day's tags, another session's
// and the device stay.
TEST_F(TrainingStore, DeleteRemovesTheSessionWithItsTagsAndLinks)
{
    saveTrainingSession(db, makeSession()).waitForFinished();
    // session_id is a parameter so that the same statement makes a tag of the deleted session, of
    // another one and of none.
    const QString tag =
        QStringLiteral("INSERT INTO tags (id, abstract_tag_id, start_time, end_time, start_day, "
                       "end_day, session_id, integration) VALUES (?, 'race', 0, 0, 0, 0, ?, 'zavoriz')");
    db.execute(tag, {QStringLiteral("t1"), QStringLiteral("s1")}).waitForFinished();
    db.execute(tag, {QStringLiteral("t2"), QStringLiteral("other")}).waitForFinished();
    // An empty Value is bound as NULL: a tag of the day that belongs to no session.
    db.execute(tag, {QStringLiteral("day"), Value()}).waitForFinished();
    const QString link =
        QStringLiteral("INSERT INTO session_links (id, planned_session_id, training_session_id, "
                       "link_type, created_date) VALUES (?, 'p', ?, 'manual', 0)");
    db.execute(link, {QStringLiteral("l1"), QStringLiteral("s1")}).waitForFinished();
    db.execute(link, {QStringLiteral("l2"), QStringLiteral("other")}).waitForFinished();
    deleteTrainingSession(db, QStringLiteral("s1")).waitForFinished();
    // Deleting an id that is not stored finishes without an error and leaves the rest alone.
    deleteTrainingSession(db, QStringLiteral("not stored")).waitForFinished();
    EXPECT_EQ(count("SELECT COUNT(*) FROM training_sessions"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM training_session_sessions"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM training_session_laps"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tags WHERE session_id = 's1'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tags"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM session_links WHERE training_session_id = 's1'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM session_links"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM devices"), 1);
}

// The average speed read back is the session's distance over its duration, whatever the source.
TEST_F(TrainingStore, EverySourceReadsBackTheSameSpeed)
{
    // Outlives the loop because the sessions share distance and duration and so the expected
    // speed; the second loop checks each source against this one value.
    double kmh = 0;
    for (const char *integration : {"garmin", "polar", "tcx", "fit"}) {
        TrainingSession s = makeSession(QString::fromLatin1(integration));
        s.integration = QString::fromLatin1(integration);
        // Metres over whole seconds, times 3.6 for km/h: 10 metres per second make 36.
        kmh = s.totalDistance.value_or(0) /
              double(std::chrono::duration_cast<std::chrono::seconds>(s.duration).count()) * 3.6;
        saveTrainingSession(db, s).waitForFinished();
    }
    for (const char *integration : {"garmin", "polar", "tcx", "fit"}) {
        const std::optional<TrainingSession> back = byId(QString::fromLatin1(integration));
        ASSERT_TRUE(back) << integration;
        // An absent speed turns into NaN, which equals nothing, so the check fails instead of
        // passing by accident.
        EXPECT_DOUBLE_EQ(back->speedAvg.value_or(NAN), kmh) << integration;
        EXPECT_EQ(back->sessions[0].laps[0].speedSamples.entries()[0].second, 10.0) << integration;
    }
}

TEST_F(TrainingStore, ReadsByIdsAllAndRange)
{
    for (int i = 0; i < 3; ++i) {
        TrainingSession s = makeSession(QStringLiteral("s%1").arg(i));
        // The fixture starts on 1 May 2024, so the three sessions lie on 1, 2 and 3 May.
        s.startTime = s.startTime.addDays(i);
        saveTrainingSession(db, s).waitForFinished();
    }
    // No ids give no sessions, without an error; an id that is not stored is passed over in the
    // next check.
    EXPECT_TRUE(getTrainingSessionsByIds(db, {}, TrainingZones::defaults()).result().empty());
    EXPECT_EQ(getTrainingSessionsByIds(db, {QStringLiteral("s1"), QStringLiteral("nope")},
                                       TrainingZones::defaults())
                  .result()
                  .size(),
              1u);
    const auto all = readSessions(db, TrainingZones::defaults()).result();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].id, QStringLiteral("s2"));
    EXPECT_EQ(all[2].id, QStringLiteral("s0"));
    EXPECT_FALSE(byId(QStringLiteral("nope")));

    const QDateTime day0 = QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime);
    // Both ends on the same day still take in that day's session, although it starts hours after
    // midnight: the end counts as a whole day.
    EXPECT_EQ(getTrainingSessionsForRange(db, day0, day0, TrainingZones::defaults()).result().size(), 1u);
    EXPECT_EQ(
        getTrainingSessionsForRange(db, day0, day0.addDays(1), TrainingZones::defaults()).result().size(),
        2u);
    EXPECT_EQ(getTrainingSessionsForRange(db, day0, day0.addDays(5), TrainingZones::defaults(),
                                          QStringLiteral("polar"))
                  .result()
                  .size(),
              0u);
    const auto months = getCountOfSessionsPerMonth(db).result();
    ASSERT_EQ(months.size(), 1u);
    EXPECT_EQ(months[0], (std::pair<QString, qint64>(QStringLiteral("2024-05"), 3)));
}

TEST_F(TrainingStore, ManyIdsAreReadInChunks)
{
    QStringList ids;
    // SQLite limits how many values one statement may bind, so long lists are read in parts. The
    // one stored id stands last, after 1200 others, and is found only when the last part is read
    // too.
    for (int i = 0; i < 1200; ++i)
        ids << QStringLiteral("missing-%1").arg(i);
    saveTrainingSession(db, makeSession()).waitForFinished();
    ids << QStringLiteral("s1");
    EXPECT_EQ(getTrainingSessionsByIds(db, ids, TrainingZones::defaults()).result().size(), 1u);
}

TEST_F(TrainingStore, WithSamplesReadsOnlyTheNamedColumns)
{
    saveTrainingSession(db, makeSession()).waitForFinished();
    // The column is named in the form of the model's field. The spelling of the database column,
    // hr_samples, is refused below.
    const auto sessions =
        readSessionsWithSamples(db, {QStringLiteral("positionSamples")}, TrainingZones::defaults()).result();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_TRUE(sessions[0].hasPositionSamples());
    EXPECT_FALSE(sessions[0].hasHrSamples());
    EXPECT_FALSE(sessions[0].hasSpeedSamples());
    QFuture<std::vector<TrainingSession>> bad =
        readSessionsWithSamples(db, {QStringLiteral("hr_samples")}, TrainingZones::defaults());
    // Caught by hand because EXPECT_THROW checks the type but not the message. FAIL covers the
    // case that nothing is thrown.
    try {
        bad.waitForFinished();
        FAIL() << "expected an argument error";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid sample column: hr_samples"));
    }
}

TEST_F(TrainingStore, MalformedStoredSampleItemIsSkipped)
{
    saveTrainingSession(db, makeSession()).waitForFinished();
    // The column is a comma-separated text, so the prefix adds one item that is no time and value.
    // The 30 real items after it must still be read.
    db.execute(QStringLiteral("UPDATE training_session_laps SET altitude_samples = 'garbage,' || "
                              "altitude_samples WHERE id = 's1-l1'"))
        .waitForFinished();
    const auto sessions =
        getTrainingSessionsForRange(db, local(0, 0), local(0, 0), TrainingZones::defaults()).result();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].sessions[0].laps[0].altitudeSamples.size(), 30u);
}

TEST_F(TrainingStore, StoredDeviceIdIsKeptWithoutLookup)
{
    saveTrainingSession(db, makeSession()).waitForFinished();
    const std::optional<TrainingSession> back = byId(QStringLiteral("s1"));
    ASSERT_TRUE(back && back->device && back->device->id);
    // The read-back session carries the id of its device row. Saving it uses that id, so there is
    // still one device and the session points to the same row.
    TrainingSession edited = *back;
    edited.notes = QStringLiteral("new note");
    saveTrainingSession(db, edited, true).waitForFinished();
    EXPECT_EQ(count("SELECT COUNT(*) FROM devices"), 1);
    EXPECT_EQ(count("SELECT device_id FROM training_sessions WHERE id = 's1'"), *back->device->id);
    EXPECT_EQ(byId(QStringLiteral("s1"))->notes, QStringLiteral("new note"));
}

TEST_F(TrainingStore, SessionWithoutLapsIsOnlyInTheRangeRead)
{
    TrainingSession bare = makeSession(QStringLiteral("bare"));
    // Read by id, a session without sub-sessions is not found, although its row is stored; read by
    // range it comes back with an empty list. Code that needs such sessions has to use the range
    // read.
    bare.sessions.clear();
    saveTrainingSession(db, bare).waitForFinished();
    EXPECT_FALSE(byId(QStringLiteral("bare")));
    const auto range =
        getTrainingSessionsForRange(db, local(0, 0), local(0, 0), TrainingZones::defaults()).result();
    ASSERT_EQ(range.size(), 1u);
    EXPECT_TRUE(range[0].sessions.empty());
}

TEST_F(TrainingStore, RangeIncludesTheLastSecondOfTheNextDay)
{
    const QDateTime to(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime);
    TrainingSession edge = makeSession(QStringLiteral("edge"));
    edge.sessions.clear();
    // The start of the next day, exactly 86400 seconds after to, still belongs to the range; one
    // second later, as in the session below, does not.
    edge.startTime = to.addSecs(86400);
    saveTrainingSession(db, edge).waitForFinished();
    TrainingSession later = makeSession(QStringLiteral("later"));
    later.sessions.clear();
    later.startTime = to.addSecs(86401);
    saveTrainingSession(db, later).waitForFinished();
    const auto range = getTrainingSessionsForRange(db, to, to, TrainingZones::defaults()).result();
    ASSERT_EQ(range.size(), 1u);
    EXPECT_EQ(range[0].id, QStringLiteral("edge"));
}

TEST_F(TrainingStore, MonthKeysUseTheLocalStart)
{
    TrainingSession late = makeSession(QStringLiteral("late"));
    late.sessions.clear();
    // Half an hour before the end of March in local time. In a zone five hours behind UTC this is
    // 04:30 on 1 April UTC, so a month taken from UTC would be wrong there.
    late.startTime = QDateTime(QDate(2024, 3, 31), QTime(23, 30), Qt::LocalTime);
    saveTrainingSession(db, late).waitForFinished();
    TrainingSession old = makeSession(QStringLiteral("old"));
    old.sessions.clear();
    // A year below 1000 gives a key without a leading zero, 987-03, so the keys do not all have
    // the same length.
    old.startTime = QDateTime(QDate(987, 3, 5), QTime(12, 0), Qt::LocalTime);
    saveTrainingSession(db, old).waitForFinished();
    const auto months = getCountOfSessionsPerMonth(db).result();
    ASSERT_EQ(months.size(), 2u);
    EXPECT_EQ(months[0].first, QStringLiteral("2024-03"));
    EXPECT_EQ(months[1].first, QStringLiteral("987-03"));
}

// A session recorded across the autumn daylight-saving change (in Europe/Berlin 02:00-03:00 local
// comes twice; ctest runs this case in that zone as well): every sample time reads back
// unchanged, and the stored column is the text fromModelLap writes.
namespace {

// A sample column as the oldest versions wrote it: each time in local time, without a zone.
QString localTimeSampleText(const QString &column)
{
    // Items are separated by commas and hold a time, a semicolon and the value; each item must
    // have its semicolon for the cuts below to fit.
    QStringList items = column.split(QLatin1Char(','));
    for (QString &item : items) {
        const qsizetype semi = item.indexOf(QLatin1Char(';'));
        // Drops the one character that ends the stored time, so the rest matches the format.
        // fromString takes the clock time as local; setTimeSpec then keeps the digits and declares
        // them UTC.
        QDateTime time =
            QDateTime::fromString(item.left(semi).chopped(1), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        time.setTimeSpec(Qt::UTC);
        // Two hours ahead of UTC, 07:30:00.000 becomes 09:30:00.000. mid(semi) keeps the semicolon
        // and the value as they were.
        item = time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + item.mid(semi);
    }
    return items.join(QLatin1Char(','));
}

} // namespace

// A session stored by the oldest version the app upgrades: its rows hold that version's columns
// alone, with local sample times. Opened through the upgrade steps, it reads back as the same
// session stored now reads back.
TEST_F(TrainingStore, ASessionOfTheOldestVersionReadsBackAsOneStoredNow)
{
    TrainingSession session = makeSession();
    // Figures of columns that version did not have yet: the upgrade leaves them NULL, so they
    // read back absent, as a session stored now without them does.
    session.exerciseLoad = std::nullopt;
    session.aerobicTrainingEffect = std::nullopt;
    session.anaerobicTrainingEffect = std::nullopt;
    session.primaryBenefit.clear();
    for (TrainingSubSession &sub : session.sessions) {
        sub.exerciseLoad = std::nullopt;
        sub.aerobicTrainingEffect = std::nullopt;
        sub.anaerobicTrainingEffect = std::nullopt;
        sub.primaryBenefit.clear();
    }
    saveTrainingSession(db, session).result();
    // The measure is what the current file reads back, not the session in memory, because some
    // figures, such as the average speed, need not come back as they were given.
    const std::optional<TrainingSession> expected = byId(session.id);
    ASSERT_TRUE(expected);

    QTemporaryDir oldDir;
    const QStringList sampleColumns{"altitude_samples", "position_samples", "distance_samples",
                                    "speed_samples",    "cadence_samples",  "power_samples",
                                    "hr_samples"};
    // Copies the four tables into a file of schema version 4. The callback may change a row on its
    // way; here it turns the sample times into local ones.
    zavoriz::testing::writeHistoricalCopy(
        QDir(dir.path()).filePath(getDatabaseFileName()), QDir(oldDir.path()).filePath(getDatabaseFileName()),
        4, {"devices", "training_sessions", "training_session_sessions", "training_session_laps"},
        [&sampleColumns](const QString &table, ValueMap &row) {
            if (table != QLatin1String("training_session_laps"))
                return;
            for (const QString &column : sampleColumns)
                if (const QString text = row.value(column).toQString(); !text.isEmpty())
                    row.insert(column, localTimeSampleText(text));
        });
    // Opening the file is what runs the upgrade steps.
    ZavorizDatabase upgraded{oldDir.path()};
    const std::optional<TrainingSession> back =
        getTrainingSessionById(upgraded, session.id, TrainingZones::defaults()).result();
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == *expected) << back->toJson().constData() << "\n" << expected->toJson().constData();
    // Sizes are asserted first, so the index loops cannot run past the shorter list.
    ASSERT_EQ(back->sessions.size(), expected->sessions.size());
    for (size_t s = 0; s < back->sessions.size(); ++s) {
        ASSERT_EQ(back->sessions[s].laps.size(), expected->sessions[s].laps.size());
        for (size_t l = 0; l < back->sessions[s].laps.size(); ++l)
            expectSameSamples(back->sessions[s].laps[l], expected->sessions[s].laps[l]);
    }
    EXPECT_EQ(back->device, expected->device);
}

// An upgraded file stores and reads the exercise load and training effects as a new one: a session
// saved after the upgrade without them reads them absent, one with a recorded 0 reads 0. A row the
// older version stored keeps what it held: NULL where that version had no such column, its 0
// where it had one.
TEST_F(TrainingStore, AnUpgradedFileReadsTrainingEffectsAsANewOne)
{
    // One value for all three figures of the session and of its sub-sessions, so that a single
    // expected value covers both tables.
    const auto withEffects = [](const QString &id, std::optional<double> value) {
        TrainingSession s = makeSession(id);
        s.exerciseLoad = s.aerobicTrainingEffect = s.anaerobicTrainingEffect = value;
        for (TrainingSubSession &sub : s.sessions)
            sub.exerciseLoad = sub.aerobicTrainingEffect = sub.anaerobicTrainingEffect = value;
        return s;
    };
    // Must return nothing: ASSERT_TRUE leaves a failing function with a plain return. It ends just
    // this lambda, not the test around it.
    const auto expectEffects = [](const std::optional<TrainingSession> &s, std::optional<double> value) {
        ASSERT_TRUE(s);
        EXPECT_EQ(s->exerciseLoad, value) << s->id.toStdString();
        EXPECT_EQ(s->aerobicTrainingEffect, value) << s->id.toStdString();
        EXPECT_EQ(s->anaerobicTrainingEffect, value) << s->id.toStdString();
        for (const TrainingSubSession &sub : s->sessions) {
            EXPECT_EQ(sub.exerciseLoad, value) << sub.id.toStdString();
            EXPECT_EQ(sub.aerobicTrainingEffect, value) << sub.id.toStdString();
            EXPECT_EQ(sub.anaerobicTrainingEffect, value) << sub.id.toStdString();
        }
    };
    saveTrainingSession(db, withEffects(QStringLiteral("old"), 0.0)).result();
    for (const int version : {4, 8}) {
        SCOPED_TRACE(version);
        QTemporaryDir oldDir;
        zavoriz::testing::writeHistoricalCopy(
            QDir(dir.path()).filePath(getDatabaseFileName()),
            QDir(oldDir.path()).filePath(getDatabaseFileName()), version,
            {"devices", "training_sessions", "training_session_sessions", "training_session_laps"});
        ZavorizDatabase upgraded{oldDir.path()};
        saveTrainingSession(upgraded, withEffects(QStringLiteral("without"), std::nullopt)).result();
        saveTrainingSession(upgraded, withEffects(QStringLiteral("zero"), 0.0)).result();
        saveTrainingSession(upgraded, withEffects(QStringLiteral("given"), 2.5)).result();
        const auto read = [&upgraded](const char *id) {
            return getTrainingSessionById(upgraded, QLatin1String(id), TrainingZones::defaults()).result();
        };
        expectEffects(read("without"), std::nullopt);
        expectEffects(read("zero"), 0.0);
        expectEffects(read("given"), 2.5);
        expectEffects(read("old"), version < 8 ? std::nullopt : std::optional<double>(0.0));
        // Reads the columns directly, since the reads above cannot tell a stored NULL from a
        // stored value that the reader turns into absent.
        const SqlRows stored = upgraded
                                   .select(QStringLiteral("SELECT exercise_load, aerobic_training_effect, "
                                                          "anaerobic_training_effect FROM training_sessions "
                                                          "WHERE id = 'without'"))
                                   .result();
        ASSERT_EQ(stored.size(), 1u);
        for (const auto &[column, value] : stored[0])
            EXPECT_TRUE(value.isNull()) << column.toStdString();
    }
}

// A session whose source gives no distance (a strength session) stores NULL for it, in the
// session and its sub-sessions, and reads it back absent; a recorded 0 reads back 0.
TEST_F(TrainingStore, ASessionWithoutADistanceReadsItAbsentAndARecordedZeroStays)
{
    const auto withDistance = [](const QString &id, std::optional<double> metres) {
        TrainingSession s = makeSession(id);
        s.totalDistance = metres;
        for (TrainingSubSession &sub : s.sessions)
            sub.totalDistance = metres;
        return s;
    };
    // The first round has no distance, the second a recorded 0. A check for zero in place of one
    // for presence would make the two alike.
    for (const std::optional<double> metres : {std::optional<double>(), std::optional<double>(0.0)}) {
        const QString id = metres ? QStringLiteral("zero") : QStringLiteral("none");
        saveTrainingSession(db, withDistance(id, metres)).result();
        const std::optional<TrainingSession> back =
            getTrainingSessionById(db, id, TrainingZones::defaults()).result();
        ASSERT_TRUE(back);
        EXPECT_EQ(back->totalDistance, metres) << id.toStdString();
        for (const TrainingSubSession &sub : back->sessions)
            EXPECT_EQ(sub.totalDistance, metres) << sub.id.toStdString();
        for (const char *table : {"training_sessions", "training_session_sessions"}) {
            // Sub-session rows are found by the session they belong to, as their own id is
            // another.
            const QString where = QLatin1String(table) == QLatin1String("training_sessions")
                                      ? QStringLiteral("id")
                                      : QStringLiteral("session_id");
            // A table or column name cannot be bound as a parameter, so the names go into the text
            // and just the id is bound.
            const SqlRows stored = db.select(QStringLiteral("SELECT total_distance FROM %1 WHERE %2 = ?")
                                                 .arg(QLatin1String(table), where),
                                             {id})
                                       .result();
            // Without a row the loops below would check nothing and the test would pass.
            ASSERT_FALSE(stored.empty()) << table;
            for (const auto &row : stored)
                for (const auto &[column, value] : row)
                    EXPECT_EQ(value.isNull(), !metres) << table << " " << id.toStdString();
        }
    }
}

TEST_F(TrainingStore, SampleTimesAcrossADaylightSavingChangeReadBackUnchanged)
{
    // The starts lie an hour and a half and half an hour before a change in Europe/Berlin, which
    // falls at 01:00 UTC on 27 October and on 31 March 2024. Three hours of samples therefore run
    // across the repeated hour in one round and the skipped hour in the other.
    for (const QDateTime &start : {QDateTime(QDate(2024, 10, 26), QTime(23, 30), Qt::UTC),
                                   QDateTime(QDate(2024, 3, 31), QTime(0, 30), Qt::UTC)}) {
        TrainingSession s = makeSession(QStringLiteral("dst-%1").arg(start.toMSecsSinceEpoch()), 4);
        Lap &lap = s.sessions[0].laps[0];
        lap.hrSamples.clear();
        lap.speedSamples.clear();
        lap.positionSamples.clear();
        for (int i = 0; i < 3 * 3600; i += 5) {
            // Counted in milliseconds since the epoch, so the steps stay even whatever the local
            // clock does.
            const qint64 t = start.toMSecsSinceEpoch() + qint64(i) * 1000;
            lap.hrSamples.set(t, 100 + i % 60);
            lap.speedSamples.set(t, 10.0 + i % 7);
            lap.positionSamples.set(t, GeoPosition{52.5, 13.4 + i * 1e-6});
        }
        saveTrainingSession(db, s).waitForFinished();
        const auto back = byId(s.id);
        ASSERT_TRUE(back);
        const Lap &read = back->sessions[0].laps[0];
        ASSERT_EQ(read.hrSamples.size(), lap.hrSamples.size());
        for (size_t i = 0; i < lap.hrSamples.size(); ++i) {
            EXPECT_EQ(read.hrSamples.msecsAt(i), lap.hrSamples.msecsAt(i)) << i;
            EXPECT_EQ(read.speedSamples.msecsAt(i), lap.speedSamples.msecsAt(i)) << i;
            EXPECT_EQ(read.positionSamples.msecsAt(i), lap.positionSamples.msecsAt(i)) << i;
        }
        EXPECT_EQ(read.hrSamples, lap.hrSamples);
        // The raw columns show that the store holds the text of fromModelLap unchanged.
        const SqlRows stored =
            db.select("SELECT hr_samples, position_samples FROM training_session_laps WHERE id = ?", {lap.id})
                .result();
        ASSERT_EQ(stored.size(), 1u);
        const SessionLap written = fromModelLap(s.id, lap);
        EXPECT_EQ(stored[0].value("hr_samples").toQString(), *written.hrSamples);
        EXPECT_EQ(stored[0].value("position_samples").toQString(), *written.positionSamples);
    }
}

// A save reported done is on the disk: a process that ends without closing the database (killed,
// crashed) leaves its commits in the write-ahead log, and the next opening reads every one back.
TEST(TrainingStoreDurability, SessionsOfAProcessThatEndedWithoutClosingAreAllThereAtTheNextOpening)
{
    QTemporaryDir dir;
    constexpr int sessions = 12;
    // Builds the same session from a number, so the parent can work out what the child saved
    // without any exchange between the processes.
    auto sessionAt = [](int i) { return makeSession(QStringLiteral("s%1").arg(i), 600); };
    // The fork comes before this test opens a database, since an SQLite connection must not be
    // carried into a child process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Saves, then ends at once: no destructor, no close, no checkpoint.
        auto *db = new ZavorizDatabase(dir.path());
        for (int i = 0; i < sessions; ++i)
            saveTrainingSession(*db, sessionAt(i)).result();
        // Also keeps the child from returning into googletest and running the remaining tests a
        // second time.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const QString path = QDir(dir.path()).filePath(getDatabaseFileName());
    // Closing the last connection normally writes the log back and removes it, so a log with
    // content shows that the child ended without closing. For a file that is not there size gives
    // 0 and the assertion fails.
    ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0); // the commits are left in the log

    ZavorizDatabase reopened(dir.path());
    for (int i = 0; i < sessions; ++i) {
        const TrainingSession expected = sessionAt(i);
        const std::optional<TrainingSession> back =
            getTrainingSessionById(reopened, expected.id, TrainingZones::defaults()).result();
        ASSERT_TRUE(back) << i;
        ASSERT_EQ(back->sessions.size(), expected.sessions.size());
        for (size_t s = 0; s < expected.sessions.size(); ++s) {
            ASSERT_EQ(back->sessions[s].laps.size(), expected.sessions[s].laps.size());
            for (size_t l = 0; l < expected.sessions[s].laps.size(); ++l) {
                const Lap &a = back->sessions[s].laps[l];
                const Lap &b = expected.sessions[s].laps[l];
                expectSameSamples(a, b);
            }
        }
    }
}
