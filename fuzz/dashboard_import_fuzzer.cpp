// Arbitrary text as an imported dashboard or widget file, and as the saved filters and saved
// views files: each is read as the app reads it, and what is read is written back.

#include "core/value.h"
#include "filter/saved_zavoriz_filter.h"
#include "fuzz_log.h"
#include "home/import/dashboard_json_parser.h"
#include "metrics/saved_view.h"
#include "utils/time_utils.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <exception>

using namespace zavoriz;

// A dashboard of a few widgets, or a few saved filters or views, fits in this (scripts/fuzz passes
// it as -max_len).
constexpr std::size_t maxInputBytes = 4096;

// As the app does at start: each local time conversion then no longer reads the zone file.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    pinLocalTimeZone();
    dropLogEvents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > maxInputBytes)
        return 0;
    const QByteArray text(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0: {
        const ImportResult<DashboardList> dashboards = parseDashboardJson(text);
        (void)dashboards.ok();
        break;
    }
    case 1: {
        const ImportResult<ZavorizWidget> widget = parseWidgetJson(text);
        if (widget.ok())
            (void)widget.value.toMap();
        break;
    }
    case 2:
    case 3: {
        const std::optional<Value> json = Value::parseJson(text);
        if (!json || !json->isList())
            break;
        for (const Value &item : json->asList()) {
            try {
                if (data[0] % 4 == 2)
                    (void)SavedZavorizFilter::fromMap(item).toMap();
                else
                    (void)SavedView::fromMap(item).toMap();
            } catch (const std::exception &) {
                // A record that cannot be read is refused with the error its reader documents.
            }
        }
        break;
    }
    }
    return 0;
}
