/*
 * Each call passes its message and error text on to a logger fetched under the tag "Database", so
 * a DatabaseLog object holds no state and a fresh one serves as well as another.
 */
#include "data/database_log.h"

#include "utils/logging/zavoriz_logger.h"

namespace zavoriz {

namespace {

Logger logger()
{
    return getLogger(QStringLiteral("Database"));
}

} // namespace

void DatabaseLog::debug(const QString &message, const QString &error) const
{
    logger().debug(message, error);
}

void DatabaseLog::info(const QString &message, const QString &error) const
{
    logger().info(message, error);
}

void DatabaseLog::warning(const QString &message, const QString &error) const
{
    logger().warning(message, error);
}

void DatabaseLog::error(const QString &message, const QString &error) const
{
    logger().error(message, error);
}

} // namespace zavoriz
