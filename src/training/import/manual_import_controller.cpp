/*
 * Carries a manual import from the picked paths to the notices that report on it.
 * manualImportTrainingSession gets the paths from the dialog and hands them to importFiles, which
 * announces the start, raises the importing flag and leaves the work to importTrainingFiles. The
 * continuation turns the outcomes into one closing notice: a single outcome is worded by
 * addNoticeOfOneFile, several are folded by ImportSummary::of. Notices pass through addNotice,
 * whose signalled index is what viewSession takes later to find the session.
 */
#include "training/import/manual_import_controller.h"

#include "platform/file_dialogs.h"
#include "utils/then_in.h"

#include <QFileInfo>
#include <QStringList>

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
    // A cancelled dialog and an empty list end alike, before any notice is added or the flag is
    // raised.
    if (!picked || picked->isEmpty())
        return QtFuture::makeReadyFuture();
    return importFiles(*picked);
}

QFuture<void> ManualImportController::importFiles(const QStringList &paths)
{
    addNotice({.kind = ImportNotice::Kind::Info,
               .title = QStringLiteral("Importing"),
               .text = paths.size() == 1 ? QStringLiteral("Importing your session")
                                         : QStringLiteral("Importing %1 files").arg(paths.size())});
    setImporting(true);
    // The closing notice is added before the flag drops, so a slot on isImportingChanged already
    // finds the result in notices(). With no outcomes there is no closing notice, but the flag
    // still drops.
    return thenIn(importTrainingFiles(m_database, paths), this,
                  [this](const std::vector<FileImportOutcome> &outcomes) {
                      if (outcomes.size() == 1) {
                          addNoticeOfOneFile(outcomes.front());
                      } else if (!outcomes.empty()) {
                          // Designated initializers run in field order, so text() below reads the
                          // summary before it is moved from.
                          ImportSummary summary = ImportSummary::of(outcomes);
                          addNotice({.kind = ImportNotice::Kind::Summary,
                                     .title = QStringLiteral("Import finished"),
                                     .text = summary.text(),
                                     .summary = std::move(summary)});
                      }
                      setImporting(false);
                  });
}

void ManualImportController::addNoticeOfOneFile(const FileImportOutcome &outcome)
{
    const QString name = QFileInfo(outcome.path).fileName();
    // There is no default label: a result without a case here would add no notice.
    switch (outcome.result) {
    case FileImportOutcome::Result::Saved:
    case FileImportOutcome::Result::Replaced: {
        QString text = QStringLiteral("Session imported successfully");
        // A replaced copy with a recovery note R reads "Session imported successfully; it replaced
        // the stored copy. R".
        if (outcome.result == FileImportOutcome::Result::Replaced)
            text += QStringLiteral("; it replaced the stored copy");
        if (!outcome.recovered.isEmpty())
            text += QStringLiteral(". ") + outcome.recovered;
        // The only notice given a session, which viewSession needs in order to act.
        addNotice({.kind = ImportNotice::Kind::Success,
                   .title = QStringLiteral("Imported"),
                   .text = text,
                   .actionLabel = QStringLiteral("View Session"),
                   .session = outcome.session});
        return;
    }
    case FileImportOutcome::Result::AlreadyStored:
        addNotice({.kind = ImportNotice::Kind::Info,
                   .title = QStringLiteral("Already stored"),
                   .text = name + QStringLiteral(": ") + outcome.reason});
        return;
    case FileImportOutcome::Result::Skipped:
        addNotice({.kind = ImportNotice::Kind::Info,
                   .title = QStringLiteral("Not imported"),
                   .text = name + QStringLiteral(": ") + outcome.reason});
        return;
    case FileImportOutcome::Result::Failed:
        addNotice({.kind = ImportNotice::Kind::Error,
                   .title = QStringLiteral("Import failed"),
                   .text = name + QStringLiteral(": ") + outcome.reason});
        return;
    }
}

ImportSummary ImportSummary::of(const std::vector<FileImportOutcome> &outcomes)
{
    using Result = FileImportOutcome::Result;
    ImportSummary summary;
    for (const FileImportOutcome &o : outcomes) {
        switch (o.result) {
        case Result::Saved:
            ++summary.stored;
            break;
        case Result::Replaced:
            ++summary.replaced;
            break;
        case Result::AlreadyStored:
            ++summary.alreadyStored;
            break;
        case Result::Skipped:
            ++summary.skipped;
            break;
        case Result::Failed:
            ++summary.refused;
            break;
        }
    }
    // The files with something to say, the ones that need the athlete first.
    for (const Result shown :
         {Result::Failed, Result::Skipped, Result::AlreadyStored, Result::Replaced, Result::Saved})
        for (const FileImportOutcome &o : outcomes) {
            // One pass per result groups the files and keeps their input order within a group:
            // Skipped a, Failed b, Failed c are listed as b, c, a.
            if (o.result != shown)
                continue;
            QString reason = o.reason;
            // Reason "A" with recovery note "B" becomes "A. B"; without a reason it is just "B".
            if (o.stored() && !o.recovered.isEmpty())
                reason = reason.isEmpty() ? o.recovered : reason + QStringLiteral(". ") + o.recovered;
            // Files without a reason are counted above but not listed, so files may hold fewer
            // entries than the counts add up to.
            if (reason.isEmpty())
                continue;
            summary.files.push_back({QFileInfo(o.path).fileName(), o.path, o.result, reason});
        }
    return summary;
}

QString ImportSummary::text() const
{
    QStringList parts;
    const std::pair<int, const char *> counts[] = {{stored, "stored"},
                                                   {replaced, "replaced"},
                                                   {alreadyStored, "already stored"},
                                                   {skipped, "skipped"},
                                                   {refused, "refused"}};
    for (const auto &[count, what] : counts)
        if (count > 0)
            parts << QStringLiteral("%1 %2").arg(count).arg(QLatin1String(what));
    // Counts 3, 0, 1, 0, 2 give "3 stored, 1 already stored, 2 refused"; parts is empty only when
    // no count is above 0.
    return parts.isEmpty() ? QStringLiteral("No file was imported") : parts.join(QStringLiteral(", "));
}

void ManualImportController::viewSession(int noticeIndex)
{
    // The bounds are tested first because the last test indexes the list. An index kept from
    // before dismissAll can be out of range.
    if (noticeIndex < 0 || noticeIndex >= m_notices.size() || !m_notices[noticeIndex].session)
        return;
    // A copy, because a slot may clear or extend m_notices while the signal still refers to the
    // session.
    const TrainingSession session = *m_notices[noticeIndex].session;
    emit openSessionRequested(session, session.type);
}

// Clearing makes every index handed out by noticeAdded stale, as numbering starts again at 0.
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
    // Slots of this signal must leave the list alone: the index sent next is computed from its
    // size afterwards.
    emit noticesChanged();
    emit noticeAdded(int(m_notices.size()) - 1);
}

void ManualImportController::setImporting(bool importing)
{
    // Setting the same value again emits nothing; on a change the member is written first, so
    // slots read the new state.
    if (m_importing == importing)
        return;
    m_importing = importing;
    emit isImportingChanged();
}

} // namespace zavoriz

#include "moc_manual_import_controller.cpp"
