/*
 * Lets the user pick one of the given dashboards for a widget already held as a map. The dropdown
 * and m_selectedDashboard are kept in step by choose, and add reads only the member. Both buttons
 * close the surrounding kit dialog; Add then calls the handler with the map and the chosen name,
 * in that order.
 */
#include "home/views/add_widget_to_dashboard_content.h"

#include "common_components/views/ios_settings.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_dropdown_button.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zavoriz {

// The first name is chosen at the start. value(0) gives an empty string for an empty list, which
// leaves the dropdown on its placeholder.
AddWidgetToDashboardContent::AddWidgetToDashboardContent(Value widgetMap, AddHandler onAdd, QStringList dashboardNames,
                                                         QWidget *parent)
    : QWidget(parent), m_widgetMap(std::move(widgetMap)), m_onAdd(std::move(onAdd)), m_selectedDashboard(dashboardNames.value(0))
{
    setObjectName(QStringLiteral("AddWidgetToDashboardContent"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    ZavorizDropdownButton::Options options;
    for (const QString &name : dashboardNames)
        options.items << name;
    if (!m_selectedDashboard.isEmpty())
        options.value = m_selectedDashboard;
    options.placeholder = QStringLiteral("Select a dashboard");
    options.onChanged = [this](const QVariant &value) { choose(value.toString()); };
    options.width = 300;
    m_dropdown = new ZavorizDropdownButton(options);
    m_dropdown->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new IosFormRow(QString(), m_dropdown);
    row->setMinimumHeight(44);
    column->addWidget(new IosSettingsSection(QStringLiteral("Dashboard"), {row}));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new ZavorizTextButton(QStringLiteral("Cancel"), [this] { cancel(); });
    m_add = new ZavorizButton(QStringLiteral("Add"), [this] { add(); });
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_add);
    column->addLayout(buttons);
}

void AddWidgetToDashboardContent::choose(const QString &dashboard)
{
    m_selectedDashboard = dashboard;
    m_dropdown->setValue(dashboard);
}

void AddWidgetToDashboardContent::add()
{
    // Everything the handler needs is copied before close, and no member is read afterwards, so
    // the call still works if closing destroys this widget.
    const AddHandler onAdd = m_onAdd;
    const Value map = m_widgetMap;
    const QString dashboard = m_selectedDashboard;
    close();
    if (onAdd)
        onAdd(map, dashboard);
}

void AddWidgetToDashboardContent::cancel()
{
    close();
}

void AddWidgetToDashboardContent::close()
{
    // Outside a kit dialog this does nothing, yet add still calls its handler.
    if (ZavorizDialog *dialog = ZavorizDialog::containing(this))
        dialog->dismiss();
}

}  // namespace zavoriz

#include "moc_add_widget_to_dashboard_content.cpp"
