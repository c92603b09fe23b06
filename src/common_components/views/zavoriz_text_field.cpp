/*
 * Text inputs that share one painted frame. KitTextField wraps either a QLineEdit or a
 * QPlainTextEdit, chosen once at construction, in a frame that draws outline and label, with an
 * error line below. Its refreshKitStyle turns theme, window width, options and error into fonts,
 * margins and heights; for multi-line text it leaves the height to updateMultilineHeight, which
 * also runs on typing and resizing. Two further controls build on the dense field: one switches
 * between a painted value and an editor, the other keeps the editor open and slides in a save
 * button while the text differs from its initial value.
 */
#include "common_components/views/zavoriz_text_field.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/date_format_helper.h"
#include "common_components/kit_rules.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_button.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QPointer>
#include <QVariantAnimation>
#include <QRegion>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>

namespace zavoriz {

namespace {

// The window whose first focus a field has just taken. Fields that ask for the first focus as one
// view is built (a name above a formula) queue their requests in the order they are made; the
// first one takes the focus and the others of the same window leave it there, so that what the
// user types at once goes to the field at the top. The claim ends once the queued requests have
// run: a field built later takes the focus again.
QPointer<QWidget> firstFocusWindow;

// With two fields queued in one window, the first call sets the claim and queues its reset behind
// the second call, which therefore still finds the claim and returns. A request from another
// window replaces the claim and takes the focus there.
void takeFirstFocus(QWidget *edit)
{
    QWidget *window = edit->window();
    if (firstFocusWindow == window)
        return;
    firstFocusWindow = window;
    QTimer::singleShot(0, [] { firstFocusWindow = nullptr; });
    edit->setFocus();
}

// Window width in pixels below which a dense field uses its compact sizes; the other variants ask
// isMobileSize instead.
constexpr int kNarrowWidth = 600;

// Clears the keyboard focus of a text field when the user clicks anywhere else in the window.
class FocusDropper final : public QObject {
public:
    using QObject::QObject;
    // Sees the events of the whole application, since it is installed on qApp. It returns false in
    // every case, so the press still reaches the widget that was clicked.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            QWidget *focused = QApplication::focusWidget();
            auto *target = qobject_cast<QWidget *>(watched);
            const auto isEditor = [](const QWidget *w) {
                return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w);
            };
            const auto insideEditor = [&isEditor](const QWidget *w) {
                // The viewport of a multi-line editor receives its presses.
                for (; w; w = w->parentWidget())
                    if (isEditor(w))
                        return true;
                return false;
            };
            // The focus stays when the press lands on the focused editor, inside it, or inside
            // another editor, which takes the focus by itself. A press delivered to a QWindow is
            // no QWidget, so target is null and it is passed over; the widget below receives its
            // own press afterwards.
            if (focused && isEditor(focused) && target && target != focused && !focused->isAncestorOf(target)
                && !insideEditor(target))
                focused->clearFocus();
        }
        return false;
    }
};

// The property marks a window that already has its dropper, so many fields in one window install a
// single filter. The dropper is a child of the window and goes with it, and Qt then drops it from
// the application's filters.
void installFocusDropper(QWidget *widget)
{
    QWidget *window = widget->window();
    if (window->property("zavorizFocusDropper").toBool())
        return;
    window->setProperty("zavorizFocusDropper", true);
    auto *dropper = new FocusDropper(window);
    // Presses go to the deepest widget; filter the whole tree once (children added later
    // are covered by the application filter below).
    qApp->installEventFilter(dropper);
}

// Answers Invalid rather than Intermediate, so the line edit refuses a wrong character as it is
// typed. isAcceptedDateInput therefore has to accept half-typed dates too, or a date could not be
// entered by keyboard.
class DateValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        return isAcceptedDateInput(input) ? Acceptable : Invalid;
    }
};

class DigitsValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override { return isDigitsOnly(input) ? Acceptable : Invalid; }
};

}  // namespace

