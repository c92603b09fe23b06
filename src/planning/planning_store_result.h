#pragma once

#include <QString>

#include <optional>

namespace zavoriz {

// The outcome of a change to one of the planner's stores: the record as stored (with the id and
// dates the store gave it), or what failed, naming the file. The futures of the stores never
// fail; failures are in this value.
template <typename Record>
struct PlanningStoreResult {
    QString error;
    std::optional<Record> record;   // saved or updated record; none for a deletion

    bool ok() const { return error.isEmpty(); }
};

}  // namespace zavoriz
