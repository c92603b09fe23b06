/*
 * Keeps one root page and a pile of pages over it in a stacked layout, and shows the topmost.
 * push() wraps a view in a page with an app bar and hands it to pushBare(), which records and
 * shows it; pop() reverses that and both announce the new depth. The static helpers reach the
 * stack through a shared guarded pointer set by its constructor, and choose between a pushed page
 * and a floating window.
 */
#include "navigation/views/zavoriz_page_stack.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/window/zavoriz_window_manager_controller.h"
#include "navigation/views/zavoriz_app_bar.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

QPointer<ZavorizPageStack> &currentPageStack()
{
    static QPointer<ZavorizPageStack> stack;
    return stack;
}

} // namespace

ZavorizPageStack::ZavorizPageStack(QWidget *parent) : QWidget(parent)
{
    m_layout = new QStackedLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    currentPageStack() = this;
}

ZavorizPageStack::~ZavorizPageStack()
{
    // Cleared only if it still names this stack, so that a stack created later stays current when
    // an older one is destroyed.
    if (currentPageStack() == this)
        currentPageStack() = nullptr;
}

ZavorizPageStack *ZavorizPageStack::current()
{
    return currentPageStack();
}

void ZavorizPageStack::setRootPage(QWidget *page)
{
    if (m_root) {
        m_layout->removeWidget(m_root);
        m_root->deleteLater();
    }
    m_root = page;
    // The root goes in at index 0, below the pushed pages, and becomes visible only when none of
    // them covers it.
    m_layout->insertWidget(0, page);
    if (m_pushed.isEmpty())
        m_layout->setCurrentWidget(page);
}

QWidget *ZavorizPageStack::push(QWidget *view, const QString &title, const QList<QWidget *> &actions)
{
    auto *page = new KitThemed<QWidget>([](QWidget *w) {
        w->setAutoFillBackground(true);
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, currentTheme().surface);
        w->setPalette(palette);
    });
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new ZavorizAppBar(title, page);
    auto *back = new ZavorizIconButton(materialIcon("arrow_back"), [this] { pop(); }, 16);
    back->setBorderless(true);
    back->setTooltipText(QStringLiteral("Back"));
    bar->setLeading(back);
    bar->setActions(actions);
    layout->addWidget(bar);
    layout->addWidget(view, 1);
    // The title is recorded before pushBare() runs, which sees one title more than pages and
    // therefore adds no empty one.
    m_titles.append(title);
    return pushBare(page);
}

QWidget *ZavorizPageStack::pushBare(QWidget *page)
{
    // A page that came straight here has no title yet and gets an empty one, so that pop() can
    // remove one title with the page.
    if (m_titles.size() <= m_pushed.size())
        m_titles.append(QString());
    m_pushed.append(page);
    m_layout->addWidget(page);
    m_layout->setCurrentWidget(page);
    emit depthChanged(depth());
    return page;
}

bool ZavorizPageStack::pop()
{
    while (!m_pushed.isEmpty() && !m_pushed.last())
        m_pushed.removeLast();
    if (m_pushed.isEmpty())
        return false;
    QWidget *page = m_pushed.takeLast();
    m_titles.removeLast();
    m_layout->removeWidget(page);
    // The back button that calls pop() is a child of this page. Deleting the page at once would
    // destroy the button during its own click, so the deletion waits for the event loop.
    page->deleteLater();
    m_layout->setCurrentWidget(topPage());
    emit depthChanged(depth());
    return true;
}

QWidget *ZavorizPageStack::topPage() const
{
    for (auto it = m_pushed.crbegin(); it != m_pushed.crend(); ++it)
        if (*it)
            return *it;
    return m_root;
}

QString ZavorizPageStack::topTitle() const
{
    return m_titles.isEmpty() ? QString() : m_titles.last();
}

QWidget *MobileNavigationHelper::to(QWidget *view, const QString &title, const QList<QWidget *> &actions)
{
    ZavorizPageStack *stack = ZavorizPageStack::current();
    // The caller has given up the view and the actions, so they are freed here when no stack can
    // take them.
    if (!stack) {
        delete view;
        qDeleteAll(actions);
        return nullptr;
    }
    return stack->push(view, title, actions);
}

QWidget *MobileNavigationHelper::push(QWidget *view)
{
    return to(view, QStringLiteral("Sign in"));
}

bool ZavorizNavigator::to(QWidget *view, const QString &title)
{
    ZavorizPageStack *stack = ZavorizPageStack::current();
    // Without a stack the window size is not asked for, and the view goes to the window manager,
    // if one is registered.
    if (stack && isMobileSize(stack)) {
        MobileNavigationHelper::to(view, title);
        return true;
    }
    ZavorizWindowManagerController *windows = ServiceRegistry::instance().find<ZavorizWindowManagerController>();
    if (!windows) {
        delete view;
        return false;
    }
    windows->openInDetailView(view, title);
    return true;
}

} // namespace zavoriz

#include "moc_zavoriz_page_stack.cpp"
