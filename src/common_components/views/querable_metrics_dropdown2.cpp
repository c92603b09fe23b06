/*
 * Shows a trigger that opens a searchable metric list, in a popover on a wide window or a bottom
 * sheet on a mobile-size one. In the popover, search text passes through updateFilteredItems into
 * m_filtered, whose order is also the order of the list rows, so painting, hovering, keys and
 * clicks look a metric up there by row number. A pick goes out through onSelected, and the trigger
 * text changes once the host calls setSelectedMetric. The sheet works on its own copy of the items
 * and builds one button per match instead of using a delegate.
 */
#include "common_components/views/querable_metrics_dropdown2.h"

#include "core/service_registry.h"
#include "common_components/theme/color_rules.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/metric_picker_rules.h"
#include "common_components/popover_controller.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/anchored_popover.h"
#include "core/queryable_metrics_provider.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace zavoriz {

namespace {

// The trigger: a framed line of text (the selection or the label) and a small icon.
class PickerTrigger final : public QAbstractButton {
public:
    // The owner is also the Qt parent and deletes the trigger with itself, which is why a plain
    // pointer is enough here.
    explicit PickerTrigger(QuerableMetricsDropdown2 *owner) : QAbstractButton(owner), m_owner(owner)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors &t = currentTheme();
        const bool mobile = isMobileSize(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QuerableMetricsDropdown2::Options &o = m_owner->options();
        // Moves the box in by half the border, so that a stroke centred on its edge stays inside
        // the widget: a 2 px border insets by 1 px.
        const qreal inset = o.borderWidth / 2;
        paintRoundedBox(p, QRectF(rect()).adjusted(inset, inset, -inset, -inset), o.borderColor ? 8 : 6,
                        Qt::transparent, o.borderColor.value_or(withOpacity(t.onSurface, 0.2)),
                        o.borderWidth);
        const int iconSize = mobile ? 24 : 16;
        // The space kept on the right is the icon, its 8 px margin and a 6 px gap: with the 16 px
        // icon the text ends 30 px before the edge and the icon begins 24 px before it.
        const QRect textRect = rect().adjusted(10, 0, -(iconSize + 14), 0);
        const QString text = m_owner->triggerText();
        p.setFont(textFont(TextStyle::MediumBody));
        // The colour is looked up from the text shown, so with nothing selected it is the label
        // that goes through the lookup.
        p.setPen(getColorForVariable(text, t.dark));
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(p.font()).elidedText(text, Qt::ElideRight, textRect.width()));
        drawIconGlyph(p, QRectF(width() - iconSize - 8, 0, iconSize, height()), materialIcon(u"unfold_more"),
                      withOpacity(t.onSurface, 0.6), iconSize);
    }

private:
    QuerableMetricsDropdown2 *m_owner;
};

// The information button at the end of a row of the popover list.
QRect infoButtonIn(const QRect &row)
{
    // Painting and hit testing both take the rectangle from here, so a tap lands where the icon is
    // drawn. In a 40 px row the 24 px square starts 8 px below the top.
    constexpr int size = 24;
    return QRect(row.right() - size - 6, row.top() + (row.height() - size) / 2, size, size);
}

