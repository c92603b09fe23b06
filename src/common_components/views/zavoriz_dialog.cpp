/*
 * Covers a window with a dimming child widget, lays out a panel on it and completes a future once
 * with the user's choice or with nothing. open picks a form from the window's size and the
 * options, and the constructor builds the panel and enters the dialog in the list of open ones.
 * Buttons end in finish with a value, while Escape, the barrier and the close buttons end there
 * through dismiss with an empty result. Filters on the window and the application lead to
 * layoutPanel and moveFocusWithin, so the panel follows size changes and the keyboard focus stays
 * inside. With several dialogs in one window, only the newest one guards the focus.
 */
#include "common_components/views/zavoriz_dialog.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/kit_rules.h"
#include "common_components/material_icons.h"
#include "common_components/views/anchored_popover.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog_parts.h"
#include "utils/then_in.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPromise>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace zavoriz {

// The two ends of one result: finish or the destructor writes to the promise, and future() hands
// out copies of the future taken from it.
struct ZavorizDialog::State {
    QPromise<Result> promise;
    QFuture<Result> future;
};

namespace {

// TabFocus must be in the policy as a whole, so a widget with StrongFocus passes and one with
// ClickFocus does not. A widget with a focus proxy is skipped because setting the focus on it
// would give it to the proxy instead.
bool takesTabFocus(const QWidget *w)
{
    return w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
           !w->focusProxy();
}

// Whether `w` is one of the dialog's widgets, or lies in a pop-up that one of them opened (a
// pop-up floats over the window, outside its trigger's widget tree; one pop-up may open another).
bool holdsWidget(const ZavorizDialog *dialog, const QWidget *w)
{
    // Each round climbs from the widget to the nearest pop-up and jumps to that pop-up's anchor.
    // With no pop-up above, the dialog's own tree decides. Eight nested pop-ups are followed; the
    // limit also ends the walk should the anchors form a circle. The dialog itself does not count
    // as held, so callers that care compare with it first.
    constexpr int kMaxPopUpDepth = 8;
    for (int depth = 0; w && depth <= kMaxPopUpDepth; ++depth) {
        const QWidget *popUp = w;
        while (popUp && !qobject_cast<const AnchoredPopover *>(popUp))
            popUp = popUp->parentWidget();
        if (!popUp)
            return dialog->isAncestorOf(w);
        w = static_cast<const AnchoredPopover *>(popUp)->anchor();
    }
    return false;
}

// The unfinished dialogs of all windows in the order they were opened, the newest last. topmost
// relies on that order. Both finish and the destructor remove their entry, and the second removal
// simply finds nothing.
QList<ZavorizDialog *> &openDialogs()
{
    static QList<ZavorizDialog *> dialogs;
    return dialogs;
}

} // namespace

ZavorizDialogForm ZavorizDialog::chooseForm(bool mobile, bool emptyContent,
                                            const ZavorizDialogOptions &options)
{
    // Actions without content make an alert. The order of the tests matters: on the desktop an
    // alert wins over useKitDialog being false, while on a mobile-size window useBottomSheet wins
    // over the alert. A message with two buttons and useBottomSheet set is thus DesktopAlert in a
    // large window and MobileBottomSheet in a small one.
    const bool alertForm = !options.actions.isEmpty() && emptyContent;
    if (!mobile) {
        if (alertForm)
            return ZavorizDialogForm::DesktopAlert;
        if (!options.useKitDialog)
            return ZavorizDialogForm::DesktopPlain;
        return ZavorizDialogForm::DesktopKit;
    }
    if (options.useBottomSheet)
        return ZavorizDialogForm::MobileBottomSheet;
    if (alertForm)
        return ZavorizDialogForm::MobileAlert;
    return ZavorizDialogForm::MobileContent;
}

