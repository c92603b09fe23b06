#pragma once

#include <QString>

namespace zavoriz {

// The local HTTP API's password is kept only as a salted PBKDF2-SHA256 hash of its whole bytes,
// in the form "pbkdf2-sha256-v2$<rounds>$<salt, base64>$<hash, base64>" (hashes of the earlier
// form "pbkdf2-sha256$..." are still read). Any thread may call these.
constexpr int httpApiPasswordRounds = 100000;
// Fewer rounds only where speed matters more than the hash's strength (the fuzz target).
QString hashHttpApiPassword(const QString &clearText, int rounds = httpApiPasswordRounds);
// Checks a clear-text password against a stored hash in constant time: true only for exactly the
// bytes that were hashed. False for a stored value that is not a hash of these forms.
bool verifyHttpApiPassword(const QString &clearText, const QString &storedHash);
bool isHttpApiPasswordHash(const QString &stored);

} // namespace zavoriz
