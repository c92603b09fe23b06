#pragma once

#include "core/value.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace zavoriz {

// A provider document that does not have the shape a saver needs. The message names the key,
// never the document.
class ProviderDocumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Strict reads of a provider document's values. Integers must be JSON integers; reals take any
// JSON number; a missing or null value is refused unless a fallback is given.
namespace provider_json {

const Value &at(const Value &document, const char *key);
qint64 integer(const Value &document, const char *key);
qint64 integerOr(const Value &document, const char *key, qint64 fallback);
// None for a missing or null value.
std::optional<qint64> optionalInteger(const Value &document, const char *key);
double real(const Value &document, const char *key);
QString text(const Value &document, const char *key);
const ValueList &list(const Value &document, const char *key);
const Value &object(const Value &document, const char *key);
// A plain date gives its local midnight; a date-time with a zone that instant, without one local.
QDateTime dateTime(const Value &document, const char *key);

// One object per "day" of the sources' documents (days in order of first appearance, source by
// source): the first document of that day of each source, later sources' entries replacing
// earlier ones. Throws when a document is no object or its "day" no text.
ValueList mergeByDay(const std::vector<const ValueList *> &sources);

}  // namespace provider_json

}  // namespace zavoriz
