#pragma once

#include <QMainWindow>

namespace zavoriz {

// The app's one main window: no title text, at least 1000 x 800 logical pixels, centred on
// the primary screen when first placed. Start-up sets the root view into it once the
// services are up. UI thread; owned by main.
class ZavorizWindow final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 1000;
    static constexpr int minimumHeight = 800;

    explicit ZavorizWindow(QWidget *parent = nullptr);

    // Replaces the content (the window takes ownership of `view`).
    void setRootView(QWidget *view);
    // Moves the window to the middle of its screen's available area.
    void centre();
};

}  // namespace zavoriz