// The dialog becomes a child of the window, so it is destroyed with it. Everything is built here,
// but nothing is shown or focused until open does so.
ZavorizDialog::ZavorizDialog(QWidget *window, QWidget *content, ZavorizDialogOptions options,
                             ZavorizDialogForm form)
    : QWidget(window), m_state(std::make_shared<State>()), m_window(window), m_content(content),
      m_options(std::move(options)), m_form(form)
{
    // Taken and started before anything can end the dialog, so finish and the destructor only have
    // to add a result and close the promise.
    m_state->future = m_state->promise.future();
    m_state->promise.start();
    // The starting share of the window's height is brought within the sheet's limits; std::clamp
    // requires that the minimum is not above the maximum.
    if (m_options.draggableSheet)
        m_sheetFraction = std::clamp(m_options.draggableSheet->initial, m_options.draggableSheet->minimum,
                                     m_options.draggableSheet->maximum);
    // Read now because open moves the focus into the dialog right after construction. A widget in
    // another window is not remembered, so closing never pulls the focus across windows.
    if (QWidget *focused = QApplication::focusWidget(); focused && focused->window() == window)
        m_returnFocus = focused;
    // Mouse events the dialog leaves unhandled would otherwise travel on to the window behind the
    // barrier.
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(window->rect());
    // Tells eventFilter about the window's resizes, so the barrier and the panel follow them. The
    // paints of the panel and the layout requests of the content reach eventFilter through the
    // application's filter set next.
    window->installEventFilter(this);
    qApp->installEventFilter(this); // keeps the keyboard focus inside the dialog
    build();
    openDialogs().append(this);
}

ZavorizDialog::~ZavorizDialog()
{
    qApp->removeEventFilter(this);
    openDialogs().removeAll(this);
    // A dialog destroyed before finish, for example together with its window, still delivers an
    // empty result. Otherwise the promise's own destructor would cancel the future, and
    // continuations waiting for a value would not run. After finish this is skipped, so there is
    // never a second result.
    if (!m_finished) {
        m_finished = true;
        m_state->promise.addResult(Result{});
        m_state->promise.finish();
    }
}

QFuture<ZavorizDialog::Result> ZavorizDialog::future() const
{
    return m_state->future;
}

// The search starts at the widget itself and goes up the parents, so the innermost dialog is
// found; a null widget gives null.
ZavorizDialog *ZavorizDialog::containing(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *dialog = qobject_cast<ZavorizDialog *>(w))
            return dialog;
    }
    return nullptr;
}

// The newest unfinished dialog in the context's window. Without a context the window is not
// compared, and the newest dialog of any window is returned.
ZavorizDialog *ZavorizDialog::topmost(QWidget *context)
{
    QWidget *window = context ? context->window() : nullptr;
    const QList<ZavorizDialog *> &dialogs = openDialogs();
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
        if (!window || (*it)->m_window == window)
            return *it;
    }
    return nullptr;
}

// The context must not be null, as its window is read at once; the content may be, and then counts
// as empty when the form is chosen. The dialog deletes itself after finishing, so a caller that
// keeps the pointer must allow for that.
ZavorizDialog *ZavorizDialog::open(QWidget *content, QWidget *context, ZavorizDialogOptions options,
                                   std::optional<ZavorizDialogForm> forcedForm)
{
    QWidget *window = context->window();
    // The options are read here, before the next statement moves them into the dialog.
    const ZavorizDialogForm form =
        forcedForm.value_or(chooseForm(isMobileSize(window), content == nullptr, options));
    auto *dialog = new ZavorizDialog(window, content, std::move(options), form);
    // Qualified because the static show of this class hides the one inherited from QWidget.
    dialog->QWidget::show();
    dialog->raise();
    // Content that took the focus as it was shown (a search field, an autofocus field) keeps it.
    QWidget *focused = dialog->focusWidget();
    if (focused && focused != dialog && dialog->isAncestorOf(focused))
        return dialog;
    // The last button is the rightmost one: with the actions Cancel and OK the focus starts on OK.
    // Without buttons the dialog takes the focus itself, so that Escape still reaches
    // keyPressEvent.
    if (!dialog->m_actionButtons.isEmpty())
        dialog->m_actionButtons.last()->setFocus();
    else
        dialog->setFocus();
    return dialog;
}

QFuture<ZavorizDialog::Result> ZavorizDialog::show(QWidget *content, QWidget *context,
                                                   ZavorizDialogOptions options)
{
    return open(content, context, std::move(options))->future();
}