// Rows of the popover list: the variable string in its domain colour; the highlighted row in
// the hover colour, else the selected one in the primary colour at 40 %. A row with an
// information button ends with it, in the primary colour.
class RowDelegate final : public QStyledItemDelegate {
public:
    // Takes functions instead of values, so each paint reads the picker's present state; after a
    // change of highlight or selection a viewport update is enough.
    RowDelegate(std::function<int()> highlighted, std::function<QString()> selected,
                std::function<bool(int)> hasInfo, QObject *parent)
        : QStyledItemDelegate(parent), m_highlighted(std::move(highlighted)), m_selected(std::move(selected)),
          m_hasInfo(std::move(hasInfo))
    {
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ThemeColors &t = currentTheme();
        const QString variable = index.data(Qt::DisplayRole).toString();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(option.rect).adjusted(2, 1, -2, -1);
        // The highlight wins when a row is both highlighted and selected. The selection function
        // returns an empty string for no selection, so an empty variable must not count as a
        // match.
        if (index.row() == m_highlighted())
            paintRoundedBox(*p, box, 6, t.hover, Qt::transparent, 0);
        else if (!variable.isEmpty() && variable == m_selected())
            paintRoundedBox(*p, box, 6, withOpacity(t.primary, 0.4), Qt::transparent, 0);
        p->setFont(textFont(TextStyle::MediumBody));
        p->setPen(getColorForVariable(variable, t.dark));
        const bool info = m_hasInfo(index.row());
        // The button's left edge lies 30 px before the row's right edge, so cutting the text at 36
        // px leaves a small gap.
        const QRect textRect = option.rect.adjusted(10, 0, info ? -36 : -10, 0);
        p->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(p->font()).elidedText(variable, Qt::ElideRight, textRect.width()));
        if (info)
            drawIconGlyph(*p, QRectF(infoButtonIn(option.rect)), materialIcon(u"info_outline"), t.primary,
                          18);
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // scrollAfterOpening multiplies row numbers by the same constant, so a different height
        // here would make it stop at the wrong row.
        return QSize(100, QuerableMetricsDropdown2::rowHeight);
    }

private:
    std::function<int()> m_highlighted;
    std::function<QString()> m_selected;
    std::function<bool(int)> m_hasInfo;
};

// The search field's frame, text and icon in the current theme's colours (again after a switch).
void styleSearchField(QLineEdit *edit)
{
    const QIcon icon = glyphIcon(materialIcon(u"search"), withOpacity(currentTheme().onSurface, 0.6), 18);
    // The first call adds the icon and later ones replace it; adding on each theme switch would
    // line up one more icon every time. This relies on the search icon being the field's first
    // action.
    if (edit->actions().isEmpty())
        edit->addAction(icon, QLineEdit::LeadingPosition);
    else
        edit->actions().front()->setIcon(icon);
    // The colours are written into the style sheet as text and do not follow the theme by
    // themselves, so the whole string is set again.
    edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 6px; padding: 0 6px; background: transparent; color: %2; }")
                            .arg(cssColor(withOpacity(currentTheme().onSurface, 0.2)), cssColor(currentTheme().onSurface)));
}

// The initial text is set before a caller can connect to textChanged, so it triggers no filtering;
// a caller that passes one has to filter for it itself.
QLineEdit *makeSearchField(QWidget *parent, const QString &initial = {})
{
    auto *edit = new QLineEdit(initial, parent);
    edit->setPlaceholderText(QStringLiteral("Search..."));
    edit->setClearButtonEnabled(false);
    edit->setMinimumHeight(36);
    styleSearchField(edit);
    return edit;
}

}  // namespace

