#pragma once

#include <stdexcept>

namespace zavoriz {

// A provider's fetch failed or was refused (it was logged where it happened); what() is the
// message for the user. The run that called the sync reports that step as failed with it and
// does not count the range as synced, so the next synchronisation fetches it again.
class FetchFailedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace zavoriz
