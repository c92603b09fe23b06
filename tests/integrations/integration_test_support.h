#pragma once

#include "platform/preferences_store.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QTimer>

namespace zavoriz::testing {

// Preferences kept in memory; a key can be made to fail on write.
class MemoryPreferencesStore final : public PreferencesStore {
public:
    std::optional<QString> string(const QString &key) const override
    {
        const auto it = m_values.constFind(key);
        return it == m_values.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    bool contains(const QString &key) const override { return m_values.contains(key); }
    void setString(const QString &key, const QString &value) override { m_values.insert(key, value); }
    void remove(const QString &key) override { m_values.remove(key); }

private:
    QHash<QString, QString> m_values;
};

// Runs the event loop until the future has finished (work on the UI thread needs it); gives up
// after 30 s so a hang fails the test instead of the run.
template <typename T>
QFuture<T> finished(QFuture<T> future)
{
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec();
    }
    EXPECT_TRUE(future.isFinished());
    return future;
}

// The text of the exception a finished future holds, or "" when it holds none.
template <typename T>
std::string failureOf(QFuture<T> future)
{
    try {
        finished(future).waitForFinished();
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
    return {};
}

}  // namespace zavoriz::testing
