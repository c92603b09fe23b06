#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QListView;
class QStackedWidget;
class QLabel;

namespace zavoriz {

class ApplicationLogListModel;
class ApplicationLogProvider;
class KitButton;
class ZavorizDenseTextField;
class ZavorizDropdownButton;

// The application-logs page: a day's entries newest first with their level, tag, message and
// time, counts per level, filters by level and text, reload, and the logs folder in the file
// manager. Renders the provider (the root view's); reloads the day once it is first shown.
// UI thread.
class ApplicationLogsPage final : public QWidget, public KitControl {
    Q_OBJECT
public:
    // Opens a folder in the file manager; false on failure. Replaceable for tests.
    using FolderOpener = std::function<bool(const QString &path)>;

    explicit ApplicationLogsPage(ApplicationLogProvider &provider, QWidget *parent = nullptr);
    // The provider registered by the root view (a page saying so when there is none).
    static QWidget *create();

    void setFolderOpener(FolderOpener opener) { m_opener = std::move(opener); }
    QListView *listView() const { return m_list; }
    ZavorizDenseTextField *messageField() const { return m_messageField; }
    ZavorizDropdownButton *levelDropdown() const { return m_levelDropdown; }
    // The text shown in place of the list ("No logs found for this date", an error), or empty.
    QString emptyText() const;
    QString statisticsText() const;   // "Total 3 · Errors 1 · ..." (for tests)

    void openLogsFolder();
    void openDatePicker();
    void refreshKitStyle() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    ApplicationLogProvider &m_provider;
    ApplicationLogListModel *m_model = nullptr;
    FolderOpener m_opener;
    QLabel *m_title = nullptr;
    KitButton *m_dateButton = nullptr;
    QWidget *m_statistics = nullptr;
    ZavorizDenseTextField *m_messageField = nullptr;
    ZavorizDropdownButton *m_levelDropdown = nullptr;
    QStackedWidget *m_body = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_emptyBox = nullptr;
    QLabel *m_emptyIcon = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_loading = nullptr;
};

} // namespace zavoriz
