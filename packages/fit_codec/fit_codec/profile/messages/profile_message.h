#pragma once

#include "fit_codec/data_message.h"
#include "fit_codec/profile/message_descriptor.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fit_codec {

// The base of every profile message class: its field list is the profile's, each field sized from
// the definition (0 when the definition lacks it); it stores at most one field per number.
// Getters are one line over integerOf/realOf/textOf.
class ProfileMessage : public DataMessage {
public:
    std::vector<const Field *> fields() const override;
    const Field *getField(uint8_t number) const override;
    size_t fieldCount() const { return m_descriptor->fields.size(); }

protected:
    ProfileMessage(uint16_t globalNumber, std::shared_ptr<const DefinitionMessage> definition,
                   std::vector<DeveloperField> developerFields);

    // The getter rule: none for an absent field or one of size 0, else its first value read with
    // its valid sub-field (value()).
    std::optional<int64_t> integerOf(uint8_t number) const { return integerValue(number); }
    std::optional<double> realOf(uint8_t number) const { return realValue(number); }
    std::optional<std::string> textOf(uint8_t number) const { return valueAsText(value(number)); }
    // Every value of the field in order, each decoded with the field's scale and offset, invalid
    // raw values included; none for an absent field or one of size 0.
    std::optional<std::vector<double>> realsOf(uint8_t number) const;

private:
    ProfileMessage(const MessageDescriptor *descriptor, std::shared_ptr<const DefinitionMessage> &&definition,
                   std::vector<DeveloperField> &&developerFields);

    const MessageDescriptor *m_descriptor = nullptr;
    std::unique_ptr<FieldLayout> m_ownLayout; // for a definition of another global number
};

// The step count of a monitoring record (MonitoringMessage::steps): field 3 through its steps
// sub-field, only for walking (6) and running (1); given the record's stored activity_type (5)
// and cycles (3), and the chooser of the cycles' sub-field where the caller keeps one for the
// layout (else it is chosen as any getter chooses it). Inline: the day's parser reads every
// record so.
[[gnu::always_inline]] inline std::optional<int64_t>
monitoringSteps(const RecordValues &values, const FieldLayout::Stored *activityType,
                const FieldLayout::Stored *cycles, const SubFieldChooser *cyclesSubField = nullptr)
{
    const std::optional<int64_t> type = values.read<int64_t>(activityType, false);
    if (type != 6 && type != 1)
        return std::nullopt;
    if (cycles == nullptr || cyclesSubField == nullptr)
        return values.read<int64_t>(cycles, true);
    return values.readWith<int64_t>(*cycles, cycles->hasSubFields ? cyclesSubField->choose(values) : nullptr);
}

// The class of one profile field, keyed by its message and field number; its one constructor
// argument is the size the definition gives it.
template <uint16_t MessageNumber, uint8_t FieldNumber> class ProfileField final : public Field {
public:
    explicit ProfileField(int size) : Field(profileFieldInfo(MessageNumber, FieldNumber), size) {}
};

} // namespace fit_codec
