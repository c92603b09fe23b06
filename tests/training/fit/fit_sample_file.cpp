/*
 * Generates a deterministic activity file in memory from formulas of the elapsed second, so that
 * tests can state expected values without a stored fixture. Messages go to a builder in file
 * order: identification, device and developer field description first, then records with a lap
 * after the last record it covers, then session and activity. Running distances link the records
 * to the summaries that close them.
 */
#include "training/fit/fit_sample_file.h"

#include "training/fit/codec/fit_file_builder.h"
#include "training/fit/codec/messages/activity_message.h"
#include "training/fit/codec/messages/file_id_message.h"
#include "training/fit/codec/messages/lap_message.h"
#include "training/fit/codec/messages/record_message.h"
#include "training/fit/codec/messages/session_message.h"

#include <cmath>

namespace fittest {
namespace {

constexpr int64_t kStartMs = 1700000000000;  // 2023-11-14T22:13:20Z

// Aborts on a refused value, since a sample lacking a field would make later test failures
// misleading.
void check(const fit::Status &s)
{
    if (!s)
        std::abort();
}

// Fills the fields that laps and sessions share. The message's own time (253) is its end, start
// plus duration, and fields 7 and 8 get the same duration because the sample has no pauses.
fit::DataMessage summary(uint16_t global, int64_t startMs, int seconds, double distance)
{
    fit::DataMessage m = fit::DataMessage::forWriting(global);
    check(m.setInteger(253, startMs + int64_t(seconds) * 1000));
    check(m.setInteger(2, startMs));
    check(m.setReal(7, seconds));
    check(m.setReal(8, seconds));
    check(m.setReal(9, distance));
    return m;
}

}  // namespace

std::vector<uint8_t> makeActivityFile(int seconds)
{
    fit::FitFileBuilder builder;
    fit::FileIdMessage id;
    check(id.setType(4));
    check(id.setManufacturer(1));
    check(id.setProduct(3906));
    check(id.setSerialNumber(3456789012));
    check(id.setTimeCreated(kStartMs));
    check(builder.add(id));

    fit::DataMessage device = fit::DataMessage::forWriting(23);
    check(device.setInteger(253, kStartMs));
    check(device.setInteger(2, 1));
    check(device.setInteger(4, 3906));
    check(device.setText(27, "Forerunner"));
    check(builder.add(device));

    fit::DataMessage description = fit::DataMessage::forWriting(206);
    check(description.setInteger(0, 0));
    check(description.setInteger(1, 0));
    // 0x84 is UINT16 and must match the type of the developer field created below; the zeros in
    // fields 0 and 1 are the indexes by which the records refer to this description.
    check(description.setInteger(2, 0x84));
    check(description.setText(3, "stride_power"));
    check(builder.add(description));

    auto devField = fit::Field::create(0, "field_description", fit::BaseType::UInt16, std::nullopt, std::nullopt,
                                       "", 0, true);
    double distance = 0;
    // Restarts with each lap, while the other sum runs on to the session.
    double lapDistance = 0;
    int lapStart = 0;
    for (int t = 0; t < seconds; ++t) {
        const double speed = 3.2 + 0.6 * std::sin(t / 97.0);
        // One record stands for one second, so the speed in m/s is also the metres to add.
        distance += speed;
        lapDistance += speed;
        fit::RecordMessage r{fit::DataMessage::forWriting(20)};
        check(r.setInteger(253, kStartMs + int64_t(t) * 1000));
        check(r.setReal(0, 46.0 + 0.01 * std::sin(t / 300.0)));
        check(r.setReal(1, 7.5 + 0.01 * std::cos(t / 300.0)));
        check(r.setReal(2, 420 + 30 * std::sin(t / 600.0)));
        // The remainders keep heart rate within 120 to 179, cadence within 80 to 94 and power
        // within 180 to 299.
        check(r.setInteger(3, 120 + (t * 7) % 60));
        check(r.setInteger(4, 80 + t % 15));
        check(r.setReal(5, distance));
        check(r.setReal(6, speed));
        check(r.setInteger(7, 180 + (t * 13) % 120));
        check(r.setReal(73, speed));
        check(r.setReal(78, 420 + 30 * std::sin(t / 600.0)));
        fit::DeveloperField dev{0, devField.value()};
        check(dev.field.setValue(fit::FieldValue(int64_t(200 + t % 50))));
        r.addDeveloperField(dev);
        check(builder.add(r));
        // The second condition closes a shorter last lap; when the length is a multiple of 900
        // both hold at once and still add a single lap.
        if ((t + 1) % 900 == 0 || t + 1 == seconds) {
            fit::DataMessage lap = summary(19, kStartMs + int64_t(lapStart) * 1000, t + 1 - lapStart, lapDistance);
            check(lap.setInteger(15, 150));
            check(lap.setInteger(25, 1));
            check(lap.setInteger(17, 85));
            check(builder.add(lap));
            lapStart = t + 1;
            lapDistance = 0;
        }
    }
    fit::DataMessage session = summary(18, kStartMs, seconds, distance);
    check(session.setInteger(5, 1));
    check(session.setInteger(16, 148));
    check(session.setText(110, "Run"));
    check(builder.add(session));
    fit::DataMessage activity = fit::DataMessage::forWriting(34);
    check(activity.setInteger(253, kStartMs + int64_t(seconds) * 1000));
    check(activity.setInteger(1, 1));
    check(builder.add(activity));

    auto bytes = builder.build().toBytes();
    if (!bytes)
        std::abort();
    return std::move(bytes).value();
}

}  // namespace fittest
