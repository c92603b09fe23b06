#pragma once

#include "fit_codec/definition_message.h"
#include "fit_codec/field.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

namespace fit_codec {

// The values of one data record, read in place from its field bytes through the layout of its
// definition: what the record's DataMessage gives for the same bytes (the message reads its
// values through one of these), with no message, field object or vector made. A view: the layout
// and the bytes outlive it. Any thread.
class RecordValues {
public:
    // `fields`: the record's field bytes, the layout's fieldBytes of them.
    RecordValues(const FieldLayout &layout, const uint8_t *fields, Endian endian)
        : m_layout(&layout), m_fields(fields), m_endian(endian)
    {
    }

    const FieldLayout &layout() const { return *m_layout; }

    // The stored field of that number, or null when the record gives it no bytes. A generic
    // layout reads a number from its first field definition, given bytes or not.
    const FieldLayout::Stored *stored(uint8_t number) const
    {
        const uint8_t entry = m_layout->byNumber[number];
        if (entry == 0)
            return nullptr;
        if (m_layout->descriptor != nullptr)
            return &m_layout->stored[entry - 1u];
        const int16_t index = m_layout->storedOfEntry[entry - 1u];
        return index < 0 ? nullptr : &m_layout->stored[size_t(index)];
    }

    // As DataMessage::value, plainValue, integerValue, realValue and plainInteger.
    std::optional<Value> value(uint8_t number) const { return read<Value>(stored(number), true); }
    std::optional<Value> plainValue(uint8_t number) const { return read<Value>(stored(number), false); }
    std::optional<int64_t> integerValue(uint8_t number) const { return read<int64_t>(stored(number), true); }
    std::optional<double> realValue(uint8_t number) const { return read<double>(stored(number), true); }
    std::optional<int64_t> plainInteger(uint8_t number) const { return read<int64_t>(stored(number), false); }

    // The first value of a stored field of the layout (null: none) as a Value, or as
    // valueAsInteger and valueAsReal give it; with its valid sub-field when `withSubField`.
    // Inline, as the next ones: parsers read every record so.
    template <typename T>
    [[gnu::always_inline]] std::optional<T> read(const FieldLayout::Stored *stored, bool withSubField) const
    {
        if (stored == nullptr)
            return std::nullopt;
        if (!withSubField || !stored->hasSubFields)
            return readWith<T>(*stored, nullptr);
        return readWith<T>(*stored, Field::validSubField(*stored->info, *this));
    }
    // The same read with the sub-field given (null: none), the one Field::validSubField chooses.
    // A single number is decoded straight from its bits.
    template <typename T>
    [[gnu::always_inline]] std::optional<T> readWith(const FieldLayout::Stored &stored,
                                                     const SubField *subField) const
    {
        if (stored.integer) {
            const std::optional<int64_t> raw = rawInteger(stored);
            return raw ? decodeInteger<T>(stored, subField, *raw) : std::nullopt;
        }
        if (stored.single)
            return fromNumber<T>(Field::numberOfBits(*stored.info, bitsOf(stored), subField));
        const std::optional<Value> v = readField(stored, subField);
        if constexpr (std::is_same_v<T, Value>)
            return v;
        else if constexpr (std::is_same_v<T, int64_t>)
            return valueAsInteger(v);
        else
            return valueAsReal(v);
    }

