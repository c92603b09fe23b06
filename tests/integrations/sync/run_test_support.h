/*
 * Helpers for tests of a provider sync run. StepRecorder makes steps that write each call down as
 * a line of text and succeed, or fail for one chosen name. ProgressRecorder turns the controller's
 * signals into lines as well, so tests can compare plain string lists. The date helpers and
 * contextWith supply the ranges and the context such a run needs. Both recorders are captured by
 * pointer in the lambdas they hand out, so they must stay in place for as long as those can be
 * called.
 */
#pragma once

#include "integrations/integration_test_support.h"
#include "integrations/provider_sync.h"
#include "integrations/sync_loading_controller.h"
#include "utils/future_chain.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zavoriz::testing {

// A local time of a day (noon unless said otherwise).
inline QDateTime at(int y, int m, int d, int h = 12)
{
    // Noon is far enough from midnight that a clock change of an hour does not move the time to
    // another date.
    return QDateTime(QDate(y, m, d), QTime(h, 0), Qt::LocalTime);
}

// A day as yyyy-MM-dd of a local time.
inline QString dayOf(const QDateTime &time)
{
    // Converts first, so a UTC time close to midnight gives the local date and not the UTC one.
    return time.toLocalTime().date().toString(Qt::ISODate);
}

// Provider steps that only write down what they were asked, in call order.
struct StepRecorder {
    QStringList calls;
    // A step name that fails when called (with this message).
    QString failing;
    // Thrown as a std::runtime_error, so tests needing another exception type wrap the step
    // instead.
    std::string failure = "step failed";

    QFuture<void> record(const QString &call, const QString &name)
    {
        // Written down before the failure check, so failing calls are counted too.
        calls << call;
        if (name == failing)
            return failedFuture(std::make_exception_ptr(std::runtime_error(failure)));
        return QtFuture::makeReadyFuture();
    }

    // The name to fail is read when the step is called, not when it is made, so a test may set it
    // afterwards.
    ProviderRangeStep range(const QString &name)
    {
        return [this, name](const QDateTime &start, const QDateTime &end, const QString &token) {
            // For example "sleep 2024-02-06..2024-03-05 tok". One arg call with all values fills
            // the markers in a single pass, so a percent sign in a value is left alone.
            return record(QStringLiteral("%1 %2..%3 %4").arg(name, dayOf(start), dayOf(end), token), name);
        };
    }
    std::function<QFuture<void>()> plain(const QString &name)
    {
        // With no arguments, the line is just the name, which callsOf has to match as a whole.
        return [this, name] { return record(name, name); };
    }
    std::function<QFuture<void>(const QString &)> withToken(const QString &name)
    {
        return [this, name](const QString &token) { return record(name + QLatin1Char(' ') + token, name); };
    }
    QStringList callsOf(const QString &name) const
    {
        QStringList matching;
        for (const QString &call : calls) {
            // The space after the name keeps "hr" from also matching "hr247"; the equality covers
            // steps without arguments.
            if (call == name || call.startsWith(name + QLatin1Char(' ')))
                matching << call;
        }
        return matching;
    }
};

// Every report the progress controller got, as "<name> <domain> <status> <count>[/<total>] <message>".
struct ProgressRecorder {
    QStringList reports;

    void attach(SyncLoadingController &controller)
    {
        // The controller is also the context object, so the connection ends with it.
        QObject::connect(&controller, &SyncLoadingController::progressUpdated, &controller,
                         [this](const QString &name, const SyncDataTypeProgress &p) {
                             QString count = QString::number(p.count);
                             // Without a total the count stands alone: "6" instead of "6/12".
                             if (p.totalCount)
                                 count += QLatin1Char('/') + QString::number(*p.totalCount);
                             // Trimming removes the space that is left at the end when there is no
                             // message.
                             reports << QStringLiteral("%1 %2 %3 %4 %5")
                                            .arg(name, memberName(p.type), memberName(p.status), count,
                                                 p.statusMessage.value_or(QString()))
                                            .trimmed();
                         });
    }
    // Matches the text anywhere in a line, with upper and lower case kept apart.
    QStringList containing(const QString &text) const { return reports.filter(text); }
};

// Tests without interest in toasts pass nullptr for them. The token is copied into the callback,
// which gives the same answer on each call.
inline ProviderSyncContext contextWith(SyncLoadingController &progress, ToastService *toasts,
                                       std::optional<QString> token = QStringLiteral("tok"))
{
    return {&progress, toasts, [token] { return token; }};
}

}  // namespace zavoriz::testing
