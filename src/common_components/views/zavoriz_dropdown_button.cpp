/*
 * Draws and drives three controls: a single-choice dropdown, a chip that holds such a dropdown
 * while ticked, and a list row. The dropdown keeps its state in m_options and builds either a
 * combo box or a tappable field from it, building anew when the window crosses the mobile size. A
 * pick from the combo's list or from the sheet ends in choose, which stores the value, refreshes
 * the control and then calls onChanged; setValue makes the same change without that call. Painting
 * reads the theme as it runs, while the combo's style sheet holds fixed colours that
 * refreshKitStyle has to renew.
 */
#include "common_components/views/zavoriz_dropdown_button.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "utils/when_done.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace zavoriz {

namespace {

// The left room of a chip with a colour dot.
constexpr int kChipDotRoom = 18;

// The mobile dropdown's field: 44 high, rounded border, value or placeholder, expand icon.
class MobileDropdownField final : public QAbstractButton {
public:
    explicit MobileDropdownField(ZavorizDropdownButton *owner) : QAbstractButton(owner), m_owner(owner)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(44);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // On the surface colour, so its text reads on whatever lies behind (a map's glass panel).
        paintRoundedBox(p, rect(), 8, t.surface, hasFocus() ? t.primary : withOpacity(t.onSurface, 0.2), 1.0);
        const bool hasValue = m_owner->value().has_value();
        p.setFont(textFont(TextStyle::MediumBody));
        p.setPen(hasValue ? t.onSurface : withOpacity(t.onSurface, 0.6));
        // Leaves 12 pixels on the left and 32 on the right for the icon. At a width of 200 the
        // text gets 156 pixels and the icon spans 170 to 192. The same 12 and 32 are added up in
        // rebuild's sizeControl, so change them together.
        const QRect textRect = rect().adjusted(12, 0, -32, 0);
        const QString shown =
            QFontMetrics(p.font()).elidedText(m_owner->shownText(), Qt::ElideRight, textRect.width());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, shown);
        // Shortened to fit, the choice is whole in the tooltip.
        const QString tip = shown == m_owner->shownText() ? QString() : m_owner->shownText();
        // This runs on each paint, so the tooltip is set only when it differs; setToolTip sends
        // the widget a change event even for equal text.
        if (toolTip() != tip)
            setToolTip(tip);
        drawIconGlyph(p, QRectF(width() - 30, 0, 22, height()), materialIcon(u"expand_more"), t.onSurface,
                      20);
    }

private:
    // Also the parent widget, so it outlives the field. The value and label are read from it at
    // each paint, which is why a plain update() is enough after a change.
    ZavorizDropdownButton *m_owner;
};

// The label of a chosen value that is not among the items (a unit the list does not offer): the
// closed select shows it as it shows a chosen item.
constexpr const char *kValueOutsideItems = "kitValueOutsideItems";

// Empty while an item is current, so a label left in the property can't cover a real choice.
QString valueOutsideItems(const QComboBox &combo)
{
    return combo.currentIndex() < 0 ? combo.property(kValueOutsideItems).toString() : QString();
}

// The text the closed select shows: the chosen value's label, or the placeholder, on one line cut
// with an ellipsis to the select's text field.
QString closedText(const QComboBox &combo)
{
    // Built by hand because initStyleOption is protected in QComboBox and can't be called from a
    // free function. Only what the style needs to place the text field is filled in.
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = false;
    option.frame = true;
    const QString outside = valueOutsideItems(combo);
    // A current item wins, then the label of a value outside the items, then the placeholder.
    const QString text = combo.currentIndex() >= 0 ? combo.currentText()
                         : outside.isEmpty()       ? combo.placeholderText()
                                                   : outside;
    const QRect field =
        combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
    // The label is drawn one pixel in from each side of the field.
    return combo.fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, field.width() - 2));
}

