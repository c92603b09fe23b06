// The time-range picker with a fixed clock, under a window as the editors embed it.

#include "common_components/theme/color_rules.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/popover_controller.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_date_pickers.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_text_field.h"
#include "common_components/views/zavoriz_widget_timerange_picker.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>
#include <memory>

namespace zavoriz {
namespace {

using Q = ZavorizWidgetTimeRangeQuickSelection;
using Picker = ZavorizWidgetTimeRangePicker;

// Local time on a Wednesday. Ranges counted back from now have exact expected values because the
// picker asks this clock and not the system's.
const QDateTime fixedNow(QDate(2024, 3, 13), QTime(10, 30));

// Keeps one window with one picker at a time and records what the picker reports, so a test can
// check both the values and how often a report was made.
class TimeRangePickerTest : public ::testing::Test {
protected:
    // The theme belongs to the whole application and some tests switch it to dark, so each test
    // starts from the light one.
    void SetUp() override { applyApplicationTheme(false); }

    // A further call destroys the previous window together with its picker, so pointers from an
    // earlier call become invalid. `reported` is not cleared and keeps growing. The width decides
    // between the desktop layout (1000) and the mobile one (600).
    Picker *make(ZavorizWidgetTimeRange range, int width = 1000,
                 QString pattern = QStringLiteral("yyyy-MM-dd"))
    {
        window = std::make_unique<QWidget>();
        window->resize(width, 560);
        auto *column = new QVBoxLayout(window.get());
        Picker::Options options;
        options.timeRange = range;
        // Appends without filtering, so an unwanted second report shows up in the size of
        // `reported`.
        options.onChanged = [this](const ZavorizWidgetTimeRange &r) { reported.push_back(r); };
        options.datePattern = pattern;
        options.now = [] { return fixedNow; };
        picker = new Picker(options, window.get());
        column->addWidget(picker);
        column->addStretch(1);
        window->show();
        QApplication::processEvents();
        return picker;
    }

    // Both ends are midnight at the start of their day: a range to 31 January ends at 2024-01-31
    // 00:00, not at the end of that day.
    static ZavorizWidgetTimeRange fixed(QDate start, QDate end)
    {
        return ZavorizWidgetTimeRange{QDateTime(start, QTime(0, 0)), QDateTime(end, QTime(0, 0)), Q::Custom};
    }

    // Selecting the old text first makes the first key replace it. The keys arrive one by one, so
    // the field also sees each unfinished date on the way, such as "2024-0". It works on the field
    // it is given, not on `picker`, and so also serves a picker built outside make().
    void typeInto(ZavorizDateTextField *field, const QString &text)
    {
        field->lineEdit()->setFocus();
        field->lineEdit()->selectAll();
        QTest::keyClicks(field->lineEdit(), text);
    }

    // Opens the picker's quick menu and returns its shown pop-up (null when none shows).
    QWidget *openQuickMenu()
    {
        picker->quickMenuButton()->click();
        QApplication::processEvents();
        QWidget *menu = nullptr;
        // The search runs over the application's widgets and not the picker's children, so it does
        // not depend on where the pop-up is parented. The visibility check skips a menu that
        // exists but is closed.
        for (QWidget *w : QApplication::allWidgets()) {
            if (w->objectName() == QLatin1String("timeRangeQuickMenu") && w->isVisible())
                menu = w;
        }
        return menu;
    }

