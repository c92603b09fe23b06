#pragma once

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

class QPropertyAnimation;

namespace zavoriz {

class ZavorizResizableWindow;
class ZavorizWindowManagerController;

// Draws the in-app windows of the window manager over a page (the main navigation scaffold):
// one frame per window, made once when the window opens and then only moved, shown, hidden
// and raised, so a window's content keeps its state. Turns the frames' drags, snaps and resize
// steps into positions by the geometry rules. Reports its size to the controller as the main
// size. UI thread.
class ZavorizWindowManagerWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 200;

    ZavorizWindowManagerWidget(ZavorizWindowManagerController &controller, QWidget *page, QWidget *parent = nullptr);

    QWidget *page() const { return m_page; }
    // The frame of a window id, or nullptr.
    ZavorizResizableWindow *frameOf(const QString &id) const;
    int frameCount() const { return int(m_frames.size()); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    ZavorizResizableWindow *makeFrame(const QString &id, QWidget *content, const QString &title);

    ZavorizWindowManagerController &m_controller;
    QWidget *m_page;
    QMap<QString, QPointer<ZavorizResizableWindow>> m_frames;
    QMap<QString, QPointer<QPropertyAnimation>> m_animations;
};

} // namespace zavoriz