// The desktop select: the style sheet draws the box, this draws the expand icon.
class KitComboBox final : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    // A wheel over the closed box scrolls what holds it (an editor's column): turning it to
    // another item would make choices the user never made while scrolling past. The open list
    // takes its wheel itself.
    void wheelEvent(QWheelEvent *event) override { event->ignore(); }

    // Paints in two passes: the style draws the box and the label, then a second painter lays the
    // icon over them.
    void paintEvent(QPaintEvent *) override
    {
        // As QComboBox draws itself, with the shown label cut with an ellipsis to its field.
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // Only a real placeholder gets the paler colour; the label of a value outside the items
        // keeps the normal text colour, since it is a choice.
        const bool placeholder =
            currentIndex() < 0 && valueOutsideItems(*this).isEmpty() && !placeholderText().isEmpty();
        if (placeholder)
            option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        // Replaces the uncut text from initStyleOption, which also knows nothing of a value
        // outside the items.
        option.currentText = closedText(*this);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
        // A widget takes one active painter at a time, so the style painter must end before the
        // next one begins.
        painter.end();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        drawIconGlyph(p, QRectF(width() - 24, 0, 18, height()), materialIcon(u"expand_more"),
                      withOpacity(currentTheme().kitForeground, 0.7), 18);
    }
};

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(textFont(TextStyle::MediumLabel));
    label->setContentsMargins(8, 0, 0, 0);
    return label;
}

// Equal minimum and maximum heights pin the content to 30 pixels, 32 with the border. The colours
// are written into the text, so the sheet must be made again after a theme change.
QString comboStyle(const ThemeColors &t)
{
    return QStringLiteral(
               "QComboBox { border: 1px solid %1; border-radius: 8px; padding: 0 8px; min-height: 30px; "
               "max-height: 30px;"
               " background: %2; color: %3; }"
               "QComboBox:focus { border: 1px solid %4; }"
               "QComboBox::drop-down { border: none; width: 22px; }"
               "QComboBox QAbstractItemView { background: %2; color: %3; border: 1px solid %1; padding: 4px;"
               " selection-background-color: %5; selection-color: %3; outline: none; }")
        .arg(cssColor(t.kitBorder), cssColor(t.kitBackground), cssColor(t.kitForeground),
             cssColor(withOpacity(t.kitForeground, 0.5)), cssColor(t.kitMuted));
}

} // namespace

