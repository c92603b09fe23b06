#include "training/fit/codec/field_plan.h"

#include "training/fit/codec/slot_reads.h"

namespace fit {

FieldPlan::FieldPlan(std::vector<Wanted> wanted) : m_wanted(std::move(wanted)) {}

const FieldPlan::Known &FieldPlan::resolved(const detail::MessageLayout &layout)
{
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
    m_nextKnown = (m_nextKnown + 1) % m_known.size();
    known.layout = layout.shared_from_this();
    known.fields.assign(m_wanted.size(), {});
    for (size_t i = 0; i < m_wanted.size(); ++i) {
        const Wanted &w = m_wanted[i];
        const detail::MessageLayout::Slot *slot = layout.slot(w.number);
        Resolved &r = known.fields[i];
        r.slot = slot;
        // A timestamp read from its bits is getInteger's, which getTimestamp gives for a profile
        // message's field that holds bytes; a field without bytes reads as nothing, but for a
        // timestamp (the record header's, if any).
        if (!slot)
            r.op = w.read == Read::Timestamp ? Op::Getter : Op::Absent;
        else if (!slot->plain || (w.read == Read::Timestamp && !layout.profile))
            r.op = Op::Getter;
        else if (w.read == Read::Real)
            r.op = slot->width == 1   ? Op::Real1
                   : slot->width == 2 ? Op::Real2
                   : slot->width == 4 ? Op::Real4
                                      : Op::Real8;
        else
            r.op = slot->width == 1   ? Op::Integer1
                   : slot->width == 2 ? Op::Integer2
                   : slot->width == 4 ? Op::Integer4
                                      : Op::Integer8;
    }
    return known;
}

namespace {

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

void FieldPlan::read(const DataMessage &message, std::span<Value> out)
{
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
        const uint8_t *bytes = r.slot ? content + r.slot->offset : nullptr;
        using detail::loadBits;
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
        }
    }
}

} // namespace fit
