#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace zavoriz {

class DataTableWithDataQueryController;
class ZavorizDataTable;

// The training or sleep list of the dashboard: a loading bar while the controller fetches,
// "No data available" without rows ("Add a column to show sessions", or sleeps, while it has no
// column to query: a new list starts so), else the table of its rows. UI thread; the controller
// outlives it.
class DataTableWithQuery final : public QWidget {
    Q_OBJECT
public:
    DataTableWithQuery(DataTableWithDataQueryController &controller, QWidget *parent = nullptr);

    ZavorizDataTable *table() const { return m_table; }
    bool showsNoData() const;
    QString noDataText() const;
    bool showsLoading() const;
    // A sleep row's details: the sleep of that id in a window titled "Sleep <date>", or the
    // error notification "Could not open sleep details" when it cannot be loaded.
    void openSleep(const QString &sleepId);

private:
    void render();

    DataTableWithDataQueryController &m_controller;
    QVBoxLayout *m_layout = nullptr;
    QProgressBar *m_loading = nullptr;
    QLabel *m_noData = nullptr;
    ZavorizDataTable *m_table = nullptr;
};

} // namespace zavoriz
