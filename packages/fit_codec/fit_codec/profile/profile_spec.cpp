/*
 * Turns the shared profile tables into message specs that the codec can search. The specs are
 * built and sorted once, on first use, and then serve the lookups by message number and, through
 * each spec's index table, by field number. Pointers and references handed out point into that one
 * static vector, so they stay valid while the program runs.
 */
#include "fit_codec/profile/profile_spec.h"

#include "fit_codec/error.h"

#include "training/fit/profile/profile.h"

#include <algorithm>

namespace fit_codec {
namespace {

std::vector<MessageSpec> buildSpecs()
{
    std::vector<MessageSpec> specs;
    for (const fit::profile::MessageDef &m : fit::profile::messages()) {
        MessageSpec spec;
        spec.number = m.number;
        spec.name = m.name;
        spec.className = m.className;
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
            // Must come before the next line, which moves info away and leaves it null.
            spec.emptyFields.emplace_back(info, 0);
            spec.fields.push_back(std::move(info));
        }
        spec.byNumber.fill(-1);
        // Runs backwards so that the first of several fields with one number wins; numbers without
        // a field keep -1.
        for (size_t i = spec.fields.size(); i-- > 0;)
            spec.byNumber[spec.fields[i]->id] = int16_t(i);
        specs.push_back(std::move(spec));
    }
    // findSpec searches by halves and needs this ascending order.
    std::sort(specs.begin(), specs.end(),
              [](const MessageSpec &a, const MessageSpec &b) { return a.number < b.number; });
    return specs;
}

} // namespace

std::span<const MessageSpec> profileSpecs()
{
    static const std::vector<MessageSpec> specs = buildSpecs();
    return specs;
}

const MessageSpec *findSpec(uint16_t globalNumber)
{
    const std::span<const MessageSpec> specs = profileSpecs();
    const auto it = std::lower_bound(specs.begin(), specs.end(), globalNumber,
                                     [](const MessageSpec &s, uint16_t n) { return s.number < n; });
    // The search stops at the first number not below the wanted one, so a number that falls in a
    // gap lands on its neighbour and must be compared.
    return it != specs.end() && it->number == globalNumber ? &*it : nullptr;
}

// Throws an Argument error for an unknown message as well as for an unknown field of a known one.
const std::shared_ptr<const FieldInfo> &profileFieldInfo(uint16_t message, uint8_t field)
{
    const MessageSpec *spec = findSpec(message);
    const int index = spec ? spec->indexOf(field) : -1;
    if (index < 0)
        throw FitError(ErrorKind::Argument, "No profile field " + std::to_string(field) + " in message " +
                                                std::to_string(message));
    return spec->fields[size_t(index)];
}

} // namespace fit_codec
