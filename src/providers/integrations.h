#pragma once

#include "providers/integration_with_method.h"

#include <QFuture>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace zavoriz {

// The data sources the app knows. The kind decides which synchronisation runs and which page
// shows an entry.
enum class IntegrationKind { Garmin, Polar, Oura, AppleHealth, Zavoriz };

// One entry of the integration catalogue: an immutable value. Every construction of a kind gives
// an equal entry; equality and hash take the kind and the four texts (not icon or methods), so an
// entry serves as a map key wherever it was built.
struct AvailableIntegration {
    IntegrationKind kind = IntegrationKind::Zavoriz;
    QString name;          // the integration name of variable strings, rows, keys and paths
    QString displayName;
    QString url;           // the source's own web site
    QString description;
    QString icon;          // a Material icon name (common_components/material_icons.h)
    QStringList methods;   // how the source is connected, shown as chips

    static AvailableIntegration garmin();
    static AvailableIntegration polar();
    static AvailableIntegration oura();
    static AvailableIntegration appleHealth();
    static AvailableIntegration zavoriz();
    static AvailableIntegration of(IntegrationKind kind);

    // "AvailableIntegration(name: oura, displayName: Oura, url: ..., description: ...)"
    QString toString() const;

    bool operator==(const AvailableIntegration &other) const
    {
        return kind == other.kind && name == other.name && displayName == other.displayName && url == other.url &&
               description == other.description;
    }
};

inline size_t qHash(const AvailableIntegration &entry, size_t seed = 0)
{
    return qHashMulti(seed, int(entry.kind), entry.name, entry.displayName, entry.url, entry.description);
}

// The entries the account's synchronisation and the command palette look names up in, in this
// order: "polar", "oura", "garmin", "zavoriz". Apple Health is not among them.
const std::vector<std::pair<QString, AvailableIntegration>> &availableIntegrationsMap();
// The entry of that name in availableIntegrationsMap(), or none ("apple_health" gives none).
std::optional<AvailableIntegration> availableIntegrationByName(const QString &name);
// [Oura, Polar, Garmin]: the integrations page and the last-sync times.
const QList<AvailableIntegration> &availableIntegrations();
// Every entry, "apple_health" included: what a developer tool may name.
const QList<AvailableIntegration> &allIntegrations();

// The integrations linked to the signed-in account; none while signed out. May throw: the
// tests below read a failure as "not connected".
using LinkedIntegrations = std::function<std::optional<QList<IntegrationWithMethod>>()>;

// Whether an entry is connected: the app itself always; Apple Health never (nothing on this
// machine starts its import); Garmin, Polar and Oura when the account links their name. Never
// fails; the future is finished when it returns.
QFuture<bool> isIntegrationActive(const AvailableIntegration &entry, const LinkedIntegrations &linked);
QFuture<bool> isAppleHealthIntegrationActive();

}  // namespace zavoriz
