/*
 * Shows the command palette and turns typing, keys and pointer moves into calls on its
 * CommandPaletteController. showCommandDialog gathers the commands and hands a new CommandDialog
 * to ZavorizDialog. Typed text goes to setQuery, arrows and Enter to moveSelection and
 * runSelected, hover and clicks to setSelectedIndex and runEntry; the controller's signals come
 * back to resize, repaint and scroll the list or to close the palette. The list keeps no rows of
 * its own: painting, hit testing and sizing all read shownCommands, so their row geometry has to
 * agree.
 */
#include "app/commands/views/command_dialog.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "app/commands/command_palette_controller.h"
#include "app/commands/global_command_service.h"
#include "common_components/date_format_helper.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_dialog.h"
#include "navigation/zavoriz_destination.h"
#include "settings/settings_provider.h"
#include "utils/when_done.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace zavoriz {

namespace {

// Returned by reference so that the constructor can assign it. The QPointer clears itself when the
// dialog is destroyed, which is why the destructor has nothing to reset and openCommandDialog then
// gives nullptr.
QPointer<CommandDialog> &currentDialog()
{
    static QPointer<CommandDialog> dialog;
    return dialog;
}

constexpr int kRowPadding = 8;

} // namespace

// The painted rows of the shown commands.
class CommandListView final : public QWidget {
public:
    explicit CommandListView(CommandPaletteController &controller) : m_controller(controller)
    {
        // Without tracking, move events come only while a button is held, and hovering would not
        // move the selection.
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
        // Rows shortened to the panel's width show their whole text as the tooltip of the row
        // under the pointer.
        setProperty("rowTooltips", true);
    }

