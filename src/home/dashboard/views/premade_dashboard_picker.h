#pragma once

#include "home/dashboard/dashboard_repository.h"

#include <QString>
#include <QWidget>

#include <optional>

class QButtonGroup;
class QLabel;
class QVBoxLayout;

namespace zavoriz {

class ZavorizDropdownButton;

// The "Pre-made" half of the new-dashboard and import dialogs: "Select a pre-made dashboard",
// the training and recovery integration drop-downs ("polar" and "oura" at first), the error
// line, and one row per pre-made dashboard (radio, name, "<n> widgets") in a list of the given
// height. The rows are built anew for the chosen integrations; the selected index survives a
// change of integration. UI thread.
class PremadeDashboardPicker final : public QWidget {
    Q_OBJECT
public:
    PremadeDashboardPicker(int listHeight, bool stacked, QWidget *parent = nullptr);

    const QString &trainingIntegration() const { return m_training; }
    const QString &recoveryIntegration() const { return m_recovery; }
    std::optional<int> selectedIndex() const { return m_selected; }
    // The selected dashboard, built anew for the chosen integrations.
    std::optional<NamedDashboard> selectedDashboard() const;
    QString error() const;
    // Row texts, "<name>\n<n> widgets", in list order.
    QStringList rowTexts() const;

    void setTrainingIntegration(const QString &name);
    void setRecoveryIntegration(const QString &name);
    void select(int index);
    void setError(const QString &error);

signals:
    void selectionChanged();

private:
    void renderRows();

    QString m_training = QStringLiteral("polar");
    QString m_recovery = QStringLiteral("oura");
    std::optional<int> m_selected;
    QLabel *m_error = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QButtonGroup *m_group = nullptr;
};

} // namespace zavoriz
