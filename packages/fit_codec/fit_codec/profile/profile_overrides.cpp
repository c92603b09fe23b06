/*
 * Keeps the fixed table of places where profile reading differs and answers lookups by scanning
 * it, with wildcard entries matching on message or field.
 */
#include "fit_codec/profile/profile_overrides.h"

namespace fit_codec {

std::span<const ProfileOverride> profileOverrides()
{
    static constexpr ProfileOverride table[] = {
        {anyMessage, anyField, OverrideKind::BadSizeReadsAbsent,
         "one field of an odd or zero size must not lose a whole night or day: it reads absent"},
        {78, 0, OverrideKind::InvalidValuesDropped,
         "hrv.time: an interval of 65535 (no value) is not a 65.535 s beat"},
        {305, 1, OverrideKind::InvalidValuesDropped,
         "hsa_spo2_data.reading_spo2: a reading of 255 is no reading"},
    };
    return table;
}

bool hasOverride(uint16_t message, uint8_t field, OverrideKind kind)
{
    // With InvalidValuesDropped, message 78 field 0 matches the second entry; message 78 field 1
    // matches none and gives false.
    for (const ProfileOverride &o : profileOverrides())
        if (o.kind == kind && (o.message == anyMessage || o.message == message) &&
            (o.field == anyField || o.field == field))
            return true;
    return false;
}

} // namespace fit_codec
