/*
 * Decodes a stored field that is not a single number by loading its bytes into a temporary Field.
 */
#include "fit_codec/record_values.h"

namespace fit_codec {

std::optional<Value> RecordValues::readField(const FieldLayout::Stored &stored,
                                             const SubField *subField) const
{
    // The attributes outlive the field.
    Field field(*stored.info, int(stored.size));
    field.readAllFromBytes({m_fields + stored.offset, stored.size}, m_endian);
    return field.getValue(subField);
}

} // namespace fit_codec
