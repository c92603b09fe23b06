#pragma once

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "data/search/generic_search.h"
#include "tags/abstract_tag_model.h"

#include <QList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QListView;
class QStackedLayout;

namespace zavoriz {

class KitButton;
class SessionExplorerListModel;
class SessionExplorerState;
class SessionItemDelegate;
class ZavorizDenseTextField;

// The left column of the session explorer: the filter field, the import (when the page has an
// import action), refresh, expand-or-collapse-all and sort buttons, and the months with their sessions in one list view (a model and a painting
// delegate, no widget per session). A click on a month opens or closes it; a click on a session
// puts it into the workbench or takes it out; a right click or its "more" button opens its
// context menu. The filter runs 300 ms after the last keystroke and opens the first matching
// month once per query. UI thread; the state outlives it.
class SessionExplorerPageSideList final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit SessionExplorerPageSideList(SessionExplorerState &state, QWidget *parent = nullptr);
    ~SessionExplorerPageSideList() override;

    SessionExplorerListModel &model() const { return *m_model; }
    QListView *listView() const { return m_list; }
    ZavorizDenseTextField *filterField() const { return m_filter; }
    // The text shown instead of the list (empty while the list shows).
    QString messageText() const;
    // The user's date pattern for the session dates.
    void setDatePattern(const QString &pattern);
    const QString &datePattern() const { return m_datePattern; }
    // What the import button does (it shows only with an action): the manual import of files.
    void setImportAction(std::function<void()> action);
    KitButton *importButton() const { return m_import; }

    // The context menu entries of a session; `monthKey` is given for a right click in a month.
    QList<ZavorizMenuItem> sessionMenuItems(const TrainingSessionSearchResult &session,
                                            const std::optional<QString> &monthKey);
    // Opens the menu of the session row at `row`, at a point of the list's viewport.
    void openSessionMenu(int row, QPoint viewportPosition, bool fromMoreButton);

    void refreshKitStyle() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyFilter();
    void render();
    void clickRow(int row, QPoint viewportPosition);
    void openAllWithTag(const QString &tagTypeCode, const std::optional<QString> &monthKey);
    void assignTag(const TrainingSessionSearchResult &session, const AbstractTagModel &tag);
    void removeTagEntry(const QString &sessionId, const QString &tagId);
    void openDetails(const QString &sessionId);

    SessionExplorerState &m_state;
    SessionExplorerListModel *m_model = nullptr;
    SessionItemDelegate *m_delegate = nullptr;
    ZavorizDenseTextField *m_filter = nullptr;
    KitButton *m_import = nullptr;
    std::function<void()> m_importAction;
    KitButton *m_refresh = nullptr;
    KitButton *m_expandAll = nullptr;
    KitButton *m_sort = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_message = nullptr;
    QWidget *m_loading = nullptr;
    QStackedLayout *m_stack = nullptr;
    QTimer m_debounce;
    QString m_searchQuery;
    bool m_hasAutoExpanded = false;
    QString m_datePattern = QStringLiteral("yyyy-MM-dd");
    std::optional<std::vector<AbstractTagModel>> m_abstractTags;   // none until the first answer
};

} // namespace zavoriz
