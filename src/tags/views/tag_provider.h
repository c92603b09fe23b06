#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QStackedLayout;

namespace zavoriz {

class TagController;
class ZavorizDatabase;

// Holds the tag controller of the view tree below it. While the controller is being made and
// initialised it shows the placeholder; then the child. Initialisation never fails (its errors end
// as the controller's error text), so the controller installed is always the initialised one.
// Views find the controller
// with maybeOf() and follow its signals. Owns the controller; UI thread.
class TagProvider final : public QWidget {
    Q_OBJECT
public:
    // The database is the registry's when none is given. Takes both widgets; a null placeholder
    // gets the standard loading page.
    TagProvider(QWidget *child, QWidget *placeholder = nullptr, ZavorizDatabase *database = nullptr,
                QWidget *parent = nullptr);
    ~TagProvider() override;

    // The controller once installed, else nullptr.
    TagController *controller() const { return m_controller.get(); }
    QWidget *child() const { return m_child; }
    QWidget *placeholder() const { return m_placeholder; }

    // The controller of the nearest TagProvider among the widget's parents; nullptr when there is
    // none or it is not ready yet.
    static TagController *maybeOf(const QWidget *widget);

    // The page shown while the controller is made: the animated bike above "Loading settings...".
    static QWidget *loadingPlaceholder();

signals:
    void controllerReady();

private:
    ZavorizDatabase &m_database;
    QWidget *m_child;
    QWidget *m_placeholder;
    QStackedLayout *m_stack;
    std::unique_ptr<TagController> m_pending;
    std::unique_ptr<TagController> m_controller;
};

} // namespace zavoriz
