/*
 * Turns each call into one toastRequested signal; nothing is queued, so without a connected
 * listener the toast is lost.
 */
#include "common_components/toast_service.h"

namespace zavoriz {

ToastService::ToastService(QObject *parent) : QObject(parent) {}

void ToastService::show(const QString &title, const QString &message, SnackbarType type, int durationMs)
{
    emit toastRequested(Toast{title, message, type, durationMs});
}

}  // namespace zavoriz

#include "moc_toast_service.cpp"
