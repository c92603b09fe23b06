/*
 * Reduces a source name to a key in one pass over its lower-cased characters, holding each
 * separator back until another letter or digit follows.
 */
#include "providers/apple_health/apple_health_source_key.h"

namespace zavoriz {

QString appleHealthSourceKey(const QString &sourceName)
{
    const QString lower = sourceName.toLower();
    QString key;
    key.reserve(lower.size());
    bool pendingSeparator = false;
    for (const QChar c : lower) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
            // A leading run finds the key empty and a trailing run is never written out. Accented
            // letters count as separators too: "Café 2" gives "caf_2".
            if (pendingSeparator && !key.isEmpty())
                key += QLatin1Char('_');
            pendingSeparator = false;
            key += c;
        } else {
            pendingSeparator = true;
        }
    }
    return key;
}

QString appleHealthIntegrationPart(const QString &sourceName)
{
    return QStringLiteral("health_") + appleHealthSourceKey(sourceName);
}

}  // namespace zavoriz
