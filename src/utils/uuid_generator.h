#pragma once

#include <QString>

namespace zavoriz {

// Makes UUIDs in their lower-case text form (8-4-4-4-12 hex digits), backed by libuuid.
// Stateless and thread-safe: the registry holds one, callers may equally use their own.
class UuidGenerator {
public:
    QString v1() const; // time-based
    QString v4() const; // random
};

} // namespace zavoriz