// Fills one vertical layout according to the form. The content gets stretch 1 in each form, so
// spare height goes to it and not to the labels or buttons. layoutPanel comes last because it
// measures the finished layout.
void ZavorizDialog::build()
{
    const bool sheet = m_form == ZavorizDialogForm::MobileBottomSheet;
    auto *panel = new dialog_parts::DialogPanel(
        sheet, [this] { dismiss(); }, this);
    m_panel = panel;
    auto *layout = new QVBoxLayout(panel);
    layout->setSpacing(0);
    const bool hasTitle = !m_options.title.isEmpty();
    const bool hasMessage = !m_options.message.isEmpty();

    switch (m_form) {
    case ZavorizDialogForm::DesktopAlert:
    case ZavorizDialogForm::DesktopKit: {
        layout->setContentsMargins(desktopKitPadding, desktopKitPadding, desktopKitPadding,
                                   desktopKitPadding);
        if (hasTitle)
            layout->addWidget(dialog_parts::makeLabel(
                m_options.title, textFont(TextStyle::MediumTitle, 16, 600), &ThemeColors::onSurface));
        if (hasMessage) {
            layout->addSpacing(hasTitle ? 8 : 0);
            layout->addWidget(dialog_parts::makeLabel(m_options.message, textFont(TextStyle::SmallBody),
                                                      &ThemeColors::kitMutedForeground));
        }
        if (m_content) {
            // A gap is added only below something: content under a title or message starts 16
            // lower, content alone starts at the padding.
            layout->addSpacing(hasTitle || hasMessage ? 16 : 0);
            layout->addWidget(dialog_parts::bodyOf(m_content, panel), 1);
        }
        if (!m_options.actions.isEmpty()) {
            layout->addSpacing(20);
            layout->addWidget(buildActionRow(false));
        }
        break;
    }
    // The bare form: the content fills the panel to its edges and brings any heading or buttons of
    // its own, as the frame from showFullScreen does.
    case ZavorizDialogForm::DesktopPlain:
        layout->setContentsMargins(0, 0, 0, 0);
        if (m_content)
            layout->addWidget(dialog_parts::bodyOf(m_content, panel), 1);
        break;
    case ZavorizDialogForm::MobileBottomSheet:
        layout->setContentsMargins(16, 8, 16, 16);
        // Only a draggable sheet connects its handle to dragSheetBy; on other sheets the handle
        // has no callback.
        if (m_options.draggableSheet)
            layout->addWidget(new dialog_parts::DragHandle(panel, [this](int dy) { dragSheetBy(dy); }));
        else
            layout->addWidget(new dialog_parts::DragHandle(panel));
        layout->addSpacing(16);
        if (hasTitle && m_options.closeButton) {
            auto *head = new QHBoxLayout;
            head->addWidget(dialog_parts::makeLabel(m_options.title,
                                                    textFont(TextStyle::MediumTitle, 16, 600),
                                                    &ThemeColors::onSurface),
                            1);
            auto *close = new ZavorizIconButton(
                materialIcon("close"), [this] { dismiss(); }, 18, panel);
            close->setObjectName(QStringLiteral("sheetCloseButton"));
            close->setBorderless(true);
            close->setTooltipText(QStringLiteral("Close"));
            head->addWidget(close);
            layout->addLayout(head);
            layout->addSpacing(12);
        } else if (hasTitle) {
            layout->addWidget(dialog_parts::makeLabel(
                m_options.title, textFont(TextStyle::MediumTitle, 16, 600), &ThemeColors::onSurface));
            layout->addSpacing(12);
        }
        // Content that already is a scroll area is not wrapped in a second one and goes the
        // ordinary way below.
        if (m_content && m_options.draggableSheet && !qobject_cast<QScrollArea *>(m_content)) {
            // The sheet's height is the user's: its content scrolls within it.
            auto *scroll = new QScrollArea(panel);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // Lets the content take the viewport's width and grow with it; otherwise it would keep
            // its own size and ignore the sheet's.
            scroll->setWidgetResizable(true);
            scroll->viewport()->setAutoFillBackground(false);
            scroll->setWidget(m_content);
            layout->addWidget(scroll, 1);
        } else if (m_content) {
            layout->addWidget(dialog_parts::bodyOf(m_content, panel), 1);
        }
        layout->addSpacing(16);
        break;
    case ZavorizDialogForm::MobileAlert:
        layout->setContentsMargins(24, 24, 24, 12);
        if (hasTitle)
            layout->addWidget(dialog_parts::makeLabel(m_options.title, textFont(TextStyle::LargeTitle),
                                                      &ThemeColors::onSurface));
        if (hasMessage) {
            layout->addSpacing(12);
            layout->addWidget(dialog_parts::makeLabel(m_options.message, textFont(TextStyle::MediumBody),
                                                      &ThemeColors::onSurface));
        }
        // chooseForm picks this form only without content, so there is content here only when open
        // was given the form explicitly.
        if (m_content) {
            layout->addSpacing(12);
            layout->addWidget(dialog_parts::bodyOf(m_content, panel), 1);
        }
        layout->addSpacing(16);
        layout->addWidget(buildActionRow(true));
        break;
    case ZavorizDialogForm::MobileContent: {
        layout->setContentsMargins(20, 20, 20, 12);
        if (hasTitle) {
            layout->addWidget(dialog_parts::makeLabel(m_options.title, textFont(TextStyle::LargeTitle),
                                                      &ThemeColors::onSurface));
            layout->addSpacing(12);
        }
        if (m_content)
            layout->addWidget(dialog_parts::bodyOf(m_content, panel), 1);
        if (!m_options.actions.isEmpty()) {
            auto *divider = new KitThemed<QWidget>(
                [](QWidget *d) {
                    d->setStyleSheet(
                        QStringLiteral("background: %1;").arg(cssColor(currentTheme().outlineVariant)));
                },
                panel);
            divider->setFixedHeight(1);
            layout->addSpacing(12);
            layout->addWidget(divider);
            layout->addSpacing(8);
            layout->addWidget(buildActionRow(true));
        }
        break;
    }
    }
    layoutPanel();
}

