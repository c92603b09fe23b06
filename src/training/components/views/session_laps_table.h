#pragma once

#include "common_components/theme/views/application_theme.h"
#include "training/components/lap_table_columns.h"

#include <QStringList>
#include <QWidget>

class QTableWidget;
class QVBoxLayout;

namespace zavoriz {

class TrainingSessionDetailsController;

// The "LAPS" table of a session's page: one row per lap, one column per chosen lap figure, and
// above it a select to add columns and a chip per removable column. The choice lives only in
// the view: it returns to the defaults when the theme changes or the window crosses the
// mobile-size width. Units follow the controller's athlete settings. UI thread.
class SessionLapsTable final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit SessionLapsTable(TrainingSessionDetailsController &controller, QWidget *parent = nullptr);

    const QStringList &visibleColumnIds() const { return m_visibleColumnIds; }
    QStringList addableColumnIds() const;
    QTableWidget *table() const { return m_table; }

    void addColumn(const QString &id);
    void removeColumn(const QString &id);
    void refreshKitStyle() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void initializeVisibleColumns();
    void rebuild();

    TrainingSessionDetailsController &m_controller;
    std::vector<LapTableColumn> m_columns;
    QStringList m_visibleColumnIds;
    bool m_mobile = false;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_controls = nullptr;
    QTableWidget *m_table = nullptr;
};

} // namespace zavoriz
