/*
 * Passes each message as it stands to the logger from LogManager::logger(), at the level its
 * function is named after.
 */
#include "training/training_log.h"

#include "utils/logging/zavoriz_logger.h"

namespace zavoriz::training_log {

void debug(const QString &message)
{
    LogManager::logger().debug(message);
}

void info(const QString &message)
{
    LogManager::logger().info(message);
}

void warning(const QString &message)
{
    LogManager::logger().warning(message);
}

void error(const QString &message)
{
    LogManager::logger().error(message);
}

} // namespace zavoriz::training_log
