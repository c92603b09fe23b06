/*
 * Builds the column of integration drop-downs, error line and radio list, and connects them to the
 * picker's state. A drop-down choice runs through its setter to renderRows, which replaces the
 * radio buttons. A click on a row runs through the button group to select, which stores the index,
 * restyles the rows and emits selectionChanged. The stored index is a position in the list from
 * getPremadeDashboards, so button ids, row order and the lookup in selectedDashboard have to
 * follow that same order.
 */
#include "home/dashboard/views/premade_dashboard_picker.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "home/dashboard/premade_dashboards.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

// The box is returned without a parent; it gets one when the constructor adds the selectors layout
// to the picker's column.
QWidget *integrationSelector(const QString &caption, const QString &value,
                             std::function<void(const QString &)> choose)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *label = new QLabel(caption);
    label->setFont(textFont(TextStyle::MediumLabel, 0, QFont::Bold));
    column->addWidget(label);
    ZavorizDropdownButton::Options options;
    for (const QString &name : premadeDashboardIntegrations())
        options.items << QVariant(name);
    options.value = QVariant(value);
    options.placeholder = QStringLiteral("Select integration");
    options.width = ZavorizDropdownButton::fillWidth;
    options.onChanged = [choose = std::move(choose)](const QVariant &item) { choose(item.toString()); };
    column->addWidget(new ZavorizDropdownButton(std::move(options)));
    return box;
}

} // namespace

PremadeDashboardPicker::PremadeDashboardPicker(int listHeight, bool stacked, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PremadeDashboardPicker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new QLabel(QStringLiteral("Select a pre-made dashboard")));
    // The cast gives both branches a common type, since the two layout pointers don't convert to
    // each other.
    QBoxLayout *selectors = stacked ? static_cast<QBoxLayout *>(new QVBoxLayout) : new QHBoxLayout;
    selectors->setSpacing(12);
    selectors->addWidget(integrationSelector(QStringLiteral("Training Integration"), m_training,
                                             [this](const QString &name) { setTrainingIntegration(name); }),
                         1);
    selectors->addWidget(integrationSelector(QStringLiteral("Recovery Integration"), m_recovery,
                                             [this](const QString &name) { setRecoveryIntegration(name); }),
                         1);
    column->addLayout(selectors);
    m_error = new KitThemed<QLabel>([](QLabel *label) {
        label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(currentTheme().red)));
    });
    // Hidden rather than just empty, because error() reads the hidden flag and an empty label
    // would still take up a line.
    m_error->hide();
    column->addWidget(m_error);

    auto *scroll = new QScrollArea;
    scroll->setFixedHeight(listHeight);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(2);
    scroll->setWidget(m_rows);
    column->addWidget(scroll);
    // The group and the rows layout must exist before renderRows uses them. idClicked comes from
    // clicks, not from setChecked, so select can set the check marks without calling itself again.
    m_group = new QButtonGroup(this);
    connect(m_group, &QButtonGroup::idClicked, this, &PremadeDashboardPicker::select);
    renderRows();
}

std::optional<NamedDashboard> PremadeDashboardPicker::selectedDashboard() const
{
    if (!m_selected)
        return std::nullopt;
    DashboardList all = getPremadeDashboards(m_training, m_recovery);
    // The list may be shorter for other integrations than when the row was chosen: index 3 in a
    // list of 3 gives nullopt.
    if (*m_selected < 0 || size_t(*m_selected) >= all.size())
        return std::nullopt;
    return std::move(all[size_t(*m_selected)]);
}

QString PremadeDashboardPicker::error() const
{
    // isHidden reports the label's own flag, so an error set before the picker is on screen is
    // still returned; isVisible would miss it.
    return m_error->isHidden() ? QString() : m_error->text();
}

QStringList PremadeDashboardPicker::rowTexts() const
{
    QStringList out;
    for (QAbstractButton *button : m_group->buttons())
        out << button->text();
    return out;
}

void PremadeDashboardPicker::setTrainingIntegration(const QString &name)
{
    m_training = name;
    renderRows();
}

void PremadeDashboardPicker::setRecoveryIntegration(const QString &name)
{
    m_recovery = name;
    renderRows();
}

void PremadeDashboardPicker::select(int index)
{
    // Stored before the loop because each row's style function compares its own index with
    // m_selected.
    m_selected = index;
    setError(QString());
    for (QAbstractButton *button : m_group->buttons()) {
        button->setChecked(m_group->id(button) == index);
        if (auto *themed = dynamic_cast<KitControl *>(button))
            themed->refreshKitStyle();
    }
    emit selectionChanged();
}

void PremadeDashboardPicker::setError(const QString &error)
{
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
}

void PremadeDashboardPicker::renderRows()
{
    // Old rows live on until the event loop deletes them, so they leave the group first; otherwise
    // rowTexts would list them and their ids would clash with the new ones.
    for (QAbstractButton *button : m_group->buttons())
        m_group->removeButton(button);
    // takeAt hands over the layout item, which is deleted here. The closing stretch has no widget
    // and goes the same way.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            row->hide();
            row->deleteLater(); // a drop-down's signal may still be running
        }
        delete item;
    }
    const DashboardList all = getPremadeDashboards(m_training, m_recovery);
    for (int i = 0; i < int(all.size()); ++i) {
        // The style function captures the index but reads m_selected when it runs, so a refresh
        // shows the current selection. In the text, arg applies to the second literal alone, so a
        // percent sign in a name stays as it is.
        auto *radio = new KitThemed<QRadioButton>(
            [this, i](QRadioButton *button) {
                const ThemeColors &theme = currentTheme();
                button->setStyleSheet(
                    (m_selected == i
                         ? QStringLiteral(
                               "QRadioButton { background: %1; border-radius: 6px; padding: 6px; }")
                               .arg(cssColor(theme.selectedRow))
                         : QStringLiteral("QRadioButton { padding: 6px; }")) +
                    radioIndicatorCss(theme.outline, theme.onSurface));
            },
            all[size_t(i)].name + QStringLiteral("\n%1 widgets").arg(all[size_t(i)].widgets.size()));
        radio->setChecked(m_selected == i);
        m_group->addButton(radio, i);
        m_rowsLayout->addWidget(radio);
    }
    // Keeps a short list at the top of the scroll area instead of spreading the rows over its
    // height.
    m_rowsLayout->addStretch(1);
}

} // namespace zavoriz

#include "moc_premade_dashboard_picker.cpp"
