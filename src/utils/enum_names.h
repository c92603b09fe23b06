#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace zavoriz {

// Enumerations stored by name. Each such enumeration has its values 0..N-1 in declaration order
// and one specialisation of EnumNames beside its declaration:
//
//     enum class GraphType { Line, SmoothLine, Bar, Point, Range };
//     template <> struct EnumNames<GraphType> {
//         static constexpr const char *typeName = "GraphType";
//         static constexpr std::array<const char *, 5> names{"line", "smoothLine", "bar", "point", "range"};
//     };
//
// enumName gives the stored name ("smoothLine"), enumText the text form ("GraphType.smoothLine").
template <typename E> struct EnumNames;

template <typename E> QString enumName(E value)
{
    return QLatin1String(EnumNames<E>::names[static_cast<size_t>(value)]);
}

template <typename E> QString enumText(E value)
{
    return QLatin1String(EnumNames<E>::typeName) + QLatin1Char('.') + enumName(value);
}

// Every value of the enumeration, in declaration order.
template <typename E> constexpr auto allValues()
{
    constexpr size_t n = EnumNames<E>::names.size();
    std::array<E, n> values{};
    for (size_t i = 0; i < n; ++i)
        values[i] = static_cast<E>(i);
    return values;
}

// The value whose name equals `name` exactly, or none.
template <typename E> std::optional<E> enumFromExactName(const QString &name)
{
    const auto &names = EnumNames<E>::names;
    for (size_t i = 0; i < names.size(); ++i)
        if (name == QLatin1String(names[i]))
            return static_cast<E>(i);
    return std::nullopt;
}

} // namespace zavoriz