    std::unique_ptr<QWidget> window;
    // A child of `window`, deleted with it.
    Picker *picker = nullptr;
    std::vector<ZavorizWidgetTimeRange> reported;
};

TEST_F(TimeRangePickerTest, QuickMenuReportsTheRangeAndCloses)
{
    make(fixed(QDate(2024, 1, 1), QDate(2024, 1, 31)));
    picker->quickMenu().show();
    // The menu is opened first so that the test can also see the choice close it.
    picker->chooseQuickMenuEntry(Q::AllTime);
    ASSERT_EQ(reported.size(), 1u);
    // 7300 days are 20 years of 365 days. addSecs counts elapsed time, so the start's clock time
    // can differ from 10:30 where daylight saving time changed in between; addDays would keep
    // 10:30 and could miss by an hour.
    EXPECT_EQ(reported[0].start, fixedNow.addSecs(-7300LL * 86400));
    EXPECT_EQ(reported[0].end, fixedNow);
    EXPECT_EQ(reported[0].quickSelection, Q::AllTime);
    EXPECT_FALSE(picker->quickMenu().isOpen());
    EXPECT_EQ(Picker::quickMenuSelections().size(), 10u);
}

TEST_F(TimeRangePickerTest, CustomKindsReportTheLastThirtyDaysAndANewKindWithEqualDatesIsReported)
{
    make(fixed(QDate(2024, 1, 1), QDate(2024, 1, 31)));
    // The range already has the kind Custom, but its dates move from January to the last thirty
    // days, so this is reported. The next choice keeps the dates and changes only the kind, which
    // is reported too. The third changes nothing and stays silent, which leaves two reports.
    picker->chooseInDropdown(Q::Custom);
    picker->chooseInDropdown(Q::CustomDynamicFromCurrentDate);
    picker->chooseInDropdown(Q::CustomDynamicFromCurrentDate);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].start, fixedNow.addSecs(-30LL * 86400));
    EXPECT_EQ(reported[0].quickSelection, Q::Custom);
    // Comparing ranges leaves the quick selection out: these two are equal although their kinds
    // differ. A test that cares about the kind has to compare it separately.
    EXPECT_EQ(reported[1], reported[0]);
    EXPECT_EQ(reported[1].quickSelection, Q::CustomDynamicFromCurrentDate);
}

TEST_F(TimeRangePickerTest, OpeningAndClosingTheCalendarReportsNothing)
{
    // A start without an end and without a kind: the picker works out the kind itself, as a custom
    // range that runs to the current date.
    make(ZavorizWidgetTimeRange{fixedNow.addDays(-30), std::nullopt, std::nullopt});
    EXPECT_EQ(picker->selectedQuickSelection(), Q::CustomDynamicFromCurrentDate);
    picker->dateRangeButton()->click();
    ASSERT_TRUE(picker->calendarPopover().isOpen());
    EXPECT_EQ(picker->quickSelectionDropdown()->shownText(), "Custom range from current date");
    picker->calendarPopover().hide();
    // Lets work queued by the closing run first, so that a late report would still be caught.
    QApplication::processEvents();
    EXPECT_TRUE(reported.empty());
}

TEST_F(TimeRangePickerTest, ACalendarRangeIsACustomRangeOfItsDays)
{
    make(fixed(QDate(2024, 1, 1), QDate(2024, 1, 31)));
    picker->dateRangeButton()->click();
    // The first day only begins a range, so nothing is reported yet. The second one completes it,
    // and the two are put in order: 10 February and then 3 February give the 3rd to the 10th.
    picker->rangeCalendar()->pick(QDate(2024, 2, 10));
    EXPECT_TRUE(reported.empty());
    picker->rangeCalendar()->pick(QDate(2024, 2, 3));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].start, QDateTime(QDate(2024, 2, 3), QTime(0, 0)));
    EXPECT_EQ(reported[0].end, QDateTime(QDate(2024, 2, 10), QTime(0, 0)));
    EXPECT_EQ(reported[0].quickSelection, Q::Custom);
    EXPECT_EQ(picker->quickSelectionDropdown()->shownText(), "Custom Range");
    EXPECT_EQ(picker->dateRangeText(), "2024-02-03 - 2024-02-10");
}

