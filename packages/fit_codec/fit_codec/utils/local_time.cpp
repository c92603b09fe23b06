#include "fit_codec/utils/local_time.h"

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

// Appends `value` in decimal, zero-padded to `width` characters as printf's "%0<width>d" pads
// (a minus sign counts in the width). The day's parser writes an id per file: formatted by hand,
// it wakes no printf machinery in a process that has not used it yet.
void appendPadded(std::string &out, int value, int width)
{
    char digits[12];
    int count = 0;
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        out += '-';
        --width;
    }
    for (int i = count; i < width; ++i)
        out += '0';
    while (count > 0)
        out += digits[--count];
}

void appendDate(std::string &text, const Parts &p)
{
    appendPadded(text, p.year, 4);
    text += '-';
    appendPadded(text, p.month, 2);
    text += '-';
    appendPadded(text, p.day, 2);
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
    std::string text;
    appendDate(text, partsOf(ms));
    return text;
}

std::string dateTimeText(int64_t ms)
{
    const Parts p = partsOf(ms);
    std::string text;
    appendDate(text, p);
    text += 'T';
    appendPadded(text, p.hour, 2);
    text += ':';
    appendPadded(text, p.minute, 2);
    text += ':';
    appendPadded(text, p.second, 2);
    text += '.';
    appendPadded(text, int(ms - floorDiv(ms, 1000) * 1000), 3);
    return text;
}

} // namespace fit_codec::local_time
