#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;

namespace zavoriz {

class ZavorizWindowManagerController;

// One tab per in-app window, in opening order, under the desktop top bar: a click shows a
// hidden window or brings a visible one to the top, the close button closes it. Empty and
// without height on a mobile-size window or while no window exists. UI thread.
class WindowTabBarWidget final : public QWidget, public KitControl {
    Q_OBJECT
public:
    static constexpr int kHeight = 36;

    explicit WindowTabBarWidget(ZavorizWindowManagerController &controller, QWidget *parent = nullptr);

    // The tab widgets in order (for tests).
    QList<QWidget *> tabWidgets() const { return m_tabs; }
    void refreshKitStyle() override { render(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();

    ZavorizWindowManagerController &m_controller;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_row = nullptr;
    QHBoxLayout *m_rowLayout = nullptr;
    QList<QWidget *> m_tabs;
    bool m_wasMobile = false;
};

} // namespace zavoriz
