#pragma once

#include <QFuture>
#include <QString>

#include <functional>
#include <map>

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

// What an import could not bring in is counted with what it saved, so that no summary of the
// counts can take an import with failures for a whole one: "failed" (files, or days, whose
// handling failed) and "rejected" (archive entries refused before they were written).
void countUnimported(HistoryImportCounts &counts, HistoryImportFileResult::Result result);
// The two counts together: 0 for an import that brought in everything it read.
qint64 unimportedCount(const HistoryImportCounts &counts);
// "<n> files could not be imported" (with the refused entries said apart), or empty.
QString unimportedText(const HistoryImportCounts &counts);

// Runs one archive import on the thread that all archive imports share, so two never write at
// once; the future holds the counts, or the exception that ended the import.
QFuture<HistoryImportCounts> runHistoryImport(std::function<HistoryImportCounts()> import);

} // namespace zavoriz
