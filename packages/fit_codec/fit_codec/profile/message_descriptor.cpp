/*
 * Converts entries of the fit::profile table into MessageDescriptors on demand and hands out
 * pointers to them. A lookup by number finds an index in the sorted table, and that index leads to
 * a slot which is filled under a lock the first time and read without one afterwards. Filled slots
 * are not replaced, so callers can hold on to the pointers and references they get.
 */
#include "fit_codec/profile/message_descriptor.h"

#include "fit_codec/error.h"

#include "training/fit/profile/profile.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace fit_codec {
namespace {

// Both field lists share one FieldInfo per field. The names of the message are string views, so
// the text behind the profile entry has to outlive the descriptor.
MessageDescriptor buildDescriptor(const fit::profile::MessageDef &m)
{
    MessageDescriptor descriptor;
    descriptor.number = m.number;
    descriptor.name = m.name;
    descriptor.className = m.className;
    descriptor.fields.reserve(m.fields.size());
    descriptor.emptyFields.reserve(m.fields.size());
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
        // Has to come before the next line, which moves `info` away and would leave the empty
        // field with a null pointer.
        descriptor.emptyFields.emplace_back(info, 0);
        descriptor.fields.push_back(std::move(info));
    }
    descriptor.byNumber.fill(-1);
    // Runs backwards so that the first entry of a repeated number wins: for a number at indexes 2
    // and 7, the 7 is written first and then replaced by 2. Numbers without a field keep the -1.
    for (size_t i = descriptor.fields.size(); i-- > 0;)
        descriptor.byNumber[descriptor.fields[i]->id] = int16_t(i);
    return descriptor;
}

// One slot per message of the app profile, in its order (by global number). A descriptor is built
// when a file first needs it: a day's file meets two or three of the 119 messages, and building
// them all made the first file read in a process several times slower than the next. A slot
// holds its descriptor once built (published with release, read with acquire); one lock guards
// the building.
struct Slots {
    // Declared first because the two arrays below take their size from it, and members are
    // initialised in declaration order. One index means the same message in all three.
    std::span<const fit::profile::MessageDef> messages = fit::profile::messages();
    // Starts out all null, and null means not built yet.
    std::unique_ptr<std::atomic<const MessageDescriptor *>[]> built =
        std::make_unique<std::atomic<const MessageDescriptor *>[]>(messages.size());
    // Owns what `built` points to; read and written under the lock alone.
    std::unique_ptr<std::unique_ptr<const MessageDescriptor>[]> owned =
        std::make_unique<std::unique_ptr<const MessageDescriptor>[]>(messages.size());
    std::mutex building;
};

Slots &slots()
{
    // A function-local static is initialised once, on the first call, even when several threads
    // arrive together.
    static Slots s;
    return s;
}

// `index` must be below the number of messages; it is not checked here.
const MessageDescriptor &descriptorAt(size_t index)
{
    Slots &s = slots();
    if (const MessageDescriptor *d = s.built[index].load(std::memory_order_acquire))
        return *d;
    const std::lock_guard<std::mutex> lock(s.building);
    // Another thread may have built the descriptor while this one waited for the lock. Relaxed is
    // enough here, since the lock already orders the two.
    if (const MessageDescriptor *d = s.built[index].load(std::memory_order_relaxed))
        return *d;
    // The pointer is published after the descriptor is complete and owned. If the building throws,
    // the slot stays null and a later call tries again.
    s.owned[index] = std::make_unique<const MessageDescriptor>(buildDescriptor(s.messages[index]));
    s.built[index].store(s.owned[index].get(), std::memory_order_release);
    return *s.owned[index];
}

} // namespace

// Builds every descriptor not built so far, unlike a lookup of one number.
std::vector<const MessageDescriptor *> profileDescriptors()
{
    std::vector<const MessageDescriptor *> all;
    all.reserve(slots().messages.size());
    for (size_t i = 0; i < slots().messages.size(); ++i)
        all.push_back(&descriptorAt(i));
    return all;
}

const MessageDescriptor *findDescriptor(uint16_t globalNumber)
{
    const std::span<const fit::profile::MessageDef> messages = slots().messages;
    const auto it =
        std::lower_bound(messages.begin(), messages.end(), globalNumber,
                         [](const fit::profile::MessageDef &m, uint16_t n) { return m.number < n; });
    // The search stops at the first number not below the one asked for: with entries 21 and 23,
    // asking for 22 lands on 23, which must not be returned.
    if (it == messages.end() || it->number != globalNumber)
        return nullptr;
    return &descriptorAt(size_t(it - messages.begin()));
}

const std::shared_ptr<const FieldInfo> &profileFieldInfo(uint16_t message, uint8_t field)
{
    const MessageDescriptor *descriptor = findDescriptor(message);
    // An unknown message and an unknown field both end as -1 and so raise the same error. The
    // reference returned points into the kept descriptor.
    const int index = descriptor ? descriptor->indexOf(field) : -1;
    if (index < 0)
        throw FitError(ErrorKind::Argument, "No profile field " + std::to_string(field) + " in message " +
                                                std::to_string(message));
    return descriptor->fields[size_t(index)];
}

} // namespace fit_codec
