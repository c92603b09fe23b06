// Arbitrary text as an imported dashboard or widget file, and as the saved filters and saved
// views files: each is read as the app reads it, and what is read is written back.

#include "core/value.h"
#include "filter/saved_zavoriz_filter.h"
#include "home/import/dashboard_json_parser.h"
#include "metrics/saved_view.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <exception>

using namespace zavoriz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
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
