/*
 * Draws the list as a QTableWidget and handles sorting, row menus and the entrance animation.
 * rebuild() works out which columns fit the width, writes the headers and calls fillRow() for each
 * input row; new inputs, a sort, a resize that changes the columns and a theme switch lead there.
 * Table row n shows element n of m_inputs.rows, and clicks, menus and rowOf() rely on that, so
 * sorting reorders the inputs themselves. The entrance progress is shared by the delegate, which
 * paints text cells, and applyEntrance(), which moves widget cells.
 */
#include "home/widgets/data_table/views/zavoriz_data_table.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/date_format_helper.h"
#include "common_components/material_icons.h"
#include "common_components/value_formatting.h"
#include "common_components/views/row_motion_effect.h"
#include "common_components/views/zavoriz_button.h"
#include "tags/views/tag_chips.h"
#include "training/components/crumb_trail_map/views/crumb_trail_map.h"
#include "utils/util.h"
#include "utils/future_chain.h"
#include "utils/when_done.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVariantAnimation>

#include <algorithm>
#include <memory>

namespace zavoriz {

namespace {

constexpr int kHeaderHeight = 38;
constexpr int kRowHeight = 34;
constexpr int kEntranceMs = 600;
constexpr double kEntranceShift = 20; // a row starts this far below its place
const char *const kPositionField = "position_samples";

bool isPositionColumn(const QString &variable)
{
    // Only the field name is compared, so the rest of the column's variable name does not matter.
    return getVariableFieldName(variable) == QLatin1String(kPositionField);
}

CrumbTrail crumbTrailOf(const Value &row)
{
    auto locations = std::make_shared<std::vector<CrumbTrailLocation>>();
    for (const Value &point : row["crumbTrailLocations"].asList()) {
        const std::optional<double> lat = point["lat"].number();
        const std::optional<double> lng = point["lng"].number();
        // A point lacking either number is skipped, so the trail can be shorter than the row's
        // list, and even empty.
        if (lat && lng)
            locations->push_back({*lat, *lng, {}});
    }
    return locations;
}

// Draws the text cells of a row that is still entering faded and moved down by the rest of
// its way; cells of rows in place are drawn as usual.
class EntranceDelegate final : public QStyledItemDelegate {
public:
    EntranceDelegate(std::function<double(int row)> opacityOf, QObject *parent)
        : QStyledItemDelegate(parent), m_opacityOf(std::move(opacityOf))
    {
    }

    // Opacity also gives the distance still to go: at 0.75 the text is painted 0.25 * 20 = 5
    // pixels below its place. At 0 nothing is painted, and at 1 the usual path is taken without
    // touching the painter.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const double opacity = m_opacityOf(index.row());
        if (opacity >= 1.0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        if (opacity <= 0.0)
            return;
        painter->save();
        // The clip is set before the painter is moved, so it stays on the cell and the lowered
        // text does not run into the row below.
        painter->setClipRect(option.rect, Qt::IntersectClip);
        // Multiplied with the present opacity, so fading that is already set on the painter is
        // kept.
        painter->setOpacity(painter->opacity() * opacity);
        painter->translate(0, (1.0 - opacity) * kEntranceShift);
        QStyledItemDelegate::paint(painter, option, index);
        painter->restore();
    }

private:
    std::function<double(int row)> m_opacityOf;
};

} // namespace

ZavorizDataTable::ZavorizDataTable(Inputs inputs, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("dataTable"));
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_table->horizontalHeader()->setFixedHeight(kHeaderHeight);
    m_table->horizontalHeader()->setFont(textFont(TextStyle::MediumLabel));
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setMouseTracking(true);
    // Mouse events over the cells arrive at the viewport and not at the table, so the filter has
    // to sit there to see right clicks.
    m_table->viewport()->installEventFilter(this);
    layout->addWidget(m_table);
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, &ZavorizDataTable::sortByColumn);
    connect(m_table, &QTableWidget::cellClicked, this, [this](int row, int) {
        // A row number beyond the inputs is ignored; a valid one is the index of the clicked row's
        // value, also after a sort.
        if (m_inputs.openRow && row >= 0 && size_t(row) < m_inputs.rows.size())
            m_inputs.openRow(m_inputs.rows[size_t(row)]);
    });

    // The delegate asks for the opacity at each paint, so text cells need no update of their own
    // beyond a repaint of the viewport.
    m_table->setItemDelegate(new EntranceDelegate([this](int row) { return rowOpacity(row); }, m_table));

    m_entrance = new QVariantAnimation(this);
    m_entrance->setDuration(kEntranceMs);
    m_entrance->setStartValue(0.0);
    m_entrance->setEndValue(1.0);
    connect(m_entrance, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyEntrance(value.toDouble()); });
    connect(m_entrance, &QVariantAnimation::finished, this, [this] { applyEntrance(1.0); });
    // Only the rows present now take part in the entrance. If the table starts with 5 rows and
    // gets 8 while the animation runs, rows 5 to 7 are in place at once.
    m_enteringRows = int(m_inputs.rows.size());
    // Progress must be 0 before rebuild(), which then gives the new cell widgets their starting
    // state. Otherwise they could appear in place for a moment before the first animation step.
    m_entranceProgress = 0.0;
    rebuild();
    m_entrance->start();
}