// The bordered box around the line edit; paints the outline (or underline) and the label.
class KitTextField::Frame final : public QWidget {
public:
    Frame(KitTextField *owner) : QWidget(owner), m_owner(owner) { setAttribute(Qt::WA_Hover); }

protected:
    // The states are applied in order of rank: an error sets the colour, focus doubles the width
    // and recolours only when there is no error, and the disabled look comes last and overrides
    // both colours. Focus is asked from the editor, as the frame itself does not hold it; the
    // owner's eventFilter requests the repaint when it changes.
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool focused = m_owner->editor()->hasFocus();
        const bool error = !m_owner->m_options.error.isEmpty();
        QColor border = error ? t.error : withOpacity(t.onSurface, 0.8);
        qreal width = 1.0;
        if (focused) {
            if (!error)
                border = t.primary;
            width = 2.0;
        }
        // Disabled by its options or later by its owner (setEnabled): drawn alike.
        if (!m_owner->m_options.enabled || !m_owner->isEnabled())
            border = withOpacity(t.onSurface, 0.3);
        // The box starts half a label height down, so its top line runs through the middle of the
        // label. With a label 16 high the inset is 8: the label covers 0 to 16 and the line lies
        // at 8.
        const QRectF box = QRectF(rect()).adjusted(0, labelInset(), 0, 0);
        const QString label = m_owner->m_options.label;
        const QFont labelFont = textFont(TextStyle::MediumLabel, std::max(9, m_owner->sizes().labelSize - 2), 400);
        // The gap is the text's width plus 6, which leaves 3 pixels on either side of the centred
        // label. It starts at x 10, to the right of the rounded corner of radius 8.
        const QRectF notch(10, 0, label.isEmpty() ? 0 : QFontMetrics(labelFont).horizontalAdvance(label) + 6,
                           QFontMetrics(labelFont).height());
        if (!label.isEmpty() && m_owner->m_variant != Variant::Date) {
            // The border is broken where the label sits, so any background shows through.
            QRegion clip(rect());
            clip -= notch.toAlignedRect();
            p.setClipRegion(clip);
        }
        if (m_owner->m_variant == Variant::Date) {
            // A pen is centred on its line, so the line is raised by half its width to stay inside
            // the widget: 1 pixel up for the focused width of 2.
            p.setPen(QPen(border, width));
            p.drawLine(QPointF(0, box.bottom() - width / 2), QPointF(box.right(), box.bottom() - width / 2));
        } else {
            paintRoundedBox(p, box, 8, Qt::transparent, border, width);
        }
        // The label lies exactly in the area cut out of the clip, so it would not be drawn with
        // the clip still on.
        p.setClipping(false);
        if (!label.isEmpty()) {
            p.setFont(labelFont);
            p.setPen(error ? t.error : (focused ? t.primary : withOpacity(t.onSurface, 0.8)));
            p.drawText(notch, Qt::AlignCenter, label);
        }
    }

public:
    // Space kept above the box for the upper half of the label, 0 without a label. The owner adds
    // it to the frame's height and top margin, so the box keeps its size with or without a label.
    // The font size here must stay the one paintEvent uses, or line and label drift apart.
    int labelInset() const
    {
        if (m_owner->m_options.label.isEmpty())
            return 0;
        return QFontMetrics(textFont(TextStyle::MediumLabel, std::max(9, m_owner->sizes().labelSize - 2))).height() / 2;
    }

private:
    KitTextField *m_owner;
};

// Exactly one of m_multi and m_edit is created, and it stays for the life of the field; the other
// methods branch on m_multi. The options are kept as a member and read again later by painting,
// sizing and the callbacks.
KitTextField::KitTextField(Variant variant, ZavorizTextFieldOptions options, QWidget *parent)
    : QWidget(parent), m_variant(variant), m_options(std::move(options))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_frame = new Frame(this);
    auto *frameLayout = new QHBoxLayout(m_frame);
    // Either line count above 1 is enough: minLines 3 alone gives a multi-line editor. Obscured
    // text stays in a QLineEdit whatever the counts say, because QPlainTextEdit has no password
    // mode, and a date is one line.
    const bool multiline = m_variant != Variant::Date && !m_options.obscureText
                           && (m_options.multiline || m_options.maxLines.value_or(1) > 1 || m_options.minLines.value_or(1) > 1);
    if (multiline) {
        m_multi = new QPlainTextEdit(m_frame);
        m_multi->setObjectName(QStringLiteral("fieldEdit"));
        m_multi->setPlainText(m_options.text);
        m_multi->setFrameShape(QFrame::NoFrame);
        m_multi->document()->setDocumentMargin(0);
        m_multi->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        m_multi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_multi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Tab moves on to the next widget, as in a single-line field, instead of inserting a tab
        // character.
        m_multi->setTabChangesFocus(true);
        m_multi->setPlaceholderText(m_options.hint);
        m_multi->setEnabled(m_options.enabled);
        m_multi->installEventFilter(this);
        if (m_options.numberKeyboard)
            m_multi->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        frameLayout->addWidget(m_multi);
    } else {
        m_edit = new QLineEdit(m_options.text, m_frame);
        m_edit->setObjectName(QStringLiteral("fieldEdit"));
        m_edit->setFrame(false);
        m_edit->setPlaceholderText(m_options.hint);
        m_edit->setEnabled(m_options.enabled);
        m_edit->installEventFilter(this);
        if (m_options.obscureText)
            m_edit->setEchoMode(QLineEdit::Password);
        if (m_options.numberKeyboard)
            m_edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        frameLayout->addWidget(m_edit);
    }
    layout->addWidget(m_frame);
    m_error = new QLabel(m_options.error, this);
    m_error->setObjectName(QStringLiteral("fieldError"));
    m_error->setContentsMargins(12, 0, 0, 0);
    layout->addWidget(m_error);
    // Connected only after the editor received its starting text, so that text is not reported
    // through onChanged.
    if (m_multi) {
        connect(m_multi, &QPlainTextEdit::textChanged, this, [this] {
            // The height is brought up to date first, so onChanged already finds the field at its
            // new size.
            updateMultilineHeight();
            if (m_options.onChanged)
                m_options.onChanged(m_multi->toPlainText());
        });
    } else {
        connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (m_options.onChanged)
                m_options.onChanged(text);
        });
        connect(m_edit, &QLineEdit::returnPressed, this, [this] {
            if (m_options.onSubmitted)
                m_options.onSubmitted(m_edit->text());
        });
    }
    // Waits for the event loop because a field under construction may not be in its window yet,
    // and takeFirstFocus compares windows. With the editor as context object, the call is dropped
    // if the editor is destroyed first.
    if (m_options.autofocus)
        QTimer::singleShot(0, editor(), [edit = editor()] { takeFirstFocus(edit); });
    // Has to come last: it uses the frame, the error label and the editor, and gives the field its
    // first sizes.
    refreshKitStyle();
}

