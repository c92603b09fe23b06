#pragma once

#include <QWidget>

#include <functional>

namespace zavoriz {

// A page shown outside the main navigation with the desktop top bar above it (its tabs and
// the command palette included): a column of the top bar and the page. The top bar's command
// action comes from whoever shows the scaffold (the palette with the global commands). UI
// thread.
class WindowButtonScaffold final : public QWidget {
    Q_OBJECT
public:
    using TopBarFactory = std::function<QWidget *(QWidget *scaffold)>;

    explicit WindowButtonScaffold(QWidget *page, QWidget *parent = nullptr);

    QWidget *page() const { return m_page; }
    QWidget *topBar() const { return m_topBar; }

    // How the top bar is made (set once by the main navigation; nothing above the page without).
    static void setTopBarFactory(TopBarFactory factory);

private:
    QWidget *m_page;
    QWidget *m_topBar = nullptr;
};

} // namespace zavoriz
