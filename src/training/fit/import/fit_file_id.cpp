/*
 * Derives the recording device and the session id from a FIT file's identifying messages, and
 * judges its file type. Two scans pick the first file_id and the creator's device_info out of the
 * records, and the results go as optionals to deviceOf and idFromFileId, which work without the
 * file itself. Missing or unrecognised values become placeholders for the device, while an id that
 * cannot be formed comes back as nothing.
 */
#include "training/fit/import/fit_parser.h"

#include "training/fit/codec/fit_file.h"
#include "training/fit/codec/messages/device_info_message.h"
#include "training/fit/codec/messages/file_id_message.h"
#include "training/fit/import/fit_import_support.h"
#include "training/fit/profile/generated/profile_types.h"

// What the file_id message tells: the file type, the recording device and the session id.

namespace zavoriz {

using fit_import::garminName;
using fit_import::polarName;
using fit_import::unknownName;

namespace {

// Stops at the first match, so in a chained file the file_id of a later part has no influence.
std::optional<fit::FileIdMessage> firstFileId(const fit::FitFile &file)
{
    for (const fit::FitRecord &record : file.records)
        if (!record.isDefinition())
            if (auto id = record.message.as<fit::FileIdMessage>())
                return id;
    return std::nullopt;
}

// Returns a copy of the message, which keeps the decoded bytes it views alive on its own.
std::optional<fit::DataMessage> creatorDeviceInfo(const fit::FitFile &file)
{
    for (const fit::FitRecord &record : file.records)
        if (!record.isDefinition() && fit_import::isCreatorDeviceInfo(record.message))
            return record.message;
    return std::nullopt;
}

QString manufacturerText(std::optional<int64_t> number)
{
    if (!number)
        return unknownName();
    const std::optional<fit::Manufacturer> m = fit::ManufacturerExt::fromValue(*number);
    // An empty optional equals no enumerator, so a number that fromValue does not recognise falls
    // through to the unknown name.
    if (m == fit::Manufacturer::garmin)
        return garminName();
    if (m == fit::Manufacturer::polarElectro)
        return polarName();
    return unknownName(); // another maker, or a number the profile does not know
}

} // namespace

QString fit_import::notARecordedActivity(std::optional<int64_t> fileType)
{
    // The kinds of FIT file a device writes besides activities, by their file type number.
    static constexpr std::pair<int64_t, const char *> kinds[] = {{1, "a device file"},
                                                                 {2, "a settings file"},
                                                                 {3, "a sport settings file"},
                                                                 {5, "a workout file"},
                                                                 {6, "a course file"},
                                                                 {7, "a schedule file"},
                                                                 {9, "a weight file"},
                                                                 {10, "a totals file"},
                                                                 {11, "a goals file"},
                                                                 {14, "a blood pressure file"},
                                                                 {15, "a monitoring file"},
                                                                 {20, "an activity summary file"},
                                                                 {28, "a daily monitoring file"},
                                                                 {32, "a monitoring file"},
                                                                 {34, "a segment file"},
                                                                 {35, "a segment list file"},
                                                                 {40, "a data screen configuration file"}};
    // Type 6 gives "This is a course file, not a recorded activity". An absent type, or one not in
    // the table such as 4, gets the general sentence below.
    if (fileType)
        for (const auto &[number, kind] : kinds)
            if (number == *fileType)
                return QStringLiteral("This is %1, not a recorded activity").arg(QLatin1String(kind));
    return QStringLiteral("This file holds no recorded activity");
}

// Only activity and workout files pass; an absent or unrecognised type does not.
bool isValidFile(std::optional<int64_t> type)
{
    if (!type)
        return false;
    const std::optional<fit::FileType> t = fit::FileTypeExt::fromValue(*type);
    return t == fit::FileType::activity || t == fit::FileType::workout;
}

QString parseProductName(int64_t product, std::optional<int64_t> manufacturer)
{
    // Product numbers are looked up in one maker's list only, so the same number from another
    // maker must not reach that lookup. An unrecognised manufacturer also compares unequal and
    // ends here.
    if (!manufacturer || fit::ManufacturerExt::fromValue(*manufacturer) != fit::Manufacturer::garmin)
        return unknownName();
    const std::optional<fit::GarminProduct> p = fit::GarminProductExt::fromValue(product);
    if (!p)
        return unknownName(); // a product newer than the profile, or none
    return QString::fromUtf8(fit::toString(*p));
}

Device parseDevice(const fit::FitFile &file)
{
    return fit_import::deviceOf(firstFileId(file), creatorDeviceInfo(file));
}

Device fit_import::deviceOf(const std::optional<fit::FileIdMessage> &id,
                            const std::optional<fit::DataMessage> &creator)
{
    Device device{.serialNumber = QStringLiteral("-1"), .deviceType = unknownName()};
    // Without a file_id the creator message is not consulted at all: maker and product stay
    // unknown and the serial number stays "-1".
    if (!id) {
        device.manufacturer = unknownName();
        device.product = unknownName();
        return device;
    }
    device.manufacturer = manufacturerText(id->manufacturer());
    // The creator's device_info completes what the file_id leaves out, when it names the same maker.
    const bool sameMaker = creator && (!id->manufacturer() || creator->getInteger(2) == id->manufacturer());
    std::optional<int64_t> product = id->product();
    std::optional<std::string> productName = id->productName();
    std::optional<int64_t> serial = id->serialNumber();
    // The creator also counts when the file_id names no maker. Each gap is filled separately, so
    // the file_id's own values win and one device can combine both sources.
    if (sameMaker) {
        if (!product)
            product = creator->getInteger(4);
        if (!productName)
            productName = creator->getText(27);
        if (!serial)
            serial = creator->getInteger(3);
    }
    if (productName && !productName->empty())
        device.product = QString::fromStdString(*productName);
    else
        device.product = parseProductName(product.value_or(-1), id->manufacturer());
    // Each watch keeps a device row of its own: the serial number tells two of one maker apart.
    if (serial)
        device.serialNumber = QString::number(*serial);
    return device;
}

std::optional<QString> createIdFromFileIdMessage(const fit::FitFile &file,
                                                 const std::vector<TrainingSubSession> &subSessions)
{
    return fit_import::idFromFileId(firstFileId(file), subSessions);
}

// Builds the id in one of three forms, chosen by maker: sub-session type with start time, creation
// time alone, or creation time with a suffix. Changing a form gives the same file a different id.
std::optional<QString> fit_import::idFromFileId(const std::optional<fit::FileIdMessage> &id,
                                                const std::vector<TrainingSubSession> &subSessions,
                                                const FitTimeBase &times)
{
    if (!id)
        return std::nullopt;
    // The stored time passes through `times` before use, so the ids below contain the resolved
    // value and not the raw one.
    std::optional<int64_t> created = id->timeCreated();
    if (created)
        created = times.resolve(*created);
    // With no usable creation time, the start of the first sub-session stands in.
    if (!created && !subSessions.empty())
        created = epochMSecs(subSessions.front().startTime);
    const QString manufacturer = manufacturerText(id->manufacturer());
    // Comes before the check for a missing time because this form does not use the creation time.
    // Without sub-sessions, this maker's files continue to the general form at the end.
    if (manufacturer == polarName() && !subSessions.empty())
        return joinedWithNumber(subSessions.front().type, epochMSecs(subSessions.front().startTime));
    if (!created)
        return std::nullopt;
    if (manufacturer == garminName())
        return QString::number(*created);
    // The serial number keeps apart files that two devices created at the same moment; the file
    // type is the second choice. Time 1700000000000 with serial 42 gives "1700000000000_42", and
    // with neither value the id ends in the underscore.
    const std::optional<int64_t> suffix = id->serialNumber() ? id->serialNumber() : id->type();
    return QString::number(*created) + QLatin1Char('_') + (suffix ? QString::number(*suffix) : QString());
}

} // namespace zavoriz
