#include "packages/fit_codec/wellness_files.h"

#include "training/fit/codec/fit_file_builder.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>

namespace wellness {
namespace {

void check(const fit::Status &s)
{
    if (!s) {
        std::fprintf(stderr, "encoding a test file failed: %s\n", s.error().message.c_str());
        std::abort();
    }
}

} // namespace

fit::DataMessage message(uint16_t global, std::initializer_list<std::pair<uint8_t, double>> values)
{
    fit::DataMessage m = fit::DataMessage::forWriting(global);
    for (const auto &[number, value] : values) {
        const fit::profile::FieldDef *def = m.profile()->field(number);
        if (def && (def->isScaled() && !def->isDateTime()))
            check(m.setReal(number, value));
        else
            check(m.setInteger(number, int64_t(std::llround(value))));
    }
    return m;
}

fit::DataMessage fileId(int type)
{
    return message(0, {{0, double(type)}, {1, 1}, {2, 3906}});
}

fit::DataMessage sleepLevel(int64_t time, int level)
{
    return message(275, {{253, double(time)}, {0, double(level)}});
}

fit::DataMessage monitoring(int64_t time, std::initializer_list<std::pair<uint8_t, double>> values)
{
    fit::DataMessage m = message(55, values);
    check(m.setInteger(253, time));
    return m;
}

Bytes encode(const std::vector<fit::DataMessage> &messages, bool withFileId)
{
    fit::FitFileBuilder builder;
    if (withFileId)
        check(builder.add(fileId(32)));
    for (const fit::DataMessage &m : messages)
        check(builder.add(m));
    fit::Result<std::vector<uint8_t>> bytes = builder.build().toBytes();
    if (!bytes)
        std::abort();
    return bytes.value();
}

} // namespace wellness
