/*
 * Finds the date pattern in force by asking the registered source on each call, keeping no copy.
 */
#include "common_components/date_format_source.h"

#include "common_components/date_format_helper.h"
#include "core/service_registry.h"

namespace zavoriz {

QString registeredDateFormat()
{
    if (const DateFormatSource *source = ServiceRegistry::instance().find<DateFormatSource>())
        if (QString pattern = source->dateFormat(); !pattern.isEmpty())
            return pattern;
    // Reached without a source and also when its pattern is empty.
    return DateFormatHelper::getDefaultDateFormatter().pattern;
}

} // namespace zavoriz

#include "moc_date_format_source.cpp"
