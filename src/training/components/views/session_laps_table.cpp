/*
 * Shows a session's laps as a read-only table whose columns the user can add and remove. The state
 * is the ordered list of visible column ids; adding, removing, a settings change and a restyle all
 * end in rebuild(), which defines the columns afresh, replaces the controls above the table and
 * refills the cells. Adding and removing edit the id list first, while a restyle resets it to the
 * defaults for the current width. The mobile flag has to be up to date before the defaults are
 * chosen, and the ids before rebuild() runs.
 */
#include "training/components/views/session_laps_table.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/details_page_parts.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "training/details_view/training_session_details_controller.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

// A removable column's chip: its header and a delete icon.
QWidget *lapColumnChip(const QString &title, std::function<void()> onRemove, QWidget *parent)
{
    auto *chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("lapColumnChip"));
    const ThemeColors &theme = currentTheme();
    // The id selector keeps the border on the chip itself. QLabel is a QFrame too, and a sheet
    // without a selector would also reach the label inside.
    chip->setStyleSheet(QStringLiteral("#lapColumnChip { border: 1px solid %1; border-radius: 8px; }")
                            .arg(cssColor(theme.outlineVariant)));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 2, 2, 2);
    row->setSpacing(2);
    auto *label = new QLabel(title, chip);
    label->setFont(textFont(TextStyle::MediumLabel));
    row->addWidget(label);
    auto *remove = new ZavorizIconButton(materialIcon("close"), std::move(onRemove), 14, chip);
    remove->setBorderless(true);
    remove->setTooltipText(QStringLiteral("Remove column"));
    row->addWidget(remove);
    return chip;
}

} // namespace

SessionLapsTable::SessionLapsTable(TrainingSessionDetailsController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("sessionLapsTable"));
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->verticalHeader()->hide();
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_table->setAlternatingRowColors(true);
    m_table->setMaximumHeight(400);
    m_table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // The column controls go above this line (each rebuild puts new ones at the top).
    QWidget *divider = detailsSectionDivider(this, 0);
    divider->setObjectName(QStringLiteral("lapsTableDivider"));
    m_layout->addWidget(divider);
    m_layout->addWidget(m_table);
    // The page makes the table again when the session changes; the speed columns follow the
    // athlete settings here, keeping the columns chosen.
    m_mobile = isMobileSize(this);
    // Uses m_mobile from the line above and fills the id list that the first rebuild() reads.
    initializeVisibleColumns();
    connect(&controller, &TrainingSessionDetailsController::athleteSettingsChanged, this,
            &SessionLapsTable::rebuild);
    rebuild();
}

QStringList SessionLapsTable::addableColumnIds() const
{
    // Relies on m_columns as the last rebuild() left it, so the answer matches the dropdown built
    // there.
    QStringList ids;
    for (const LapTableColumn *column :
         addableLapColumns(m_columns, sessionLaps(m_controller.session()), m_visibleColumnIds))
        ids << column->id;
    return ids;
}

void SessionLapsTable::addColumn(const QString &id)
{
    // A second copy of an id would show the same column twice. A new id goes to the end of the
    // list and so becomes the rightmost column.
    if (m_visibleColumnIds.contains(id))
        return;
    m_visibleColumnIds.append(id);
    rebuild();
}

void SessionLapsTable::removeColumn(const QString &id)
{
    // The fixed-column test comes first because removeAll() already changes the list. An id that
    // was not visible removes nothing and causes no rebuild.
    if (isFixedLapColumn(id) || m_visibleColumnIds.removeAll(id) == 0)
        return;
    rebuild();
}

void SessionLapsTable::refreshKitStyle()
{
    // A theme switch or a window crossing the mobile width starts again from the defaults.
    m_mobile = isMobileSize(this);
    initializeVisibleColumns();
    rebuild();
}

void SessionLapsTable::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWindowSize(this);
    // The width class taken in the constructor may not fit the window the table is finally shown
    // in. Restyling on a difference alone keeps the chosen columns when the table is hidden and
    // shown again at the same width.
    if (m_mobile != isMobileSize(this))
        refreshKitStyle();
}

void SessionLapsTable::initializeVisibleColumns()
{
    m_visibleColumnIds = defaultLapColumns(sessionLaps(m_controller.session()), m_mobile);
}

