/*
 * Each prompt here is the general dialog filled in with options, actions and sometimes a content
 * widget. Alerts and confirmations pass no content and go through show(). The number entry and the
 * pickers build their content first, call open() with a form picked here, and use the returned
 * dialog to tie the content's signals to closing it. Results travel as an optional QVariant and,
 * where the prompt has a fixed type, are converted once the future completes, with nothing staying
 * nothing.
 */
#include "common_components/views/zavoriz_dialog.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/kit_rules.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/zavoriz_dialog_parts.h"
#include "common_components/views/zavoriz_icon.h"
#include "utils/then_in.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

// The ready-made dialogs: alerts and confirmations, the number entry and the pickers.

namespace zavoriz {

namespace {

// A tappable row of a picker; draws its selected and hover background.
class PickerRow final : public QAbstractButton {
public:
    PickerRow(bool selected, bool tinted, QWidget *parent = nullptr)
        : QAbstractButton(parent), m_selected(selected), m_tinted(tinted)
    {
        // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse() test
        // in paintEvent depends on.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(44);
    }
    bool isSelectedRow() const { return m_selected; }

protected:
    // The tint wins over the hover fill, so a tinted selected row looks the same under the
    // pointer. An untinted selected row still gets the hover fill, which also marks keyboard
    // focus. The button's own text is not drawn; child widgets show the row's contents.
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors &t = currentTheme();
        QPainter p(this);
        QColor fill = Qt::transparent;
        if (m_selected && m_tinted)
            fill = withOpacity(t.primary, 0.1);
        else if (underMouse() || hasFocus())
            fill = t.hover;
        paintRoundedBox(p, rect(), 6, fill, Qt::transparent, 0);
    }
    // Return and Enter choose the row just as a click does. The event stays accepted, so it does
    // not travel on to the dialog; other keys keep the usual button handling.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

private:
    bool m_selected;
    bool m_tinted;
};

// The check mark of the selected picker row, in the primary colour of the current theme.
class PrimaryCheck final : public ZavorizIcon {
public:
    explicit PrimaryCheck(QWidget *parent)
        : ZavorizIcon(materialIcon(u"check"), 18, currentTheme().primary, parent)
    {
    }
    // The colour handed to the constructor is a fixed value, so a theme switch has to fetch the
    // primary colour again.
    void refreshKitStyle() override { setColor(currentTheme().primary); }
};

// Scroll areas inside dialogs show the panel behind them.
void makeTransparent(QScrollArea *scroll, QWidget *list)
{
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    scroll->viewport()->setAutoFillBackground(false);
    // Must run after setWidget(), because QScrollArea turns background filling on for the widget
    // it is given; called earlier, this line would be undone.
    list->setAutoFillBackground(false);
    list->setAttribute(Qt::WA_TranslucentBackground);
}

} // namespace

// The future carries the pressed action's value. An action without a value ends like a dismissal,
// so give each action a value if the caller must tell them apart.
QFuture<ZavorizDialog::Result> ZavorizDialog::alert(QWidget *context, const QString &title,
                                                    const QString &message,
                                                    QList<ZavorizDialogAction> actions)
{
    ZavorizDialogOptions options;
    options.title = title;
    options.message = message;
    options.actions = std::move(actions);
    return show(nullptr, context, std::move(options));
}

namespace {

// Keeps three outcomes apart: true for the confirm button, false for Cancel, nothing for a
// dismissal. Callers must look at the contained value, since an optional holding false still tests
// as true.
QFuture<std::optional<bool>> toBool(QFuture<ZavorizDialog::Result> future)
{
    return andThen(future, [](ZavorizDialog::Result r) -> std::optional<bool> {
        if (!r)
            return std::nullopt;
        return r->toBool();
    });
}

} // namespace

QFuture<std::optional<bool>> ZavorizDialog::confirm(QWidget *context, const QString &title,
                                                    const QString &message, const QString &confirmLabel)
{
    return toBool(alert(
        context, title, message,
        {ZavorizDialogAction{QStringLiteral("Cancel"), QVariant(false), ZavorizDialogActionStyle::Cancel, {}},
         ZavorizDialogAction{confirmLabel, QVariant(true), ZavorizDialogActionStyle::Primary, {}}}));
}

