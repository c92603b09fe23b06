/*
 * Exercises a registry that holds one instance for a type and an optional text tag, using small
 * structs whose counters, values and destructors reveal what the registry did. Instances enter it
 * ready-made, through a builder run at the first lookup, or through a builder that returns a
 * future. The tests pin down the rules other code relies on: the first registration wins, a start
 * hook runs once, a failed build leaves nothing half registered, and clearing destroys the newest
 * first. Each test has its own local registry, so none depends on the process-wide one or on the
 * order of the tests.
 */
#include "core/service_registry.h"

#include "app/await_future.h"

#include <gtest/gtest.h>

#include <QtConcurrent/QtConcurrentRun>

#include <string>
#include <vector>

namespace zavoriz {
namespace {

struct SleepChartsController {
    int id = 0;
};

// The registry calls onInit() on types that have it; the counter shows whether that happened once,
// twice or not at all.
struct Started {
    void onInit() { ++starts; }
    int starts = 0;
};

// The default of 7 marks an instance built without arguments; the tests give rivals other values,
// such as 99, to see which one was kept.
struct Repository {
    int value = 7;
};

struct Consumer {
    Repository *repository = nullptr;
};

// Writes its name to the log when destroyed, which makes the order of destruction visible. The log
// is held by reference and has to outlive the object.
struct Recorder {
    Recorder(std::vector<std::string> &log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~Recorder() { m_log.push_back(m_name); }
    std::vector<std::string> &m_log;
    std::string m_name;
};
// Two separate types are needed, since a second registration of the same type without a tag would
// be ignored.
struct First : Recorder {
    using Recorder::Recorder;
};
struct Second : Recorder {
    using Recorder::Recorder;
};

TEST(ServiceRegistry, TaggedAndUntaggedAreIndependentAndEachIsBuiltOnce)
{
    ServiceRegistry registry;
    int built = 0;
    // Both builders raise the same counter, so it gives the total: 0 after registering, and 2
    // after four lookups, because the repeated ones return the instances already built.
    registry.registerLazy<SleepChartsController>([&] { return std::make_shared<SleepChartsController>(SleepChartsController{++built}); },
                                                 QStringLiteral("sleep_charts"));
    registry.registerLazy<SleepChartsController>([&] { return std::make_shared<SleepChartsController>(SleepChartsController{++built}); });
    EXPECT_EQ(built, 0);   // lazy: nothing built yet
    SleepChartsController &tagged = registry.get<SleepChartsController>(QStringLiteral("sleep_charts"));
    SleepChartsController &plain = registry.get<SleepChartsController>();
    EXPECT_NE(&tagged, &plain);
    EXPECT_EQ(&tagged, &registry.get<SleepChartsController>(QStringLiteral("sleep_charts")));
    EXPECT_EQ(&plain, &registry.get<SleepChartsController>());
    EXPECT_EQ(built, 2);
}

TEST(ServiceRegistry, FirstRegistrationWins)
{
    ServiceRegistry registry;
    auto first = std::make_shared<Repository>();
    Repository &kept = registry.registerNow<Repository>(first);
    // Returns the instance kept from before, not the one passed in, so a caller has to use the
    // returned reference.
    Repository &again = registry.registerNow<Repository>(std::make_shared<Repository>(Repository{99}));
    // A lazy registration does not replace an existing instance either: the value read below is 7,
    // not 99 or 100.
    registry.registerLazy<Repository>([] { return std::make_shared<Repository>(Repository{100}); });
    EXPECT_EQ(&kept, first.get());
    EXPECT_EQ(&again, first.get());
    EXPECT_EQ(registry.get<Repository>().value, 7);
}

TEST(ServiceRegistry, UnknownLookupFailsNamingTheType)
{
    ServiceRegistry registry;
    // Caught by hand and not with EXPECT_THROW, because the message is checked too: it has to name
    // both the full type and the tag.
    try {
        registry.get<Repository>(QStringLiteral("missing"));
        FAIL() << "no exception";
    } catch (const ServiceNotRegistered &error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("zavoriz::(anonymous namespace)::Repository"), std::string::npos) << text;
        EXPECT_NE(text.find("missing"), std::string::npos) << text;
    }
    // find() is the lookup for optional services: it answers null where get() throws.
    EXPECT_EQ(registry.find<Repository>(), nullptr);
    EXPECT_FALSE(registry.isRegistered<Repository>());
}

TEST(ServiceRegistry, StartsNowInstancesAtOnceAndLazyOnesAtFirstLookup)
{
    ServiceRegistry registry;
    Started &now = registry.registerNow<Started>(std::make_shared<Started>());
    EXPECT_EQ(now.starts, 1);
    registry.registerLazy<Started>([] { return std::make_shared<Started>(); }, QStringLiteral("lazy"));
    EXPECT_EQ(registry.get<Started>(QStringLiteral("lazy")).starts, 1);
    // The second lookup returns the same instance without starting it again, so the count stays at
    // 1.
    EXPECT_EQ(registry.get<Started>(QStringLiteral("lazy")).starts, 1);
    registry.registerNow<Started>(std::make_shared<Started>());   // kept the first: not started again
    EXPECT_EQ(now.starts, 1);
}

TEST(ServiceRegistry, LazyBuilderGetsTheRegisteredDependency)
{
    ServiceRegistry registry;
    Repository &repository = registry.registerNow<Repository>(std::make_shared<Repository>());
    // The builder runs inside get<Consumer>() and calls get() on the same registry, so a lookup
    // has to work while another one is still building.
    registry.registerLazy<Consumer>([&registry] {
        return std::make_shared<Consumer>(Consumer{&registry.get<Repository>()});
    });
    EXPECT_EQ(registry.get<Consumer>().repository, &repository);
}

TEST(ServiceRegistry, FailingLazyBuilderCanBeRetried)
{
    ServiceRegistry registry;
    int attempts = 0;
    registry.registerLazy<Repository>([&]() -> std::shared_ptr<Repository> {
        // The first call throws and the second succeeds. The exception reaches the caller of
        // get(), and the registration has to survive it for the next lookup to run the builder
        // again.
        if (++attempts == 1)
            throw std::runtime_error("not yet");
        return std::make_shared<Repository>();
    });
    EXPECT_THROW(registry.get<Repository>(), std::runtime_error);
    EXPECT_EQ(registry.get<Repository>().value, 7);
}

TEST(ServiceRegistry, AsyncRegistrationRegistersTheAwaitedInstance)
{
    ServiceRegistry registry;
    // The builder's future carries a shared pointer made on a worker thread; the returned future
    // carries a plain pointer to the instance the registry now holds.
    QFuture<Repository *> registered = registry.registerAsync<Repository>(
        [] { return QtConcurrent::run([] { return std::make_shared<Repository>(Repository{42}); }); });
    Repository *instance = testing::awaitFuture(registered);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance, &registry.get<Repository>());
    EXPECT_EQ(instance->value, 42);
}

TEST(ServiceRegistry, AsyncRegistrationWithAFailingBuilderRegistersNothing)
{
    ServiceRegistry registry;
    QFuture<Repository *> registered = registry.registerAsync<Repository>([] {
        // The exception is thrown on the worker thread and travels in the future. Awaiting the
        // registration then gives null, and the type stays unregistered.
        return QtConcurrent::run([]() -> std::shared_ptr<Repository> { throw std::runtime_error("init failed"); });
    });
    EXPECT_EQ(testing::awaitFuture(registered), nullptr);
    EXPECT_FALSE(registry.isRegistered<Repository>());
}

TEST(ServiceRegistry, ClearDestroysNewestFirstAndUnregisterRemovesOne)
{
    // Declared outside the block, so it outlives the registry and the recorders that write to it.
    std::vector<std::string> destroyed;
    {
        ServiceRegistry registry;
        registry.registerNow<First>(std::make_shared<First>(destroyed, "first"));
        registry.registerNow<Second>(std::make_shared<Second>(destroyed, "second"));
        // This one is never looked up, so its builder never runs; unregistering it still returns
        // true and leaves the other two in place.
        registry.registerLazy<Repository>([] { return std::make_shared<Repository>(); });
        EXPECT_TRUE(registry.unregister<Repository>());
        EXPECT_FALSE(registry.isRegistered<Repository>());
        registry.clear();
        EXPECT_EQ(destroyed, (std::vector<std::string>{"second", "first"}));
        EXPECT_FALSE(registry.isRegistered<First>());
    }
}

}  // namespace
}  // namespace zavoriz
