#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QRect>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;

namespace zavoriz {

class HomePageController;

// The "Welcome" widget: three first steps (sign in, add an integration, create widgets), each
// with the action that starts it; step cards on a desktop-size window, a grouped list on a
// mobile-size one. UI thread.
class OnboardingWidget final : public QWidget, public KitControl {
    Q_OBJECT
public:
    // What the first two steps open; the page table sets them once (the shell owns both).
    struct Actions {
        std::function<void()> showLogin;
        std::function<void()> showIntegrations;
    };
    static Actions &actions();

    explicit OnboardingWidget(HomePageController *controller, QWidget *parent = nullptr);

    bool isMobileLayout() const { return m_mobile; }
    QLabel *heading() const { return m_heading; }
    // The part of this widget that a bar lying over it takes (its own coordinates), or an empty
    // rectangle. The heading, centred on the top line, moves down below it where the two would
    // meet: the grid item's action bar stands in the top right corner of the item.
    void setCoveredCorner(const QRect &area);
    void refreshKitStyle() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void runStep(int index);
    void keepHeadingClear();

    HomePageController *m_controller;
    QBoxLayout *m_column = nullptr;
    QLabel *m_heading = nullptr;
    QRect m_covered;
    bool m_mobile = false;
    bool m_built = false;
};

}  // namespace zavoriz