// Differs from confirm() only in the style of the confirming button; the values and their meaning
// are the same.
QFuture<std::optional<bool>> ZavorizDialog::confirmDestructive(QWidget *context, const QString &title,
                                                               const QString &message,
                                                               const QString &confirmLabel)
{
    return toBool(alert(
        context, title, message,
        {ZavorizDialogAction{QStringLiteral("Cancel"), QVariant(false), ZavorizDialogActionStyle::Cancel, {}},
         ZavorizDialogAction{confirmLabel, QVariant(true), ZavorizDialogActionStyle::Destructive, {}}}));
}

QFuture<std::optional<int>> ZavorizDialog::showNumberPicker(QWidget *context, int initialValue, int maximum,
                                                            int minimum, const QString &unit,
                                                            const QString &title)
{
    // std::clamp needs its lower bound first, so the bounds are sorted here. With a range of 1 to
    // 100, an initial value of 150 opens as 100.
    const int initial = std::clamp(initialValue, std::min(minimum, maximum), std::max(minimum, maximum));
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(dialog_parts::makeLabel(unit.isEmpty() ? QStringLiteral("Value")
                                                             : QStringLiteral("Value (%1)").arg(unit),
                                              textFont(TextStyle::MediumLabel), &ThemeColors::onSurface));
    // The colours are read inside the function, not captured, so running it again after a theme
    // switch picks up the new ones.
    auto *field = new KitThemed<QLineEdit>(
        [](QLineEdit *f) {
            const ThemeColors &t = currentTheme();
            f->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 6px; padding: "
                                            "0 10px; background: transparent; color: %2; }"
                                            "QLineEdit:focus { border: 2px solid %3; }")
                                 .arg(cssColor(t.outline), cssColor(t.onSurface), cssColor(t.primary)));
        },
        QString::number(initial), content);
    field->setObjectName(QStringLiteral("numberField"));
    // Only a hint to on-screen keyboards: other characters can still be typed or pasted, so the
    // text is checked when Done is pressed.
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setFont(monoFont(14));
    field->setMinimumHeight(40);
    layout->addWidget(field);
    layout->addWidget(dialog_parts::makeLabel(QStringLiteral("Range: %1 - %2").arg(minimum).arg(maximum),
                                              textFont(TextStyle::SmallBody),
                                              &ThemeColors::kitMutedForeground));
    // The Done callback is kept with the dialog's options and could be called when the field is
    // gone; the guard then reads null and the callback refuses to close.
    QPointer<QLineEdit> guard(field);
    ZavorizDialogOptions options;
    options.title = title;
    options.actions = {
        ZavorizDialogAction{QStringLiteral("Cancel"), std::nullopt, ZavorizDialogActionStyle::Cancel, {}},
        ZavorizDialogAction{QStringLiteral("Done"), std::nullopt, ZavorizDialogActionStyle::Primary,
                            [guard, minimum, maximum](std::optional<QVariant> &value) {
                                if (!guard)
                                    return false;
                                const std::optional<int> number =
                                    parseNumberEntry(guard->text(), minimum, maximum);
                                if (!number)
                                    return false; // invalid entry: the dialog stays open
                                // Done starts without a value and gets it here: an accepted entry
                                // of 42 closes the dialog with 42.
                                value = QVariant(*number);
                                return true;
                            }},
    };
    const bool mobile = isMobileSize(context);
    // open() is used instead of show() because the dialog itself is needed below, not just its
    // future.
    ZavorizDialog *dialog = open(content, context, std::move(options),
                                 mobile ? ZavorizDialogForm::MobileAlert : ZavorizDialogForm::DesktopKit);
    // Enter in the field clicks the last action button, so it passes the same check as a pointer
    // press. This relies on Done staying last in the actions.
    QObject::connect(field, &QLineEdit::returnPressed, dialog, [dialog] {
        if (!dialog->m_actionButtons.isEmpty())
            dialog->m_actionButtons.last()->click();
    });
    field->setFocus();
    // With the initial value selected, the first typed digit replaces it.
    field->selectAll();
    // Cancel carries no value here, so unlike in confirm() it cannot be told from a dismissal.
    return andThen(dialog->future(), [](Result r) -> std::optional<int> {
        if (!r)
            return std::nullopt;
        return r->toInt();
    });
}