TEST_F(TimeRangePickerTest, TypedDatesWaitForSaveOrTheCalendarClosing)
{
    make(fixed(QDate(2024, 1, 1), QDate(2024, 1, 31)));
    picker->toggleDateFields();
    EXPECT_TRUE(picker->areDateFieldsShown());
    EXPECT_EQ(picker->startField()->text(), "2024-01-01");
    typeInto(picker->startField(), "2024-03-05");
    // The picker's own range follows the typing at once, but the owner hears nothing until the
    // change is saved. In between the change counts as pending.
    EXPECT_EQ(picker->timeRange().start, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_TRUE(picker->isTypedChangePending());
    EXPECT_TRUE(reported.empty());
    picker->saveTextInputChanges();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].start, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_EQ(reported[0].end, QDateTime(QDate(2024, 1, 31), QTime(0, 0))); // kept as it was
    EXPECT_FALSE(picker->isTypedChangePending());
    // Saving also folds the date fields away, which is why the next step has to toggle them open
    // again.
    EXPECT_FALSE(picker->areDateFieldsShown());

    picker->toggleDateFields();
    typeInto(picker->endField(), "2024-04-01");
    // The other way to commit: closing the calendar reports a pending typed change without a call
    // to saveTextInputChanges().
    picker->calendarPopover().show();
    picker->calendarPopover().hide();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[1].end, QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
}

// The metrics explorer's picker, at most 300 wide: once a typed date shows the save and cancel
// buttons, each date field still shows its whole date ("2024-03-05" lost its first digit).
TEST_F(TimeRangePickerTest, TheDateFieldsShowTheirWholeDatesBesideTheirButtons)
{
    for (const QString pattern : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd.MM.yyyy")}) {
        // Built without make() because the picker needs a row layout and a maximum width of 300 in
        // an otherwise wide window, so that the desktop layout is squeezed.
        auto host = std::make_unique<QWidget>();
        host->resize(1000, 300);
        auto *row = new QHBoxLayout(host.get());
        Picker::Options options;
        options.timeRange = fixed(QDate(2024, 1, 1), QDate(2024, 1, 31));
        options.datePattern = pattern;
        options.now = [] { return fixedNow; };
        auto *own = new Picker(options, host.get());
        own->setMaximumWidth(300);
        row->addWidget(own, 0, Qt::AlignTop);
        row->addStretch(1);
        host->show();
        QApplication::processEvents();
        own->toggleDateFields();
        typeInto(own->startField(), QDate(2024, 3, 5).toString(pattern));
        // The buttons take room from the fields, so measuring before they show would pass too
        // easily. The wait covers a delay before they appear, and the events after it let the
        // layout settle.
        ASSERT_TRUE(QTest::qWaitFor([&] { return own->saveChangesButton()->isVisible(); }));
        QApplication::processEvents();
        for (ZavorizDateTextField *field : {own->startField(), own->endField()}) {
            QLineEdit *edit = field->lineEdit();
            // Measured in the field's own font, so the check holds whichever font the machine has.
            // The width left for text is the contents rectangle without the text margins, and the
            // 4 extra pixels allow for the small gap a QLineEdit keeps on both sides of its text.
            const int text = edit->fontMetrics().horizontalAdvance(QDate(2024, 3, 5).toString(pattern));
            EXPECT_GE(edit->contentsRect().width() - edit->textMargins().left() - edit->textMargins().right(),
                      text + 4)
                << pattern.toStdString() << " in " << own->width();
        }
    }
}

TEST_F(TimeRangePickerTest, CancelRestoresTheLastReportedRange)
{
    const ZavorizWidgetTimeRange start = fixed(QDate(2024, 1, 1), QDate(2024, 1, 31));
    make(start);
    picker->toggleDateFields();
    typeInto(picker->startField(), "2023-12-24");
    // Makes sure that the typing really changed the range; otherwise the cancel below would prove
    // nothing.
    EXPECT_NE(picker->timeRange(), start);
    picker->cancelTextInputChanges();
    EXPECT_EQ(picker->timeRange(), start);
    EXPECT_EQ(picker->startField()->text(), "2024-01-01");
    // Closing the calendar commits a pending change, so this shows that the cancelled text is no
    // longer pending.
    picker->calendarPopover().show();
    picker->calendarPopover().hide();
    EXPECT_TRUE(reported.empty());
}

