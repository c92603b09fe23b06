#pragma once

#include "data/tables/abstract_tag.h"
#include "tags/abstract_tag_editor.h"

#include <QColor>
#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace zavoriz {

class ColorPickerPanel;
class KitButton;
class ZavorizDatabase;
class ZavorizTextField;

// The embedded editor of a kind of tag: its name and colour, for a new kind ("Add Tag",
// "Create") or an existing one ("Edit Tag", "Update"). Hosts (the assign-tag dialog, the tag list
// dialog) show it in place of their content and drop it when onClose is called. A failed save
// shows its message under the name field and keeps the input. UI thread.
class AddTagView final : public QWidget {
    Q_OBJECT
public:
    AddTagView(ZavorizDatabase &database, std::function<void()> onClose, std::optional<AbstractTag> abstractTag = {},
               std::function<void()> onSaved = {}, AbstractTagEditorRules rules = {}, QWidget *parent = nullptr);

    AbstractTagEditor &editor() const { return *m_editor; }
    ZavorizTextField *nameField() const { return m_name; }
    ColorPickerPanel *picker() const { return m_picker; }
    KitButton *saveButton() const { return m_save; }
    QLabel *foreignNote() const { return m_note; } // nullptr unless editing another integration's kind
    QColor selectedColor() const { return m_selectedColor; }
    QString title() const;

    // Stores the kind; on success calls onSaved, then onClose. The future ends when done.
    QFuture<bool> save();

private:
    AbstractTagEditor *m_editor;
    std::function<void()> m_onClose;
    std::function<void()> m_onSaved;
    ZavorizTextField *m_name = nullptr;
    ColorPickerPanel *m_picker = nullptr;
    KitButton *m_save = nullptr;
    QLabel *m_note = nullptr;
    QColor m_selectedColor;
};

} // namespace zavoriz
