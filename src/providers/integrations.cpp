/*
 * Holds the fixed entries of the integration catalogue and answers whether one of them is
 * connected. Factory functions build the entries; the map and the two lists keep copies in
 * function-local statics, built at first use and returned by reference, each with its own
 * selection and order. The connection check goes by kind: some kinds have a fixed answer, the
 * others ask the caller's link source and compare names. That source runs on the calling thread
 * before the future is returned, so a slow one holds up the caller.
 */
#include "providers/integrations.h"

#include "utils/logging/zavoriz_logger.h"

#include <QPromise>

#include <exception>

namespace zavoriz {

namespace {

// The promise is local, so it must be finished before it goes: one destroyed unfinished leaves a
// cancelled future without a result. The result has to come before finish(), since later ones are
// dropped.
QFuture<bool> finishedWith(bool value)
{
    QPromise<bool> promise;
    promise.start();
    promise.addResult(value);
    promise.finish();
    return promise.future();
}

// Rethrowing is the way to reach the text behind an exception_ptr. The pointer must not be null,
// which holds when it comes from current_exception() inside a handler.
QString describeCatalogueError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

bool isOAuthIntegrationActive(const QString &name, const LinkedIntegrations &linked)
{
    try {
        // Calling an empty std::function would throw; this test gives the same answer without a
        // warning in the log.
        if (!linked)
            return false;
        const std::optional<QList<IntegrationWithMethod>> links = linked();
        // No list means signed out, which is an ordinary state and is not logged, unlike an
        // exception.
        if (!links)
            return false;
        for (const IntegrationWithMethod &link : *links) {
            // The comparison is exact and case-sensitive, and the link's method plays no part.
            if (link.name == name)
                return true;
        }
        return false;
    } catch (...) {
        // An exception from the source ends here, so the caller gets false and the log keeps the
        // reason.
        getLogger(QStringLiteral("integrations"))
            .warning(QStringLiteral("Failed to check integration status for ") + name,
                     describeCatalogueError(std::current_exception()));
        return false;
    }
}

}  // namespace

AvailableIntegration AvailableIntegration::garmin()
{
    // The values are matched to the members by position. Five neighbouring members are QStrings,
    // so two swapped texts would still compile; keep the order of the struct in each factory.
    return {IntegrationKind::Garmin,
            QStringLiteral("garmin"),
            QStringLiteral("Garmin Connect"),
            QStringLiteral("https://connect.garmin.com"),
            QStringLiteral("Garmin Connect is your one-stop source for health and fitness data. Connect with web OAuth "
                           "to sync your data."),
            QStringLiteral("watch"),
            {QStringLiteral("Web OAuth")}};
}

AvailableIntegration AvailableIntegration::polar()
{
    return {IntegrationKind::Polar,
            QStringLiteral("polar"),
            QStringLiteral("Polar Flow"),
            QStringLiteral("https://flow.polar.com"),
            QStringLiteral("Polar integration works through Polar Accesslink."),
            QStringLiteral("watch"),
            {QStringLiteral("Web OAuth")}};
}

AvailableIntegration AvailableIntegration::oura()
{
    return {IntegrationKind::Oura,
            QStringLiteral("oura"),
            QStringLiteral("Oura"),
            QStringLiteral("https://ouraring.com"),
            QStringLiteral("Oura is a ring that tracks your sleep and activity. Connect with OAuth to sync your data."),
            QStringLiteral("radio_button_unchecked"),
            {QStringLiteral("Web OAuth")}};
}

AvailableIntegration AvailableIntegration::appleHealth()
{
    return {IntegrationKind::AppleHealth,
            QStringLiteral("apple_health"),
            QStringLiteral("Apple Health"),
            QStringLiteral("https://developer.apple.com/documentation/healthkit"),
            QStringLiteral("Import your health and fitness data directly from Apple Health. Supports sleep, workouts, "
                           "heart rate, and activity data."),
            QStringLiteral("favorite"),
            {QStringLiteral("Direct Import")}};
}

AvailableIntegration AvailableIntegration::zavoriz()
{
    return {IntegrationKind::Zavoriz,
            QStringLiteral("zavoriz"),
            QStringLiteral("Zavoriz"),
            QStringLiteral("https://zavoriz.com"),
            QStringLiteral("Zavoriz is a comprehensive sports analytics platform. This represents the core app "
                           "functionality and data."),
            QStringLiteral("insights"),
            {QStringLiteral("Direct")}};
}

AvailableIntegration AvailableIntegration::of(IntegrationKind kind)
{
    switch (kind) {
    case IntegrationKind::Garmin:
        return garmin();
    case IntegrationKind::Polar:
        return polar();
    case IntegrationKind::Oura:
        return oura();
    case IntegrationKind::AppleHealth:
        return appleHealth();
    case IntegrationKind::Zavoriz:
        // Zavoriz shares the return after the switch, which also gives a result for a value
        // outside the enum. Without a default label the compiler can warn when a new kind has no
        // case.
        break;
    }
    return zavoriz();
}

QString AvailableIntegration::toString() const
{
    // One arg() call with all four texts replaces the markers in a single pass, so a "%1" inside a
    // description stays as it is.
    return QStringLiteral("AvailableIntegration(name: %1, displayName: %2, url: %3, description: %4)")
        .arg(name, displayName, url, description);
}

const std::vector<std::pair<QString, AvailableIntegration>> &availableIntegrationsMap()
{
    // A vector of pairs keeps the written order, where a sorted map would put "garmin" first. Each
    // key must equal the name of its entry, since lookups compare the key only.
    static const std::vector<std::pair<QString, AvailableIntegration>> map = {
        {QStringLiteral("polar"), AvailableIntegration::polar()},
        {QStringLiteral("oura"), AvailableIntegration::oura()},
        {QStringLiteral("garmin"), AvailableIntegration::garmin()},
        {QStringLiteral("zavoriz"), AvailableIntegration::zavoriz()},
    };
    return map;
}

std::optional<AvailableIntegration> availableIntegrationByName(const QString &name)
{
    for (const auto &[key, entry] : availableIntegrationsMap()) {
        // The entry is returned as a copy, so the caller may change it without touching the shared
        // catalogue.
        if (key == name)
            return entry;
    }
    return std::nullopt;
}

const QList<AvailableIntegration> &availableIntegrations()
{
    static const QList<AvailableIntegration> list = {AvailableIntegration::oura(), AvailableIntegration::polar(),
                                                     AvailableIntegration::garmin()};
    return list;
}

const QList<AvailableIntegration> &allIntegrations()
{
    static const QList<AvailableIntegration> list = {AvailableIntegration::polar(), AvailableIntegration::oura(),
                                                     AvailableIntegration::garmin(), AvailableIntegration::zavoriz(),
                                                     AvailableIntegration::appleHealth()};
    return list;
}

QFuture<bool> isAppleHealthIntegrationActive()
{
    return finishedWith(false);
}

QFuture<bool> isIntegrationActive(const AvailableIntegration &entry, const LinkedIntegrations &linked)
{
    switch (entry.kind) {
    case IntegrationKind::Zavoriz:
        // The fixed answers never call the link source, so they hold even when it is empty or
        // would throw.
        return finishedWith(true);
    case IntegrationKind::AppleHealth:
        return isAppleHealthIntegrationActive();
    case IntegrationKind::Polar:
        // The name looked up follows from the kind, not from entry.name, so an entry with an
        // altered name is still checked as "polar".
        return finishedWith(isOAuthIntegrationActive(QStringLiteral("polar"), linked));
    case IntegrationKind::Garmin:
        return finishedWith(isOAuthIntegrationActive(QStringLiteral("garmin"), linked));
    case IntegrationKind::Oura:
        return finishedWith(isOAuthIntegrationActive(QStringLiteral("oura"), linked));
    }
    // Reached only by a value outside the enum, which counts as not connected.
    return finishedWith(false);
}

}  // namespace zavoriz
