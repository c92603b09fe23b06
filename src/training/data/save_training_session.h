#pragma once

#include "training/model/training_session_model.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zavoriz {

class Connection;
class ZavorizDatabase;

// The one write path of training sessions. Speeds are stored as the model holds them: km/h.
//
// Saving runs on the database's writer in one transaction: the session's device is matched by
// (serial number, manufacturer) or inserted (a session without a device refers to the "no
// device" row, so it still saves), then the session's rows replace any stored version.
//
// A stored copy of the session is replaced only by a copy that differs from it, and then only
// when `shouldOverride` is set (for the copy's own id) or the new copy is the richer one (more of
// every kind of data the stored one holds, and something more); otherwise it is kept and
// nothing is written. A copy read from a damaged file never replaces a stored copy that lasts as
// long or longer: a cut-short file never takes the place of the whole recording.
//
// A save from a file import (`fromImport`) also finds the activity stored under another id, as
// another path names it (the Garmin export names a file by its activity number, the FIT file
// itself by its time of creation, a TCX file by its first lap): the same start, to the second,
// and, between two copies read from FIT files, the same recording device. Such a copy is kept,
// or replaced by the new one under the stored copy's id, so its tags, links and notes stay;
// a replacing import keeps the stored notes when it brings none.
//
// A save never takes over rows of another session. Lap ids are their start times and
// sub-session ids the sport and start, so two devices' files of one ride give the same ids:
// where an id is already stored for another session, the new row is stored as
// "<session id>:<id>" (a lap then names its sub-session by that form too), and both sessions
// keep all their rows. Any failure rolls everything back, the device row included. The future
// gives what the save did and fails with the database's error.
enum class SaveOutcome {
    Saved,         // the session was not stored before
    Replaced,      // a stored version was replaced
    AlreadyStored, // a stored version was kept; nothing was written
};
// Why a stored copy was kept.
enum class KeptBecause {
    Identical,         // the new copy would write exactly what is stored
    StoredHoldsAsMuch, // it differs, but is not the richer copy (and not overriding)
    StoredLastsLonger, // the new copy was read from a damaged file and covers less time
};
struct SaveRules {
    bool shouldOverride = false;
    bool fromImport = false;
    bool recovered = false; // read from a damaged file (cut short, or its checksum disagrees)
};
struct SaveReport {
    SaveOutcome outcome = SaveOutcome::Saved;
    QString storedId;                // the id the activity is stored under
    std::optional<KeptBecause> kept; // with AlreadyStored
};

// `session` is taken by value: pass an rvalue to save without a copy.
QFuture<SaveOutcome> saveTrainingSession(ZavorizDatabase &database, TrainingSession session,
                                         bool shouldOverride = false);

// Saves several sessions with one commit, so the database's log is synced once for all of them:
// each session is saved inside a savepoint of one transaction, and a session whose save fails
// is rolled back alone (its result holds the error; nothing of it is stored) while the others
// are committed. Per session, in order: what its save did, or why it failed. The future fails,
// and nothing of the batch is stored, when the transaction itself cannot go on or commit (a
// full disk, an I/O error): a caller then saves the sessions one by one.
struct SessionSave {
    std::shared_ptr<const TrainingSession> session;
    SaveRules rules;
};
struct SessionSaveResult {
    std::optional<SaveOutcome> outcome; // unset when the save failed
    QString error;
    QString storedId;                // the id the activity is stored under, when saved or kept
    std::optional<KeptBecause> kept; // with AlreadyStored
};
QFuture<std::vector<SessionSaveResult>> saveTrainingSessions(ZavorizDatabase &database,
                                                             std::vector<SessionSave> saves);

// Saves sessions given one after another with one commit per batch (saveTrainingSessions): a
// batch goes to the writer once it holds filesPerBatch sessions or samplesPerBatch samples (what
// one commit writes to the log), and the caller goes on (parsing its next files) while the writer
// saves it. Each session's result goes to its callback on the caller's thread, in the order the
// sessions were given, once its batch is saved. A batch that fails as a whole (nothing of it is
// stored: a full disk, say) is saved session by session, so one session's trouble costs no other
// its save. One thread at a time.
//
//     TrainingSessionBatchSaver saver(database);
//     for (...) saver.add(std::move(session), shouldOverride, [&](const SessionSaveResult &r) { ... });
//     saver.flush();   // every callback has run
class TrainingSessionBatchSaver final {
public:
    static constexpr size_t filesPerBatch = 16;
    static constexpr size_t samplesPerBatch = 1'000'000;
    using Done = std::function<void(const SessionSaveResult &)>;

    // A caller that must keep its memory low (an archive of years, read in one go) gives a
    // smaller sample budget: the two batches (one saving, one filling) hold about twice that.
    explicit TrainingSessionBatchSaver(ZavorizDatabase &database, size_t samplesBudget = samplesPerBatch);
    // Waits for a batch the writer is saving; callbacks not yet run are dropped (flush first).
    ~TrainingSessionBatchSaver();
    TrainingSessionBatchSaver(const TrainingSessionBatchSaver &) = delete;
    TrainingSessionBatchSaver &operator=(const TrainingSessionBatchSaver &) = delete;

    void add(std::shared_ptr<const TrainingSession> session, SaveRules rules, Done done);
    void add(std::shared_ptr<const TrainingSession> session, bool shouldOverride, Done done)
    {
        add(std::move(session), SaveRules{.shouldOverride = shouldOverride}, std::move(done));
    }
    // Saves everything given so far and waits for it.
    void flush();

private:
    struct Batch;
    void handOver();
    void finish(Batch &batch);

    ZavorizDatabase &m_database;
    size_t m_samplesBudget;
    std::unique_ptr<Batch> m_inFlight;
    std::unique_ptr<Batch> m_next;
};

// Deletes the session in one transaction: its rows of the three session tables (with its
// samples and laps), its tags and its links to planned sessions, so nothing is left that points
// at a session no longer there. An id that is not stored is no error. The device row stays.
QFuture<void> deleteTrainingSession(ZavorizDatabase &database, const QString &sessionId);

// The steps of a save, for callers that already hold the writer connection inside a
// transaction. `afterStep` (tests) runs after each named step; what it throws aborts the save.
enum class SaveStep { DeviceMatched, OldRowsDeleted, SessionInserted, SubSessionsInserted, LapsInserted };
SaveOutcome saveTrainingSessionRows(Connection &connection, const TrainingSession &session,
                                    bool shouldOverride, const std::function<void(SaveStep)> &afterStep = {});
SaveReport saveTrainingSessionRows(Connection &connection, const TrainingSession &session,
                                   const SaveRules &rules,
                                   const std::function<void(SaveStep)> &afterStep = {});

} // namespace zavoriz
