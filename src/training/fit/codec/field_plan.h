#pragma once

#include "training/fit/codec/data_message.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace fit {

// Reads chosen fields of many data messages as the typed getters read them (getInteger, getReal,
// getTimestamp), working out where each field lies once per definition rather than once per read:
// a reader of every record of a file reads each record in one pass over its fields. A plan keeps
// the layouts of the last few definitions it read alive; one thread uses it at a time.
class FieldPlan {
public:
    enum class Read : uint8_t { Integer, Real, Timestamp };
    struct Wanted {
        uint8_t number = 0;
        Read read = Read::Real;
    };
    // What the getter gives: nothing, or `integer` (Integer, Timestamp) or `real` (Real).
    struct Value {
        bool present = false;
        int64_t integer = 0;
        double real = 0;
    };

    explicit FieldPlan(std::vector<Wanted> wanted);

    size_t size() const { return m_wanted.size(); }
    // The value of each wanted field of `message`, in the plan's order; `out` holds size() values.
    void read(const DataMessage &message, std::span<Value> out);

private:
    // How one wanted field reads in the records of one layout: nothing, through its getter, or
    // from its bits of the width named. The most common kinds of field have ops of their own,
    // with what the general ones ask per value (how the bits make a number, whether scale and
    // offset apply) settled once per layout: a whole number of unsigned or signed bits, seconds
    // since the FIT epoch, a real of unsigned or signed bits, and the same scaled.
    enum class Op : uint8_t {
        Absent,
        Getter,
        Integer1,
        Integer2,
        Integer4,
        Integer8,
        Real1,
        Real2,
        Real4,
        Real8,
        WholeUnsigned1,
        WholeUnsigned2,
        WholeUnsigned4,
        WholeUnsigned8,
        WholeSigned1,
        WholeSigned2,
        WholeSigned4,
        WholeSigned8,
        Seconds4,
        RealUnsigned1,
        RealUnsigned2,
        RealUnsigned4,
        RealSigned1,
        RealSigned2,
        RealSigned4,
        ScaledUnsigned1,
        ScaledUnsigned2,
        ScaledUnsigned4,
        ScaledSigned1,
        ScaledSigned2,
        ScaledSigned4
    };
    struct Resolved {
        const detail::MessageLayout::Slot *slot = nullptr; // null: the definition gives it no bytes
        Op op = Op::Absent;
    };
    static Op integerOp(const detail::MessageLayout::Slot &slot);
    static Op realOp(const detail::MessageLayout::Slot &slot);
    void readThroughGetters(const DataMessage &message, size_t i, Value &value) const;
    struct Known {
        std::shared_ptr<const detail::MessageLayout> layout;
        std::vector<Resolved> fields;
    };
    const Known &resolved(const detail::MessageLayout &layout);

    std::vector<Wanted> m_wanted;
    std::array<Known, 4> m_known{};
    size_t m_nextKnown = 0;
    size_t m_last = 0; // the entry read last
};

} // namespace fit
