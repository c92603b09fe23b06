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
    const QString extension = fileExtension(path);
    const bool isFit = extension == QLatin1String(".fit");
    const bool isTcx = extension == QLatin1String(".tcx");
    if (!isFit && !isTcx) {
        outcome.skipReason = QStringLiteral("Not a .fit or .tcx file");
        return outcome;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        outcome.error = QStringLiteral("Cannot read the file: ") + file.errorString();
        return outcome;
    }
    const QByteArray bytes = file.readAll();
    const ActivityParseResult parsed = isFit ? parseFit(bytes) : parseTcx(QString::fromUtf8(bytes));
    if (parsed.failed()) {
        outcome.error = parsed.error;
        return outcome;
    }
    if (!parsed.session) {
        outcome.skipReason = parsed.skipReason;
        return outcome;
    }
    try {
        saveTrainingSession(database, *parsed.session, /*shouldOverride*/ isFit).waitForFinished();
    } catch (const std::exception &e) {
        outcome.error = QStringLiteral("Saving the session failed: ") + QString::fromUtf8(e.what());
        return outcome;
    } catch (...) {
        outcome.error = QStringLiteral("Saving the session failed");
        return outcome;
    }
    outcome.session = parsed.session;
    return outcome;
}

} // namespace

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
            importLog().info(QStringLiteral("Imported %1 as session %2").arg(path, outcome.session->id));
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
