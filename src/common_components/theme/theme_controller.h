#pragma once

#include <QObject>

namespace zavoriz {

// Light or dark appearance, switched at run time. Dark at every start; the choice is not
// stored. UI thread; registered by the root view for the life of the process. The UI side
// (applyApplicationTheme) listens to isDarkModeChanged and restyles the application.
class ThemeController final : public QObject {
    Q_OBJECT
public:
    explicit ThemeController(QObject *parent = nullptr);

    bool isDarkMode() const { return m_isDarkMode; }

    void toggleTheme();
    void setDarkMode(bool dark);

signals:
    void isDarkModeChanged(bool dark);

private:
    bool m_isDarkMode = true;
};

} // namespace zavoriz
