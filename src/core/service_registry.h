#pragma once

#include "utils/recover_failure.h"
#include "utils/then_in.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace zavoriz {

// A lookup of a type (and tag) that nobody registered: a programming error. Its text names the
// type, e.g. "No service registered for zavoriz::SettingsController (tag \"x\")".
class ServiceNotRegistered final : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The readable name of a C++ type ("zavoriz::HttpClient").
std::string readableTypeName(const std::type_info &type);

// The app's long-lived services, repositories and page controllers, found by type, or by type
// and tag. Three ways to register:
//   registerNow<T>(instance)      built by the caller, started (see below) at once;
//   registerLazy<T>(builder)      built and started at the first lookup, then kept;
//   registerAsync<T>(builder)     the builder's future is awaited, then registered as now.
// The first registration of a key wins: a later one keeps the existing instance (and
// registerNow hands that one back). "Started" means: when T has a member `void onInit()`, it
// is called once the instance is registered.
//
// The registry owns its instances and destroys them, newest first, in clear() or its
// destructor; start-up calls clear() before the QApplication ends. Any thread may look up;
// builders run on the thread of the first lookup (normally the UI thread). A lazy builder may
// look up other services.
//
//   ServiceRegistry &registry = ServiceRegistry::instance();
//   registry.registerNow<RequestLogProvider>(std::make_shared<RequestLogProvider>());
//   registry.registerLazy<SettingsController>([] { return std::make_shared<SettingsController>(); });
//   HttpClient &client = registry.get<HttpClient>();
//   SleepChartsController &charts = registry.get<SleepChartsController>("sleep_charts");
class ServiceRegistry {
public:
    ServiceRegistry() = default;
    ~ServiceRegistry();
    ServiceRegistry(const ServiceRegistry &) = delete;
    ServiceRegistry &operator=(const ServiceRegistry &) = delete;

    // The process-wide registry.
    static ServiceRegistry &instance();

    // An object that lives as long as the registry: a continuation that uses the registry takes
    // it as its context, so it is dropped, not run, once the registry is gone. It belongs to the
    // thread that made the registry (the UI thread).
    QObject *lifetime() const { return m_lifetime.get(); }

    template <typename T> T &registerNow(std::shared_ptr<T> instance, const QString &tag = {});

    template <typename T>
    void registerLazy(std::function<std::shared_ptr<T>()> builder, const QString &tag = {});

    // The future ends with the registered instance (the existing one when the key was
    // already taken), or nullptr when the builder's future failed or ended without a result.
    template <typename T>
    QFuture<T *> registerAsync(std::function<QFuture<std::shared_ptr<T>>()> builder, const QString &tag = {});

    // The instance; builds a lazy one first. Throws ServiceNotRegistered naming the type
    // when the key is unknown.
    template <typename T> T &get(const QString &tag = {});

    // Like get(), but nullptr when the key is unknown.
    template <typename T> T *find(const QString &tag = {});

    template <typename T> bool isRegistered(const QString &tag = {}) const;

    // Removes and destroys one registration (a controller that lived only while its view did).
    template <typename T> bool unregister(const QString &tag = {});

    // Destroys every instance, newest registration first.
    void clear();

private:
    struct Key {
        std::type_index type;
        QString tag;
        bool operator<(const Key &other) const
        {
            return type != other.type ? type < other.type : tag < other.tag;
        }
    };
    struct Entry {
        std::shared_ptr<void> instance;
        std::function<std::shared_ptr<void>()> builder; // lazy, not yet built
        std::function<void(void *)> start;
        quint64 order = 0;
    };

    template <typename T> static std::function<void(void *)> starter();
    template <typename T> static Key keyOf(const QString &tag)
    {
        return Key{std::type_index(typeid(T)), tag};
    }

    void *lookup(const Key &key, bool required);
    bool add(const Key &key, Entry entry); // false: the key was taken
    bool remove(const Key &key);
    bool contains(const Key &key) const;
    [[noreturn]] static void throwNotRegistered(const Key &key);

    mutable std::recursive_mutex m_mutex;
    std::map<Key, Entry> m_entries;
    quint64 m_nextOrder = 0;
    std::unique_ptr<QObject> m_lifetime = std::make_unique<QObject>();
};

template <typename T> std::function<void(void *)> ServiceRegistry::starter()
{
    if constexpr (requires(T & t) { t.onInit(); })
        return [](void *p) { static_cast<T *>(p)->onInit(); };
    else
        return {};
}

template <typename T> T &ServiceRegistry::registerNow(std::shared_ptr<T> instance, const QString &tag)
{
    const Key key = keyOf<T>(tag);
    Entry entry;
    entry.instance = std::static_pointer_cast<void>(instance);
    entry.start = starter<T>();
    if (add(key, entry) && entry.start)
        entry.start(instance.get());
    return *static_cast<T *>(lookup(key, true));
}

template <typename T>
void ServiceRegistry::registerLazy(std::function<std::shared_ptr<T>()> builder, const QString &tag)
{
    Entry entry;
    entry.builder = [builder = std::move(builder)]() -> std::shared_ptr<void> { return builder(); };
    entry.start = starter<T>();
    add(keyOf<T>(tag), std::move(entry));
}

template <typename T>
QFuture<T *> ServiceRegistry::registerAsync(std::function<QFuture<std::shared_ptr<T>>()> builder,
                                            const QString &tag)
{
    QFuture<std::shared_ptr<T>> built = builder();
    return ifFailed(recoverFailure(andThen(built,
                                           [this, tag](std::shared_ptr<T> instance) -> T * {
                                               if (!instance)
                                                   return nullptr;
                                               return &registerNow<T>(std::move(instance), tag);
                                           }),
                                   [](const std::exception &) -> T * { return nullptr; }),
                    []() -> T * { return nullptr; });
}

template <typename T> T &ServiceRegistry::get(const QString &tag)
{
    return *static_cast<T *>(lookup(keyOf<T>(tag), true));
}

template <typename T> T *ServiceRegistry::find(const QString &tag)
{
    return static_cast<T *>(lookup(keyOf<T>(tag), false));
}

template <typename T> bool ServiceRegistry::isRegistered(const QString &tag) const
{
    return contains(keyOf<T>(tag));
}

template <typename T> bool ServiceRegistry::unregister(const QString &tag)
{
    return remove(keyOf<T>(tag));
}

} // namespace zavoriz
