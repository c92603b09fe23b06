/*
 * Lets the user pick a start and end date by a quick menu, a calendar pop-up with a drop-down, or
 * two typed date fields. Each way writes the working range m_timeRange, refreshes the fields with
 * updateTextControllers() and the rest with render(). The owner hears of a range only through
 * notifyChangeIfNeeded(), which compares it with m_lastNotified. Menu, drop-down and calendar
 * choices notify at once; typed dates wait for Save or for the calendar to close, and Cancel goes
 * back to m_lastNotified. While m_editing is set, the fields are not rewritten under the user's
 * typing.
 */
#include "common_components/views/zavoriz_widget_timerange_picker.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/date_format_helper.h"
#include "common_components/date_format_source.h"
#include "common_components/material_icons.h"
#include "common_components/popover_controller.h"
#include "common_components/views/anchored_popover.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_date_pickers.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_text_field.h"
#include "core/zavoriz_widget_time_range_dates.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QEasingCurve>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace zavoriz {

namespace {

using Q = ZavorizWidgetTimeRangeQuickSelection;

// Local midnight at the start of the date. Both ends of a picked or typed range go through here,
// so the end is 00:00 of the last day, not its last moment.
QDateTime startOfDay(const QDate &date)
{
    return QDateTime(date, QTime(0, 0));
}

// The pattern with single-digit days and months accepted as well.
QString lenientDigits(QString pattern)
{
    // "yyyy-MM-dd" becomes "yyyy-M-d", so "2024-3-5" is read as 5 March 2024.
    pattern.replace(QStringLiteral("dd"), QStringLiteral("d"));
    pattern.replace(QStringLiteral("MM"), QStringLiteral("M"));
    return pattern;
}

// One row of the quick menu: a plain full-width button with its label at the left, so that the
// labels of different lengths line up under each other. Taller, with larger text, on a
// mobile-size window, as the kit's text buttons are.
class QuickMenuEntry final : public QAbstractButton, public KitControl {
public:
    QuickMenuEntry(const QString &label, std::function<void()> onPressed, QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("timeRangeQuickMenuEntry"));
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // clicked also fires for the keyboard's space bar, so the entry works without a mouse. An
        // empty callback is allowed and does nothing.
        connect(this, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] {
            if (onPressed)
                onPressed();
        });
    }

    // The label plus padding on both sides and 2 pixels to spare: a label 100 wide gives 8 + 8 +
    // 100 + 2 = 118. paintEvent() then has 102 for the text, so the label is not elided at this
    // width.
    QSize sizeHint() const override
    {
        return QSize(padding * 2 + QFontMetrics(labelFont()).horizontalAdvance(text()) + 2,
                     isMobileSize(this) ? 44 : 30);
    }
    // The full hint is also the minimum, so a layout does not squeeze an entry until its label is
    // cut.
    QSize minimumSizeHint() const override { return sizeHint(); }
    void refreshKitStyle() override
    {
        // The font and the height depend on the window's size class, so the layout has to ask for
        // the hint again; a repaint alone would keep the old height.
        updateGeometry();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown())
            p.setOpacity(0.85);
        // Keyboard focus gets the same highlight as the pointer, so that moving through the menu
        // with Tab is visible.
        const bool hot = underMouse() || hasFocus();
        paintRoundedBox(p, QRectF(rect()), 8, hot ? t.kitMuted : QColor(Qt::transparent), Qt::transparent, 0);
        p.setFont(labelFont());
        p.setPen(t.kitForeground);
        const QRectF textBox = QRectF(rect()).adjusted(padding, 0, -padding, 0);
        p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(labelFont()).elidedText(text(), Qt::ElideRight, int(textBox.width())));
    }
    void enterEvent(QEnterEvent *event) override
    {
        // paintEvent() reads underMouse(), so both entering and leaving need a repaint to switch
        // the highlight.
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    static constexpr int padding = 8;

    // Used for measuring and for painting alike; with two different fonts the hint would no longer
    // fit the drawn label.
    QFont labelFont() const { return textFont(TextStyle::SmallLabel, isMobileSize(this) ? 14 : 12, 600); }
};

} // namespace

