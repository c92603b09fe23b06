#pragma once

#include <cstdint>
#include <string>

// Instants are integer milliseconds since 1970-01-01 00:00:00 UTC, read in the computer's time zone.
namespace fit_codec::local_time {

struct Parts {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

Parts partsOf(int64_t unixMilliseconds);
// Local midnight of the instant's local day.
int64_t midnightOf(int64_t unixMilliseconds);
// "yyyy-MM-dd" of the instant's local day.
std::string dateText(int64_t unixMilliseconds);
// "yyyy-MM-ddTHH:mm:ss.mmm", local.
std::string dateTimeText(int64_t unixMilliseconds);

} // namespace fit_codec::local_time
