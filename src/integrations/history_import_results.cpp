#include "integrations/history_import_results.h"

namespace zavoriz {

QString memberName(HistoryImportFileResult::Result result)
{
    using Result = HistoryImportFileResult::Result;
    switch (result) {
    case Result::Saved:
        return QStringLiteral("saved");
    case Result::Skipped:
        return QStringLiteral("skipped");
    case Result::Failed:
        return QStringLiteral("failed");
    case Result::Rejected:
        break;
    }
    return QStringLiteral("rejected");
}

} // namespace zavoriz
