#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace zavoriz {

enum class NotificationType { Update, Notice };

struct NotificationAction {
    QString label;
    std::function<void()> onPressed;
};

struct NotificationItem {
    QString id;        // creation time in ms since the epoch
    QString title;
    QString message;
    NotificationType type = NotificationType::Update;
    QList<NotificationAction> actions;
};

// The in-app notification cards, oldest first. UI thread only; one instance lives in the
// service registry for the whole process, nothing is stored.
class NotificationController final : public QObject {
    Q_OBJECT
public:
    explicit NotificationController(QObject *parent = nullptr);

    const QList<NotificationItem> &items() const { return m_items; }

    // Appends an "Update Available" card; returns its id.
    QString show(QList<NotificationAction> actions, const QString &message);
    // Appends a card that tells the user something happened (no actions); returns its id.
    QString showNotice(const QString &title, const QString &message);
    void dismiss(const QString &id);
    void dismissAll();

signals:
    void itemsChanged();

private:
    QString append(NotificationItem item);

    QList<NotificationItem> m_items;
    qint64 m_lastId = 0;
};

}  // namespace zavoriz
