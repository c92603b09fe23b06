#pragma once

#include "fit_codec/base_type.h"

#include <cstdint>

namespace fit_codec {

// The base of definition and data messages. The local type lives in the record header, so
// localId is 0 on every message the reader builds.
class Message {
public:
    virtual ~Message() = default;

    int localId() const { return 0; }
    uint16_t globalId() const { return m_globalId; }
    Endian endian() const { return m_endian; }
    int size() const { return m_size; }

protected:
    // Raises a range error naming "globalId" for numbers outside 0 to 65535.
    Message(int globalId, Endian endian, int size);

private:
    uint16_t m_globalId = 0;
    Endian m_endian = Endian::Little;
    int m_size = 0;
};

} // namespace fit_codec