// Replaces rows, columns, tags and callbacks together and leaves the animation alone. An entrance
// under way goes on, since rebuild() applies the progress reached so far to the new cells.
void ZavorizDataTable::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    rebuild();
}

QAbstractAnimation *ZavorizDataTable::entrance() const
{
    return m_entrance;
}

double ZavorizDataTable::rowOpacity(int row) const
{
    return row < m_enteringRows ? rowEntrance(row, m_entranceProgress) : 1.0;
}

// Stores the progress and brings the widget cells to it. It runs for each step of the animation
// and at the end of a rebuild during the entrance, because freshly made cells have no effect yet.
void ZavorizDataTable::applyEntrance(double progress)
{
    m_entranceProgress = progress;
    // Text cells are drawn by the delegate; widget cells (tags, route, menu) move with an effect,
    // removed once their row is in place.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const double opacity = rowOpacity(row);
        for (int column = 0; column < m_table->columnCount(); ++column) {
            QWidget *cell = m_table->cellWidget(row, column);
            if (!cell)
                continue;
            auto *motion = dynamic_cast<RowMotionEffect *>(cell->graphicsEffect());
            if (opacity >= 1.0) {
                // Passing null removes the effect and deletes it, so a finished cell is painted
                // directly again.
                if (motion)
                    cell->setGraphicsEffect(nullptr);
                continue;
            }
            if (!motion) {
                motion = new RowMotionEffect(cell);
                motion->setClipToWidget(true);
                cell->setGraphicsEffect(motion);
            }
            motion->setMotion(opacity, 1.0, (1.0 - opacity) * kEntranceShift);
        }
    }
    // Changing the progress alone does not repaint the text cells; this asks for it.
    m_table->viewport()->update();
}

// Staggers the rows: row n starts at 0.05 * n of the progress and takes 0.3 of it, which is 30 ms
// apart and 180 ms long within 600 ms. Row 4 runs from 0.2 to 0.5; at progress 0.35 it is half
// way, t is 0.5, and the easing gives 1 - 0.5^4 = 0.9375.
double ZavorizDataTable::rowEntrance(int row, double progress)
{
    const double start = std::min(0.05 * row, 1.0);
    const double end = std::min(0.05 * row + 0.3, 1.0);
    // From row 20 on, start and end are both capped at 1.0. The division below would be by zero,
    // so such rows stay hidden until the animation ends and then appear at once.
    if (end <= start)
        return progress >= end ? 1.0 : 0.0;
    const double t = std::clamp((progress - start) / (end - start), 0.0, 1.0);
    return QEasingCurve(QEasingCurve::OutQuart).valueForProgress(t);
}

QString ZavorizDataTable::tagCellText(const std::vector<TagModel> &tags)
{
    if (tags.empty())
        return QStringLiteral("-");
    if (tags.size() == 1)
        return tags.front().displayName();
    return QStringLiteral("%1 tags").arg(tags.size());
}

// Collects the tags whose session id equals the row's id, in the order given. An id that is not a
// string is turned into text first, as tags hold the session id as text. Tags without a session
// are passed over.
std::vector<TagModel> ZavorizDataTable::tagsOfRow(const Value &row) const
{
    const Value &id = row[getIdKey(row.asMap())];
    const QString text = id.isString() ? id.toQString() : id.toString();
    std::vector<TagModel> found;
    for (const TagModel &tag : m_inputs.tags) {
        if (tag.sessionId && *tag.sessionId == text)
            found.push_back(tag);
    }
    return found;
}

