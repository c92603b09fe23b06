#pragma once

#include <QWidget>

namespace zavoriz {

class NotificationController;

// Shows a content widget with the notification cards over its bottom-right corner (16 from
// the edges, newest at the bottom). Follows the controller's list at once. UI thread.
class FloatingNotifications final : public QWidget {
    Q_OBJECT
public:
    FloatingNotifications(NotificationController &controller, QWidget *content, QWidget *parent = nullptr);

    QList<QWidget *> cards() const { return m_cards; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void placeCards();

    NotificationController &m_controller;
    QWidget *m_content;
    QWidget *m_column;
    QList<QWidget *> m_cards;
};

}  // namespace zavoriz
