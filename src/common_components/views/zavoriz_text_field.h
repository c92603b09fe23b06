#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVariantAnimation;
class QValidator;

namespace zavoriz {

class ZavorizIconButton;

using TextCallback = std::function<void(const QString &)>;

struct ZavorizTextFieldOptions {
    QString label;
    QString hint;
    QString error;                 // shown under the field; the border turns to the error colour
    QString text;                  // initial text
    bool enabled = true;
    bool autofocus = false;
    bool obscureText = false;      // dense field: password entry, one line
    bool numberKeyboard = false;   // dense field
    std::optional<int> width;      // dense field: boxed to width x height
    std::optional<int> height;
    TextCallback onChanged;
    TextCallback onSubmitted;
    // Multi-line entry (standard and dense fields): the field grows with its lines from
    // minLines up to maxLines (without a maximum it keeps growing), then scrolls. It is used
    // when `multiline` is set or either bound is above one; obscured text is always one line.
    // Enter starts a new line; Ctrl+Enter submits.
    bool multiline = false;
    std::optional<int> maxLines;
    std::optional<int> minLines;
    // Multi-line entry: the border also takes the height its parent gives beyond its lines (a
    // text box of a fixed height), with the error text still below it.
    bool fillsHeight = false;
};

// The kit's outlined text input: a rounded border with the label in its top edge, the hint as
// placeholder, the error text below. The caller reads and sets the text through lineEdit()
// (the field owns no other state). Sizes follow the window: ZavorizTextField and
// ZavorizDateTextField the mobile-size rule (850), ZavorizDenseTextField its own narrow rule
// (600). Clicking outside any field clears the keyboard focus. UI thread.
class KitTextField : public QWidget, public KitControl {
    Q_OBJECT
public:
    enum class Variant { Standard, Dense, Date };

    KitTextField(Variant variant, ZavorizTextFieldOptions options, QWidget *parent = nullptr);

    // The one-line editor; nullptr for a multi-line field (see textEdit()).
    QLineEdit *lineEdit() const { return m_edit; }
    // The multi-line editor; nullptr for a one-line field.
    QPlainTextEdit *textEdit() const { return m_multi; }
    // Whichever editor the field holds.
    QWidget *editor() const;
    bool isMultiline() const { return m_multi != nullptr; }
    int visibleLines() const { return m_lines; }   // lines the box is sized for
    QString text() const;
    void setText(const QString &text);
    QString errorText() const { return m_options.error; }
    void setErrorText(const QString &error);
    QString label() const { return m_options.label; }
    bool isCompact() const { return m_compact; }   // mobile (or narrow) sizes in use
    int fieldHeight() const;                         // height of the bordered box

    // Replaces the input filter (takes ownership).
    void setValidator(QValidator *validator);

    void refreshKitStyle() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int boxedErrorHeight() const; // the message under a boxed field, wrapped to its width
    struct Sizes {
        int textSize;
        int labelSize;
        int verticalPadding;
        std::optional<int> fixedHeight;
    };
    Sizes sizes() const;
    int wrappedLineCount() const;
    void updateMultilineHeight();

    class Frame;
    Variant m_variant;
    ZavorizTextFieldOptions m_options;
    Frame *m_frame = nullptr;
    QLineEdit *m_edit = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    int m_lines = 1;
    QLabel *m_error = nullptr;
    bool m_compact = false;
};

class ZavorizTextField final : public KitTextField {
    Q_OBJECT
public:
    explicit ZavorizTextField(ZavorizTextFieldOptions options, QWidget *parent = nullptr)
        : KitTextField(Variant::Standard, std::move(options), parent) {}
};

class ZavorizDenseTextField final : public KitTextField {
    Q_OBJECT
public:
    explicit ZavorizDenseTextField(ZavorizTextFieldOptions options, QWidget *parent = nullptr)
        : KitTextField(Variant::Dense, std::move(options), parent) {}
};

// A date typed in the user's date pattern (its date part); the hint is that pattern in lower
// case. Only digits, "/", "-", "." and blanks, at most 20 characters. Reading the date is the
// caller's task.
class ZavorizDateTextField final : public KitTextField {
    Q_OBJECT
public:
    ZavorizDateTextField(const QString &userDatePattern, const QString &label, TextCallback onChanged = {},
                         TextCallback onSubmitted = {}, QWidget *parent = nullptr);
};

// A value shown as text that turns into a field when clicked; Save (or Enter) stores it and
// calls onSave with the text after the current event, if the control still exists.
class ZavorizSaveableTextField final : public QWidget, public KitControl {
    Q_OBJECT
public:
    ZavorizSaveableTextField(const QString &initialValue, TextCallback onSave, const QString &label,
                             const QString &hint = {}, std::optional<int> width = {}, QWidget *parent = nullptr);

    bool isEditing() const { return m_editing; }
    QString value() const { return m_value; }
    QString shownValue() const;   // value, else the hint, else the label
    KitTextField *field() const { return m_field; }
    // The edit button shown while the pointer is over the box, else nullptr.
    QWidget *editButton() const;
    // Where the display mode draws its edit icon: after the value, before the edit button.
    QRect editIconRect() const;

    void startEditing();
    void save();
    void refreshKitStyle() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void render();

    QString m_value;
    TextCallback m_onSave;
    QString m_label;
    QString m_hint;
    std::optional<int> m_width;
    bool m_editing = false;
    bool m_hovered = false;
    KitTextField *m_field = nullptr;
    ZavorizIconButton *m_saveButton = nullptr;
    ZavorizIconButton *m_editButton = nullptr;
};

enum class ZavorizTextFieldType { Text, Number };

// A dense field that shows a Save button while its text differs from the stored value.
class ZavorizTextFieldWithSave final : public QWidget {
    Q_OBJECT
public:
    ZavorizTextFieldWithSave(const QString &initialValue, TextCallback onSave, const QString &label, const QString &hint,
                             ZavorizTextFieldType type, QWidget *parent = nullptr);

    bool isChanged() const { return m_changed; }
    KitTextField *field() const { return m_field; }
    ZavorizIconButton *saveButton() const { return m_saveButton; }
    QWidget *saveArea() const { return m_saveArea; }     // the gap and the button; its width animates
    int saveAreaTargetWidth() const;                     // the width it settles at

    // The caller's new stored value: replaces the text and clears the changed state.
    void setInitialValue(const QString &value);
    void save();
    // Whether a changed text is saved also when the keyboard focus leaves the field for another
    // control of the window (a click elsewhere, Tab), not only by the button or Enter. Off by
    // default.
    void setSavesWhenLeft(bool saves) { m_savesWhenLeft = saves; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onTextChanged(const QString &text);
    void showSaveArea(bool shown);
    void placeSaveButton(); // at 8 pixels in, at its current size

    QString m_initialValue;
    TextCallback m_onSave;
    ZavorizTextFieldType m_type;
    bool m_changed = false;
    bool m_savesWhenLeft = false;
    KitTextField *m_field = nullptr;
    ZavorizIconButton *m_saveButton = nullptr;
    QWidget *m_saveArea = nullptr;
    QVariantAnimation *m_saveAnimation = nullptr;
};

}  // namespace zavoriz
