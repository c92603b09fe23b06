#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QFuture>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace zavoriz {

class KitButton;

// The kit's bottom sheet around one zone editor: a header with the title and a save button, and
// the editor below. Saving runs the caller's action once at a time; success closes the sheet,
// a failure shows "Error saving: <error>" and keeps the sheet and every edit. Dragging the
// sheet down, a click outside or Escape closes it without a result. UI thread.
class ZoneSelectionBottomSheet final : public QWidget, public KitControl {
    Q_OBJECT
public:
    // Completes normally on success, fails (an exception) otherwise.
    using SaveAction = std::function<QFuture<void>()>;

    // Takes the editor. Completes with true after a successful save, nothing when dismissed.
    static QFuture<std::optional<bool>> show(QWidget *context, QWidget *editor, SaveAction onSave, const QString &title);

    ZoneSelectionBottomSheet(QWidget *editor, SaveAction onSave, const QString &title, QWidget *parent = nullptr);

    KitButton *saveButton() const { return m_save; }
    QWidget *editor() const { return m_editor; }
    bool isSaving() const { return m_saving; }

    void save();
    void refreshKitStyle() override;

private:
    void setSaving(bool saving);

    QWidget *m_editor;
    SaveAction m_onSave;
    QLabel *m_title = nullptr;
    KitButton *m_save = nullptr;
    bool m_saving = false;
};

} // namespace zavoriz