QWidget *KitTextField::editor() const
{
    return m_multi ? static_cast<QWidget *>(m_multi) : static_cast<QWidget *>(m_edit);
}

QString KitTextField::text() const
{
    return m_multi ? m_multi->toPlainText() : m_edit->text();
}

// Text set here reaches onChanged just as typing does, since both go through textChanged.
void KitTextField::setText(const QString &text)
{
    if (m_multi)
        m_multi->setPlainText(text);
    else
        m_edit->setText(text);
}

// Needs the multi-line editor; updateMultilineHeight checks for it before calling. The lines are
// measured with font metrics instead of being read from the document's layout, so a count is
// available before the editor has been laid out.
int KitTextField::wrappedLineCount() const
{
    // Lines as drawn: every paragraph wrapped at the editor's width (at least one line each).
    const QFontMetrics fm(m_multi->font());
    // A viewport of 40 or less is taken as not laid out yet. The width is then estimated from the
    // frame, less the two side margins of 12 and another 12: a frame of 300 gives 264. It never
    // falls below 20.
    const int width = std::max(20, m_multi->viewport()->width() > 40 ? m_multi->viewport()->width()
                                                                       : m_frame->width() - 24 - 12);
    int lines = 0;
    for (QTextBlock block = m_multi->document()->begin(); block.isValid(); block = block.next()) {
        const QString paragraph = block.text();
        if (paragraph.isEmpty()) {
            ++lines;
            continue;
        }
        // The rectangle is far higher than any usual paragraph, so only the width shapes the
        // wrapping. A word longer than a line is broken as well.
        const QRect box = fm.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap | Qt::TextWrapAnywhere, paragraph);
        // Half a line is added to round to the nearest count, as the measured height need not be a
        // whole multiple of the spacing: 35 high at a spacing of 18 gives (35 + 9) / 18 = 2, where
        // plain division would give 1.
        lines += std::max(1, (box.height() + fm.lineSpacing() / 2) / std::max(1, fm.lineSpacing()));
    }
    return std::max(1, lines);
}