// m_timeRange and m_lastNotified are copied from m_options, so the class must declare m_options
// before them: members are initialised in the order of declaration, not in the order of this list.
// Both start equal, so the initial range is not reported to the owner.
ZavorizWidgetTimeRangePicker::ZavorizWidgetTimeRangePicker(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_timeRange(m_options.timeRange),
      m_lastNotified(m_options.timeRange)
{
    setObjectName(QStringLiteral("timeRangePicker"));
    // A range without a quick selection is listed as the custom range from the current date, so
    // the drop-down has an entry to show. setTimeRange() and cancelTextInputChanges() use the same
    // fallback.
    m_selectedQuickSelection = m_timeRange.quickSelection.value_or(Q::CustomDynamicFromCurrentDate);
    // Without a key from the caller, a random UUID keeps the ids of two pickers apart.
    m_groupId = m_options.key.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : m_options.key;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(6);

    // The row of date fields, opened and closed with a size animation.
    m_fieldsRow = new QWidget(this);
    m_fieldsRow->setObjectName(QStringLiteral("dateFieldsRow"));
    auto *fields = new QHBoxLayout(m_fieldsRow);
    fields->setContentsMargins(0, 0, 0, 0);
    // Tight enough that both dates stay whole beside the two buttons in the explorer's 300.
    fields->setSpacing(2);
    const QString pattern = dateOnlyPattern();
    // Every edit updates the working range and the range button. Enter in the start field moves on
    // to the end field, and Enter there drops the focus; neither tells the owner. The callbacks
    // reach m_endField through this, so it may be created after the start field.
    m_startField = new ZavorizDateTextField(
        pattern, QStringLiteral("Start Date"), [this](const QString &) { updateTimeRangeFromTextFields(); },
        [this](const QString &) {
            updateTimeRangeFromTextFields();
            m_endField->lineEdit()->setFocus(Qt::TabFocusReason);
        },
        m_fieldsRow);
    m_endField = new ZavorizDateTextField(
        pattern, QStringLiteral("End Date"), [this](const QString &) { updateTimeRangeFromTextFields(); },
        [this](const QString &) {
            updateTimeRangeFromTextFields();
            m_endField->lineEdit()->clearFocus();
        },
        m_fieldsRow);
    // The focus events go to the inner line edits, not to the fields around them, so the filter
    // sits there. It is installed once both fields exist, because eventFilter() reads both
    // pointers.
    m_startField->lineEdit()->installEventFilter(this);
    m_endField->lineEdit()->installEventFilter(this);
    fields->addWidget(m_startField, 1);
    fields->addWidget(new QLabel(QStringLiteral("-"), m_fieldsRow));
    fields->addWidget(m_endField, 1);
    m_saveChanges = new ZavorizIconButton(
        materialIcon(u"check"), [this] { saveTextInputChanges(); }, 16, m_fieldsRow);
    m_saveChanges->setTooltipText(QStringLiteral("Save changes"));
    m_cancel = new ZavorizIconButton(
        materialIcon(u"close"), [this] { cancelTextInputChanges(); }, 16, m_fieldsRow);
    m_cancel->setTooltipText(QStringLiteral("Cancel"));
    fields->addWidget(m_saveChanges);
    fields->addWidget(m_cancel);
    // Hidden as well as zero high: the column layout skips a hidden widget, while a visible row of
    // no height would still take the column's spacing of 6.
    m_fieldsRow->setMaximumHeight(0);
    m_fieldsRow->hide();
    m_fieldsAnimation = new QVariantAnimation(this);
    m_fieldsAnimation->setDuration(fieldsRowMs);
    m_fieldsAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    // The maximum height is what animates; the layout gives the row no more than that, so it
    // slides open or shut.
    connect(m_fieldsAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_fieldsRow->setMaximumHeight(v.toInt());
        updateGeometry();
    });
    // The same animation runs both ways, so the row is hidden only if the last request was to
    // close it.
    connect(m_fieldsAnimation, &QVariantAnimation::finished, this, [this] {
        if (!m_fieldsShown)
            m_fieldsRow->hide();
    });
    column->addWidget(m_fieldsRow);

    // The range and its two buttons on one line; where that is too narrow (an editor in a side
    // panel), the buttons move under the range, which keeps its whole text.
    auto *row = new FlowLayout(nullptr, 4, 4);
    row->setFillRows(true);
    row->setContentsMargins(0, 0, 0, 0);
    m_calendarPopover = new PopoverController(this);
    m_quickMenu = new PopoverController(this);
    m_rangeButton = new ZavorizOutlinedButton(
        QString(), [this] { m_calendarPopover->toggle(); }, this);
    m_rangeButton->setObjectName(QStringLiteral("dateRangeButton"));
    m_rangeButton->setGlyph(materialIcon(u"date_range"));
    m_rangeButton->setSizePolicy(QSizePolicy::Expanding, m_rangeButton->sizePolicy().verticalPolicy());
    row->addWidget(m_rangeButton);
    m_toggle = new ZavorizIconButton(
        materialIcon(u"edit_calendar"), [this] { toggleDateFields(); }, 16, this);
    row->addWidget(m_toggle);
    m_quickButton = new ZavorizIconButton(
        materialIcon(u"bolt"), [this] { m_quickMenu->toggle(); }, 16, this);
    m_quickButton->setTooltipText(QStringLiteral("Quick selection"));
    row->addWidget(m_quickButton);
    column->addLayout(row);

    // The calendar pop-up: every quick selection above a range calendar. The drop-down takes the
    // panel's width (a fixed one ran past the pop-up's border), and the pop-up has room for its
    // longest label.
    m_calendarPanel = new QWidget;
    m_calendarPanel->setObjectName(QStringLiteral("timeRangeCalendarPanel"));
    auto *panel = new QVBoxLayout(m_calendarPanel);
    panel->setContentsMargins(8, 8, 8, 8);
    QList<QVariant> items;
    // The items are the selections' numbers, cast back to the enum in the callbacks below. This
    // needs the enumerators to run from 0 without gaps, in step with the names.
    for (size_t i = 0; i < EnumNames<Q>::names.size(); ++i)
        items << int(i);
    m_dropdown = new ZavorizDropdownButton(
        {items, QVariant(int(m_selectedQuickSelection)),
         [this](const QVariant &v) { chooseInDropdown(Q(v.toInt())); },
         [](const QVariant &v) { return quickSelectionLabel(Q(v.toInt())); }, QString(), QString(), 0, true},
        m_calendarPanel);
    panel->addWidget(m_dropdown);
    // Created without dates; the render() at the end of the constructor gives it the range.
    m_calendar = new ZavorizRangeCalendar(QDate(), QDate(), QDate(), QDate(), m_calendarPanel);
    connect(m_calendar, &ZavorizRangeCalendar::rangeSelected, this,
            [this](const QDate &start, const QDate &end) { chooseCalendarRange(start, end); });
    panel->addWidget(m_calendar);
    new AnchoredPopover(*m_calendarPopover, m_rangeButton, m_calendarPanel, {320, 380, true});
    // Opening brings the calendar up to date with the working range; closing reports whatever is
    // still unreported.
    connect(m_calendarPopover, &PopoverController::isOpenChanged, this, [this] {
        if (m_calendarPopover->isOpen())
            rebuildCalendarPanel();
        else
            onCalendarClosed();
    });

    // The quick menu.
    m_quickPanel = new QWidget;
    m_quickPanel->setObjectName(QStringLiteral("timeRangeQuickMenu"));
    auto *quick = new QVBoxLayout(m_quickPanel);
    quick->setContentsMargins(4, 4, 4, 4);
    quick->setSpacing(0);
    for (Q q : quickMenuSelections()) {
        quick->addWidget(new QuickMenuEntry(
            quickSelectionLabel(q), [this, q] { chooseQuickMenuEntry(q); }, m_quickPanel));
    }
    // 220 wide, wider where a label would be cut (the larger text of a mobile-size window).
    new AnchoredPopover(*m_quickMenu, m_quickButton, m_quickPanel, {quickMenuWidth, 420, true, false, true});

    // A pattern fixed by the caller does not follow the user's setting, so only a picker without
    // one listens for format changes.
    if (!m_options.datePattern) {
        if (DateFormatSource *format = ServiceRegistry::instance().find<DateFormatSource>())
            connect(format, &DateFormatSource::dateFormatChanged, this, [this] {
                updateTextControllers();
                render();
            });
    }
    // Must come last: these two calls touch the fields, the buttons, the drop-down and the
    // calendar, which all have to exist by then.
    updateTextControllers();
    render();
}

