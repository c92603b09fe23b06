#pragma once

#include "common_components/views/zavoriz_progress_spinner.h"
#include "core/value.h"
#include "tags/tag_model.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace zavoriz {

class KitButton;
class SimilarSessionsController;
class ZavorizDatabase;

// The list of the similar-sessions dialog: one row per session entry with a check box, its type
// and start; "Cancel" closes the dialog, "Assign Tags" copies the tags onto the ticked sessions,
// reports the count in a toast over the whole application and closes the dialog with true. A
// failure shows an error toast and keeps the dialog and its ticks. UI thread.
class SimilarSessionsDialogView final : public QWidget {
    Q_OBJECT
public:
    SimilarSessionsDialogView(SimilarSessionsController &controller, QWidget *parent = nullptr);

    SimilarSessionsController &controller() const { return m_controller; }
    KitButton *assignButton() const { return m_assign; }
    // The spinner standing in place of the label of "Assign Tags" while the tags are stored.
    ZavorizProgressSpinner *assignSpinner() const { return m_spinner; }
    KitButton *cancelButton() const { return m_cancel; }
    QLabel *emptyLabel() const { return m_empty; }
    int rowCount() const;
    // The rows made so far: a first page, more as the list is scrolled near its end (a common
    // tag name finds thousands of sessions).
    int rowsMade() const { return m_rowsMade; }
    QScrollArea *rowsArea() const { return m_scroll; }
    // Ticks or unticks the row, as a click on it does.
    void toggleRow(int index);
    QString rowTitle(int index) const;
    QString rowSubtitle(int index) const;
    void assign();

private:
    void render();
    void makeRows(int count); // the next rows after those made
    void renderButton();
    void close(bool assigned);

    SimilarSessionsController &m_controller;
    QLabel *m_empty = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QScrollArea *m_scroll = nullptr;
    int m_rowsMade = 0;
    KitButton *m_cancel = nullptr;
    KitButton *m_assign = nullptr;
    QPointer<ZavorizProgressSpinner> m_spinner; // shown in place of the label while storing
};

// The panel "Tag Similar Sessions" over given entries (the assign-tag dialog's search hits).
class SimilarSessionsDialog final : public QWidget {
    Q_OBJECT
public:
    SimilarSessionsDialog(ZavorizDatabase &database, ValueList sessions, std::vector<TagModel> tags,
                          QWidget *parent = nullptr);

    SimilarSessionsDialogView *view() const { return m_view; }

private:
    SimilarSessionsDialogView *m_view;
};

} // namespace zavoriz
