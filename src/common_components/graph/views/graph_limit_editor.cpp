/*
 * Edits the limit lines of a graph in two widgets: one shows a card for each line, the other a
 * form row that opens bottom sheets. Both rest on a state object that holds the list, the
 * unfinished new line and a debounced value edit. An edit does not change the stored list; a
 * changed copy goes to the owner's callback, and the widgets redraw when setLimits() brings a list
 * back. Adding, removing, and changing a type or colour first flush a waiting value edit, so that
 * it is handed up before the next change.
 */
#include "common_components/graph/views/graph_limit_editor.h"

#include "common_components/theme/color_rules.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/graph/graph_limit_edits.h"
#include "common_components/material_icons.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_color_dialog.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_text_field.h"
#include "utils/when_done.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace zavoriz {

namespace {

// A line's card: a rounded frame around its controls.
class LimitCard final : public QWidget {
public:
    // Callers cast layout() back to QHBoxLayout to add their controls, so the layout type set here
    // must stay. Bottom alignment lines up controls of different heights.
    explicit LimitCard(QWidget *parent) : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 6, 8, 6);
        layout->setSpacing(6);
        layout->setAlignment(Qt::AlignBottom);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withOpacity(t.onSurface, 0.15), 1));
        p.setBrush(withOpacity(t.onSurface, 0.03));
        // A 1 px pen is centred on its path, so the inset of 0.5 puts the stroke on whole pixels
        // inside the widget: at a width of 100 the frame runs from 0.5 to 99.5.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

// The enum travels through the dropdown as an int in a QVariant and is cast back before onChanged
// sees it.
ZavorizDropdownButton *typeDropdown(LimitType type, std::function<void(LimitType)> onChanged, QWidget *parent)
{
    return new ZavorizDropdownButton({limitTypeItems(), QVariant(int(type)),
                                      [onChanged = std::move(onChanged)](const QVariant &v) { onChanged(LimitType(v.toInt())); },
                                      limitTypeLabel, QStringLiteral("Type"), QString(), 120, true},
                                     parent);
}

}  // namespace

QList<QVariant> limitTypeItems()
{
    return {QVariant(int(LimitType::MoreThan)), QVariant(int(LimitType::LessThan))};
}

QString limitTypeLabel(const QVariant &item)
{
    return enumName(LimitType(item.toInt()));
}

void paintColorButton(KitButton *button, quint32 argb)
{
    const QColor color = QColor::fromRgba(argb);
    button->setBackgroundColor(color);
    // Black or white, whichever reads better on the colour as it shows over the theme's surface
    // (a random bright green takes black).
    const QColor surface = currentTheme().surface;
    const double a = color.alphaF();
    // Blends each channel by alpha. Black at alpha 0.5 over a white surface gives 0 * 0.5 + 1 *
    // 0.5 = 0.5, a middle grey, and the text colour is chosen for that grey rather than for black.
    const QColor shown = QColor::fromRgbF(float(color.redF() * a + surface.redF() * (1 - a)),
                                          float(color.greenF() * a + surface.greenF() * (1 - a)),
                                          float(color.blueF() * a + surface.blueF() * (1 - a)));
    const QColor text = textColorOn(shown);
    button->setCustomLabelColor(text);
    button->setCustomIconColor(text);
}

// resetColor is what the new line's colour returns to after an addition. With
// ignoreEmptyValueEdits set, an emptied value field leaves its line unchanged.
GraphLimitEditorState::GraphLimitEditorState(std::vector<GraphLimit> limits, LimitsChanged onChanged, quint32 resetColor,
                                             bool ignoreEmptyValueEdits, std::unique_ptr<DebounceTimer> timer)
    : m_limits(std::move(limits)), m_onChanged(std::move(onChanged)), m_resetColor(resetColor),
      m_ignoreEmptyValueEdits(ignoreEmptyValueEdits), m_debouncer(500, std::move(timer))
{
}

// Any edit of the text withdraws the error of the last attempt to add.
void GraphLimitEditorState::setNewValueText(const QString &text)
{
    m_newValueText = text;
    m_error.clear();
}

