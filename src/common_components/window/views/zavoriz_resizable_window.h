#pragma once

#include "common_components/theme/views/application_theme.h"
#include "common_components/window/window_geometry.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include <QMenu>

namespace zavoriz {

class KitButton;

// The frame around one in-app window's content: a 32-high title bar with the snap menu and,
// when given their callbacks, the hide and close buttons; when framed also a border and eight
// resize strips plus a grip in the bottom-right corner. It moves nothing itself: drags, snaps,
// resize steps, hide, close and clicks go to its owner through the callbacks (the window
// layer), and a callback that is not given is never called. UI thread.
class ZavorizResizableWindow final : public QWidget, public KitControl {
    Q_OBJECT
public:
    static constexpr int kTitleBarHeight = 32;
    static constexpr int kStrip = 8;
    static constexpr int kGrip = 16;

    struct Callbacks {
        std::function<void()> close;
        std::function<void()> hide;
        std::function<void(SnapPosition)> snap;
        std::function<void(double dx, double dy)> drag;
        std::function<void(double dx, double dy, ResizeDirection direction)> resize;
        std::function<void()> tap;
    };

    // `content` (may be nullptr: the frame then draws nothing) is taken over.
    ZavorizResizableWindow(const QString &title, QWidget *content, bool framed, bool active,
                           Callbacks callbacks, QWidget *parent = nullptr);
    ~ZavorizResizableWindow() override;

    QString title() const { return m_title; }
    QWidget *content() const { return m_content; }
    bool isFramed() const { return m_framed; }
    bool isActive() const { return m_active; }
    bool isTitleBarHovered() const { return m_hovered; }
    bool isDragging() const { return m_dragging; }
    bool isResizing() const { return m_resizing; }
    double borderWidth() const;
    QColor borderColor() const;
    // The one shadow around a framed frame: its colour, how far it spreads beyond the border and
    // how far it then fades out (both in pixels).
    struct Shadow {
        QColor color;
        double spread = 0;
        double blur = 0;
    };
    Shadow shadow() const;
    // The title bar's fill: the kit's secondary colour, stronger while hovered or dragged.
    QColor titleBarColor() const;
    // The widget that draws the shadow, a sibling stacked just below the frame; nullptr when
    // the frame is unframed or has no parent.
    QWidget *shadowWidget() const { return m_shadow; }
    QWidget *titleBar() const { return m_titleBar; }
    KitButton *snapButton() const { return m_snapButton; }
    KitButton *hideButton() const { return m_hideButton; }
    KitButton *closeButton() const { return m_closeButton; }
    // The resize strip (or the grip, for BottomRight with `grip`) of a direction.
    QWidget *resizeHandle(ResizeDirection direction, bool grip = false) const;
    QMenu *snapMenu() const { return m_snapMenu; }
    bool isSnapMenuOpen() const;

    void setTitle(const QString &title);
    void setActive(bool active);
    void openSnapMenu();
    void chooseSnap(SnapPosition position);
    void refreshKitStyle() override;

    // Called by the title bar and the handles.
    void setTitleBarHovered(bool hovered);
    void setDragging(bool dragging);
    void setResizing(bool resizing);
    const Callbacks &callbacks() const { return m_callbacks; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void ensureShadow();
    void placeShadow();
    void refreshShadow();

    QString m_title;
    QPointer<QWidget> m_content;
    bool m_framed;
    bool m_active;
    Callbacks m_callbacks;
    bool m_hovered = false;
    bool m_dragging = false;
    bool m_resizing = false;
    QWidget *m_titleBar = nullptr;
    KitButton *m_snapButton = nullptr;
    KitButton *m_hideButton = nullptr;
    KitButton *m_closeButton = nullptr;
    QList<QWidget *> m_handles; // in ResizeDirection order, then the grip
    QPointer<QMenu> m_snapMenu;
    QPointer<QWidget> m_shadow;
};

} // namespace zavoriz
