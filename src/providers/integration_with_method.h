#pragma once

#include "core/value.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

namespace zavoriz {

// How an integration is linked to the account; always OAuth today.
enum class IntegrationMethod { OAuth };

QString memberName(IntegrationMethod method);   // "oauth"
QString toString(IntegrationMethod method);     // "IntegrationMethod.oauth"

// One integration linked to the user's account, as the backend lists it. A value; equal when
// name and method are equal.
struct IntegrationWithMethod {
    QString name;
    IntegrationMethod method = IntegrationMethod::OAuth;

    Value toMap() const;        // {"name": <name>, "method": "oauth"}
    QByteArray toJson() const;  // the JSON text of toMap()
    QString toString() const;   // "IntegrationWithMethod(name: oura, method: IntegrationMethod.oauth)"

    bool operator==(const IntegrationWithMethod &) const = default;
};

inline size_t qHash(const IntegrationWithMethod &link, size_t seed = 0)
{
    return qHashMulti(seed, link.name, int(link.method));
}

}  // namespace zavoriz
