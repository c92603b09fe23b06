/*
 * Imports FIT and TCX files in the given order: each file is read within a size limit and parsed,
 * and its session is handed to a batch saver whose callbacks fill in the outcome later. An outcome
 * therefore gets its final result either in parseOne or in setSaveResult. A map from stored ids to
 * paths lets later outcomes name an earlier file of the same import. The results are complete only
 * after the saver's flush, and are logged after that.
 */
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
#include <QHash>
#include <QSet>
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
    bool damaged = false;
};

ParsedFile parseOne(const QString &path)
{
    // The result defaults to Skipped, so the paths that skip a file set only texts; a file with a
    // session keeps that value until setSaveResult replaces it.
    ParsedFile parsed{.outcome = {.path = path}};
    FileImportOutcome &outcome = parsed.outcome;
    // Moves the captured object out, so a call must be the last use of parsed: return its value at
    // once.
    auto fail = [&parsed](QString error, QString reason) {
        parsed.outcome.result = FileImportOutcome::Result::Failed;
        parsed.outcome.error = std::move(error);
        parsed.outcome.reason = std::move(reason);
        return std::move(parsed);
    };
    const QString extension = fileExtension(path);
    parsed.isFit = extension.compare(QLatin1String(".fit"), Qt::CaseInsensitive) == 0;
    const bool isTcx = extension.compare(QLatin1String(".tcx"), Qt::CaseInsensitive) == 0;
    if (!parsed.isFit && !isTcx) {
        outcome.skipReason = QStringLiteral("Not a .fit or .tcx file");
        outcome.reason = QStringLiteral("This is not a FIT or TCX file");
        return parsed;
    }
    const qint64 maxBytes = parsed.isFit ? kMaxFitFileBytes : kMaxTcxFileBytes;
    BoundedFileRead read = readFileUpTo(path, maxBytes);
    if (read.status == BoundedFileRead::Status::TooLarge)
        return fail(QStringLiteral("The file is larger than %1, the most an activity file of this kind holds")
                        .arg(byteSizeText(maxBytes)),
                    QStringLiteral("The file is too large to be an activity (over %1)").arg(byteSizeText(maxBytes)));
    if (!read.ok()) {
        const QString why = read.error.isEmpty() ? QStringLiteral("it does not exist") : read.error;
        return fail(QStringLiteral("Cannot read the file: ") + why,
                    QStringLiteral("The file cannot be read (%1)").arg(why));
    }
    // The TCX parser takes over the buffer, so read.bytes must not be used after this line.
    ActivityParseResult result = parsed.isFit ? parseFit(read.bytes) : parseTcx(std::move(read.bytes));
    // A failed result holds no session either; tested second, it would be reported as skipped.
    if (result.failed())
        return fail(result.error, result.reason);
    if (!result.session) {
        outcome.skipReason = result.skipReason;
        outcome.reason = result.reason;
        return parsed;
    }
    parsed.session = std::make_shared<const TrainingSession>(std::move(*result.session));
    parsed.damaged = result.damaged;
    outcome.recovered = result.recovered;
    outcome.recoveredDetail = result.recoveredDetail;
    return parsed;
}

// The name of the file of this import that stored the activity, or "".
QString earlierFile(const QHash<QString, QString> &storedBy, const QString &storedId)
{
    // The map holds full paths, but only the file name goes into the text: /rides/a.fit reads as
    // a.fit.
    const auto it = storedBy.constFind(storedId);
    return it == storedBy.constEnd() ? QString() : QFileInfo(*it).fileName();
}

// What the athlete reads about a copy that was kept or replaced another: by the stored copy, or
// by the file earlier in this import that stored it.
QString keptReason(KeptBecause why, const QString &earlier)
{
    switch (why) {
    case KeptBecause::Identical:
        return earlier.isEmpty()
                   ? QStringLiteral("This activity is already stored; nothing was changed")
                   : QStringLiteral("This is the same activity as %1, earlier in this import; nothing "
                                    "was changed")
                         .arg(earlier);
    case KeptBecause::StoredHoldsAsMuch:
        return earlier.isEmpty()
                   ? QStringLiteral(
                         "This activity is already stored with as much data; the stored copy was kept")
                   : QStringLiteral(
                         "%1, earlier in this import, holds this activity with as much data; its copy was "
                         "kept")
                         .arg(earlier);
    case KeptBecause::StoredLastsLonger:
        return earlier.isEmpty()
                   ? QStringLiteral(
                         "This copy is cut short or damaged; the stored copy of this activity, which lasts "
                         "as long or longer, was kept")
                   : QStringLiteral(
                         "This copy is cut short or damaged; the copy of %1, earlier in this import, lasts "
                         "as long or longer and was kept")
                         .arg(earlier);
    }
    return {};
}

