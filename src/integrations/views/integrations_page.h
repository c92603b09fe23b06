#pragma once

#include "common_components/theme/views/application_theme.h"
#include "providers/integrations.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QVariantAnimation;

namespace zavoriz {

class IntegrationView;
class IntegrationsPageController;
class ServiceRegistry;

// The integrations page: the list of Oura, Polar and Garmin. On a desktop-size window the picked
// entry's page opens beside the list (which narrows from 640 to 400 pixels in 300 ms); on a
// mobile-size window a tap pushes the entry's page as a full page titled with its name. It
// follows its controller and rebuilds when the window crosses the mobile-size width. UI thread.
class IntegrationsPage final : public QWidget, public KitControl {
    Q_OBJECT
public:
    struct Shell {
        // Pushes a full page with a title bar; the default is the application's navigator.
        std::function<void(QWidget *view, const QString &title)> push;
        // Goes back one page.
        std::function<void()> pop;
    };

    IntegrationsPage(IntegrationsPageController &controller, ServiceRegistry &registry, Shell shell = {},
                     QWidget *parent = nullptr);

    bool isMobileLayout() const { return m_mobile; }
    // The list's width now and the one it moves to.
    int listWidth() const;
    int listTargetWidth() const;
    IntegrationView *panel() const;
    // Acts as a tap on the entry's tile.
    void tap(const AvailableIntegration &entry);

    void refreshKitStyle() override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void renderDesktop();
    void renderMobile();
    void showSelection(bool animate);

    IntegrationsPageController &m_controller;
    ServiceRegistry &m_registry;
    Shell m_shell;
    bool m_mobile = false;
    bool m_built = false;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_list = nullptr;
    QWidget *m_divider = nullptr;
    QPointer<IntegrationView> m_panel;
    QList<QWidget *> m_tiles;
    QVariantAnimation *m_widthAnimation = nullptr;
};

// The integrations page over the app's registry, or nullptr while its controller is missing.
QWidget *makeIntegrationsPage();

}  // namespace zavoriz