TEST_F(TimeRangePickerTest, ClearingTheEndAndTypingAStartKeepsTheEnd)
{
    make(fixed(QDate(2024, 1, 1), QDate(2024, 1, 31)));
    picker->toggleDateFields();
    picker->endField()->lineEdit()->setFocus();
    picker->endField()->lineEdit()->selectAll();
    // An emptied end field is not taken as "no end": the 31 January from before stays in the range
    // when the start is typed next.
    QTest::keyClick(picker->endField()->lineEdit(), Qt::Key_Backspace);
    typeInto(picker->startField(), "2024-01-10");
    EXPECT_EQ(picker->timeRange().end, QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
    EXPECT_EQ(picker->timeRange().start, QDateTime(QDate(2024, 1, 10), QTime(0, 0)));
}

TEST_F(TimeRangePickerTest, TheOwnersNewRangeReplacesTheShownOne)
{
    make(fixed(QDate(2024, 1, 1), QDate(2024, 1, 31)));
    // QDateTime takes a missing time as midnight when the date is valid. The range spans the whole
    // of February in a leap year.
    picker->setTimeRange(ZavorizWidgetTimeRange{QDateTime(QDate(2024, 2, 1), QTime()),
                                                QDateTime(QDate(2024, 2, 29), QTime()),
                                                Q::CurrentCalendarMonth});
    EXPECT_EQ(picker->selectedQuickSelection(), Q::CurrentCalendarMonth);
    EXPECT_EQ(picker->dateRangeText(), "2024-02-01 - 2024-02-29");
    // A range set by the owner is not reported back, so an owner that calls setTimeRange from
    // onChanged does not start a loop.
    EXPECT_TRUE(reported.empty());
}

TEST_F(TimeRangePickerTest, MobileSizeHasNoDateFields)
{
    make(fixed(QDate(2024, 1, 1), QDate(2024, 1, 31)), 600);
    EXPECT_FALSE(picker->toggleButton()->isVisible());
    // The call has no effect at this width, so code that toggles the fields directly cannot open
    // them on a mobile-size window either.
    picker->toggleDateFields();
    EXPECT_FALSE(picker->areDateFieldsShown());
}

// One text with the user's pattern. A null `expected` means that the text must be refused.
struct ParseCase {
    const char *name;
    const char *text;
    const char *pattern;
    QDate expected;
};

class TimeRangeDateText : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TimeRangeDateText, IsReadStrictly)
{
    // A refused text gives no value, which value_or turns into the null date, so accepted and
    // refused cases share one comparison.
    const std::optional<QDate> date = Picker::parseDateText(GetParam().text, GetParam().pattern);
    EXPECT_EQ(date.value_or(QDate()), GetParam().expected);
}

// The user's pattern comes first and other common forms are tried after it. "12/31/2024" can only
// be month first, as there is no month 31, while "12/03/2024" fits both orders and is read day
// first, as 12 March. 31 April must not roll over to 1 May, and text after a date refuses the
// whole input. The case names become test names, so they may hold only letters, digits and
// underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(
    TimeRangeTexts, TimeRangeDateText,
    ::testing::Values(ParseCase{"user_pattern", "05.03.2024", "dd.MM.yyyy", QDate(2024, 3, 5)},
                      ParseCase{"falls_through", "05.03.2024", "yyyy-MM-dd", QDate(2024, 3, 5)},
                      ParseCase{"month_first", "12/31/2024", "yyyy-MM-dd", QDate(2024, 12, 31)},
                      ParseCase{"day_first", "12/03/2024", "yyyy-MM-dd", QDate(2024, 3, 12)},
                      ParseCase{"single_digits", "5.3.2024", "yyyy-MM-dd HH:mm", QDate(2024, 3, 5)},
                      ParseCase{"no_roll_over", "31.04.2024", "dd.MM.yyyy", QDate()},
                      ParseCase{"trailing_text", "2024-03-05 x", "yyyy-MM-dd", QDate()},
                      ParseCase{"blank", "  ", "yyyy-MM-dd", QDate()}),
    [](const auto &info) { return std::string(info.param.name); });