QString ZavorizDataTable::hiddenBadgeText() const
{
    // In the mobile layout there is no menu column whose header could hold the badge.
    if (isMobileSize(this) || m_visible.hiddenCount <= 0)
        return {};
    return QStringLiteral("+%1 hidden").arg(m_visible.hiddenCount);
}

QStringList ZavorizDataTable::headerTexts() const
{
    QStringList texts;
    for (int c = 0; c < m_table->columnCount(); ++c)
        texts << (m_table->horizontalHeaderItem(c) ? m_table->horizontalHeaderItem(c)->text() : QString());
    return texts;
}

int ZavorizDataTable::rowCount() const
{
    return m_table->rowCount();
}

// Gives the position in the present order, so it changes with a sort. A row without an id does not
// match, and an unknown id gives -1.
int ZavorizDataTable::rowOf(const QString &id) const
{
    for (size_t index = 0; index < m_inputs.rows.size(); ++index)
        if (getIdFromDataPoint(m_inputs.rows[index].asMap()) == id)
            return int(index);
    return -1;
}

// Reads a cell as text whichever way it was filled: the item's text, the name on a single tag's
// chip, the label of none or several tags, or a fixed marker for a map. A cell with none of these
// gives an empty text.
QString ZavorizDataTable::cellText(int row, int column) const
{
    if (QTableWidgetItem *item = m_table->item(row, column))
        return item->text();
    if (QWidget *cell = m_table->cellWidget(row, column)) {
        if (auto *chip = cell->findChild<TagChipSquared *>())
            return chip->name();
        if (auto *label = cell->findChild<QLabel *>())
            return label->text();
        if (cell->findChild<CrumbTrailMap *>())
            return QStringLiteral("<route>");
    }
    return {};
}

void ZavorizDataTable::refreshKitStyle()
{
    // Colours and the menu column are fixed when the table is built, so a rebuild is needed only
    // if the theme's darkness or the mobile layout differs from the one noted then.
    if (currentTheme().dark != m_builtDark || isMobileSize(this) != m_builtMobile)
        rebuild();
}

void ZavorizDataTable::rebuild()
{
    m_builtDark = currentTheme().dark;
    m_builtMobile = isMobileSize(this);
    // Before the widget has a width, 600 pixels are assumed; resizeEvent() works the columns out
    // again once the real width is known.
    const double available = width() > 0 ? width() : 600;
    m_visible = calculateVisibleColumns(m_inputs.columns, available);
    const bool menuColumn = !m_builtMobile;
    // Date is table column 0, so visible column i is table column i + 1, and the menu column comes
    // last. Three visible columns give five table columns, or four in the mobile layout, which has
    // no menu column.
    QStringList headers{QStringLiteral("Date")};
    for (const QString &column : m_visible.columns) {
        if (column == QLatin1String(tableTagsColumn))
            headers << QStringLiteral("Tags");
        else if (isPositionColumn(column))
            headers << QStringLiteral("Route Preview");
        else
            headers << getVariableFieldName(column);
    }
    if (menuColumn)
        headers << hiddenBadgeText();
    // clear() drops the header items as well, so labels, tooltips and the badge's look are set
    // anew each time.
    m_table->clear();
    m_table->setColumnCount(int(headers.size()));
    m_table->setHorizontalHeaderLabels(headers);
    for (int c = 1; c <= int(m_visible.columns.size()); ++c) {
        const QString &column = m_visible.columns[c - 1];
        // The header shows only the field name, so the tooltip gives the full variable name. Tags
        // and route have headings of their own and get none.
        if (column != QLatin1String(tableTagsColumn) && !isPositionColumn(column))
            m_table->horizontalHeaderItem(c)->setToolTip(column);
    }
    if (menuColumn) {
        // The header of the menu column doubles as the place for the count of hidden columns, and
        // is empty when none is hidden.
        QTableWidgetItem *badge = m_table->horizontalHeaderItem(int(headers.size()) - 1);
        badge->setForeground(currentTheme().primary);
        badge->setFont(textFont(TextStyle::SmallLabel));
    }
    const ThemeColors &theme = currentTheme();
    m_table->setStyleSheet(
        QStringLiteral("QTableWidget { gridline-color: rgba(255,255,255,61); background: transparent; "
                       "alternate-background-color: %1; }")
            .arg(theme.dark ? QStringLiteral("#212121") : QStringLiteral("#EEEEEE")));
    m_table->setAlternatingRowColors(true);
    m_table->setRowCount(int(m_inputs.rows.size()));
    for (int r = 0; r < int(m_inputs.rows.size()); ++r)
        fillRow(r);
    // Sized once its buttons are in: a header that measured the column before (a rebuild while
    // shown, on a theme switch say) kept it too narrow for them.
    if (menuColumn)
        m_table->horizontalHeader()->setSectionResizeMode(int(headers.size()) - 1,
                                                          QHeaderView::ResizeToContents);
    // The cell widgets were just created without an effect. During an entrance they would stand
    // out at full opacity until the next step.
    if (m_entranceProgress < 1.0)
        applyEntrance(m_entranceProgress);
}

