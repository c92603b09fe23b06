/*
 * Lets the user type a row filter with suggestions and shows the accepted filters as chips. A text
 * change refreshes the save button and the suggestions; Enter, a picked value or the save button
 * passes the entry without blanks to addFilter, which appends a filter or, during an edit,
 * replaces the edited one. Changes to the accepted filters then go through setFilters, which
 * rebuilds the chips and tells the host. Keys are caught by an event filter on the line edit, so
 * the focus stays there while the list is used. Values may arrive late, and a request number
 * discards outdated answers.
 */
#include "filter/views/filter_input.h"

#include "common_components/theme/color_rules.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/popover_controller.h"
#include "common_components/views/anchored_popover.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "common_components/views/zavoriz_filter_chip.h"
#include "common_components/views/zavoriz_icon.h"
#include "common_components/views/zavoriz_text_field.h"
#include "core/querable_data_fields.h"
#include "filter/filter_entry.h"
#include "filter/views/saved_filter_list_dialog.h"
#include "filter/views/zavoriz_filter_save_dialog.h"
#include "utils/when_done.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace zavoriz {

namespace {

constexpr int suggestionWidth = 400;
constexpr int fieldMinimumWidth = 160;
constexpr int suggestionMaxHeight = 240;
constexpr int suggestionRowHeight = 24;

// The suggestion list asks for the height it is given for its rows, so that its pop-up is as
// tall as the rows and no taller.
class SuggestionList final : public QListWidget {
public:
    // The maximum height is the one renderSuggestions fixed for the current rows.
    QSize sizeHint() const override { return QSize(QListWidget::sizeHint().width(), maximumHeight()); }
};

}  // namespace

// The initial filters come from m_options because the options parameter has been moved from by
// then; this needs m_options to be declared before m_filters.
FilterInput::FilterInput(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_filters(m_options.initialFilters)
{
    setObjectName(QStringLiteral("filterInput"));
    m_fieldNames = m_options.fieldNames ? *m_options.fieldNames : querableDataFieldsWithDomainPrefix();

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);

    ZavorizTextFieldOptions fieldOptions;
    fieldOptions.label = QStringLiteral("Filter");
    fieldOptions.hint = QStringLiteral("Enter filter (e.g., status = pending)");
    fieldOptions.height = 36;
    fieldOptions.onChanged = [this](const QString &text) { onTextChanged(text); };
    m_field = new ZavorizDenseTextField(fieldOptions, this);
    m_field->setObjectName(QStringLiteral("filterField"));
    // The filter sees arrows, Enter and Escape before the line edit handles them.
    lineEdit()->installEventFilter(this);

    m_save = new ZavorizIconButton(materialIcon(u"check"), [this] { selectText(); }, 16, this);
    m_save->setTooltipText(QStringLiteral("Save filter"));
    // The button starts hidden at zero width, and the animation opens it by raising the maximum
    // width.
    m_save->setMaximumWidth(0);
    m_save->hide();
    m_saveAnimation = new QVariantAnimation(this);
    m_saveAnimation->setDuration(saveButtonMs);
    m_saveAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_saveAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_save->setMaximumWidth(value.toInt());
    });
    connect(m_saveAnimation, &QVariantAnimation::finished, this, [this] {
        // One animation serves both directions, so the flag decides whether its end means closed.
        if (!m_saveShown)
            m_save->hide();
    });

    m_menu = new ZavorizIconButton(materialIcon(u"more_vert"), [this] { showMenu(); }, 16, this);
    m_menu->setTooltipText(QStringLiteral("Saved filters"));
    m_help = new ZavorizHelpIcon(helpText(), this);

    m_chips = new QWidget(this);
    m_chips->setObjectName(QStringLiteral("filterChips"));
    new FlowLayout(m_chips, 4, 4);

    m_popover = new PopoverController(this);
    m_list = new SuggestionList;
    m_list->setObjectName(QStringLiteral("filterSuggestions"));
    // Keyboard use stays with the field, whose event filter moves the highlight and whose loss of
    // focus closes the pop-up.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { chooseSuggestion(m_list->row(item)); });
    // The suggestions as wide as the field they complete.
    m_popoverView = new AnchoredPopover(*m_popover, m_field, m_list, {suggestionWidth, suggestionMaxHeight, true, true});

    arrange();
    renderChips();
}

