#pragma once

#include <QString>

namespace zavoriz {

// The local HTTP API's password is kept only as a salted PBKDF2-SHA256 hash, in the form
// "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>". Any thread may call these.
QString hashHttpApiPassword(const QString &clearText);
// Checks a clear-text password against a stored hash in constant time; false for a stored
// value that is not a hash of this form.
bool verifyHttpApiPassword(const QString &clearText, const QString &storedHash);
bool isHttpApiPasswordHash(const QString &stored);

} // namespace zavoriz
