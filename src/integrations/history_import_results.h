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

// Runs one archive import on the thread that all archive imports share, so two never write at
// once; the future holds the counts, or the exception that ended the import.
QFuture<HistoryImportCounts> runHistoryImport(std::function<HistoryImportCounts()> import);

} // namespace zavoriz