FilterInput::~FilterInput() = default;

QString FilterInput::helpText()
{
    return QStringList{QStringLiteral("Filter syntax:"), QStringLiteral("- For single values: field > value"),
                       QStringLiteral("- For multiple values: field = value1,value2,value3"),
                       QStringLiteral("- Comparison operators: =, !=, <, >"),
                       QStringLiteral("- Multiple values only work with = and != operators"),
                       QStringLiteral("- When adding multiple values the filter is applied as an OR between the values"),
                       QStringLiteral("- You can add multiple filters to create AND statements")}
        .join(QLatin1Char('\n'));
}

QLineEdit *FilterInput::lineEdit() const
{
    return m_field->lineEdit();
}

QString FilterInput::text() const
{
    return m_field->text();
}

QList<ZavorizFilterChip *> FilterInput::chips() const
{
    return m_chipWidgets;
}

bool FilterInput::isSuggestionListOpen() const
{
    return m_popover->isOpen();
}

void FilterInput::setText(const QString &text)
{
    m_field->setText(text);
}

// Completes the text according to what was picked. An operator goes after the field: "status " and
// "=" give "status = ". With an operator already typed the pick is a value and finishes the entry:
// "status = a," and "b" add "status=a,b". Otherwise the pick is a field name that replaces the
// text, and its trailing blank makes the operators the next suggestions.
void FilterInput::chooseSuggestion(int index)
{
    if (index < 0 || index >= m_suggestions.size())
        return;
    const QString s = m_suggestions[index];
    const QString t = text();
    if (filterOperators().contains(s)) {
        QString trimmed = t;
        // Operators are offered after a trailing blank, which would otherwise be doubled by the
        // one added below.
        while (!trimmed.isEmpty() && trimmed.back().isSpace())
            trimmed.chop(1);
        setText(trimmed + QLatin1Char(' ') + s + QLatin1Char(' '));
    } else if (containsFilterOperator(t)) {
        addFilter(withoutBlanks(t + QLatin1Char(' ') + s));
        return;
    } else {
        setText(s + QLatin1Char(' '));
    }
    moveCursorToEnd();
    // A press on the list takes the focus from the field (a press outside a text field drops
    // it); the entry goes on in the field, with the next suggestions under it.
    lineEdit()->setFocus(Qt::OtherFocusReason);
}

void FilterInput::selectText()
{
    addFilter(withoutBlanks(text()));
}

// An incomplete entry stays in the field and gives false; a complete one takes the same way as the
// save button.
bool FilterInput::applyPendingEntry()
{
    if (!isValidFilter(text()))
        return false;
    selectText();
    return true;
}

// The filter stays in m_filters during the edit. m_edited makes the next addFilter replace it by
// id instead of appending.
void FilterInput::editFilter(const ZavorizFilter &filter)
{
    m_edited = filter;
    setText(filterEditText(filter));
    m_save->setTooltipText(QStringLiteral("Update filter"));
    lineEdit()->setFocus(Qt::OtherFocusReason);
    moveCursorToEnd();
}

void FilterInput::removeFilter(const QString &id)
{
    ZavorizFilters next;
    for (const ZavorizFilter &f : m_filters) {
        if (f.id() != id)
            next.push_back(f);
    }
    // Removing the filter under edit also ends the edit; otherwise the entry would later update an
    // id that is no longer in the list, and be lost.
    if (m_edited && m_edited->id() == id) {
        m_edited.reset();
        m_save->setTooltipText(QStringLiteral("Save filter"));
        setText(QString());
    }
    // The id may belong to the callback of a chip that is replaced here, so nothing reads it after
    // this call.
    setFilters(std::move(next));
}

QFuture<void> FilterInput::saveCurrentFilterAsSavedFilter()
{
    return ZavorizFilterSaveDialog::show(this, m_filters, m_options.repository);
}

void FilterInput::showSavedFilters()
{
    whenDone(SavedFilterListDialog::show(this, m_options.repository), this, [this](const std::optional<SavedZavorizFilter> &saved) {
        // A dialog closed without a choice leaves the current filters alone.
        if (!saved)
            return;
        ZavorizFilters next = m_filters;
        // Loaded filters are added after the current ones and keep the ids they were stored with.
        next.insert(next.end(), saved->filters.begin(), saved->filters.end());
        setFilters(std::move(next));
    });
}