// Sets the frame's height from the wrapped text, within the limits of the options. It relies on
// the font and margins that refreshKitStyle has set before.
void KitTextField::updateMultilineHeight()
{
    if (!m_multi)
        return;
    int lines = wrappedLineCount();
    // The maximum is applied after the minimum and so wins when they conflict: 7 wrapped lines
    // with a minimum of 2 and a maximum of 5 give 5, and a maximum of 0 counts as 1.
    lines = std::max(lines, m_options.minLines.value_or(1));
    if (m_options.maxLines)
        lines = std::min(lines, std::max(1, *m_options.maxLines));
    m_lines = lines;
    const Sizes s = sizes();
    const int inset = m_frame->labelInset();
    const int line = QFontMetrics(m_multi->font()).lineSpacing();
    // Has to follow the vertical margins refreshKitStyle gives the frame. A dense field with
    // verticalPadding 8 has margins of 4 + 2 above and below, 12 in all; here it gets 8 + 8 = 16,
    // which leaves the text 4 pixels to spare.
    const int padding = m_variant == Variant::Standard ? s.verticalPadding : 2 * std::max(4, s.verticalPadding / 2);
    int height = inset + lines * line + padding + 8;
    // A dense field is never lower than its fixed height. Without a label, one line of 18 needs 18
    // + 16 = 34 and is raised to 36; three lines need 70 and keep it. sizes() gives every dense
    // field a fixed height, so the value is there to read.
    if (m_variant == Variant::Dense)
        height = std::max(height, *s.fixedHeight + inset);
    // When the field fills its space the computed height is only the least it takes, and the
    // maximum is opened so the layout can stretch it.
    if (m_options.fillsHeight) {
        m_frame->setMinimumHeight(height);
        m_frame->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        m_frame->setFixedHeight(height);
    }
    const bool hasError = !m_options.error.isEmpty();
    // A boxed field fixes its whole size, so the error line has to be counted in: its height plus
    // the layout's spacing of 2.
    if (m_variant == Variant::Dense && m_options.width)
        setFixedSize(*m_options.width, height + (hasError ? boxedErrorHeight() + 2 : 0));
    updateGeometry();
}

// Call it only when options.width is set, as both callers check, and after the error label has its
// font, since that font is measured. A box 120 wide leaves 108 for the text beside the left margin
// of 12. One line takes at least 18.
int KitTextField::boxedErrorHeight() const
{
    // A boxed field cannot widen for its message: a longer one wraps, every line shown whole.
    const QFontMetrics metrics(m_error->font());
    const int width = std::max(1, *m_options.width - m_error->contentsMargins().left() -
                                      m_error->contentsMargins().right());
    const int wrapped =
        metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, m_options.error).height();
    return std::max(18, wrapped);
}

// Runs the whole refresh because the message affects more than its label: the outline's colour
// and, in a boxed field, the size of the widget. An empty string removes the error.
void KitTextField::setErrorText(const QString &error)
{
    m_options.error = error;
    refreshKitStyle();
}

// The field takes over the validator: it becomes a child of the line edit, or is deleted at once
// when the field is multi-line, so the caller must not use it after such a call. Null removes the
// filter.
void KitTextField::setValidator(QValidator *validator)
{
    if (!m_edit) {
        delete validator;   // multi-line text is not filtered
        return;
    }
    if (validator)
        validator->setParent(m_edit);
    m_edit->setValidator(validator);
}

// Sizes for the variant and the current m_compact, which has to be set first. A standard field has
// no fixed height, as its height follows the font; dense and date fields always have one, and
// other methods read it without checking.
KitTextField::Sizes KitTextField::sizes() const
{
    switch (m_variant) {
    case Variant::Standard: return {m_compact ? 14 : 12, m_compact ? 16 : 12, m_compact ? 20 : 12, std::nullopt};
    // With height 60 and a width, the box is 60 high; with height 60 and no width it stays at 36,
    // or 46 when compact.
    case Variant::Dense: {
        // The given height applies only to a boxed field (one with a width).
        const int standard = m_compact ? 46 : 36;
        return {m_compact ? 16 : 12, m_compact ? 16 : 12, m_compact ? 12 : 8,
                m_options.width ? m_options.height.value_or(standard) : standard};
    }
    case Variant::Date: return {m_compact ? 16 : 13, m_compact ? 14 : 12, m_compact ? 12 : 8, m_compact ? 46 : 36};
    }
    return {12, 12, 8, std::nullopt};
}

// Height of the frame, with the room for the label but without the error line.
int KitTextField::fieldHeight() const
{
    return m_frame->height();
}

