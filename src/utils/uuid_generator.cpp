/*
 * Turns the binary ids libuuid generates into QString text through one shared helper.
 */
#include "utils/uuid_generator.h"

#include <uuid/uuid.h>

namespace zavoriz {

namespace {

QString unparse(const uuid_t id)
{
    // Room for 36 characters plus the terminating null libuuid writes.
    char text[37];
    uuid_unparse_lower(id, text);
    return QString::fromLatin1(text, 36);
}

} // namespace

QString UuidGenerator::v1() const
{
    uuid_t id;
    uuid_generate_time(id);
    return unparse(id);
}

QString UuidGenerator::v4() const
{
    uuid_t id;
    uuid_generate_random(id);
    return unparse(id);
}

} // namespace zavoriz