void FilterInput::showMenu()
{
    const QList<ZavorizMenuItem> items{
        ZavorizMenuItem{materialIcon(u"save"), QStringLiteral("Save as named filter"), [this] { saveCurrentFilterAsSavedFilter(); }, {}, {}, true},
        ZavorizMenuItem{materialIcon(u"list"), QStringLiteral("Show saved filters"), [this] { showSavedFilters(); }, {}, {}, true}};
    showZavorizContextMenu(this, items, mapTo(window(), rect().topRight()));
}

void FilterInput::refreshKitStyle()
{
    const bool mobile = isMobileSize(this);
    // The rows are rebuilt only when the size class changes, but the suggestions are drawn again
    // each time because their colours depend on the theme.
    if (mobile != m_mobile) {
        m_mobile = mobile;
        arrange();
    }
    renderSuggestions();
}

bool FilterInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit()) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const int n = int(m_suggestions.size());
            switch (key->key()) {
            case Qt::Key_Down:
                // Without suggestions the arrows do nothing.
                if (n > 0)
                    setHighlight((m_highlight + 1) % n);
                return true;
            case Qt::Key_Up:
                if (n > 0)
                    setHighlight((m_highlight - 1 + n) % n);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Enter is swallowed here, so it does not also press the default button of a
                // surrounding dialog.
                onEnterPressed();
                return true;
            case Qt::Key_Escape:
                // The first Escape closes the suggestions; with none open the key passes on, for
                // instance to close a dialog.
                if (m_popover->isOpen()) {
                    m_popover->hide();
                    return true;
                }
                break;
            default:
                break;
            }
        } else if (event->type() == QEvent::FocusIn) {
            renderSuggestions();
        } else if (event->type() == QEvent::FocusOut) {
            m_popover->hide();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FilterInput::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The size class can differ from the one used in the constructor, so it is checked again once
    // the widget is shown.
    refreshKitStyle();
}

void FilterInput::arrange()
{
    // Take every control out of the old rows, then lay them out for the window's size.
    for (QLayout *layout : {static_cast<QLayout *>(m_top)}) {
        if (!layout)
            continue;
        // takeAt hands over the layout item, and deleting that item leaves its widget alive for
        // the new rows.
        while (QLayoutItem *item = layout->takeAt(0))
            delete item;
    }
    while (QLayoutItem *item = m_column->takeAt(0)) {
        // A nested layout is its own layout item. m_top is spared here because it is deleted after
        // the loop, and deleting it twice would crash.
        if (item->layout() && item->layout() != m_top)
            delete item->layout();
        else if (!item->layout())
            delete item;
    }
    delete m_top;
    // Created without a parent; addLayout below makes the column its owner.
    m_top = new QHBoxLayout;
    m_top->setContentsMargins(0, 0, 0, 0);
    m_top->setSpacing(0);
    if (m_mobile) {
        m_field->setMinimumWidth(0);
        // A fixed height sets both the minimum and the maximum, which is why the wide branch has
        // to reset both.
        m_field->setFixedHeight(qMax(72, m_field->sizeHint().height()));
        m_column->addWidget(m_field);
        m_top->addStretch(1);
        m_top->addWidget(m_save);
        m_top->addSpacing(8);
        m_top->addWidget(m_help);
        m_menu->hide();
        m_column->addLayout(m_top);
    } else {
        // The free width of the row (400 where the row has it), so a narrow panel keeps its buttons.
        m_field->setMinimumWidth(fieldMinimumWidth);
        m_field->setMinimumHeight(0);
        m_field->setMaximumHeight(QWIDGETSIZE_MAX);
        m_top->addWidget(m_field, 1);
        m_top->addSpacing(4);
        m_top->addWidget(m_save);
        m_top->addSpacing(8);
        m_top->addWidget(m_menu);
        m_top->addSpacing(4);
        m_top->addWidget(m_help);
        m_menu->show();
        m_column->addLayout(m_top);
    }
    m_column->addWidget(m_chips);
}