// Returns true only when a new list was handed up. Text that is empty or does not parse leaves
// both the list and the typed row as they are.
bool GraphLimitEditorState::addLimit()
{
    // Flushed before m_limits is read below: the owner may answer the flushed edit with
    // setLimits(), and the new line must be added to that list.
    m_debouncer.flush();
    if (m_newValueText.isEmpty()) {
        m_error = QStringLiteral("Required");
        return false;
    }
    const std::optional<double> value = parseLimitValue(m_newValueText);
    if (!value)
        return false;
    const std::vector<GraphLimit> next = withLimitAdded(m_limits, *value, m_newColor, m_newType);
    // The row is reset before handUp(), because the owner's callback may redraw the editor at once
    // and the redraw has to show the reset row.
    m_newValueText.clear();
    m_newType = LimitType::LessThan;
    m_newColor = m_resetColor;
    m_error.clear();
    handUp(next);
    return true;
}

void GraphLimitEditorState::removeLimit(int index)
{
    // A typed value still waiting is handed up first, so the removal does not overtake it.
    m_debouncer.flush();
    handUp(withLimitRemoved(m_limits, index));
}

// Takes "value", "type" or "color" as the field; other names change nothing. Values are debounced
// because they arrive with the typing, while type and colour are handed up at once.
void GraphLimitEditorState::updateLimit(int index, const QString &field, const QVariant &value)
{
    if (field == QLatin1String("value")) {
        const int previous = m_pendingIndex;
        // Set first: applying the other line's edit redraws, and this line's text is kept.
        m_pendingIndex = index;
        if (m_debouncer.isPending() && previous != index)
            m_debouncer.flush();
        const QString text = value.toString();
        // Set again, since the flush can run the owner's callback, which may come back into this
        // object.
        m_pendingIndex = index;
        m_debouncer.run([this, index, text] {
            if (m_pendingIndex == index)
                m_pendingIndex = -1;
            if (m_ignoreEmptyValueEdits && text.isEmpty())
                return;
            // The list may have become shorter while the edit waited, so the index is checked now
            // and not when the edit was scheduled.
            const std::optional<double> parsed = parseLimitValue(text);
            if (!parsed || index < 0 || index >= int(m_limits.size()))
                return;
            // Starts from the line as it is now, which keeps a type or colour that changed during
            // the wait.
            GraphLimit limit = m_limits[size_t(index)];
            limit.value = *parsed;
            handUp(withLimitReplaced(m_limits, index, limit));
        });
        return;
    }
    m_debouncer.flush();
    // Checked after the flush, which may have led to a different list.
    if (index < 0 || index >= int(m_limits.size()))
        return;
    GraphLimit limit = m_limits[size_t(index)];
    if (field == QLatin1String("type"))
        limit.type = LimitType(value.toInt());
    else if (field == QLatin1String("color"))
        limit.color = value.toUInt();
    else
        return;
    handUp(withLimitReplaced(m_limits, index, limit));
}

void GraphLimitEditorState::saveEditedLimit(const GraphLimit &edited)
{
    m_debouncer.flush();
    handUp(withEditedLimitLast(m_limits, edited));
}

// m_limits is left alone; the owner decides what to do with the list and returns it through
// setLimits(). Without a callback the edit has no effect.
void GraphLimitEditorState::handUp(std::vector<GraphLimit> limits)
{
    if (m_onChanged)
        m_onChanged(limits);
}

GraphLimitEditor::GraphLimitEditor(std::vector<GraphLimit> limits, LimitsChanged onChanged, QWidget *parent,
                                   std::unique_ptr<DebounceTimer> timer)
    : QWidget(parent), m_state(std::move(limits), std::move(onChanged), limitBlack, false, std::move(timer))
{
    m_flow = new FlowLayout(this, 8, 8, true);
    // Must come before render(), which ends in refreshNewRow() and uses the controls created here.
    buildNewLineCard();
    // In the flow from the start: render() only re-places it when the number of lines changes,
    // and an editor without lines must still make room for it.
    m_flow->addWidget(m_newCard);
    render();
}