    int rowHeight(const Command &command) const
    {
        int h = kRowPadding * 2 + QFontMetrics(nameFont()).height();
        if (!command.secondaryParts.isEmpty() || command.secondaryText)
            h += 2 + QFontMetrics(secondaryFont()).height();
        if (!command.tags.isEmpty())
            h += 4 + 18;
        return h;
    }
    // Sums the rows above the index, each followed by a gap of 2, after a top margin of 4. An
    // index equal to the number of rows is allowed and gives the end of the list: rows of 33 and
    // 50 give 4 + 35 + 52 = 91, from which sizeHint makes 95.
    int rowTop(int index) const
    {
        int y = 4;
        const QList<Command> &shown = m_controller.shownCommands();
        for (int i = 0; i < index && i < shown.size(); ++i)
            y += rowHeight(shown.at(i)) + 2;
        return y;
    }
    // Gives -1 for the margins and for the gaps between rows, so callers check before using the
    // result. A first row of 33 covers 4 to 36; 37 and 38 belong to no row, and the next starts at
    // 39.
    int rowAt(int y) const
    {
        int top = 4;
        const QList<Command> &shown = m_controller.shownCommands();
        for (int i = 0; i < shown.size(); ++i) {
            const int h = rowHeight(shown.at(i));
            if (y >= top && y < top + h)
                return i;
            top += h + 2;
        }
        return -1;
    }
    QSize sizeHint() const override
    {
        return QSize(600, rowTop(int(m_controller.shownCommands().size())) + 4);
    }
    void refresh()
    {
        // The scroll area resizes this widget to its viewport; the minimum height keeps the rows
        // at full size, so a long list scrolls instead of being cut off.
        setMinimumHeight(sizeHint().height());
        updateGeometry();
        update();
    }

protected:
    static QFont nameFont() { return textFont(TextStyle::MediumBody, 14, 500); }
    static QFont secondaryFont() { return textFont(TextStyle::SmallBody, 12); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeColors &t = currentTheme();
        const QList<Command> &shown = m_controller.shownCommands();
        // The ask entry is recognised by its name alone. Only an exact match gets the accent
        // colour and the border, so this text has to stay equal to the name the entry is given.
        const QString askName = QStringLiteral("Ask ") + assistantDisplayName();
        int y = 4;
        for (int i = 0; i < shown.size(); ++i) {
            const Command &command = shown.at(i);
            const int h = rowHeight(command);
            const QRectF row(4, y, width() - 8, h);
            const bool ask = command.name == askName;
            const bool selected = i == m_controller.selectedIndex();
            const QColor accent = t.primary;
            paintRoundedBox(p, row, 6, selected ? withOpacity(t.primary, 0.12) : QColor(Qt::transparent),
                            ask ? withOpacity(accent, 0.6) : QColor(Qt::transparent), ask ? 1 : 0);
            drawIconGlyph(p, QRectF(row.left() + 10, row.top() + kRowPadding + 1, 16, 16), command.icon,
                          ask ? accent : t.onSurface, 16);
            const int textLeft = int(row.left()) + 10 + 16 + 10;
            const int textWidth = int(row.right()) - textLeft - 8;
            int ty = int(row.top()) + kRowPadding;
            p.setFont(nameFont());
            p.setPen(ask ? accent : t.onSurface);
            const int nameHeight = QFontMetrics(nameFont()).height();
            p.drawText(QRect(textLeft, ty, textWidth, nameHeight), Qt::AlignVCenter | Qt::AlignLeft,
                       QFontMetrics(nameFont()).elidedText(command.name, Qt::ElideRight, textWidth));
            ty += nameHeight + 2;
            // The parts win over the single text when a command has both; the tooltip in event()
            // makes the same choice.
            const QString second = !command.secondaryParts.isEmpty()
                                       ? command.secondaryParts.join(QLatin1Char(' '))
                                       : command.secondaryText.value_or(QString());
            if (!second.isEmpty()) {
                p.setFont(secondaryFont());
                // Grey that keeps its contrast on the white panel and on a selected row.
                p.setPen(t.dark ? QColor(0x9E, 0x9E, 0x9E) : QColor(0x61, 0x61, 0x61));
                const int sh = QFontMetrics(secondaryFont()).height();
                p.drawText(QRect(textLeft, ty, textWidth, sh), Qt::AlignVCenter | Qt::AlignLeft,
                           QFontMetrics(secondaryFont()).elidedText(second, Qt::ElideRight, textWidth));
                ty += sh;
            }
            if (!command.tags.isEmpty()) {
                ty += 4;
                int x = textLeft;
                p.setFont(textFont(TextStyle::SmallLabel, 10));
                for (const CommandTagChip &chip : command.tags) {
                    // Tag colours are accepted with or without the leading hash: "ff0000" becomes
                    // "#ff0000". Text that still is no colour falls back to grey below.
                    const QColor color = QColor(
                        chip.color.startsWith(QLatin1Char('#')) ? chip.color : QLatin1Char('#') + chip.color);
                    const QColor base = color.isValid() ? color : QColor(0x9E, 0x9E, 0x9E);
                    // Chips are as wide as their label plus 12 and follow each other on one line
                    // without wrapping: a label of 30 gives a chip of 42, and the next one starts
                    // 46 further on.
                    const int cw = QFontMetrics(p.font()).horizontalAdvance(chip.label) + 12;
                    paintRoundedBox(p, QRectF(x, ty, cw, 18), 4, withOpacity(base, 0.2),
                                    withOpacity(base, 0.5), 1);
                    p.setPen(t.onSurface);
                    p.drawText(QRect(x, ty, cw, 18), Qt::AlignCenter, chip.label);
                    x += cw + 4;
                }
            }
            y += h + 2;
        }
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Hovering moves the same selection as the arrow keys, so Enter runs the row last pointed
        // at. Over a gap the selection stays where it was.
        const int row = rowAt(event->position().toPoint().y());
        if (row >= 0)
            m_controller.setSelectedIndex(row);
    }
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            const int row = rowAt(help->pos().y());
            const QList<Command> &shown = m_controller.shownCommands();
            QString text;
            if (row >= 0 && row < shown.size()) {
                const Command &command = shown.at(row);
                const QString second = !command.secondaryParts.isEmpty() ? command.secondaryParts.join(QLatin1Char(' '))
                                                                         : command.secondaryText.value_or(QString());
                // Slightly less than the width paintEvent gives the text (544 against 548 for a
                // list 600 wide), so a text that is elided there is found too long here as well.
                const int textWidth = width() - 8 - (10 + 16 + 10) - 8 - 4;
                const bool shortened = QFontMetrics(nameFont()).horizontalAdvance(command.name) > textWidth ||
                                       QFontMetrics(secondaryFont()).horizontalAdvance(second) > textWidth;
                if (shortened)
                    text = second.isEmpty() ? command.name : command.name + QLatin1Char('\n') + second;
            }
            // Moving on to a gap or to a row shown in full takes away the tooltip of the row
            // before.
            if (text.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), text, this);
            return true;
        }
        return QWidget::event(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const int row = rowAt(event->position().toPoint().y());
        if (row < 0)
            return;
        // A tap may come without a move before it, so the selection is set first and the row that
        // runs is also the tinted one.
        m_controller.setSelectedIndex(row);
        m_controller.runEntry(row);
    }

private:
    // Not owned. CommandDialog makes the controller before the list, as its own child.
    CommandPaletteController &m_controller;
};