QFuture<ZavorizDialog::Result>
ZavorizDialog::showPicker(QWidget *context, const QString &title, const QList<QVariant> &items,
                          const std::optional<QVariant> &selected,
                          const std::function<QWidget *(const QVariant &)> &itemBuilder)
{
    auto *scroll = new QScrollArea;
    // Four rows at their minimum of 44 take 176 and fit; a fifth makes 220 and the list scrolls.
    // Being a scroll area itself, this content is not wrapped in another one by bodyOf().
    scroll->setFixedHeight(200);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    QList<PickerRow *> rows;
    for (const QVariant &item : items) {
        // Compares by value: equal items are all marked, and a selected value missing from the
        // list marks no row.
        const bool isSelected = selected && *selected == item;
        auto *row = new PickerRow(isSelected, false, list);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(12, 4, 12, 4);
        rowLayout->setSpacing(12);
        // The other lines keep the check mark's room, spacing included, so every item lines up.
        QWidget *mark = isSelected ? new PrimaryCheck(row) : new QWidget(row);
        if (!isSelected)
            mark->setFixedSize(18, 18);
        rowLayout->addWidget(mark);
        // The builder must return a widget, as the result is used without a null check. Without a
        // builder the item's string form is shown.
        QWidget *view = itemBuilder ? itemBuilder(item) : new QLabel(item.toString());
        // Lets clicks on the view reach the row beneath. It also means that controls inside a
        // built view get no mouse input.
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        rowLayout->addWidget(view, 1);
        listLayout->addWidget(row);
        rows.append(row);
    }
    // Takes up the spare height of a short list, so two rows stay at the top instead of spreading
    // over the 200 pixels.
    listLayout->addStretch(1);
    scroll->setWidget(list);
    makeTransparent(scroll, list);
    ZavorizDialogOptions options;
    options.title = title;
    options.actions = {
        ZavorizDialogAction{QStringLiteral("Cancel"), std::nullopt, ZavorizDialogActionStyle::Cancel, {}}};
    const bool mobile = isMobileSize(context);
    ZavorizDialog *dialog = open(scroll, context, std::move(options),
                                 mobile ? ZavorizDialogForm::MobileAlert : ZavorizDialogForm::DesktopKit);
    // Connected only now because the handlers need the dialog. Rows were added one per item, so
    // the indexes match; the item is copied since the caller's list need not outlive this call.
    for (int i = 0; i < rows.size(); ++i) {
        const QVariant item = items[i];
        QObject::connect(rows[i], &QAbstractButton::clicked, dialog,
                         [dialog, item] { dialog->finish(item); });
    }
    return dialog->future();
}

// Opens as a bottom sheet whatever the window's size. It has no action buttons, so it closes with
// the clicked row's item or, when dismissed, with nothing.
QFuture<ZavorizDialog::Result> ZavorizDialog::showPickerWithLabel(
    QWidget *context, const std::function<QString(const QVariant &)> &itemLabel, const QString &title,
    const std::optional<QVariant> &selected, const QList<QVariant> &items)
{
    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    QList<PickerRow *> rows;
    for (const QVariant &item : items) {
        const bool isSelected = selected && *selected == item;
        auto *row = new PickerRow(isSelected, true, list);
        row->setObjectName(QStringLiteral("pickerRow"));
        row->setProperty("selectedRow", isSelected);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(12, 0, 12, 0);
        const QString text = itemLabel ? itemLabel(item) : item.toString();
        // Not painted, as PickerRow draws only its background; the label below shows the same
        // text.
        row->setText(text);
        auto *label =
            dialog_parts::makeLabel(text, textFont(TextStyle::MediumBody), &ThemeColors::onSurface, row);
        // makeLabel() turns wrapping on; here each item keeps to one line.
        label->setWordWrap(false);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        rowLayout->addWidget(label, 1);
        // No placeholder is needed on the other rows: the mark sits at the right, so the texts
        // still start at the same left edge.
        if (isSelected)
            rowLayout->addWidget(new PrimaryCheck(row));
        listLayout->addWidget(row);
        rows.append(row);
    }
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    makeTransparent(scroll, list);
    // Room for up to five rows before scrolling: three items ask for 132, eight would need 352 and
    // are held to 220.
    scroll->setMinimumHeight(std::min(int(items.size()) * 44, 220));
    ZavorizDialogOptions options;
    options.title = title;
    options.useBottomSheet = true;
    // Replaces the usual 80 % limit: in a window 1000 high the sheet gets at most 600. The context
    // must not be null, since it is dereferenced here.
    options.maxHeight = int(context->window()->height() * 0.6);
    ZavorizDialog *dialog = open(scroll, context, std::move(options), ZavorizDialogForm::MobileBottomSheet);
    for (int i = 0; i < rows.size(); ++i) {
        const QVariant item = items[i];
        QObject::connect(rows[i], &QAbstractButton::clicked, dialog,
                         [dialog, item] { dialog->finish(item); });
    }
    return dialog->future();
}

} // namespace zavoriz
