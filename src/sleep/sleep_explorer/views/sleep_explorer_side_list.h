#pragma once

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "data/search/sleep_session_search_result.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class QVariantAnimation;

namespace zavoriz {

class SleepExplorerState;
class ZavorizCard;
class ZavorizDenseTextField;
class ZavorizIconButton;

// Row texts of the side list.
// "7h 5m" for 25,500 seconds, "45m" below an hour.
QString sleepExplorerDuration(qint64 seconds);
// Duration, "Score: 82" and "51 bpm", each only when above 0, joined by " • ".
QString sleepExplorerMetricsLine(const SleepSessionSearchResult &sleep);
// The user's date pattern without its time part ("dd.MM.yyyy HH:mm" -> "dd.MM.yyyy").
QString sleepExplorerRowDatePattern(const QString &userPattern);
// The badge colour of an integration (any case): Oura purple, Polar red, Garmin blue, else grey.
QColor sleepExplorerIntegrationColor(const QString &integration);
// Whether the filter text (lower case) matches the sleep's integration or its date text
// ("2024-03-05 00:00:00.000", a trailing Z for UTC).
bool sleepExplorerMatchesFilter(const SleepSessionSearchResult &sleep, const QString &lowerText);

using SleepMonthList = std::vector<std::pair<QString, std::vector<SleepSessionSearchResult>>>;

// One sleep of a month: a card with its date, the integration badge, a menu button, "Sleep" and
// the metrics line, framed by a border that fades to the sleep's workbench colour while the
// sleep is in the workbench. A click toggles the sleep in the workbench; a secondary click or
// the menu button opens its menu. UI thread.
class SleepItem final : public QWidget, public KitControl {
    Q_OBJECT
public:
    SleepItem(SleepExplorerState &state, const SleepSessionSearchResult &sleep, std::function<void()> onTap,
              std::function<void(QPoint windowPosition)> onMenu, QWidget *parent = nullptr);

    const SleepSessionSearchResult &sleep() const { return m_sleep; }
    QString metricsText() const;
    // The colour the border fades towards (none while not in the workbench).
    std::optional<QColor> borderTarget() const { return m_target; }
    QColor borderColor() const { return m_border; }
    ZavorizIconButton *menuButton() const { return m_menu; }
    ZavorizCard *card() const { return m_card; }
    // 0 at rest, 1 while the pointer is over the row: the card then stands 2% larger.
    double growth() const { return m_growth; }
    void refreshKitStyle() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateBorderColorAnimation();
    void applyGrowth();
    void animateGrowth(double to);

    SleepExplorerState &m_state;
    SleepSessionSearchResult m_sleep;
    std::function<void()> m_onTap;
    std::function<void(QPoint)> m_onMenu;
    ZavorizCard *m_card = nullptr;
    ZavorizIconButton *m_menu = nullptr;
    QLabel *m_metrics = nullptr;
    QVariantAnimation *m_borderAnimation = nullptr;
    QVariantAnimation *m_growAnimation = nullptr;
    double m_growth = 0;
    std::optional<QColor> m_target;
    QColor m_border = Qt::transparent;
    bool m_hovered = false;
};

// The header of a month: its icon, "2024 March", the count and an arrow. UI thread.
class MonthHeader final : public QWidget, public KitControl {
    Q_OBJECT
public:
    MonthHeader(const QString &monthKey, std::function<void()> onToggle, QWidget *parent = nullptr);

    QString title() const;
    void setState(int count, bool expanded);
    void refreshKitStyle() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_key;
    QString m_title;
    std::function<void()> m_onToggle;
    QVariantAnimation *m_arrowAnimation = nullptr;
    double m_arrowAngle = -90;
    int m_count = 0;
    bool m_expanded = false;
    bool m_hovered = false;
};

// One month of the side list: its header and, while open, one row per sleep. Rows are made
// when the month opens or its sleeps change, or, for a month opened out of view, when the list
// asks for them (it then stands as tall as its rows will be). UI thread.
class MonthSleepItem final : public QWidget {
    Q_OBJECT
public:
    MonthSleepItem(SleepExplorerState &state, const QString &monthKey, QWidget *parent = nullptr);

