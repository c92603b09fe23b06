/*
 * Builds the form for the name and colour of a kind of tag and hands both to an AbstractTagEditor,
 * which does the storing. The picker's signal keeps m_selectedColor current, and both Enter in the
 * name field and the main button lead to save(). The editor answers through signals: errors go to
 * the name field, and the saving state enables or disables the button. After a successful save the
 * host hears onSaved first and onClose second.
 */
#include "tags/views/create_abstract_tag_dialog.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_text_field.h"
#include "tags/abstract_tag_editor.h"
#include "tags/views/color_picker_panel.h"
#include "utils/when_done.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zavoriz {
namespace {

QLabel *editorLabel(const QString &text, TextStyle style, QWidget *parent)
{
    auto *label = new KitThemed<QLabel>(
        [](QLabel *l) { l->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(currentTheme().onSurface))); }, text,
        parent);
    label->setFont(textFont(style));
    return label;
}

// On a desktop window the picker scrolls up and down in its box, never sideways: the box asks
// for the picker's whole width beside its vertical bar. On a phone-size window the box keeps to
// the window's width and the picker scrolls sideways in it.
class PickerScrollArea final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    // In a desktop-size window the width is computed from the content: a picker that needs 500
    // beside a bar of 14, with no frame, asks for 514. Without a widget, or in a phone-size
    // window, the plain scroll area hint stands.
    QSize minimumSizeHint() const override
    {
        QSize hint = QScrollArea::minimumSizeHint();
        if (widget() && !isMobileSize(this))
            hint.setWidth(widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() +
                          2 * frameWidth());
        return hint;
    }
};

} // namespace

// The editor is made first and as a child of the view, because the title, the initial values and
// the button text below are read from it.
AddTagView::AddTagView(ZavorizDatabase &database, std::function<void()> onClose, std::optional<AbstractTag> abstractTag,
                       std::function<void()> onSaved, AbstractTagEditorRules rules, QWidget *parent)
    : QWidget(parent), m_editor(new AbstractTagEditor(database, std::move(abstractTag), this, std::move(rules))),
      m_onClose(std::move(onClose)), m_onSaved(std::move(onSaved))
{
    // Set before the picker exists, since the picker starts from it. The picker reports changes
    // only, so a save with an untouched picker uses this value.
    m_selectedColor = m_editor->initialColor();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(editorLabel(title(), TextStyle::MediumTitle, this));

    ZavorizTextFieldOptions name;
    name.label = QStringLiteral("Tag Name");
    name.hint = QStringLiteral("Enter a unique name for the tag");
    name.text = m_editor->initialName();
    name.autofocus = true;
    name.onSubmitted = [this](const QString &) { save(); };
    m_name = new ZavorizTextField(name, this);
    layout->addWidget(m_name);
    // m_note stays null for other kinds, which foreignNote() passes on to its callers.
    if (m_editor->isForeignKind()) {
        m_note = editorLabel(QStringLiteral("Can't edit the tag type code for tags from other integrations"),
                             TextStyle::SmallBody, this);
        layout->addWidget(m_note);
    }
    layout->addWidget(editorLabel(QStringLiteral("Tag Color"), TextStyle::MediumLabel, this));
    auto *scroll = new PickerScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Made without a parent because setWidget hands it to the scroll area, which then owns it.
    m_picker = new ColorPickerPanel(m_selectedColor);
    scroll->setWidget(m_picker);
    scroll->setMinimumHeight(260);
    // The only stretch in this column, so spare height goes to the picker while the other rows
    // keep their own.
    layout->addWidget(scroll, 1);
    connect(m_picker, &ColorPickerPanel::colorChanged, this, [this](const QColor &color) { m_selectedColor = color; });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Leaves without saving: neither the editor nor onSaved is called. An empty onClose is
    // allowed.
    buttons->addWidget(new ZavorizTextButton(QStringLiteral("Cancel"), [this] {
        if (m_onClose)
            m_onClose();
    }, this));
    m_save = new ZavorizButton(m_editor->isEditing() ? QStringLiteral("Update") : QStringLiteral("Create"),
                               [this] { save(); }, this);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    // The editor's error is optional; no error reaches the field as an empty string.
    connect(m_editor, &AbstractTagEditor::errorChanged, this,
            [this] { m_name->setErrorText(m_editor->error().value_or(QString())); });
    connect(m_editor, &AbstractTagEditor::savingChanged, this, [this] { m_save->setEnabledFlag(!m_editor->isSaving()); });
}

QString AddTagView::title() const
{
    return m_editor->isEditing() ? QStringLiteral("Edit Tag") : QStringLiteral("Add Tag");
}

// Takes the name as typed at the time of the call and the last colour picked. The caller gets the
// editor's own future, so it sees the same result that the handler below acts on. When the result
// is false no callback runs, so the host is not told to close the form and the input stays for
// another try.
QFuture<bool> AddTagView::save()
{
    QFuture<bool> saved = m_editor->save(m_name->text(), m_selectedColor);
    whenDone(saved, this, [this](bool stored) {
        if (!stored)
            return;
        // The callbacks may delete this view; copy them first.
        const auto onSaved = m_onSaved;
        const auto onClose = m_onClose;
        if (onSaved)
            onSaved();
        if (onClose)
            onClose();
    });
    return saved;
}

} // namespace zavoriz

#include "moc_create_abstract_tag_dialog.cpp"
