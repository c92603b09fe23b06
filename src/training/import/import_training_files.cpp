#include "training/import/import_training_files.h"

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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read the file: ") + file.errorString());
    const QByteArray bytes = file.readAll();
    ActivityParseResult result = parsed.isFit ? parseFit(bytes) : parseTcx(QString::fromUtf8(bytes));
    if (result.failed())
        return fail(result.error);
    if (!result.session) {
        outcome.skipReason = result.skipReason;
        return parsed;
    }
    parsed.session = std::make_shared<const TrainingSession>(std::move(*result.session));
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

// The sessions of consecutive files, saved with one commit (saveTrainingSessions). A batch is
// handed to the writer when it is full and the next one is parsed while the writer saves it.
// Limits: files per batch, and samples per batch (what one commit writes to the log).
constexpr size_t kFilesPerBatch = 16;
constexpr size_t kSamplesPerBatch = 1'000'000;

size_t sampleCount(const TrainingSession &session)
{
    size_t n = 0;
    for (const TrainingSubSession &sub : session.sessions)
        for (const Lap &lap : sub.laps)
            n += lap.hrSamples.size() + lap.altitudeSamples.size() + lap.positionSamples.size() +
                 lap.distanceSamples.size() + lap.speedSamples.size() + lap.cadenceSamples.size() +
                 lap.powerSamples.size();
    return n;
}

struct SaveBatch {
    std::vector<size_t> files; // indexes of the outcomes
    std::vector<SessionSave> saves;
    size_t samples = 0;
    QFuture<std::vector<SessionSaveResult>> saved;
};

// Waits for the batch's commit and sets its files' outcomes. When the batch as a whole failed
// (nothing of it is stored), each session is saved on its own, so one file's trouble (a disk
// that filled up, say) costs no other file its save.
void finishBatch(ZavorizDatabase &database, SaveBatch &batch, std::vector<FileImportOutcome> &outcomes)
{
    if (batch.saves.empty())
        return;
    std::vector<SessionSaveResult> results;
    try {
        results = batch.saved.result();
    } catch (const std::exception &e) {
        importLog().warning(QStringLiteral("Saving %1 sessions together failed (%2); saving them one by one")
                                .arg(batch.saves.size())
                                .arg(QString::fromUtf8(e.what())));
        results.clear();
        for (const SessionSave &save : batch.saves) {
            SessionSaveResult result;
            try {
                result.outcome = saveTrainingSession(database, *save.session, save.shouldOverride).result();
            } catch (const std::exception &single) {
                result.error = QString::fromUtf8(single.what());
            }
            results.push_back(std::move(result));
        }
    }
    for (size_t i = 0; i < batch.files.size(); ++i)
        setSaveResult(outcomes[batch.files[i]], *batch.saves[i].session,
                      i < results.size() ? results[i] : SessionSaveResult{{}, QStringLiteral("no result")});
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
    SaveBatch inFlight;
    SaveBatch next;
    auto handOver = [&] {
        finishBatch(database, inFlight, outcomes);
        inFlight = std::move(next);
        next = SaveBatch{};
        if (!inFlight.saves.empty())
            inFlight.saved = saveTrainingSessions(database, inFlight.saves);
    };
    for (const QString &path : paths) {
        ParsedFile parsed = parseOne(path);
        outcomes.push_back(std::move(parsed.outcome));
        if (!parsed.session)
            continue;
        next.files.push_back(outcomes.size() - 1);
        next.samples += sampleCount(*parsed.session);
        next.saves.push_back(SessionSave{std::move(parsed.session), parsed.isFit}); // FIT replaces, TCX keeps
        if (next.saves.size() >= kFilesPerBatch || next.samples >= kSamplesPerBatch)
            handOver();
    }
    handOver();
    handOver();
    for (const FileImportOutcome &outcome : outcomes) {
        if (outcome.failed())
            importLog().error(QStringLiteral("Importing %1 failed; going on with the next file").arg(outcome.path),
                              outcome.error);
        else if (!outcome.stored())
            importLog().info(QStringLiteral("Skipped %1: %2").arg(outcome.path, outcome.skipReason));
        else
            importLog().info(QStringLiteral("Imported %1 as session %2 (%3)")
                                 .arg(outcome.path, outcome.session->id, outcome.resultText()));
    }
    return outcomes;
}

QFuture<std::vector<FileImportOutcome>> importTrainingFiles(ZavorizDatabase &database,
                                                            const QStringList &paths)
{
    return QtConcurrent::run([&database, paths] { return importTrainingFilesNow(database, paths); });
}

} // namespace zavoriz
