#include "fit_codec/profile/message_descriptor.h"

#include "fit_codec/error.h"

#include "training/fit/profile/profile.h"

#include <algorithm>

namespace fit_codec {
namespace {

std::vector<MessageDescriptor> buildDescriptors()
{
    std::vector<MessageDescriptor> descriptors;
    for (const fit::profile::MessageDef &m : fit::profile::messages()) {
        MessageDescriptor descriptor;
        descriptor.number = m.number;
        descriptor.name = m.name;
        descriptor.className = m.className;
        for (const fit::profile::FieldDef &f : m.fields) {
            auto info = std::make_shared<FieldInfo>();
            info->id = f.number;
            info->name = std::string(f.name);
            info->type = f.type;
            info->scale = f.scale;
            info->offset = f.offset;
            info->units = std::string(f.units);
            info->mainTypeName = std::string(f.typeName);
            for (const fit::profile::SubFieldDef &s : f.subFields) {
                SubField sub{std::string(s.name), s.type, s.scale, s.offset, {}};
                for (const fit::profile::SubFieldRef &r : s.refs)
                    sub.referenceMap.emplace_back(r.field,
                                                  std::vector<int64_t>(r.values.begin(), r.values.end()));
                info->subFields.push_back(std::move(sub));
            }
            descriptor.emptyFields.emplace_back(info, 0);
            descriptor.fields.push_back(std::move(info));
        }
        descriptor.byNumber.fill(-1);
        for (size_t i = descriptor.fields.size(); i-- > 0;)
            descriptor.byNumber[descriptor.fields[i]->id] = int16_t(i);
        descriptors.push_back(std::move(descriptor));
    }
    std::sort(descriptors.begin(), descriptors.end(),
              [](const MessageDescriptor &a, const MessageDescriptor &b) { return a.number < b.number; });
    return descriptors;
}

} // namespace

std::span<const MessageDescriptor> profileDescriptors()
{
    static const std::vector<MessageDescriptor> descriptors = buildDescriptors();
    return descriptors;
}

const MessageDescriptor *findDescriptor(uint16_t globalNumber)
{
    const std::span<const MessageDescriptor> descriptors = profileDescriptors();
    const auto it = std::lower_bound(descriptors.begin(), descriptors.end(), globalNumber,
                                     [](const MessageDescriptor &s, uint16_t n) { return s.number < n; });
    return it != descriptors.end() && it->number == globalNumber ? &*it : nullptr;
}

const std::shared_ptr<const FieldInfo> &profileFieldInfo(uint16_t message, uint8_t field)
{
    const MessageDescriptor *descriptor = findDescriptor(message);
    const int index = descriptor ? descriptor->indexOf(field) : -1;
    if (index < 0)
        throw FitError(ErrorKind::Argument, "No profile field " + std::to_string(field) + " in message " +
                                                std::to_string(message));
    return descriptor->fields[size_t(index)];
}

} // namespace fit_codec
