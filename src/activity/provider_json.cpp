#include "activity/provider_json.h"

#include "utils/iso_date_time.h"

#include <QStringList>

namespace zavoriz::provider_json {

namespace {

[[noreturn]] void refuse(const char *key, const char *wanted)
{
    throw ProviderDocumentError(std::string("\"") + key + "\" is not " + wanted);
}

}  // namespace

const Value &at(const Value &document, const char *key)
{
    if (!document.isMap())
        throw ProviderDocumentError("the document is not a JSON object");
    return document[key];
}

qint64 integer(const Value &document, const char *key)
{
    const Value &value = at(document, key);
    if (!value.isInt())
        refuse(key, "an integer");
    return value.toInt();
}

qint64 integerOr(const Value &document, const char *key, qint64 fallback)
{
    const Value &value = at(document, key);
    if (value.isNull())
        return fallback;
    if (!value.isInt())
        refuse(key, "an integer");
    return value.toInt();
}

double real(const Value &document, const char *key)
{
    const Value &value = at(document, key);
    if (!value.isNumber())
        refuse(key, "a number");
    return value.toDouble();
}

QString text(const Value &document, const char *key)
{
    const Value &value = at(document, key);
    if (!value.isString())
        refuse(key, "a text");
    return value.toQString();
}

const ValueList &list(const Value &document, const char *key)
{
    const Value &value = at(document, key);
    if (!value.isList())
        refuse(key, "a list");
    return value.asList();
}

const Value &object(const Value &document, const char *key)
{
    const Value &value = at(document, key);
    if (!value.isMap())
        refuse(key, "an object");
    return value;
}

QDateTime dateTime(const Value &document, const char *key)
{
    const std::optional<QDateTime> parsed = parseIsoDateTime(text(document, key));
    if (!parsed || !parsed->isValid())
        refuse(key, "a date");
    return *parsed;
}

ValueList mergeByDay(const std::vector<const ValueList *> &sources)
{
    QStringList days;
    for (const ValueList *source : sources)
        for (const Value &document : *source) {
            const QString day = text(document, "day");
            if (!days.contains(day))
                days << day;
        }
    ValueList merged;
    for (const QString &day : days) {
        ValueMap object;
        for (const ValueList *source : sources)
            for (const Value &document : *source) {
                if (document["day"].toQString() != day)
                    continue;
                for (const auto &[key, value] : document.asMap())
                    object.insert(key, value);
                break;
            }
        if (!object.isEmpty())
            merged.emplace_back(std::move(object));
    }
    return merged;
}

}  // namespace zavoriz::provider_json
