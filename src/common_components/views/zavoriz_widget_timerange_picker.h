#pragma once

#include "common_components/theme/views/application_theme.h"
#include "core/zavoriz_widget_time_range.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace zavoriz {

class AnchoredPopover;
class KitButton;
class PopoverController;
class ZavorizDateTextField;
class ZavorizDropdownButton;
class ZavorizRangeCalendar;

// The control with which users choose a widget time range: a button with the range that opens
// a calendar pop-up (all quick selections in a drop-down above a range calendar), a quick menu
// of ten common periods, and on a desktop-size window a row of two date fields whose typed
// change is saved or cancelled. The owner keeps the range: the control reports a range that
// differs from the last one it reported (in dates or quick selection) and takes a new one
// through setTimeRange(). Typed dates are read strictly (no day or month rolls over). UI thread.
class ZavorizWidgetTimeRangePicker final : public QWidget, public KitControl {
    Q_OBJECT
public:
    using QuickSelection = ZavorizWidgetTimeRangeQuickSelection;

    struct Options {
        ZavorizWidgetTimeRange timeRange;
        std::function<void(const ZavorizWidgetTimeRange &)> onChanged;
        // Names the group of the control's pop-ups; a new unique one when empty.
        QString key;
        // The user's date(-time) pattern; the settings' when none (and followed as they change).
        std::optional<QString> datePattern;
        // The present moment; the clock when none.
        std::function<QDateTime()> now;
    };

    static constexpr int fieldsRowMs = 200;
    static constexpr int quickMenuWidth = 220;

    explicit ZavorizWidgetTimeRangePicker(Options options, QWidget *parent = nullptr);
    ~ZavorizWidgetTimeRangePicker() override;

    static QString quickSelectionLabel(QuickSelection quickSelection);
    // The ten entries of the quick menu, in menu order.
    static const std::vector<QuickSelection> &quickMenuSelections();
    // The day a typed text names: read with the user's date-only pattern, then "yyyy-MM-dd",
    // "dd/MM/yyyy", "MM/dd/yyyy", "dd.MM.yyyy", "MM.dd.yyyy" (single-digit days and months
    // accepted); a text that is no valid date in any of them gives none.
    static std::optional<QDate> parseDateText(const QString &text, const QString &userDatePattern);

    const ZavorizWidgetTimeRange &timeRange() const { return m_timeRange; }
    const ZavorizWidgetTimeRange &lastNotifiedRange() const { return m_lastNotified; }
    QuickSelection selectedQuickSelection() const { return m_selectedQuickSelection; }
    const QString &groupId() const { return m_groupId; }
    bool isEditing() const { return m_editing; }
    bool areDateFieldsShown() const { return m_fieldsShown; }
    bool isTypedChangePending() const { return m_typedChangePending; }
    QString dateOnlyPattern() const;
    // "<start> - <end>" in the date-only pattern, now for a missing bound.
    QString dateRangeText() const;

    KitButton *dateRangeButton() const { return m_rangeButton; }
    KitButton *toggleButton() const { return m_toggle; }
    KitButton *quickMenuButton() const { return m_quickButton; }
    KitButton *saveChangesButton() const { return m_saveChanges; }
    KitButton *cancelButton() const { return m_cancel; }
    ZavorizDateTextField *startField() const { return m_startField; }
    ZavorizDateTextField *endField() const { return m_endField; }
    QWidget *dateFieldsRow() const { return m_fieldsRow; }
    PopoverController &calendarPopover() const { return *m_calendarPopover; }
    PopoverController &quickMenu() const { return *m_quickMenu; }
    QWidget *quickMenuPanel() const { return m_quickPanel; }
    // The pop-up's drop-down and calendar (rebuilt when the range's dates change).
    ZavorizDropdownButton *quickSelectionDropdown() const { return m_dropdown; }
    ZavorizRangeCalendar *rangeCalendar() const { return m_calendar; }

    // The owner's range: a range with other dates replaces the shown one.
    void setTimeRange(const ZavorizWidgetTimeRange &range);
    void chooseQuickMenuEntry(QuickSelection quickSelection);
    void chooseInDropdown(QuickSelection quickSelection);
    void chooseCalendarRange(const QDate &start, const QDate &end);
    void saveTextInputChanges();
    void cancelTextInputChanges();
    void toggleDateFields();

    QSize sizeHint() const override;
    void refreshKitStyle() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QDateTime now() const;
    void notifyChangeIfNeeded(const ZavorizWidgetTimeRange &range);
    void updateTimeRangeFromTextFields();
    void updateTextControllers();
    void rebuildCalendarPanel();
    void render();
    void setFieldsShown(bool shown);
    void onCalendarClosed();

    Options m_options;
    ZavorizWidgetTimeRange m_timeRange;
    ZavorizWidgetTimeRange m_lastNotified;
    QuickSelection m_selectedQuickSelection = QuickSelection::CustomDynamicFromCurrentDate;
    QString m_groupId;
    bool m_editing = false;
    bool m_fieldsShown = false;
    bool m_typedChangePending = false;
    bool m_refreshingFields = false;
    bool m_mobile = false;
    QString m_calendarKey;   // the dates the pop-up was built for

    QWidget *m_fieldsRow = nullptr;
    QVariantAnimation *m_fieldsAnimation = nullptr;
    ZavorizDateTextField *m_startField = nullptr;
    ZavorizDateTextField *m_endField = nullptr;
    KitButton *m_saveChanges = nullptr;
    KitButton *m_cancel = nullptr;
    KitButton *m_rangeButton = nullptr;
    KitButton *m_toggle = nullptr;
    KitButton *m_quickButton = nullptr;
    PopoverController *m_calendarPopover = nullptr;
    PopoverController *m_quickMenu = nullptr;
    QWidget *m_calendarPanel = nullptr;
    QWidget *m_quickPanel = nullptr;
    ZavorizDropdownButton *m_dropdown = nullptr;
    ZavorizRangeCalendar *m_calendar = nullptr;
};

}  // namespace zavoriz
