#pragma once

#include "data/connection.h"

#include <QString>

namespace zavoriz::killtrial {

// "ok" when the open database passes SQLite's integrity and foreign key checks, else what failed.
inline QString checkDatabase(Connection &c)
{
    const QString integrity = c.queryValue(QStringLiteral("PRAGMA integrity_check")).toQString();
    if (integrity != QLatin1String("ok"))
        return integrity;
    if (c.query(QStringLiteral("PRAGMA foreign_key_check")).size() != 0)
        return QStringLiteral("foreign keys");
    return QStringLiteral("ok");
}

// The same for the database file at `path`.
inline QString checkDatabase(const QString &path)
{
    Connection c;
    c.open(path);
    return checkDatabase(c);
}

}  // namespace zavoriz::killtrial
