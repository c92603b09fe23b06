/*
 * Checks how environment variables set the configuration's addresses and keys, and what is used
 * when a variable is empty. The variables are set first and the configuration is read while the
 * objects that set them are alive, so both have to stay in one scope.
 */
#include "platform/zavoriz_config.h"

#include <gtest/gtest.h>

namespace zavoriz {
namespace {

// Sets a variable for the life of the object, then puts the earlier state back, so that one test's
// values don't reach the next.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)),
                                                           m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // The pointer is kept, not a copy, so the name has to outlive the object, as a string literal
    // does.
    const char *m_name;
    // Needed beside the old value because qgetenv() gives an empty array both for an unset and for
    // an empty variable.
    bool m_had;
    QByteArray m_old;
};

TEST(ZavorizConfig, EnvironmentOverridesEveryAddressAndKey)
{
    ScopedEnv api("ZAVORIZ_API_BASE_URL", "http://127.0.0.1:1234/");
    ScopedEnv web("ZAVORIZ_WEB_BASE_URL", "http://127.0.0.1:1235");
    ScopedEnv auth("ZAVORIZ_AUTH_URL", "http://127.0.0.1:1236");
    ScopedEnv key("ZAVORIZ_AUTH_KEY", "test-key");
    ScopedEnv dsn("ZAVORIZ_CRASH_DSN", "https://abc@crash.example/1");
    const ZavorizConfig config = ZavorizConfig::fromEnvironment();
    EXPECT_EQ(config.apiBaseUrl, QStringLiteral("http://127.0.0.1:1234"));   // no trailing slash
    EXPECT_EQ(config.webBaseUrl, QStringLiteral("http://127.0.0.1:1235"));
    EXPECT_EQ(config.accountServiceUrl, QStringLiteral("http://127.0.0.1:1236"));
    EXPECT_EQ(config.accountServiceKey, QStringLiteral("test-key"));
    EXPECT_EQ(crashReportingDsn(), QStringLiteral("https://abc@crash.example/1"));
}

TEST(ZavorizConfig, DefaultsAreHttpsOriginsAndAPlaceholderKey)
{
    // An empty value counts as no override here, which also keeps values from the surrounding
    // environment out of the test.
    ScopedEnv api("ZAVORIZ_API_BASE_URL", "");
    ScopedEnv key("ZAVORIZ_AUTH_KEY", "");
    ScopedEnv dsn("ZAVORIZ_CRASH_DSN", "");
    const ZavorizConfig config = ZavorizConfig::fromEnvironment();
    EXPECT_TRUE(config.apiBaseUrl.startsWith(QStringLiteral("https://")));
    EXPECT_FALSE(config.apiBaseUrl.endsWith(QLatin1Char('/')));
    EXPECT_EQ(config.environment, Environment::Development);
    EXPECT_EQ(config.environmentName, QStringLiteral("development"));
    EXPECT_EQ(config.accountServiceKey, placeholderAccountServiceKey());
    EXPECT_TRUE(crashReportingDsn().isEmpty());
}

TEST(ZavorizConfig, GarminDataUrlAppendsItsPath)
{
    EXPECT_EQ(garminDataUrl(), ZavorizConfig::development().apiBaseUrl + QStringLiteral("/api/garmin/data"));
}

}  // namespace
}  // namespace zavoriz
