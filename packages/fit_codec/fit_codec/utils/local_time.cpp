#include "fit_codec/utils/local_time.h"

#include <cstdio>
#include <ctime>

namespace fit_codec::local_time {
namespace {

int64_t floorDiv(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

std::tm localTm(int64_t ms)
{
    const std::time_t t = std::time_t(floorDiv(ms, 1000));
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

} // namespace

Parts partsOf(int64_t ms)
{
    const std::tm tm = localTm(ms);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int64_t midnightOf(int64_t ms)
{
    std::tm tm = localTm(ms);
    tm.tm_hour = 0;
    tm.tm_min = 0;
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    return int64_t(std::mktime(&tm)) * 1000;
}

std::string dateText(int64_t ms)
{
    const Parts p = partsOf(ms);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
    return buf;
}

std::string dateTimeText(int64_t ms)
{
    const Parts p = partsOf(ms);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", p.year, p.month, p.day, p.hour,
                  p.minute, p.second, int(ms - floorDiv(ms, 1000) * 1000));
    return buf;
}

} // namespace fit_codec::local_time
