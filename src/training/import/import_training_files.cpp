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

namespace zavoriz {
namespace {

Logger importLog()
{
    return getLogger(QStringLiteral("training_import"));
}

FileImportOutcome importOne(ZavorizDatabase &database, const QString &path)
{
    FileImportOutcome outcome{.path = path};
    auto fail = [&outcome](QString error) {
        outcome.result = FileImportOutcome::Result::Failed;
        outcome.error = std::move(error);
        return outcome;
    };
    const QString extension = fileExtension(path);
    const bool isFit = extension.compare(QLatin1String(".fit"), Qt::CaseInsensitive) == 0;
    const bool isTcx = extension.compare(QLatin1String(".tcx"), Qt::CaseInsensitive) == 0;
    if (!isFit && !isTcx) {
        outcome.skipReason = QStringLiteral("Not a .fit or .tcx file");
        return outcome;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read the file: ") + file.errorString());
    const QByteArray bytes = file.readAll();
    const ActivityParseResult parsed = isFit ? parseFit(bytes) : parseTcx(QString::fromUtf8(bytes));
    if (parsed.failed())
        return fail(parsed.error);
    if (!parsed.session) {
        outcome.skipReason = parsed.skipReason;
        return outcome;
    }
    SaveOutcome saved = SaveOutcome::Saved;
    try {
        saved = saveTrainingSession(database, *parsed.session, /*shouldOverride*/ isFit).result();
    } catch (const std::exception &e) {
        return fail(QStringLiteral("Saving the session failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        return fail(QStringLiteral("Saving the session failed"));
    }
    outcome.session = parsed.session;
    switch (saved) {
    case SaveOutcome::Saved:
        outcome.result = FileImportOutcome::Result::Saved;
        break;
    case SaveOutcome::Replaced:
        outcome.result = FileImportOutcome::Result::Replaced;
        break;
    case SaveOutcome::AlreadyStored:
        outcome.result = FileImportOutcome::Result::AlreadyStored;
        outcome.skipReason = QStringLiteral("Session %1 is already stored; the stored version is kept")
                                 .arg(parsed.session->id);
        break;
    }
    return outcome;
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
    for (const QString &path : paths) {
        FileImportOutcome outcome = importOne(database, path);
        if (outcome.failed())
            importLog().error(QStringLiteral("Importing %1 failed; going on with the next file").arg(path),
                              outcome.error);
        else if (!outcome.stored())
            importLog().info(QStringLiteral("Skipped %1: %2").arg(path, outcome.skipReason));
        else
            importLog().info(QStringLiteral("Imported %1 as session %2 (%3)")
                                 .arg(path, outcome.session->id, outcome.resultText()));
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}

QFuture<std::vector<FileImportOutcome>> importTrainingFiles(ZavorizDatabase &database,
                                                            const QStringList &paths)
{
    return QtConcurrent::run([&database, paths] { return importTrainingFilesNow(database, paths); });
}

} // namespace zavoriz
