#pragma once

#include "data/database.h"
#include "core/custom_metric.h"
#include "custom_metrics/custom_metric_add_manual_input_controller.h"
#include "custom_metrics/file_custom_metric_repository.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QPromise>
#include <QTemporaryDir>

namespace zavoriz::testing {

// Runs the event loop until the future is finished (continuations on the UI thread need it).
template <typename T>
QFuture<T> waitFor(QFuture<T> future, int timeoutMs = 20000)
{
    QElapsedTimer guard;
    guard.start();
    while (!future.isFinished() && guard.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    return future;
}

// Runs the event loop until the condition holds or the time is up; gives the condition.
template <typename Condition>
bool waitUntil(Condition condition, int timeoutMs = 20000)
{
    QElapsedTimer guard;
    guard.start();
    while (!condition() && guard.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

inline CustomMetric manualMetric(const QString &name, std::optional<QString> valueType = QStringLiteral("number"))
{
    CustomMetric metric;
    metric.name = name;
    metric.type = CustomMetricType::ManualInput;
    metric.valueType = std::move(valueType);
    return metric;
}

inline CustomMetric formulaMetric(const QString &name, const QString &expression)
{
    CustomMetric metric;
    metric.name = name;
    metric.expression = expression;
    metric.valueType = QStringLiteral("number");
    return metric;
}

// The stores of the manual-input entry in a temporary folder, with sessions the test sets.
struct ManualInputStores {
    ManualInputStores()
    {
        services.database = &database;
        services.metrics = &repository;
        services.sessions = [this] {
            QPromise<std::vector<TrainingSession>> promise;
            promise.start();
            promise.addResult(sessions);
            promise.finish();
            return promise.future();
        };
    }

    QTemporaryDir dir;
    ZavorizDatabase database{dir.path()};
    FileCustomMetricRepository repository{dir.path()};
    std::vector<TrainingSession> sessions;
    CustomMetricAddManualInputController::Services services;
    const CustomMetric weight = manualMetric("custom.weight");
    const CustomMetric mood = manualMetric("custom.mood", QStringLiteral("text"));
};

} // namespace zavoriz::testing
