#include "settings/http_api_password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QStringList>

namespace zavoriz {

namespace {

constexpr int saltBytes = 16;
constexpr int hashBytes = 32;
// HMAC, under PBKDF2, pads a key shorter than its block with NUL bytes, so the bytes of a
// password and the same bytes followed by NULs are one key to it. The current form therefore
// derives from the password's length (8 bytes, big-endian) followed by its bytes: two different
// byte strings never give the same key. The first form derived from the bytes alone; its hashes
// are still read (see verifyHttpApiPassword).
const char prefix[] = "pbkdf2-sha256-v2";
const char rawBytesPrefix[] = "pbkdf2-sha256";

QByteArray lengthPrefixed(const QByteArray &bytes)
{
    QByteArray out(8, '\0');
    auto length = quint64(bytes.size());
    for (int i = 7; i >= 0; --i, length >>= 8)
        out[i] = char(length & 0xff);
    return out + bytes;
}

QByteArray derive(const QByteArray &key, const QByteArray &salt, int rounds)
{
    QByteArray out(hashBytes, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(
        key.constData(), int(key.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
        int(salt.size()), rounds, EVP_sha256(), hashBytes, reinterpret_cast<unsigned char *>(out.data()));
    return ok == 1 ? out : QByteArray();
}

struct Parsed {
    bool rawBytes = false; // the first form
    int rounds = 0;
    QByteArray salt;
    QByteArray hash;
};

bool parse(const QString &stored, Parsed &out)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4)
        return false;
    if (parts[0] == QLatin1String(rawBytesPrefix))
        out.rawBytes = true;
    else if (parts[0] != QLatin1String(prefix))
        return false;
    bool ok = false;
    out.rounds = parts[1].toInt(&ok);
    if (!ok || out.rounds < 1 || out.rounds > 10000000)
        return false;
    out.salt = QByteArray::fromBase64(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    out.hash = QByteArray::fromBase64(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return !out.salt.isEmpty() && out.hash.size() == hashBytes;
}

} // namespace

QString hashHttpApiPassword(const QString &clearText, int rounds)
{
    QByteArray salt(saltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), saltBytes) != 1)
        return {};
    const QByteArray hash = derive(lengthPrefixed(clearText.toUtf8()), salt, rounds);
    if (hash.isEmpty())
        return {};
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(prefix))
        .arg(rounds)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool verifyHttpApiPassword(const QString &clearText, const QString &storedHash)
{
    Parsed parsed;
    if (!parse(storedHash, parsed))
        return false;
    const QByteArray bytes = clearText.toUtf8();
    // A hash of the first form cannot tell "secret" from "secret\0\0": a clear text that ends in
    // NUL never matches one (a password that was set so matches without its trailing NULs).
    if (parsed.rawBytes && bytes.endsWith('\0'))
        return false;
    const QByteArray hash =
        derive(parsed.rawBytes ? bytes : lengthPrefixed(bytes), parsed.salt, parsed.rounds);
    return hash.size() == parsed.hash.size() &&
           CRYPTO_memcmp(hash.constData(), parsed.hash.constData(), size_t(hash.size())) == 0;
}

bool isHttpApiPasswordHash(const QString &stored)
{
    Parsed parsed;
    return parse(stored, parsed);
}

} // namespace zavoriz