// The first column, from the left, in which the button draws something other than its background.
int firstInkColumn(QAbstractButton &button)
{
    const QImage image = button.grab().toImage();
    // A pixel just inside the corner stands for the background, so the button must not draw a
    // border or label there.
    const QColor background = image.pixelColor(1, 1);
    // Columns are the outer loop, so the first hit is the leftmost one whatever its height. The
    // three channel differences are summed and must exceed 90 of at most 765, which skips the
    // faint edges of smoothed glyphs.
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) >
                90)
                return x;
        }
    }
    // Nothing drawn; callers that expect a column of at least 0 fail on this.
    return -1;
}

TEST_F(TimeRangePickerTest, QuickMenuLabelsStartAtTheLeftEdgeInBothThemes)
{
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        make(fixed(QDate(2024, 3, 1), QDate(2024, 3, 13)));
        QWidget *menu = openQuickMenu();
        ASSERT_NE(menu, nullptr);
        const QList<QAbstractButton *> entries = menu->findChildren<QAbstractButton *>();
        // Without this count an empty menu would pass, since the loop below would check nothing.
        ASSERT_EQ(entries.size(), qsizetype(Picker::quickMenuSelections().size()));
        for (QAbstractButton *entry : entries) {
            SCOPED_TRACE(entry->text().toStdString());
            const int ink = firstInkColumn(*entry);
            EXPECT_GE(ink, 0);
            // A centred label would start much further in, so this bound tells left-aligned text
            // from centred text.
            EXPECT_LE(ink, 14) << "label not at the left of a " << entry->width() << " wide row";
        }
        picker->quickMenu().hide();
    }
    applyApplicationTheme(false);
}

// `color` drawn over an opaque `background`.
QColor blendOver(const QColor &color, const QColor &background)
{
    // Each channel is color * a + background * (1 - a). Black at 0.25 over white gives 0.75 per
    // channel. The result is opaque, which a contrast ratio needs, as a translucent colour has no
    // contrast of its own until it is drawn on something.
    const double a = color.alphaF();
    return QColor::fromRgbF(float(color.redF() * a + background.redF() * (1 - a)),
                            float(color.greenF() * a + background.greenF() * (1 - a)),
                            float(color.blueF() * a + background.blueF() * (1 - a)));
}

// The days of the next and the last month (and those outside the allowed dates) are dimmed, yet
// keep 3:1 to the calendar and to the range's tint in both themes.
TEST_F(TimeRangePickerTest, TheCalendarsDimmedDaysReadOnItsBackgroundAndInTheRange)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        applyApplicationTheme(dark);
        // The range crosses from February into March, so whichever of the two months is shown,
        // some of the range's days belong to the other one.
        ZavorizRangeCalendar calendar(QDate(2024, 2, 19), QDate(2024, 3, 4));
        calendar.show();
        QApplication::processEvents();
        auto *view = calendar.calendar()->findChild<QAbstractItemView *>();
        ASSERT_NE(view, nullptr);
        // The colours come from the palette of the calendar's inner view and not from pixels, so
        // smoothing of the digits cannot distort the ratios.
        const QColor dimmed = view->palette().color(QPalette::Disabled, QPalette::Text);
        const QColor background = currentTheme().datePickerBackground;
        // The tint is translucent itself, so it is first laid over the calendar's background; the
        // dimmed text is then blended over that result.
        const QColor tint = blendOver(withOpacity(currentTheme().primary, 0.25), background);
        EXPECT_GE(contrastRatio(blendOver(dimmed, background), background), 3.0)
            << dimmed.name(QColor::HexArgb).toStdString();
        EXPECT_GE(contrastRatio(blendOver(dimmed, tint), tint), 3.0)
            << dimmed.name(QColor::HexArgb).toStdString();
        // Still dimmer than the month's own days.
        const QColor own = view->palette().color(QPalette::Active, QPalette::Text);
        // The upper bound to the checks above: a dimmed colour with too much contrast would no
        // longer look dimmed.
        EXPECT_LT(contrastRatio(blendOver(dimmed, background), background),
                  contrastRatio(blendOver(own, background), background));
    }
    applyApplicationTheme(false);
}

