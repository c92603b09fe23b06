#pragma once

#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace zavoriz {

class HomePageController;
class KitButton;

// The dashboard commands above the grid, shown in edit mode only: create, rename and delete the
// dashboard, "Add widget", "Tags", "Import dashboard", "Export dashboard" and the configuration
// location. Keeps no state; rebuilds when the edit mode changes. UI thread.
class HomePageTopActions final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> createDashboard;
        std::function<void()> showTags;
    };

    HomePageTopActions(HomePageController &controller, Actions actions, QWidget *parent = nullptr);

    // The controls in order (empty outside edit mode).
    QList<KitButton *> controls() const;

    void showRenameDashboardDialog();
    void showDeleteDashboardDialog();
    void showImportDashboardDialog();
    void showExportDashboardDialog();
    // "Configuration Location": nothing while the application directory is not known.
    void showConfigInfoDialog();

private:
    void render();
    void animateHeight();

    HomePageController &m_controller;
    Actions m_actions;
    QVariantAnimation *m_resize = nullptr;
};

// The body of the "Configuration Location" dialog: the path as selectable text, "Copy path"
// and "Open in explorer" (the path shown selected in the file browser). UI thread.
class ConfigLocationView final : public QWidget {
    Q_OBJECT
public:
    explicit ConfigLocationView(const QString &path, QWidget *parent = nullptr);

    KitButton *copyButton() const { return m_copy; }
    KitButton *revealButton() const { return m_reveal; }

private:
    KitButton *m_copy = nullptr;
    KitButton *m_reveal = nullptr;
};

} // namespace zavoriz
