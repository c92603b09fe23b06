#pragma once

#include <QString>
#include <QWidget>

class QStackedLayout;

namespace zavoriz {

class GraphView;
class GraphWithDataQueryController;

// A dashboard graph widget: a loading indicator, the error message, the graph, or the no-data
// notice, after its controller's state. UI thread; the controller outlives the view.
class GraphWithDataQuery final : public QWidget {
    Q_OBJECT
public:
    GraphWithDataQuery(GraphWithDataQueryController &controller, QWidget *parent = nullptr);

    // The user's date pattern for axis and trackball labels.
    void setUserDateFormat(const QString &pattern);
    GraphView *graph() const { return m_graph; }
    int shownPage() const;   // 0 loading, 1 error, 2 graph, 3 no data

private:
    void render();

    GraphWithDataQueryController &m_controller;
    QString m_userDateFormat;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_error = nullptr;
    GraphView *m_graph = nullptr;
};

}  // namespace zavoriz