ZavorizWidgetTimeRangePicker::~ZavorizWidgetTimeRangePicker() = default;

// The texts of both the quick menu and the drop-down. A value outside the listed cases gives an
// empty string.
QString ZavorizWidgetTimeRangePicker::quickSelectionLabel(QuickSelection quickSelection)
{
    switch (quickSelection) {
    case Q::CurrentCalendarWeek:
        return QStringLiteral("Current Calendar Week");
    case Q::PreviousCalendarWeek:
        return QStringLiteral("Previous Calendar Week");
    case Q::Previous7days:
        return QStringLiteral("Previous 7 Days");
    case Q::PreviousYearCurrentCalendarWeek:
        return QStringLiteral("Previous Year Current Calendar Week");
    case Q::CurrentCalendarMonth:
        return QStringLiteral("Current Calendar Month");
    case Q::PreviousCalendarMonth:
        return QStringLiteral("Previous Calendar Month");
    case Q::PastRolling28Days:
        return QStringLiteral("Previous 28 Days");
    case Q::PreviousYearCurrentCalendarMonth:
        return QStringLiteral("Previous Year Current Calendar Month");
    case Q::CurrentCalendarYear:
        return QStringLiteral("Current Calendar Year");
    case Q::PreviousCalendarYear:
        return QStringLiteral("Previous Calendar Year");
    case Q::PastRolling365Days:
        return QStringLiteral("Previous 365 Days");
    case Q::AllTime:
        return QStringLiteral("All Time");
    case Q::CustomDynamicFromCurrentDate:
        return QStringLiteral("Custom range from current date");
    case Q::Custom:
        return QStringLiteral("Custom Range");
    }
    return {};
}