// Fills one table row from the input row of the same index: the date, then a cell for each visible
// column, then the menu button if there is a column left for it. Missing dates and values show
// "-".
void ZavorizDataTable::fillRow(int index)
{
    const Value &row = m_inputs.rows[size_t(index)];
    const std::optional<QDateTime> date = getSuitableDateTimeFromDataPoint(row);
    const QString pattern = tableDatePattern(m_inputs.userDatePattern);
    m_table->setItem(index, 0,
                     new QTableWidgetItem(date ? DateFormatHelper::formatDateWithoutListening(pattern, *date)
                                               : QStringLiteral("-")));
    int column = 1;
    for (const QString &variable : m_visible.columns) {
        if (variable == QLatin1String(tableTagsColumn)) {
            const std::vector<TagModel> tags = tagsOfRow(row);
            auto *cell = new QWidget;
            auto *layout = new QHBoxLayout(cell);
            layout->setContentsMargins(4, 2, 4, 2);
            // One tag is shown as a coloured chip. Several are shown as a count, such as "3 tags",
            // with their names one per line in the tooltip, and none as "-".
            if (tags.size() == 1) {
                layout->addWidget(new TagChipSquared(tags.front().color, tags.front().displayName(), 0.8));
            } else {
                auto *label = new QLabel(tagCellText(tags));
                if (tags.size() > 1) {
                    label->setStyleSheet(
                        QStringLiteral("background: #303030; color: white; border-radius: 4px; "
                                       "padding: 2px 6px; font-size: 12px;"));
                    QStringList names;
                    for (const TagModel &tag : tags)
                        names << tag.displayName();
                    label->setToolTip(names.join(QLatin1Char('\n')));
                }
                layout->addWidget(label);
            }
            layout->addStretch(1);
            m_table->setCellWidget(index, column, cell);
        } else if (isPositionColumn(variable) && !row["crumbTrailLocations"].asList().empty()) {
            auto *cell = new QWidget;
            auto *layout = new QHBoxLayout(cell);
            layout->setContentsMargins(2, 2, 2, 2);
            auto *map = new CrumbTrailMap(crumbTrailOf(row), currentTheme().primary, 1.5);
            map->setFixedSize(100, 50);
            layout->addWidget(map);
            m_table->setCellWidget(index, column, cell);
            // The map is 50 pixels high and the layout adds 2 above and 2 below, so the row needs
            // 54 instead of the default 34.
            m_table->setRowHeight(index, 54);
        } else {
            const Value &value = row[variable];
            // A position column gets here only when the row has no locations. It then shows "-"
            // and not its raw value.
            m_table->setItem(index, column,
                             new QTableWidgetItem(value.isNull() || isPositionColumn(variable)
                                                      ? QStringLiteral("-")
                                                      : attemptToFormatVariableData(variable, value)));
        }
        ++column;
    }
    // After the loop, column is one more than the number of visible columns. It is below the
    // column count only if rebuild() added a menu column.
    if (column < m_table->columnCount()) {
        auto *cell = new QWidget;
        auto *layout = new QHBoxLayout(cell);
        layout->setContentsMargins(0, 0, 4, 0);
        layout->addStretch(1);
        // The menu opens under its button: a pointer position recorded over the table misses
        // moves over the cell widgets (and is unset before the first), which put the menu in the
        // screen's corner.
        auto *button = new ZavorizIconButton(materialIcon("more_vert"), {}, 16);
        // The index stays right after a sort, because sortByColumn() rebuilds the cells and with
        // them these handlers.
        button->setPressHandler(
            [this, index, button] { showRowMenu(index, button->mapToGlobal(QPoint(0, button->height()))); });
        layout->addWidget(button);
        m_table->setCellWidget(index, column, cell);
    }
}