GraphLimitEditor::~GraphLimitEditor() = default;

// The index must belong to a line drawn by the last render(); the same holds for the three getters
// below.
QLineEdit *GraphLimitEditor::lineValueField(int index) const
{
    return m_lines.at(size_t(index)).value->lineEdit();
}

ZavorizDropdownButton *GraphLimitEditor::lineTypeDropdown(int index) const
{
    return m_lines.at(size_t(index)).type;
}

KitButton *GraphLimitEditor::lineColorButton(int index) const
{
    return m_lines.at(size_t(index)).color;
}

KitButton *GraphLimitEditor::lineRemoveButton(int index) const
{
    return m_lines.at(size_t(index)).remove;
}

// The way back for edits: the owner passes the list it has accepted, and the cards are redrawn
// from it.
void GraphLimitEditor::setLimits(std::vector<GraphLimit> limits)
{
    m_state.setLimits(std::move(limits));
    render();
}

// A picked colour is only kept in m_limitBeingEdited while the dialog is open. Saving hands it up
// through saveLimitBeingEdited(), and any other way of closing drops it.
void GraphLimitEditor::openLineColorDialog(int index)
{
    if (index < 0 || index >= int(m_state.limits().size()))
        return;
    // Hands up a typed value before the line is copied, so that the copy can include it.
    m_state.flushPendingEdit();
    // A copy, because the list can be replaced while the dialog is open and a reference into it
    // would dangle.
    const GraphLimit opened = m_state.limits()[size_t(index)];
    // Drops a pick left from before. Saving the dialog without picking a colour then finds nothing
    // to save.
    m_limitBeingEdited.reset();
    QPointer<GraphLimitEditor> self(this);
    whenDone(showZavorizColorDialog(this, QColor::fromRgba(opened.color),
                                    [self, opened](const QColor &color) {
                                        // The colour callback belongs to the dialog and may be
                                        // called after the editor is gone.
                                        if (!self)
                                            return;
                                        GraphLimit edited = opened;
                                        edited.color = color.rgba();
                                        self->m_limitBeingEdited = edited;
                                    }),
             this, [this](bool saved) {
                 if (saved)
                     saveLimitBeingEdited();
                 else
                     discardLimitBeingEdited();
             });
}

// Unlike the colour of an existing line, a pick takes effect at once and needs no save: it only
// changes the unfinished new line and not the list.
void GraphLimitEditor::openNewColorDialog()
{
    QPointer<GraphLimitEditor> self(this);
    showZavorizColorDialog(this, QColor::fromRgba(m_state.newColor()), [self](const QColor &color) {
        if (!self)
            return;
        self->m_state.setNewColor(color.rgba());
        self->refreshNewRow();
    });
}

// Prepares the same pending edit as the dialog's colour callback. The owner hears nothing of it
// until saveLimitBeingEdited() runs.
void GraphLimitEditor::pickLineColor(int index, const QColor &color)
{
    if (index < 0 || index >= int(m_state.limits().size()))
        return;
    GraphLimit edited = m_state.limits()[size_t(index)];
    edited.color = color.rgba();
    m_limitBeingEdited = edited;
}

void GraphLimitEditor::saveLimitBeingEdited()
{
    if (!m_limitBeingEdited)
        return;
    // Copied and cleared before the save, since the owner's callback may redraw the editor or
    // begin another edit; a second save then finds nothing pending.
    const GraphLimit edited = *m_limitBeingEdited;
    m_limitBeingEdited.reset();
    m_state.saveEditedLimit(edited);
}

void GraphLimitEditor::refreshKitStyle()
{
    update();
}

void GraphLimitEditor::hideEvent(QHideEvent *event)
{
    // A value typed just before the editor is hidden is handed up now instead of waiting for the
    // timer.
    m_state.flushPendingEdit();
    QWidget::hideEvent(event);
}

