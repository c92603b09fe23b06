#include "training/fit_import/fit_activity_writer.h"

#include "training/fit/codec/crc.h"
#include "training/fit/codec/field.h"
#include "training/fit/codec/fit_file_builder.h"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <span>

namespace fitwrite {
namespace {

void check(const fit::Status &s)
{
    if (!s)
        std::abort();
}

fit::DataMessage summary(uint16_t global, int64_t startMs, double seconds)
{
    fit::DataMessage m = fit::DataMessage::forWriting(global);
    check(m.setInteger(253, startMs + int64_t(seconds * 1000)));
    check(m.setInteger(2, startMs));
    check(m.setReal(7, seconds));
    check(m.setReal(8, seconds));
    return m;
}

} // namespace

void set(fit::DataMessage &m, uint8_t field, int64_t value)
{
    check(m.setInteger(field, value));
}

void setReal(fit::DataMessage &m, uint8_t field, double value)
{
    check(m.setReal(field, value));
}

fit::DataMessage fileId(const FileIdParams &params)
{
    fit::DataMessage m = fit::DataMessage::forWriting(0);
    set(m, 0, params.type);
    if (params.manufacturer)
        set(m, 1, *params.manufacturer);
    if (params.product)
        set(m, 2, *params.product);
    if (params.serialNumber)
        set(m, 3, *params.serialNumber);
    if (params.timeCreated)
        set(m, 4, *params.timeCreated);
    if (params.productName)
        check(m.setText(8, *params.productName));
    return m;
}

fit::DataMessage session(int64_t startMs, double seconds, std::optional<int> sport,
                         std::optional<std::string> profileName)
{
    fit::DataMessage m = summary(18, startMs, seconds);
    if (sport)
        set(m, 5, *sport);
    if (profileName)
        check(m.setText(110, *profileName));
    return m;
}

fit::DataMessage lap(int64_t startMs, double seconds)
{
    return summary(19, startMs, seconds);
}

fit::DataMessage length(int64_t startMs, double seconds)
{
    fit::DataMessage m = fit::DataMessage::forWriting(101);
    check(m.setInteger(253, startMs + int64_t(seconds * 1000)));
    check(m.setInteger(2, startMs));
    check(m.setReal(3, seconds));
    check(m.setReal(4, seconds));
    return m;
}

fit::DataMessage record(int64_t ms, int t, bool gps)
{
    fit::DataMessage r = fit::DataMessage::forWriting(20);
    set(r, 253, ms);
    if (gps) {
        setReal(r, 0, 47.3769 + 0.001 * std::sin(t / 300.0));
        setReal(r, 1, 8.5417 + 0.001 * std::cos(t / 300.0));
    }
    setReal(r, 2, 420 + 10 * std::sin(t / 600.0));
    set(r, 3, 120 + (t * 7) % 60);
    set(r, 4, 80 + t % 15);
    setReal(r, 5, t * 3.0);
    setReal(r, 6, 3.0);
    set(r, 7, 180 + (t * 13) % 120);
    return r;
}

std::vector<uint8_t> encode(const std::vector<fit::DataMessage> &messages)
{
    fit::FitFileBuilder builder;
    for (const fit::DataMessage &m : messages)
        check(builder.add(m));
    auto bytes = builder.build().toBytes();
    if (!bytes)
        std::abort();
    return std::move(bytes).value();
}

std::vector<uint8_t> runActivity(int seconds, int lapSeconds, bool gps, bool developerFields,
                                 const FileIdParams &file)
{
    std::vector<fit::DataMessage> messages;
    messages.push_back(fileId(file));
    std::optional<fit::Field> devField;
    if (developerFields) {
        fit::DataMessage developerId = fit::DataMessage::forWriting(207);
        set(developerId, 3, 0);
        messages.push_back(developerId);
        fit::DataMessage description = fit::DataMessage::forWriting(206);
        set(description, 0, 0);
        set(description, 1, 0);
        set(description, 2, 0x84);
        check(description.setText(3, "stride_power"));
        messages.push_back(description);
        devField = fit::Field::create(0, "stride_power", fit::BaseType::UInt16, std::nullopt, std::nullopt,
                                      "", 0, true)
                       .value();
    }
    int lapStart = 0;
    for (int t = 0; t < seconds; ++t) {
        fit::DataMessage r = record(kStartMs + int64_t(t) * 1000, t, gps);
        if (devField) {
            fit::DeveloperField dev{0, *devField};
            check(dev.field.setValue(fit::FieldValue(int64_t(200 + t % 50))));
            r.addDeveloperField(dev);
        }
        messages.push_back(r);
        if ((t + 1) % lapSeconds == 0 || t + 1 == seconds) {
            fit::DataMessage l = lap(kStartMs + int64_t(lapStart) * 1000, t + 1 - lapStart);
            setReal(l, 9, (t + 1 - lapStart) * 3.0);
            set(l, 11, (t + 1 - lapStart) / 10);
            set(l, 15, 150);
            set(l, 25, 1);
            messages.push_back(l);
            lapStart = t + 1;
        }
    }
    fit::DataMessage s = session(kStartMs, seconds);
    setReal(s, 9, seconds * 3.0);
    setReal(s, 14, 3.0);
    setReal(s, 15, 3.5);
    set(s, 16, 148);
    set(s, 17, 179);
    messages.push_back(s);
    return encode(messages);
}

std::vector<uint8_t> misfitRide(int seconds)
{
    fit::DataMessage s = session(kStartMs, seconds, 2, std::string("Ride"));
    setReal(s, 9, seconds * 5.0);
    fit::DataMessage l = lap(kStartMs, seconds);
    fit::FitFileBuilder builder;
    check(builder.add(fileId()));
    check(builder.add(l));
    check(builder.add(s));
    fit::FitFile file = builder.build();
    file.crc = 0;
    file.parts.front().crc = 0;

    // Under local id 1, so the builder's definitions under local id 0 stay in force.
    const auto definition = std::make_shared<const fit::DefinitionMessage>(
        20, fit::Endian::Little,
        std::vector<fit::FieldDefinition>{{253, 4, fit::BaseType::UInt32},
                                          {3, 1, fit::BaseType::UInt8},
                                          {5, 1, fit::BaseType::UInt32},
                                          {6, 3, fit::BaseType::UInt16},
                                          {4, 1, fit::BaseType::UInt8},
                                          {7, 2, fit::BaseType::UInt16}});
    std::vector<fit::FitRecord> records;
    fit::FitRecord head;
    head.header.localId = 1;
    head.header.isDefinition = true;
    head.definition = definition;
    records.push_back(head);
    const auto layout = fit::MessageFactory::layoutFor(definition, {}).value();
    for (int t = 0; t < seconds; ++t) {
        const uint32_t fitSeconds = uint32_t((kStartMs + int64_t(t) * 1000) / 1000 - 631065600);
        const uint16_t power = uint16_t(200 + t % 40);
        auto bytes = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{
            uint8_t(fitSeconds), uint8_t(fitSeconds >> 8), uint8_t(fitSeconds >> 16), uint8_t(fitSeconds >> 24),
            uint8_t(130 + t % 20), uint8_t(t), 0x10, 0x27, 0x00, uint8_t(85 + t % 10), uint8_t(power),
            uint8_t(power >> 8)});
        fit::FitRecord r;
        r.header.localId = 1;
        r.message = fit::DataMessage::decoded(layout, std::move(bytes), 0);
        records.push_back(std::move(r));
    }
    // file_id (definition and data) first, then the records, then the lap and the session.
    file.records.insert(file.records.begin() + 2, records.begin(), records.end());
    file.parts.front().recordCount = file.records.size();
    auto bytes = file.toBytes();
    if (!bytes)
        std::abort();
    return std::move(bytes).value();
}

