#include "app/views/zavoriz_window.h"

#include <QGuiApplication>
#include <QScreen>

namespace zavoriz {

ZavorizWindow::ZavorizWindow(QWidget *parent) : QMainWindow(parent)
{
    // The macOS window's title is hidden and its content runs under a transparent title bar;
    // here the title text is simply empty and the frame is the system's.
    setWindowTitle(QString());
    setMinimumSize(minimumWidth, minimumHeight);
    resize(minimumWidth, minimumHeight);
    setCentralWidget(new QWidget(this));
    centre();
}

void ZavorizWindow::setRootView(QWidget *view)
{
    setCentralWidget(view);
}

void ZavorizWindow::centre()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

}  // namespace zavoriz

#include "moc_zavoriz_window.cpp"
