#pragma once

#include "training/model/training_session_model.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// What became of one file of an import: stored (session set), skipped (the file holds no
// session, or its extension is neither ".fit" nor ".tcx"; skipReason says which), or failed
// (error says why; nothing of that file is stored).
struct FileImportOutcome {
    QString path;
    std::optional<TrainingSession> session; // as parsed, when stored
    QString skipReason;
    QString error;

    bool stored() const { return session.has_value(); }
    bool failed() const { return !error.isEmpty(); }
};

// The extension of a file name from its last "." on ("ride.fit" gives ".fit"), or "" when the
// name has no "." or only a leading one.
QString fileExtension(const QString &path);

// Reads, parses and saves each file in order on a worker thread: ".fit" files through the FIT
// import, saved replacing a stored version; ".tcx" files through the TCX import, saved without
// overriding. The extension is compared exactly. A file that cannot be read or parsed, or whose
// save fails, gets an error of its own and the import goes on with the next file, so the good
// files of one import are stored whatever the others hold. The future never fails.
QFuture<std::vector<FileImportOutcome>> importTrainingFiles(ZavorizDatabase &database,
                                                            const QStringList &paths);

// The same, synchronously on the calling thread (never the UI thread: it waits for the writer).
std::vector<FileImportOutcome> importTrainingFilesNow(ZavorizDatabase &database, const QStringList &paths);

} // namespace zavoriz
