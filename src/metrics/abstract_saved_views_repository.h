#pragma once

#include "metrics/saved_view.h"

#include <QFuture>
#include <QList>
#include <QString>

namespace zavoriz {

// The answer of every saved-views operation: the stored views after it, and what failed (empty
// when it worked). A refused or failed change leaves the views as they were.
struct SavedViewsResult {
    QList<SavedView> views;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// Where the metrics explorer keeps its named views. Futures never fail and complete on a worker
// thread; continue with whenDone() or thenIn(future, context, ...). Registered in the service registry.
class AbstractSavedViewsRepository {
public:
    virtual ~AbstractSavedViewsRepository() = default;

    // The views in stored order.
    virtual QFuture<SavedViewsResult> loadSavedViews() = 0;
    // Stores the view under its name: an older view of that name is removed, the new one goes
    // to the end.
    virtual QFuture<SavedViewsResult> saveSavedView(const SavedView &view) = 0;
    // Replaces the first view of the name in its place, with updatedAt now; saves it when no
    // view has the name.
    virtual QFuture<SavedViewsResult> updateSavedView(const SavedView &view) = 0;
    // Removes every view of the name (the file is written also when none had it).
    virtual QFuture<SavedViewsResult> deleteSavedView(const QString &name) = 0;
};

}  // namespace zavoriz
