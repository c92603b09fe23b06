/*
 * Stacks a page under a top bar made by a factory that all scaffolds share.
 */
#include "common_components/tabs/views/window_button_scaffold.h"

#include <QVBoxLayout>

namespace zavoriz {

namespace {

WindowButtonScaffold::TopBarFactory &topBarFactory()
{
    static WindowButtonScaffold::TopBarFactory factory;
    return factory;
}

} // namespace

WindowButtonScaffold::WindowButtonScaffold(QWidget *page, QWidget *parent) : QWidget(parent), m_page(page)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Without a factory m_topBar stays null and the page fills the column.
    if (topBarFactory()) {
        m_topBar = topBarFactory()(this);
        column->addWidget(m_topBar);
    }
    column->addWidget(page, 1);
}

void WindowButtonScaffold::setTopBarFactory(TopBarFactory factory)
{
    // Only scaffolds built after this call use the new factory.
    topBarFactory() = std::move(factory);
}

} // namespace zavoriz

#include "moc_window_button_scaffold.cpp"