QuerableMetricsDropdown2::QuerableMetricsDropdown2(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_popover(new PopoverController(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Without a caption m_caption stays null, which refreshKitStyle checks before it recolours it.
    if (m_options.showLabel && !m_options.label.isEmpty()) {
        m_caption = new QLabel(m_options.label, this);
        m_caption->setFont(textFont(TextStyle::MediumLabel));
        m_caption->setContentsMargins(4, 0, 0, 0);
        layout->addWidget(m_caption);
    }
    m_trigger = new PickerTrigger(this);
    layout->addWidget(m_trigger);
    connect(m_trigger, &QAbstractButton::clicked, this, &QuerableMetricsDropdown2::activate);
    // Needs m_trigger as the popover's anchor, and has to run before the filtering and styling
    // below, which use the list, the search field and the description panel.
    buildPopover();
    connect(m_popover, &PopoverController::isOpenChanged, this, &QuerableMetricsDropdown2::handlePopoverStateChange);
    updateFilteredItems(QString());
    refreshKitStyle();
}

QuerableMetricsDropdown2::~QuerableMetricsDropdown2() = default;

QString QuerableMetricsDropdown2::triggerText() const
{
    return m_options.selectedMetric ? m_options.selectedMetric->variable : m_options.label;
}

bool QuerableMetricsDropdown2::isPopoverOpen() const
{
    return m_popover->isOpen();
}

QString QuerableMetricsDropdown2::shownDescription() const
{
    return m_description->text();
}

int QuerableMetricsDropdown2::listScrollOffset() const
{
    return m_list->verticalScrollBar()->value();
}

QRect QuerableMetricsDropdown2::infoButtonRect(int row) const
{
    // The range check must come before m_filtered is indexed. The result is in viewport
    // coordinates, the same ones the mouse events in eventFilter carry.
    if (row < 0 || row >= int(m_filtered.size()) || m_filtered[size_t(row)].description.isEmpty() ||
        !isMobileScreen())
        return {};
    const QRect rowRect = m_list->visualItemRect(m_list->item(row));
    return rowRect.isValid() ? infoButtonIn(rowRect) : QRect();
}

std::vector<ZavorizQuerableMetric> QuerableMetricsDropdown2::offeredItems() const
{
    // A list that is set but empty still counts as the host's and offers nothing; the catalogue is
    // used only when no list is set at all.
    if (m_options.items)
        return *m_options.items;
    return metricsOnOffer(ServiceRegistry::instance().find<QueryableMetricsProvider>());
}

// Stores and repaints without calling onSelected, so a host can call it from inside that callback
// without starting a loop. The list is repainted too because its delegate tints the selected row.
void QuerableMetricsDropdown2::setSelectedMetric(const std::optional<ZavorizQuerableMetric> &metric)
{
    m_options.selectedMetric = metric;
    m_trigger->update();
    m_list->viewport()->update();
}

void QuerableMetricsDropdown2::setFrame(std::optional<QColor> color, qreal width)
{
    m_options.borderColor = color;
    m_options.borderWidth = width;
    m_trigger->update();
}

void QuerableMetricsDropdown2::setItems(std::optional<std::vector<ZavorizQuerableMetric>> items)
{
    // While the popover is closed nothing more is needed, since opening filters afresh. While it
    // is open the current search text is applied to the new items, which also drops the highlight
    // and scrolls to the top.
    m_options.items = std::move(items);
    if (m_popover->isOpen())
        updateFilteredItems(m_search->text());
}

void QuerableMetricsDropdown2::activate()
{
    // The window size is tested at each click, so the same picker can open the popover once and
    // the sheet the next time, after a resize.
    if (isMobileScreen())
        showMobileBottomSheet();
    else
        m_popover->toggle();
}

void QuerableMetricsDropdown2::refreshKitStyle()
{
    const bool mobile = isMobileScreen();
    const int height = mobile ? 44 : 38;
    m_trigger->setFixedHeight(height);
    // Infinity cannot be converted to int, so the filling case is split off before the cast below.
    // It lifts both width limits, which also undoes an earlier fixed width, and lets the layout
    // stretch the picker.
    if (std::isinf(m_options.width)) {
        m_trigger->setMinimumWidth(0);
        m_trigger->setMaximumWidth(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        m_trigger->setFixedWidth(int(m_options.width));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    if (m_caption) {
        QPalette palette = m_caption->palette();
        palette.setColor(QPalette::WindowText, currentTheme().onSurface);
        m_caption->setPalette(palette);
    }
    if (m_search)
        styleSearchField(m_search);
    updateMobileLayout();
    m_trigger->update();
}

// Hiding the panel goes with the narrower popover, 300 instead of 600. The rows are repainted
// because their information buttons come and go with the window size.
void QuerableMetricsDropdown2::updateMobileLayout()
{
    const bool mobile = isMobileScreen();
    m_descriptionPanel->setVisible(!mobile);
    m_popoverView->setWidth(mobile ? 300 : 600);
    m_list->viewport()->update();
}

void QuerableMetricsDropdown2::showDescriptionTip(int row)
{
    // An empty rectangle also covers a row out of range, so m_filtered can be indexed after this
    // check.
    const QRect button = infoButtonRect(row);
    if (button.isEmpty())
        return;
    QWidget *viewport = m_list->viewport();
    QToolTip::showText(viewport->mapToGlobal(button.bottomLeft() + QPoint(0, 4)),
                       m_filtered[size_t(row)].description, viewport, QRect(), 3000);
}

bool QuerableMetricsDropdown2::eventFilter(QObject *watched, QEvent *event)
{
    // Crossing the mobile size while the popover is open has to switch its layout. Returning false
    // lets the window go on to handle its own resize.
    if (watched == m_watchedWindow && event->type() == QEvent::Resize) {
        updateMobileLayout();
        return false;
    }
    if (watched == m_list->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseButtonDblClick)) {
        // A tap on a row's information button shows its description and picks nothing.
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QModelIndex index = m_list->indexAt(at);
        // Outside the button the event goes on to the list, where it can become an ordinary click
        // that picks the row.
        if (!index.isValid() || !infoButtonRect(index.row()).contains(at))
            return false;
        if (event->type() == QEvent::MouseButtonRelease)
            showDescriptionTip(index.row());
        // Press, release and double click are all held back, not just the release that shows the
        // tip; otherwise the list could see the start of a click and emit itemClicked, which picks
        // the row.
        return true;
    }
    if (watched != m_search || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // A held arrow key moves the highlight by one row and a held Enter picks once; the repeats go
    // on to the search field.
    if (key->isAutoRepeat())
        return false;
    const int count = int(m_filtered.size());
    switch (key->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        // The list never has the focus, so it does not follow the keys by itself: the highlight is
        // moved and scrolled into view here. With an empty list the key is still consumed.
        if (count > 0) {
            setHighlighted(movedHighlight(m_highlighted, count, key->key() == Qt::Key_Down));
            m_list->scrollToItem(m_list->item(m_highlighted));
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Filtering resets the highlight to -1, so Enter after typing picks nothing until a row
        // has been highlighted by arrow or mouse.
        if (m_highlighted >= 0 && m_highlighted < count)
            handleSelection(m_filtered[size_t(m_highlighted)]);
        return true;
    default:
        return false;
    }
}

void QuerableMetricsDropdown2::buildPopover()
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    auto *left = new QVBoxLayout;
    left->setSpacing(6);
    m_search = makeSearchField(content);
    // The search field keeps the focus while the popover is open, so arrows and Enter arrive there
    // and are turned into list actions by eventFilter.
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, &QuerableMetricsDropdown2::updateFilteredItems);
    left->addWidget(m_search);
    m_list = new QListWidget(content);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    // Makes the scroll bar count pixels instead of rows, which the saved offset and the row times
    // rowHeight sum in scrollAfterOpening depend on.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, itemEntered would come only while a mouse button is held down, and
    // hovering would neither highlight nor describe a row.
    m_list->setMouseTracking(true);
    // The list's own selection and focus are off because the highlight lives in m_highlighted,
    // shared by mouse and keyboard, and is drawn by the delegate.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    m_list->setItemDelegate(new RowDelegate(
        [this] { return m_highlighted; },
        [this] { return m_options.selectedMetric ? m_options.selectedMetric->variable : QString(); },
        [this](int row) {
            // These conditions must stay the same as in infoButtonRect, or a button would be
            // painted that does not react, or react without being painted.
            return row >= 0 && row < int(m_filtered.size()) &&
                   !m_filtered[size_t(row)].description.isEmpty() && isMobileScreen();
        },
        m_list));
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QListWidget::itemEntered, this, [this](QListWidgetItem *item) {
        const int row = m_list->row(item);
        // On a mobile-size window the description panel is hidden and the information button takes
        // its place, so hovering does nothing there.
        if (row < 0 || row >= int(m_filtered.size()) || isMobileScreen())
            return;
        setHighlighted(row);
        m_description->setText(m_filtered[size_t(row)].description);
    });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = m_list->row(item);
        if (row >= 0 && row < int(m_filtered.size()))
            handleSelection(m_filtered[size_t(row)]);
    });
    left->addWidget(m_list, 1);
    row->addLayout(left, 1);
    m_descriptionPanel = new QWidget(content);
    auto *panel = new QHBoxLayout(m_descriptionPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    auto *divider = new QFrame(m_descriptionPanel);
    divider->setFrameShape(QFrame::VLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(withOpacity(currentTheme().onSurface, 0.15))));
    panel->addWidget(divider);
    m_description = new QLabel(m_descriptionPanel);
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_description->setFixedWidth(200);
    m_description->setFont(textFont(TextStyle::MediumBody));
    panel->addWidget(m_description);
    row->addWidget(m_descriptionPanel);
    // Room for the search field and four rows, so the pop-up fits where a trigger low in a
    // 800 high window leaves it less than its 400.
    content->setMinimumHeight(220);
    m_popoverView = new AnchoredPopover(*m_popover, m_trigger, content, {600, 400, true});
}

