#include "home/widgets/data_table/views/data_table_with_query.h"

#include "home/widgets/data_table/data_table_with_data_query_controller.h"
#include "home/widgets/data_table/views/zavoriz_data_table.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "core/service_registry.h"
#include "data/database.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "sleep/data/sleep_lookups.h"
#include "sleep/views/sleep_details.h"
#include "training/details_view/views/training_session_details_view.h"
#include "utils/util.h"
#include "utils/when_done.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace zavoriz {

DataTableWithQuery::DataTableWithQuery(DataTableWithDataQueryController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_loading = new QProgressBar(this);
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setMaximumHeight(4);
    m_noData = new QLabel(QStringLiteral("No data available"), this);
    m_noData->setAlignment(Qt::AlignCenter);
    m_layout->addWidget(m_loading);
    m_layout->addWidget(m_noData, 1);
    connect(&controller, &DataTableWithDataQueryController::stateChanged, this, &DataTableWithQuery::render);
    render();
}

bool DataTableWithQuery::showsNoData() const
{
    return !m_noData->isHidden();
}

QString DataTableWithQuery::noDataText() const
{
    return m_noData->text();
}

bool DataTableWithQuery::showsLoading() const
{
    return !m_loading->isHidden();
}

void DataTableWithQuery::render()
{
    m_loading->setVisible(m_controller.isLoading());
    const ValueList &rows = m_controller.rows();
    if (rows.empty()) {
        if (m_table) {
            m_table->deleteLater();
            m_table = nullptr;
        }
        // Without a column the query asks for nothing, so there is nothing to list yet.
        if (!m_controller.columns().isEmpty())
            m_noData->setText(QStringLiteral("No data available"));
        else if (m_controller.domain() == DomainType::Sleep)
            m_noData->setText(QStringLiteral("Add a column to show sleeps"));
        else
            m_noData->setText(QStringLiteral("Add a column to show sessions"));
        m_noData->show();
        return;
    }
    m_noData->hide();
    if (m_table && m_controller.isLoading())
        return;
    ZavorizDataTable::Inputs inputs;
    inputs.rows = rows;
    inputs.columns = m_controller.columns();
    inputs.domain = m_controller.domain();
    inputs.tags = m_controller.tags();
    QPointer<DataTableWithDataQueryController> controller(&m_controller);
    inputs.refresh = [controller](const Value &) {
        if (controller)
            controller->refresh();
    };
    inputs.removeRow = [this, controller](const Value &row) {
        if (!controller)
            return;
        // Deleting a session cannot be undone: ask first.
        whenDone(ZavorizDialog::confirmDestructive(
                     this, QStringLiteral("Remove session"),
                     QStringLiteral("Remove this training session? This cannot be undone."),
                     QStringLiteral("Remove")),
                 this, [controller, row](std::optional<bool> confirmed) {
                     if (confirmed.value_or(false) && controller)
                         controller->removeRow(row);
                 });
    };
    inputs.openRow = [domain = m_controller.domain(),
                      self = QPointer<DataTableWithQuery>(this)](const Value &row) {
        const std::optional<QString> id = getIdFromDataPoint(row.asMap());
        if (!id)
            return;
        if (domain == DomainType::Training)
            openTrainingSessionDetailsById(*id);
        else if (domain == DomainType::Sleep && self)
            self->openSleep(*id);
    };
    // A table already shown takes the new rows in place: its sort arrow stays and its rows do not
    // enter again. It enters anew only after "No data available".
    if (m_table) {
        m_table->setInputs(std::move(inputs));
        return;
    }
    m_table = new ZavorizDataTable(std::move(inputs), this);
    m_layout->addWidget(m_table, 1);
}

void DataTableWithQuery::openSleep(const QString &sleepId)
{
    auto *database = ServiceRegistry::instance().find<ZavorizDatabase>();
    if (!database) {
        showZavorizErrorSnackbar(this, QStringLiteral("Error"),
                                 QStringLiteral("Could not open sleep details"));
        return;
    }
    whenDone(getSleepById(*database, sleepId), this, [this](const std::optional<Sleep> &sleep) {
        if (!sleep) {
            showZavorizErrorSnackbar(this, QStringLiteral("Error"),
                                     QStringLiteral("Could not open sleep details"));
            return;
        }
        ZavorizNavigator::to(new SleepDetails(*sleep),
                             QStringLiteral("Sleep ") +
                                 sleep->date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    });
}

} // namespace zavoriz

#include "moc_data_table_with_query.cpp"