QWidget *ZavorizDialog::buildActionRow(bool mobileButtons)
{
    // One row for all actions, in the caller's order and pushed to the right by the leading
    // stretch. m_actionButtons keeps the same order, which open relies on when it focuses the last
    // one.
    auto *row = new QWidget(m_panel);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    for (const ZavorizDialogAction &action : m_options.actions) {
        // Each press starts from a fresh copy of the action's preset value. onPress may replace it
        // through the reference, or return false to keep the dialog open. The date picker's OK has
        // no preset and writes the chosen day, which finish then delivers; an action with neither
        // value nor handler ends like a dismissal.
        auto press = [this, action]() {
            std::optional<QVariant> value = action.value;
            if (action.onPress && !action.onPress(value))
                return;
            finish(value);
        };
        KitButton *button = nullptr;
        // On mobile forms every action is a text button, and only the destructive one differs, by
        // its red label.
        if (mobileButtons) {
            button = new ZavorizTextButton(action.label, press, row);
            if (action.style == ZavorizDialogActionStyle::Destructive)
                button->setCustomLabelColor(QColor(Qt::red));
        } else {
            // A style added to the enumeration needs a case here, because the lines after the
            // switch use the button without checking it.
            switch (action.style) {
            case ZavorizDialogActionStyle::Cancel:
                button = new ZavorizOutlinedButton(action.label, press, row);
                break;
            case ZavorizDialogActionStyle::Text:
                button = new ZavorizTextButton(action.label, press, row);
                break;
            case ZavorizDialogActionStyle::Primary:
                button = new ZavorizButton(action.label, press, row);
                break;
            case ZavorizDialogActionStyle::Destructive:
                button = new ZavorizButtonDestructive(action.label, press, row);
                break;
            }
        }
        button->setObjectName(action.label);
        layout->addWidget(button);
        m_actionButtons.append(button);
    }
    return row;
}