void QuerableMetricsDropdown2::updateFilteredItems(const QString &query)
{
    // Asks for the items on offer each time, then refills m_filtered and the list together in one
    // order; row n of the list must remain m_filtered[n], as the handlers look metrics up by row.
    m_filtered = filterQuerableMetrics(offeredItems(), query, true);
    // The old index would point at another metric, or past the end, in the new result.
    m_highlighted = -1;
    m_list->clear();
    for (const ZavorizQuerableMetric &metric : m_filtered)
        m_list->addItem(metric.variable);
    m_list->scrollToTop();
}

void QuerableMetricsDropdown2::handleSelection(const ZavorizQuerableMetric &metric)
{
    // The closing branch of handlePopoverStateChange saves the scroll offset but does not rebuild
    // m_filtered, which metric may refer into, so the copy can follow.
    m_popover->hide();
    const ZavorizQuerableMetric chosen = metric;   // the list may be rebuilt by the host's answer
    // The host may delete this picker from inside the callback; the pointer then turns null and
    // the members below are left alone.
    QPointer<QuerableMetricsDropdown2> alive(this);
    if (m_options.onSelected)
        m_options.onSelected(chosen);
    if (!alive)
        return;
    m_description->clear();
    setHighlighted(-1);
}

void QuerableMetricsDropdown2::handlePopoverStateChange()
{
    if (m_popover->isOpen()) {
        // The picker may have been moved to another window since the last opening, so the resize
        // filter moves along. The old window is held by a QPointer, which is null if that window
        // is gone.
        if (QWidget *w = window(); w != m_watchedWindow) {
            if (m_watchedWindow)
                m_watchedWindow->removeEventFilter(this);
            m_watchedWindow = w;
            w->installEventFilter(this);
        }
        updateMobileLayout();
        m_search->clear();
        // Clearing an already empty field emits no textChanged, so the filtering is called
        // directly; without it a reopened popover would show the items of the previous opening.
        updateFilteredItems(QString());
        m_search->setFocus();
        // Each opening and closing raises the counter, so a timer acts only for the opening that
        // started it. Open, close and reopen within 50 ms give 1, 2 and 3: the first timer holds
        // 1, finds 3 and does nothing.
        const quint64 opening = ++m_opening;
        // A scroll bar limits a value to its current range, and a list just refilled has its full
        // range only after it has been laid out, hence the short wait. The picker as context
        // object cancels the timer if it is destroyed.
        QTimer::singleShot(50, this, [this, opening] {
            if (opening == m_opening && m_popover->isOpen())
                scrollAfterOpening();
        });
    } else {
        ++m_opening;
        // Kept for the next opening without a selection, which returns to this position although
        // the filtering scrolls to the top.
        m_savedOffset = m_list->verticalScrollBar()->value();
    }
}

