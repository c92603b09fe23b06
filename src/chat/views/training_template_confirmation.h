#pragma once

#include "planning/templates/training_session_template.h"

#include <QFuture>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace zavoriz {

class KitButton;

// The card of a template the assistant proposes: its sport, title, description and planned
// totals, "Open Details" (the template editor in a window), and "Cancel" / "Create Template".
// The template is saved only by "Create Template"; the card then says so and cannot be
// confirmed again. A failed save returns it to the proposal (logged, nothing shown). UI thread.
class TrainingTemplateConfirmation final : public QWidget {
    Q_OBJECT
public:
    enum class Phase { Proposed, Creating, Created };
    using OpenDetails = std::function<void(const TrainingSessionTemplate &, QWidget *context)>;

    TrainingTemplateConfirmation(TrainingSessionTemplate t, std::function<QFuture<void>()> onConfirm,
                                 std::function<void()> onCancel, QWidget *parent = nullptr);

    Phase phase() const { return m_phase; }
    KitButton *confirmButton() const { return m_confirm; }
    KitButton *cancelButton() const { return m_cancel; }
    KitButton *detailsButton() const { return m_details; }
    QStringList chipTexts() const;

    // "Open Details" without a planning page above the card: the editor in a window, over a
    // planning state of its own (tests replace it).
    static void setOpenDetails(OpenDetails open);

private:
    void render();
    void handleConfirm();

    TrainingSessionTemplate m_template;
    std::function<QFuture<void>()> m_onConfirm;
    std::function<void()> m_onCancel;
    Phase m_phase = Phase::Proposed;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
    KitButton *m_confirm = nullptr;
    KitButton *m_cancel = nullptr;
    KitButton *m_details = nullptr;
};

// The workout-type label of the chat cards ("Cross Training", "Mountain Bike", ...).
QString chatWorkoutTypeLabel(WorkoutType type);

// Opens the template editor on the template in an in-app window under "Template Details:
// <title>", with a planning state of its own that goes with the window.
void openTemplateDetailsWindow(const TrainingSessionTemplate &t, QWidget *context);

}  // namespace zavoriz
