#pragma once

#include "common_components/theme/theme_colors.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QFont;
class QLabel;

// The pieces a dialog is made of, shared by the dialog (zavoriz_dialog.cpp) and its ready-made
// prompts (zavoriz_dialog_prompts.cpp); nothing else includes them. UI thread.
namespace zavoriz::dialog_parts {

// The content of a dialog as the panel holds it: in a scroll area that grows with the content up
// to the window's limit and only then scrolls, unless the content scrolls itself.
QWidget *bodyOf(QWidget *content, QWidget *panel);

// The dialog's panel: the kit dialog's card on desktop, a rounded sheet or dialog on mobile.
// A sheet follows a downward drag that starts on it outside its controls, and calls onDragAway
// when let go further down than a quarter of its height (at most 120); else it springs back.
class DialogPanel final : public QWidget {
public:
    DialogPanel(bool sheet, std::function<void()> onDragAway, QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    bool m_sheet;
    std::function<void()> m_onDragAway;
    bool m_dragging = false;
    double m_dragFrom = 0;
    int m_restingTop = 0;
};

// The drag handle of bottom sheets: 40 by 4, on-surface at 30 %.
class DragHandle final : public QWidget {
public:
    // onDrag: the pointer's vertical move since the last one (none: the handle only shows).
    explicit DragHandle(QWidget *parent = nullptr, std::function<void(int)> onDrag = {});

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    std::function<void(int)> m_onDrag;
    std::optional<int> m_last;
};

// A label coloured by one of the theme's roles; it follows live theme switches.
QLabel *makeLabel(const QString &text, const QFont &font, QColor ThemeColors::*role,
                  QWidget *parent = nullptr);

} // namespace zavoriz::dialog_parts