void QuerableMetricsDropdown2::scrollAfterOpening()
{
    if (!m_options.selectedMetric) {
        m_list->verticalScrollBar()->setValue(m_savedOffset);
        return;
    }
    const int row = rowOfVariable(m_filtered, m_options.selectedMetric->variable);
    // Puts the selected row at the top of the view: row 5 scrolls to 200 px, and rows near the end
    // stop at the bar's maximum. A selection that is not among the items leaves the list at the
    // top.
    if (row >= 0)
        m_list->verticalScrollBar()->setValue(row * rowHeight);
}

// Passing -1 removes the highlight. An unchanged index returns early, which spares a repaint.
void QuerableMetricsDropdown2::setHighlighted(int index)
{
    if (index == m_highlighted)
        return;
    m_highlighted = index;
    m_list->viewport()->update();
}

bool QuerableMetricsDropdown2::isMobileScreen() const
{
    return isMobileSize(this);
}

void QuerableMetricsDropdown2::showMobileBottomSheet()
{
    // The sheet's callback holds a guarded pointer, so a pick that arrives after the picker has
    // been destroyed is dropped.
    QPointer<QuerableMetricsDropdown2> self(this);
    auto onSelected = [self](const ZavorizQuerableMetric &metric) {
        if (self && self->m_options.onSelected)
            self->m_options.onSelected(metric);
    };
    // The label is left empty because the dialog shows it as its title; passing it here as well
    // would print it twice.
    auto *content = new MobileBottomSheetContent(QString(), offeredItems(), m_options.selectedMetric, onSelected,
                                                 m_search->text());
    ZavorizDialogOptions options;
    options.title = m_options.label;
    options.useBottomSheet = true;
    // Limits the sheet to 70 % of the window's height: 560 px in a window 800 px high.
    options.maxHeight = int(window()->height() * 0.7);
    ZavorizDialog::show(content, this, options);
}