ZavorizDropdownButton::ZavorizDropdownButton(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The height is fixed in both cases; only a positive width fixes the horizontal side too,
    // otherwise the widget takes the room its layout gives.
    setSizePolicy(m_options.width > 0 ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The variant must be set before rebuild, which reads it to pick the control. It is checked
    // again in showEvent, when the widget is in its final window.
    m_mobileVariant = isMobileSize(this);
    rebuild();
}

QString ZavorizDropdownButton::labelOf(const QVariant &item) const
{
    return m_options.itemLabel ? m_options.itemLabel(item) : item.toString();
}

// Empty in the mobile variant, which has no combo box.
QString ZavorizDropdownButton::closedSelectText() const
{
    return m_combo ? closedText(*m_combo) : QString();
}

QString ZavorizDropdownButton::shownText() const
{
    return m_options.value ? labelOf(*m_options.value) : m_options.placeholder;
}

// For changes made by the program: onChanged is not called. An empty optional brings the
// placeholder back.
void ZavorizDropdownButton::setValue(const std::optional<QVariant> &value)
{
    m_options.value = value;
    if (m_combo)
        showValueInCombo();
    if (m_field)
        m_field->update();
}

// Crossing the mobile size needs the other control, hence a full rebuild. Within one variant only
// the combo needs a new style sheet, as the mobile field looks up its colours when it paints.
void ZavorizDropdownButton::refreshKitStyle()
{
    const bool mobile = isMobileSize(this);
    if (mobile != m_mobileVariant || !m_built) {
        m_mobileVariant = mobile;
        rebuild();
    } else if (m_combo) {
        m_combo->setStyleSheet(comboStyle(currentTheme()));
    }
}

// The refresh comes before the base handler, so a widget built for the wrong window size changes
// its control on being shown.
void ZavorizDropdownButton::showEvent(QShowEvent *event)
{
    watchWindowSize(this);
    refreshKitStyle();
    QWidget::showEvent(event);
}

// Replaces the caption and the control with new ones made from m_options. The chosen value lives
// there and not in the controls, so it survives the change of variant.
void ZavorizDropdownButton::rebuild()
{
    m_built = true;
    QLayout *layout = this->layout();
    // Deleting a layout item does not delete its widget, so both are handled. The widget is hidden
    // at once but deleted later, because a rebuild may be reached while one of its events is still
    // being handled. Spacers have no widget.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // One of m_combo and m_field is set again below and the other stays null; the other methods
    // test them to learn which control exists.
    m_caption = nullptr;
    m_combo = nullptr;
    m_field = nullptr;
    auto *vbox = static_cast<QVBoxLayout *>(layout);
    // Applies Options::width to either control. On mobile a width of 80 with a longest label of 50
    // pixels becomes 50 + 12 + 32 + 2 = 96, while 200 stays 200. A value outside the items is not
    // measured, so its label may still be cut, with the whole text in the tooltip.
    const auto sizeControl = [this](QWidget *control) {
        if (m_options.width > 0) {
            // The mobile field's larger text keeps its choices whole: it grows past the width
            // asked for when its longest choice needs it.
            int width = m_options.width;
            if (m_mobileVariant) {
                const QFontMetrics metrics(textFont(TextStyle::MediumBody));
                int longest = metrics.horizontalAdvance(m_options.placeholder);
                for (const QVariant &item : m_options.items)
                    longest = std::max(longest, metrics.horizontalAdvance(labelOf(item)));
                width = std::max(width, longest + 12 + 32 + 2);
            }
            control->setFixedWidth(width);
            return;
        }
        // Only the horizontal policy changes; the control keeps its own vertical one.
        control->setSizePolicy(QSizePolicy::Expanding, control->sizePolicy().verticalPolicy());
    };
    if (!m_options.label.isEmpty()) {
        m_caption = caption(m_options.label, this);
        vbox->addWidget(m_caption);
        vbox->addSpacing(m_mobileVariant ? 8 : 4);
    }
    if (m_mobileVariant) {
        m_field = new MobileDropdownField(this);
        sizeControl(m_field);
        m_field->setEnabled(m_options.enabled);
        connect(m_field, &QAbstractButton::clicked, this, &ZavorizDropdownButton::openSheet);
        vbox->addWidget(m_field);
    } else {
        m_combo = new KitComboBox(this);
        sizeControl(m_combo);
        m_combo->setFont(textFont(TextStyle::MediumLabel, 12, 400));
        m_combo->setPlaceholderText(m_options.placeholder);
        m_combo->setStyleSheet(comboStyle(currentTheme()));
        // Combo rows keep the order of m_options.items, so a row number is also an index into that
        // list. The activated handler and showValueInCombo both rely on this.
        for (int i = 0; i < m_options.items.size(); ++i) {
            const QString text = labelOf(m_options.items[i]);
            m_combo->addItem(text);
            m_combo->setItemData(i, text, Qt::ToolTipRole);
        }
        // Must follow the filling: a row can be made current only once it exists, and adding the
        // first one may by itself select it.
        showValueInCombo();
        m_combo->setEnabled(m_options.enabled);
        // activated comes from the user's picks and not from setCurrentIndex, so showValueInCombo
        // can move the row without ending up in choose again.
        connect(m_combo, &QComboBox::activated, this, [this](int index) {
            if (index >= 0 && index < m_options.items.size())
                choose(m_options.items[index]);
        });
        vbox->addWidget(m_combo);
    }
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(m_options.enabled ? 1.0 : 0.5);
    // The effect is switched off for an enabled control, which then paints directly.
    // setGraphicsEffect deletes the effect of an earlier build, so rebuilding does not pile them
    // up.
    effect->setEnabled(!m_options.enabled);
    setGraphicsEffect(effect);
}

// Needs m_combo to be set. With no value, or one outside the items, the row is -1, and the
// property tells the two cases apart. Among equal items the first becomes current.
void ZavorizDropdownButton::showValueInCombo()
{
    const int index = m_options.value ? int(m_options.items.indexOf(*m_options.value)) : -1;
    m_combo->setProperty(kValueOutsideItems,
                         index < 0 && m_options.value ? labelOf(*m_options.value) : QString());
    m_combo->setCurrentIndex(index);
    // Going from one outside value to another leaves the row at -1, so setCurrentIndex changes
    // nothing and the new label needs this repaint.
    m_combo->update();
}

// The common end of both variants' picks. The value is stored and shown before onChanged runs, so
// a callback that asks value() gets the new one. Picking the current item again also calls
// onChanged, as old and new are not compared.
void ZavorizDropdownButton::choose(const QVariant &item)
{
    if (!m_options.enabled)
        return;
    m_options.value = item;
    if (m_combo)
        showValueInCombo();
    if (m_field)
        m_field->update();
    if (m_options.onChanged)
        m_options.onChanged(item);
}

void ZavorizDropdownButton::openSheet()
{
    // A value outside an empty list still opens the sheet. With neither a value nor items there is
    // nothing to preselect, and first() below would have no element to return.
    if (!m_options.enabled || (m_options.items.isEmpty() && !m_options.value))
        return;
    const std::optional<QVariant> selected =
        m_options.value ? m_options.value : std::optional<QVariant>(m_options.items.first());
    whenDone(ZavorizDialog::showPickerWithLabel(
                 this, [this](const QVariant &v) { return labelOf(v); }, m_options.label, selected,
                 m_options.items),
             this, [this](const ZavorizDialog::Result &result) {
                 // An empty result leaves the value as it was and calls nothing.
                 if (result)
                     choose(*result);
             });
}

ZavorizChipWithDropdown::ZavorizChipWithDropdown(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    // A tick is only reported to onSelectedChanged; the dropdown comes and goes when setSelected
    // is called.
    m_checkbox = new ZavorizCheckbox(
        m_options.selected,
        [this](bool on) {
            if (m_options.onSelectedChanged)
                m_options.onSelectedChanged(on);
        },
        QString(), this);
    layout->addWidget(m_checkbox);
    layout->addSpacing(4);
    auto *label = new QLabel(m_options.label, this);
    label->setFont(monoFont(10));
    layout->addWidget(label);
    // Comes after the checkbox, the gap and the label are in the layout: setSelected uses
    // m_checkbox and counts on exactly these three items being there first.
    setSelected(m_options.selected);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Keeps the dropdown present exactly while the chip is selected. Repeating the same state builds
// and deletes nothing, as both branches also test m_dropdown.
void ZavorizChipWithDropdown::setSelected(bool selected)
{
    m_options.selected = selected;
    m_checkbox->setState(selected);
    auto *layout = static_cast<QHBoxLayout *>(this->layout());
    if (selected && !m_dropdown) {
        layout->addSpacing(4);
        // The values are matched to ZavorizDropdownButton::Options by position, so a field added
        // or moved there must be followed here. The empty string means no caption, and 80 is the
        // width, which the mobile variant may exceed.
        m_dropdown =
            new ZavorizDropdownButton({m_options.items, m_options.value, m_options.onValueChanged,
                                       m_options.itemLabel, m_options.placeholder, QString(), 80, true},
                                      this);
        layout->addWidget(m_dropdown);
        layout->addSpacing(2);
    } else if (!selected && m_dropdown) {
        delete m_dropdown;
        m_dropdown = nullptr;
        // Selected, the layout holds six items. Deleting the dropdown takes its own item out,
        // leaving five, and the loop removes the two spacers added around it, back to the first
        // three.
        while (layout->count() > 3) {
            QLayoutItem *item = layout->takeAt(layout->count() - 1);
            delete item;
        }
    }
    // The right margin drops to 0 beside a dropdown, which already has a 2-pixel spacer after it.
    layout->setContentsMargins(m_options.color ? kChipDotRoom : 8, 2, selected ? 0 : 8, 2);
    update();
}

void ZavorizChipWithDropdown::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintRoundedBox(p, rect(), 8, Qt::transparent, withOpacity(currentTheme().onSurface, 0.2), 1.0);
    if (m_options.color) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(*m_options.color);
        // The centre is at x = 18 / 2 + 1 = 10, so the dot covers 6 to 14 and stays within the
        // left margin of 18.
        p.drawEllipse(QPointF(kChipDotRoom / 2.0 + 1, height() / 2.0), 4, 4);
    }
}

