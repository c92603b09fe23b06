/*
 * Gives exceptions their text by handing them to describeError.
 */
#include "integrations/provider_sync.h"

#include "utils/logging/error_report.h"

namespace zavoriz {

QString syncErrorText(std::exception_ptr error)
{
    return describeError(error);
}

}  // namespace zavoriz