// The order matters: m_compact decides sizes(), the editor's font has to be set before line
// heights are measured, and the error label's font before its wrapped height is. It can be called
// again at any time, as each value is set anew from the theme, the options and the window.
void KitTextField::refreshKitStyle()
{
    const ThemeColors &t = currentTheme();
    const int windowWidth = window()->width();
    m_compact = m_variant == Variant::Dense ? windowWidth < kNarrowWidth : isMobileSize(this);
    const Sizes s = sizes();
    const int inset = m_frame->labelInset();
    QWidget *input = editor();
    input->setFont(monoFont(s.textSize));
    if (m_multi) {
        m_multi->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; color: %1;"
                                              " selection-background-color: %2; }")
                                   .arg(cssColor(t.onSurface), cssColor(t.textSelection)));
        m_multi->viewport()->setAutoFillBackground(false);
    } else {
        // Obscured text reads as one bullet (U+2022) per character, not the style's own dot.
        m_edit->setStyleSheet(
            QStringLiteral("QLineEdit { background: transparent; border: none; color: %1;"
                           " selection-background-color: %2; lineedit-password-character: 8226; }")
                .arg(cssColor(t.onSurface), cssColor(t.textSelection)));
    }
    // The style sheets above name no placeholder colour, so it is passed through the palette.
    QPalette palette = input->palette();
    palette.setColor(QPalette::PlaceholderText, m_variant == Variant::Standard ? QColor(Qt::gray) : withOpacity(t.onSurface, 0.7));
    palette.setColor(QPalette::Text, t.onSurface);
    input->setPalette(palette);
    if (m_multi) {
        const int pad = m_variant == Variant::Standard ? s.verticalPadding / 2 : std::max(4, s.verticalPadding / 2);
        m_frame->layout()->setContentsMargins(12, inset + pad + 2, 12, pad + 2);
    } else {
        // Only the standard field gets vertical padding here. Dense and date fields have a fixed
        // height, and the layout places the line edit within it.
        m_frame->layout()->setContentsMargins(12, inset + (m_variant == Variant::Standard ? s.verticalPadding / 2 : 0), 12,
                                              m_variant == Variant::Standard ? s.verticalPadding / 2 : 0);
    }
    const bool hasError = !m_options.error.isEmpty();
    m_error->setText(m_options.error);
    m_error->setVisible(hasError);
    m_error->setFont(textFont(TextStyle::SmallBody, 11, 400));
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.error)));
    const bool boxed = m_variant == Variant::Dense && m_options.width;
    m_error->setWordWrap(boxed);
    if (m_multi) {
        m_error->setFixedHeight(boxed ? boxedErrorHeight() : 18);
        setSizePolicy(QSizePolicy::Expanding,
                      m_options.fillsHeight ? QSizePolicy::Expanding : QSizePolicy::Fixed);
        updateMultilineHeight();
    } else if (m_variant == Variant::Standard) {
        // Without a label, a text line of 20 and verticalPadding 12 give 0 + 20 + 12 + 8 = 40.
        const int line = QFontMetrics(m_edit->font()).height();
        m_frame->setFixedHeight(inset + line + s.verticalPadding + 8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        // The label's inset comes on top, so the outlined box itself keeps the fixed height: 36
        // with an inset of 8 makes a frame of 44.
        m_frame->setFixedHeight(*s.fixedHeight + inset);
        m_error->setFixedHeight(boxed ? boxedErrorHeight() : 18);
        if (boxed) {
            // Boxed: the given width, and the message's height (20 for one line) more while an
            // error is shown.
            setFixedSize(*m_options.width, m_frame->height() + (hasError ? m_error->height() + 2 : 0));
        } else {
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        }
    }
    m_frame->update();
    updateGeometry();
}

// Only now is the field sure to be in its real window. One built without a parent was its own
// window in the constructor, so the compact choice made there may not hold, and the focus dropper
// must be tied to the window in use.
void KitTextField::showEvent(QShowEvent *event)
{
    watchWindowSize(this);
    installFocusDropper(this);
    refreshKitStyle();
    QWidget::showEvent(event);
}

