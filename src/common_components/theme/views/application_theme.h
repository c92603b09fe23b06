#pragma once

class QWidget;

namespace zavoriz {

class ThemeController;

// A control of the UI kit that restyles itself when the appearance changes or its window
// crosses the mobile-size width. The kit calls refreshKitStyle() at the first show, on every
// theme switch and whenever the window crosses 850 logical pixels.
class KitControl {
public:
    virtual ~KitControl() = default;
    virtual void refreshKitStyle() = 0;
};

// Applies the light or dark appearance to the whole application: Fusion style, palette,
// JetBrains Mono as the default font, style sheet of menus, tooltips and scroll bars; then
// restyles every kit control. UI thread.
void applyApplicationTheme(bool dark);

// Keeps the application styled after the controller's isDarkMode.
void followThemeController(ThemeController &controller);

// True when the widget's window is narrower than 850 logical pixels.
bool isMobileSize(const QWidget *widget);

// Called by kit controls when shown: watches the control's window so that crossing the
// mobile-size width restyles every kit control inside it.
void watchWindowSize(QWidget *control);

// Restyles every kit control inside `root` (root included).
void refreshKitControls(QWidget *root);

} // namespace zavoriz
