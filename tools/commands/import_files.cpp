#include "commands/tool_commands.h"

#include "data/database.h"
#include "settings/settings_repository.h"
#include "training/import/import_training_files.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace zavoriz::tool {

// Imports the given FIT and TCX files into the application directory's database as the manual
// import does (without its dialog). One JSON line per file: {"file", "sessionId", "result"} with
// the result "saved" or "replaced" when stored, and "already stored" (with "skipped", the
// reason) when a stored version was kept; {"file", "skipped"} when the file holds no session;
// {"file", "error"} when it failed; "recovered" says what was kept of a damaged file. Exit status
// 1 when any file failed.
int importFiles(const QStringList &arguments)
{
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "import needs at least one file\n");
        return 2;
    }
    ZavorizDatabase database{ZavorizDatabase::DirectoryProvider([] { return getZavorizAppDirectory(); })};
    bool anyFailed = false;
    for (const FileImportOutcome &outcome : importTrainingFilesNow(database, arguments)) {
        nlohmann::ordered_json line;
        line["file"] = outcome.path.toStdString();
        if (outcome.session) {
            line["sessionId"] = outcome.session->id.toStdString();
            line["result"] = outcome.resultText().toStdString();
        }
        if (!outcome.recovered.isEmpty())
            line["recovered"] = outcome.recovered.toStdString();
        if (outcome.failed())
            line["error"] = outcome.error.toStdString();
        else if (!outcome.stored())
            line["skipped"] = outcome.skipReason.toStdString();
        anyFailed = anyFailed || outcome.failed();
        std::printf("%s\n", line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    }
    return anyFailed ? 1 : 0;
}

} // namespace zavoriz::tool