// The order here is the order in the menu. The previous-year and custom selections are left to the
// drop-down. The list is built on the first call and lives until the program ends, so the
// reference stays valid.
const std::vector<ZavorizWidgetTimeRangeQuickSelection> &ZavorizWidgetTimeRangePicker::quickMenuSelections()
{
    static const std::vector<Q> selections{Q::Previous7days,        Q::CurrentCalendarWeek,
                                           Q::PreviousCalendarWeek, Q::PastRolling28Days,
                                           Q::CurrentCalendarMonth, Q::PreviousCalendarMonth,
                                           Q::PastRolling365Days,   Q::CurrentCalendarYear,
                                           Q::PreviousCalendarYear, Q::AllTime};
    return selections;
}

// The first pattern that gives a valid date wins, with the user's own pattern first and each tried
// strictly before its lenient form. The order settles ambiguous input: if the user's pattern does
// not fit, "03/04/2024" is 3 April, as day-first comes before month-first, while "03/25/2024" has
// no month 25 and falls through to 25 March. Empty or unreadable text gives nullopt.
std::optional<QDate> ZavorizWidgetTimeRangePicker::parseDateText(const QString &text,
                                                                 const QString &userDatePattern)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QStringList patterns{DateFormatHelper::dateOnlyPattern(userDatePattern),
                         QStringLiteral("yyyy-MM-dd"),
                         QStringLiteral("dd/MM/yyyy"),
                         QStringLiteral("MM/dd/yyyy"),
                         QStringLiteral("dd.MM.yyyy"),
                         QStringLiteral("MM.dd.yyyy")};
    for (const QString &pattern : patterns) {
        for (const QString &form : {pattern, lenientDigits(pattern)}) {
            const QDate date = QDate::fromString(trimmed, form);
            if (date.isValid())
                return date;
        }
    }
    return std::nullopt;
}