MobileBottomSheetContent::MobileBottomSheetContent(const QString &label, std::vector<ZavorizQuerableMetric> items,
                                                   std::optional<ZavorizQuerableMetric> selectedMetric,
                                                   std::function<void(const ZavorizQuerableMetric &)> onSelected,
                                                   const QString &initialQuery, QWidget *parent)
    : QWidget(parent), m_items(std::move(items)), m_selected(std::move(selectedMetric)), m_onSelected(std::move(onSelected))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 12);
    layout->setSpacing(8);
    if (!label.isEmpty()) {
        auto *title = new QLabel(label, this);
        title->setFont(textFont(TextStyle::MediumTitle, 0, 600));
        layout->addWidget(title);
    }
    m_search = makeSearchField(this, initialQuery);
    layout->addWidget(m_search);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // updateFilteredItems casts this widget's layout to QVBoxLayout without a check, so the layout
    // set here must stay of that type.
    m_rowsBox = new QWidget;
    m_rowsBox->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(m_rowsBox);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    scroll->setWidget(m_rowsBox);
    scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
    setMinimumHeight(320);
    connect(m_search, &QLineEdit::textChanged, this, &MobileBottomSheetContent::updateFilteredItems);
    // The initial query was set before the connection above, so the first rows have to be built by
    // this call.
    updateFilteredItems(initialQuery);
    m_search->setFocus();
}

namespace {

// One row of the sheet: variable string, up to four lines of description, a check when selected.
class SheetRow final : public QAbstractButton {
public:
    SheetRow(ZavorizQuerableMetric metric, bool selected, QWidget *parent)
        : QAbstractButton(parent), m_metric(std::move(metric)), m_selected(selected)
    {
        // The row paints itself from m_metric; the button text still gives it a name for
        // accessibility tools.
        setText(m_metric.variable);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(44);
    }

