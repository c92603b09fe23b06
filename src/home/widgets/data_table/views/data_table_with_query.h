#pragma once

#include "common_components/views/zavoriz_context_menu.h"
#include "core/value.h"
#include "tags/abstract_tag_model.h"
#include "tags/tag_model.h"

#include <QFuture>
#include <QList>

#include <QWidget>

#include <functional>
#include <vector>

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
    // The question before a session is removed, naming it by its type and start
    // ("Remove the session Cycling of 12.05.2024 09:30 ...").
    static QString removeSessionQuestion(const Value &row);

private:
    void render();
    // The row menu: the table's entries, and for a training session its tag entries before
    // "Remove session", once the session's tags and the kinds of tag are read; for a dated row
    // of another domain, the menu of its day.
    QFuture<QList<ZavorizMenuItem>> rowMenuItems(const Value &row);
    QList<ZavorizMenuItem> tagMenuItems(const Value &row, const std::vector<TagModel> &tags,
                                        const std::vector<AbstractTagModel> &kinds);

    DataTableWithDataQueryController &m_controller;
    QVBoxLayout *m_layout = nullptr;
    QProgressBar *m_loading = nullptr;
    QLabel *m_noData = nullptr;
    ZavorizDataTable *m_table = nullptr;
};

} // namespace zavoriz
