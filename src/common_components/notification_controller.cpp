/*
 * Keeps notification cards in the order of their arrival and emits itemsChanged after each change
 * to the list. Both show functions fill an item and pass it to append, the one place that assigns
 * ids; dismiss later finds the card by that id.
 */
#include "common_components/notification_controller.h"

#include <QDateTime>

namespace zavoriz {

NotificationController::NotificationController(QObject *parent) : QObject(parent) {}

QString NotificationController::show(QList<NotificationAction> actions, const QString &message)
{
    NotificationItem item;
    item.title = QStringLiteral("Update Available");
    item.message = message;
    item.type = NotificationType::Update;
    item.actions = std::move(actions);
    return append(std::move(item));
}

QString NotificationController::showNotice(const QString &title, const QString &message)
{
    NotificationItem item;
    item.title = title;
    item.message = message;
    item.type = NotificationType::Notice;
    return append(std::move(item));
}

QString NotificationController::append(NotificationItem item)
{
    // Ids are creation times in ms; two cards in the same millisecond still get distinct ids
    // so that closing one never closes the other.
    qint64 id = QDateTime::currentMSecsSinceEpoch();
    // Ids strictly rise even when the clock is set back: with m_lastId at 1000, a reading of 1000
    // or 990 gives 1001.
    if (id <= m_lastId)
        id = m_lastId + 1;
    m_lastId = id;
    item.id = QString::number(id);
    m_items.append(std::move(item));
    emit itemsChanged();
    return m_items.last().id;
}

void NotificationController::dismiss(const QString &id)
{
    const qsizetype removed = m_items.removeIf([&](const NotificationItem &item) { return item.id == id; });
    // An unknown or already dismissed id removes nothing and sends no signal.
    if (removed > 0)
        emit itemsChanged();
}

void NotificationController::dismissAll()
{
    if (m_items.isEmpty())
        return;
    m_items.clear();
    emit itemsChanged();
}

}  // namespace zavoriz

#include "moc_notification_controller.cpp"
