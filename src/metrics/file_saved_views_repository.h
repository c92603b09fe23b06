#pragma once

#include "metrics/abstract_saved_views_repository.h"

#include <functional>
#include <memory>

namespace zavoriz {

// The saved views in "saved_views.json" (a compact JSON array) in the settings directory, which
// is asked anew whenever the path is needed. The file is read once; after that the cached list
// is the truth and every change writes the whole list atomically. Operations run one after
// another, in the order asked, on a worker thread of their own.
//
// A missing file is created as "[]" at the first load. A file that cannot be read, decoded or
// converted (one malformed element is enough) is never overwritten: the views are empty, the
// error is logged and returned, and every change is refused with it. While it is so, each
// operation reads the file again, so repairing it or moving it aside takes effect at once.
// A failed write leaves the cache as the file is. Any thread may call it.
class FileSavedViewsRepository final : public AbstractSavedViewsRepository {
public:
    using DirectoryProvider = std::function<QFuture<QString>()>;

    static constexpr const char *fileName = "saved_views.json";

    explicit FileSavedViewsRepository(DirectoryProvider settingsDirectory);
    ~FileSavedViewsRepository() override;

    QFuture<SavedViewsResult> loadSavedViews() override;
    QFuture<SavedViewsResult> saveSavedView(const SavedView &view) override;
    QFuture<SavedViewsResult> updateSavedView(const SavedView &view) override;
    QFuture<SavedViewsResult> deleteSavedView(const QString &name) override;

    // The views stored in a settings directory, read once without writing anything (the tool).
    static SavedViewsResult readSavedViewsIn(const QString &settingsDirectory);

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

}  // namespace zavoriz
