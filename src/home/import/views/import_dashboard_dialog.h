#pragma once

#include "home/dashboard/dashboard_repository.h"

#include <QFuture>
#include <QWidget>

#include <functional>

namespace zavoriz {

class JsonImportPane;
class PremadeDashboardPicker;
class ZavorizTabs;

// Brings whole dashboards in: "Import JSON" reads dashboard exchange JSON pasted or picked
// (parseDashboardJson; "Invalid JSON format: <reason>" on failure, "No file received" for a
// cancelled file dialog), "Pre-made" picks one of the ready-made dashboards ("Please select a
// dashboard" without a choice). A successful import hands the dashboards to the import
// callback and closes the dialog. UI thread.
class ImportDashboardDialog final : public QWidget {
    Q_OBJECT
public:
    using ImportCallback = std::function<void(const DashboardList &dashboards)>;

    explicit ImportDashboardDialog(ImportCallback onImport, QWidget *parent = nullptr);

    // A kit dialog (a bottom sheet on a mobile-size window) at most 600 high that closes on a
    // tap outside; the callback runs when it closes with dashboards, also an empty list.
    static QFuture<void> show(QWidget *context, ImportCallback onImport);

    ZavorizTabs *tabs() const { return m_tabs; }
    JsonImportPane *jsonPane() const { return m_json; }
    PremadeDashboardPicker *premade() const { return m_premade; }

    void importPremadeDashboard();

private:
    QString tryImportJson(const QByteArray &text);
    void finish(const DashboardList &dashboards);

    ImportCallback m_onImport;
    ZavorizTabs *m_tabs = nullptr;
    JsonImportPane *m_json = nullptr;
    PremadeDashboardPicker *m_premade = nullptr;
};

} // namespace zavoriz
