#pragma once

#include "ast.h"
#include "dart/script.h"

#include <chrono>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dart {

struct ProgramImpl {
    CompilationUnit unit;
    std::vector<GlobalVar> globals;
    std::unordered_map<std::string, int> globalIndex;
    std::unordered_map<std::string, const FunctionDecl *> functions;
    std::unordered_map<std::string, const ClassInfo *> classes;
    std::unordered_set<std::string> prefixes;
    std::vector<std::unique_ptr<Expr>> ownedExprs;   // enum values and other synthesised nodes
    // Scopes captured by closures; cleared when the program dies so that cycles are freed.
    std::vector<std::weak_ptr<Env>> capturedEnvs;
    ~ProgramImpl();
    void noteCaptured(const std::shared_ptr<Env> &env);
};

// Runs code of one program for one call; owns the limits and the captured output.
class Interp {
public:
    Interp(ProgramImpl &p, const RunLimits &l);
    ~Interp();
    Interp(const Interp &) = delete;
    Interp &operator=(const Interp &) = delete;

    ProgramImpl &prog;
    RunLimits limits;
    uint64_t steps = 0;
    std::chrono::steady_clock::time_point deadline;
    MemoryBudget budget;                       // what this run's objects hold
    MemoryBudget *outerBudget = nullptr;       // the budget active before this run
    std::string output;
    int depth = 0;
    int line = 0;
    Value returnValue;
    const std::string *jumpLabel = nullptr;
    std::vector<DartThrow> activeCatches;   // for rethrow
    std::vector<Value> cascade;             // receivers of the cascades being evaluated

    void tick()
    {
        if (++steps > limits.maxSteps)
            abortRun("Execution stopped: the script exceeded its step budget of " + std::to_string(limits.maxSteps) + " steps");
        if ((steps & 1023) == 0)
            checkTime();
    }
    void checkTime();
    [[noreturn]] void abortRun(const std::string &message);

    // A built-in whose one call loops or allocates in proportion to its arguments charges that
    // work to the step budget, and checks that the bytes it is about to allocate fit in the
    // memory budget, before doing it: one call must not run past either.
    void charge(uint64_t work, uint64_t bytes = 0);
    // The usual charge of a built-in that walks `count` elements or bytes: a step for every 64
    // of them (and one for the call), and the bytes it is about to allocate.
    void chargeWalk(uint64_t count, uint64_t bytes = 0) { charge(count / 64 + 1, bytes); }
    // A list a built-in fills one element at a time, whose final length it cannot know first:
    // every 1024 elements, the length is held below the longest list and what the built-in holds
    // so far (`bytesHeld`, not yet any object's share) must fit in what the budget has left.
    void chargeGrowth(size_t length, uint64_t bytesHeld)
    {
        if ((length & 1023) == 0 && length > 0)
            chargeGrown(length, bytesHeld);
    }
    void chargeGrown(size_t length, uint64_t bytesHeld);
    // Strings longer than this give Dart's OutOfMemoryError, before they are built.
    static constexpr uint64_t kMaxStringBytes = uint64_t(64) << 20;
    void checkStringSize(uint64_t bytes);
    // Lists built in one call (concatenation, addAll, spreads) stay below this many elements.
    static constexpr uint64_t kMaxListLength = 10'000'000;
    void checkListLength(uint64_t length);

    // Calls
    Value call(const Value &fn, Args &args);
    Value invoke(const FunctionDecl *decl, const std::shared_ptr<Env> &parent, const Value &self, Args &args);
    Value construct(const ClassInfo *cls, const std::string &ctorName, Args &args);

    // Members of any value
    Value getMember(const Value &target, const std::string &name, int member);
    void setMember(const Value &target, const std::string &name, const Value &value);
    Value invokeMember(const Value &target, const std::string &name, int member, Args &args);
    Value invokeSuper(const ClassInfo *cls, const Value &self, const std::string &name, Args &args);
    Value getIndex(const Value &target, const Value &index);
    void setIndex(const Value &target, const Value &index, const Value &value);
    Value binary(BinOp op, const Value &a, const Value &b);
    Value callStatic(const TypeRef &type, const std::string &name, Args &args);

    // Dart semantics
    bool equals(const Value &a, const Value &b);
    int64_t hashOf(const Value &v);
    std::string toText(const Value &v);
    void textGrown(const std::string &text);
    bool isType(const Value &v, const TypeRef &type);
    TypeRef runtimeType(const Value &v);
    int compare(const Value &a, const Value &b);   // Comparable.compare
    bool truthy(const Value &v, const char *what = "condition");

    [[noreturn]] void throwError(const std::string &type, const std::string &message, const std::string &display = {});
    [[noreturn]] void noSuchMethod(const Value &target, const std::string &name, bool getter);
    [[noreturn]] void typeError(const Value &v, const std::string &expected, const std::string &where = {});
    void checkArgCount(const Args &args, size_t min, size_t max, const std::string &name);

    // Iteration over a list, set, map keys view, or string runes.
    std::vector<Value> iterate(const Value &v);

    Value makeList(std::vector<Value> items, TypeRef elem = {});
    Value makeIterable(std::vector<Value> items, TypeRef elem = {});
    Value makeMap(TypeRef k = {}, TypeRef v = {});
    Value makeSet(TypeRef e = {});
    Value makeNative(std::string name, NativeFn fn);
    Value makeError(const std::string &type, const std::string &message, const std::string &display = {});
};

// Built-in library (corelib.cpp). Each returns false when it has no such member.
bool builtinGet(Interp &in, const Value &target, const std::string &name, Value &out);
bool builtinInvoke(Interp &in, const Value &target, const std::string &name, Args &args, Value &out);
bool builtinStatic(Interp &in, const TypeRef &type, const std::string &name, Args &args, Value &out);
bool builtinStaticGet(Interp &in, const TypeRef &type, const std::string &name, Value &out);
// Top-level built-ins (print, min, max, sqrt, pi, identical, ...); null when unknown.
const Value *builtinGlobal(const std::string &name);
TypeRef inferElementType(const std::vector<Value> &values);
std::string dateTimeToString(int64_t micros, bool utc, bool iso);
std::string durationToString(int64_t micros);

}  // namespace dart