std::vector<uint8_t> tinyRecordsFile(size_t count)
{
    const std::vector<uint8_t> base = encode({fileId(), session(kStartMs, 60)});
    const size_t headerSize = base[0];
    std::vector<uint8_t> records(base.begin() + long(headerSize), base.end() - 2);
    // A definition of record (20) under local id 1 with no field, then its one-byte data records.
    const uint8_t definition[] = {0x41, 0, 0, 20, 0, 0};
    records.insert(records.end(), std::begin(definition), std::end(definition));
    records.insert(records.end(), count, uint8_t(0x01));
    std::vector<uint8_t> out(base.begin(), base.begin() + long(headerSize));
    const uint32_t length = uint32_t(records.size());
    for (int i = 0; i < 4; ++i)
        out[size_t(4 + i)] = uint8_t(length >> (8 * i));
    if (headerSize >= 14) {
        const uint16_t headerCrc = fit::crc16(std::span<const uint8_t>(out.data(), 12));
        out[12] = uint8_t(headerCrc);
        out[13] = uint8_t(headerCrc >> 8);
    }
    out.insert(out.end(), records.begin(), records.end());
    const uint16_t crc = fit::crc16(out);
    out.push_back(uint8_t(crc));
    out.push_back(uint8_t(crc >> 8));
    return out;
}

} // namespace fitwrite