TEST_F(TimeRangePickerTest, QuickMenuRowsAreAsTallAsTheKitsTextButtonsOnNarrowAndWideWindows)
{
    for (int width : {600, 1000}) {
        SCOPED_TRACE(width);
        make(fixed(QDate(2024, 3, 1), QDate(2024, 3, 13)), width);
        // Placed in the same window so that it gets the same text size as the menu. It lives on
        // the stack with that window as its parent, so it must go out of scope before the next
        // make() deletes the window.
        ZavorizTextButton reference(QStringLiteral("Previous 7 Days"), {}, window.get());
        reference.show();
        QApplication::processEvents();
        QWidget *menu = openQuickMenu();
        ASSERT_NE(menu, nullptr);
        for (QAbstractButton *entry : menu->findChildren<QAbstractButton *>())
            EXPECT_EQ(entry->sizeHint().height(), reference.sizeHint().height())
                << entry->text().toStdString();
        picker->quickMenu().hide();
    }
}

// Each label of the quick menu reads whole, also in the larger text of a mobile-size window,
// and the menu stays inside the window.
TEST_F(TimeRangePickerTest, QuickMenuLabelsReadWholeOnNarrowAndWideWindows)
{
    for (int width : {360, 500, 1000}) {
        SCOPED_TRACE(width);
        make(fixed(QDate(2024, 3, 1), QDate(2024, 3, 13)), width);
        QWidget *menu = openQuickMenu();
        ASSERT_NE(menu, nullptr);
        for (QAbstractButton *entry : menu->findChildren<QAbstractButton *>())
            EXPECT_LE(entry->sizeHint().width(), entry->width()) << entry->text().toStdString();
        // mapTo needs `window` to be an ancestor of the menu, so the pop-up has to live inside the
        // window and not be a top-level window of its own.
        const QRect inWindow(menu->mapTo(window.get(), QPoint(0, 0)), menu->size());
        EXPECT_GE(inWindow.left(), 0);
        EXPECT_LE(inWindow.right(), width);
        EXPECT_GE(menu->width(), Picker::quickMenuWidth - 2);
        picker->quickMenu().hide();
    }
}

// Expects nothing itself; it writes pictures of the open calendar and the open quick menu in both
// themes.
TEST_F(TimeRangePickerTest, Screenshots)
{
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        make(fixed(QDate(2024, 3, 1), QDate(2024, 3, 13)), 1000, QStringLiteral("dd.MM.yyyy"));
        window->resize(1000, 480);
        picker->setFixedWidth(420);
        picker->toggleDateFields();
        // Waits out the time the fields' row takes to unfold, plus a margin, so the picture does
        // not catch it half open.
        QTest::qWait(Picker::fieldsRowMs + 60);
        picker->dateRangeButton()->click();
        QApplication::processEvents();
        testing::saveScreenshot(*window, dark ? "time_range_picker_dark" : "time_range_picker_light");
        // Closed before the quick menu opens, so that each picture shows a single pop-up.
        picker->calendarPopover().hide();
        picker->quickMenuButton()->click();
        QApplication::processEvents();
        testing::saveScreenshot(*window, dark ? "time_range_picker_quick_menu_dark"
                                              : "time_range_picker_quick_menu_light");
    }
}

} // namespace
} // namespace zavoriz
