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
        const detail::MessageLayout::Slot *slot = layout.slot(m_wanted[i].number);
        // A timestamp read from its bits is getInteger's, which getTimestamp gives for a profile
        // message's field that holds bytes.
        const bool plain = slot && slot->plain && (m_wanted[i].read != Read::Timestamp || layout.profile);
        known.fields[i] = {slot, plain};
    }
    return known;
}

void FieldPlan::read(const DataMessage &message, std::span<Value> out)
{
    const auto take = [](Value &value, const auto &got) {
        value.present = got.has_value();
        if constexpr (std::is_same_v<std::decay_t<decltype(*got)>, double>)
            value.real = got.value_or(0);
        else
            value.integer = got.value_or(0);
    };
    if (!message.m_layout) {
        for (size_t i = 0; i < m_wanted.size(); ++i) {
            const Wanted &w = m_wanted[i];
            if (w.read == Read::Real)
                take(out[i], message.getReal(w.number));
            else if (w.read == Read::Integer)
                take(out[i], message.getInteger(w.number));
            else
                take(out[i], message.getTimestamp(w.number));
        }
        return;
    }
    const detail::MessageLayout &layout = *message.m_layout;
    const Known &known = resolved(layout);
    for (size_t i = 0; i < m_wanted.size(); ++i) {
        const Wanted &w = m_wanted[i];
        const Resolved &r = known.fields[i];
        if (r.plain) {
            if (w.read == Read::Real)
                take(out[i], detail::plainReal(*r.slot, message.m_content, layout.endian));
            else
                take(out[i], detail::plainInteger(*r.slot, message.m_content, layout.endian));
        } else if (!r.slot && w.read != Read::Timestamp) {
            out[i] = {};
        } else if (w.read == Read::Real) {
            take(out[i], message.getReal(w.number));
        } else if (w.read == Read::Integer) {
            take(out[i], message.getInteger(w.number));
        } else {
            take(out[i], message.getTimestamp(w.number));
        }
    }
}

} // namespace fit
