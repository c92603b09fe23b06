#pragma once

#include "core/value.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace zavoriz {

class KitButton;
class ZavorizDropdownButton;

// The content of the "Add to dashboard" dialog: a "Dashboard" section with a drop-down of the
// dashboard names (the first chosen at the start) and "Cancel" / "Add". "Add" hands the widget's
// map and the chosen name to the handler without waiting for it and closes the surrounding
// dialog at once; the handler reports its own outcome. UI thread.
class AddWidgetToDashboardContent final : public QWidget {
    Q_OBJECT
public:
    using AddHandler = std::function<void(const Value &widgetMap, const QString &dashboard)>;

    AddWidgetToDashboardContent(Value widgetMap, AddHandler onAdd, QStringList dashboardNames, QWidget *parent = nullptr);

    const QString &selectedDashboard() const { return m_selectedDashboard; }
    ZavorizDropdownButton *dropdown() const { return m_dropdown; }
    KitButton *addButton() const { return m_add; }
    KitButton *cancelButton() const { return m_cancel; }

    void choose(const QString &dashboard);
    void add();
    void cancel();

private:
    void close();

    Value m_widgetMap;
    AddHandler m_onAdd;
    QString m_selectedDashboard;
    ZavorizDropdownButton *m_dropdown = nullptr;
    KitButton *m_add = nullptr;
    KitButton *m_cancel = nullptr;
};

}  // namespace zavoriz
