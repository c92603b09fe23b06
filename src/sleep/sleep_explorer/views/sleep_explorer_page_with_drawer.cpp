#include "sleep/sleep_explorer/views/sleep_explorer_page_with_drawer.h"

#include "sleep/sleep_explorer/sleep_explorer_state.h"
#include "sleep/sleep_explorer/views/sleep_explorer_side_list.h"
#include "sleep/sleep_explorer/views/sleep_explorer_workbench_widget.h"

#include <QHBoxLayout>

namespace zavoriz {

SleepExplorerPageWithDrawer::SleepExplorerPageWithDrawer(ZavorizDatabase &database, QWidget *parent) : QWidget(parent)
{
    m_state = new SleepExplorerState(database, this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sideList = new SleepExplorerSideList(*m_state, this);
    row->addWidget(m_sideList);
    m_workbench = new SleepExplorerWorkbenchWidget(*m_state, this);
    row->addWidget(m_workbench, 1);
}

void SleepExplorerPageWithDrawer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first time: the read runs on the database while the page draws its first frame.
    m_state->ensureLoaded();
}

SleepExplorerPageWithDrawer::~SleepExplorerPageWithDrawer()
{
    // The views listen to the state: they go first.
    delete m_workbench;
    delete m_sideList;
}

}  // namespace zavoriz

#include "moc_sleep_explorer_page_with_drawer.cpp"