// The caller's pattern comes first, then the user's setting, then ISO. It is looked up on each
// call, so a changed setting takes effect without a stored copy to renew.
QString ZavorizWidgetTimeRangePicker::dateOnlyPattern() const
{
    QString pattern = QStringLiteral("yyyy-MM-dd");
    if (m_options.datePattern) {
        pattern = *m_options.datePattern;
    } else if (DateFormatSource *format = ServiceRegistry::instance().find<DateFormatSource>()) {
        pattern = format->dateFormat();
    }
    return DateFormatHelper::dateOnlyPattern(pattern);
}

// A missing end is shown as today: with a start of 1 March 2024, no end and a clock at 15 March,
// the ISO pattern gives "2024-03-01 - 2024-03-15". The clock is read once so that both halves
// agree even around midnight.
QString ZavorizWidgetTimeRangePicker::dateRangeText() const
{
    const DateFormatter formatter = DateFormatHelper::getDateFormatter(dateOnlyPattern());
    const QDateTime current = now();
    return formatter.format(m_timeRange.start.value_or(current)) + QStringLiteral(" - ") +
           formatter.format(m_timeRange.end.value_or(current));
}

// The way in for the owner: it does not call onChanged, so an owner may hand back the range it has
// just received without starting a loop. Fields being typed in keep their text.
void ZavorizWidgetTimeRangePicker::setTimeRange(const ZavorizWidgetTimeRange &range)
{
    if (range == m_timeRange)
        return;
    m_timeRange = range;
    m_selectedQuickSelection = range.quickSelection.value_or(Q::CustomDynamicFromCurrentDate);
    updateTextControllers();
    render();
}

// The dates are worked out from the current time at the moment of the click. The menu is closed
// before the owner's callback runs.
void ZavorizWidgetTimeRangePicker::chooseQuickMenuEntry(QuickSelection quickSelection)
{
    const ZavorizWidgetTimeRange range = zavorizWidgetTimeRangeFromQuickSelection(quickSelection, now());
    m_timeRange = range;
    m_selectedQuickSelection = quickSelection;
    updateTextControllers();
    m_quickMenu->hide();
    notifyChangeIfNeeded(range);
    render();
}

void ZavorizWidgetTimeRangePicker::chooseInDropdown(QuickSelection quickSelection)
{
    const ZavorizWidgetTimeRange range = zavorizWidgetTimeRangeFromQuickSelection(quickSelection, now());
    m_timeRange = range;
    // The quick selection stored in the computed range goes before the chosen one, so the
    // drop-down agrees with what the owner receives. The pop-up stays open here; when it closes
    // later, the range is already in m_lastNotified and is not reported twice.
    m_selectedQuickSelection = range.quickSelection.value_or(quickSelection);
    updateTextControllers();
    notifyChangeIfNeeded(range);
    render();
}

// A valid date becomes midnight of that day, a missing one the current moment with its time of
// day. Any pick in the calendar counts as a custom range, even if its dates match a quick
// selection.
void ZavorizWidgetTimeRangePicker::chooseCalendarRange(const QDate &start, const QDate &end)
{
    const QDateTime current = now();
    ZavorizWidgetTimeRange range;
    range.start = start.isValid() ? startOfDay(start) : current;
    range.end = end.isValid() ? startOfDay(end) : current;
    range.quickSelection = Q::Custom;
    m_timeRange = range;
    m_selectedQuickSelection = Q::Custom;
    updateTextControllers();
    notifyChangeIfNeeded(range);
    render();
}

// Nothing is parsed here, as each edit has already put the typed dates into m_timeRange. The
// pending flag is cleared before render(), which shows or hides Save and Cancel by it.
void ZavorizWidgetTimeRangePicker::saveTextInputChanges()
{
    notifyChangeIfNeeded(m_timeRange);
    m_typedChangePending = false;
    setFieldsShown(false);
    render();
}

void ZavorizWidgetTimeRangePicker::cancelTextInputChanges()
{
    // Back to what the owner last heard of.
    m_timeRange = m_lastNotified;
    m_selectedQuickSelection = m_lastNotified.quickSelection.value_or(Q::CustomDynamicFromCurrentDate);
    m_typedChangePending = false;
    // Has to be cleared before updateTextControllers(), which returns early while it is set and
    // would leave the discarded text in the fields.
    m_editing = false;
    updateTextControllers();
    setFieldsShown(false);
    render();
}

