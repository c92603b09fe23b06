#pragma once

#include <stdexcept>

namespace zavoriz {

// Some documents of a provider's answer could not be saved (each was logged); the others were.
// The run that called the sync reports that step as failed and does not count the range as
// synced, so the next synchronisation fetches it again.
class DocumentsNotSavedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace zavoriz