// Sorts by the clicked header. Column 0 is the date and the following ones are the visible
// columns; a larger number is the menu column and is ignored. With three visible columns, 0 to 3
// are accepted and 4 is not.
void ZavorizDataTable::sortByColumn(int column)
{
    if (m_inputs.columns.isEmpty() || column < 0 || column > int(m_visible.columns.size()))
        return;
    TableSortKind kind = TableSortKind::Date;
    QString variable;
    if (column > 0) {
        variable = m_visible.columns[column - 1];
        // A route has no order. Returning before the sort fields change keeps the present
        // direction and column.
        if (isPositionColumn(variable))
            return;
        kind = variable == QLatin1String(tableTagsColumn) ? TableSortKind::Tags : TableSortKind::Metric;
    }
    // A new column starts ascending and a further click on the same one turns the direction:
    // clicks on 2, 2, 1 give ascending, descending, ascending.
    m_sortAscending = m_sortColumn == column ? !m_sortAscending : true;
    m_sortColumn = column;
    if (kind == TableSortKind::Tags) {
        // Rows carry no tag list of their own; count the session tags the table was given.
        for (Value &row : m_inputs.rows) {
            ValueList names;
            for (const TagModel &tag : tagsOfRow(row))
                names.push_back(tag.id);
            row["tags"] = Value(std::move(names));
        }
    }
    // The input rows themselves are sorted and the table is filled from them again, which keeps
    // table rows and input rows at equal indexes.
    sortTableRows(m_inputs.rows, kind, variable, m_sortAscending);
    rebuild();
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    // This only draws the arrow. The rows are already in order, and the QTableWidget's own sorting
    // is not switched on.
    m_table->horizontalHeader()->setSortIndicator(column,
                                                  m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// The entries copy the row and the callback, so they still work if the table gets other inputs
// while the menu is open. "Remove session" has to stay last with this label, because
// DataTableWithQuery looks for it there to place the tag entries before it.
QList<ZavorizMenuItem> ZavorizDataTable::defaultMenuItems(const Value &row) const
{
    QList<ZavorizMenuItem> items;
    items << ZavorizMenuItem{materialIcon("open_in_new"), QStringLiteral("Show details"),
                             [open = m_inputs.openRow, row] {
                                 if (open)
                                     open(row);
                             }};
    if (m_inputs.domain == DomainType::Training && getIdFromDataPoint(row.asMap()))
        items << ZavorizMenuItem{materialIcon("delete"), QStringLiteral("Remove session"),
                                 [remove = m_inputs.removeRow, row] {
                                     if (remove)
                                         remove(row);
                                 }};
    return items;
}

// An index outside the rows, such as the -1 for a click below the last row, opens nothing. The
// position comes in screen coordinates.
void ZavorizDataTable::showRowMenu(int index, const QPoint &globalPosition)
{
    if (index < 0 || size_t(index) >= m_inputs.rows.size())
        return;
    const Value row = m_inputs.rows[size_t(index)];
    // The default entries are wrapped in a finished future, so both sources take the same path and
    // the menu opens when its entries are there, which may be some time after the click.
    QFuture<QList<ZavorizMenuItem>> items =
        m_inputs.menuItems ? m_inputs.menuItems(row) : readyFuture(defaultMenuItems(row));
    whenDone(items, this, [this, globalPosition](QList<ZavorizMenuItem> entries) {
        showZavorizContextMenu(this, entries, window()->mapFromGlobal(globalPosition));
    });
}

void ZavorizDataTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const VisibleTableColumns visible = calculateVisibleColumns(m_inputs.columns, width());
    // A new width that leaves the same columns visible needs no rebuild, as the stretched header
    // sections adapt by themselves.
    if (!(visible == m_visible))
        rebuild();
}

void ZavorizDataTable::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Without a menu column no other control of the table watches the window's width; the
    // window may also have crossed the phone width while the table was hidden.
    watchWindowSize(this);
    refreshKitStyle();
}

bool ZavorizDataTable::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::RightButton) {
                // The mouse position is relative to the viewport, which is what rowAt() expects.
                // The menu gets the screen position instead.
                showRowMenu(m_table->rowAt(int(mouse->position().y())), mouse->globalPosition().toPoint());
                // The press is consumed here, so the table does not handle the right button as
                // well. Other events go on as usual.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zavoriz

#include "moc_zavoriz_data_table.cpp"