CommandDialog::CommandDialog(QList<Command> commands, bool mobile, QWidget *parent)
    : QWidget(parent), m_mobile(mobile)
{
    CommandPaletteController::Options options;
    options.mobile = mobile;
    // Without a settings notifier the options keep their own default for the date pattern.
    if (auto *settings = ServiceRegistry::instance().find<SettingsNotifier>())
        options.userDatePattern = settings->settings().dateFormat;
    m_controller =
        new CommandPaletteController(std::move(commands), ServiceRegistry::instance(), options, this);
    currentDialog() = this;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("commandSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search, ask or type a command"));
    m_search->setFrame(false);
    m_search->setMinimumHeight(36);
    // Lets eventFilter see the arrow keys and Enter before the field handles them.
    m_search->installEventFilter(this);
    column->addWidget(m_search);

    // Made without a parent: setWidget below gives it to the scroll area, which then owns it. It
    // reads the controller whenever it measures or paints, so the controller has to exist by now.
    m_list = new CommandListView(*m_controller);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // Rows are elided to the width at hand, so there is nothing to scroll to sideways.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_list);
    // The keys reach the palette through its search field: a click on the list beside the
    // entries, on its scroll bar or on the panel's margin must not take the focus from it (nor
    // leave it nowhere: the kit drops an editor's focus on a click elsewhere).
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    for (QWidget *part :
         {static_cast<QWidget *>(m_list), m_scroll->viewport(),
          static_cast<QWidget *>(m_scroll->verticalScrollBar()), static_cast<QWidget *>(this)})
        part->installEventFilter(this);
    column->addWidget(m_scroll, 1);

    connect(m_search, &QLineEdit::textChanged, m_controller, &CommandPaletteController::setQuery);
    connect(m_controller, &CommandPaletteController::shownCommandsChanged, this,
            [this] { m_list->refresh(); });
    connect(m_controller, &CommandPaletteController::selectedIndexChanged, this, [this](int index) {
        m_list->update();
        // The whole entry comes into view with the gap and margin around it (2 + 4): the last
        // one is shown down to the end of the list.
        const QList<Command> &shown = m_controller->shownCommands();
        // An index outside the shown commands has no row to bring into view.
        if (index < 0 || index >= shown.size())
            return;
        // ensureVisible takes a point and a margin, so the row is given as its middle and half its
        // height plus 6. A row of 50 at 39 has its middle at 64 and a margin of 31, which shows 33
        // to 95; its own end is at 89, and the last 6 are the gap and the margin.
        const int half = m_list->rowHeight(shown.at(index)) / 2;
        m_scroll->ensureVisible(0, m_list->rowTop(index) + half, 0, half + 6);
    });
    connect(m_controller, &CommandPaletteController::closeRequested, this, &CommandDialog::close);
    m_list->refresh();
    refreshKitStyle();
}

CommandDialog::~CommandDialog() = default;

QWidget *CommandDialog::listView() const
{
    return m_list;
}

// On desktop the height is a fixed 60 % of the window, so the panel does not jump as the query
// changes the number of rows. On mobile it follows the content up to 40 %: in a window 800 high
// the cap is 320, and a list of 95 asks for 12 + 36 + 8 + 95 + 12 = 163.
QSize CommandDialog::sizeHint() const
{
    const QWidget *host = window();
    const int maxHeight = host ? int(host->height() * (m_mobile ? 0.4 : 0.6)) : 500;
    const int wanted = 12 + 36 + 8 + m_list->sizeHint().height() + 12;
    return QSize(m_mobile ? 400 : 640, std::min(maxHeight, m_mobile ? wanted : maxHeight));
}

// Reads the theme anew on each call, so it can be repeated after a theme change. It uses the
// field, the scroll area and the list, which is why the constructor calls it last. The list takes
// its colours while painting and needs only a repaint.
void CommandDialog::refreshKitStyle()
{
    const ThemeColors &t = currentTheme();
    m_search->setFont(textFont(TextStyle::MediumBody, 14));
    m_search->setStyleSheet(
        QStringLiteral(
            "QLineEdit { background: %1; color: %2; border: none; border-radius: 6px; padding: 0 10px; }")
            .arg(cssColor(withOpacity(t.primary, 0.06)), cssColor(t.onSurface)));
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_list->update();
}