// Works out the panel's size for the form and then its place. It can be called again at any time:
// on a resize, after a drag or when the content asks for another size. Sheets and inset panels are
// placed directly and return early; the others go on to the centring below.
void ZavorizDialog::layoutPanel()
{
    if (!m_panel)
        return;
    setGeometry(m_window->rect());
    const int w = width();
    const int h = height();
    // Wrapped text gets taller as the panel gets narrower, so the width is fixed first and the
    // height asked for that width.
    auto heightFor = [this](int width) {
        QLayout *l = m_panel->layout();
        return l->hasHeightForWidth() ? l->totalHeightForWidth(width) : l->totalSizeHint().height();
    };
    QRect geometry;
    switch (m_form) {
    case ZavorizDialogForm::DesktopAlert: {
        // At most 440 wide with 24 free on each side: a window 1000 wide gives 440, one 400 wide
        // gives 352.
        const int pw = std::min(w - 48, 440);
        geometry = QRect(0, 0, pw, std::min(h - 48, heightFor(pw)));
        break;
    }
    case ZavorizDialogForm::DesktopKit: {
        // The caller's maxWidth is raised to at least 200 and cut to the window. Within that cap
        // the panel takes its layout's width, but not less than 360. The cap wins: a maxWidth of
        // 320 gives 320 in a wide window, not 360.
        const int pw = std::min(w - 48, std::max(m_options.maxWidth.value_or(800), 200));
        geometry = QRect(0, 0, std::min(pw, std::max(m_panel->layout()->totalSizeHint().width(), 360)), 0);
        geometry.setHeight(std::min(h - 48, heightFor(geometry.width())));
        break;
    }
    case ZavorizDialogForm::DesktopPlain: {
        if (m_options.windowInset) {
            const int inset = *m_options.windowInset;
            m_panel->setGeometry(rect().adjusted(inset, inset, -inset, -inset));
            return;
        }
        const QSize hint = m_panel->layout()->totalSizeHint();
        const int pw = std::min(w - 48, std::max(hint.width(), 200));
        geometry = QRect(0, 0, pw, std::min(h - 48, heightFor(pw)));
        break;
    }
    case ZavorizDialogForm::MobileBottomSheet: {
        if (m_options.draggableSheet) {
            // The height comes from the dragged share alone, not from the content: in a window 800
            // high a share of 0.5 gives a panel of 400 starting at 400.
            const int ph = int(h * m_sheetFraction);
            m_panel->setGeometry(0, h - ph, w, ph);
            return;
        }
        const int maxHeight = m_options.maxHeight.value_or(int(h * 0.8));
        const int ph = std::min(maxHeight, heightFor(w));
        m_panel->setGeometry(0, h - ph, w, ph);
        return;
    }
    case ZavorizDialogForm::MobileAlert:
    case ZavorizDialogForm::MobileContent: {
        // Nine tenths of the width, with an alert stopping at 400: a window 500 wide gives an
        // alert of 400 and a content dialog of 450.
        const int pw = std::min(int(w * 0.9), m_form == ZavorizDialogForm::MobileAlert ? 400 : w);
        const int maxHeight = m_options.maxHeight.value_or(int(h * 0.8));
        geometry = QRect(0, 0, pw, std::min(maxHeight, heightFor(pw)));
        break;
    }
    }
    geometry.moveCenter(rect().center());
    // Once seen, the panel keeps its top edge while the content grows, and moves only as far as it
    // must to fit. In a window 800 high, a panel 300 high starts at 250. Grown to 400 it stays at
    // 250; grown to 600 it moves up to 176, which leaves 24 below. If the dialog's own size has
    // changed, the panel is centred anew.
    if (m_seenTop && m_seenIn == size()) {
        const int margin = std::min(24, geometry.top());
        geometry.moveTop(std::max(margin, std::min(*m_seenTop, h - margin - geometry.height())));
    }
    m_panel->setGeometry(geometry);
    if (m_seenTop) {
        m_seenTop = geometry.top();
        m_seenIn = size();
    }
}

void ZavorizDialog::dragSheetBy(int dy)
{
    // Also keeps the division below from a window without height.
    if (!m_options.draggableSheet || !m_window || m_window->height() <= 0)
        return;
    const ZavorizSheetHeights &limits = *m_options.draggableSheet;
    // A downward step is positive and makes the sheet lower: at a window height of 800, a dy of
    // -80 raises the share from 0.5 to 0.6. Each step is applied to the current share, so dy is
    // the movement since the last call.
    m_sheetFraction =
        std::clamp(m_sheetFraction - double(dy) / m_window->height(), limits.minimum, limits.maximum);
    layoutPanel();
}