bool KitTextField::eventFilter(QObject *watched, QEvent *event)
{
    // The frame draws the focus but the editor receives it. update() only schedules the painting,
    // so it runs after the editor has dealt with the event and hasFocus() is current.
    if (watched == editor() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_frame->update();
    if (m_multi && watched == m_multi) {
        if (event->type() == QEvent::Resize)
            updateMultilineHeight();   // wrapping depends on the width
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Enter alone starts a new line in a multi-line field, so Ctrl with Return or the
            // keypad's Enter submits. Returning true keeps the key from the editor, which would
            // otherwise handle it as well.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
                if (m_options.onSubmitted)
                    m_options.onSubmitted(m_multi->toPlainText());
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

ZavorizDateTextField::ZavorizDateTextField(const QString &userDatePattern, const QString &label, TextCallback onChanged,
                                           TextCallback onSubmitted, QWidget *parent)
    : KitTextField(Variant::Date,
                   [&] {
                       // Built in a lambda because the base class needs the finished options
                       // before this constructor's body runs. The hint is made from the date part
                       // of the user's pattern.
                       ZavorizTextFieldOptions options;
                       options.label = label;
                       options.hint = DateFormatHelper::dateHint(DateFormatHelper::dateOnlyPattern(userDatePattern));
                       options.onChanged = std::move(onChanged);
                       options.onSubmitted = std::move(onSubmitted);
                       return options;
                   }(),
                   parent)
{
    // lineEdit() can be used here without a check, as the date variant never gets the multi-line
    // editor.
    lineEdit()->setMaxLength(20);
    lineEdit()->setInputMethodHints(Qt::ImhDate | Qt::ImhTime);
    setValidator(new DateValidator);
}

// Has two states, told apart by m_editing: at rest paintEvent draws label and value on the widget
// itself, and while editing child widgets take their place. render() rebuilds the children at each
// change of state.
ZavorizSaveableTextField::ZavorizSaveableTextField(const QString &initialValue, TextCallback onSave, const QString &label,
                                                   const QString &hint, std::optional<int> width, QWidget *parent)
    : QWidget(parent), m_value(initialValue), m_onSave(std::move(onSave)), m_label(label), m_hint(hint), m_width(width)
{
    setAttribute(Qt::WA_Hover);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (width)
        setFixedWidth(*width);
    setSizePolicy(width ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    render();
}

// Falls back from the value to the hint and then to the label, so the box is not blank while
// either exists; paintEvent dims the text when the value is empty.
QString ZavorizSaveableTextField::shownValue() const
{
    if (!m_value.isEmpty())
        return m_value;
    return m_hint.isEmpty() ? m_label : m_hint;
}

// A second call while editing does nothing, as another render() would replace the field and lose
// what was typed.
void ZavorizSaveableTextField::startEditing()
{
    if (m_editing)
        return;
    m_editing = true;
    render();
}

void ZavorizSaveableTextField::save()
{
    if (!m_editing || !m_field)
        return;
    // Read before render() gives up the field. The text is also copied into the deferred call, so
    // a later change of m_value does not alter what is saved.
    const QString text = m_field->text();
    m_value = text;
    // Cleared before render(), which reads it to choose the state; a second save in the same event
    // then stops at the first check. onSave is called even when the text was not changed.
    m_editing = false;
    render();
    // Deferred to the end of the current event; skipped when the control is gone by then.
    QTimer::singleShot(0, this, [this, text] {
        if (m_onSave)
            m_onSave(text);
    });
}

void ZavorizSaveableTextField::render()
{
    QLayout *layout = this->layout();
    // deleteLater is needed because render() often runs inside a signal of one of these widgets,
    // such as Return in the field or a click on its button. Taking an item out of the layout does
    // not delete its widget, so the two are freed separately; a stretch has no widget.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The old widgets live on until the event loop deletes them; clearing the pointers keeps the
    // other methods from using them.
    m_field = nullptr;
    m_saveButton = nullptr;
    m_editButton = nullptr;
    const bool mobile = isMobileSize(this);
    if (m_editing) {
        ZavorizTextFieldOptions options;
        options.label = m_label;
        options.hint = m_hint;
        options.text = m_value;
        options.autofocus = true;
        m_saveButton = new ZavorizIconButton(materialIcon(u"save"), [this] { save(); }, 16, this);
        m_saveButton->setTooltipText(QStringLiteral("Save"));
        m_saveButton->setCustomIconColor(currentTheme().primary);
        m_saveButton->setObjectName(QStringLiteral("saveButton"));
        // The field, 4 pixels and the button share the given width edge to edge.
        layout->setContentsMargins(0, 0, 0, 0);
        // With a width of 200 and a button 32 wide the field gets 200 - 4 - 32 = 164; it is never
        // made narrower than 40.
        if (m_width)
            options.width = std::max(40, *m_width - 4 - m_saveButton->sizeHint().width());
        m_field = new ZavorizDenseTextField(options, this);
        connect(m_field->lineEdit(), &QLineEdit::returnPressed, this, &ZavorizSaveableTextField::save);
        static_cast<QHBoxLayout *>(layout)->addWidget(m_field, 1);
        layout->addWidget(m_saveButton);
        // setFixedHeight sets minimum and maximum alike, so the minimum is put back to 0 right
        // after it. Together the two lines lift the fixed height of the resting state, in this
        // order only.
        setFixedHeight(QWIDGETSIZE_MAX);
        setMinimumHeight(0);
        // Asked for directly as well, since the autofocus request waits in the queue and gives way
        // to another field that claimed the window first.
        m_field->lineEdit()->setFocus();
    } else {
        static_cast<QHBoxLayout *>(layout)->addStretch(1);
        if (m_hovered) {
            m_editButton = new ZavorizIconButton(materialIcon(u"edit"), [this] { startEditing(); }, mobile ? 10 : 18, this);
            m_editButton->setTooltipText(QStringLiteral("Edit"));
            m_editButton->setBorderless(true);
            m_editButton->setObjectName(QStringLiteral("editButton"));
            layout->addWidget(m_editButton);
        }
        layout->setContentsMargins(10, 0, 8, 0);
        // Fits the rows paintEvent draws: the label from 8 to 24 and the value from 26 to 48.
        setFixedHeight(54);
    }
    update();
}

// The save button stores its colour and has to be given the new one; the resting state reads the
// theme each time it paints.
void ZavorizSaveableTextField::refreshKitStyle()
{
    if (m_saveButton)
        m_saveButton->setCustomIconColor(currentTheme().primary);
    update();
}

void ZavorizSaveableTextField::paintEvent(QPaintEvent *)
{
    if (m_editing)
        return;
    const ThemeColors &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintRoundedBox(p, rect(), 8, m_hovered ? t.hover : QColor(Qt::transparent), Qt::transparent, 1.0);
    // Width kept free at the right, measured from the icon's left edge. In a box 300 wide with the
    // icon at 260 it is 40, so the texts get 300 - 10 - 40 = 250 and end where the icon starts.
    const int right = width() - editIconRect().left();
    const QFont labelFont = textFont(TextStyle::MediumLabel);
    const QFont valueFont = textFont(TextStyle::MediumBody, 14, 400);
    p.setFont(labelFont);
    p.setPen(withOpacity(t.onSurface, 0.7));
    p.drawText(QRect(10, 8, width() - 10 - right, 16), Qt::AlignLeft | Qt::AlignVCenter, m_label);
    p.setFont(valueFont);
    p.setPen(m_value.isEmpty() ? withOpacity(t.onSurface, 0.5) : t.onSurface);
    const QRect valueRect(10, 26, width() - 10 - right, 22);
    p.drawText(valueRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(valueFont).elidedText(shownValue(), Qt::ElideRight, valueRect.width()));
    const QRect icon = editIconRect();
    drawIconGlyph(p, QRectF(icon), materialIcon(u"edit"), withOpacity(t.onSurface, 0.6), icon.width());
}

// Null unless the pointer was over the resting box at the last render().
QWidget *ZavorizSaveableTextField::editButton() const
{
    return m_editButton;
}

QRect ZavorizSaveableTextField::editIconRect() const
{
    const int iconSize = isMobileSize(this) ? 18 : 1;
    // The button of a hovered box stands at the right edge (8 in); the icon keeps 8 before it.
    const int button = m_editButton ? m_editButton->sizeHint().width() + 8 : 0;
    return QRect(width() - 8 - button - iconSize, 18, iconSize, iconSize);
}

// A left click anywhere in the resting box starts editing, not only one on the edit button.
void ZavorizSaveableTextField::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_editing && event->button() == Qt::LeftButton)
        startEditing();
    QWidget::mouseReleaseEvent(event);
}

// While editing, only the flag is recorded: render() would build a new field from m_value and lose
// the typed text. The next render(), after saving, picks the flag up.
void ZavorizSaveableTextField::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    if (!m_editing)
        render();
    QWidget::enterEvent(event);
}

void ZavorizSaveableTextField::leaveEvent(QEvent *event)
{
    m_hovered = false;
    if (!m_editing)
        render();
    QWidget::leaveEvent(event);
}

void ZavorizSaveableTextField::showEvent(QShowEvent *event)
{
    watchWindowSize(this);
    QWidget::showEvent(event);
}

// The field stays open, and m_changed tells whether its text waits to be saved. The save button
// has no layout around it; placeSaveButton positions it inside the area, whose width alone is
// animated.
ZavorizTextFieldWithSave::ZavorizTextFieldWithSave(const QString &initialValue, TextCallback onSave, const QString &label,
                                                   const QString &hint, ZavorizTextFieldType type, QWidget *parent)
    : QWidget(parent), m_initialValue(initialValue), m_onSave(std::move(onSave)), m_type(type)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    ZavorizTextFieldOptions options;
    options.label = label;
    options.hint = hint;
    options.text = initialValue;
    options.numberKeyboard = type == ZavorizTextFieldType::Number;
    m_field = new ZavorizDenseTextField(options, this);
    m_field->setObjectName(QStringLiteral("title_field"));
    layout->addWidget(m_field, 1);
    // The save area: an 8-pixel gap and the button, growing and shrinking over 200 ms.
    m_saveArea = new QWidget(this);
    m_saveArea->setObjectName(QStringLiteral("saveArea"));
    m_saveButton = new ZavorizIconButton(materialIcon(u"save"), [this] { save(); }, 16, m_saveArea);
    m_saveButton->setTooltipText(QStringLiteral("Save"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->hide();
    // The button keeps its full size at 8 pixels in; the narrower area clips it.
    placeSaveButton();
    m_saveArea->setFixedWidth(0);
    // The button takes its window's size once it is in one (a field is often made before it
    // is placed): it asks its parent, the area, to lay it out again.
    m_saveArea->installEventFilter(this);
    // The gap before the button belongs to the area, so with no spacing here it disappears
    // together with the button and the field reaches the full width.
    layout->setSpacing(0);
    layout->addWidget(m_saveArea, 0, Qt::AlignVCenter);
    m_saveAnimation = new QVariantAnimation(this);
    connect(m_saveAnimation, &QVariantAnimation::valueChanged, m_saveArea,
            [area = m_saveArea](const QVariant &v) { area->setFixedWidth(v.toInt()); });
    m_saveAnimation->setDuration(200);
    m_saveAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_field->lineEdit(), &QLineEdit::textChanged, this, &ZavorizTextFieldWithSave::onTextChanged);
    // Return saves only when there is something to save, so pressing it on unchanged text does not
    // call onSave.
    connect(m_field->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (m_changed)
            save();
    });
    m_field->lineEdit()->installEventFilter(this);
}