void FilterInput::onTextChanged(const QString &t)
{
    // Runs for each text change, whichever kind of suggestion follows.
    showSaveButton(isValidFilter(t));
    // A changed text drops the highlight at once: the value suggestions arrive later, and until
    // then Enter must not complete the new text with a row of the list made for the old one.
    if (m_highlight != -1) {
        m_highlight = -1;
        renderSuggestions();
    }
    // Counted before the branches, so a change back to a plain field name also outdates a value
    // lookup still running. If request 5 answers after the text moved on to 6, its values are
    // dropped.
    ++m_valueRequest;
    if (containsFilterOperator(t)) {
        const QStringList parts = splitAtFilterOperators(t);
        // Two operators, as in "a <= 5", give three parts, for which there is nothing to suggest.
        if (parts.size() != 2) {
            setSuggestions({});
            return;
        }
        m_currentField = parts[0].trimmed();
        if (!m_options.valueSuggestions) {
            setSuggestions({});
            return;
        }
        const quint64 request = m_valueRequest;
        whenDone(m_options.valueSuggestions(m_currentField), this, [this, request](const QStringList &values) {
            if (request != m_valueRequest)
                return;   // the text changed meanwhile
            setSuggestions(distinctSuggestions(values));
        });
        return;
    }
    setSuggestions(filterFieldSuggestions(t, m_fieldNames));
}

// Takes the entry as typed or completes it from the highlighted row. The order matters: a number
// after "<" or ">" wins over a highlight, so "size > 10" is not extended by a suggested value.
// Next comes the highlighted value, then the typed text if it is complete; anything else stays in
// the field.
void FilterInput::onEnterPressed()
{
    const QString t = text().trimmed();
    if (containsFilterOperator(t)) {
        const QStringList parts = splitAtFilterOperators(t);
        if (parts.size() != 2)
            return;
        const bool ordered = t.contains(QLatin1Char('<')) || t.contains(QLatin1Char('>'));
        if (ordered && readsAsNumber(parts[1].trimmed())) {
            addFilter(withoutBlanks(t));
            return;
        }
        if (m_highlight >= 0 && m_highlight < m_suggestions.size()) {
            addFilter(withoutBlanks(t + QLatin1Char(' ') + m_suggestions[m_highlight]));
            return;
        }
        if (isValidFilter(t))
            addFilter(withoutBlanks(t));
        return;
    }
    // Without an operator there is no filter to add yet, so Enter just accepts the highlighted
    // field name or operator, and does nothing without a highlight.
    if (m_highlight >= 0 && m_highlight < m_suggestions.size()) {
        const QString s = m_suggestions[m_highlight];
        if (filterOperators().contains(s))
            setText(t + QLatin1Char(' ') + s + QLatin1Char(' '));
        else
            setText(s + QLatin1Char(' '));
        moveCursorToEnd();
        lineEdit()->setFocus(Qt::OtherFocusReason);
    }
}

// Shared end of Enter, a picked value and the save button. It expects an entry without blanks and
// does not call isValidFilter; an entry that filterFromEntry refuses leaves the text and the
// filters as they were.
void FilterInput::addFilter(const QString &entry)
{
    if (m_edited) {
        updateFilter(entry);
        return;
    }
    if (std::optional<ZavorizFilter> filter = filterFromEntry(entry, newTimeBasedUuidText())) {
        ZavorizFilters next = m_filters;
        next.push_back(*filter);
        // Cleared before setFilters, so the host's callback runs last, when the entry has been
        // dealt with.
        clearEntry();
        setFilters(std::move(next));
    }
    // The focus goes in either case, which also closes the suggestions.
    lineEdit()->clearFocus();
}

// Needs m_edited to be set. The new filter takes over the old id and its place in the list, so the
// chips keep their order; if the entry is refused, the edit stays open.
void FilterInput::updateFilter(const QString &entry)
{
    if (std::optional<ZavorizFilter> filter = filterFromEntry(entry, m_edited->id())) {
        ZavorizFilters next;
        for (const ZavorizFilter &f : m_filters)
            next.push_back(f.id() == m_edited->id() ? *filter : f);
        // Reset only now, because the loop above still compares with its id.
        m_edited.reset();
        m_save->setTooltipText(QStringLiteral("Save filter"));
        clearEntry();
        setFilters(std::move(next));
    }
    lineEdit()->clearFocus();
}

