#include "common_components/theme/views/application_theme.h"

#include "common_components/theme/color_rules.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_controller.h"
#include "common_components/theme/theme_fonts.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <vector>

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

// The style sheet rules of the classes that the kit does not draw itself: menus, tooltips,
// scroll bars and scroll areas. The same in both themes, their colours taken from the palettes
// (the application's, and those of the menu, tooltip and scroll-bar classes below). Each widget
// of these classes carries its class's rules in its own sheet (see ClassRules): as the sheet of
// the application they would make every widget a style-sheet widget, which made the start-up and
// every page built twice as slow.
struct ClassSheet {
    const char *className; // what QWidget::inherits() is asked (a tooltip is a QTipLabel)
    QString rules;
};

const std::vector<ClassSheet> &classSheets()
{
    static const std::vector<ClassSheet> sheets = [] {
        const QString mono = monospaceFamily();
        return std::vector<ClassSheet>{
            {"QTipLabel",
             QStringLiteral("QToolTip { color: palette(tooltip-text); background: palette(tooltip-base); border: "
                            "1px solid palette(dark); padding: 4px 6px; font-family: '%1'; font-size: 11px; }")
                 .arg(mono)},
            {"QMenu",
             QStringLiteral(
                 "QMenu { background: palette(window); color: palette(window-text); border: 1px solid "
                 "palette(dark); border-radius: 6px; padding: 4px; font-family: '%1'; font-size: 11px; }"
                 "QMenu::item { padding: 6px 24px 6px 10px; border-radius: 4px; min-width: 108px; }"
                 "QMenu::item:selected { background: palette(highlight); color: palette(window-text); }"
                 "QMenu::item:disabled { color: palette(mid); }"
                 "QMenu::icon { padding-left: 6px; }"
                 "QMenu::separator { height: 1px; background: palette(dark); margin: 4px 6px; }")
                 .arg(mono)},
            {"QScrollBar",
             QStringLiteral(
                 "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                 "QScrollBar::handle:vertical { background: palette(mid); border-radius: 4px; min-height: 24px; }"
                 "QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; }"
                 "QScrollBar::handle:horizontal { background: palette(mid); border-radius: 4px; min-width: 24px; }"
                 "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
                 "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")},
            {"QScrollArea", QStringLiteral("QScrollArea { background: transparent; border: none; }")},
        };
    }();
    return sheets;
}

// Puts the rules of its class at the front of the sheet of every menu, tooltip, scroll bar and
// scroll area when it is first polished, and again whenever its own code sets a sheet of its own
// (those rules come after the class's, so they win, as a widget's sheet won over the
// application's). Lives for the application; UI thread.
class ClassRules final : public QObject {
public:
    explicit ClassRules(QObject *parent) : QObject(parent) {}

    // The class rules of `widget`, or none for a widget of another class.
    static const QString *rulesFor(const QWidget *widget)
    {
        for (const ClassSheet &sheet : classSheets()) {
            if (widget->inherits(sheet.className))
                return &sheet.rules;
        }
        return nullptr;
    }

    static void apply(QWidget *widget)
    {
        const QString *rules = rulesFor(widget);
        if (!rules)
            return;
        const QString own = widget->styleSheet();
        if (!own.startsWith(*rules))
            widget->setStyleSheet(*rules + own);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Before the widget's own handling of the event polishes it with its style.
        const QEvent::Type type = event->type();
        if ((type == QEvent::Polish || type == QEvent::StyleChange) && watched->isWidgetType() && !m_applying) {
            m_applying = true;
            apply(static_cast<QWidget *>(watched));
            m_applying = false;
        }
        return false;
    }

private:
    bool m_applying = false;
};

// The palettes the style sheet reads for menus, tooltips and scroll bars.
struct ClassPalette {
    const char *className;
    QPalette palette;
};
QList<ClassPalette> classPalettesFor(const ThemeColors &t)
{
    QPalette menu = paletteFor(t);
    menu.setColor(QPalette::Window, t.kitBackground);
    menu.setColor(QPalette::WindowText, t.onSurface);
    menu.setColor(QPalette::Dark, t.kitBorder);
    menu.setColor(QPalette::Highlight, t.kitMuted);
    menu.setColor(QPalette::Mid, t.kitMutedForeground);
    QPalette tip = paletteFor(t);
    tip.setColor(QPalette::ToolTipBase, t.card);
    tip.setColor(QPalette::ToolTipText, t.onSurface);
    tip.setColor(QPalette::Dark, t.kitBorder);
    QPalette scrollBar = paletteFor(t);
    scrollBar.setColor(QPalette::Mid, withOpacity(t.onSurface, 0.25));
    return {{"QMenu", menu}, {"QTipLabel", tip}, {"QScrollBar", scrollBar}};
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
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    // The style, the font and the style sheet are the same in both themes: set once (each of
    // them restyles every widget).
    static bool styled = false;
    if (!styled) {
        styled = true;
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setFont(textFont(TextStyle::SmallBody, 12, 400));
        app->installEventFilter(new ClassRules(app));
        for (QWidget *widget : QApplication::allWidgets())
            ClassRules::apply(widget);
    }
    QApplication::setPalette(paletteFor(t));
    const QList<ClassPalette> classPalettes = classPalettesFor(t);
    for (const ClassPalette &entry : classPalettes) {
        QApplication::setPalette(entry.palette, entry.className);
        // A tooltip label is made with QToolTip's own palette, which it keeps while it is
        // reused, and which was the theme of the first tooltip: give it this theme's, so a
        // tooltip shown after a switch draws in this theme.
        if (qstrcmp(entry.className, "QTipLabel") == 0)
            QToolTip::setPalette(entry.palette);
    }
    // Qt tells the widgets of the new palette in no particular order, so a widget may take its
    // parent's palette before the parent has the new one: tell them again, each window from its
    // top down, parents before their children.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        QEvent changed(QEvent::ApplicationPaletteChange);
        QCoreApplication::sendEvent(top, &changed);
        for (QWidget *child : top->findChildren<QWidget *>())
            QCoreApplication::sendEvent(child, &changed);
    }
    // A widget that a style sheet styles keeps the palette the sheet gave it when it was
    // polished: those widgets (the classes with rules of their own, and widgets with a sheet of
    // their own) are polished again, each alone.
    for (QWidget *widget : QApplication::allWidgets()) {
        const bool styled =
            !widget->styleSheet().isEmpty() || widget->inherits("QAbstractScrollArea") ||
            std::any_of(classPalettes.begin(), classPalettes.end(),
                        [widget](const ClassPalette &e) { return widget->inherits(e.className); });
        if (!styled)
            continue;
        widget->style()->unpolish(widget);
        // A tooltip up during the switch: unpolishing gave it back the palette it was made
        // with; it takes this theme's before its sheet reads it again.
        if (widget->inherits("QTipLabel"))
            widget->setPalette(QToolTip::palette());
        widget->style()->polish(widget);
        widget->update();
    }
    // A control may close (and delete) a window of its own while restyling, a pop-up say:
    // guard every window.
    QList<QPointer<QWidget>> windows;
    for (QWidget *top : QApplication::topLevelWidgets())
        windows.append(top);
    for (const QPointer<QWidget> &top : windows)
        if (top)
            refreshKitControls(top);
    // Every shown window draws the new theme now, not at its next event.
    for (const QPointer<QWidget> &top : windows)
        if (top && top->isVisible())
            top->update();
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
