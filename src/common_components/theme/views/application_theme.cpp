#include "common_components/theme/views/application_theme.h"

#include "common_components/theme/color_rules.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_controller.h"
#include "common_components/theme/theme_fonts.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace zavoriz {

namespace {

QString css(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QPalette paletteFor(const ThemeColors &t)
{
    QPalette p;
    p.setColor(QPalette::Window, t.surface);
    p.setColor(QPalette::WindowText, t.onSurface);
    p.setColor(QPalette::Base, t.surface);
    p.setColor(QPalette::AlternateBase, t.card);
    p.setColor(QPalette::Text, t.onSurface);
    p.setColor(QPalette::PlaceholderText, withOpacity(t.onSurface, 0.6));
    p.setColor(QPalette::Button, t.card);
    p.setColor(QPalette::ButtonText, t.onSurface);
    p.setColor(QPalette::BrightText, t.error);
    p.setColor(QPalette::Highlight, t.dark ? t.selectedRow : t.selectedRow);
    p.setColor(QPalette::HighlightedText, QColor(Qt::white));
    p.setColor(QPalette::ToolTipBase, t.card);
    p.setColor(QPalette::ToolTipText, t.onSurface);
    p.setColor(QPalette::Link, t.primary);
    p.setColor(QPalette::Light, t.outlineVariant);
    p.setColor(QPalette::Midlight, t.outlineVariant);
    p.setColor(QPalette::Mid, t.outline);
    p.setColor(QPalette::Dark, t.outline);
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, 120));
    p.setColor(QPalette::Disabled, QPalette::Text, withOpacity(t.onSurface, 0.38));
    p.setColor(QPalette::Disabled, QPalette::WindowText, withOpacity(t.onSurface, 0.38));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, withOpacity(t.onSurface, 0.38));
    return p;
}

QString styleSheetFor(const ThemeColors &t)
{
    const QString mono = monospaceFamily();
    return QStringLiteral(
               "QToolTip { color: %1; background: %2; border: 1px solid %3; padding: 4px 6px; font-family: "
               "'%4'; font-size: 11px; }"
               "QMenu { background: %5; color: %1; border: 1px solid %3; border-radius: 6px; padding: 4px; "
               "font-family: '%4'; font-size: 11px; }"
               "QMenu::item { padding: 6px 24px 6px 10px; border-radius: 4px; min-width: 108px; }"
               "QMenu::item:selected { background: %6; }"
               "QMenu::item:disabled { color: %7; }"
               "QMenu::icon { padding-left: 6px; }"
               "QMenu::separator { height: 1px; background: %3; margin: 4px 6px; }"
               "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
               "QScrollBar::handle:vertical { background: %8; border-radius: 4px; min-height: 24px; }"
               "QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; }"
               "QScrollBar::handle:horizontal { background: %8; border-radius: 4px; min-width: 24px; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"
               "QScrollArea { background: transparent; border: none; }")
        .arg(css(t.onSurface), css(t.card), css(t.kitBorder), mono, css(t.kitBackground), css(t.kitMuted),
             css(t.kitMutedForeground), css(withOpacity(t.onSurface, 0.25)));
}

// Watches one window and restyles its kit controls when it crosses the mobile-size width.
class WindowSizeWatcher final : public QObject {
public:
    explicit WindowSizeWatcher(QWidget *window)
        : QObject(window), m_window(window), m_mobile(isMobileSize(window))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Resize) {
            const bool mobile = isMobileSize(m_window);
            if (mobile != m_mobile) {
                m_mobile = mobile;
                refreshKitControls(m_window);
            }
        }
        return false;
    }

private:
    QWidget *m_window;
    bool m_mobile;
};

} // namespace

void applyApplicationTheme(bool dark)
{
    loadApplicationFonts();
    setDarkTheme(dark);
    const ThemeColors &t = currentTheme();
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(paletteFor(t));
        QApplication::setFont(textFont(TextStyle::SmallBody, 12, 400));
        app->setStyleSheet(styleSheetFor(t));
        // A control may close (and delete) a window of its own while restyling, a pop-up say:
        // guard every window.
        QList<QPointer<QWidget>> windows;
        for (QWidget *top : QApplication::topLevelWidgets())
            windows.append(top);
        for (const QPointer<QWidget> &top : windows)
            if (top)
                refreshKitControls(top);
    }
}

void followThemeController(ThemeController &controller)
{
    applyApplicationTheme(controller.isDarkMode());
    QObject::connect(&controller, &ThemeController::isDarkModeChanged, &controller,
                     [](bool dark) { applyApplicationTheme(dark); });
}

bool isMobileSize(const QWidget *widget)
{
    if (!widget)
        return false;
    return isMobileSize(double(widget->window()->width()));
}

void watchWindowSize(QWidget *control)
{
    QWidget *window = control->window();
    if (window->property("zavorizSizeWatched").toBool())
        return;
    window->setProperty("zavorizSizeWatched", true);
    window->installEventFilter(new WindowSizeWatcher(window));
}

void refreshKitControls(QWidget *root)
{
    if (!root)
        return;
    if (auto *kit = dynamic_cast<KitControl *>(root))
        kit->refreshKitStyle();
    // A control may rebuild (and delete) its children while restyling: guard every pointer.
    QList<QPointer<QWidget>> children;
    for (QWidget *child : root->findChildren<QWidget *>())
        children.append(child);
    for (const QPointer<QWidget> &child : children) {
        if (!child)
            continue;
        if (auto *kit = dynamic_cast<KitControl *>(child.data()))
            kit->refreshKitStyle();
    }
}

} // namespace zavoriz
