#include "training/import/import_training_files.h"

#include "utils/bounded_file_read.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "data/database.h"
#include "training/data/save_training_session.h"
#include "training/fit/import/fit_parser.h"
#include "training/tcx/tcx_parser.h"

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>

namespace zavoriz {
namespace {

Logger importLog()
{
    return getLogger(QStringLiteral("training_import"));
}

// A file read and parsed: its outcome so far (failed or skipped), or the session to save.
struct ParsedFile {
    FileImportOutcome outcome;
    std::shared_ptr<const TrainingSession> session;
    bool isFit = false;
};

ParsedFile parseOne(const QString &path)
{
    ParsedFile parsed{.outcome = {.path = path}};
    FileImportOutcome &outcome = parsed.outcome;
    auto fail = [&parsed](QString error) {
        parsed.outcome.result = FileImportOutcome::Result::Failed;
        parsed.outcome.error = std::move(error);
        return std::move(parsed);
    };
    const QString extension = fileExtension(path);
    parsed.isFit = extension.compare(QLatin1String(".fit"), Qt::CaseInsensitive) == 0;
    const bool isTcx = extension.compare(QLatin1String(".tcx"), Qt::CaseInsensitive) == 0;
    if (!parsed.isFit && !isTcx) {
        outcome.skipReason = QStringLiteral("Not a .fit or .tcx file");
        return parsed;
    }
    const qint64 maxBytes = parsed.isFit ? kMaxFitFileBytes : kMaxTcxFileBytes;
    BoundedFileRead read = readFileUpTo(path, maxBytes);
    if (read.status == BoundedFileRead::Status::TooLarge)
        return fail(QStringLiteral("The file is larger than %1, the most an activity file of this kind holds")
                        .arg(byteSizeText(maxBytes)));
    if (!read.ok())
        return fail(QStringLiteral("Cannot read the file: ") +
                    (read.error.isEmpty() ? QStringLiteral("it does not exist") : read.error));
    ActivityParseResult result = parsed.isFit ? parseFit(read.bytes) : parseTcx(std::move(read.bytes));
    if (result.failed())
        return fail(result.error);
    if (!result.session) {
        outcome.skipReason = result.skipReason;
        return parsed;
    }
    parsed.session = std::make_shared<const TrainingSession>(std::move(*result.session));
    outcome.recovered = result.recovered;
    return parsed;
}

void setSaveResult(FileImportOutcome &outcome, const TrainingSession &session, const SessionSaveResult &saved)
{
    if (!saved.outcome) {
        outcome.result = FileImportOutcome::Result::Failed;
        outcome.error = QStringLiteral("Saving the session failed: ") + saved.error;
        return;
    }
    outcome.session = session;
    switch (*saved.outcome) {
    case SaveOutcome::Saved:
        outcome.result = FileImportOutcome::Result::Saved;
        break;
    case SaveOutcome::Replaced:
        outcome.result = FileImportOutcome::Result::Replaced;
        break;
    case SaveOutcome::AlreadyStored:
        outcome.result = FileImportOutcome::Result::AlreadyStored;
        outcome.skipReason =
            QStringLiteral("Session %1 is already stored; the stored version is kept").arg(session.id);
        break;
    }
}

} // namespace

QString FileImportOutcome::resultText() const
{
    switch (result) {
    case Result::Saved:
        return QStringLiteral("saved");
    case Result::Replaced:
        return QStringLiteral("replaced");
    case Result::AlreadyStored:
        return QStringLiteral("already stored");
    case Result::Skipped:
        return QStringLiteral("skipped");
    case Result::Failed:
        break;
    }
    return QStringLiteral("failed");
}

QString fileExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {};
    return name.mid(dot);
}

std::vector<FileImportOutcome> importTrainingFilesNow(ZavorizDatabase &database, const QStringList &paths)
{
    std::vector<FileImportOutcome> outcomes;
    outcomes.reserve(size_t(paths.size()));
    TrainingSessionBatchSaver saver(database);
    for (const QString &path : paths) {
        ParsedFile parsed = parseOne(path);
        outcomes.push_back(std::move(parsed.outcome));
        if (!parsed.session)
            continue;
        const size_t index = outcomes.size() - 1;
        const std::shared_ptr<const TrainingSession> session = parsed.session;
        saver.add(std::move(parsed.session), parsed.isFit, // FIT replaces, TCX keeps
                  [&outcomes, index, session](const SessionSaveResult &saved) {
                      setSaveResult(outcomes[index], *session, saved);
                  });
    }
    saver.flush();
    for (const FileImportOutcome &outcome : outcomes) {
        if (outcome.failed())
            importLog().error(QStringLiteral("Importing %1 failed; going on with the next file").arg(outcome.path),
                              outcome.error);
        else if (!outcome.stored())
            importLog().info(QStringLiteral("Skipped %1: %2").arg(outcome.path, outcome.skipReason));
        else if (!outcome.recovered.isEmpty())
            importLog().warning(
                QStringLiteral("Imported %1 as session %2 (%3). %4")
                    .arg(outcome.path, outcome.session->id, outcome.resultText(), outcome.recovered));
        else
            importLog().info(QStringLiteral("Imported %1 as session %2 (%3)")
                                 .arg(outcome.path, outcome.session->id, outcome.resultText()));
    }
    return outcomes;
}

QFuture<std::vector<FileImportOutcome>> importTrainingFiles(ZavorizDatabase &database,
                                                            const QStringList &paths)
{
    return QtConcurrent::run(&waitingPool(), [&database, paths] { return importTrainingFilesNow(database, paths); });
}

} // namespace zavoriz
