/*
 * Checks that a failed check writes one error line to the log and then runs the given action, here
 * an early return from the helper.
 */
#include "utils/check.h"

#include "utils/logging/zavoriz_logger.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace zavoriz {
namespace {

std::optional<int> itemAt(const std::vector<int> &items, size_t index)
{
    ZAVORIZ_CHECK(index < items.size(), return std::nullopt);
    return items[index];
}

TEST(ZavorizCheck, LogsFileAndLineThenRunsTheAction)
{
    QTemporaryDir dir;
    ASSERT_TRUE(LogManager::initialize(dir.path()));
    // This index is in range and must log nothing, so the single line counted at the end belongs
    // to the failing call below.
    EXPECT_EQ(itemAt({1, 2}, 1), 2);
    EXPECT_EQ(itemAt({1, 2}, 5), std::nullopt);
    QFile file(LogManager::logFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    LogManager::shutdown();
    EXPECT_TRUE(text.contains(QStringLiteral("ERROR check Check failed: index < items.size() at ")));
    EXPECT_TRUE(text.contains(QStringLiteral("check_test.cpp:")));
    EXPECT_EQ(text.count(QLatin1Char('\n')), 1);
}

}  // namespace
}  // namespace zavoriz
