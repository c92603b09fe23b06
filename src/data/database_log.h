#pragma once

#include <QString>

namespace zavoriz {

// The log of the database layer (tag "Database"). Any thread may write; never fails.
class DatabaseLog {
public:
    void debug(const QString &message, const QString &error = {}) const;
    void info(const QString &message, const QString &error = {}) const;
    void warning(const QString &message, const QString &error = {}) const;
    void error(const QString &message, const QString &error = {}) const;
};

inline DatabaseLog databaseLog()
{
    return {};
}

} // namespace zavoriz
