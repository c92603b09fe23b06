#pragma once

#include "common_components/snackbar_type.h"

#include <QColor>
#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>

class QTimer;

namespace zavoriz {

class ToastService;

// The toaster of a window: shows one toast at a time at the bottom centre; a new toast replaces
// the shown one at once, and a toast hides itself 5 seconds after it appeared. Created on first
// use over the context's window. UI thread.
class ZavorizToaster final : public QWidget {
    Q_OBJECT
public:
    static ZavorizToaster *of(QWidget *context);

    // action: an optional widget shown at the toast's end (the toaster takes it).
    void showToast(const QString &title, const QString &description, const QColor &border, QWidget *action = nullptr,
                   int durationMs = 5000);

    bool isShowingToast() const;
    QString title() const { return m_title; }
    QString description() const { return m_description; }
    QColor borderColor() const { return m_border; }
    int remainingMs() const;   // until the shown toast hides; -1 when none is shown
    QWidget *actionWidget() const { return m_action; }   // the shown toast's action, or nullptr

signals:
    // Each toast as it is shown (a later one may replace it at once).
    void toastShown(const QString &title, const QString &description);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ZavorizToaster(QWidget *window);
    void place();

    QWidget *m_window;
    QTimer *m_timer;
    QString m_title;
    QString m_description;
    QColor m_border;
    QPointer<QWidget> m_action;
};

// The border colour of a snackbar type in the current theme: error, green or primary.
QColor snackbarColor(SnackbarType type);

// Each completes once the toast is shown.
QFuture<void> showZavorizSnackbar(QWidget *context, const QString &title, const QString &description, SnackbarType type,
                                  QWidget *action = nullptr);
QFuture<void> showZavorizSuccessSnackbar(QWidget *context, const QString &title, const QString &description);
QFuture<void> showZavorizErrorSnackbar(QWidget *context, const QString &title, const QString &description);

// Shows every toast the service announces in the toaster of `window`, while the window lives.
void showToastsOf(ToastService &toasts, QWidget *window);

}  // namespace zavoriz
