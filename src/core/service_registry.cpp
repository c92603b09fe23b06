/*
 * Stores services by type and tag, builds lazy ones at their first lookup and destroys them in
 * reverse order of a running number, taken on registration and again when a lazy instance is
 * built. The mutex is recursive because lookup() holds it while a builder or start hook runs:
 * these may re-enter from the same thread, while other threads wait. Removed instances are
 * released after the lock.
 */
#include "core/service_registry.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

namespace zavoriz {

// The demangler allocates its result with malloc, hence free(), which also accepts the null of a
// failure; the raw name is used then.
std::string readableTypeName(const std::type_info &type)
{
    int status = 0;
    char *demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return name;
}

ServiceRegistry::~ServiceRegistry()
{
    clear();
}

ServiceRegistry &ServiceRegistry::instance()
{
    static ServiceRegistry *registry = new ServiceRegistry; // emptied by clear(), never destroyed
    return *registry;
}

void ServiceRegistry::clear()
{
    std::vector<Entry> doomed;
    {
        std::lock_guard lock(m_mutex);
        for (auto &[key, entry] : m_entries)
            doomed.push_back(std::move(entry));
        m_entries.clear();
    }
    // A lazy service outranks what its builder looked up: with lazy A at 0 and lazy B at 1, A's
    // builder fetching B gives B 2 and A 3, so A goes first.
    std::sort(doomed.begin(), doomed.end(), [](const Entry &a, const Entry &b) { return a.order > b.order; });
    for (Entry &entry : doomed)
        entry.instance.reset(); // newest first; outside the lock, so destructors may look up
}

bool ServiceRegistry::add(const Key &key, Entry entry)
{
    std::lock_guard lock(m_mutex);
    if (m_entries.count(key))
        return false;
    entry.order = m_nextOrder++;
    m_entries.emplace(key, std::move(entry));
    return true;
}

void *ServiceRegistry::lookup(const Key &key, bool required)
{
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        if (required)
            throwNotRegistered(key);
        return nullptr;
    }
    if (!it->second.instance && it->second.builder) {
        // Build outside the entry: the builder may look up (and so insert into) the registry.
        auto builder = std::move(it->second.builder);
        // A moved-from function has an unspecified state, so it is emptied explicitly; a builder
        // that looks up its own key then finds neither builder nor instance instead of recursing.
        it->second.builder = nullptr;
        std::shared_ptr<void> built;
        try {
            built = builder();
        } catch (...) {
            it = m_entries.find(key);
            if (it != m_entries.end())
                it->second.builder = std::move(builder); // a later lookup tries again
            throw;
        }
        it = m_entries.find(key);
        if (it == m_entries.end())
            return nullptr;
        // A null result is not retried: with the builder gone, later get() calls throw and find()
        // gives null.
        it->second.instance = std::move(built);
        it->second.order = m_nextOrder++;
        // The instance is stored before its start hook runs, so the hook can look up its own
        // service.
        if (it->second.instance && it->second.start)
            it->second.start(it->second.instance.get());
        it = m_entries.find(key);
        if (it == m_entries.end())
            return nullptr;
    }
    if (!it->second.instance && required)
        throwNotRegistered(key);
    return it->second.instance.get();
}

bool ServiceRegistry::remove(const Key &key)
{
    Entry doomed;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(key);
        if (it == m_entries.end())
            return false;
        doomed = std::move(it->second);
        m_entries.erase(it);
    }
    return true; // doomed's instance goes here, outside the lock
}

bool ServiceRegistry::contains(const Key &key) const
{
    std::lock_guard lock(m_mutex);
    return m_entries.count(key) > 0;
}

void ServiceRegistry::throwNotRegistered(const Key &key)
{
    int status = 0;
    char *demangled = abi::__cxa_demangle(key.type.name(), nullptr, nullptr, &status);
    const std::string name = status == 0 && demangled ? demangled : key.type.name();
    std::free(demangled);
    std::string message = "No service registered for " + name;
    if (!key.tag.isEmpty())
        message += " (tag \"" + key.tag.toStdString() + "\")";
    throw ServiceNotRegistered(message);
}

} // namespace zavoriz
