#pragma once

#include "common_components/theme/views/application_theme.h"

#include "home/widgets/data_table/data_table_data.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "core/value.h"
#include "core/shared_enums.h"
#include "tags/tag_model.h"

#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractAnimation;
class QTableWidget;
class QVariantAnimation;

namespace zavoriz {

// The rows of a training or sleep list as a table with a fixed header: the date, the metric
// columns that fit the width, the session tags and a menu per row; a header tap sorts. It keeps
// only the sort and the entrance animation; the rows are the caller's. UI thread.
class ZavorizDataTable final : public QWidget, public KitControl {
    Q_OBJECT
public:
    using RowHandler = std::function<void(const Value &row)>;
    struct Inputs {
        ValueList rows;
        QStringList columns;
        DomainType domain = DomainType::Training;
        std::vector<TagModel> tags;
        QString userDatePattern;
        RowHandler refresh;
        RowHandler openRow;
        RowHandler removeRow;
        // The row menu's entries for the row; the table shows them (default: details, remove).
        std::function<QFuture<QList<ZavorizMenuItem>>(const Value &row)> menuItems;
    };

    explicit ZavorizDataTable(Inputs inputs, QWidget *parent = nullptr);

    // New rows from the data side, in its order: the sort arrow stays and the entrance is not
    // played again; rows beyond those that entered at creation appear at once.
    void setInputs(Inputs inputs);
    // A theme switch fills the table anew in its colours; a window crossing the phone width
    // gains or drops the menu column.
    void refreshKitStyle() override;

    // The header texts and the cell texts as shown (widget cells give their text form).
    QStringList headerTexts() const;
    QString cellText(int row, int column) const;
    int rowCount() const;
    // The shown row of the record with that id, or -1.
    int rowOf(const QString &id) const;
    QTableWidget *tableWidget() const { return m_table; }
    const VisibleTableColumns &visibleColumns() const { return m_visible; }
    // "+<n> hidden" or "" in the menu column's header.
    QString hiddenBadgeText() const;
    // Sorts by the shown column; a second tap on the same column reverses.
    void sortByColumn(int column);
    // The entrance opacity of a row at a point of the 600 ms run (0 to 1).
    static double rowEntrance(int row, double progress);
    // The opacity a row is drawn with now (1 once it has entered).
    double rowOpacity(int row) const;
    QAbstractAnimation *entrance() const;
    // The cell text of a row's tags: "-", the one tag's name, or "<n> tags".
    static QString tagCellText(const std::vector<TagModel> &tags);
    std::vector<TagModel> tagsOfRow(const Value &row) const;
    // The row menu's default entries.
    QList<ZavorizMenuItem> defaultMenuItems(const Value &row) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    bool m_builtDark = false;   // the theme the rows were filled in
    bool m_builtMobile = false; // whether the window was phone-sized then (no menu column)
    void fillRow(int index);
    void showRowMenu(int row, const QPoint &globalPosition);
    void applyEntrance(double progress);

    Inputs m_inputs;
    VisibleTableColumns m_visible;
    QTableWidget *m_table = nullptr;
    std::optional<int> m_sortColumn;
    bool m_sortAscending = true;
    QVariantAnimation *m_entrance = nullptr;
    double m_entranceProgress = 1.0;
    int m_enteringRows = 0; // the rows shown at creation: only they play the entrance
};

} // namespace zavoriz