// Redraws from the state. The cards are rebuilt only when the number of lines changes; otherwise
// just their contents are refreshed.
void GraphLimitEditor::render()
{
    const std::vector<GraphLimit> &limits = m_state.limits();
    // Same number of lines: refill in place, so a field being typed into keeps its focus.
    if (m_lines.size() != limits.size()) {
        for (Line &line : m_lines) {
            // Hidden at once, because deleteLater() leaves the card in place until control returns
            // to the event loop.
            line.card->hide();
            line.card->deleteLater();   // its remove button may be the sender
        }
        m_lines.clear();
        // Taken out here and added again after the loop, which keeps this card behind all lines.
        // It is not rebuilt, so a half-typed new value survives.
        m_flow->removeWidget(m_newCard);
        for (size_t i = 0; i < limits.size(); ++i) {
            // The callbacks below keep this index. That holds because a change in the number of
            // lines replaces all cards along with their callbacks.
            const int index = int(i);
            Line line;
            line.card = new LimitCard(this);
            auto *row = static_cast<QHBoxLayout *>(line.card->layout());
            ZavorizTextFieldOptions field;
            field.label = QStringLiteral("Value");
            field.numberKeyboard = true;
            field.width = 100;
            field.onChanged = [this, index](const QString &text) { m_state.updateLimit(index, QStringLiteral("value"), text); };
            line.value = new ZavorizDenseTextField(field, line.card);
            line.value->setMaximumWidth(100);
            row->addWidget(line.value);
            line.type = typeDropdown(limits[i].type,
                                     [this, index](LimitType type) { m_state.updateLimit(index, QStringLiteral("type"), int(type)); },
                                     line.card);
            row->addWidget(line.type);
            line.color = new ZavorizButton(QStringLiteral("Color"), [this, index] { openLineColorDialog(index); }, line.card);
            line.color->setGlyph(materialIcon(u"palette"));
            row->addWidget(line.color);
            auto *remove = new ZavorizIconButton(materialIcon(u"delete_outline"), [this, index] { m_state.removeLimit(index); }, 18, line.card);
            remove->setTooltipText(QStringLiteral("Remove visualization"));
            line.remove = remove;
            row->addWidget(remove);
            m_flow->addWidget(line.card);
            m_lines.push_back(line);
        }
        m_flow->addWidget(m_newCard);
    }
    for (size_t i = 0; i < limits.size(); ++i) {
        Line &line = m_lines[i];
        QLineEdit *edit = line.value->lineEdit();
        const QString text = limitValueText(limits[i].value);
        // The line being typed into keeps its text: with 5 stored and 50 typed but still waiting,
        // a redraw must not put 5 back. Equal text is skipped too, as setting it would move the
        // cursor.
        if (edit->text() != text && m_state.typingIndex() != int(i)) {
            // Without the block, text written by the redraw could come back through onChanged as
            // if the user had typed it.
            const QSignalBlocker block(edit);
            edit->setText(text);
        }
        line.type->setValue(QVariant(int(limits[i].type)));
        paintColorButton(line.color, limits[i].color);
        line.card->show();
    }
    refreshNewRow();
    // More or fewer cards can change the height the flow needs, so the parent layout is asked to
    // measure again.
    updateGeometry();
}

// These controls write to the state's unfinished line; the list is not involved until the add
// button calls addFromRow().
void GraphLimitEditor::buildNewLineCard()
{
    m_newCard = new LimitCard(this);
    auto *row = static_cast<QHBoxLayout *>(m_newCard->layout());
    ZavorizTextFieldOptions field;
    field.label = QStringLiteral("Value");
    field.numberKeyboard = true;
    field.width = 80;
    field.height = 32;
    field.onChanged = [this](const QString &text) {
        // Read before setNewValueText(), which clears the error. Asked afterwards, the answer
        // would be no and the field would keep showing the old error.
        const bool hadError = !m_state.errorText().isEmpty();
        m_state.setNewValueText(text);
        if (hadError)
            m_newValue->setErrorText(QString());
    };
    m_newValue = new ZavorizDenseTextField(field, m_newCard);
    m_newValue->setMaximumWidth(80);
    row->addWidget(m_newValue);
    m_newType = typeDropdown(m_state.newType(), [this](LimitType type) { m_state.setNewType(type); }, m_newCard);
    row->addWidget(m_newType);
    m_newColor = new ZavorizButton(QStringLiteral("Color"), [this] { openNewColorDialog(); }, m_newCard);
    row->addWidget(m_newColor);
    auto *add = new ZavorizIconButton(materialIcon(u"add"), [this] { addFromRow(); }, 18, m_newCard);
    add->setTooltipText(QStringLiteral("Add Visualization"));
    m_add = add;
    row->addWidget(add);
}