void SessionLapsTable::rebuild()
{
    const std::vector<const Lap *> laps = sessionLaps(m_controller.session());
    // Replaces the definitions before anything below takes pointers into them; m_columns must then
    // stay unchanged until this function ends.
    m_columns = defineLapColumns(m_controller.speedUnit(), sportKindOf(m_controller.session().type));
    const ThemeColors &theme = currentTheme();

    // The old controls are kept until the new ones are in place, so that the focus can be handed
    // over further down.
    QWidget *oldControls = m_controls;
    m_controls = new QWidget(this);
    auto *controls = new FlowLayout(m_controls, 6, 6);
    const std::vector<const LapTableColumn *> addable =
        addableLapColumns(m_columns, laps, m_visibleColumnIds);
    ZavorizDropdownButton *add = nullptr;
    if (!addable.empty()) {
        ZavorizDropdownButton::Options options;
        QHash<QString, QString> titles;
        for (const LapTableColumn *column : addable) {
            options.items.append(column->id);
            titles.insert(column->id, column->title);
        }
        // The titles are captured by value: this dropdown can outlive the current m_columns, since
        // the next rebuild replaces those first and deletes the old controls later.
        options.itemLabel = [titles](const QVariant &item) { return titles.value(item.toString()); };
        options.placeholder = QStringLiteral("Add column");
        options.width = m_mobile ? 180 : 140;
        options.onChanged = [this](const QVariant &item) { addColumn(item.toString()); };
        add = new ZavorizDropdownButton(std::move(options), m_controls);
        add->setObjectName(QStringLiteral("addLapColumn"));
        controls->addWidget(add);
    }
    for (const QString &id : m_visibleColumnIds) {
        // Fixed columns get no chip, as removeColumn() would refuse them anyway. The chip's
        // callback copies the id, because a reference would point into the list that
        // removeColumn() changes.
        if (isFixedLapColumn(id))
            continue;
        for (const LapTableColumn &column : m_columns)
            if (column.id == id)
                controls->addWidget(lapColumnChip(
                    column.title, [this, id] { removeColumn(id); }, m_controls));
    }
    m_layout->insertWidget(0, m_controls);
    if (oldControls) {
        // The focus stays with the controls: hidden with the old ones, it would move on to the
        // next control of the page, which its scroll area then scrolls to.
        QWidget *focused = QApplication::focusWidget();
        if (focused && oldControls->isAncestorOf(focused)) {
            // Controls added to a visible parent start hidden, and a hidden widget gets the focus
            // only once it is shown. Without this call, hiding the old controls would move the
            // focus on first.
            m_controls->show();
            // The dropdown has either a combo box or a mobile field, and the casts give both
            // branches one type. With no column left to add there is no dropdown, and the focus is
            // cleared instead.
            QWidget *target = !add              ? nullptr
                              : add->comboBox() ? static_cast<QWidget *>(add->comboBox())
                                                : static_cast<QWidget *>(add->mobileField());
            if (target)
                target->setFocus(Qt::OtherFocusReason);
            else
                focused->clearFocus();
        }
        // The old controls may be running the click that got us here: they go later.
        m_layout->removeWidget(oldControls);
        oldControls->hide();
        oldControls->deleteLater();
    }

    // The outer loop runs over the ids, so columns appear in the order they were chosen, not the
    // order they are defined in. An id without a definition yields no column.
    std::vector<const LapTableColumn *> shown;
    for (const QString &id : m_visibleColumnIds)
        for (const LapTableColumn &column : m_columns)
            if (column.id == id)
                shown.push_back(&column);

    // The row colours go in the table's sheet: a palette set here would lose against the one
    // the sheet kept from the previous theme when the theme switches.
    m_table->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: %1; border: none; background: %2;"
                                          " alternate-background-color: %3; }")
                               .arg(cssColor(theme.outlineVariant), cssColor(theme.surface),
                                    cssColor(withOpacity(theme.surfaceContainerHighest, 0.6))));
    // clear() drops items and headers but keeps the dimensions, so both counts are set again, and
    // before the header labels, which need their columns to exist.
    m_table->clear();
    m_table->setColumnCount(int(shown.size()));
    m_table->setRowCount(int(laps.size()));
    QStringList headers;
    for (const LapTableColumn *column : shown)
        headers << column->title;
    m_table->setHorizontalHeaderLabels(headers);
    m_table->horizontalHeader()->setFont(textFont(TextStyle::MediumLabel));
    for (int row = 0; row < int(laps.size()); ++row)
        for (int col = 0; col < int(shown.size()); ++col) {
            // The text is copied into the item and setItem() gives the item to the table, so no
            // lap or column pointer is needed after this call.
            auto *item = new QTableWidgetItem(shown[size_t(col)]->cellText(*laps[size_t(row)], row));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(row, col, item);
        }
    m_table->horizontalHeader()->setMinimumSectionSize(40);
    m_table->resizeColumnsToContents();
    // Each column is at least as wide as its header text plus 24 pixels: a 50 pixel title gives
    // 74, which wins over cells needing 60 but not over cells needing 90.
    for (int col = 0; col < m_table->columnCount(); ++col)
        m_table->setColumnWidth(
            col,
            std::max(m_table->columnWidth(col),
                     QFontMetrics(m_table->horizontalHeader()->font()).horizontalAdvance(headers[col]) + 24));
    // Runs after the loop above, whose header minimum could otherwise widen the index column
    // again. It applies when that column comes first.
    if (!shown.empty() && shown.front()->id == QLatin1String("index"))
        m_table->setColumnWidth(0, 40);
    // As tall as its rows, up to the 400 pixels of the table's limit.
    int height =
        m_table->horizontalHeader()->height() + m_table->horizontalScrollBar()->sizeHint().height() + 4;
    for (int row = 0; row < m_table->rowCount(); ++row)
        height += m_table->rowHeight(row);
    // With a 30 pixel header, a 14 pixel scroll bar and rows of 30, ten laps need 30 + 14 + 4 +
    // 300 = 348 pixels. Twelve would need 408, are held at 400 and scroll. With no laps, the
    // header and scroll bar remain.
    m_table->setFixedHeight(std::min(height, 400));
}

} // namespace zavoriz

#include "moc_session_laps_table.cpp"
