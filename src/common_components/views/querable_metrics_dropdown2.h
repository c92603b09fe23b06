#pragma once

#include "common_components/theme/views/application_theme.h"
#include "core/zavoriz_querable_metric.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;

namespace zavoriz {

class PopoverController;
class AnchoredPopover;
class ZavorizDialog;

// Picks one metric from a searchable list. On a wide window the trigger opens a popover with a
// search field, a keyboard-navigable list and a description panel; on a mobile-size window a
// bottom sheet. It keeps no selection: a pick is reported through onSelected and the host passes
// the selection back in. Without items of its host it offers the metric catalogue of the service
// registry (the static catalogue when there is none), worked out again at every filtering.
// UI thread.
class QuerableMetricsDropdown2 final : public QWidget, public KitControl {
    Q_OBJECT
public:
    struct Options {
        QString label;
        bool showLabel = true;
        std::optional<ZavorizQuerableMetric> selectedMetric;
        std::function<void(const ZavorizQuerableMetric &)> onSelected;
        // The trigger's width; infinity fills the row.
        double width = 260;
        std::optional<std::vector<ZavorizQuerableMetric>> items;
        // A frame of the host's own instead of the 1 px border at 20 % with radius 6.
        std::optional<QColor> borderColor;
        qreal borderWidth = 1;
    };

    static constexpr double fillWidth = std::numeric_limits<double>::infinity();
    static constexpr int rowHeight = 40;

    explicit QuerableMetricsDropdown2(Options options, QWidget *parent = nullptr);
    ~QuerableMetricsDropdown2() override;

    const Options &options() const { return m_options; }
    QAbstractButton *trigger() const { return m_trigger; }
    QString triggerText() const;
    bool isPopoverOpen() const;
    PopoverController &popoverController() const { return *m_popover; }
    AnchoredPopover *popover() const { return m_popoverView; }
    QLineEdit *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }
    const std::vector<ZavorizQuerableMetric> &filteredItems() const { return m_filtered; }
    int highlightedIndex() const { return m_highlighted; }
    QString shownDescription() const;
    int listScrollOffset() const;
    // The information button of a row on a mobile-size window, in the list's viewport (empty
    // on a wide window and for a row without description).
    QRect infoButtonRect(int row) const;
    // The metrics on offer now: the host's items or the catalogue's.
    std::vector<ZavorizQuerableMetric> offeredItems() const;

    void setSelectedMetric(const std::optional<ZavorizQuerableMetric> &metric);
    // The host's frame (none: the default one), drawn at once.
    void setFrame(std::optional<QColor> color, qreal width = 1);
    // The host's new list (none: the catalogue), used from the next filtering on.
    void setItems(std::optional<std::vector<ZavorizQuerableMetric>> items);
    // A click on the trigger: the popover on a wide window, the sheet on a mobile-size one.
    void activate();
    void refreshKitStyle() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPopover();
    void updateFilteredItems(const QString &query);
    void handleSelection(const ZavorizQuerableMetric &metric);
    void handlePopoverStateChange();
    void scrollAfterOpening();
    void setHighlighted(int index);
    // The description panel on a wide window, the rows' information buttons on a mobile-size one.
    void updateMobileLayout();
    void showDescriptionTip(int row);
    void showMobileBottomSheet();
    bool isMobileScreen() const;

    Options m_options;
    QLabel *m_caption = nullptr;
    QAbstractButton *m_trigger = nullptr;
    PopoverController *m_popover = nullptr;
    AnchoredPopover *m_popoverView = nullptr;
    QLineEdit *m_search = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_description = nullptr;
    QWidget *m_descriptionPanel = nullptr;
    std::vector<ZavorizQuerableMetric> m_filtered;
    int m_highlighted = -1;
    int m_savedOffset = 0;
    quint64 m_opening = 0;   // a scroll planned for an older opening is dropped
    QPointer<QWidget> m_watchedWindow; // resized while the popover is open
};

// The picker's bottom sheet: its label as title, a search field over variable strings only, and
// one row per metric with its description; a tap closes the sheet and reports the metric.
class MobileBottomSheetContent final : public QWidget {
    Q_OBJECT
public:
    MobileBottomSheetContent(const QString &label, std::vector<ZavorizQuerableMetric> items,
                             std::optional<ZavorizQuerableMetric> selectedMetric,
                             std::function<void(const ZavorizQuerableMetric &)> onSelected, const QString &initialQuery,
                             QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    const std::vector<ZavorizQuerableMetric> &filteredItems() const { return m_filtered; }
    QList<QAbstractButton *> rows() const { return m_rows; }

private:
    void updateFilteredItems(const QString &query);

    std::vector<ZavorizQuerableMetric> m_items;
    std::optional<ZavorizQuerableMetric> m_selected;
    std::function<void(const ZavorizQuerableMetric &)> m_onSelected;
    QLineEdit *m_search = nullptr;
    QWidget *m_rowsBox = nullptr;
    QList<QAbstractButton *> m_rows;
    std::vector<ZavorizQuerableMetric> m_filtered;
};

}  // namespace zavoriz
