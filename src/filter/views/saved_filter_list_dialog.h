#pragma once

#include "filter/saved_zavoriz_filter.h"

#include <QFuture>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace zavoriz {

class AbstractZavorizFilterRepository;

// One dense row per saved filter, 6 apart: its name (a tap selects it) and a small delete
// button. UI thread.
class SavedFilterList final : public QWidget {
    Q_OBJECT
public:
    using Callback = std::function<void(const SavedZavorizFilter &)>;

    SavedFilterList(QList<SavedZavorizFilter> filters, Callback onSelected, Callback onDeleted, QWidget *parent = nullptr);

    const QList<SavedZavorizFilter> &filters() const { return m_filters; }
    void setFilters(QList<SavedZavorizFilter> filters);

private:
    void render();

    QList<SavedZavorizFilter> m_filters;
    Callback m_onSelected;
    Callback m_onDeleted;
    QVBoxLayout *m_rows = nullptr;
};

// The body of the saved-filter dialog: the title "Saved Filters", a divider and the list,
// loaded from the store when it is made (empty until then). A tap closes the dialog with that
// filter; delete removes it from the store without asking and reloads. UI thread.
class SavedFilterListView final : public QWidget {
    Q_OBJECT
public:
    SavedFilterListView(AbstractZavorizFilterRepository *repository, QWidget *parent = nullptr);

    SavedFilterList *list() const { return m_list; }
    const std::optional<SavedZavorizFilter> &chosen() const { return m_chosen; }

    void loadFilters();

signals:
    void filtersLoaded();
    void filterChosen();

private:
    void choose(const SavedZavorizFilter &filter);
    void remove(const SavedZavorizFilter &filter);

    AbstractZavorizFilterRepository *m_repository;
    SavedFilterList *m_list = nullptr;
    std::optional<SavedZavorizFilter> m_chosen;
};

// A kit dialog of 600 by 600 with the saved filters; completes with the one the user picks, or
// nothing when dismissed. The store is the registry's when none is given. UI thread.
class SavedFilterListDialog final {
public:
    static QFuture<std::optional<SavedZavorizFilter>> show(QWidget *context, AbstractZavorizFilterRepository *repository = nullptr);
};

}  // namespace zavoriz
