#pragma once

// Schema creation and the step-by-step upgrade, run on the writer connection while the
// database opens (data/database.h). Each upgrade step and its user_version bump commit together
// in one transaction, so an interrupted upgrade leaves the file at the last completed version.

#include "data/connection.h"

namespace zavoriz {

// Refuses, with a DatabaseError, a stored version this program cannot open: 1 to 3 or negative
// ("Unknown migration from <v>", an argument error) and anything newer than 22.
void checkStoredVersion(int storedVersion, const QString &path);

// Creates the current schema (stored version 0) or upgrades from 4..21 to 22.
void migrate(Connection &connection, int storedVersion);

// The single step from `fromVersion` to `fromVersion + 1`, in the caller's transaction.
// Returns the version reached. Throws "Unknown migration from <v>" for v outside 4..21.
int runMigrationStep(Connection &connection, int fromVersion);

// "PRAGMA foreign_keys = ON", "PRAGMA journal_mode = WAL", "PRAGMA mmap_size = 268435456".
void runOpeningStatements(Connection &connection);

} // namespace zavoriz