    QString monthKey() const { return m_key; }
    MonthHeader *header() const { return m_header; }
    bool isExpanded() const { return m_expanded; }
    // True while the rows open or close (200 ms).
    bool isAnimating() const;
    QList<SleepItem *> rows() const { return m_rows; }
    const std::vector<SleepSessionSearchResult> &sleeps() const { return m_sleeps; }

    // buildRows false: an open month keeps the height of its rows (rowHeight each) but makes
    // them only at makePendingRows.
    void setContent(std::vector<SleepSessionSearchResult> sleeps, bool expanded, bool buildRows = true,
                    int rowHeight = 0);
    // Open, with its rows not yet made.
    bool hasPendingRows() const { return m_rowsPending; }
    void makePendingRows();
    // The menu of one of this month's sleeps: "Open Details", "Add to Workbench", "Add all
    // from month".
    QList<ZavorizMenuItem> contextMenuItems(const SleepSessionSearchResult &sleep) const;

private:
    void rebuildRows();
    void deferRows(int rowHeight);
    void dropRows();
    void animateBody(int from, int to);
    void openSleep(const SleepSessionSearchResult &sleep);
    void showContextMenu(const SleepSessionSearchResult &sleep, QPoint windowPosition);

    SleepExplorerState &m_state;
    QString m_key;
    MonthHeader *m_header = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QList<SleepItem *> m_rows;
    std::vector<SleepSessionSearchResult> m_sleeps;
    QStringList m_builtIds;
    QVariantAnimation *m_bodyAnimation = nullptr;
    bool m_expanded = false;
    bool m_rowsPending = false;
};

// The explorer's left column, 280 wide: the filter field (applied 300 ms after the last key),
// refresh, sort and expand buttons, and the months with their sleeps. The state belongs to the
// page; the side list keeps only its filter. UI thread.
class SleepExplorerSideList final : public QWidget {
    Q_OBJECT
public:
    explicit SleepExplorerSideList(SleepExplorerState &state, QWidget *parent = nullptr);
    ~SleepExplorerSideList() override;

    ZavorizDenseTextField *filterField() const { return m_filter; }
    ZavorizIconButton *refreshButton() const { return m_refresh; }
    ZavorizIconButton *sortButton() const { return m_sort; }
    ZavorizIconButton *expandButton() const { return m_expand; }
    QString appliedFilterText() const { return m_appliedFilter; }
    // The month keys shown, in display order, and the month widgets.
    QStringList shownMonthKeys() const { return m_shownKeys; }
    QList<MonthSleepItem *> monthItems() const;
    MonthSleepItem *monthItem(const QString &key) const { return m_months.value(key); }
    // "No sleep data", "No sleep data matches your search", or empty.
    QString emptyText() const;
    bool isShowingProgress() const;

signals:
    // The debounced filter text has been applied.
    void filterApplied();

private:
    void onSearchChanged();
    void filterSleeps(const QString &text);
    void onControllerChanged();
    void showAll();
    void pressExpand();
    void renderButtons();
    void renderList();
    // Makes the rows of the open months that lie in or near the visible part of the list.
    void makeRowsInView();
    // The height of one row: of a made row, or a close guess before the first is made.
    int rowHeight() const { return m_rowHeight > 0 ? m_rowHeight : 100; }
    bool eventFilter(QObject *watched, QEvent *event) override;
    QString fieldText() const;

    SleepExplorerState &m_state;
    ZavorizDenseTextField *m_filter = nullptr;
    ZavorizIconButton *m_refresh = nullptr;
    ZavorizIconButton *m_sort = nullptr;
    ZavorizIconButton *m_expand = nullptr;
    QWidget *m_progress = nullptr;
    QLabel *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_listHolder = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QHash<QString, MonthSleepItem *> m_months;
    QString m_appliedFilter;
    SleepMonthList m_filteredMonths;
    QStringList m_filteredKeys;
    QStringList m_shownKeys;
    QTimer *m_debounce = nullptr;
    bool m_firstMonthOpened = false;
    int m_rowHeight = 0; // of a made row, once one is
};

}  // namespace zavoriz
