#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QFrame>
#include <QPointer>

namespace zavoriz {

class PopoverController;

// A panel anchored under (or, short of room, above) its trigger, floating over the trigger's
// window and following its controller's open state. While open it takes the height of its
// content (within the window) as that changes, follows its trigger when the trigger or one of
// its ancestors moves or is resized, and closes when the trigger is hidden (its page left) or
// taken to another window. Whether a click outside both the panel and the trigger closes it is
// set per popover. It takes ownership of its content and deletes
// itself with its trigger. UI thread.
class AnchoredPopover final : public QFrame, public KitControl {
    Q_OBJECT
public:
    struct Options {
        int width = 300;
        int maxHeight = 400;
        bool closeOnOutsideClick = true;
        bool anchorWidth = false;     // as wide as the anchor (at least 120) instead of `width`
        bool fitContentWidth = false; // wider than `width` where the content asks for more
    };

    AnchoredPopover(PopoverController &controller, QWidget *anchor, QWidget *content, Options options);
    ~AnchoredPopover() override;

    QWidget *content() const { return m_content; }
    QWidget *anchor() const { return m_anchor; }
    const Options &options() const { return m_options; }
    // The width asked for from now on (placed again at once while open).
    void setWidth(int width);

    void refreshKitStyle() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();
    void place();
    void scheduleFollowAnchor();

    PopoverController &m_controller;
    QPointer<QWidget> m_anchor;
    QWidget *m_content = nullptr;
    Options m_options;
    bool m_filtering = false;
    bool m_followPending = false;
};

} // namespace zavoriz
