#pragma once

#include "training/model/training_session_model.h"

#include <QColor>
#include <QDialog>
#include <QPointer>

#include <chrono>
#include <vector>

namespace zavoriz {

class TrainingMultiValueGraph;
class TrainingSessionDetailsController;

// The sample chart of one session in a dialog that fills the window less a margin (and follows it
// when it is resized): the session's type, start and duration above it, the laps in the colours
// handed in. Each opening has a controller of its own, registered under
// "fullscreen" in place of the one an earlier opening left, so nothing chosen in the dialog
// reaches the page. UI thread.
class TrainingGraphFullScreenDialog final : public QDialog {
    Q_OBJECT
public:
    TrainingGraphFullScreenDialog(const TrainingSession &session, std::vector<QColor> lapColors,
                                  QWidget *parent = nullptr);
    ~TrainingGraphFullScreenDialog() override;

    TrainingSessionDetailsController &controller() const { return *m_controller; }
    TrainingMultiValueGraph &graph() const { return *m_graph; }

    // Whole hours (not wrapped at 24), minutes and seconds, two digits each: 01:02:03, 100:00:00.
    static QString formatDuration(std::chrono::microseconds duration);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitToWindow();

    TrainingSessionDetailsController *m_controller = nullptr;
    TrainingMultiValueGraph *m_graph = nullptr;
    QPointer<QWidget> m_window;
};

} // namespace zavoriz
