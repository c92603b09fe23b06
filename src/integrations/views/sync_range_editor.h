#pragma once

#include "providers/sync_function.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

namespace zavoriz {

// The range of a synchronisation or an import: a start and an end date, each picked in the kit's
// date picker (keeping its time of day) or cleared. Every change reports the picked start and
// end (none when cleared); the owner applies the rule for missing ends and shows the result
// again. UI thread.
class SyncRangeEditor final : public QWidget {
    Q_OBJECT
public:
    using Changed = std::function<void(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)>;

    SyncRangeEditor(const SyncDateRange &range, Changed onChanged, QWidget *parent = nullptr);

    const SyncDateRange &range() const { return m_range; }
    // What the user did (tests drive the editor through these too).
    void pickStart(const QDate &date);
    void pickEnd(const QDate &date);
    void clearStart();
    void clearEnd();

private:
    QWidget *row(const QString &label, bool start);
    void choose(bool start);

    SyncDateRange m_range;
    Changed m_onChanged;
};

}  // namespace zavoriz
