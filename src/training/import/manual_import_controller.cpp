#include "training/import/manual_import_controller.h"

#include "platform/file_dialogs.h"
#include "utils/then_in.h"

#include <QFileInfo>

namespace zavoriz {

ManualImportController::ManualImportController(ZavorizDatabase &database, FileDialogs &dialogs,
                                               QObject *parent)
    : QObject(parent), m_database(database), m_dialogs(dialogs)
{
}

QFuture<void> ManualImportController::manualImportTrainingSession()
{
    const std::optional<QStringList> picked = m_dialogs.pickFiles(
        QStringLiteral("Import training files"), {QStringLiteral("tcx"), QStringLiteral("fit")},
        /*multiple*/ true);
    if (!picked || picked->isEmpty())
        return QtFuture::makeReadyFuture();
    return importFiles(*picked);
}

QFuture<void> ManualImportController::importFiles(const QStringList &paths)
{
    addNotice({.kind = ImportNotice::Kind::Info,
               .title = QStringLiteral("Importing"),
               .text = QStringLiteral("Importing your session")});
    setImporting(true);
    return thenIn(
        importTrainingFiles(m_database, paths), this, [this](const std::vector<FileImportOutcome> &outcomes) {
            for (const FileImportOutcome &outcome : outcomes) {
                if (outcome.stored())
                    addNotice(
                        {.kind = ImportNotice::Kind::Success,
                         .title = QStringLiteral("Imported"),
                         .text = (outcome.result == FileImportOutcome::Result::Replaced
                                      ? QStringLiteral("Session imported successfully; it replaced the "
                                                       "stored version")
                                      : QStringLiteral("Session imported successfully")) +
                                 (outcome.recovered.isEmpty() ? QString()
                                                              : QStringLiteral(". ") + outcome.recovered),
                         .actionLabel = QStringLiteral("View Session"),
                         .session = outcome.session});
                else if (outcome.result == FileImportOutcome::Result::AlreadyStored)
                    addNotice({.kind = ImportNotice::Kind::Info,
                               .title = QStringLiteral("Already stored"),
                               .text = QFileInfo(outcome.path).fileName() +
                                       QStringLiteral(": this session is already stored; nothing was changed")});
                else if (outcome.failed())
                    addNotice(
                        {.kind = ImportNotice::Kind::Error,
                         .title = QStringLiteral("Import failed"),
                         .text = QFileInfo(outcome.path).fileName() + QStringLiteral(": ") + outcome.error});
            }
            setImporting(false);
        });
}

void ManualImportController::viewSession(int noticeIndex)
{
    if (noticeIndex < 0 || noticeIndex >= m_notices.size() || !m_notices[noticeIndex].session)
        return;
    const TrainingSession session = *m_notices[noticeIndex].session;
    emit openSessionRequested(session, session.type);
}

void ManualImportController::dismissAll()
{
    if (m_notices.isEmpty())
        return;
    m_notices.clear();
    emit noticesChanged();
}

void ManualImportController::addNotice(ImportNotice notice)
{
    m_notices.append(std::move(notice));
    emit noticesChanged();
    emit noticeAdded(int(m_notices.size()) - 1);
}

void ManualImportController::setImporting(bool importing)
{
    if (m_importing == importing)
        return;
    m_importing = importing;
    emit isImportingChanged();
}

} // namespace zavoriz

#include "moc_manual_import_controller.cpp"
