#pragma once

#include "common_components/theme/views/application_theme.h"
#include "core/graph_limit.h"
#include "utils/debouncer.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace zavoriz {

class FlowLayout;
class KitButton;
class KitTextField;
class ZavorizDialog;
class ZavorizDropdownButton;

using LimitsChanged = std::function<void(const std::vector<GraphLimit> &)>;

// What both limit editors share: the host's list (never changed in place), the row about to be
// added, and the list operations. Every operation builds its new list from the limits at the
// moment it runs and hands it up once. Value edits of a line wait 500 ms on one debouncer
// shared by all lines; a pending edit is applied before any other operation starts (another
// line's value included) and when the editor is hidden, so no edit is dropped and none lands
// on a list that has changed since. UI thread.
class GraphLimitEditorState {
public:
    GraphLimitEditorState(std::vector<GraphLimit> limits, LimitsChanged onChanged, quint32 resetColor,
                          bool ignoreEmptyValueEdits, std::unique_ptr<DebounceTimer> timer);

    const std::vector<GraphLimit> &limits() const { return m_limits; }
    const QString &newValueText() const { return m_newValueText; }
    LimitType newType() const { return m_newType; }
    quint32 newColor() const { return m_newColor; }
    const QString &errorText() const { return m_error; }
    bool isValueEditPending() const { return m_debouncer.isPending(); }
    // The line whose value is being typed (its edit pending), else -1: a redraw keeps its text.
    int typingIndex() const { return m_pendingIndex; }

    void setLimits(std::vector<GraphLimit> limits) { m_limits = std::move(limits); }
    void setNewValueText(const QString &text);
    void setNewType(LimitType type) { m_newType = type; }
    void setNewColor(quint32 color) { m_newColor = color; }

    // Appends the new row's line; an empty value sets "Required", a value that is not a number
    // does nothing. True when a line was added (the row has been reset).
    bool addLimit();
    void removeLimit(int index);
    // "value" (the typed text, debounced), "type" (a LimitType), "color" (an ARGB colour).
    void updateLimit(int index, const QString &field, const QVariant &value);
    // The list without every line of the edited line's id, the edited line appended.
    void saveEditedLimit(const GraphLimit &edited);
    void flushPendingEdit() { m_debouncer.flush(); }

private:
    void handUp(std::vector<GraphLimit> limits);

    std::vector<GraphLimit> m_limits;
    LimitsChanged m_onChanged;
    quint32 m_resetColor;
    bool m_ignoreEmptyValueEdits;
    QString m_newValueText;
    LimitType m_newType = LimitType::LessThan;
    quint32 m_newColor = 0xFF448AFFu;
    QString m_error;
    Debouncer m_debouncer;
    int m_pendingIndex = -1;
};

// The limit editor of wide windows: one wrapping row of cards, one per line (value, type,
// colour, remove), then the card of a new line. A line's colour is edited in a "Select a
// color" dialog and applied on "Save", which moves the line last. The host rebuilds it with
// the new list through setLimits(). UI thread.
class GraphLimitEditor final : public QWidget, public KitControl {
    Q_OBJECT
public:
    GraphLimitEditor(std::vector<GraphLimit> limits, LimitsChanged onChanged, QWidget *parent = nullptr,
                     std::unique_ptr<DebounceTimer> timer = {});
    ~GraphLimitEditor() override;

    GraphLimitEditorState &state() { return m_state; }
    const std::optional<GraphLimit> &limitBeingEdited() const { return m_limitBeingEdited; }
    int lineCount() const { return int(m_lines.size()); }
    QLineEdit *lineValueField(int index) const;
    ZavorizDropdownButton *lineTypeDropdown(int index) const;
    KitButton *lineColorButton(int index) const;
    KitButton *lineRemoveButton(int index) const;
    KitTextField *newValueField() const { return m_newValue; }
    ZavorizDropdownButton *newTypeDropdown() const { return m_newType; }
    KitButton *newColorButton() const { return m_newColor; }
    KitButton *addButton() const { return m_add; }

    void setLimits(std::vector<GraphLimit> limits);
    // The colour dialog of a line: each pick makes a pending edit; "Save" applies it.
    void openLineColorDialog(int index);
    void openNewColorDialog();
    // What the line dialog's picker and buttons do.
    void pickLineColor(int index, const QColor &color);
    void saveLimitBeingEdited();
    void discardLimitBeingEdited() { m_limitBeingEdited.reset(); }
    void refreshKitStyle() override;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    struct Line {
        QWidget *card = nullptr;
        KitTextField *value = nullptr;
        ZavorizDropdownButton *type = nullptr;
        KitButton *color = nullptr;
        KitButton *remove = nullptr;
    };

    void render();
    void buildNewLineCard();
    void addFromRow();
    void refreshNewRow();

    GraphLimitEditorState m_state;
    std::optional<GraphLimit> m_limitBeingEdited;
    FlowLayout *m_flow = nullptr;
    std::vector<Line> m_lines;
    QWidget *m_newCard = nullptr;
    KitTextField *m_newValue = nullptr;
    ZavorizDropdownButton *m_newType = nullptr;
    KitButton *m_newColor = nullptr;
    KitButton *m_add = nullptr;
};

// The colour the "Color" button of a limit line is drawn in, with a readable label on it.
void paintColorButton(KitButton *button, quint32 argb);

// The items of a limit type dropdown: moreThan, lessThan, shown by name.
QList<QVariant> limitTypeItems();
QString limitTypeLabel(const QVariant &item);

}  // namespace zavoriz

namespace zavoriz {

// The limit editor of mobile-size windows: a form row "Extra visualizations (n)" that opens a
// sheet with the new-line section and the existing lines; a line's edit sheet edits its value
// (debounced), type and colour in place. Open sheets follow the editor's state. UI thread.
class GraphLimitEditorMobile final : public QWidget, public KitControl {
    Q_OBJECT
public:
    GraphLimitEditorMobile(std::vector<GraphLimit> limits, LimitsChanged onChanged, QWidget *parent = nullptr,
                           std::unique_ptr<DebounceTimer> timer = {});
    ~GraphLimitEditorMobile() override;

    GraphLimitEditorState &state() { return m_state; }
    QString rowTitle() const;
    // The open sheet's body (the list sheet or a line's edit sheet), else nullptr.
    QWidget *sheet() const { return m_sheet; }
    int editedIndex() const { return m_editedIndex; }

    void setLimits(std::vector<GraphLimit> limits);
    void showBottomSheet();
    void showEditLimitBottomSheet(int index);
    void refreshKitStyle() override { update(); }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void renderRow();
    void renderSheet();

    GraphLimitEditorState m_state;
    QLabel *m_title = nullptr;
    QPointer<QWidget> m_sheet;
    int m_editedIndex = -1;   // the line of the open edit sheet
    QPointer<ZavorizDropdownButton> m_editType; // its controls, updated in place
    QPointer<KitButton> m_editColor;
};

}  // namespace zavoriz
