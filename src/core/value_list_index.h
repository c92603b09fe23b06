#pragma once

#include "core/value.h"

#include <QHash>
#include <QString>

#include <vector>

namespace zavoriz {

// The elements of a list by what they hold under one key, for merges of two provider lists by
// day or date: each lookup takes constant time where a scan of the other list would take its
// length. A lookup gives the first element (in list order) that is a map and whose value under
// the key equals the one asked for, as such a scan would find it; equality is Value's (texts by
// their characters, 1 and 1.0 apart). The list must outlive the index and stay unchanged. Any
// thread.
class ValueListIndex {
public:
    ValueListIndex(const ValueList &list, const QString &key);

    // Null when no element matches.
    const Value *first(const Value &keyValue) const;

private:
    // Texts, integers, booleans and null are looked up by a text made of the type and the value;
    // the values of other types (doubles, dates, lists, maps) are rare as keys and compared one
    // by one.
    static bool hasLookupText(const Value &value);
    static QString lookupText(const Value &value);

    const ValueList &m_list;
    QString m_key;
    QHash<QString, size_t> m_byText; // the first element with each key text
    std::vector<size_t> m_others;    // elements with a key of another type, in list order
};

} // namespace zavoriz
