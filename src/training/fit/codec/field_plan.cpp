/*
 * Reads a fixed list of fields from many messages, settling once per message layout which op each
 * field needs. A read takes the message's layout, finds or builds the cached slots and ops for it,
 * then runs one switch per field over the raw content bytes. Specialised ops skip the questions
 * that the general ones ask of each value, and what can't be read from plain bits goes to the
 * message's own getters. The cache is the state that reads share and change, so read is not const.
 */
#include "training/fit/codec/field_plan.h"

#include "training/fit/codec/slot_reads.h"

namespace fit {

// Cached ops and the caller's output are both matched to this list by position, so changing it
// after a layout is cached would pair ops with the wrong fields. A number listed twice simply gets
// two entries.
FieldPlan::FieldPlan(std::vector<Wanted> wanted) : m_wanted(std::move(wanted)) {}

// Layouts are compared by address, so two equal layouts at different addresses take two entries.
// The returned reference points into m_known and holds until a later miss reuses that entry.
const FieldPlan::Known &FieldPlan::resolved(const detail::MessageLayout &layout)
{
    // An unused entry holds a null layout, which never equals the address of a reference, so a new
    // plan falls through to the search and then fills entry 0.
    if (m_known[m_last].layout.get() == &layout)
        return m_known[m_last];
    for (size_t i = 0; i < m_known.size(); ++i)
        if (m_known[i].layout.get() == &layout) {
            m_last = i;
            return m_known[i];
        }
    // Held, so that no other layout is made at this address while the plan remembers it.
    m_last = m_nextKnown;
    Known &known = m_known[m_nextKnown];
    // Entries are reused in the order they were filled, not by last use: a fifth layout replaces
    // the first one, even if that was read a moment ago.
    m_nextKnown = (m_nextKnown + 1) % m_known.size();
    // The layout must already be owned by a shared_ptr, or shared_from_this throws.
    known.layout = layout.shared_from_this();
    // Clears what the replaced layout left, so a field starts as Absent with no slot.
    known.fields.assign(m_wanted.size(), {});
    for (size_t i = 0; i < m_wanted.size(); ++i) {
        const Wanted &w = m_wanted[i];
        const detail::MessageLayout::Slot *slot = layout.slot(w.number);
        Resolved &r = known.fields[i];
        // Points into the layout, so it stays valid only while the same entry holds that layout:
        // both must be replaced together.
        r.slot = slot;
        // A timestamp read from its bits is getInteger's, which getTimestamp gives for a profile
        // message's field that holds bytes; a field without bytes reads as nothing, but for a
        // timestamp (the record header's, if any).
        if (!slot)
            r.op = w.read == Read::Timestamp ? Op::Getter : Op::Absent;
        else if (!slot->plain || (w.read == Read::Timestamp && !layout.profile))
            r.op = Op::Getter;
        else if (w.read == Read::Real)
            r.op = realOp(*slot);
        else
            r.op = integerOp(*slot);
    }
    return known;
}

namespace {

// The op of one of four widths (1, 2, 4, 8 bytes), the first of the four given.
template <typename Op> Op byWidth(Op first, uint8_t width)
{
    // Relies on Op listing each family in width order: Integer1 is 2, so width 4 adds 2 and gives
    // 4, Integer4. Families that stop at four bytes must not get width 8, as RealUnsigned1 plus 3
    // would land on RealSigned1.
    const int step = width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3;
    return Op(uint8_t(first) + step);
}

// Whether ops of their own read values of this width: 1, 2, 4 and up to `widest` bytes.
bool ofOwnWidth(uint8_t width, uint8_t widest)
{
    return (width == 1 || width == 2 || width == 4 || width == 8) && width <= widest;
}

} // namespace

FieldPlan::Op FieldPlan::integerOp(const detail::MessageLayout::Slot &slot)
{
    using Bits = detail::MessageLayout::Slot::Bits;
    // Tested first, so that raw seconds never reach the whole-number ops below, which would leave
    // out the epoch and the milliseconds.
    if (slot.rawSeconds)
        return slot.width == 4 ? Op::Seconds4 : byWidth(Op::Integer1, slot.width);
    if (!ofOwnWidth(slot.width, 8) || slot.scaled || slot.bits == Bits::Float)
        return byWidth(Op::Integer1, slot.width);
    // Whatever is not Signed reads as unsigned here, floats having left above.
    return byWidth(slot.bits == Bits::Signed ? Op::WholeSigned1 : Op::WholeUnsigned1, slot.width);
}

FieldPlan::Op FieldPlan::realOp(const detail::MessageLayout::Slot &slot)
{
    using Bits = detail::MessageLayout::Slot::Bits;
    // Eight bytes, floats, bits read as UInt64 and scaled date-times (rounded) read
    // the general way.
    if (!ofOwnWidth(slot.width, 4) || slot.bits == Bits::Float || slot.bits == Bits::UInt64 ||
        (slot.scaled && slot.dateTime))
        return byWidth(Op::Real1, slot.width);
    const bool signedBits = slot.bits == Bits::Signed;
    if (slot.scaled)
        return byWidth(signedBits ? Op::ScaledSigned1 : Op::ScaledUnsigned1, slot.width);
    return byWidth(signedBits ? Op::RealSigned1 : Op::RealUnsigned1, slot.width);
}

namespace {

// Sets only the number of its own kind. The other one keeps what it held before, so a caller that
// reuses its values must look only at the one its Read asked for.
void take(FieldPlan::Value &value, std::optional<int64_t> got)
{
    value.present = got.has_value();
    value.integer = got.value_or(0);
}

void take(FieldPlan::Value &value, std::optional<double> got)
{
    value.present = got.has_value();
    value.real = got.value_or(0);
}

} // namespace

void FieldPlan::readThroughGetters(const DataMessage &message, size_t i, Value &value) const
{
    const Wanted &w = m_wanted[i];
    if (w.read == Read::Real)
        take(value, message.getReal(w.number));
    else if (w.read == Read::Integer)
        take(value, message.getInteger(w.number));
    else
        take(value, message.getTimestamp(w.number));
}

namespace {

// The whole number of the bits of a value of `Width` bytes, signed or not.
template <int Width, bool Signed> int64_t wholeOf(uint64_t bits)
{
    if constexpr (Signed) {
        // Moves the value's sign bit to bit 63, so that the shift back copies it down: for one
        // byte the shift is 56, and 0xFE becomes -2.
        constexpr int shift = 64 - Width * 8;
        return int64_t(bits << shift) >> shift;
    } else {
        return int64_t(bits);
    }
}

// What plainIntegerOf gives for a field whose bits are a whole number, unscaled.
template <int Width, bool Signed>
void readWhole(const detail::MessageLayout::Slot &slot, const uint8_t *bytes, bool big,
               FieldPlan::Value &value)
{
    const uint64_t bits = detail::loadBits<Width>(bytes, big);
    // Compared as raw bits, before any sign extension, since a negative number would no longer
    // match the unsigned pattern.
    value.present = bits != slot.invalid;
    value.integer = value.present ? wholeOf<Width, Signed>(bits) : 0;
}

// What plainRealOf gives for a field whose bits are a whole number (Width < 8), with or
// without its scale and offset (a scaled one never a date-time).
template <int Width, bool Signed, bool Scaled>
void readReal(const detail::MessageLayout::Slot &slot, const uint8_t *bytes, bool big,
              FieldPlan::Value &value)
{
    const uint64_t bits = detail::loadBits<Width>(bytes, big);
    value.present = bits != slot.invalid;
    if (!value.present) {
        value.real = 0;
        return;
    }
    const double raw = double(wholeOf<Width, Signed>(bits));
    // Divides first, then subtracts: with scale 5 and offset 500, raw 3000 gives 600 - 500 = 100.
    if constexpr (Scaled)
        value.real = raw / slot.scale - slot.valueOffset;
    else
        value.real = raw;
}

} // namespace

void FieldPlan::read(const DataMessage &message, std::span<Value> out)
{
    // Without a layout there is nothing to cache by, so every field goes through its getter.
    if (!message.m_layout) {
        for (size_t i = 0; i < m_wanted.size(); ++i)
            readThroughGetters(message, i, out[i]);
        return;
    }
    const detail::MessageLayout &layout = *message.m_layout;
    const Known &known = resolved(layout);
    const uint8_t *content = message.m_content;
    const bool big = layout.endian == Endian::Big;
    for (size_t i = 0; i < known.fields.size(); ++i) {
        const Resolved &r = known.fields[i];
        Value &value = out[i];
        // Null only for Absent and for a Getter without a slot, neither of which touches bytes.
        const uint8_t *bytes = r.slot ? content + r.slot->offset : nullptr;
        using detail::loadBits;
        // There is no default, so a new Op needs its case here, or its output value would be left
        // as it was.
        switch (r.op) {
        case Op::Absent:
            value = {};
            break;
        case Op::Getter:
            readThroughGetters(message, i, value);
            break;
        case Op::Integer1:
            take(value, detail::plainIntegerOf<1>(*r.slot, loadBits<1>(bytes, big)));
            break;
        case Op::Integer2:
            take(value, detail::plainIntegerOf<2>(*r.slot, loadBits<2>(bytes, big)));
            break;
        case Op::Integer4:
            take(value, detail::plainIntegerOf<4>(*r.slot, loadBits<4>(bytes, big)));
            break;
        case Op::Integer8:
            take(value, detail::plainIntegerOf<8>(*r.slot, loadBits<8>(bytes, big)));
            break;
        case Op::Real1:
            take(value, detail::plainRealOf<1>(*r.slot, loadBits<1>(bytes, big)));
            break;
        case Op::Real2:
            take(value, detail::plainRealOf<2>(*r.slot, loadBits<2>(bytes, big)));
            break;
        case Op::Real4:
            take(value, detail::plainRealOf<4>(*r.slot, loadBits<4>(bytes, big)));
            break;
        case Op::Real8:
            take(value, detail::plainRealOf<8>(*r.slot, loadBits<8>(bytes, big)));
            break;
        case Op::WholeUnsigned1:
            readWhole<1, false>(*r.slot, bytes, big, value);
            break;
        case Op::WholeUnsigned2:
            readWhole<2, false>(*r.slot, bytes, big, value);
            break;
        case Op::WholeUnsigned4:
            readWhole<4, false>(*r.slot, bytes, big, value);
            break;
        case Op::WholeUnsigned8:
            readWhole<8, false>(*r.slot, bytes, big, value);
            break;
        case Op::WholeSigned1:
            readWhole<1, true>(*r.slot, bytes, big, value);
            break;
        case Op::WholeSigned2:
            readWhole<2, true>(*r.slot, bytes, big, value);
            break;
        case Op::WholeSigned4:
            readWhole<4, true>(*r.slot, bytes, big, value);
            break;
        case Op::WholeSigned8:
            readWhole<8, true>(*r.slot, bytes, big, value);
            break;
        case Op::Seconds4: {
            const uint64_t bits = loadBits<4>(bytes, big);
            value.present = bits != r.slot->invalid;
            // Raw seconds become Unix milliseconds, in 64 bits because the product outgrows 32.
            value.integer = value.present ? (int64_t(bits) + kFitEpochSeconds) * 1000 : 0;
            break;
        }
        case Op::RealUnsigned1:
            readReal<1, false, false>(*r.slot, bytes, big, value);
            break;
        case Op::RealUnsigned2:
            readReal<2, false, false>(*r.slot, bytes, big, value);
            break;
        case Op::RealUnsigned4:
            readReal<4, false, false>(*r.slot, bytes, big, value);
            break;
        case Op::RealSigned1:
            readReal<1, true, false>(*r.slot, bytes, big, value);
            break;
        case Op::RealSigned2:
            readReal<2, true, false>(*r.slot, bytes, big, value);
            break;
        case Op::RealSigned4:
            readReal<4, true, false>(*r.slot, bytes, big, value);
            break;
        case Op::ScaledUnsigned1:
            readReal<1, false, true>(*r.slot, bytes, big, value);
            break;
        case Op::ScaledUnsigned2:
            readReal<2, false, true>(*r.slot, bytes, big, value);
            break;
        case Op::ScaledUnsigned4:
            readReal<4, false, true>(*r.slot, bytes, big, value);
            break;
        case Op::ScaledSigned1:
            readReal<1, true, true>(*r.slot, bytes, big, value);
            break;
        case Op::ScaledSigned2:
            readReal<2, true, true>(*r.slot, bytes, big, value);
            break;
        case Op::ScaledSigned4:
            readReal<4, true, true>(*r.slot, bytes, big, value);
            break;
        }
    }
}

} // namespace fit
