#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace zavoriz {

// For a popup that floats in a window against a widget inside it (a suggestion list under its
// field): watches that widget and its parents below the window, and calls `moved` when one of
// them moves or changes size and `hidden` (when given) when one of them is hidden, so the popup
// can be placed again or closed. The handlers may stop the watching. UI thread.
class AnchorWatcher final : public QObject {
public:
    explicit AnchorWatcher(std::function<void()> moved, std::function<void()> hidden = {},
                           QObject *parent = nullptr);
    ~AnchorWatcher() override;

    // Watches `anchor` and its parents up to (not including) its window, instead of what it
    // watched before.
    void watch(QWidget *anchor);
    void stop();
    bool isWatching() const { return !m_watched.empty(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_moved;
    std::function<void()> m_hidden;
    std::vector<QPointer<QWidget>> m_watched;
};

} // namespace zavoriz
