/*
 * Turns hr messages into timed beats by pairing each event with the heart rate at the same
 * position. The anchor and the last event outlive a call, so a message without a timestamp or full
 * event can build on earlier ones; this is why file order matters.
 */
#include "training/fit/import/fit_parser.h"

#include "training/fit/codec/data_message.h"

#include <cmath>

namespace zavoriz {

void HrMessageReader::read(const fit::DataMessage &hr)
{
    std::vector<int64_t> &bpms = m_bpms;
    bpms.clear();
    for (const fit::FieldValue &v : hr.getValues(6))
        if (const auto *bpm = std::get_if<int64_t>(&v))
            bpms.push_back(*bpm);
    // Events in 1/1024 s: the full form first, then the packed 12-bit form (two in three bytes),
    // each 12-bit value the low bits of an event after the previous one.
    std::vector<int64_t> &events = m_events;
    events.clear();
    for (const fit::FieldValue &v : hr.getValues(9))
        if (const std::optional<double> seconds = fit::toDouble(v))
            events.push_back(int64_t(std::llround(*seconds * 1024)));
    const std::optional<int64_t> timestamp = hr.getTimestamp(253);
    // A later message with both parts replaces the anchor, which affects only beats added from
    // then on.
    if (timestamp && !events.empty()) {
        const double fraction = hr.getReal(0).value_or(0);
        m_anchorMs = *timestamp + int64_t(std::llround(fraction * 1000));
        m_anchorEvent = events.front();
    }
    if (!events.empty())
        m_lastEvent = events.back();
    std::vector<uint8_t> &packed = m_packed;
    packed.clear();
    for (const fit::FieldValue &v : hr.getValues(10))
        if (const auto *byte = std::get_if<int64_t>(&v))
            packed.push_back(uint8_t(*byte));
    if (!packed.empty() && m_lastEvent) {
        auto follow = [this, &events](int64_t low) {
            // With a last event of 0x1FF0, low bits 0x005 first give 0x1005; that lies before it,
            // so the 12 bits have wrapped and the event is 0x2005.
            int64_t full = (*m_lastEvent & ~int64_t(0xFFF)) | low;
            if (full < *m_lastEvent)
                full += 0x1000;
            events.push_back(full);
            m_lastEvent = full;
        };
        // Bytes 0x34, 0x12, 0x56 give 0x234 and 0x561. Two leftover bytes still give one event, a
        // single one none.
        for (size_t i = 0; i + 1 < packed.size(); i += 3) {
            follow(packed[i] | int64_t(packed[i + 1] & 0x0F) << 8);
            if (i + 2 < packed.size())
                follow((packed[i + 1] >> 4) | int64_t(packed[i + 2]) << 4);
        }
    }
    if (!m_anchorMs)
        return; // nothing places these beats in time yet
    for (size_t i = 0; i < events.size() && i < bpms.size(); ++i) {
        // A skipped rate uses up its event too, so later pairs stay aligned.
        if (bpms[i] <= 0 || bpms[i] >= 255)
            continue;
        // Multiplying before dividing keeps the fraction: 512 ticks after the anchor are 500 ms.
        m_beats.push_back({*m_anchorMs + (events[i] - m_anchorEvent) * 1000 / 1024, bpms[i]});
    }
}

} // namespace zavoriz
