#include "commands/tool_commands.h"

#include "data/database.h"
#include "data/database_opening_gate.h"
#include "data/icloud_backup_service.h"
#include "platform/icloud_documents.h"
#include "settings/settings_repository.h"

#include <cstdio>

namespace zavoriz::tool {

// iCloud backups of the app's database, in the iCloud folder of ZAVORIZ_ICLOUD_DIR:
//   backup             {"backedUp":true,"file":"<copy>"} (exit 1 when no backup was made)
//   list               one sidecar per line, newest first
//   restore-if-newer   {"restored":true|false}; runs before the database opens, as at start-up
int iCloud(const QStringList &arguments)
{
    const QString action = arguments.value(0);
    if (arguments.size() != 1 ||
        (action != QLatin1String("backup") && action != QLatin1String("list") && action != QLatin1String("restore-if-newer"))) {
        std::fprintf(stderr, "usage: icloud backup|list|restore-if-newer\n");
        return 2;
    }
    DatabaseOpeningGate gate;
    ZavorizDatabase database{ZavorizDatabase::DirectoryProvider([&gate] {
        gate.pass();
        return getZavorizAppDirectory();
    })};
    ICloudBackupService::Options options;
    options.iCloud = &defaultICloudDocuments();
    options.appDirectory = [] { return getZavorizAppDirectory(); };
    options.database = &database;
    options.gate = &gate;
    ICloudBackupService service(std::move(options));

    if (action == QLatin1String("list")) {
        for (const ICloudBackupMetadata &backup : service.listBackups().result())
            std::printf("%s\n", backup.toJsonString().constData());
        return 0;
    }
    if (action == QLatin1String("restore-if-newer")) {
        const bool restored = service.restoreFromiCloudIfNewer().result();
        std::printf("{\"restored\":%s}\n", restored ? "true" : "false");
        return 0;
    }
    // The app backs up its open database: open it first.
    try {
        database.open().waitForFinished();
    } catch (const DatabaseError &e) {
        std::printf("{\"backedUp\":false}\n");
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    if (!service.backupDatabaseToiCloud().result()) {
        std::printf("{\"backedUp\":false}\n");
        return 1;
    }
    const std::optional<ICloudBackupMetadata> latest = service.getLatestBackupMetadata().result();
    const QString file = latest ? backupFileName(latest->timestamp) : QString();
    printJsonLine(Value::map({{"backedUp", true}, {"file", file}}));
    return 0;
}

} // namespace zavoriz::tool