    // The raw value of a single integer field (FieldLayout::Stored::integer), none when its bits
    // are its type's invalid value.
    std::optional<int64_t> rawInteger(const FieldLayout::Stored &stored) const
    {
        const uint64_t bits = bitsOf(stored);
        if (bits == stored.invalid)
            return std::nullopt;
        return int64_t(bits << stored.signShift) >> stored.signShift;
    }
    // What a raw value of a single integer field decodes to with the sub-field (null: none): what
    // Field::numberOfBits, then toValue, numberAsInteger or numberAsReal give, with no Number made.
    template <typename T>
    [[gnu::always_inline]] static std::optional<T> decodeInteger(const FieldLayout::Stored &stored,
                                                                 const SubField *subField, int64_t raw)
    {
        if (subField == nullptr ? stored.plain : subField->scale == 1 && subField->offset == 0)
            return fromInteger<T>(raw);
        const double scale = subField ? subField->scale : stored.valueScale;
        const double offset = subField ? subField->offset : stored.valueOffset;
        const double result = double(raw) / scale - offset;
        if (stored.dateTime)
            return fromInteger<T>(roundHalfAway(result));
        if constexpr (std::is_same_v<T, Value>)
            return Value(result);
        else if constexpr (std::is_same_v<T, int64_t>)
            return std::isfinite(result) ? std::optional<int64_t>(int64_t(result)) : std::nullopt;
        else
            return result;
    }

private:
    // The bits of a single stored field: fit::readRawBits, one load of the field's width.
    uint64_t bitsOf(const FieldLayout::Stored &stored) const
    {
        const uint8_t *at = m_fields + stored.offset;
        if constexpr (std::endian::native != std::endian::little)
            return fit::readRawBits(at, stored.type, m_endian);
        const bool little = m_endian == Endian::Little;
        switch (stored.width) {
        case 2: {
            uint16_t v;
            std::memcpy(&v, at, 2);
            return little ? v : __builtin_bswap16(v);
        }
        case 4: {
            uint32_t v;
            std::memcpy(&v, at, 4);
            return little ? v : __builtin_bswap32(v);
        }
        case 8: {
            uint64_t v;
            std::memcpy(&v, at, 8);
            return little ? v : __builtin_bswap64(v);
        }
        default:
            return at[0];
        }
    }
    template <typename T> static std::optional<T> fromInteger(int64_t value)
    {
        if constexpr (std::is_same_v<T, Value>)
            return Value(value);
        else if constexpr (std::is_same_v<T, int64_t>)
            return value;
        else
            return double(value);
    }
    template <typename T> static std::optional<T> fromNumber(const std::optional<Number> &number)
    {
        if constexpr (std::is_same_v<T, Value>)
            return number ? std::optional<Value>(toValue(*number)) : std::nullopt;
        else if constexpr (std::is_same_v<T, int64_t>)
            return numberAsInteger(number);
        else
            return numberAsReal(number);
    }
    // The value of a stored field that is not single, as a field object of its bytes gives it.
    std::optional<Value> readField(const FieldLayout::Stored &stored, const SubField *subField) const;

    const FieldLayout *m_layout;
    const uint8_t *m_fields;
    Endian m_endian;
};

// The valid sub-field of one field in the records of one layout, chosen as Field::validSubField
// chooses it (the first sub-field one of whose reference fields holds one of its values), with
// the reference fields looked up once for the layout instead of once per record. Where every
// reference is to one field (as for the sub-fields of the profile), the choice follows that
// field's value alone: the choice for each value from 0 to 255 (an enumeration's) is kept once
// made. One thread.
class SubFieldChooser {
public:
    SubFieldChooser() = default;
    SubFieldChooser(const FieldInfo &info, const RecordValues &values)
    {
        for (const SubField &s : info.subFields)
            for (const auto &[number, refValues] : s.referenceMap)
                m_references.push_back({&s, values.stored(number), &refValues});
        m_oneField = !m_references.empty();
        for (const Reference &r : m_references)
            m_oneField = m_oneField && r.stored == m_references.front().stored;
    }

    const SubField *choose(const RecordValues &values) const
    {
        if (!m_oneField)
            return chooseAmong(values);
        const std::optional<int64_t> value = values.read<int64_t>(m_references.front().stored, false);
        if (!value || *value < 0 || *value >= int64_t(m_known.size()))
            return chooseAmong(values);
        const size_t at = size_t(*value);
        if (!m_known[at]) {
            m_chosen[at] = chooseAmong(values);
            m_known[at] = true;
        }
        return m_chosen[at];
    }

private:
    struct Reference {
        const SubField *subField;
        const FieldLayout::Stored *stored; // the reference field's, null when the record lacks it
        const std::vector<int64_t> *values;
    };

    const SubField *chooseAmong(const RecordValues &values) const
    {
        for (const Reference &r : m_references) {
            const std::optional<int64_t> value = values.read<int64_t>(r.stored, false);
            if (!value)
                continue;
            for (const int64_t v : *r.values)
                if (v == *value)
                    return r.subField;
        }
        return nullptr;
    }

    std::vector<Reference> m_references; // in the order they are tried
    bool m_oneField = false;
    mutable std::array<bool, 256> m_known{};
    mutable std::array<const SubField *, 256> m_chosen{};
};

} // namespace fit_codec
