#pragma once

#include "core/value.h"
#include "providers/integration_with_method.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace zavoriz {

// A user record of the backend that cannot be read.
class UserRecordFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The account's user at the makers' backend. polarUserId takes no part in equality, hash or
// text form.
struct ZavorizUser {
    QString id;
    QString email;
    QString displayName;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QString> polarUserId;

    // The "user" object of GET /api/users/me; throws UserRecordFormatError.
    static ZavorizUser fromMap(const Value &map);
    Value toMap() const;
    QByteArray toJson() const;
    QString toString() const;
    size_t hash() const;
    bool operator==(const ZavorizUser &other) const;
};

// The user record with the integrations linked to the account, in the backend's order.
struct ZavorizUserInfo {
    ZavorizUser user;
    QList<IntegrationWithMethod> integrations;

    // The answer of GET /api/users/me; throws UserRecordFormatError when it has another shape.
    static ZavorizUserInfo fromApiMap(const Value &map);
    Value toMap() const; // "integrations" as link maps, not names
    QByteArray toJson() const;
    QString toString() const;
    size_t hash() const;
    bool operator==(const ZavorizUserInfo &other) const = default;
};

} // namespace zavoriz
