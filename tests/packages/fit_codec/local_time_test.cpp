#include "fit_codec/utils/local_time.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

namespace local_time = fit_codec::local_time;

// The texts as printf pads them, from the same local parts.
std::string printfDate(const local_time::Parts &p)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.year, p.month, p.day);
    return text;
}

TEST(LocalTimeTexts, PadAsPrintfDoesForEveryYear)
{
    // Instants before 1970 and far from it (years of one to six digits, before year 0 too), a
    // FIT day and the last millisecond of a second.
    const int64_t instants[] = {0,
                                -1,
                                999,
                                1709596800000,
                                1709596859999,
                                -62135596800000,
                                -62198755200000,
                                -99999999999999999,
                                253402300799999,
                                4102444800000,
                                99999999999999999,
                                631065600000};
    for (const int64_t ms : instants) {
        SCOPED_TRACE(ms);
        const local_time::Parts p = local_time::partsOf(ms);
        EXPECT_EQ(local_time::dateText(ms), printfDate(p));
        char time[64];
        const int64_t second = ms >= 0 || ms % 1000 == 0 ? ms / 1000 * 1000 : (ms / 1000 - 1) * 1000;
        std::snprintf(time, sizeof time, "T%02d:%02d:%02d.%03d", p.hour, p.minute, p.second,
                      int(ms - second));
        EXPECT_EQ(local_time::dateTimeText(ms), printfDate(p) + time);
    }
}

} // namespace
