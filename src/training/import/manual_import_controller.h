#pragma once

#include "training/import/import_training_files.h"
#include "training/model/training_session_model.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace zavoriz {

class FileDialogs;
class ZavorizDatabase;

// A notice the import shows the user. Success notices carry the imported session for their
// "View Session" action.
struct ImportNotice {
    enum class Kind { Info, Success, Error };
    Kind kind = Kind::Info;
    QString title;
    QString text;
    QString actionLabel;                    // "" when the notice has no action
    std::optional<TrainingSession> session; // the session the action opens
};

// The manual import of training files: the user picks FIT and TCX files, each is parsed and
// saved, and a notice per file tells how it went (noticeAdded; the main window shows each as a
// toast). UI thread only; lives in the service registry (it outlives its imports). The database
// and the dialogs are the registry's.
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
    void setImporting(bool importing);

    ZavorizDatabase &m_database;
    FileDialogs &m_dialogs;
    QList<ImportNotice> m_notices;
    bool m_importing = false;
};

} // namespace zavoriz
