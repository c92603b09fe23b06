#pragma once

#include "common_components/theme/views/application_theme.h"
#include "licenses/license_registry.h"

#include <QFuture>
#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace zavoriz {

class FileDialogs;

// The licence notices as expandable rows (package names as the title, the notice's text when
// unfolded); a progress indicator until they are collected. UI thread.
class LicenseRegistryWidget final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit LicenseRegistryWidget(QWidget *parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    const QList<LicenseEntry> &entries() const { return m_entries; }
    QList<QWidget *> rows() const { return m_rows; }
    void refreshKitStyle() override;

signals:
    void loaded();

private:
    void render();

    QVBoxLayout *m_layout = nullptr;
    QList<LicenseEntry> m_entries;
    QList<QWidget *> m_rows;
    bool m_loaded = false;
};

// What became of an export.
enum class LicenseExportOutcome { Cancelled, Written, Failed };

// The page of the open-source licence notices: an introduction and the notices; on a desktop
// window with a title bar "Licenses" whose button exports them to licenses.txt in a chosen
// folder, below the desktop top bar. UI thread.
class LicensesPage final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit LicensesPage(QWidget *parent = nullptr);

    LicenseRegistryWidget *registryWidget() const { return m_registry; }
    QWidget *exportButton() const { return m_export; }
    void refreshKitStyle() override;

    // Asks for a folder (the registered FileDialogs) and writes licenses.txt there; a failed
    // write is logged and shown as an error toast.
    QFuture<LicenseExportOutcome> exportLicensesToFile();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();

    LicenseRegistryWidget *m_registry = nullptr;
    QWidget *m_export = nullptr;
    QWidget *m_root = nullptr;
    bool m_mobile = false;
};

} // namespace zavoriz
