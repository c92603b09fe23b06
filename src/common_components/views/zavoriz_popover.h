#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QFrame>
#include <QObject>
#include <QPointer>

namespace zavoriz {

// Whether a popover is open. The view that owns the popover owns its controller; the anchor's
// button toggles it, and the popover closes it when it is dismissed. UI thread.
class ZavorizPopoverController final : public QObject {
    Q_OBJECT
public:
    explicit ZavorizPopoverController(QObject *parent = nullptr) : QObject(parent) {}

    bool isOpen() const { return m_open; }
    void open() { setOpen(true); }
    void close() { setOpen(false); }
    void toggle() { setOpen(!m_open); }

signals:
    void openChanged(bool open);

private:
    void setOpen(bool open)
    {
        if (open == m_open)
            return;
        m_open = open;
        emit openChanged(open);
    }

    bool m_open = false;
};

// A floating panel below its anchor, inside the anchor's window (right edges aligned when it
// would leave it at the right, above the anchor when there is no room below), shown while its
// controller is open. A click outside closes it; clicks on its own controls do not. It takes
// over the content. UI thread.
class ZavorizPopover final : public QFrame, public KitControl {
    Q_OBJECT
public:
    ZavorizPopover(QWidget *anchor, QWidget *content, ZavorizPopoverController &controller, QWidget *parent = nullptr);
    ~ZavorizPopover() override;

    QWidget *content() const { return m_content; }
    void refreshKitStyle() override;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void follow(bool open);

    QPointer<QWidget> m_anchor;
    QWidget *m_content;
    QPointer<ZavorizPopoverController> m_controller;
};

}  // namespace zavoriz
