#pragma once

#include <QObject>

namespace zavoriz {

// Whether the local HTTP API server runs now. The server sets it when it starts and stops; the
// advanced settings follow it. UI thread; one instance lives in the service registry.
class HttpApiServerStatus final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isRunning() const { return m_running; }
    void setRunning(bool running)
    {
        if (running == m_running)
            return;
        m_running = running;
        emit runningChanged(running);
    }

signals:
    void runningChanged(bool running);

private:
    bool m_running = false;
};

} // namespace zavoriz
