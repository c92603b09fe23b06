#pragma once

#include "http_logs/http_request_log.h"

#include <QAbstractListModel>
#include <QList>

namespace zavoriz {

// The entries one page shows (already filtered, newest first) as a list model. UI thread.
class HttpLogListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { EntryRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    const HttpRequestLog &entry(int row) const { return m_entries.at(row); }

    void setEntries(QList<HttpRequestLog> entries);

private:
    QList<HttpRequestLog> m_entries;
};

}  // namespace zavoriz

Q_DECLARE_METATYPE(zavoriz::HttpRequestLog)
