/*
 * Turns a list of entries into a popup QMenu or a bottom sheet, and builds the standard entries of
 * a calendar day. showZavorizContextMenu picks the form by window size; addItems then nests
 * sub-menus, while SheetMenu nests expandable sections. The day entries combine records loaded
 * through an installed hook with installed actions, both kept in function-local statics like the
 * pointer to the latest popup. The futures of the show functions only tell that the menu has
 * closed, so the effect of a choice comes from the entry's own action.
 */
#include "common_components/views/zavoriz_context_menu.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/date_format_helper.h"
#include "common_components/kit_rules.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/row_motion_effect.h"
#include "common_components/views/zavoriz_dialog.h"
#include "utils/then_in.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <memory>

namespace zavoriz {

namespace {

QColor iconColorOf(const ZavorizMenuItem &item)
{
    return item.iconColor.isValid() ? item.iconColor : currentTheme().onSurface;
}

void addItems(QMenu *menu, const QList<ZavorizMenuItem> &items)
{
    const ThemeColors &t = currentTheme();
    for (const ZavorizMenuItem &item : items) {
        if (!item.subItems.isEmpty()) {
            QMenu *sub = menu->addMenu(item.label);
            sub->setMinimumWidth(128);
            sub->setFont(textFont(TextStyle::MediumLabel));
            if (!item.icon.isNull())
                sub->setIcon(glyphIcon(item.icon, t.onSurface, 16));
            // The entry that stands for a sub-menu in its parent is its menuAction, so disabling
            // that keeps the sub-menu from opening.
            sub->menuAction()->setEnabled(item.enabled);
            addItems(sub, item.subItems);
            continue;
        }
        QAction *action = menu->addAction(item.label);
        if (!item.icon.isNull())
            action->setIcon(glyphIcon(item.icon,
                                      item.enabled ? iconColorOf(item) : withOpacity(iconColorOf(item), 0.4),
                                      item.iconColor.isValid() ? 12 : 16));
        action->setEnabled(item.enabled);
        // An empty action is left unconnected, because calling an empty std::function throws. The
        // menu is the context object, so the connection ends with it.
        if (item.enabled && item.action)
            QObject::connect(action, &QAction::triggered, menu, item.action);
    }
}

// A row of the bottom sheet: icon, label, trailing icon; indented by level.
class SheetRow final : public QAbstractButton {
public:
    SheetRow(const ZavorizMenuItem &item, int indent, QWidget *parent)
        : QAbstractButton(parent), m_icon(item.icon), m_iconColor(item.iconColor),
          m_trailing(item.trailingIcon), m_indent(indent)
    {
        setText(item.label);
        setEnabled(item.enabled);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(48);
        setCursor(item.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

    void setChevronTurn(double turn)
    {
        m_turn = turn;
        update();
    }
    void setChevron(bool on) { m_chevron = on; }
    // Each nesting level adds 16: level 0 starts at 12, level 2 at 44.
    int leftPadding() const { return 12 + 16 * m_indent; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if ((underMouse() || hasFocus()) && isEnabled())
            paintRoundedBox(p, rect(), 8, t.hover, Qt::transparent, 0);
        const QColor color = isEnabled() ? t.onSurface : withOpacity(t.onSurface, 0.4);
        int x = leftPadding();
        if (!m_icon.isNull()) {
            const QColor iconColor = !m_iconColor.isValid() ? color
                                     : isEnabled()          ? m_iconColor
                                                            : withOpacity(m_iconColor, 0.4);
            drawIconGlyph(p, QRectF(x, 0, 20, height()), m_icon, iconColor, m_iconColor.isValid() ? 12 : 20);
            // The icon box of 20 plus a gap of 12. A top-level label therefore starts at 44 with
            // an icon and at 12 without one.
            x += 32;
        }
        p.setFont(textFont(TextStyle::MediumBody, 15, 400));
        p.setPen(color);
        // The 44 kept free on the right hold the trailing box and a gap of 8. In a row 360 wide
        // the text ends at 316 and the box runs from 324 to 348, also when the box stays empty.
        p.drawText(QRect(x, 0, width() - x - 44, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        const QRectF trailing(width() - 36, 0, 24, height());
        if (!m_trailing.isNull()) {
            drawIconGlyph(p, trailing, m_trailing, color, 20);
        } else if (m_chevron) {
            p.save();
            // With the origin at the centre of the trailing box the chevron turns in place; the
            // glyph's rectangle below is centred on that origin.
            p.translate(trailing.center());
            p.rotate(180.0 * m_turn);   // pi * r radians
            drawIconGlyph(p, QRectF(-12, -height() / 2.0, 24, height()), materialIcon(u"expand_more"), color, 20);
            p.restore();
        }
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return and Enter go through click(), which emits clicked just as a tap does; other keys,
        // such as Space, keep the button's own handling.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

private:
    QChar m_icon;
    QColor m_iconColor;
    QChar m_trailing;
    int m_indent;
    bool m_chevron = false;
    double m_turn = 0;   // 0 closed, 0.5 open
};

// The sheet's content: header, rows, nested sections; rows enter one after another.
class SheetMenu final : public QWidget {
public:
    SheetMenu(const QList<ZavorizMenuItem> &items, const QString &header) : QWidget(nullptr)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        if (!header.isEmpty()) {
            auto *label = new QWidget(this);
            label->setObjectName(QStringLiteral("menuHeader"));
            label->setProperty("headerText", header);
            label->setFixedHeight(32);
            label->installEventFilter(this);
            m_header = header;
            m_headerWidget = label;
            layout->addWidget(label);
            layout->addSpacing(16);
        }
        // Only top-level widgets come back, so an expandable section enters as one row together
        // with its children.
        QList<QWidget *> topRows = buildRows(items, 0, layout);
        // Entrance: each top-level row grows, rises and fades in its own slice of 400 ms.
        for (QWidget *row : topRows) {
            auto *effect = new RowMotionEffect(row);
            // Opacity, scale and downward shift as applyEntrance computes them for a curve value
            // of 0, so that no row flashes up before the first tick.
            effect->setMotion(0.0, 0.8, 20.0);
            // The row takes ownership of the effect, while m_effects keeps bare pointers in row
            // order. Giving a row another effect later would delete this one and leave its pointer
            // dangling.
            row->setGraphicsEffect(effect);
            m_effects.append(effect);
        }
        auto *animation = new QVariantAnimation(this);
        animation->setDuration(400);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { applyEntrance(v.toDouble()); });
        // Applies the end state explicitly, so that the rows rest at full size with their effects
        // switched off.
        connect(animation, &QVariantAnimation::finished, this, [this] { applyEntrance(1.0); });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }

    // Moves every top-level row to its state at time t, which runs from 0 to 1 for the whole
    // sheet; the row's index picks its place in the sequence.
    void applyEntrance(double t)
    {
        for (int i = 0; i < m_effects.size(); ++i) {
            // The curve overshoots 1 briefly: scale and shift follow it, the opacity is clamped.
            const double v = menuEntranceValue(i, t);
            // A curve value of 0.5 gives opacity 0.5, scale 0.9 and shift 10; an overshoot to 1.1
            // gives opacity 1, scale 1.02 and shift -2.
            m_effects[i]->setMotion(std::clamp(v, 0.0, 1.0), 0.8 + 0.2 * v, (1.0 - v) * 20.0);
            // A disabled graphics effect lets the widget paint directly, so a row at rest no
            // longer goes through it.
            m_effects[i]->setEnabled(t < 1.0);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The header is a bare QWidget, so its text is painted from here; returning true keeps the
        // event from reaching the widget's own handler.
        if (watched == m_headerWidget && event->type() == QEvent::Paint) {
            QPainter p(m_headerWidget);
            p.setFont(textFont(TextStyle::MediumTitle, 20, 600));
            p.setPen(currentTheme().onSurface);
            p.drawText(m_headerWidget->rect(), Qt::AlignVCenter | Qt::AlignLeft, m_header);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // Climbs the parent chain to the nearest ZavorizDialog and dismisses it before running the
    // action. Without such a dialog the climb ends at null and the action still runs; an empty
    // action just closes the sheet.
    void closeThen(const std::function<void()> &action)
    {
        QWidget *w = parentWidget();
        while (w && !qobject_cast<ZavorizDialog *>(w))
            w = w->parentWidget();
        if (auto *dialog = qobject_cast<ZavorizDialog *>(w))
            dialog->dismiss();
        if (action)
            action();
    }

    // Adds one widget per item to the given layout and returns those of this level only. It calls
    // itself for sub-items, with the section's child layout and one more indent, and drops the
    // nested result because nested rows have no entrance of their own.
    QList<QWidget *> buildRows(const QList<ZavorizMenuItem> &items, int indent, QVBoxLayout *layout)
    {
        QList<QWidget *> rows;
        for (const ZavorizMenuItem &item : items) {
            if (item.subItems.isEmpty()) {
                auto *row = new SheetRow(item, indent, this);
                if (item.enabled) {
                    // Copied into the handler, since the item belongs to the caller's list, which
                    // may be gone by the time of the click. An enabled item without an action is
                    // connected too, so tapping it closes the sheet.
                    const auto action = item.action;
                    connect(row, &QAbstractButton::clicked, this, [this, action] { closeThen(action); });
                }
                layout->addWidget(row);
                rows.append(row);
                continue;
            }
            // Expandable section: header row, then the children clipped to the expansion.
            auto *section = new QWidget(this);
            auto *sectionLayout = new QVBoxLayout(section);
            sectionLayout->setContentsMargins(0, 0, 0, 0);
            sectionLayout->setSpacing(0);
            // The head's click is wired below to the expansion alone, so an action set on an item
            // with sub-items is not run. A disabled head cannot be clicked, which keeps its
            // section closed.
            auto *head = new SheetRow(item, indent, section);
            // The chevron appears only when the item brings no trailing icon, as both would use
            // the same box.
            head->setChevron(item.trailingIcon.isNull());
            sectionLayout->addWidget(head);
            auto *children = new QWidget(section);
            auto *childLayout = new QVBoxLayout(children);
            childLayout->setContentsMargins(0, 0, 0, 0);
            childLayout->setSpacing(0);
            buildRows(item.subItems, indent + 1, childLayout);
            // Starts collapsed: the child rows exist from the beginning and are merely clipped to
            // no height.
            children->setMaximumHeight(0);
            sectionLayout->addWidget(children);
            auto *animation = new QVariantAnimation(section);
            animation->setDuration(250);
            animation->setStartValue(0.0);
            animation->setEndValue(1.0);
            animation->setEasingCurve(QEasingCurve::InOutCubic);
            auto *childMotion = new RowMotionEffect(children);
            childMotion->setMotion(0.0, 1.0, 10.0);
            children->setGraphicsEffect(childMotion);
            connect(animation, &QVariantAnimation::valueChanged, section, [children, head, childMotion](const QVariant &v) {
                // Clipped to the expanded fraction; the rows slide down 10 pixels and fade in.
                const double e = v.toDouble();
                // The hint comes from the child layout and is not limited by this maximum, so it
                // gives the full height even while collapsed. Three plain rows of 48 make 144, so
                // the limit is 72 at the halfway point.
                children->setMaximumHeight(int(children->sizeHint().height() * e));
                head->setChevronTurn(0.5 * e);
                childMotion->setMotion(e, 1.0, (1.0 - e) * 10.0);
                // Switched off when fully open and on again as soon as the section starts to
                // close.
                childMotion->setEnabled(e < 1.0);
            });
            // Shared because the handler's captures are const copies; the flag lives as long as
            // the connection.
            auto expanded = std::make_shared<bool>(false);
            connect(head, &QAbstractButton::clicked, section, [animation, expanded] {
                *expanded = !*expanded;
                // Changing direction during a run makes the animation turn back from its current
                // value without a jump. Only a stopped animation needs start, which begins at the
                // end value when going backward.
                animation->setDirection(*expanded ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
                if (animation->state() != QAbstractAnimation::Running)
                    animation->start();
            });
            section->setObjectName(QStringLiteral("expandableSection"));
            layout->addWidget(section);
            rows.append(section);
        }
        return rows;
    }

    QString m_header;
    QWidget *m_headerWidget = nullptr;
    QList<RowMotionEffect *> m_effects;
};

// Holds the popup opened last. The QPointer becomes null when that menu is deleted, so no caller
// gets a stale pointer.
QPointer<QMenu> &openMenu()
{
    static QPointer<QMenu> menu;
    return menu;
}

}  // namespace

QList<ZavorizMenuItem> getZavorizContextMenuItemsDefault(const QDate &date, const QString &userDatePattern,
                                                         const QList<DayMenuRecord> &activities,
                                                         const QList<DayMenuRecord> &sleeps,
                                                         std::function<void()> assignTag,
                                                         std::function<void()> manualInput)
{
    const DateFormatter formatter = DateFormatHelper::getDateFormatter(userDatePattern);
    QList<ZavorizMenuItem> items;
    items.append({materialIcon(u"calendar_today"), formatter.format(date), {}, {}, QChar(), false});
    for (const DayMenuRecord &record : activities) {
        const QString title = QStringLiteral("Activity ") + formatter.format(record.date);
        // Function and title are copied into the action, because the record is only a reference
        // into the caller's list. For integration "garmin" the label is "Open garmin activity",
        // while the title passed on is "Activity " and the formatted date. A record without an
        // open function still gets an enabled entry that does nothing.
        const auto open = record.open;
        items.append({materialIcon(u"directions_walk"), QStringLiteral("Open %1 activity").arg(record.integration),
                      [open, title] {
                          if (open)
                              open(title);
                      },
                      {}, QChar(), true});
    }
    for (const DayMenuRecord &record : sleeps) {
        const QString title = QStringLiteral("Sleep ") + formatter.format(record.date);
        const auto open = record.open;
        items.append({materialIcon(u"bedtime"), QStringLiteral("Open %1 sleep").arg(record.integration),
                      [open, title] {
                          if (open)
                              open(title);
                      },
                      {}, QChar(), true});
    }
    // Either callback may be empty, since both the popup and the sheet test an action before using
    // it.
    items.append({materialIcon(u"sell"), QStringLiteral("Assign Tag"), std::move(assignTag), {}, QChar(), true});
    items.append({materialIcon(u"edit_note"), QStringLiteral("Custom Metric Manual Input"), std::move(manualInput), {}, QChar(), true});
    return items;
}

// The menu belongs to the parent and is not deleted on closing; showMenu adds that for its own
// popups.
QMenu *buildKitMenu(const QList<ZavorizMenuItem> &items, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setMinimumWidth(128);
    menu->setFont(textFont(TextStyle::MediumLabel));
    addItems(menu, items);
    return menu;
}

QFuture<void> showMenu(QWidget *context, const QList<ZavorizMenuItem> &items, QPoint position, QPoint offset)
{
    QWidget *window = context->window();
    QMenu *menu = buildKitMenu(items, window);
    // Without this each popup would stay a child of the window until the window itself is
    // destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // QPromise can be moved but not copied, and two handlers need it, hence the shared pointer.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    // Completes exactly once, whether an item was chosen or the menu was closed outside.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [promise] {
        if (!promise->future().isFinished())
            promise->finish();
    });
    // Covers a menu that is destroyed without hiding first, so that waiting code is not left
    // hanging. After a normal close the isFinished test makes this a no-op.
    QObject::connect(menu, &QObject::destroyed, [promise] {
        if (!promise->future().isFinished())
            promise->finish();
    });
    openMenu() = menu;
    // popup returns at once, unlike exec, so the future reaches the caller while the menu is open.
    // The position is relative to the window and has to be converted to screen coordinates.
    menu->popup(window->mapToGlobal(position + offset));
    return future;
}

QMenu *openContextMenu(QWidget *)
{
    QMenu *menu = openMenu();
    // A menu that is hidden but not yet deleted does not count as open.
    return menu && menu->isVisible() ? menu : nullptr;
}

QFuture<void> showZavorizContextMenu(QWidget *context, const QList<ZavorizMenuItem> &items, QPoint position,
                                     const QString &header)
{
    if (!isMobileSize(context))
        return showMenu(context, items, position);
    auto *content = new SheetMenu(items, header);
    ZavorizDialogOptions options;
    options.useBottomSheet = true;
    options.maxHeight = context->window()->height();
    // The dialog's result is dropped, as callers only need to know that the sheet has closed.
    return andThen(ZavorizDialog::show(content, context, options), [](const ZavorizDialog::Result &) {});
}

namespace {

// A static inside a function is created on first use, so a hook can be installed without depending
// on the order of static initialisation. The setter assigns through the returned reference.
DayMenuRecordsHook &dayMenuRecordsHook()
{
    static DayMenuRecordsHook hook;
    return hook;
}

DayMenuActions &dayMenuActions()
{
    static DayMenuActions actions;
    return actions;
}

}  // namespace

void setDayMenuRecordsHook(DayMenuRecordsHook hook)
{
    dayMenuRecordsHook() = std::move(hook);
}

QFuture<DayMenuRecords> loadDayMenuRecords(const QDate &date)
{
    if (const DayMenuRecordsHook &hook = dayMenuRecordsHook())
        return hook(date);
    // A finished future lets callers chain on it in the same way whether or not a hook is
    // installed.
    return QtFuture::makeReadyFuture(DayMenuRecords{});
}

void setDayMenuActions(DayMenuActions actions)
{
    dayMenuActions() = std::move(actions);
}

void showCustomMetricInputDialog(QWidget *context, const QDate &date)
{
    // Both the context and the installed function are tested, since calling an empty std::function
    // throws.
    if (context && dayMenuActions().manualInput)
        dayMenuActions().manualInput(context, date);
}

QFuture<QList<ZavorizMenuItem>> getZavorizContextMenuItemsDefault(const QDate &date, QWidget *context)
{
    QPointer<QWidget> view(context);
    // The application object is the context here, not the view, so the step does not hang on the
    // view's lifetime; a view that has gone or is hidden yields an empty list.
    return thenIn(
        loadDayMenuRecords(date), QCoreApplication::instance(), [view, date](const DayMenuRecords &records) {
            if (!view || !view->isVisible())
                return QList<ZavorizMenuItem>{};
            // Looked up when chosen: the actions may be installed after the menu was built.
            auto assignTag = [view, date] {
                // The view is tested again, because it may go away between building the menu and
                // choosing the entry.
                if (view && dayMenuActions().assignTag)
                    dayMenuActions().assignTag(view, date);
            };
            auto manualInput = [view, date] {
                if (view)
                    showCustomMetricInputDialog(view, date);
            };
            const QString pattern =
                records.userDatePattern.isEmpty() ? QStringLiteral("yyyy-MM-dd") : records.userDatePattern;
            // Calls the overload that takes loaded records; the argument list tells the two apart.
            return getZavorizContextMenuItemsDefault(date, pattern, records.activities, records.sleeps,
                                                     std::move(assignTag), std::move(manualInput));
        });
}

}  // namespace zavoriz
