#pragma once

#include "core/zavoriz_filter.h"

#include <QFuture>
#include <QWidget>

class QLabel;

namespace zavoriz {

class AbstractZavorizFilterRepository;
class FlowLayout;
class KitButton;
class ZavorizTextField;

// The body of the save dialog: a name field, the filters about to be saved as chips and the
// Cancel and Save buttons. Save stores copies of the filters (new ids) under the trimmed name,
// closes the dialog and shows "Filter saved"; an empty name or a failed save shows its error
// under the field and keeps the dialog open. A chip's remove leaves that filter out. UI thread.
class ZavorizFilterSaveView final : public QWidget {
    Q_OBJECT
public:
    ZavorizFilterSaveView(ZavorizFilters filters, AbstractZavorizFilterRepository *repository, QWidget *parent = nullptr);

    const ZavorizFilters &filters() const { return m_filters; }
    ZavorizTextField *nameField() const { return m_name; }
    QString errorMessage() const;
    KitButton *saveButton() const { return m_save; }
    KitButton *cancelButton() const { return m_cancel; }

    void onSave();

signals:
    // The save was written and the dialog closed.
    void saved();

private:
    void renderChips();
    void setError(const QString &error);
    void close();

    ZavorizFilters m_filters;
    AbstractZavorizFilterRepository *m_repository;
    ZavorizTextField *m_name = nullptr;
    QWidget *m_chips = nullptr;
    KitButton *m_save = nullptr;
    KitButton *m_cancel = nullptr;
    bool m_saving = false;
};

// A kit dialog 600 wide holding a save view for the filters. The store is the registry's when
// none is given. Completes when the dialog closes. UI thread.
class ZavorizFilterSaveDialog final {
public:
    static QFuture<void> show(QWidget *context, const ZavorizFilters &filters,
                              AbstractZavorizFilterRepository *repository = nullptr);
};

}  // namespace zavoriz
