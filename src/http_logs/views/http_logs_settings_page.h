#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QWidget>

class QLabel;
class QListView;
class QStackedWidget;

namespace zavoriz {

class HttpLogListModel;
class HttpLogsController;
class KitButton;
class RequestLogProvider;
class ZavorizDenseTextField;
class ZavorizDropdownButton;

// The HTTP request log page: counts and the average response time of the whole log, filters by
// address, status and method (kept in the controller), one tile per matching request, newest
// first, and "Clear All". Changes of the log are drawn at most once per frame. UI thread.
class HttpLogsSettingsPage final : public QWidget, public KitControl {
    Q_OBJECT
public:
    HttpLogsSettingsPage(RequestLogProvider &log, HttpLogsController &controller, QWidget *parent = nullptr);
    // The log and controller of the service registry (a page saying so when there is no log).
    static QWidget *create();

    QListView *listView() const { return m_list; }
    HttpLogListModel *model() const { return m_model; }
    ZavorizDenseTextField *addressField() const { return m_addressField; }
    ZavorizDropdownButton *statusDropdown() const { return m_statusDropdown; }
    ZavorizDropdownButton *methodDropdown() const { return m_methodDropdown; }
    KitButton *clearButton() const { return m_clear; }
    // The text in place of the list, or empty while tiles show.
    QString emptyText() const;
    // "Total 3 · Success 1 · Errors 1 · Avg Time 120ms" (for tests).
    QString statisticsText() const;
    bool hasPendingRender() const { return m_renderPending; }

    // Draws the pending change now instead of at the next frame.
    void renderNow();
    void refreshKitStyle() override;

private:
    void scheduleRender();

    RequestLogProvider &m_log;
    HttpLogsController &m_controller;
    HttpLogListModel *m_model = nullptr;
    bool m_renderPending = false;
    QLabel *m_title = nullptr;
    KitButton *m_clear = nullptr;
    QWidget *m_statistics = nullptr;
    ZavorizDenseTextField *m_addressField = nullptr;
    ZavorizDropdownButton *m_statusDropdown = nullptr;
    ZavorizDropdownButton *m_methodDropdown = nullptr;
    QStackedWidget *m_body = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_emptyBox = nullptr;
    QLabel *m_emptyIcon = nullptr;
    QLabel *m_empty = nullptr;
};

// The badge colour of a request method: GET blue, POST green, PUT orange, DELETE red, PATCH
// purple, any other grey.
QColor httpMethodColor(const QString &method);

}  // namespace zavoriz
