#pragma once

#include "training/model/training_session_model.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// What became of one file of an import: saved as a new session or replacing a stored version
// (session set), already stored (a stored version was kept and nothing written; session set,
// skipReason says so), skipped (the file holds no session, or its extension is neither ".fit"
// nor ".tcx"; skipReason says which), or failed (error says why; nothing of that file is stored).
struct FileImportOutcome {
    enum class Result { Saved, Replaced, AlreadyStored, Skipped, Failed };

    QString path;
    Result result = Result::Skipped;
    std::optional<TrainingSession> session; // as parsed, when saved, replaced or already stored
    QString skipReason;
    QString error;
    QString recovered; // set when the session was read from a damaged file: what was kept

    bool stored() const { return result == Result::Saved || result == Result::Replaced; }
    bool failed() const { return result == Result::Failed; }
    // "saved", "replaced", "already stored", "skipped" or "failed".
    QString resultText() const;
};

// The extension of a file name from its last "." on ("ride.fit" gives ".fit"), or "" when the
// name has no "." or only a leading one.
QString fileExtension(const QString &path);

// Reads, parses and saves each file in order on a worker thread: ".fit" files through the FIT
// import, saved replacing a stored version; ".tcx" files through the TCX import, saved without
// overriding (a stored session of the same id is kept: "already stored"). Extensions are
// compared without case (devices write ".FIT"). A file that cannot be read or parsed, or whose
// save fails, gets an error of its own and the import goes on with the next file, so the good
// files of one import are stored whatever the others hold. The sessions of consecutive files
// are saved in batches with one commit each (a failed save is rolled back alone), and the next
// files are parsed while the writer saves a batch. The future never fails.
QFuture<std::vector<FileImportOutcome>> importTrainingFiles(ZavorizDatabase &database,
                                                            const QStringList &paths);

// The same, synchronously on the calling thread (never the UI thread: it waits for the writer).
std::vector<FileImportOutcome> importTrainingFilesNow(ZavorizDatabase &database, const QStringList &paths);

} // namespace zavoriz