// The single way to end an open dialog; later calls return at once, so a second press or Escape
// during closing changes nothing. The filters go before hide, so the focus changes it causes are
// not pulled back in. The result is delivered after the dialog is hidden and off the list, so code
// continuing from it can open the next dialog.
void ZavorizDialog::finish(const Result &result)
{
    if (m_finished)
        return;
    m_finished = true;
    m_window->removeEventFilter(this);
    qApp->removeEventFilter(this);
    openDialogs().removeAll(this);
    // Asked before hide, which takes the focus away from the dialog's widgets.
    const bool hadFocus = QApplication::focusWidget() &&
                          (QApplication::focusWidget() == this || isAncestorOf(QApplication::focusWidget()));
    hide();
    // Back to the control that opened the dialog, unless the focus has gone elsewhere already.
    if (m_returnFocus && m_returnFocus->isVisible() && m_returnFocus->isEnabled() &&
        (hadFocus || !QApplication::focusWidget()))
        m_returnFocus->setFocus(Qt::OtherFocusReason);
    m_state->promise.addResult(result);
    m_state->promise.finish();
    // Deferred because finish usually runs inside a press handler of one of the dialog's own
    // buttons, or in its own event handler.
    deleteLater();
}

void ZavorizDialog::dismiss()
{
    finish(std::nullopt);
}

void ZavorizDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor barrier = m_options.barrierColor.value_or(QColor(0, 0, 0, 102)); // black at 40 %
    p.fillRect(rect(), barrier);
}

void ZavorizDialog::mousePressEvent(QMouseEvent *event)
{
    // A click on the barrier; clicks on the panel never reach here. The plain desktop form is
    // always dismissible; the others follow the caller's option.
    if (!m_panel->geometry().contains(event->position().toPoint()) &&
        (m_options.barrierDismissible || m_form == ZavorizDialogForm::DesktopPlain))
        dismiss();
    // Accepted even when nothing is dismissed, so a press on the barrier goes no further. The
    // dialog still exists after dismiss, since its deletion is deferred.
    event->accept();
}

void ZavorizDialog::keyPressEvent(QKeyEvent *event)
{
    // Closes the dialog whatever barrierDismissible says. A control inside that handles Escape
    // itself keeps it, because the key comes here only when the child leaves it unhandled.
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ZavorizDialog::refreshKitStyle()
{
    update();
    if (m_panel)
        m_panel->update();
}

// Returns true in every case, so eventFilter swallows the Tab even when there is nowhere to go.
bool ZavorizDialog::moveFocusWithin(bool forward)
{
    // Walks the window's focus chain and keeps only the widgets inside this dialog, so Tab and
    // Shift+Tab cycle through the dialog's controls and never reach the page behind it.
    QWidget *start = QApplication::focusWidget();
    if (!start || !isAncestorOf(start))
        start = this;
    QWidget *w = start;
    // The focus chain is a ring, so the walk normally ends on returning to its start; the count
    // bounds it if that widget is never met again.
    for (int guard = 0; guard < 10000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == start)
            break;
        if (isAncestorOf(w) && takesTabFocus(w)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    if (start != this && isAncestorOf(start))
        return true; // the only focusable control: focus stays where it is
    // No control can take the focus, so the dialog holds it and still receives Escape.
    setFocus(Qt::TabFocusReason);
    return true;
}

// Objects that are not widgets, such as the native window that gets key events first, are turned
// away by the cast. Asking for the topmost dialog keeps two stacked dialogs from pulling the focus
// back and forth.
bool ZavorizDialog::ownsFocusFor(QObject *watched) const
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || m_finished || !isVisible() || widget->window() != m_window)
        return false;
    return topmost(m_window) == this;
}

// What the content and the panel ask for now, not the sizes they have. The content's height is
// taken at its present width, so text that wraps onto another line counts as a change.
std::array<QSize, 2> ZavorizDialog::wantedSizes() const
{
    QSize content;
    if (m_content)
        content = QSize(m_content->sizeHint().width(), m_content->hasHeightForWidth()
                                                           ? m_content->heightForWidth(m_content->width())
                                                           : m_content->sizeHint().height());
    const QSize panel = m_panel && m_panel->layout() ? m_panel->layout()->totalSizeHint() : QSize();
    return {content, panel};
}