bool CommandDialog::eventFilter(QObject *watched, QEvent *event)
{
    // On desktop the field holds the focus while the palette is open (on a mobile-size window
    // it takes it only when tapped).
    if (event->type() == QEvent::MouseButtonPress && watched != m_search && !m_mobile) {
        m_search->setFocus(Qt::MouseFocusReason);
        // The press is not consumed: the row or the scroll bar under it still gets it.
        return false;
    }
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A held key acts once. Its repeats are left to the field, so holding Enter does not run a
        // command again and holding an arrow moves one step.
        if (key->isAutoRepeat())
            return false;
        // The handled keys return true and never reach the field; the others go on to it as
        // ordinary typing.
        switch (key->key()) {
        case Qt::Key_Down:
            m_controller->moveSelection(1);
            return true;
        case Qt::Key_Up:
            m_controller->moveSelection(-1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_controller->runSelected();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CommandDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_mobile)
        m_search->setFocus();
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; only a show by the application itself plays the animation.
    if (!event->spontaneous())
        animateAppearance();
}

// Animates the panel of the enclosing ZavorizDialog, so that its frame moves along with the
// content, or this widget when there is no such dialog or panel.
void CommandDialog::animateAppearance()
{
    ZavorizDialog *dialog = nullptr;
    for (QWidget *w = parentWidget(); w && !dialog; w = w->parentWidget())
        dialog = qobject_cast<ZavorizDialog *>(w);
    QWidget *panel = dialog && dialog->panel() ? dialog->panel() : this;
    // The mark is kept on the panel, so a second show of the same panel does not play the
    // animation again.
    if (panel->property("paletteAppeared").toBool())
        return;
    panel->setProperty("paletteAppeared", true);
    auto *fade = new QGraphicsOpacityEffect(panel);
    fade->setOpacity(0);
    panel->setGraphicsEffect(fade);
    auto *appear = new QVariantAnimation(this);
    appear->setObjectName(QStringLiteral("paletteAppearance"));
    appear->setDuration(appearMs);
    appear->setStartValue(0.0);
    appear->setEndValue(1.0);
    // The place the dialog gave the panel; the slide moves it from 50 above and back there.
    const QPoint place = panel->pos();
    // The panel may be destroyed while the animation runs. It owns the fade effect too, so the one
    // check on the target guards both.
    QPointer<QWidget> target(panel);
    connect(appear, &QVariantAnimation::valueChanged, this, [target, fade, place](const QVariant &value) {
        if (!target)
            return;
        const double t = value.toDouble();
        // Fade and slide share the linear time but ease differently. Halfway, at 0.5, the opacity
        // is 0.75 and the slide 0.875, which leaves the panel 50 * 0.125, rounded to 6 pixels,
        // above its place.
        fade->setOpacity(QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t));
        const double slide = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
        target->move(place.x(), place.y() - int(std::lround(50 * (1 - slide))));
    });
    connect(appear, &QVariantAnimation::finished, this, [target, place] {
        if (!target)
            return;
        target->move(place);
        target->setGraphicsEffect(nullptr);   // drawn directly again once in place
    });
    appear->start(QAbstractAnimation::DeleteWhenStopped);
}

// Hides QWidget::close, since the dialog around the palette is what has to go: the nearest
// ZavorizDialog above is dismissed. Without one the palette deletes itself, but later, because
// this runs inside a signal of the controller, which is its child and would be destroyed while
// still emitting.
void CommandDialog::close()
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *dialog = qobject_cast<ZavorizDialog *>(w)) {
            dialog->dismiss();
            return;
        }
    }
    deleteLater();
}

void showCommandDialog(QWidget *context, const QList<Command> &extraCommands)
{
    // The commands are gathered once, at opening, and so is the choice between mobile and desktop;
    // a palette already open is left as it is.
    if (CommandPaletteController::isAnyOpen() || !context)
        return;
    ServiceRegistry &registry = ServiceRegistry::instance();
    const bool mobile = isMobileSize(context);
    QList<Command> global;
    // Without the service the palette still opens, with the extra commands and the refresh entry.
    if (auto *service = registry.find<GlobalCommandService>())
        global = service->getGlobalCommands(CommandContext{mobile});
    const QList<Command> commands = CommandPaletteController::buildPaletteCommands(
        global, extraCommands, CommandPaletteController::refreshIntegrationsCommand(registry));
    auto *dialog = new CommandDialog(commands, mobile);
    ZavorizDialogOptions options;
    // Black at 102 of 255, a 40 % dimming of the window behind.
    options.barrierColor = QColor(0, 0, 0, 102);
    options.useKitDialog = false;
    options.useBottomSheet = mobile;
    options.maxWidth = 640;
    // show gives back a future and does not block; a failure in it is only logged.
    logFailures(ZavorizDialog::show(dialog, context, options), QStringLiteral("The command palette"));
}

CommandDialog *openCommandDialog()
{
    return currentDialog();
}

} // namespace zavoriz

#include "moc_command_dialog.cpp"
