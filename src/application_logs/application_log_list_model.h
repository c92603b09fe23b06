#pragma once

#include "application_logs/application_log.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

namespace zavoriz {

class ApplicationLogProvider;

// The provider's filtered entries (newest first) as a list model for the logs page; it follows
// every change of the provider. UI thread.
class ApplicationLogListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { LevelRole = Qt::UserRole + 1, TagRole, MessageRole, TimeRole };

    explicit ApplicationLogListModel(ApplicationLogProvider &provider, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    const ApplicationLog &entry(int row) const { return m_entries.at(row); }

private:
    void reload();

    QPointer<ApplicationLogProvider> m_provider;
    QList<ApplicationLog> m_entries;
};

} // namespace zavoriz
