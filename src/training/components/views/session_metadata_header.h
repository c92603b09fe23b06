#pragma once

#include <QFuture>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace zavoriz {

class TrainingSessionDetailsController;
class ZavorizDatabase;

// The block of a session's page between the tags and the chart: the notes (at most five lines,
// with an edit button that opens "Edit Notes"; a session without notes has the button "Add
// Notes" instead, which opens the same dialog) and the nine "DETAILED METRICS". A notes save
// writes only the notes and shows the new text at once. UI thread.
class SessionMetadataHeader final : public QWidget {
    Q_OBJECT
public:
    SessionMetadataHeader(TrainingSessionDetailsController &controller, ZavorizDatabase &database,
                          QWidget *parent = nullptr);

    // The notes as shown (cut to five lines); empty when the block is absent.
    QString shownNotes() const;
    // Opens the notes dialog; the future ends when it has closed (after the save, if any).
    QFuture<void> editNotes();

    // The first `maxLines` lines of `notes`, the last one ending in an ellipsis when cut.
    static QString firstLines(const QString &notes, int maxLines);

    // The planner puts the panel of the planned session linked to the session at the top of the
    // header (nullptr: none); it may show a planned workout through the controller.
    using LinkedPlanFactory = std::function<QWidget *(TrainingSessionDetailsController &, QWidget *parent)>;
    static void setLinkedPlanFactory(LinkedPlanFactory factory);

private:
    void rebuild();
    QFuture<void> saveNotes(const QString &notes);

    TrainingSessionDetailsController &m_controller;
    ZavorizDatabase &m_database;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
    QString m_shownNotes;
};

} // namespace zavoriz