ZavorizListTile::ZavorizListTile(Options options, QWidget *parent)
    : QAbstractButton(parent), m_options(std::move(options))
{
    // Makes Qt repaint the row when the pointer enters or leaves; paintEvent reads underMouse()
    // and would otherwise show a stale hover colour.
    setAttribute(Qt::WA_Hover);
    // Gives the base button its text, which accessibility tools read; the painting takes the title
    // from m_options.
    setText(m_options.title);
    setFocusPolicy(Qt::StrongFocus);
    // A row without onTap gets no hand cursor, no click handler and, in paintEvent, no hover
    // colour.
    if (m_options.onTap) {
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this] { m_options.onTap(); });
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ZavorizListTile::setSelectedTile(bool selected)
{
    m_options.selected = selected;
    update();
}

// The vertical policy is fixed, so this height is the row's real one: 40 with a title alone, 52
// with a subtitle.
QSize ZavorizListTile::sizeHint() const
{
    return QSize(200, m_options.subtitle.isEmpty() ? 40 : 52);
}

void ZavorizListTile::paintEvent(QPaintEvent *)
{
    const ThemeColors &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Selection wins over hover, and hover over the row's own colour; with none of them the row is
    // transparent.
    QColor fill = m_options.tileColor.value_or(Qt::transparent);
    if (m_options.selected)
        fill = m_options.selectedTileColor.value_or(withOpacity(t.primary, 0.15));
    else if (underMouse() && m_options.onTap)
        fill = m_options.hoverColor.value_or(t.hover);
    paintRoundedBox(p, rect(), m_options.radius, fill,
                    hasFocus() ? withOpacity(t.primary, 0.5) : QColor(Qt::transparent), 1.0);
    // With an icon, 40 pixels are kept free: it starts 36 from the right edge and is 24 wide,
    // leaving 4 before it and 12 after.
    const int right = m_options.trailingIcon.isNull() ? 12 : 40;
    const QRect textRect = rect().adjusted(12, 4, -right, -4);
    const QFont titleFont = textFont(TextStyle::MediumTitle, 14, 600);
    p.setPen(t.onSurface);
    p.setFont(titleFont);
    if (m_options.subtitle.isEmpty()) {
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(titleFont).elidedText(m_options.title, Qt::ElideRight, textRect.width()));
    } else {
        // The title sits at the bottom of the upper part and the subtitle at the top of the lower,
        // so they meet near the middle. At a height of 52 the text area is 44: the title gets 44 /
        // 2 + 2 = 24 pixels, and the subtitle starts 2 below its last row with 18.
        const QRect top(textRect.left(), textRect.top(), textRect.width(), textRect.height() / 2 + 2);
        p.drawText(top, Qt::AlignBottom | Qt::AlignLeft,
                   QFontMetrics(titleFont).elidedText(m_options.title, Qt::ElideRight, top.width()));
        const QFont subFont = textFont(TextStyle::MediumBody, 12);
        p.setFont(subFont);
        p.setPen(withOpacity(t.onSurface, 0.7));
        const QRect bottom(textRect.left(), top.bottom() + 2, textRect.width(),
                           textRect.bottom() - top.bottom() - 2);
        p.drawText(bottom, Qt::AlignTop | Qt::AlignLeft,
                   QFontMetrics(subFont).elidedText(m_options.subtitle, Qt::ElideRight, bottom.width()));
    }
    // trailingIconColor points to a member of ThemeColors, not to a colour, so the icon follows a
    // theme change at the next paint.
    if (!m_options.trailingIcon.isNull())
        drawIconGlyph(p, QRectF(width() - 36, 0, 24, height()), m_options.trailingIcon,
                      t.*m_options.trailingIconColor, 18);
}

} // namespace zavoriz

#include "moc_zavoriz_dropdown_button.cpp"
