/*
 * Reads typed values out of a provider's JSON document and throws a ProviderDocumentError naming
 * the key when one does not fit. The typed readers reach the value through at(), which first makes
 * sure that the document is an object, and test its type before converting it. mergeByDay uses
 * text() to group the documents of several sources by day.
 */
#include "activity/provider_json.h"

#include "utils/iso_date_time.h"

#include <QHash>
#include <QSet>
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

// Only a missing or null value gives nullopt. A value of another type, such as the text "5", still
// throws through integer(), so integerOr does not replace it with its fallback either.
std::optional<qint64> optionalInteger(const Value &document, const char *key)
{
    if (at(document, key).isNull())
        return std::nullopt;
    return integer(document, key);
}

qint64 integerOr(const Value &document, const char *key, qint64 fallback)
{
    return optionalInteger(document, key).value_or(fallback);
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
    // Text that cannot be parsed and text that parses to an invalid date are refused alike; a
    // value that is no text was already refused by text().
    if (!parsed || !parsed->isValid())
        refuse(key, "a date");
    return *parsed;
}

ValueList mergeByDay(const std::vector<const ValueList *> &sources)
{
    // Each source's first document of each day, found by the day instead of a scan per day.
    QStringList days;
    QSet<QString> seen;
    // One hash per source, at the source's index. The hashes point into the sources' lists, which
    // must stay alive and unchanged until the merge ends.
    std::vector<QHash<QString, const Value *>> firstOfDay(sources.size());
    for (size_t s = 0; s < sources.size(); ++s)
        for (const Value &document : *sources[s]) {
            // This throws for a document that is no object, so asMap() below is only called on
            // maps.
            const QString day = text(document, "day");
            if (!seen.contains(day)) {
                seen.insert(day);
                days << day;
            }
            if (!firstOfDay[s].contains(day))
                firstOfDay[s].insert(day, &document);
        }
    ValueList merged;
    merged.reserve(size_t(days.size()));
    for (const QString &day : days) {
        // With {"day": D, "x": 1} in the first source and {"day": D, "x": 2, "y": 3} in the
        // second, the merged object has x 2 and y 3.
        ValueMap object;
        for (const QHash<QString, const Value *> &source : firstOfDay) {
            const Value *document = source.value(day);
            if (!document)
                continue;
            for (const auto &[key, value] : document->asMap())
                object.insert(key, value);
        }
        if (!object.isEmpty())
            merged.emplace_back(std::move(object));
    }
    return merged;
}

}  // namespace zavoriz::provider_json