void GraphLimitEditor::addFromRow()
{
    // addLimit() runs the owner's callback, which may delete this editor; no member may be touched
    // after it unless self is still set.
    QPointer<GraphLimitEditor> self(this);
    const bool added = m_state.addLimit();
    if (!self)
        return;
    // After a refused attempt the text stays in the field, so the user can correct it.
    if (added) {
        const QSignalBlocker block(m_newValue->lineEdit());
        m_newValue->lineEdit()->clear();
    }
    refreshNewRow();
}

// Shows the state's error, type and colour but not its text; the value field is cleared by
// addFromRow().
void GraphLimitEditor::refreshNewRow()
{
    if (m_newValue->errorText() != m_state.errorText())
        m_newValue->setErrorText(m_state.errorText());
    m_newType->setValue(QVariant(int(m_state.newType())));
    paintColorButton(m_newColor, m_state.newColor());
}

namespace {

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(textFont(TextStyle::SmallLabel));
    return label;
}

// A 24 px swatch of a line's colour.
class Swatch final : public QWidget {
public:
    Swatch(quint32 color, QWidget *parent) : QWidget(parent), m_color(QColor::fromRgba(color)) { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by 1 px on each side, a 22 px box in the 24 px widget, which leaves room for the
        // border.
        paintRoundedBox(p, QRectF(rect()).adjusted(1, 1, -1, -1), 5, m_color, withOpacity(currentTheme().onSurface, 0.2), 1);
    }

private:
    QColor m_color;
};

}  // namespace

GraphLimitEditorMobile::GraphLimitEditorMobile(std::vector<GraphLimit> limits, LimitsChanged onChanged, QWidget *parent,
                                               std::unique_ptr<DebounceTimer> timer)
    : QWidget(parent), m_state(std::move(limits), std::move(onChanged), limitBlueAccent, true, std::move(timer))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Kept as a member, so that renderRow() can update the count in the title without rebuilding
    // the row.
    m_title = new QLabel(this);
    auto *icon = new QLabel(this);
    icon->setFont(iconFont(18));
    icon->setText(QString(materialIcon(u"tune")));
    auto *row = new IosFormRow(QString(), m_title, icon, nullptr, [this] { showBottomSheet(); }, this);
    row->setMinimumHeight(44);
    row->setMaximumHeight(44);
    layout->addWidget(row);
    renderRow();
}

// The controls of an open sheet call back into this object, so the sheet is closed with it.
// m_sheet is only the body, and the dialog is found by climbing its parents.
GraphLimitEditorMobile::~GraphLimitEditorMobile()
{
    if (m_sheet) {
        for (QWidget *w = m_sheet; w; w = w->parentWidget()) {
            if (auto *dialog = qobject_cast<ZavorizDialog *>(w)) {
                dialog->dismiss();
                break;
            }
        }
    }
}

QString GraphLimitEditorMobile::rowTitle() const
{
    return QStringLiteral("Extra visualizations (%1)").arg(m_state.limits().size());
}

// Both places that show the list follow it: the count in the row and, if one is open, the sheet.
void GraphLimitEditorMobile::setLimits(std::vector<GraphLimit> limits)
{
    m_state.setLimits(std::move(limits));
    renderRow();
    renderSheet();
}

void GraphLimitEditorMobile::hideEvent(QHideEvent *event)
{
    m_state.flushPendingEdit();
    QWidget::hideEvent(event);
}