    QSize sizeHint() const override
    {
        // The 12 px are the 6 px margins above and below the text in paintEvent. A description
        // adds a 2 px gap and one to four lines: with a 17 px name, 14 px line spacing and six
        // wrapped lines, four count and the height is 12 + 17 + 2 + 56 = 87. A row without one
        // gets at least 44.
        int height = 12 + QFontMetrics(textFont(TextStyle::MediumBody)).height();
        if (!m_metric.description.isEmpty()) {
            const QFontMetrics fm(textFont(TextStyle::SmallBody));
            const int lines = qMin(4, qMax(1, fm.boundingRect(QRect(0, 0, qMax(100, width() - 48), 1000), Qt::TextWordWrap,
                                                              m_metric.description).height() / fm.lineSpacing()));
            height += 2 + lines * fm.lineSpacing();
        }
        return QSize(200, qMax(44, height));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_selected)
            paintRoundedBox(p, rect(), 8, withOpacity(t.primary, 0.1), Qt::transparent, 0);
        // A selected row gives up 40 px on the right, as the check mark begins 36 px before the
        // edge.
        const QRect textRect = rect().adjusted(12, 6, m_selected ? -40 : -12, -6);
        p.setFont(textFont(TextStyle::MediumBody));
        p.setPen(getColorForVariable(m_metric.variable, t.dark));
        const QFontMetrics fm(p.font());
        p.drawText(QRect(textRect.left(), textRect.top(), textRect.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(m_metric.variable, Qt::ElideRight, textRect.width()));
        if (!m_metric.description.isEmpty()) {
            p.setFont(textFont(TextStyle::SmallBody));
            p.setPen(withOpacity(t.onSurface, 0.6));
            const QFontMetrics small(p.font());
            // The box is four lines high like the limit in sizeHint; text beyond it is clipped by
            // drawText.
            const QRect body(textRect.left(), textRect.top() + fm.height() + 2, textRect.width(), 4 * small.lineSpacing());
            p.drawText(body, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_metric.description);
        }
        if (m_selected)
            drawIconGlyph(p, QRectF(width() - 36, 0, 24, height()), materialIcon(u"check"), t.primary, 20);
    }

private:
    ZavorizQuerableMetric m_metric;
    bool m_selected;
};

}  // namespace

void MobileBottomSheetContent::updateFilteredItems(const QString &query)
{
    // Filters the copy handed over at construction, so the sheet keeps offering the items it was
    // opened with.
    m_filtered = filterQuerableMetrics(m_items, query, false);
    auto *layout = static_cast<QVBoxLayout *>(m_rowsBox->layout());
    // Deleting the row widgets also takes them out of the layout. The loop below then removes what
    // is left, the stretch of the previous run, which would otherwise pile up with each keystroke.
    qDeleteAll(m_rows);
    m_rows.clear();
    while (QLayoutItem *item = layout->takeAt(0))
        delete item;
    for (const ZavorizQuerableMetric &metric : m_filtered) {
        auto *row = new SheetRow(metric, m_selected && m_selected->variable == metric.variable, m_rowsBox);
        layout->addWidget(row);
        m_rows.append(row);
        // The metric is captured by value, because m_filtered is replaced at the next filtering.
        connect(row, &QAbstractButton::clicked, this, [this, metric] {
            // Copied before the dialog is dismissed, in case that destroys this widget; after the
            // loop no member is used.
            const auto onSelected = m_onSelected;
            // Looks upwards for the dialog that hosts the content and closes it before the pick is
            // reported. Outside a dialog the loop finds nothing and the pick is still reported.
            for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
                if (auto *dialog = qobject_cast<ZavorizDialog *>(w)) {
                    dialog->dismiss();
                    break;
                }
            }
            if (onSelected)
                onSelected(metric);
        });
    }
    // Takes up the spare height, so that a few rows stay together at the top instead of spreading
    // over the sheet.
    layout->addStretch(1);
}

}  // namespace zavoriz

#include "moc_querable_metrics_dropdown2.cpp"
