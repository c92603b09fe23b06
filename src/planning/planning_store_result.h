#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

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

// What a read of a planner store fails with when its file exists but cannot be read (not JSON, a
// record that does not read, larger than any store the planner writes, no permission): never an
// empty list, which a following save could take as all there is. The message names the file.
class PlanningStoreUnreadableError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace zavoriz
