#pragma once

#include "filter/saved_zavoriz_filter.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace zavoriz {

// Where the saved filters are kept. Futures complete on a worker thread; continue with
// thenIn(future, context, ...).
class AbstractZavorizFilterRepository {
public:
    virtual ~AbstractZavorizFilterRepository() = default;

    // The saved filters in file order; empty when the file is missing, empty or unreadable.
    virtual QFuture<QList<SavedZavorizFilter>> getFilters() = 0;
    // Appends a saved filter with a new id; fails (std::runtime_error) when it cannot be stored.
    virtual QFuture<void> saveFilter(const QString &name, const ZavorizFilters &filters) = 0;
    // Removes every saved filter with the id; nothing when there is no file.
    virtual QFuture<void> deleteFilter(const QString &id) = 0;
};

// "saved_filters.json" directly in the settings directory, found anew at every call. Saves and
// deletes run one after another and replace the file atomically. A file that holds text but does
// not read as saved filters is never overwritten: getFilters gives an empty list, and saveFilter
// and deleteFilter fail until it is repaired.
class FileZavorizFilterRepository final : public AbstractZavorizFilterRepository {
public:
    using DirectoryProvider = std::function<QFuture<QString>()>;

    explicit FileZavorizFilterRepository(DirectoryProvider settingsDirectory);
    ~FileZavorizFilterRepository() override;

    QFuture<QList<SavedZavorizFilter>> getFilters() override;
    QFuture<void> saveFilter(const QString &name, const ZavorizFilters &filters) override;
    QFuture<void> deleteFilter(const QString &id) override;

    static QString fileName() { return QStringLiteral("saved_filters.json"); }

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace zavoriz
