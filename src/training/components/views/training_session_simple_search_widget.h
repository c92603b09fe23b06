#pragma once

#include "training/model/training_session_model.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QFrame;
class QListWidget;
class QVBoxLayout;

namespace zavoriz {

class KitTextField;
class TrainingSessionSearchController;
class ZavorizDatabase;
class ZavorizIconButton;

// A text field that finds stored training sessions as the user types ("Training Session",
// hint "Search for training sessions..."), lists the hits under it and hands a picked one to
// its owner as a session without samples; the clear button hands none. UI thread.
class TrainingSessionSimpleSearchWidget final : public QWidget {
    Q_OBJECT
public:
    using SessionSelected = std::function<void(const std::optional<TrainingSession> &)>;

    TrainingSessionSimpleSearchWidget(ZavorizDatabase &database,
                                      std::optional<TrainingSession> initialSession,
                                      SessionSelected onSessionSelected, QWidget *parent = nullptr);

    TrainingSessionSearchController &controller() const { return *m_controller; }
    KitTextField *field() const { return m_field; }
    ZavorizIconButton *clearButton() const { return m_clear; }
    QListWidget *resultList() const { return m_list; }
    QFrame *panel() const { return m_panel; }
    QString text() const;
    // A tap on the listed hit at the index.
    void selectResult(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    // Lists the controller's hits when they differ from those listed. The rows get their
    // texts as they come into view (makeRowsInView): a search may find thousands of sessions.
    void listResults();
    void makeRowsInView();
    void clearSelection();
    // A hit's row: its title, and under it the subtitle in small type when there is one.
    static QWidget *hitRow(const QString &title, const QString &subtitle);

    TrainingSessionSearchController *m_controller = nullptr;
    SessionSelected m_onSessionSelected;
    KitTextField *m_field = nullptr;
    ZavorizIconButton *m_clear = nullptr;
    QFrame *m_panel = nullptr;
    QVBoxLayout *m_panelLayout = nullptr;
    QWidget *m_busy = nullptr;
    QWidget *m_empty = nullptr;
    QListWidget *m_list = nullptr;
    std::vector<QString> m_listedIds; // the ids of the hits the list holds, in its order
};

} // namespace zavoriz
