#pragma once

#include "training/model/training_session_model.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// What became of one file of an import: saved as a new session or replacing a stored copy
// (session set), already stored (a stored copy was kept and nothing written; session set,
// skipReason says so), skipped (the file holds no session, or its extension is neither ".fit"
// nor ".tcx"; skipReason says which), or failed (error says why; nothing of that file is stored).
// skipReason, error and recoveredDetail are the developer's words, for the log; `reason` and
// `recovered` tell the athlete what happened, in their words.
struct FileImportOutcome {
    enum class Result { Saved, Replaced, AlreadyStored, Skipped, Failed };

    QString path;
    Result result = Result::Skipped;
    // As parsed, when saved, replaced or already stored; its id is the one the activity is
    // stored under (a copy stored before under another id keeps that id).
    std::optional<TrainingSession> session;
    QString skipReason;
    QString error;
    QString reason;
    QString recovered; // set when the session was read from a damaged file: what was kept
    QString recoveredDetail;

    bool stored() const { return result == Result::Saved || result == Result::Replaced; }
    bool failed() const { return result == Result::Failed; }
    // "saved", "replaced", "already stored", "skipped" or "failed".
    QString resultText() const;
};

// The extension of a file name from its last "." on ("ride.fit" gives ".fit"), or "" when the
// name has no "." or only a leading one.
QString fileExtension(const QString &path);

// Reads, parses and saves each file in order on a worker thread: ".fit" files through the FIT
// import, saved overriding a stored copy of their id; ".tcx" files through the TCX import, saved
// without overriding (a stored session of the same id is kept unless the file holds more:
// "already stored"). Every file is saved as an import: the same activity stored under another id
// (the archive's, a TCX file's) is found, and a copy that writes what is stored changes nothing
// (saveTrainingSession). Copies of one activity within one import do not override each other:
// the richer one is kept whatever the order, and the outcome names the file it replaced or kept.
// Extensions are compared without case (devices write ".FIT"). A file that cannot be read or
// parsed, or whose save fails, gets an error of its own and the import goes on with the next
// file, so the good files of one import are stored whatever the others hold. The sessions of
// consecutive files are saved in batches with one commit each (a failed save is rolled back
// alone), and the next files are parsed while the writer saves a batch. The future never fails.
QFuture<std::vector<FileImportOutcome>> importTrainingFiles(ZavorizDatabase &database,
                                                            const QStringList &paths);

// The same, synchronously on the calling thread (never the UI thread: it waits for the writer).
std::vector<FileImportOutcome> importTrainingFilesNow(ZavorizDatabase &database, const QStringList &paths);

} // namespace zavoriz