void GraphLimitEditorMobile::renderRow()
{
    m_title->setText(rowTitle());
}

void GraphLimitEditorMobile::showBottomSheet()
{
    auto *body = new QWidget;
    body->setMinimumWidth(280);
    // renderSheet() casts the body's layout to QVBoxLayout, so it has to be installed before the
    // first call.
    new QVBoxLayout(body);
    m_sheet = body;
    // -1 selects the sheet with the add form and the list; an index from 0 up selects the form for
    // that line. It must be set before renderSheet(), which reads it.
    m_editedIndex = -1;
    ZavorizDialogOptions options;
    options.title = QStringLiteral("Extra Visualizations");
    options.useBottomSheet = true;
    options.draggableSheet = ZavorizSheetHeights{};
    options.closeButton = true;
    renderSheet();
    ZavorizDialog::show(body, this, options);
}

// The index is checked here because the call can come from a timer, after the list has changed.
void GraphLimitEditorMobile::showEditLimitBottomSheet(int index)
{
    if (index < 0 || index >= int(m_state.limits().size()))
        return;
    auto *body = new QWidget;
    body->setMinimumWidth(280);
    new QVBoxLayout(body);
    m_sheet = body;
    m_editedIndex = index;
    ZavorizDialogOptions options;
    options.title = QStringLiteral("Edit Visualization");
    options.useBottomSheet = true;
    options.draggableSheet = ZavorizSheetHeights{0.6, 0.4, 0.95};
    options.closeButton = true;
    renderSheet();
    ZavorizDialog::show(body, this, options);
}

