/*
 * Builds a hash from key text to list position once, in the constructor, which first() then
 * queries. Both sides go through hasLookupText, so a stored value and an equal sought one land in
 * the same place: the hash or the linear scan.
 */
#include "core/value_list_index.h"

namespace zavoriz {

ValueListIndex::ValueListIndex(const ValueList &list, const QString &key) : m_list(list), m_key(key)
{
    m_byText.reserve(qsizetype(list.size()));
    for (size_t i = 0; i < list.size(); ++i) {
        const Value &element = list[i];
        if (!element.isMap())
            continue;
        const Value &value = element[m_key];
        if (!hasLookupText(value)) {
            m_others.push_back(i);
            continue;
        }
        const QString text = lookupText(value);
        // QHash::insert replaces an existing entry, so without this check a duplicate key would
        // yield its last element.
        if (!m_byText.contains(text))
            m_byText.insert(text, i);
    }
}

const Value *ValueListIndex::first(const Value &keyValue) const
{
    if (hasLookupText(keyValue)) {
        const auto found = m_byText.constFind(lookupText(keyValue));
        return found == m_byText.constEnd() ? nullptr : &m_list[found.value()];
    }
    for (const size_t i : m_others) {
        if (m_list[i][m_key] == keyValue)
            return &m_list[i];
    }
    return nullptr;
}

bool ValueListIndex::hasLookupText(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Null:
    case Value::Type::Bool:
    case Value::Type::Int:
    case Value::Type::String:
        return true;
    default:
        return false;
    }
}

QString ValueListIndex::lookupText(const Value &value)
{
    // The leading letter keeps types apart: integer 1 gives "i1", text "1" gives "s1".
    switch (value.type()) {
    case Value::Type::Null:
        return QStringLiteral("n");
    case Value::Type::Bool:
        return value.toBool() ? QStringLiteral("b1") : QStringLiteral("b0");
    case Value::Type::Int:
        return QLatin1Char('i') + QString::number(value.toInt());
    // Only strings get here, as both callers check hasLookupText first; a type added there needs
    // its own prefix here.
    default:
        return QLatin1Char('s') + value.toQString();
    }
}

} // namespace zavoriz