// Folding the row neither saves nor discards: typed dates stay in the working range, and Save and
// Cancel are there again when the row reopens.
void ZavorizWidgetTimeRangePicker::toggleDateFields()
{
    setFieldsShown(!m_fieldsShown);
    render();
}

QSize ZavorizWidgetTimeRangePicker::sizeHint() const
{
    // At least 280 wide: a layout hint of 240 is raised to 280, one of 310 stays. The height is
    // left to the layout.
    return QWidget::sizeHint().expandedTo(QSize(280, 0));
}

void ZavorizWidgetTimeRangePicker::refreshKitStyle()
{
    // Set first, since render() and setFieldsShown() read it. A mobile-size window has no toggle
    // button, so a row left open could not be folded by hand; it is closed here.
    m_mobile = isMobileSize(this);
    if (m_mobile && m_fieldsShown)
        setFieldsShown(false);
    render();
    update();
}

void ZavorizWidgetTimeRangePicker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The box is inset by half a pixel so that a line of width 1 centred on its edge covers whole
    // pixels: at a width of 300 it runs from 0.5 to 299.5, which fills columns 0 and 299.
    paintRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, Qt::transparent,
                    withOpacity(currentTheme().onSurface, 0.2), 1);
}

// Moving from one date field to the other keeps m_editing set, since a FocusOut looks at both
// fields and the FocusIn that follows sets it again. The event is only watched and still reaches
// the line edit.
bool ZavorizWidgetTimeRangePicker::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
        (watched == m_startField->lineEdit() || watched == m_endField->lineEdit()))
        m_editing = event->type() == QEvent::FocusIn || m_startField->lineEdit()->hasFocus() ||
                    m_endField->lineEdit()->hasFocus();
    return QWidget::eventFilter(watched, event);
}

void ZavorizWidgetTimeRangePicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The size class depends on the window, which may be settled only when the picker is shown.
    refreshKitStyle();
}

// The caller may supply its own clock; quick selections and missing ends are all worked out from
// it.
QDateTime ZavorizWidgetTimeRangePicker::now() const
{
    return m_options.now ? m_options.now() : QDateTime::currentDateTime();
}

void ZavorizWidgetTimeRangePicker::notifyChangeIfNeeded(const ZavorizWidgetTimeRange &range)
{
    // A new quick selection is news even when its dates equal the last ones.
    if (range == m_lastNotified && range.quickSelection == m_lastNotified.quickSelection)
        return;
    // Recorded before the callback, so that a callback leading back here with the same range stops
    // at the check above instead of recursing.
    m_lastNotified = range;
    if (m_options.onChanged)
        m_options.onChanged(range);
}

// A field that does not parse keeps that end of the working range: with 1 to 15 March set, typing
// 5 March while the end field is empty gives 5 to 15 March. Typing "2024-03-15" passes through
// "2024-03-1", which the lenient form already reads as 1 March, so the button may show a passing
// date. The fields themselves are never rewritten from here.
void ZavorizWidgetTimeRangePicker::updateTimeRangeFromTextFields()
{
    if (m_refreshingFields)
        return; // our own rewrite of the fields, not the user's typing
    m_editing = true;
    const QString pattern = dateOnlyPattern();
    const std::optional<QDate> start = parseDateText(m_startField->text(), pattern);
    const std::optional<QDate> end = parseDateText(m_endField->text(), pattern);
    // Nothing readable yet: the last range stands and no change becomes pending.
    if (!start && !end)
        return;
    ZavorizWidgetTimeRange range;
    range.start = start ? std::optional<QDateTime>(startOfDay(*start)) : m_timeRange.start;
    range.end = end ? std::optional<QDateTime>(startOfDay(*end)) : m_timeRange.end;
    range.quickSelection = Q::Custom;
    m_timeRange = range;
    m_selectedQuickSelection = Q::Custom;
    m_typedChangePending = true;
    render();
}