// The constructor fills m_filters directly, so the initial filters are not reported to the host;
// later changes come through here and are.
void FilterInput::setFilters(ZavorizFilters filters)
{
    m_filters = std::move(filters);
    renderChips();
    if (m_options.onChanged)
        m_options.onChanged(m_filters);
}

void FilterInput::clearEntry()
{
    setText(QString());
    m_currentField.clear();
}

void FilterInput::setSuggestions(QStringList suggestions)
{
    m_suggestions = std::move(suggestions);
    // The index pointed into the old list and could lie outside the new one.
    m_highlight = -1;
    renderSuggestions();
}

void FilterInput::setHighlight(int index)
{
    m_highlight = index;
    // Drawn first, so that the rows match m_suggestions before one is scrolled to.
    renderSuggestions();
    if (m_highlight >= 0 && m_highlight < m_list->count())
        m_list->scrollToItem(m_list->item(m_highlight));
}

void FilterInput::renderSuggestions()
{
    const bool dark = isDarkTheme();
    const ThemeColors &t = currentTheme();
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    // Rows are recreated only when their number changes; otherwise the loop below overwrites their
    // texts. Either way the counts agree afterwards, which keeps m_suggestions[i] in range.
    if (m_list->count() != m_suggestions.size()) {
        m_list->clear();
        for (const QString &s : m_suggestions)
            m_list->addItem(s);
    }
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        item->setText(m_suggestions[i]);
        item->setFont(textFont(TextStyle::SmallBody, 12));
        item->setForeground(getColorForVariable(m_suggestions[i], dark));
        item->setSizeHint(QSize(0, suggestionRowHeight));
        item->setBackground(i == m_highlight ? withOpacity(QColor(0x21, 0x96, 0xf3), 0.2) : QBrush(Qt::transparent));
    }
    Q_UNUSED(t);
    // Three rows need 3 * 24 + 4 = 76 pixels; ten would need 244 and are cut to 238, so the list
    // scrolls.
    m_list->setFixedHeight(qMin(suggestionMaxHeight - 2, int(m_suggestions.size()) * suggestionRowHeight + 4));
    // Values that arrive after the field lost the focus are kept but do not open the pop-up.
    const bool open = !m_suggestions.isEmpty() && lineEdit()->hasFocus();
    if (open) {
        // Shown again so that it takes the new height.
        m_popover->hide();
        m_popover->show();
    } else {
        m_popover->hide();
    }
}

void FilterInput::renderChips()
{
    QLayout *layout = m_chips->layout();
    clearLayoutLater(layout);
    m_chipWidgets.clear();
    for (const ZavorizFilter &filter : m_filters) {
        const QString id = filter.id();
        // The callbacks hold their own copies of the id and the filter, because m_filters is
        // replaced while chips are still in use.
        auto *chip = new ZavorizFilterChip(filter, [this, id] { removeFilter(id); }, [this, filter] { editFilter(filter); }, m_chips);
        layout->addWidget(chip);
        m_chipWidgets << chip;
    }
    // Hidden when empty, so the column leaves no gap under the field.
    m_chips->setVisible(!m_filters.empty());
    updateGeometry();
}

void FilterInput::showSaveButton(bool shown)
{
    // Called on each text change; without this check the animation would restart with every key.
    if (shown == m_saveShown)
        return;
    m_saveShown = shown;
    const int full = m_save->sizeHint().width();
    m_saveAnimation->stop();
    // Starts from the width reached so far, so a reversal does not jump: stopped at 20 on the way
    // out, the button closes from 20 to 0.
    m_saveAnimation->setStartValue(m_save->isVisible() ? qMin(m_save->maximumWidth(), full) : 0);
    m_saveAnimation->setEndValue(shown ? full : 0);
    // Shown before opening; when closing it stays visible until the finished handler hides it.
    if (shown)
        m_save->show();
    m_saveAnimation->start();
}

void FilterInput::moveCursorToEnd()
{
    lineEdit()->setCursorPosition(int(lineEdit()->text().size()));
}

}  // namespace zavoriz

#include "moc_filter_input.cpp"
