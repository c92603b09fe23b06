#pragma once

#include <QObject>

namespace zavoriz {

// The open state of one popover: the view anchored at its trigger follows it, and hosts open,
// close or toggle it from anywhere (a pick in a list, a second click on the trigger). UI
// thread; owned by the view that hosts the popover.
class PopoverController final : public QObject {
    Q_OBJECT
public:
    explicit PopoverController(QObject *parent = nullptr) : QObject(parent) {}

    bool isOpen() const { return m_open; }

    void show() { setOpen(true); }
    void hide() { setOpen(false); }
    void toggle() { setOpen(!m_open); }

signals:
    void isOpenChanged();

private:
    void setOpen(bool open)
    {
        if (open == m_open)
            return;
        m_open = open;
        emit isOpenChanged();
    }

    bool m_open = false;
};

}  // namespace zavoriz
