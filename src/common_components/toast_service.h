#pragma once

#include "common_components/snackbar_type.h"

#include <QObject>
#include <QString>

namespace zavoriz {

// One toast as code without a view of its own asks for it.
struct Toast {
    QString title;
    QString message;
    SnackbarType type = SnackbarType::Info;
    int durationMs = 5000;

    bool operator==(const Toast &) const = default;
};

// Toasts over the whole app for code that has no view: synchronisations, importers, services.
// It only announces them; the main window's toaster shows each (showToastsOf in
// common_components/views/zavoriz_snackbar.h), and tools and tests listen to the signal.
// UI thread only; one instance lives in the service registry for the whole process.
class ToastService final : public QObject {
    Q_OBJECT
public:
    explicit ToastService(QObject *parent = nullptr);

    void show(const QString &title, const QString &message, SnackbarType type, int durationMs = 5000);
    void showError(const QString &title, const QString &message) { show(title, message, SnackbarType::Error); }

signals:
    void toastRequested(const zavoriz::Toast &toast);
};

}  // namespace zavoriz
