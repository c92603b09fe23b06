/*
 * Turns a numeric code into a base type, rejecting values outside 0 to 255 before the narrowing
 * cast.
 */
#include "fit_codec/base_type.h"

#include "fit_codec/error.h"

namespace fit_codec {

BaseType BaseTypeExtension::fromValue(int code)
{
    if (code >= 0 && code <= 255)
        if (const auto type = fit::baseTypeFromCode(uint8_t(code)))
            return *type;
    throw FitError(ErrorKind::Argument, "Not a valid base type");
}

} // namespace fit_codec
