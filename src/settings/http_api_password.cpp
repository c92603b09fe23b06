#include "settings/http_api_password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QStringList>

namespace zavoriz {

namespace {

constexpr int iterations = 100000;
constexpr int saltBytes = 16;
constexpr int hashBytes = 32;
const char prefix[] = "pbkdf2-sha256";

QByteArray derive(const QString &clearText, const QByteArray &salt, int rounds)
{
    const QByteArray password = clearText.toUtf8();
    QByteArray out(hashBytes, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(
        password.constData(), int(password.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
        int(salt.size()), rounds, EVP_sha256(), hashBytes, reinterpret_cast<unsigned char *>(out.data()));
    return ok == 1 ? out : QByteArray();
}

struct Parsed {
    int rounds = 0;
    QByteArray salt;
    QByteArray hash;
};

bool parse(const QString &stored, Parsed &out)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String(prefix))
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

QString hashHttpApiPassword(const QString &clearText)
{
    QByteArray salt(saltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), saltBytes) != 1)
        return {};
    const QByteArray hash = derive(clearText, salt, iterations);
    if (hash.isEmpty())
        return {};
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(prefix))
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool verifyHttpApiPassword(const QString &clearText, const QString &storedHash)
{
    Parsed parsed;
    if (!parse(storedHash, parsed))
        return false;
    const QByteArray hash = derive(clearText, parsed.salt, parsed.rounds);
    return hash.size() == parsed.hash.size() &&
           CRYPTO_memcmp(hash.constData(), parsed.hash.constData(), size_t(hash.size())) == 0;
}

bool isHttpApiPasswordHash(const QString &stored)
{
    Parsed parsed;
    return parse(stored, parsed);
}

} // namespace zavoriz