QFuture<ZavorizDialog::Result> ZavorizDialog::showFullScreen(QWidget *content, QWidget *context,
                                                             const QString &frameName)
{
    auto *frame = new QWidget;
    frame->setObjectName(frameName);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *close = new ZavorizIconButton(materialIcon("close"), {}, 16, frame);
    close->setObjectName(QStringLiteral("closeFullScreen"));
    close->setTooltipText(QStringLiteral("Close"));
    // The dialog does not exist yet when the button is made, so the handler looks it up from the
    // frame at the time of the press.
    QPointer<QWidget> guard(frame);
    close->setPressHandler([guard] {
        if (ZavorizDialog *dialog = guard ? ZavorizDialog::containing(guard) : nullptr)
            dialog->dismiss();
    });
    row->addWidget(close);
    column->addLayout(row);
    column->addWidget(content, 1);
    ZavorizDialogOptions options;
    // Content in a desktop window would otherwise get the kit form, and windowInset is read only
    // by the plain one. A window of 1000 by 800 gives a panel of 936 by 736.
    options.useKitDialog = false;
    options.windowInset = 32;
    return show(frame, context, options);
}

bool ZavorizDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        layoutPanel();
    // The first paint is when the user sees the panel's place; until then layoutPanel is free to
    // centre it again on each call.
    if (watched == m_panel && event->type() == QEvent::Paint && !m_seenTop) {
        m_seenTop = m_panel->y();
        m_seenIn = size();
    }
    // The content changed what it asks for (another page of it, a section that opens): the
    // panel takes its new size once the content's layout has done its work, so what was below
    // stays in sight; a draggable sheet keeps the user's height.
    if (event->type() == QEvent::LayoutRequest && m_panel && !m_relayoutPending &&
        !m_options.draggableSheet && (watched == m_content || watched == m_panel)) {
        // Joins a burst of layout requests into one pass; it is cleared as the pass begins, so
        // later requests can start another.
        m_relayoutPending = true;
        QTimer::singleShot(0, this, [this] {
            m_relayoutPending = false;
            // Only a change of what the content or the panel asks for moves the panel: the new
            // layout below asks for a layout again, which would otherwise start this anew.
            const std::array<QSize, 2> wanted = wantedSizes();
            if (wanted == m_wantedSizes)
                return;
            m_wantedSizes = wanted;
            // The body's size follows its content's: its layout asks for it again.
            if (m_content && m_content->parentWidget() && m_content->parentWidget()->parentWidget())
                if (auto *body = qobject_cast<QScrollArea *>(m_content->parentWidget()->parentWidget());
                    body && body->widget() == m_content)
                    body->updateGeometry();
            // Drops the cached size hints, so layoutPanel measures the content as it is now.
            if (m_panel && m_panel->layout())
                m_panel->layout()->invalidate();
            layoutPanel();
        });
    }
    if (event->type() == QEvent::KeyPress && ownsFocusFor(watched)) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool tab =
            key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        // Shift+Tab may arrive as Backtab or as Tab with Shift. In the second case both flags are
        // true, and backtab decides the direction.
        const bool backtab = key->key() == Qt::Key_Backtab ||
                             (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if (tab || backtab) {
            // Multi-line editors that take Tab as text keep it.
            QWidget *focused = QApplication::focusWidget();
            bool editorTakesTab = false;
            if (auto *plain = qobject_cast<QPlainTextEdit *>(focused))
                editorTakesTab = !plain->tabChangesFocus();
            else if (auto *rich = qobject_cast<QTextEdit *>(focused))
                editorTakesTab = !rich->tabChangesFocus();
            // The application's filter also sees an unhandled key on its way up through the
            // parents; only the event sent to the focus holder itself moves the focus.
            if (!editorTakesTab && watched == focused)
                return moveFocusWithin(!backtab);
        }
    }
    // ownsFocusFor has to be tested before the cast, as it establishes that the object is a
    // widget.
    if (event->type() == QEvent::FocusIn && watched != this && ownsFocusFor(watched) &&
        !holdsWidget(this, static_cast<QWidget *>(watched))) {
        // Focus reached the page behind the modal dialog (by code or a shortcut): take it back.
        // A pop-up of the dialog's own controls keeps it: taking it at a press there would
        // cancel the click before its release.
        QTimer::singleShot(0, this, [this] {
            // Read again because the focus may have moved on, or the dialog finished, before the
            // timer ran. From outside the dialog, moveFocusWithin starts at the dialog itself and
            // takes the next control in the chain.
            QWidget *focused = QApplication::focusWidget();
            if (!m_finished && (!focused || (focused != this && !holdsWidget(this, focused))))
                moveFocusWithin(true);
        });
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zavoriz

#include "moc_zavoriz_dialog.cpp"