bool ZavorizTextFieldWithSave::eventFilter(QObject *watched, QEvent *event)
{
    // A running animation is left to finish, since it sets the width itself; otherwise the area is
    // fitted to the button's new size at once.
    if (watched == m_saveArea && event->type() == QEvent::LayoutRequest) {
        placeSaveButton();
        if (m_saveAnimation->state() != QAbstractAnimation::Running)
            m_saveArea->setFixedWidth(saveAreaTargetWidth());
    }
    // A pop-up (the field's own menu) or another window taking the keyboard is no leaving.
    if (m_savesWhenLeft && m_changed && event->type() == QEvent::FocusOut && watched == m_field->lineEdit()) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            save();
    }
    return QWidget::eventFilter(watched, event);
}

void ZavorizTextFieldWithSave::onTextChanged(const QString &text)
{
    // setText calls this method again before it returns, and that inner call does the comparison
    // below, hence the return. It ends because the filtered text is expected to pass the filter
    // unchanged.
    if (m_type == ZavorizTextFieldType::Number) {
        const QString filtered = leadingDecimalNumber(text);
        if (filtered != text) {
            m_field->lineEdit()->setText(filtered);   // re-enters with the filtered text
            return;
        }
    }
    const bool changed = text != m_initialValue;
    // Acts only when the state flips. Starting from "a", typing "ab" shows the button, "abc"
    // changes nothing more, and going back to "a" hides it.
    if (changed == m_changed)
        return;
    m_changed = changed;
    showSaveArea(changed);
}