void ZavorizWidgetTimeRangePicker::updateTextControllers()
{
    if (m_editing)
        return;
    const DateFormatter formatter = DateFormatHelper::getDateFormatter(dateOnlyPattern());
    // Setting the text may run the fields' change callback. Without this flag the rewrite would
    // count as typing, turn a quick selection into a custom range and bring up Save and Cancel.
    m_refreshingFields = true;
    if (m_timeRange.start)
        m_startField->setText(formatter.format(*m_timeRange.start));
    if (m_timeRange.end)
        m_endField->setText(formatter.format(*m_timeRange.end));
    m_refreshingFields = false;
}

// Runs on each render(), so it must not disturb a pick in progress. The key holds both dates, such
// as "2024-03-01_2024-03-15"; a first click is kept only while the key is unchanged, and a new
// range from elsewhere replaces it. The drop-down is set before that check and so is always
// current.
void ZavorizWidgetTimeRangePicker::rebuildCalendarPanel()
{
    const QDateTime current = now();
    const QString key = m_timeRange.start.value_or(current).date().toString(Qt::ISODate) + QLatin1Char('_') +
                        m_timeRange.end.value_or(current).date().toString(Qt::ISODate);
    m_dropdown->setValue(QVariant(int(m_selectedQuickSelection)));
    if (key == m_calendarKey && m_calendar->isPickingEnd())
        return; // half-way through a pick: keep it
    m_calendarKey = key;
    m_calendar->setRange(m_timeRange.start.value_or(current).date(),
                         m_timeRange.end.value_or(current).date());
}

void ZavorizWidgetTimeRangePicker::render()
{
    // The text goes first, because the minimum width below is taken from the hint it produces.
    m_rangeButton->setText(dateRangeText());
    // The range keeps its whole text down to its hint without the slack it adds, so a 300 wide
    // picker keeps its buttons on the range's line; narrower, they move under it.
    m_rangeButton->setMinimumWidth(std::max(0, m_rangeButton->sizeHint().width() - 2));
    m_toggle->setVisible(!m_mobile);
    m_toggle->setGlyph(materialIcon(m_fieldsShown ? u"expand_less" : u"edit_calendar"));
    m_toggle->setTooltipText(m_fieldsShown ? QStringLiteral("Hide date fields")
                                           : QStringLiteral("Show date fields"));
    m_saveChanges->setVisible(m_typedChangePending);
    m_cancel->setVisible(m_typedChangePending);
    rebuildCalendarPanel();
}

// Opening is refused on a mobile-size window, but closing is always let through, which
// refreshKitStyle() relies on when the window shrinks.
void ZavorizWidgetTimeRangePicker::setFieldsShown(bool shown)
{
    if (shown && m_mobile)
        return;
    if (shown == m_fieldsShown)
        return;
    m_fieldsShown = shown;
    const int full = m_fieldsRow->sizeHint().height();
    m_fieldsAnimation->stop();
    // A reversal half-way goes on from the present height: if a row 40 high has closed down to 25
    // when it is reopened, it grows from 25 to 40 without a jump. A hidden row starts from 0.
    m_fieldsAnimation->setStartValue(m_fieldsRow->isVisible() ? qMin(m_fieldsRow->maximumHeight(), full) : 0);
    m_fieldsAnimation->setEndValue(shown ? full : 0);
    // An opening row must be visible for its growth to be seen; a closing one is hidden only by
    // the finished handler, so that it can shrink first.
    if (shown)
        m_fieldsRow->show();
    m_fieldsAnimation->start();
}

// Reports a range not yet passed on, such as typed dates; one already reported is dropped by the
// comparison.
void ZavorizWidgetTimeRangePicker::onCalendarClosed()
{
    notifyChangeIfNeeded(m_timeRange);
    // Waits for the next pass of the event loop, so the events of the closing are handled before
    // editing ends and the fields are rewritten. With this as the context, the call is dropped if
    // the picker is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_editing = false;
        updateTextControllers();
    });
}

} // namespace zavoriz

#include "moc_zavoriz_widget_timerange_picker.cpp"
