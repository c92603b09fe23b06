#pragma once

#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QThread>

#include <random>

namespace zavoriz::killtrial {

// Kill trials: work killed (SIGKILL) at a random moment, then checked by the caller. The work runs
// in a child process, the test binary itself running only `childFilter` with `variables` in its
// environment; the child prints "started" when its work begins and repeats it until killed.
// ZAVORIZ_KILL_TRIALS sets the number of trials (3 by default, for CI).
inline int killTrialCount()
{
    const int n = qEnvironmentVariableIntValue("ZAVORIZ_KILL_TRIALS");
    return n > 0 ? n : 3;
}

// Starts the child, kills it up to `windowMs` after it said "started", and waits for its end;
// false when it did not start.
inline bool runChildAndKill(const QString &childFilter, const QMap<QString, QString> &variables, int windowMs,
                            std::mt19937 &random)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = variables.begin(); it != variables.end(); ++it)
        environment.insert(it.key(), it.value());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + childFilter});
    if (!child.waitForStarted(30000))
        return false;
    QByteArray output;
    while (!output.contains("started")) {
        if (!child.waitForReadyRead(30000))
            return false;
        output += child.readAllStandardOutput();
    }
    // The random moment is what the trial is about: not a wait for a condition.
    QThread::msleep(std::uniform_int_distribution<int>(0, windowMs)(random));
    child.kill();
    return child.waitForFinished(30000);
}

} // namespace zavoriz::killtrial