void ZavorizTextFieldWithSave::showSaveArea(bool shown)
{
    // The button follows the state at once; only the room it takes is animated.
    m_saveButton->setVisible(shown);
    placeSaveButton();
    const int target = shown ? 8 + m_saveButton->sizeHint().width() : 0;
    m_saveAnimation->stop();
    // An animation nobody can see is skipped, and the area gets its final width at once.
    if (!isVisible()) {
        m_saveArea->setFixedWidth(target);
        return;
    }
    // Starts from the width of the moment, so a change halfway turns smoothly: hiding at 20 of 40
    // pixels runs from 20 to 0.
    m_saveAnimation->setStartValue(m_saveArea->width());
    m_saveAnimation->setEndValue(target);
    m_saveAnimation->start();
}

void ZavorizTextFieldWithSave::placeSaveButton()
{
    const QSize size = m_saveButton->sizeHint();
    m_saveButton->setGeometry(8, 0, size.width(), size.height());
    m_saveArea->setFixedHeight(size.height());
}

// Gives the same width as showSaveArea aims for, because the callers there set m_changed first. A
// button 32 wide makes 40.
int ZavorizTextFieldWithSave::saveAreaTargetWidth() const
{
    return m_changed ? 8 + m_saveButton->sizeHint().width() : 0;
}

// A new value replaces whatever the user has typed; the same value again leaves the typed text
// alone.
void ZavorizTextFieldWithSave::setInitialValue(const QString &value)
{
    if (value == m_initialValue)
        return;
    // Stored before the text is set, since setText runs onTextChanged, which compares with it.
    // m_changed is still cleared afterwards, because the number filter may shorten the given value
    // and so make it count as a change.
    m_initialValue = value;
    m_field->lineEdit()->setText(value);
    m_changed = false;
    showSaveArea(false);
}

// onSave runs directly, before the button is hidden. m_initialValue is not touched here;
// setInitialValue is what moves it to the saved text.
void ZavorizTextFieldWithSave::save()
{
    if (m_onSave)
        m_onSave(m_field->text());
    m_changed = false;
    showSaveArea(false);
}

}  // namespace zavoriz

#include "moc_zavoriz_text_field.cpp"
