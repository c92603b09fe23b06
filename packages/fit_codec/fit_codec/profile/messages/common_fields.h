#pragma once

#include "fit_codec/field.h"

namespace fit_codec {

// Field 253, shared by every message with a timestamp: FIT time decoded to integer Unix milliseconds.
class TimestampField final : public Field {
public:
    explicit TimestampField(int size)
        : Field(253, "timestamp", BaseType::UInt32, -631065600000.0, 0.001, size, false, "ms", "date_time")
    {
    }
};

// Field 254, shared by every message with a message index.
class MessageIndexField final : public Field {
public:
    explicit MessageIndexField(int size)
        : Field(254, "message_index", BaseType::UInt16, 0.0, 1.0, size, false)
    {
    }
};

} // namespace fit_codec