// Turns the saver's answer into the file's final outcome. A failed save returns early, with no
// session set and no entry in storedBy.
void setSaveResult(FileImportOutcome &outcome, const TrainingSession &session, const SessionSaveResult &saved,
                   QHash<QString, QString> &storedBy)
{
    if (!saved.outcome) {
        outcome.result = FileImportOutcome::Result::Failed;
        outcome.error = QStringLiteral("Saving the session failed: ") + saved.error;
        outcome.reason = QStringLiteral("The session could not be saved");
        return;
    }
    outcome.session = session;
    // The activity may already be stored under another id: a session parsed as A but stored as B
    // is reported as B.
    if (!saved.storedId.isEmpty())
        outcome.session->id = saved.storedId;
    // Must run before the insert at the end, or a file would find itself as the earlier one.
    const QString earlier = earlierFile(storedBy, saved.storedId);
    switch (*saved.outcome) {
    case SaveOutcome::Saved:
        outcome.result = FileImportOutcome::Result::Saved;
        break;
    case SaveOutcome::Replaced:
        outcome.result = FileImportOutcome::Result::Replaced;
        // Three cases: the copy of an earlier file of this import was replaced, or a stored copy
        // under another id, or one under the same id. Only the first two texts say that the old
        // copy held less.
        if (!earlier.isEmpty())
            outcome.reason =
                QStringLiteral("It holds more than %1, earlier in this import, and replaced its copy")
                    .arg(earlier);
        else if (saved.storedId != session.id)
            outcome.reason = QStringLiteral("It replaced the stored copy of this activity, which held less");
        else
            outcome.reason = QStringLiteral("It replaced the stored copy of this activity");
        break;
    case SaveOutcome::AlreadyStored:
        outcome.result = FileImportOutcome::Result::AlreadyStored;
        outcome.skipReason =
            QStringLiteral("Session %1 is already stored; the stored version is kept").arg(saved.storedId);
        outcome.reason = keptReason(saved.kept.value_or(KeptBecause::StoredHoldsAsMuch), earlier);
        // Returns before the insert, since the stored data is still the older copy's: if a.fit was
        // stored and b.fit was not, the text for a later c.fit names a.fit.
        return;
    }
    // A replacement overwrites the earlier path, so the map names the file whose data is now
    // stored.
    storedBy.insert(saved.storedId, outcome.path);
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
    // Drops the folders first, so a dot in a folder name doesn't count: /a.b/ride gives an empty
    // result.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers -1 for no dot and 0 for a leading one, so a file named just .fit has no extension.
    if (dot <= 0)
        return {};
    return name.mid(dot);
}

std::vector<FileImportOutcome> importTrainingFilesNow(ZavorizDatabase &database, const QStringList &paths)
{
    std::vector<FileImportOutcome> outcomes;
    outcomes.reserve(size_t(paths.size()));
    QSet<QString> idsOfThisImport;    // parsed so far
    QHash<QString, QString> storedBy; // stored id -> the file of this import that stored it
    // Declared after outcomes and storedBy, so it is destroyed before them; its callbacks hold
    // references to both.
    TrainingSessionBatchSaver saver(database);
    for (const QString &path : paths) {
        ParsedFile parsed = parseOne(path);
        outcomes.push_back(std::move(parsed.outcome));
        if (!parsed.session)
            continue;
        const size_t index = outcomes.size() - 1;
        // Kept for the callback, because parsed.session is moved into the saver below.
        const std::shared_ptr<const TrainingSession> session = parsed.session;
        // A FIT file replaces the stored copy of its id, unless a file before it in this import
        // gave that id: then the richer of the two stays.
        const bool firstOfItsId = !idsOfThisImport.contains(session->id);
        // TCX files claim their id as well: after a TCX file with id X, a FIT file with X is saved
        // without the override. Files that gave no session never get here.
        idsOfThisImport.insert(session->id);
        const SaveRules rules{
            .shouldOverride = parsed.isFit && firstOfItsId, .fromImport = true, .recovered = parsed.damaged};
        // The callback finds its outcome by index, which stays valid however the vector grows.
        // Until it has run, the outcome still reads as skipped.
        saver.add(std::move(parsed.session), rules,
                  [&outcomes, &storedBy, index, session](const SessionSaveResult &saved) {
                      setSaveResult(outcomes[index], *session, saved, storedBy);
                  });
    }
    // The loop below reads results that the callbacks write, so pending saves have to be finished
    // first.
    saver.flush();
    // An activity that was already stored doesn't count as stored() and is logged as skipped, with
    // its reason. The last two branches can read session->id because setSaveResult sets the
    // session for each saved or replaced file.
    for (const FileImportOutcome &outcome : outcomes) {
        if (outcome.failed())
            importLog().error(QStringLiteral("Importing %1 failed; going on with the next file").arg(outcome.path),
                              outcome.error);
        else if (!outcome.stored())
            importLog().info(QStringLiteral("Skipped %1: %2").arg(outcome.path, outcome.skipReason));
        else if (!outcome.recovered.isEmpty())
            importLog().warning(QStringLiteral("Imported %1 as session %2 (%3). %4%5")
                                    .arg(outcome.path, outcome.session->id, outcome.resultText(),
                                         outcome.recovered,
                                         outcome.recoveredDetail.isEmpty()
                                             ? QString()
                                             : QStringLiteral(" (%1)").arg(outcome.recoveredDetail)));
        else
            importLog().info(QStringLiteral("Imported %1 as session %2 (%3)")
                                 .arg(outcome.path, outcome.session->id, outcome.resultText()));
    }
    return outcomes;
}

QFuture<std::vector<FileImportOutcome>> importTrainingFiles(ZavorizDatabase &database,
                                                            const QStringList &paths)
{
    // The paths are copied into the task but the database is held by reference, so it must outlive
    // the work behind the returned future.
    return QtConcurrent::run(&waitingPool(), [&database, paths] { return importTrainingFilesNow(database, paths); });
}

} // namespace zavoriz
