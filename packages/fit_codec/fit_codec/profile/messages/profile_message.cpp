/*
 * Gives profile messages their fields by joining two sources: the layout, which says what the
 * record stores, and the descriptor, which says what the profile knows. The constructor settles on
 * one layout made for the message's own descriptor, and the lookups then use it. In a layout's
 * `byNumber`, 0 means not stored and n means stored field n - 1. A profile field that the record
 * lacks is given as the descriptor's shared empty field, not as null.
 */
#include "fit_codec/profile/messages/profile_message.h"

#include "fit_codec/error.h"
#include "fit_codec/profile/messages/generated/messages.h"

namespace fit_codec {

namespace {

// The descriptor of the profile layout the definition was given, when it is of that number (as
// for every record read from a file), so that each record does not look it up again.
const MessageDescriptor *descriptorFor(uint16_t globalNumber, const DefinitionMessage &definition)
{
    // The constructor dereferences the result, so `globalNumber` has to be one that the profile
    // knows.
    const FieldLayout *layout = definition.layout();
    if (layout != nullptr && layout->descriptor != nullptr && layout->descriptor->number == globalNumber)
        return layout->descriptor;
    return findDescriptor(globalNumber);
}

} // namespace

ProfileMessage::ProfileMessage(uint16_t globalNumber, std::shared_ptr<const DefinitionMessage> definition,
                               std::vector<DeveloperField> developerFields)
    : ProfileMessage(descriptorFor(globalNumber, *definition), std::move(definition),
                     std::move(developerFields))
{
}

// The arguments are references, so the definition is read above before it moves here.
ProfileMessage::ProfileMessage(const MessageDescriptor *descriptor,
                               std::shared_ptr<const DefinitionMessage> &&definition,
                               std::vector<DeveloperField> &&developerFields)
    : DataMessage(descriptor->name, descriptor->number, std::move(definition), std::move(developerFields)),
      m_descriptor(descriptor)
{
    // Goes through the base class, because the `definition` parameter has been moved from by now.
    const FieldLayout *layout = definitionMessage()->layout();
    if (layout == nullptr) {
        // A definition without a layout stores nothing as far as lookups go, so the profile's
        // fields all read as empty.
        layout = &FieldLayout::empty();
    } else if (layout->descriptor != m_descriptor) {
        // The definition was laid out for another descriptor, or for none, so its fields are laid
        // out again for this one. The member keeps that layout alive after the constructor ends.
        m_ownLayout = std::make_unique<FieldLayout>(
            FieldLayout::forProfile(definitionMessage()->fieldDefinitions(), *m_descriptor));
        layout = m_ownLayout.get();
    }
    layOut(*layout);
}

// Gives one entry per profile field, in the profile's order and not the record's; a stored number
// that the profile lacks does not appear.
std::vector<const Field *> ProfileMessage::fields() const
{
    std::vector<const Field *> out;
    out.reserve(m_descriptor->fields.size());
    for (size_t i = 0; i < m_descriptor->fields.size(); ++i) {
        const uint8_t stored = layout().byNumber[m_descriptor->fields[i]->id];
        out.push_back(stored != 0 ? &storedField(stored - 1u) : &m_descriptor->emptyFields[i]);
    }
    return out;
}

// The stored field comes first, then the profile's empty one; null means that neither knows the
// number.
const Field *ProfileMessage::getField(uint8_t number) const
{
    if (const uint8_t stored = layout().byNumber[number]; stored != 0)
        return &storedField(stored - 1u);
    const int index = m_descriptor->indexOf(number);
    return index < 0 ? nullptr : &m_descriptor->emptyFields[size_t(index)];
}

// None means the field is absent or of size 0, while an empty list means it is stored but no value
// converts to a real. Values that do not convert are dropped, so later ones move up: 1.5, none,
// 2.5 gives 1.5, 2.5.
std::optional<std::vector<double>> ProfileMessage::realsOf(uint8_t number) const
{
    const Field *field = getField(number);
    if (field == nullptr || field->size() == 0)
        return std::nullopt;
    std::vector<double> out;
    for (const std::optional<Value> &v : field->getValues())
        if (const std::optional<double> real = valueAsReal(v))
            out.push_back(*real);
    return out;
}

std::optional<int64_t> MonitoringMessage::steps() const
{
    // Uses the same helper as the day's totals, with the activity type (5) and the cycles (3), but
    // passes no sub-field chooser prepared for the definition.
    const RecordValues v = values();
    return monitoringSteps(v, v.stored(5), v.stored(3));
}

} // namespace fit_codec
