#pragma once

#include "training/import/import_training_files.h"
#include "training/model/training_session_model.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace zavoriz {

class FileDialogs;
class ZavorizDatabase;

// What an import of several files did, as one result: how many files were stored, replaced a
// stored copy, were already stored, were skipped (they hold no recorded activity) and were
// refused (damaged or unreadable), and the files with something to say, each with its reason in
// the athlete's words (refused first, then skipped, already stored, replaced, and the stored
// files read from a damaged recording).
struct ImportSummary {
    struct File {
        QString name; // the file's name, without its folder
        QString path;
        FileImportOutcome::Result result = FileImportOutcome::Result::Skipped;
        QString reason;
    };
    int stored = 0;
    int replaced = 0;
    int alreadyStored = 0;
    int skipped = 0;
    int refused = 0;
    std::vector<File> files;

    static ImportSummary of(const std::vector<FileImportOutcome> &outcomes);
    // "23 stored, 4 replaced, 2 already stored, 6 skipped, 9 refused" (counts of 0 left out).
    QString text() const;
};

// A notice the import shows the user. Success notices carry the imported session for their
// "View Session" action; the result of an import of several files carries its summary.
struct ImportNotice {
    enum class Kind { Info, Success, Error, Summary };
    Kind kind = Kind::Info;
    QString title;
    QString text;
    QString actionLabel;                    // "" when the notice has no action
    std::optional<TrainingSession> session; // the session the action opens
    std::optional<ImportSummary> summary;   // with Kind::Summary
};

// The manual import of training files: the user picks FIT and TCX files, each is parsed and
// saved, and a notice tells how it went (noticeAdded; the main window shows it): for one file
// the notice of that file ("Imported" with "View Session", "Already stored", "Not imported",
// "Import failed"), for several one result for all of them ("Import finished", with the list of
// files and their reasons). UI thread only; lives in the service registry (it outlives its
// imports). The database and the dialogs are the registry's.
class ManualImportController final : public QObject {
    Q_OBJECT
public:
    ManualImportController(ZavorizDatabase &database, FileDialogs &dialogs, QObject *parent = nullptr);

    const QList<ImportNotice> &notices() const { return m_notices; }
    bool isImporting() const { return m_importing; }

    // Opens the file dialog (several files may be picked) and imports the picked files.
    // Cancelling shows and stores nothing. Completes when the import has ended (or at once when
    // cancelled).
    QFuture<void> manualImportTrainingSession();
    // The same without the dialog, for the given files.
    QFuture<void> importFiles(const QStringList &paths);
    // The action of a success notice: asks for the session's details view.
    void viewSession(int noticeIndex);
    void dismissAll();

signals:
    void noticesChanged();
    // The notice at this index of notices() was just added.
    void noticeAdded(int index);
    void isImportingChanged();
    // Open the details view of this session (as parsed), titled with its type.
    void openSessionRequested(const zavoriz::TrainingSession &session, const QString &title);

private:
    void addNotice(ImportNotice notice);
    void addNoticeOfOneFile(const FileImportOutcome &outcome);
    void setImporting(bool importing);

    ZavorizDatabase &m_database;
    FileDialogs &m_dialogs;
    QList<ImportNotice> m_notices;
    bool m_importing = false;
};

} // namespace zavoriz