// Fills the open sheet in one of three ways: it refreshes an edit form, builds one, or builds the
// add form with the list below. A refresh requires the type dropdown to be a child of the current
// body, so controls from an earlier sheet are not mistaken for this one's.
void GraphLimitEditorMobile::renderSheet()
{
    if (!m_sheet)
        return;
    const std::vector<GraphLimit> &limits = m_state.limits();
    // An open edit sheet follows its line in place: the value field being typed into keeps its
    // text and the keyboard focus when the line's debounced value comes back.
    if (m_editedIndex >= 0 && m_editedIndex < int(limits.size()) && m_editType && m_editColor &&
        m_editType->parentWidget() == m_sheet) {
        const GraphLimit &limit = limits[size_t(m_editedIndex)];
        m_editType->setValue(QVariant(int(limit.type)));
        paintColorButton(m_editColor, limit.color);
        return;
    }
    auto *layout = static_cast<QVBoxLayout *>(m_sheet->layout());
    // The code below adds a full set of controls on each pass, so the earlier set has to leave the
    // layout first.
    clearLayoutLater(layout);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(8);
    QPointer<GraphLimitEditorMobile> self(this);

    if (m_editedIndex >= 0) {
        // The edited line may have gone from the list since the sheet was opened; the sheet then
        // stays empty.
        if (m_editedIndex >= int(limits.size()))
            return;
        const int index = m_editedIndex;
        const GraphLimit &limit = limits[size_t(index)];
        ZavorizTextFieldOptions field;
        field.label = QStringLiteral("Value");
        field.numberKeyboard = true;
        field.text = limitValueText(limit.value);
        field.onChanged = [this, index](const QString &text) { m_state.updateLimit(index, QStringLiteral("value"), text); };
        layout->addWidget(new ZavorizDenseTextField(field, m_sheet));
        m_editType = typeDropdown(
            limit.type,
            [this, index](LimitType type) { m_state.updateLimit(index, QStringLiteral("type"), int(type)); },
            m_sheet);
        layout->addWidget(m_editType);
        auto *color = new ZavorizButton(QStringLiteral("Color"), [this, self, index] {
            // Read at the click rather than when the form is built, so the dialog starts from the
            // line's current colour.
            const QColor start = QColor::fromRgba(m_state.limits().at(size_t(index)).color);
            showZavorizColorDialog(this, start, [self, index](const QColor &picked) {
                if (self)
                    self->m_state.updateLimit(index, QStringLiteral("color"), picked.rgba());
            });
        }, m_sheet);
        paintColorButton(color, limit.color);
        // Remembered together with m_editType for the refresh branch above, which repaints these
        // two instead of rebuilding the form.
        m_editColor = color;
        layout->addWidget(color);
        layout->addStretch(1);
        return;
    }

    layout->addWidget(sectionTitle(QStringLiteral("Add New Visualization"), m_sheet));
    ZavorizTextFieldOptions field;
    field.label = QStringLiteral("Value");
    field.numberKeyboard = true;
    // Text and error come from the state, so a half-typed value outlasts a rebuild of the sheet.
    field.text = m_state.newValueText();
    field.error = m_state.errorText();
    auto *value = new ZavorizDenseTextField(field, m_sheet);
    // textEdited reports only the user's typing, not text set by code. With this as the context,
    // the connection also ends when the editor is destroyed.
    connect(value->lineEdit(), &QLineEdit::textEdited, this, [this, value](const QString &text) {
        const bool hadError = !m_state.errorText().isEmpty();
        m_state.setNewValueText(text);
        if (hadError)
            value->setErrorText(QString());
    });
    layout->addWidget(value);
    layout->addWidget(typeDropdown(m_state.newType(), [this](LimitType type) { m_state.setNewType(type); }, m_sheet));
    auto *color = new ZavorizButton(QStringLiteral("Color"), [this, self] {
        showZavorizColorDialog(this, QColor::fromRgba(m_state.newColor()), [self](const QColor &picked) {
            if (!self)
                return;
            self->m_state.setNewColor(picked.rgba());
            // The sheet is drawn again to show the picked colour on the button.
            self->renderSheet();
        });
    }, m_sheet);
    paintColorButton(color, m_state.newColor());
    layout->addWidget(color);
    layout->addWidget(new ZavorizButton(QStringLiteral("Add Visualization"), [this, self] {
        // The owner's callback may destroy the editor during this call, hence the test of self
        // before the redraw.
        m_state.addLimit();
        if (self)
            renderSheet();   // the reset row or the error text
    }, m_sheet));

    if (!limits.empty()) {
        layout->addSpacing(8);
        layout->addWidget(sectionTitle(QStringLiteral("Existing Visualizations"), m_sheet));
        for (size_t i = 0; i < limits.size(); ++i) {
            const int index = int(i);
            auto *line = new QWidget(m_sheet);
            line->setObjectName(QStringLiteral("existingVisualization"));
            line->setMinimumHeight(44);
            auto *row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(new Swatch(limits[i].color, line));
            row->addWidget(new QLabel(limitValueText(limits[i].value), line), 1);
            row->addWidget(new QLabel(enumName(limits[i].type), line));
            auto *edit = new ZavorizIconButton(materialIcon(u"edit"), [this, self, index] {
                // Close this sheet; open the line's own after the next frame, if still shown.
                for (QWidget *w = m_sheet; w; w = w->parentWidget()) {
                    if (auto *dialog = qobject_cast<ZavorizDialog *>(w)) {
                        // The list sheet goes first, because m_sheet can refer to only one body
                        // and the edit sheet is about to take its place.
                        dialog->dismiss();
                        break;
                    }
                }
                // With this as the context, the call is dropped if the editor is destroyed before
                // the timer fires.
                QTimer::singleShot(0, this, [this, index] {
                    if (isVisible())
                        showEditLimitBottomSheet(index);
                });
            }, 18, line);
            row->addWidget(edit);
            // Nothing is redrawn here. The list and its indices are renewed when the owner answers
            // with setLimits().
            row->addWidget(new ZavorizIconButton(materialIcon(u"delete_outline"), [this, index] { m_state.removeLimit(index); }, 18, line));
            layout->addWidget(line);
        }
    }
    // Takes up the spare height, so the controls stay together at the top of a tall sheet.
    layout->addStretch(1);
}

}  // namespace zavoriz

#include "moc_graph_limit_editor.cpp"
