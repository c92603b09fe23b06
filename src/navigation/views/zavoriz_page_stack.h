#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QStackedLayout;

namespace zavoriz {

// The navigator of the root view: the main navigation at the bottom and the pages pushed over
// it (a full page with an app bar: back button, title, actions, and the view as its body).
// The topmost page is shown; popping one deletes it with its view. One instance, made by the
// root view; UI thread.
class ZavorizPageStack final : public QWidget {
    Q_OBJECT
public:
    explicit ZavorizPageStack(QWidget *parent = nullptr);
    ~ZavorizPageStack() override;

    // The application's navigator (the root view's), or nullptr before it exists.
    static ZavorizPageStack *current();

    // The bottom page (the main navigation); the stack takes it over.
    void setRootPage(QWidget *page);
    QWidget *rootPage() const { return m_root; }

    // Pushes `view` under an app bar with `title` and `actions` (all taken over).
    QWidget *push(QWidget *view, const QString &title, const QList<QWidget *> &actions = {});
    // Pushes a page whose body is `page` as it is (it brings its own bar).
    QWidget *pushBare(QWidget *page);
    // Closes the topmost pushed page; false when only the root page is left.
    bool pop();
    bool canPop() const { return !m_pushed.isEmpty(); }
    int depth() const { return int(m_pushed.size()); }
    QWidget *topPage() const;
    QString topTitle() const;

signals:
    void depthChanged(int depth);

private:
    QStackedLayout *m_layout = nullptr;
    QWidget *m_root = nullptr;
    QList<QPointer<QWidget>> m_pushed;
    QList<QString> m_titles;
};

// Pushing pages the same way everywhere (on the application's navigator).
class MobileNavigationHelper final {
public:
    // A full page under an app bar with the title and the actions; closed by its back button.
    static QWidget *to(QWidget *view, const QString &title, const QList<QWidget *> &actions = {});
    // The same, titled "Sign in" (the sign-in page of the compact layout).
    static QWidget *push(QWidget *view);
};

// Shows a view with a title from anywhere: pushed as a page on a mobile-size window (below
// 850), opened in an in-app floating window otherwise. Without a navigator or window manager
// (early start-up, some tests) the view is deleted and false returned.
class ZavorizNavigator final {
public:
    static bool to(QWidget *view, const QString &title);
};

} // namespace zavoriz
