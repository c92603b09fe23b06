#pragma once

#include <QFuture>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace zavoriz {

// Counts of an archive import by kind name ("trainingSession", "sleepData", ...): only the kinds
// counted at least once. Records written, not files read.
using HistoryImportCounts = std::map<QString, qint64>;

// What became of one file (or archive entry) of an import.
struct HistoryImportFileResult {
    enum class Result { Saved, Skipped, Failed, Rejected };
    QString file;
    QString kind;     // a kind name, or "archive" for an archive or its entries
    Result result = Result::Saved;
    QString detail;

    bool operator==(const HistoryImportFileResult &) const = default;
};
QString memberName(HistoryImportFileResult::Result result);   // "saved", "skipped", "failed", "rejected"

// Where a running import is: the step it is at and how far it is in it. Reported from the
// import's thread before each file and each saved record.
struct HistoryImportStep {
    enum class Stage { Reading, SavingSessions, SavingSleep, SavingDays };
    Stage stage = Stage::Reading;
    QString kind;     // Reading: the kind name of the file at hand ("trainingSession", ...)
    qint64 done = 0;  // files (Reading) or records (saving) done before this one
    qint64 total = 0; // of all; 0 while not known

    bool operator==(const HistoryImportStep &) const = default;
};

// The status line of a running import: "Unpacking the archive: 35.2 MB" while nothing is read
// yet, "Reading files: 120 of 1460 (sleep data)", "Saving sleep records: 30 of 365", ...
QString historyImportStatusLine(const std::optional<HistoryImportStep> &step, quint64 extractedBytes);
// What an import could not bring in is counted with what it saved, so that no summary of the
// counts can take an import with failures for a whole one: "failed" (files, or days, whose
// handling failed) and "rejected" (archive entries refused before they were written).
void countUnimported(HistoryImportCounts &counts, HistoryImportFileResult::Result result);
// The two counts together: 0 for an import that brought in everything it read.
qint64 unimportedCount(const HistoryImportCounts &counts);
// "<n> files could not be imported" (with the refused entries said apart), or empty.
QString unimportedText(const HistoryImportCounts &counts);

// What an import found stored already and left as it was ("trainingSessionAlreadyStored",
// "sleepResultAlreadyStored", "activityAlreadyStored"): "1 training session was already stored,
// 3 sleep records were already stored", or empty.
QString alreadyStoredText(const HistoryImportCounts &counts);

// The training sessions of one import, by the id each is stored under, so that an activity an
// export holds more than once is counted once: as imported when this import saved it (a later
// copy replacing the one it saved first is no other session), else once as found stored.
class ImportedSessionTally {
public:
    // Whether this save is the first of its session in the import: count it as imported.
    bool saved(const QString &storedId);
    // Whether this session, found stored and left as it was, is yet to be counted as such.
    bool kept(const QString &storedId);

private:
    QSet<QString> m_saved;
    QSet<QString> m_kept;
};

// Runs one archive import on the thread that all archive imports share, so two never write at
// once; the future holds the counts, or the exception that ended the import.
QFuture<HistoryImportCounts> runHistoryImport(std::function<HistoryImportCounts()> import);

} // namespace zavoriz
