/*
 * Runs Dart scripts by walking their syntax tree. Program::compile parses the text and calls
 * buildProgram, which fills the name tables, lays out the classes and has Resolver turn names into
 * frame depths and slots; the eval and exec methods depend on those numbers. Program::call makes
 * one Interp per run, which holds the budgets, the pending return value, the jump label and the
 * cascade receivers that the nodes share. Script errors travel as DartThrow, which scripts can
 * catch, and a spent budget as RunAbort, which they can't. Globals belong to the program, so their
 * values last from one call to the next.
 */
#include "interp.h"

#include "nodes.h"
#include "parser.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <set>

#if defined(__SANITIZE_ADDRESS__)
#define DART_SCRIPT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DART_SCRIPT_ASAN 1
#endif
#endif

namespace dart {

namespace {
// Each Interp takes the next number. It is atomic so that runs started on different threads don't
// get the same one.
std::atomic<uint32_t> lastRun{0};
}  // namespace

// ============================================================ resolver

class Resolver {
public:
    // The compile-time picture of one run-time Env. The blocks are nested name tables within that
    // frame, while slots only ever goes up, so two sibling blocks never share a slot and the final
    // count is the size the frame needs.
    struct FnScope {
        FnScope *parent = nullptr;
        std::vector<std::unordered_map<std::string, std::pair<int, bool>>> blocks;   // name -> slot, double-typed
        int slots = 0;
    };

    explicit Resolver(ProgramImpl &p) : prog(p) {}

    ProgramImpl &prog;
    // The innermost frame being resolved. It points to an FnScope on the C++ stack, and whoever
    // sets it puts the old pointer back when done; after a ParseError the Resolver is not used any
    // further.
    FnScope *fn = nullptr;
    // The class whose members are being resolved, null for top-level code.
    const ClassInfo *cls = nullptr;
    // Set by buildProgram before each member. While true, bare instance names, `this` and `super`
    // are compile errors.
    bool staticContext = false;

    [[noreturn]] void fail(const Node &n, const std::string &m) { throw ParseError(m, n.line, n.column); }

    void push() { fn->blocks.emplace_back(); }
    void pop() { fn->blocks.pop_back(); }
    // A name declared twice in one block gets a second slot and hides the first; this is not
    // reported as an error.
    int declare(const std::string &name, bool isDouble = false)
    {
        int s = fn->slots++;
        fn->blocks.back()[name] = {s, isDouble};
        return s;
    }

    // Resolves a function body in a fresh frame; returns the frame size.
    void function(FunctionDecl &d)
    {
        FnScope scope;
        scope.parent = fn;
        fn = &scope;
        push();
        for (Param &p : d.params) {
            // The parameter is declared before its default value is resolved, and the later ones
            // after it, so a default can refer to parameters further left. invoke and construct
            // fill the slots in the same order.
            p.slot = declare(p.name, p.type.base == TypeRef::Base::Double);
            if (p.defaultValue)
                p.defaultValue->resolve(*this);
        }
        // Initialiser lists belong to the constructor's own frame and come after all parameters,
        // because construct evaluates them in that very Env.
        for (Initializer &init : d.initializers) {
            if (init.value)
                init.value->resolve(*this);
            for (auto &a : init.args.positional)
                a->resolve(*this);
            for (auto &a : init.args.named)
                a.second->resolve(*this);
        }
        if (d.arrow)
            d.arrow->resolve(*this);
        if (d.body)
            d.body->resolve(*this);
        pop();
        fn = scope.parent;
        // Stored last, since each declaration in the body may still have raised the count.
        d.numSlots = scope.slots;
    }

    // Resolves a loop body that gets a frame of its own per iteration; `declareVar` names the
    // loop variable that lives in it. Returns the frame size.
    int freshBody(Stmt &body, const std::string *declareVar, int *varSlot)
    {
        // Adding a scope raises the depth of outer names by one: a local that has depth 0 in front
        // of the loop has depth 1 in its body. The exec side must therefore create a childEnv for
        // the body, or walk would end in the wrong frame. declareVar and varSlot go together; a
        // while loop passes null for both.
        FnScope scope;
        scope.parent = fn;
        fn = &scope;
        push();
        if (declareVar)
            *varSlot = declare(*declareVar);
        body.resolve(*this);
        pop();
        fn = scope.parent;
        return scope.slots;
    }

    // Resolves an initialiser expression (global or field) in its own frame.
    int initializer(Expr *e)
    {
        if (!e)
            return 0;
        // Without a parent the expression sees no locals of any function, only class members,
        // globals and what lies beyond them. The current function scope is set aside meanwhile.
        FnScope scope;
        scope.parent = nullptr;
        FnScope *saved = fn;
        fn = &scope;
        push();
        e->resolve(*this);
        pop();
        fn = saved;
        return scope.slots;
    }

    // Looks a name up from the inside out: locals, then the class and its superclasses, then
    // globals, functions, classes, import prefixes and built-ins. The first hit wins, so a local
    // hides a field of the same name. The answer is stored in the node, and a name found nowhere
    // is a compile error.
    void ident(IdentExpr &id)
    {
        int depth = 0;
        // depth counts frames, not blocks: a variable two blocks up in the same function has depth
        // 0, one of the enclosing function has depth 1.
        for (FnScope *s = fn; s; s = s->parent, ++depth) {
            for (auto b = s->blocks.rbegin(); b != s->blocks.rend(); ++b) {
                auto it = b->find(id.name);
                if (it != b->end()) {
                    id.mode = IdentMode::Local;
                    id.depth = depth;
                    id.slot = it->second.first;
                    id.doubleTyped = it->second.second;
                    return;
                }
            }
        }
        for (const ClassInfo *c = cls; c; c = c->super) {
            auto sf = c->staticFields.find(id.name);
            if (sf != c->staticFields.end()) {
                id.mode = IdentMode::StaticField;
                id.slot = sf->second;
                id.cls = c;
                return;
            }
            auto sm = c->staticMethods.find(id.name);
            if (sm != c->staticMethods.end()) {
                id.mode = IdentMode::StaticMethod;
                id.function = sm->second;
                id.cls = c;
                return;
            }
            if (c->fieldIndex.count(id.name) || c->methods.count(id.name) || c->getters.count(id.name) ||
                c->setters.count(id.name)) {
                if (staticContext)
                    fail(id, "Instance member '" + id.name + "' can't be accessed from a static context");
                // Only the fact that it is a member is recorded. getMember searches again by name
                // from the object's actual class, so an override in a subclass is found at run
                // time.
                id.mode = IdentMode::ThisMember;
                id.cls = cls;
                auto fi = c->fieldIndex.find(id.name);
                if (fi != c->fieldIndex.end())
                    id.doubleTyped = c->allFields[fi->second]->type.base == TypeRef::Base::Double;
                return;
            }
        }
        auto g = prog.globalIndex.find(id.name);
        if (g != prog.globalIndex.end()) {
            id.mode = IdentMode::Global;
            id.slot = g->second;
            // Lets an assignment to a variable declared double turn an int into a double without
            // looking at the declaration again.
            id.doubleTyped = prog.globals[g->second].type.base == TypeRef::Base::Double;
            return;
        }
        auto f = prog.functions.find(id.name);
        if (f != prog.functions.end()) {
            id.mode = IdentMode::TopFunction;
            id.function = f->second;
            return;
        }
        auto c = prog.classes.find(id.name);
        if (c != prog.classes.end()) {
            id.mode = IdentMode::Type;
            id.type.base = TypeRef::Base::Class;
            id.type.cls = c->second;
            id.type.name = id.name;
            return;
        }
        if (prog.prefixes.count(id.name)) {
            id.mode = IdentMode::Namespace;
            return;
        }
        if (const Value *b = builtinGlobal(id.name)) {
            id.mode = IdentMode::Builtin;
            id.builtin = *b;
            return;
        }
        TypeRef::Base base = builtinTypeBase(id.name);
        // Random is let through by its name even where builtinTypeBase has no base for it.
        if (base != TypeRef::Base::Unknown || id.name == "Random") {
            id.mode = IdentMode::Type;
            id.type.base = base;
            id.type.name = id.name;
            return;
        }
        fail(id, "Undefined name '" + id.name + "'");
    }

    void resolveType(TypeRef &t)
    {
        // A name that is neither built in nor a class of the program is taken for a type parameter
        // such as T and becomes nullable dynamic. A second call changes nothing, as the base is no
        // longer Unknown by then.
        if (t.base == TypeRef::Base::Unknown) {
            auto c = prog.classes.find(t.name);
            if (c != prog.classes.end()) {
                t.base = TypeRef::Base::Class;
                t.cls = c->second;
            } else {
                t.base = TypeRef::Base::Dynamic;   // a type parameter: not checked
                t.nullable = true;
            }
        }
        for (auto &a : t.args)
            resolveType(a);
    }

    void args(ArgList &a)
    {
        for (auto &e : a.positional)
            e->resolve(*this);
        for (auto &e : a.named)
            e.second->resolve(*this);
    }

    // elemContext and keyContext hand the types expected by the surrounding literal down to
    // literals nested in it; either is null when nothing is known. If and For elements pass them
    // on unchanged, since what they produce lands in the same collection.
    void element(Element &el, const TypeRef *elemContext, const TypeRef *keyContext)
    {
        switch (el.kind) {
        case Element::Single:
            // The context has to be in place before resolve runs, because CollectionExpr::resolve
            // uses it to choose between a set and a map for `{}`.
            contextInto(el.value.get(), elemContext);
            el.value->resolve(*this);
            break;
        case Element::Pair:
            contextInto(el.key.get(), keyContext);
            contextInto(el.value.get(), elemContext);
            el.key->resolve(*this);
            el.value->resolve(*this);
            break;
        case Element::Spread:
            el.value->resolve(*this);
            break;
        case Element::If:
            el.condition->resolve(*this);
            for (auto &e : el.then)
                element(*e, elemContext, keyContext);
            for (auto &e : el.otherwise)
                element(*e, elemContext, keyContext);
            break;
        case Element::For:
            // Opens a block but no new frame, so the loop variable lives in a slot of the
            // surrounding function. The iterable is resolved before the variable is declared, so
            // in `for (var x in x)` the second x is an outer one.
            push();
            if (el.forIn) {
                el.forIterable->resolve(*this);
                if (el.forVarDeclared)
                    el.forVarSlot = declare(el.forVarName);
                else
                    el.forTarget->resolve(*this);
            } else {
                if (el.forInit)
                    el.forInit->resolve(*this);
                if (el.forCond)
                    el.forCond->resolve(*this);
                for (auto &u : el.forUpdate)
                    u->resolve(*this);
            }
            for (auto &e : el.then)
                element(*e, elemContext, keyContext);
            pop();
            break;
        }
    }

    // Only a literal without type arguments takes a context, and only its first one. In
    // `<List<double>>[[1]]` the inner literal receives List<double>, so its 1 is stored as 1.0.
    // Dynamic is skipped because it says nothing about the elements.
    static void contextInto(Expr *e, const TypeRef *ctx)
    {
        if (!ctx || ctx->base == TypeRef::Base::Dynamic)
            return;
        if (auto *c = dynamic_cast<CollectionExpr *>(e)) {
            if (c->typeArgs.empty() && !c->hasContext) {
                c->context = *ctx;
                c->hasContext = true;
            }
        }
    }
};

// ============================================================ program set-up

ProgramImpl::~ProgramImpl()
{
    // A closure owns the Env it was made in, and a slot of that Env may own the closure, a cycle
    // that shared_ptr never frees. Emptying the captured frames breaks such cycles. The list holds
    // weak pointers, so frames that are already gone are skipped.
    for (auto &w : capturedEnvs) {
        if (auto env = w.lock()) {
            env->slots.clear();
            env->parent.reset();
            env->self = {};
        }
    }
    // Releases the script's objects while the classes and functions they point to still exist.
    for (auto &g : globals)
        g.value = {};
}

void ProgramImpl::noteCaptured(const std::shared_ptr<Env> &env)
{
    // The same frame may be entered once for each closure made in it. Expired entries are swept
    // when the size hits a multiple of 4096 above the first, so at 8192 for the first time;
    // sweeping at every call would make closures costly to create.
    capturedEnvs.push_back(env);
    if (capturedEnvs.size() > 4096 && (capturedEnvs.size() & 4095) == 0) {
        std::erase_if(capturedEnvs, [](const std::weak_ptr<Env> &w) { return w.expired(); });
    }
}

// table picks methods, getters or setters. The walk starts at the class itself, so the nearest
// override wins; null means that no class in the chain has the name.
const FunctionDecl *ClassInfo::findInherited(MemberTable table, const std::string &n) const
{
    for (const ClassInfo *c = this; c; c = c->super) {
        auto it = (c->*table).find(n);
        if (it != (c->*table).end())
            return it->second;
    }
    return nullptr;
}
const FunctionDecl *ClassInfo::findMethod(const std::string &n) const
{
    return findInherited(&ClassInfo::methods, n);
}
const FunctionDecl *ClassInfo::findGetter(const std::string &n) const
{
    return findInherited(&ClassInfo::getters, n);
}
const FunctionDecl *ClassInfo::findSetter(const std::string &n) const
{
    return findInherited(&ClassInfo::setters, n);
}
bool ClassInfo::isSubclassOf(const std::string &n) const
{
    // Compares names, and counts the class itself as its own subclass. The interface lists also
    // hold built-in superclasses such as Exception, put there by buildProgram, which is how a
    // script's own exception class matches `on Exception`.
    for (const ClassInfo *c = this; c; c = c->super) {
        if (c->name == n)
            return true;
        for (const auto &i : c->interfaces)
            if (i == n)
                return true;
    }
    return false;
}

// The order of the passes matters. All top-level names are entered before any is looked up, so a
// declaration may use a later one. Superclasses are linked and checked for cycles before the
// layout recurses into them. Bodies are resolved last, when each field index and global slot is
// fixed. Problems are thrown as ParseError, and compile then drops the half-built program.
void buildProgram(ProgramImpl &prog)
{
    CompilationUnit &u = prog.unit;
    auto duplicate = [](int line, const std::string &name) {
        throw ParseError("The name '" + name + "' is already defined", line, 1);
    };
    for (auto &p : u.importPrefixes)
        prog.prefixes.insert(p);
    for (auto &f : u.functions) {
        if (prog.functions.count(f->name))
            duplicate(f->line, f->name);
        prog.functions[f->name] = f.get();
    }
    for (auto &c : u.classes) {
        if (prog.classes.count(c->name) || prog.functions.count(c->name))
            duplicate(c->line, c->name);
        prog.classes[c->name] = c.get();
    }
    for (auto &v : u.variables) {
        if (prog.globalIndex.count(v.name) || prog.functions.count(v.name))
            duplicate(v.line, v.name);
        // The slot is the position in prog.globals, which only grows. Static fields and enum
        // values are appended behind the top-level variables later on, so slots given out here
        // stay valid.
        v.slot = int(prog.globals.size());
        prog.globalIndex[v.name] = v.slot;
        GlobalVar g;
        g.name = v.name;
        g.type = v.type;
        g.init = v.init.get();
        g.line = v.line;
        prog.globals.push_back(std::move(g));
    }
    // Class hierarchy and member tables.
    for (auto &cp : u.classes) {
        ClassInfo &c = *cp;
        if (!c.superName.empty()) {
            // A class of the program becomes the super pointer; a built-in type is kept as an
            // interface name only, since it has no ClassInfo to inherit members from; any other
            // name is an error.
            auto it = prog.classes.find(c.superName);
            if (it != prog.classes.end())
                c.super = it->second;
            else if (builtinTypeBase(c.superName) == TypeRef::Base::Unknown)
                throw ParseError("Classes can only extend other classes: '" + c.superName + "'", c.line, 1);
            else
                c.interfaces.push_back(c.superName);   // extends Object / Exception / Error
        }
    }
    for (auto &cp : u.classes) {   // cycles
        // A cycle would never reach null, so the walk gives up after 100 classes. The loops over
        // super elsewhere have no such guard and depend on this check. An honest chain of 101
        // classes is refused as well.
        int n = 0;
        for (const ClassInfo *s = cp.get(); s; s = s->super)
            if (++n > 100)
                throw ParseError("A class can't extend itself: '" + cp->name + "'", cp->line, 1);
    }
    std::set<const ClassInfo *> done;
    // Lays out the superclass first and starts from a copy of its field table, so an inherited
    // field keeps its index: with x and y at 0 and 1 in the base, the subclass's own z gets 2, and
    // a base method finds x at 0 in either. `done` stops a class from being laid out twice when it
    // is reached both through a subclass and by the loop below.
    std::function<void(ClassInfo &)> layout = [&](ClassInfo &c) {
        if (done.count(&c))
            return;
        done.insert(&c);
        if (c.super) {
            layout(const_cast<ClassInfo &>(*c.super));
            c.fieldIndex = c.super->fieldIndex;
            c.allFields = c.super->allFields;
        }
        // The values created further down fill these two fields in the same order, position and
        // then name; getMember and toText read the name from fields[1].
        if (c.isEnum) {
            FieldDecl idx;
            idx.name = "index";
            c.fields.push_back(std::move(idx));
            FieldDecl nm;
            nm.name = "_name";
            c.fields.push_back(std::move(nm));
        }
        // allFields keeps pointers into c.fields, so that vector must not grow after this loop has
        // begun. The enum's extra fields therefore have to be added beforehand.
        for (auto &f : c.fields) {
            // A static field is a global named Class.field and so gets the same lazy
            // initialisation as a top-level variable. Its index is a global slot, not a position
            // within the instance.
            if (f.isStatic) {
                f.index = int(prog.globals.size());
                c.staticFields[f.name] = f.index;
                GlobalVar g;
                g.name = c.name + "." + f.name;
                g.type = f.type;
                g.init = f.init.get();
                g.line = f.line;
                prog.globals.push_back(std::move(g));
            } else {
                f.index = int(c.allFields.size());
                c.fieldIndex[f.name] = f.index;
                c.allFields.push_back(&f);
            }
        }
        for (auto &m : c.members) {
            m->cls = &c;
            // Constructors are keyed by the part after the dot, the unnamed one by an empty
            // string, which is what construct looks for.
            if (m->isConstructor)
                c.ctors[m->name] = m.get();
            else if (m->isStatic && m->isGetter)
                c.staticGetters[m->name] = m.get();
            else if (m->isStatic)
                c.staticMethods[m->name] = m.get();
            else if (m->isGetter)
                c.getters[m->name] = m.get();
            else if (m->isSetter)
                c.setters[m->name] = m.get();
            else
                c.methods[m->name] = m.get();
        }
        // Enum values are built at compile time and marked initialized, so reading one never goes
        // through the lazy path. Each value is one object, shared by all who refer to it.
        if (c.isEnum) {
            for (size_t i = 0; i < c.enumValues.size(); ++i) {
                int slot = int(prog.globals.size());
                c.staticFields[c.enumValues[i]] = slot;
                GlobalVar g;
                g.name = c.name + "." + c.enumValues[i];
                g.initialized = true;
                auto inst = std::make_shared<InstanceObj>(&c);
                inst->fields = {Value::integer(int64_t(i)), makeString(c.enumValues[i])};
                g.value = Value::object(inst);
                prog.globals.push_back(std::move(g));
            }
        }
    };
    for (auto &cp : u.classes)
        layout(*cp);

    Resolver r(prog);
    for (auto &v : u.variables) {
        r.resolveType(v.type);
        prog.globals[v.slot].initSlots = r.initializer(v.init.get());
        // The global took its copy of the type before resolveType had run, so it is refreshed
        // here. The static fields below need the same.
        prog.globals[v.slot].type = v.type;
    }
    for (auto &f : u.functions) {
        r.resolveType(f->returnType);
        for (auto &p : f->params)
            r.resolveType(p.type);
        r.function(*f);
    }
    for (auto &cp : u.classes) {
        ClassInfo &c = *cp;
        r.cls = &c;
        for (auto &f : c.fields) {
            r.resolveType(f.type);
            r.staticContext = f.isStatic;
            f.initSlots = r.initializer(f.init.get());
            if (f.isStatic)
                prog.globals[f.index].initSlots = f.initSlots;
            if (f.isStatic)
                prog.globals[f.index].type = f.type;
        }
        for (auto &m : c.members) {
            // A factory is invoked without an object, so like a static method it must not mention
            // `this` or instance members.
            r.staticContext = m->isStatic || m->isFactory;
            r.resolveType(m->returnType);
            for (auto &p : m->params) {
                r.resolveType(p.type);
                // For `this.x` the field index is looked up once here, so that binding the
                // parameter at run time is a plain store. A name that isn't a field fails the
                // compile.
                if (p.thisField) {
                    p.fieldIndex = c.findField(p.name);
                    if (p.fieldIndex < 0)
                        throw ParseError("'" + p.name + "' isn't a field in the enclosing class", m->line, 1);
                    // A `this.x` written without a type takes the field's, so an int passed for a
                    // double field is converted. A type parameter has become nullable dynamic by
                    // now and is left as it is.
                    if (p.type.base == TypeRef::Base::Dynamic && !p.type.nullable)
                        p.type = c.allFields[p.fieldIndex]->type;
                }
            }
            for (auto &init : m->initializers) {
                if (!init.field.empty()) {
                    init.fieldIndex = c.findField(init.field);
                    if (init.fieldIndex < 0)
                        throw ParseError("'" + init.field + "' isn't a field in the enclosing class", m->line, 1);
                }
            }
            r.function(*m);
        }
        r.staticContext = false;
        r.cls = nullptr;
    }
}

// ============================================================ interpreter core

Interp::Interp(ProgramImpl &p, const RunLimits &l) : prog(p), limits(l)
{
    // The clock starts when the Interp is made, so set-up counts towards the time limit. A steady
    // clock is unaffected by changes to the system time.
    deadline = std::chrono::steady_clock::now() + limits.timeLimit;
    budget.limit = limits.maxMemory;
    budget.run = ++lastRun;
    if (budget.run == 0)   // wrapped: 0 marks objects made outside any run
        budget.run = ++lastRun;
    // A run may begin while another is active. The outer budget is remembered and put back by the
    // destructor, so nested Interps have to be destroyed in the reverse order of their creation.
    outerBudget = activeBudget();
    activeBudget() = &budget;
}

Interp::~Interp() { activeBudget() = outerBudget; }

void Interp::checkTime()
{
    if (std::chrono::steady_clock::now() > deadline)
        abortRun("Execution stopped: the script ran longer than its time limit of " +
                 std::to_string(limits.timeLimit.count()) + " ms");
}

void Interp::abortRun(const std::string &message)
{
    // This is not a DartThrow, so the script's catch clauses and finally blocks don't see it and
    // the run really ends.
    throw RunAbort{message};
}

void Interp::charge(uint64_t work, uint64_t bytes)
{
    // Subtracts instead of adding, because steps + work could wrap round for a huge work. With a
    // limit of 100 and 90 steps used, work of 10 passes, as 90 > 90 is false, and work of 11 stops
    // the run, as 90 > 89.
    if (work > limits.maxSteps || steps > limits.maxSteps - work)
        abortRun("Execution stopped: the script exceeded its step budget of " + std::to_string(limits.maxSteps) + " steps");
    const uint64_t before = steps;
    steps += work;
    // The bytes are only tested against what is left; nothing is added to live here. Callers use
    // this to refuse a large allocation before making it.
    if (bytes > budget.limit - budget.live)
        abortRun(outOfMemoryMessage(budget.limit));
    // The clock is read every 1024 steps, however they come: one at a time or a built-in's many.
    if ((before >> 10) != (steps >> 10))
        checkTime();
}

void Interp::chargeGrown(size_t length, uint64_t bytesHeld)
{
    // Going over the length limit is an ordinary script error that a catch clause can handle,
    // whereas running out of the budget through charge ends the run.
    if (length > kMaxListLength)
        throwError("OutOfMemoryError", "", "Out of Memory");
    charge(1024 / 64, bytesHeld);
}

void Interp::checkStringSize(uint64_t bytes)
{
    if (bytes > kMaxStringBytes)
        throwError("OutOfMemoryError", "", "Out of Memory");
}

void Interp::checkListLength(uint64_t length)
{
    if (length > kMaxListLength)
        throwError("OutOfMemoryError", "", "Out of Memory");
    // One step for each 64 elements plus one, so a list of 640 costs 11 steps. The memory test
    // covers the list's whole length, not just what is being added.
    charge(length / 64 + 1, length * sizeof(Value));
}

// A display text is used as it stands; an empty one asks for the wording Dart gives that type.
// ArgumentError with the message -1 becomes "Invalid argument(s): -1", and an Exception without a
// message is just "Exception".
Value Interp::makeError(const std::string &type, const std::string &message, const std::string &display)
{
    std::string text = display;
    if (text.empty()) {
        if (type == "StateError")
            text = "Bad state: " + message;
        else if (type == "UnsupportedError")
            text = "Unsupported operation: " + message;
        else if (type == "ArgumentError")
            text = "Invalid argument(s): " + message;
        else if (type == "Exception")
            text = message.empty() ? "Exception" : "Exception: " + message;
        else if (type == "UnimplementedError")
            text = message.empty() ? "UnimplementedError" : "UnimplementedError: " + message;
        else if (message.empty())
            text = type;
        else
            text = type + ": " + message;
    }
    return Value::object(std::make_shared<ErrorObj>(type, message, text));
}

void Interp::throwError(const std::string &type, const std::string &message, const std::string &display)
{
    // Doesn't return. The error carries the current value of `line`, which is why the nodes set
    // in.line right before a call that may fail.
    throw DartThrow{makeError(type, message, display), line};
}

// getter only picks the wording and whether parentheses follow the name.
void Interp::noSuchMethod(const Value &target, const std::string &name, bool getter)
{
    std::string text;
    if (target.isNull()) {
        text = std::string("NoSuchMethodError: The ") + (getter ? "getter" : "method") + " '" + name +
               "' was called on null.\nReceiver: null\nTried calling: " + name + (getter ? "" : "()");
    } else {
        std::string receiver;
        // An instance is described by its class alone, so its own toString, which could fail in
        // turn, is not run while the error is being made.
        if (target.isObject() && (kindOf(target) == ObjKind::Instance))
            receiver = "Instance of '" + typeNameOf(target) + "'";
        else
            receiver = target.isObject() && kindOf(target) == ObjKind::String ? "\"" + strOf(target) + "\"" : toText(target);
        text = "NoSuchMethodError: Class '" + typeNameOf(target) + "' has no instance " + (getter ? "getter" : "method") +
               " '" + name + "'.\nReceiver: " + receiver + "\nTried calling: " + name + (getter ? "" : "()");
    }
    throwError("NoSuchMethodError", text, text);
}

void Interp::typeError(const Value &v, const std::string &expected, const std::string &where)
{
    // `where` is appended as it stands, so it has to begin with its own space, as in " in type
    // cast".
    std::string text = "type '" + typeNameOf(v) + "' is not a subtype of type '" + expected + "'" + where;
    throwError("TypeError", text, text);
}

// Counts positional arguments only; min and max are both inclusive.
void Interp::checkArgCount(const Args &args, size_t min, size_t max, const std::string &name)
{
    if (args.positional.size() < min || args.positional.size() > max) {
        std::string text = "NoSuchMethodError: Incorrect number of arguments passed to '" + name + "': expected " +
                           (min == max ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(max)) +
                           ", got " + std::to_string(args.positional.size());
        throwError("NoSuchMethodError", text, text);
    }
}

// Dart has no truthy values: null or 0 as a condition raises a TypeError and is not taken for
// false.
bool Interp::truthy(const Value &v, const char *)
{
    if (v.isBool())
        return v.asBool();
    typeError(v, "bool");
}

Value Interp::makeList(std::vector<Value> items, TypeRef elem)
{
    auto l = std::make_shared<ListObj>();
    l->items = std::move(items);
    l->elementType = std::move(elem);
    // Called once the items are in place, so that the memory count is based on the final size.
    l->accountItems();
    return Value::object(l);
}
Value Interp::makeIterable(std::vector<Value> items, TypeRef elem)
{
    auto l = std::make_shared<ListObj>();
    l->items = std::move(items);
    l->elementType = std::move(elem);
    // Same object kind as a list, but it prints in round brackets and reports Iterable as its
    // type.
    l->iterableView = true;
    l->accountItems();
    return Value::object(l);
}
Value Interp::makeMap(TypeRef k, TypeRef v)
{
    // The map comes back empty. Whoever fills its table must call accountItems afterwards, as
    // CollectionExpr::eval does; the same goes for makeSet.
    auto m = std::make_shared<MapObj>();
    m->keyType = std::move(k);
    m->valueType = std::move(v);
    return Value::object(m);
}
Value Interp::makeSet(TypeRef e)
{
    auto s = std::make_shared<SetObj>();
    s->elementType = std::move(e);
    return Value::object(s);
}
Value Interp::makeNative(std::string name, NativeFn fn)
{
    auto f = std::make_shared<FunctionObj>();
    f->name = std::move(name);
    f->native = std::move(fn);
    return Value::object(f);
}

// Returns a copy of the elements, so a loop over it isn't disturbed when the script changes the
// collection. The cost is charged before the copy is made. A map is not iterable and ends in the
// type error below.
std::vector<Value> Interp::iterate(const Value &v)
{
    if (v.isObject()) {
        switch (kindOf(v)) {
        case ObjKind::List: {
            const std::vector<Value> &items = as<ListObj>(v)->items;
            chargeWalk(items.size(), items.size() * sizeof(Value));
            return items;
        }
        case ObjKind::Set: {
            const OrderedTable &table = as<SetObj>(v)->table;
            // Work is counted by all table entries, as the walk passes each of them, but memory
            // only by the live ones, which are the keys that get copied.
            chargeWalk(table.entries.size(), table.live * sizeof(Value));
            return table.keys();
        }
        default: break;
        }
    }
    typeError(v, "Iterable<dynamic>");
}

namespace {

// Counts one nested call for as long as it lives, so the depth falls again on return and on
// exceptions alike. It turns runaway recursion into a StackOverflowError the script can catch,
// before the C++ stack is used up.
struct DepthGuard {
    explicit DepthGuard(Interp &i) : in(i)
    {
        if (++in.depth > in.limits.maxCallDepth) {
            // A constructor that throws gets no destructor call, so the count has to be taken back
            // by hand.
            --in.depth;
            in.throwError("StackOverflowError", "", "Stack Overflow");
        }
    }
    ~DepthGuard() { --in.depth; }
    Interp &in;
};

// Stands for Dart's int-to-double conversion where a double is declared: `double x = 1` stores
// 1.0. Other values, null included, pass through unchanged.
Value coerceDouble(const Value &v) { return v.isInt() ? Value::number(double(v.asInt())) : v; }

std::string callDescription(const FunctionDecl *d)
{
    return d->name.empty() ? "<anonymous closure>" : d->name;
}

[[noreturn]] void argumentMismatch(Interp &in, const FunctionDecl *d, const std::string &detail)
{
    std::string text = "NoSuchMethodError: Closure call with mismatched arguments: function '" + callDescription(d) +
                       "'\n" + detail;
    in.throwError("NoSuchMethodError", text, text);
}

}  // namespace

// Runs a declared function: makes its frame, binds the arguments and evaluates the arrow
// expression or the body. parent is the frame a closure was made in and null for top-level
// functions and methods; self becomes `this`. Positional arguments are moved out of args, so the
// caller can't use them again.
Value Interp::invoke(const FunctionDecl *d, const std::shared_ptr<Env> &parent, const Value &self, Args &args)
{
    tick();
    DepthGuard guard(*this);
    // The frame has to be owned by a shared_ptr: a closure made in the body takes hold of it
    // through shared_from_this and may outlive the call.
    auto env = std::make_shared<Env>();
    env->slots.resize(size_t(d->numSlots));
    env->parent = parent;
    env->self = self;
    size_t given = args.positional.size();
    if (given > size_t(d->positionalCount))
        argumentMismatch(*this, d, "Tried calling: " + callDescription(d) + " with " + std::to_string(given) +
                                       " positional arguments; it takes " + std::to_string(d->positionalCount));
    // Missing positional arguments are filled first from implicitArgs, then from defaults. For
    // f(a, b) with one argument given and one implicit value, a gets the given one and b the
    // implicit one.
    size_t pi = 0;
    size_t implicitUsed = 0;
    for (const Param &p : d->params) {
        Value v;
        if (!p.named) {
            if (pi < given) {
                v = std::move(args.positional[pi]);
            } else if (implicitUsed < d->implicitArgs.size()) {
                v = d->implicitArgs[implicitUsed++];
            } else if (!p.optional) {
                argumentMismatch(*this, d, "Tried calling: " + callDescription(d) + " with " + std::to_string(given) +
                                               " positional arguments; it requires " + std::to_string(d->requiredCount));
            } else if (p.defaultValue) {
                // Defaults are evaluated anew for each call in the new frame, where the parameters
                // further left already have their values.
                v = p.defaultValue->eval(*this, *env);
            }
            ++pi;
        } else {
            const Value *a = args.namedArg(p.name);
            if (a)
                v = *a;
            else if (p.required)
                argumentMismatch(*this, d, "The named parameter '" + p.name + "' is required");
            else if (p.defaultValue)
                v = p.defaultValue->eval(*this, *env);
        }
        if (p.type.base == TypeRef::Base::Double)
            v = coerceDouble(v);
        if (p.thisField && self.isObject()) {
            as<InstanceObj>(self)->fields[size_t(p.fieldIndex)] = v;
        }
        env->slots[size_t(p.slot)] = std::move(v);
    }
    // The binding loop asks by parameter name and wouldn't notice an argument that no parameter
    // takes, so those are searched for here.
    for (auto &n : args.named) {
        bool found = false;
        for (const Param &p : d->params)
            if (p.named && p.name == n.first)
                found = true;
        if (!found)
            argumentMismatch(*this, d, "No named parameter with the name '" + n.first + "'");
    }
    Value result;
    if (d->arrow) {
        result = d->arrow->eval(*this, *env);
    } else if (d->body) {
        // A return statement leaves its value in returnValue and reports Flow::Return; a body that
        // runs off its end gives null. The shared value is cleared afterwards so that no stale
        // result or object lingers in the Interp.
        if (d->body->exec(*this, *env) == Flow::Return)
            result = std::move(returnValue);
        returnValue = {};
    }
    // `double f() => 1` has to yield 1.0, just as a variable declared double would.
    if (d->returnType.base == TypeRef::Base::Double)
        result = coerceDouble(result);
    return result;
}

Value Interp::call(const Value &fn, Args &args)
{
    if (!fn.isObject() || kindOf(fn) != ObjKind::Function) {
        // An object whose class has a method named call can be used like a function.
        if (fn.isObject() && kindOf(fn) == ObjKind::Instance) {
            const InstanceObj *inst = as<InstanceObj>(fn);
            if (const FunctionDecl *c = inst->cls->findMethod("call"))
                return invoke(c, nullptr, fn, args);
        }
        if (fn.isNull())
            noSuchMethod(fn, "call", false);
        noSuchMethod(fn, "call", false);
    }
    FunctionObj *f = as<FunctionObj>(fn);
    // A built-in function has no declaration and needs no frame, but still costs a step, so a loop
    // made of such calls runs into the budget too.
    if (f->native) {
        tick();
        return f->native(*this, args);
    }
    return invoke(f->decl, f->env, f->thisValue, args);
}

Value Interp::construct(const ClassInfo *cls, const std::string &ctorName, Args &args)
{
    // An abstract class is refused only if it has no constructor of this name, because a factory
    // may return an instance of a subclass.
    if (cls->isAbstract && !cls->ctors.count(ctorName))
        throwError("InstantiationError", "", "Cannot instantiate abstract class " + cls->name);
    if (cls->isEnum)
        throwError("UnsupportedError", "Enums can't be instantiated");
    auto it = cls->ctors.find(ctorName);
    const FunctionDecl *ctor = it == cls->ctors.end() ? nullptr : it->second;
    // A class without any constructor has an implicit unnamed one, and ctor stays null for it. In
    // each other case a missing name is an error.
    if (!ctor && !(ctorName.empty() && cls->ctors.empty())) {
        std::string text = "NoSuchMethodError: No constructor '" + cls->name + (ctorName.empty() ? "" : "." + ctorName) +
                           "' declared in class '" + cls->name + "'.";
        throwError("NoSuchMethodError", text, text);
    }
    // A factory supplies the object itself, so no instance is made here and its return value is
    // the result.
    if (ctor && ctor->isFactory) {
        return invoke(ctor, nullptr, Value(), args);
    }
    // Field initialisers run before any constructor body, so they are calls of their own.
    tick();
    DepthGuard guard(*this);
    auto inst = std::make_shared<InstanceObj>(cls);
    // Room for the fields of the whole class chain is made at once. The superclasses then fill
    // their part of the same vector by index.
    inst->fields.resize(cls->allFields.size());
    inst->accountItems();
    Value self = Value::object(inst);
    // Does one class's share of the construction and recurses into its superclass; k is null for
    // an implicit constructor. Within a class the order is field initialisers, parameters,
    // initialiser list, superclass, body, so the base class body has finished before the derived
    // one starts.
    std::function<void(const ClassInfo *, const FunctionDecl *, Args &)> run = [&](const ClassInfo *c, const FunctionDecl *k,
                                                                                    Args &a) {
        // Field initialisers of this class.
        for (const FieldDecl &f : c->fields) {
            if (f.isStatic || f.index < 0)
                continue;
            if (f.init) {
                // Each initialiser was resolved in a scope of its own, so it gets a frame of
                // initSlots slots and no parent.
                auto env = std::make_shared<Env>();
                env->slots.resize(size_t(f.initSlots));
                env->self = self;
                Value v = f.init->eval(*this, *env);
                if (f.type.base == TypeRef::Base::Double)
                    v = coerceDouble(v);
                inst->fields[size_t(f.index)] = v;
            }
        }
        if (!k) {
            if (!a.positional.empty() || !a.named.empty())
                checkArgCount(a, 0, 0, c->name);
            if (c->super) {
                Args none;
                // An implicit constructor calls the unnamed one of the superclass, or passes null
                // on if that is implicit as well.
                auto sit = c->super->ctors.find("");
                run(c->super, sit == c->super->ctors.end() ? nullptr : sit->second, none);
            }
            return;
        }
        // Bind parameters in a frame, then run the initialiser list, the super constructor and the body.
        tick();
        DepthGuard guard(*this);
        auto env = std::make_shared<Env>();
        env->slots.resize(size_t(k->numSlots));
        env->self = self;
        size_t given = a.positional.size();
        if (given > size_t(k->positionalCount))
            argumentMismatch(*this, k, "Too many positional arguments for constructor of " + c->name);
        size_t pi = 0;
        // Values of `super.x` parameters are gathered while binding and handed to the superclass
        // constructor later, whether it is called explicitly or not.
        std::vector<std::pair<std::string, Value>> superNamed;
        std::vector<Value> superPositional;
        for (const Param &p : k->params) {
            Value v;
            if (!p.named) {
                if (pi < given)
                    v = std::move(a.positional[pi]);
                else if (!p.optional)
                    argumentMismatch(*this, k, "Too few positional arguments for constructor of " + c->name);
                else if (p.defaultValue)
                    v = p.defaultValue->eval(*this, *env);
                ++pi;
            } else {
                const Value *nv = a.namedArg(p.name);
                if (nv)
                    v = *nv;
                else if (p.required)
                    argumentMismatch(*this, k, "The named parameter '" + p.name + "' is required");
                else if (p.defaultValue)
                    v = p.defaultValue->eval(*this, *env);
            }
            if (p.type.base == TypeRef::Base::Double)
                v = coerceDouble(v);
            if (p.thisField)
                inst->fields[size_t(p.fieldIndex)] = v;
            if (p.superParam) {
                if (p.named)
                    superNamed.emplace_back(p.name, v);
                else
                    superPositional.push_back(v);
            }
            env->slots[size_t(p.slot)] = std::move(v);
        }
        bool superCalled = false;
        for (const Initializer &init : k->initializers) {
            // Asserts are switched off here just as in AssertStmt::exec.
            if (init.isAssert)
                continue;
            if (init.isThis) {
                Args ra;
                for (auto &e : init.args.positional)
                    ra.positional.push_back(e->eval(*this, *env));
                for (auto &e : init.args.named)
                    ra.named.emplace_back(e.first, e.second->eval(*this, *env));
                auto rit = c->ctors.find(init.ctorName);
                if (rit == c->ctors.end())
                    throwError("NoSuchMethodError", "", "NoSuchMethodError: No constructor '" + init.ctorName + "'");
                run(c, rit->second, ra);
                superCalled = true;   // the redirect ran the super chain
                continue;
            }
            if (init.isSuper) {
                Args sa;
                // Values from `super.x` parameters come first, followed by the arguments written
                // in the super call.
                sa.positional = superPositional;
                sa.named = superNamed;
                for (auto &e : init.args.positional)
                    sa.positional.push_back(e->eval(*this, *env));
                for (auto &e : init.args.named)
                    sa.named.emplace_back(e.first, e.second->eval(*this, *env));
                if (c->super) {
                    auto sit = c->super->ctors.find(init.ctorName);
                    run(c->super, sit == c->super->ctors.end() ? nullptr : sit->second, sa);
                }
                superCalled = true;
                continue;
            }
            Value v = init.value->eval(*this, *env);
            if (c->allFields[size_t(init.fieldIndex)]->type.base == TypeRef::Base::Double)
                v = coerceDouble(v);
            inst->fields[size_t(init.fieldIndex)] = v;
        }
        // No super or this call was written, so the unnamed superclass constructor runs
        // implicitly, still with the collected `super.x` values.
        if (!superCalled && c->super) {
            Args sa;
            sa.positional = superPositional;
            sa.named = superNamed;
            auto sit = c->super->ctors.find("");
            run(c->super, sit == c->super->ctors.end() ? nullptr : sit->second, sa);
        }
        if (k->body) {
            // A constructor gives back no value. A bare `return;` still writes to returnValue, so
            // it is cleared.
            k->body->exec(*this, *env);
            returnValue = {};
        }
    };
    run(cls, ctor, args);
    return self;
}

// ------------------------------------------------------------ members

Value Interp::getMember(const Value &target, const std::string &name, int)
{
    if (target.isObject()) {
        switch (kindOf(target)) {
        case ObjKind::Instance: {
            InstanceObj *inst = as<InstanceObj>(target);
            // On an instance fields come first, then getters, then methods. The findField index is
            // valid for any object of that class.
            int fi = inst->cls->findField(name);
            if (fi >= 0)
                return inst->fields[size_t(fi)];
            if (const FunctionDecl *g = inst->cls->findGetter(name)) {
                Args none;
                return invoke(g, nullptr, target, none);
            }
            if (const FunctionDecl *m = inst->cls->findMethod(name)) {
                // A method read without being called becomes a function object that holds the
                // receiver, so it can be stored and called later with the right `this`.
                auto f = std::make_shared<FunctionObj>();
                f->decl = m;
                f->thisValue = target;
                f->cls = inst->cls;
                f->name = name;
                return Value::object(f);
            }
            // Comes after the declared members, so an enum's own getter called name takes
            // precedence.
            if (inst->cls->isEnum && name == "name")
                return inst->fields[1];
            if (name == "runtimeType")
                return Value::object(std::make_shared<TypeValueObj>(runtimeType(target), typeNameOf(target)));
            if (name == "hashCode")
                return Value::integer(int64_t(reinterpret_cast<uintptr_t>(inst) >> 4));
            if (name == "toString" || name == "message") {
                // toString tear-off / message of user exceptions without such a field
            }
            noSuchMethod(target, name, true);
        }
        case ObjKind::ClassRef: {
            const TypeRef &t = as<ClassRefObj>(target)->type;
            if (t.base == TypeRef::Base::Class) {
                for (const ClassInfo *c = t.cls; c; c = c->super) {
                    // Static members are searched up the superclass chain, nearest class first,
                    // and in each class in the order field, getter, method.
                    auto sf = c->staticFields.find(name);
                    if (sf != c->staticFields.end()) {
                        GlobalVar &g = prog.globals[size_t(sf->second)];
                        if (!g.initialized) {
                            // A static field that nobody has read yet is fetched through a
                            // temporary IdentExpr, which runs the lazy initialisation in
                            // globalValue. The empty Env does no harm, as that mode never looks at
                            // it.
                            IdentExpr tmp;
                            tmp.mode = IdentMode::StaticField;
                            tmp.slot = sf->second;
                            Env e;
                            return tmp.eval(*this, e);
                        }
                        return g.value;
                    }
                    auto sg = c->staticGetters.find(name);
                    if (sg != c->staticGetters.end()) {
                        Args none;
                        return invoke(sg->second, nullptr, Value(), none);
                    }
                    auto sm = c->staticMethods.find(name);
                    if (sm != c->staticMethods.end()) {
                        auto f = std::make_shared<FunctionObj>();
                        f->decl = sm->second;
                        f->name = name;
                        return Value::object(f);
                    }
                }
                if (t.cls->isEnum && name == "values") {
                    // Builds a new list at each access, in declaration order, so a script that
                    // changes the list doesn't change the enum.
                    std::vector<Value> vals;
                    for (auto &v : t.cls->enumValues)
                        vals.push_back(prog.globals[size_t(t.cls->staticFields.at(v))].value);
                    TypeRef et;
                    et.base = TypeRef::Base::Class;
                    et.cls = t.cls;
                    et.name = t.cls->name;
                    return makeList(std::move(vals), et);
                }
                std::string text = "NoSuchMethodError: No static getter '" + name + "' declared in class '" + t.name + "'.";
                throwError("NoSuchMethodError", text, text);
            }
            Value out;
            if (builtinStaticGet(*this, t, name, out))
                return out;
            if (name == "parse" || name == "tryParse" || name == "fromMillisecondsSinceEpoch" ||
                name == "fromMicrosecondsSinceEpoch" || name == "fromCharCode") {
                // Makes `int.parse` usable as a value, for example as an argument to map. The type
                // is copied into the closure because the ClassRef object may be gone by the time
                // of the call.
                TypeRef type = t;
                return makeNative(t.name + "." + name, [type, name](Interp &in, Args &a) { return in.callStatic(type, name, a); });
            }
            std::string text = "NoSuchMethodError: No static getter '" + name + "' declared in class '" + t.name + "'.";
            throwError("NoSuchMethodError", text, text);
        }
        case ObjKind::Namespace: {
            // An import prefix is not tied to a library: the name is looked up among the program's
            // own functions first, then among the built-in values and types.
            auto f = prog.functions.find(name);
            if (f != prog.functions.end()) {
                auto fo = std::make_shared<FunctionObj>();
                fo->decl = f->second;
                fo->name = name;
                return Value::object(fo);
            }
            if (const Value *b = builtinGlobal(name))
                return *b;
            TypeRef::Base base = builtinTypeBase(name);
            if (base != TypeRef::Base::Unknown || name == "Random") {
                auto cr = std::make_shared<ClassRefObj>();
                cr->type.base = base;
                cr->type.name = name;
                return Value::object(cr);
            }
            noSuchMethod(target, name, true);
        }
        default:
            break;
        }
    }
    Value out;
    if (builtinGet(*this, target, name, out))
        return out;
    // Only these built-in methods can be read without a call. The wrapper made below goes back
    // through invokeMember with the stored receiver. Null is left out, so reading one of the names
    // on null still raises NoSuchMethodError.
    static const std::unordered_set<std::string> tearOffs = {
        "add", "addAll", "remove", "contains", "containsKey", "toString", "compareTo", "abs", "round", "floor",
        "ceil", "toInt", "toDouble", "toUpperCase", "toLowerCase", "trim", "startsWith", "endsWith", "indexOf",
        "isBefore", "isAfter", "difference", "join", "split", "toStringAsFixed", "forEach", "map", "where"};
    if (!target.isNull() && tearOffs.count(name)) {
        Value receiver = target;
        return makeNative(name, [receiver, name](Interp &in, Args &a) { return in.invokeMember(receiver, name, -1, a); });
    }
    if (name == "runtimeType")
        return Value::object(std::make_shared<TypeValueObj>(runtimeType(target), typeNameOf(target)));
    if (name == "hashCode")
        return Value::integer(hashOf(target));
    noSuchMethod(target, name, true);
}

// Writes target.name: for an instance a field or else a setter, for a class a static field found
// up the superclass chain. Whatever matches nothing, null included, ends in the NoSuchMethodError
// at the bottom.
void Interp::setMember(const Value &target, const std::string &name, const Value &value)
{
    if (target.isObject()) {
        if (kindOf(target) == ObjKind::Instance) {
            InstanceObj *inst = as<InstanceObj>(target);
            int fi = inst->cls->findField(name);
            if (fi >= 0) {
                const FieldDecl *f = inst->cls->allFields[size_t(fi)];
                inst->fields[size_t(fi)] = f->type.base == TypeRef::Base::Double ? coerceDouble(value) : value;
                return;
            }
            if (const FunctionDecl *s = inst->cls->findSetter(name)) {
                Args a;
                a.positional.push_back(value);
                invoke(s, nullptr, target, a);
                return;
            }
        } else if (kindOf(target) == ObjKind::ClassRef) {
            const TypeRef &t = as<ClassRefObj>(target)->type;
            if (t.base == TypeRef::Base::Class) {
                for (const ClassInfo *c = t.cls; c; c = c->super) {
                    auto sf = c->staticFields.find(name);
                    if (sf != c->staticFields.end()) {
                        GlobalVar &g = prog.globals[size_t(sf->second)];
                        g.value = g.type.base == TypeRef::Base::Double ? coerceDouble(value) : value;
                        // Writing counts as initialising, so a static field assigned before its
                        // first read never runs its initialiser.
                        g.initialized = true;
                        return;
                    }
                }
            }
        }
    }
    std::string text = target.isNull()
                           ? "NoSuchMethodError: The setter '" + name + "=' was called on null.\nReceiver: null\nTried calling: " + name + "=" + toText(value)
                           : "NoSuchMethodError: Class '" + typeNameOf(target) + "' has no instance setter '" + name + "='.";
    throwError("NoSuchMethodError", text, text);
}

Value Interp::invokeSuper(const ClassInfo *cls, const Value &self, const std::string &name, Args &args)
{
    // The search starts above the class in which `super` is written, not above the object's class.
    // With C extending B extending A, a super call in B on a C object must reach A; starting from
    // C would find B's method again and never end.
    const ClassInfo *s = cls ? cls->super : nullptr;
    if (s) {
        if (const FunctionDecl *m = s->findMethod(name))
            return invoke(m, nullptr, self, args);
        if (const FunctionDecl *g = s->findGetter(name)) {
            Args none;
            // The getter's value is what gets called, with the original arguments; the getter
            // itself takes none.
            return call(invoke(g, nullptr, self, none), args);
        }
    }
    // Falls back to the text that Object.toString gives when no superclass overrides it.
    if (name == "toString")
        return makeString("Instance of '" + typeNameOf(self) + "'");
    if (name == "noSuchMethod")
        noSuchMethod(self, name, false);
    noSuchMethod(self, name, false);
}

Value Interp::invokeMember(const Value &target, const std::string &name, int member, Args &args)
{
    if (target.isObject()) {
        switch (kindOf(target)) {
        case ObjKind::Instance: {
            InstanceObj *inst = as<InstanceObj>(target);
            // A method has precedence over a field or getter that holds a function; those are read
            // first and the result is then called.
            if (const FunctionDecl *m = inst->cls->findMethod(name))
                return invoke(m, nullptr, target, args);
            int fi = inst->cls->findField(name);
            if (fi >= 0)
                return call(inst->fields[size_t(fi)], args);
            if (const FunctionDecl *g = inst->cls->findGetter(name)) {
                Args none;
                return call(invoke(g, nullptr, target, none), args);
            }
            if (name == "toString" && args.positional.empty())
                return makeString(toText(target));
            noSuchMethod(target, name, false);
        }
        case ObjKind::ClassRef: {
            const TypeRef &t = as<ClassRefObj>(target)->type;
            if (t.base == TypeRef::Base::Class) {
                for (const ClassInfo *c = t.cls; c; c = c->super) {
                    auto sm = c->staticMethods.find(name);
                    if (sm != c->staticMethods.end())
                        return invoke(sm->second, nullptr, Value(), args);
                    // Constructors are not inherited, so a named one is accepted only on the class
                    // itself, whereas static members are also found in superclasses.
                    if (c == t.cls && c->ctors.count(name))
                        return construct(c, name, args);
                    auto sf = c->staticFields.find(name);
                    if (sf != c->staticFields.end())
                        return call(getMember(target, name, member), args);
                }
                std::string text = "NoSuchMethodError: No static method '" + name + "' declared in class '" + t.name + "'.";
                throwError("NoSuchMethodError", text, text);
            }
            return callStatic(t, name, args);
        }
        case ObjKind::Namespace: {
            Value fn = getMember(target, name, member);
            // For a prefixed type such as `math.Random()` the name yields a class reference, and
            // calling that means constructing.
            if (isKind(fn, ObjKind::ClassRef))
                return callStatic(as<ClassRefObj>(fn)->type, "", args);
            return call(fn, args);
        }
        case ObjKind::Function:
            if (name == "call")
                return call(target, args);
            break;
        default:
            break;
        }
    }
    Value out;
    // The built-in tables report by their return value whether they knew the name; out is used
    // only after true.
    if (builtinInvoke(*this, target, name, args, out))
        return out;
    if (name == "toString" && args.positional.empty())
        return makeString(toText(target));
    noSuchMethod(target, name, false);
}

Value Interp::callStatic(const TypeRef &type, const std::string &name, Args &args)
{
    // An empty name means that the type itself was called, as in `Point(1, 2)`, which is the
    // unnamed constructor.
    if (type.base == TypeRef::Base::Class)
        return construct(type.cls, name, args);
    Value out;
    if (builtinStatic(*this, type, name, args, out))
        return out;
    std::string text = "NoSuchMethodError: No static method '" + (name.empty() ? type.name : name) +
                       "' declared in class '" + type.name + "'.";
    throwError("NoSuchMethodError", text, text);
}

Value Interp::getIndex(const Value &target, const Value &index)
{
    if (target.isObject()) {
        switch (kindOf(target)) {
        case ObjKind::List: {
            ListObj *l = as<ListObj>(target);
            if (!index.isInt())
                typeError(index, "int");
            int64_t i = index.asInt();
            // A negative index doesn't count from the end; it is out of range like one that is too
            // large.
            if (i < 0 || i >= int64_t(l->items.size())) {
                std::string text = l->items.empty()
                                       ? "RangeError (index): Index out of range: no indices are valid: " + std::to_string(i)
                                       : "RangeError (index): Index out of range: index should be less than " +
                                             std::to_string(l->items.size()) + ": " + std::to_string(i);
                throwError("RangeError", text, text);
            }
            return l->items[size_t(i)];
        }
        case ObjKind::Map: {
            Value *v = as<MapObj>(target)->table.find(index);
            // A missing key reads as null and is no error.
            return v ? *v : Value();
        }
        case ObjKind::String: {
            const std::string &s = strOf(target);
            if (!index.isInt())
                typeError(index, "int");
            int64_t i = index.asInt();
            // Dart indexes strings by UTF-16 unit, while the text is held as bytes. For ASCII the
            // two agree and the conversion is skipped; in "né" index 1 has to give é, which takes
            // two bytes.
            std::u16string u = isAscii(s) ? std::u16string() : toU16(s);
            int64_t len = isAscii(s) ? int64_t(s.size()) : int64_t(u.size());
            if (i < 0 || i >= len) {
                std::string text = "RangeError (index): Index out of range: index should be less than " + std::to_string(len) +
                                   ": " + std::to_string(i);
                throwError("RangeError", text, text);
            }
            if (isAscii(s))
                return makeString(std::string(1, s[size_t(i)]));
            return makeString(fromU16(std::u16string(1, u[size_t(i)])));
        }
        case ObjKind::Instance: {
            InstanceObj *inst = as<InstanceObj>(target);
            if (const FunctionDecl *m = inst->cls->findMethod("[]")) {
                Args a;
                a.positional.push_back(index);
                return invoke(m, nullptr, target, a);
            }
            break;
        }
        default:
            break;
        }
    }
    noSuchMethod(target, "[]", false);
}

void Interp::setIndex(const Value &target, const Value &index, const Value &value)
{
    if (target.isObject()) {
        switch (kindOf(target)) {
        case ObjKind::List: {
            ListObj *l = as<ListObj>(target);
            if (!index.isInt())
                typeError(index, "int");
            int64_t i = index.asInt();
            // Assigning at the index equal to the length doesn't extend the list; it is a
            // RangeError as in Dart.
            if (i < 0 || i >= int64_t(l->items.size())) {
                std::string text = l->items.empty()
                                       ? "RangeError (index): Index out of range: no indices are valid: " + std::to_string(i)
                                       : "RangeError (index): Index out of range: index should be less than " +
                                             std::to_string(l->items.size()) + ": " + std::to_string(i);
                throwError("RangeError", text, text);
            }
            l->items[size_t(i)] = l->elementType.base == TypeRef::Base::Double ? coerceDouble(value) : value;
            return;
        }
        case ObjKind::Map: {
            MapObj *m = as<MapObj>(target);
            m->table.set(index, m->valueType.base == TypeRef::Base::Double ? coerceDouble(value) : value);
            // The key may be new, so the map's memory is counted again after each store.
            m->accountItems();
            return;
        }
        case ObjKind::Instance: {
            InstanceObj *inst = as<InstanceObj>(target);
            if (const FunctionDecl *m = inst->cls->findMethod("[]=")) {
                Args a;
                a.positional = {index, value};
                invoke(m, nullptr, target, a);
                return;
            }
            break;
        }
        default:
            break;
        }
    }
    noSuchMethod(target, "[]=", false);
}

namespace {

// Dart integers wrap round at 64 bits, but signed overflow is undefined in C++, so the sums go
// through unsigned: the largest int64 plus 1 gives the smallest.
int64_t wrapAdd(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
int64_t wrapSub(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
int64_t wrapMul(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }

// Serves error messages and is also the name under which Interp::binary looks for an operator
// method in a script's class.
const char *opName(BinOp op)
{
    switch (op) {
    case BinOp::Add: return "+";
    case BinOp::Sub: return "-";
    case BinOp::Mul: return "*";
    case BinOp::Div: return "/";
    case BinOp::IntDiv: return "~/";
    case BinOp::Mod: return "%";
    case BinOp::Lt: return "<";
    case BinOp::Gt: return ">";
    case BinOp::Le: return "<=";
    case BinOp::Ge: return ">=";
    case BinOp::Eq: return "==";
    case BinOp::Ne: return "!=";
    case BinOp::BitAnd: return "&";
    case BinOp::BitOr: return "|";
    case BinOp::BitXor: return "^";
    case BinOp::Shl: return "<<";
    case BinOp::Shr: return ">>";
    case BinOp::UShr: return ">>>";
    }
    return "?";
}

}  // namespace

// Too large values are clamped, so 1e19 becomes INT64_MAX. The range has to be tested before the
// cast, which is undefined for a double that doesn't fit.
int64_t doubleToInt(Interp &in, double d)
{
    if (std::isnan(d))
        in.throwError("UnsupportedError", "NaN");
    if (std::isinf(d))
        in.throwError("UnsupportedError", d > 0 ? "Infinity" : "-Infinity");
    // This literal rounds to 2^63, the first double beyond the range, hence >= and not >.
    if (d >= 9223372036854775807.0)
        return INT64_MAX;
    if (d <= -9223372036854775808.0)
        return INT64_MIN;
    return int64_t(d);
}

// Tries two ints, then any two numbers, then equality for everything else, and only then the
// operators of the left operand's kind. BinaryExpr::eval repeats the commonest cases in front of
// this call, so a change to a result here has to be made there too.
Value Interp::binary(BinOp op, const Value &a, const Value &b)
{
    if (a.isInt() && b.isInt()) {
        int64_t x = a.asInt(), y = b.asInt();
        switch (op) {
        case BinOp::Add: return Value::integer(wrapAdd(x, y));
        case BinOp::Sub: return Value::integer(wrapSub(x, y));
        case BinOp::Mul: return Value::integer(wrapMul(x, y));
        // `/` gives a double even for ints: 6 / 3 is 2.0, and a zero divisor gives an infinity or
        // NaN where `~/` throws.
        case BinOp::Div: return Value::number(double(x) / double(y));
        case BinOp::IntDiv:
            if (y == 0)
                throwError("IntegerDivisionByZeroException", "", "IntegerDivisionByZeroException");
            // The true quotient 2^63 doesn't fit into int64 and the division would be undefined in
            // C++, so the wrapped result is returned directly.
            if (x == INT64_MIN && y == -1)
                return Value::integer(INT64_MIN);
            return Value::integer(x / y);
        case BinOp::Mod: {
            if (y == 0)
                throwError("IntegerDivisionByZeroException", "", "IntegerDivisionByZeroException");
            // The remainder is 0 anyway, and INT64_MIN % -1 is undefined in C++ just like the
            // division.
            if (y == -1)
                return Value::integer(0);
            int64_t r = x % y;
            // Dart's remainder isn't negative, while C++ gives it the sign of x: -7 % 3 is -1
            // here, and adding 3 makes it 2. For -7 % -3 the amount added is 3 as well.
            if (r < 0)
                r += y < 0 ? -y : y;
            return Value::integer(r);
        }
        case BinOp::Lt: return Value::boolean(x < y);
        case BinOp::Gt: return Value::boolean(x > y);
        case BinOp::Le: return Value::boolean(x <= y);
        case BinOp::Ge: return Value::boolean(x >= y);
        case BinOp::Eq: return Value::boolean(x == y);
        case BinOp::Ne: return Value::boolean(x != y);
        case BinOp::BitAnd: return Value::integer(x & y);
        case BinOp::BitOr: return Value::integer(x | y);
        case BinOp::BitXor: return Value::integer(x ^ y);
        case BinOp::Shl:
            if (y < 0)
                throwError("ArgumentError", std::to_string(y));
            // C++ leaves shifts by 64 or more undefined, so these cases are answered directly. The
            // shift is done unsigned, so moving bits into the sign is well defined.
            return Value::integer(y >= 64 ? 0 : int64_t(uint64_t(x) << y));
        case BinOp::Shr:
            if (y < 0)
                throwError("ArgumentError", std::to_string(y));
            // An arithmetic shift fills with the sign bit, so after 64 or more places only -1 or 0
            // is left.
            return Value::integer(y >= 64 ? (x < 0 ? -1 : 0) : x >> y);
        case BinOp::UShr:
            if (y < 0)
                throwError("ArgumentError", std::to_string(y));
            return Value::integer(y >= 64 ? 0 : int64_t(uint64_t(x) >> y));
        }
    }
    if (a.isNum() && b.isNum()) {
        double x = a.toDouble(), y = b.toDouble();
        switch (op) {
        case BinOp::Add: return Value::number(x + y);
        case BinOp::Sub: return Value::number(x - y);
        case BinOp::Mul: return Value::number(x * y);
        case BinOp::Div: return Value::number(x / y);
        // Rounds towards zero, so 7.5 ~/ 2 is 3. A zero divisor gives an infinity or NaN, which
        // doubleToInt turns into an UnsupportedError.
        case BinOp::IntDiv: return Value::integer(doubleToInt(*this, std::trunc(x / y)));
        case BinOp::Mod: {
            // fmod takes the sign of x: -5.5 % 2 gives -1.5, and adding 2 makes it 0.5.
            double r = std::fmod(x, y);
            if (r < 0)
                r += std::fabs(y);
            // Looks idle but turns -0.0, which compares equal to 0, into 0.0.
            if (r == 0)
                r = 0.0;
            return Value::number(r);
        }
        case BinOp::Lt: return Value::boolean(x < y);
        case BinOp::Gt: return Value::boolean(x > y);
        case BinOp::Le: return Value::boolean(x <= y);
        case BinOp::Ge: return Value::boolean(x >= y);
        case BinOp::Eq: return Value::boolean(x == y);
        case BinOp::Ne: return Value::boolean(x != y);
        default:
            break;
        }
    }
    // Equality is defined for all values and never throws for mismatched kinds, so it is settled
    // before the operators that depend on the left operand.
    if (op == BinOp::Eq)
        return Value::boolean(equals(a, b));
    if (op == BinOp::Ne)
        return Value::boolean(!equals(a, b));
    if (a.isObject()) {
        ObjKind k = kindOf(a);
        if (k == ObjKind::String) {
            if (op == BinOp::Add) {
                if (!isKind(b, ObjKind::String))
                    typeError(b, "String", " of 'other'");
                // Both checks come before the concatenation, so a string that is too long is
                // refused without being built.
                checkStringSize(uint64_t(strOf(a).size()) + strOf(b).size());
                charge(1, uint64_t(strOf(a).size()) + strOf(b).size());
                return makeString(strOf(a) + strOf(b));
            }
            if (op == BinOp::Mul) {
                if (!b.isInt())
                    typeError(b, "int", " of 'times'");
                const std::string &unit = strOf(a);
                const int64_t times = b.asInt();
                if (times <= 0 || unit.empty())
                    return makeString(std::string());
                // Divides instead of multiplying, as times * size could overflow and slip under
                // the limit. unit can't be empty here, so there is no division by zero.
                if (uint64_t(times) > kMaxStringBytes / unit.size())
                    throwError("OutOfMemoryError", "", "Out of Memory");
                charge(uint64_t(times) / 64, uint64_t(times) * unit.size());
                std::string r;
                r.reserve(size_t(times) * unit.size());
                for (int64_t i = 0; i < times; ++i)
                    r += unit;
                return makeString(std::move(r));
            }
        } else if (k == ObjKind::List && op == BinOp::Add && isKind(b, ObjKind::List)) {
            checkListLength(uint64_t(as<ListObj>(a)->items.size()) + as<ListObj>(b)->items.size());
            std::vector<Value> items = as<ListObj>(a)->items;
            const auto &more = as<ListObj>(b)->items;
            items.insert(items.end(), more.begin(), more.end());
            // The sum takes the left list's element type; neither operand is changed.
            return makeList(std::move(items), as<ListObj>(a)->elementType);
        } else if (k == ObjKind::Duration) {
            int64_t x = as<DurationObj>(a)->micros;
            if (isKind(b, ObjKind::Duration)) {
                int64_t y = as<DurationObj>(b)->micros;
                switch (op) {
                case BinOp::Add: return Value::duration(wrapAdd(x, y));
                case BinOp::Sub: return Value::duration(wrapSub(x, y));
                case BinOp::Lt: return Value::boolean(x < y);
                case BinOp::Gt: return Value::boolean(x > y);
                case BinOp::Le: return Value::boolean(x <= y);
                case BinOp::Ge: return Value::boolean(x >= y);
                default: break;
                }
            } else if (b.isNum() && op == BinOp::Mul) {
                return Value::duration(b.isInt() ? wrapMul(x, b.asInt()) : int64_t(std::llround(double(x) * b.asDouble())));
            } else if (b.isInt() && op == BinOp::IntDiv) {
                if (b.asInt() == 0)
                    throwError("IntegerDivisionByZeroException", "", "IntegerDivisionByZeroException");
                // Dividing the smallest value by -1 would overflow, so -1 is handled as a wrapped
                // negation.
                return Value::duration(b.asInt() == -1 ? wrapSub(0, x) : x / b.asInt());
            }
        } else if (k == ObjKind::Instance) {
            InstanceObj *inst = as<InstanceObj>(a);
            // The right operand may be of any kind; whether it fits is left to the script's
            // operator method.
            if (const FunctionDecl *m = inst->cls->findMethod(opName(op))) {
                Args args;
                args.positional.push_back(b);
                return invoke(m, nullptr, a, args);
            }
        }
    }
    if (a.isNum() && !b.isNum())
        typeError(b, "num");
    noSuchMethod(a, opName(op), false);
}

bool Interp::equals(const Value &a, const Value &b)
{
    if (a.isObject() && kindOf(a) == ObjKind::Instance) {
        InstanceObj *inst = as<InstanceObj>(a);
        // Only the left operand's class is asked, so the order of the operands can matter. As in
        // Dart, comparing with null never reaches the script's operator. A result that isn't a
        // bool counts as unequal.
        if (const FunctionDecl *m = inst->cls->findMethod("==")) {
            if (b.isNull())
                return false;
            Args args;
            args.positional.push_back(b);
            Value r = invoke(m, nullptr, a, args);
            return r.isBool() && r.asBool();
        }
    }
    return valueEquals(a, b);
}

int64_t Interp::hashOf(const Value &v)
{
    // The mask leaves 62 bits, so the hash is never negative.
    return int64_t(ValueHash()(v) & 0x3FFFFFFFFFFFFFFFULL);
}

namespace {

// A collection being written as text: one level deeper until its text is done or given up.
struct TextLevel {
    explicit TextLevel(int &d) : depth(d) { ++depth; }
    ~TextLevel() { --depth; }
    int &depth;
};

} // namespace

// One more element written into the text of a collection: a step, and the text held below the
// longest string.
void Interp::textGrown(const std::string &text)
{
    // Called after each element because nested collections can make a text far longer than the
    // collection is large; the step charged makes a long walk run into the budget.
    if (text.size() > kMaxStringBytes)
        throwError("OutOfMemoryError", "", "Out of Memory");
    charge(1, 0);
}

// Gives the text that Dart's toString would. For an instance this can run script code, so it may
// throw a DartThrow or abort the run; callers that only report an error have to be ready for that.
std::string Interp::toText(const Value &v)
{
    if (!v.isObject())
        return v.toText();
    switch (kindOf(v)) {
    case ObjKind::String:
        return strOf(v);
    case ObjKind::Instance: {
        InstanceObj *inst = as<InstanceObj>(v);
        if (const FunctionDecl *m = inst->cls->findMethod("toString")) {
            Args none;
            Value r = invoke(m, nullptr, v, none);
            if (isKind(r, ObjKind::String))
                return strOf(r);
            typeError(r, "String", " of 'toString'");
        }
        if (inst->cls->isEnum)
            return inst->cls->name + "." + strOf(inst->fields[1]);
        return "Instance of '" + inst->cls->name + "'";
    }
    case ObjKind::List: {
        // Ends cycles that pass through several lists, such as a holding b and b holding a. A list
        // that directly contains itself is already caught by the pointer comparison in the loop.
        if (depth > limits.maxCallDepth)
            return "[...]";
        ListObj *l = as<ListObj>(v);
        std::string s = l->iterableView ? "(" : "[";
        const TextLevel level(depth);
        for (size_t i = 0; i < l->items.size(); ++i) {
            if (i)
                s += ", ";
            s += l->items[i].isObject() && l->items[i].obj() == l ? (l->iterableView ? "(...)" : "[...]") : toText(l->items[i]);
            textGrown(s);
        }
        s += l->iterableView ? ")" : "]";
        return s;
    }
    case ObjKind::Map: {
        MapObj *m = as<MapObj>(v);
        std::string s = "{";
        bool first = true;
        const TextLevel level(depth);
        if (depth > limits.maxCallDepth)
            return "{...}";
        m->table.forEach([&](const Value &k, const Value &val) {
            if (!first)
                s += ", ";
            first = false;
            // Only the value is compared with the map itself; a map inside itself as a value
            // prints as {...} and not without end.
            s += toText(k) + ": " + (val.isObject() && val.obj() == m ? "{...}" : toText(val));
            textGrown(s);
        });
        return s + "}";
    }
    case ObjKind::Set: {
        SetObj *st = as<SetObj>(v);
        std::string s = "{";
        bool first = true;
        const TextLevel level(depth);
        st->table.forEach([&](const Value &k, const Value &) {
            if (!first)
                s += ", ";
            first = false;
            s += toText(k);
            textGrown(s);
        });
        return s + "}";
    }
    case ObjKind::MapEntry: {
        MapEntryObj *e = as<MapEntryObj>(v);
        return "MapEntry(" + toText(e->key) + ": " + toText(e->value) + ")";
    }
    default:
        return v.toText();
    }
}

// ------------------------------------------------------------ types

namespace {

bool subtype(const TypeRef &s, const TypeRef &t);

// Compares the kinds of two types and leaves nullability mostly to subtype. The two call each
// other: type arguments go back through subtype, so List<int?> is checked against List<int> down
// to the question mark.
bool baseSubtype(const TypeRef &s, const TypeRef &t)
{
    using B = TypeRef::Base;
    if (t.isTop() || t.base == B::Object)
        return s.base != B::Null || t.nullable || t.isTop();
    if (s.base == B::Never)
        return true;
    if (s.base == B::Null)
        return t.nullable || t.base == B::Null;
    // A type that could be anything is not a subtype of a narrower one: List<dynamic> doesn't pass
    // as List<int>.
    if (s.base == B::Dynamic || s.base == B::Object)
        return false;
    if (t.base == B::Num)
        return s.base == B::Num || s.base == B::Int || s.base == B::Double;
    // Lists and sets are iterables too, and the element type may be narrower: List<int> passes as
    // Iterable<num>.
    if (t.base == B::Iterable && (s.base == B::List || s.base == B::Set || s.base == B::Iterable)) {
        if (t.args.empty() || t.args[0].isTop())
            return true;
        return !s.args.empty() && subtype(s.args[0], t.args[0]);
    }
    if (t.base == B::Class || t.base == B::Unknown) {
        if (s.base == B::Class && s.cls)
            return s.cls->isSubclassOf(t.name);
        return s.name == t.name;
    }
    if (s.base != t.base)
        return false;
    // Arguments are compared pairwise and may be narrower, so a List<int> is a List<num> but not
    // the other way round. An argument missing from s fails unless t accepts anything in that
    // place.
    for (size_t i = 0; i < t.args.size(); ++i) {
        if (t.args[i].isTop())
            continue;
        if (i >= s.args.size() || !subtype(s.args[i], t.args[i]))
            return false;
    }
    return true;
}

bool subtype(const TypeRef &s, const TypeRef &t)
{
    if (t.isTop())
        return true;
    // int? doesn't fit where int is wanted. Dynamic is exempt and is judged by baseSubtype.
    if (s.nullable && !t.nullable && s.base != TypeRef::Base::Dynamic)
        return false;
    return baseSubtype(s, t);
}

bool errorMatches(const ErrorObj *e, const TypeRef &t)
{
    const std::string &n = t.name;
    // Built-in errors know only a type name, so the hierarchy is spelt out here: each is either on
    // the Exception or on the Error side, and a RangeError is an ArgumentError as well.
    if (n == e->typeName)
        return true;
    if (n == "Exception")
        return e->isException();
    if (n == "Error")
        return !e->isException();
    if (n == "ArgumentError")
        return e->typeName == "RangeError";
    return false;
}

}  // namespace

TypeRef Interp::runtimeType(const Value &v)
{
    using B = TypeRef::Base;
    switch (v.kind()) {
    case Value::Kind::Null: return TypeRef::of(B::Null);
    case Value::Kind::Bool: return TypeRef::of(B::Bool);
    case Value::Kind::Int: return TypeRef::of(B::Int);
    case Value::Kind::Double: return TypeRef::of(B::Double);
    case Value::Kind::Object: break;
    }
    // Type arguments are those recorded when the collection was made, not worked out from its
    // present contents, so an empty List<int> is still a List<int>.
    TypeRef t;
    switch (kindOf(v)) {
    case ObjKind::String: t.base = B::String; break;
    case ObjKind::List:
        t.base = as<ListObj>(v)->iterableView ? B::Iterable : B::List;
        t.args = {as<ListObj>(v)->elementType};
        break;
    case ObjKind::Map:
        t.base = B::Map;
        t.args = {as<MapObj>(v)->keyType, as<MapObj>(v)->valueType};
        break;
    case ObjKind::Set:
        t.base = B::Set;
        t.args = {as<SetObj>(v)->elementType};
        break;
    case ObjKind::Function: t.base = B::Function; break;
    case ObjKind::Instance:
        t.base = B::Class;
        t.cls = as<InstanceObj>(v)->cls;
        t.name = t.cls->name;
        break;
    case ObjKind::DateTime: t.base = B::DateTime; break;
    case ObjKind::Duration: t.base = B::Duration; break;
    case ObjKind::MapEntry: t.base = B::MapEntry; break;
    case ObjKind::Error:
        t.base = as<ErrorObj>(v)->isException() ? B::Exception : B::Error;
        t.name = as<ErrorObj>(v)->typeName;
        break;
    case ObjKind::ClassRef:
    case ObjKind::TypeValue: t.base = B::Type; break;
    default: t.base = B::Object; t.name = typeNameOf(v); break;
    }
    return t;
}

bool Interp::isType(const Value &v, const TypeRef &t)
{
    using B = TypeRef::Base;
    if (t.isTop())
        return true;
    // Null is settled first, so the cases below can assume a real value.
    if (v.isNull())
        return t.nullable || t.base == B::Null;
    // Simple types are answered from the value's kind without building a TypeRef. Collections take
    // the default branch, since their type arguments have to be compared.
    switch (t.base) {
    case B::Object: return true;
    case B::Null: return false;
    case B::Never: return false;
    case B::Num: return v.isNum();
    case B::Int: return v.isInt();
    case B::Double: return v.isDouble();
    case B::Bool: return v.isBool();
    case B::String: return isKind(v, ObjKind::String);
    case B::Function: return isKind(v, ObjKind::Function);
    case B::DateTime: return isKind(v, ObjKind::DateTime);
    case B::Duration: return isKind(v, ObjKind::Duration);
    case B::Type: return isKind(v, ObjKind::ClassRef) || isKind(v, ObjKind::TypeValue);
    case B::Exception:
    case B::Error:
        if (isKind(v, ObjKind::Error))
            return errorMatches(as<ErrorObj>(v), t);
        // A script class that extends or implements Exception is an ordinary instance and is
        // recognised by the interface name kept in its class.
        if (isKind(v, ObjKind::Instance))
            return as<InstanceObj>(v)->cls->isSubclassOf(t.name);
        return false;
    case B::Class:
    case B::Unknown:
        if (isKind(v, ObjKind::Instance))
            return as<InstanceObj>(v)->cls->isSubclassOf(t.name);
        // These built-in values have no class in the program but can be ordered, so they count as
        // Comparable.
        if (t.name == "Comparable")
            return v.isNum() || isKind(v, ObjKind::String) || isKind(v, ObjKind::DateTime) || isKind(v, ObjKind::Duration);
        if (t.name == "Random")
            return isKind(v, ObjKind::Random);
        return false;
    default:
        break;
    }
    return subtype(runtimeType(v), t);
}

int Interp::compare(const Value &a, const Value &b)
{
    if (a.isNum() && b.isNum()) {
        // Ints are compared as ints, since beyond 2^53 two different ones can turn into the same
        // double.
        if (a.isInt() && b.isInt())
            return a.asInt() < b.asInt() ? -1 : a.asInt() > b.asInt() ? 1 : 0;
        double x = a.toDouble(), y = b.toDouble();
        // Sorting needs a total order, so NaN is greater than all other numbers and equal to
        // itself, unlike with the < operator.
        if (std::isnan(x))
            return std::isnan(y) ? 0 : 1;
        if (std::isnan(y))
            return -1;
        if (x < y)
            return -1;
        if (x > y)
            return 1;
        // -0.0 is ordered before 0.0 although the two are equal under ==.
        if (x == 0 && y == 0) {
            bool nx = std::signbit(x), ny = std::signbit(y);
            return nx == ny ? 0 : nx ? -1 : 1;
        }
        return 0;
    }
    if (isKind(a, ObjKind::String) && isKind(b, ObjKind::String)) {
        // Compares UTF-16 units as Dart does. Comparing bytes would order characters beyond the
        // basic plane differently.
        std::u16string x = toU16(strOf(a)), y = toU16(strOf(b));
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (isKind(a, ObjKind::DateTime) && isKind(b, ObjKind::DateTime)) {
        int64_t x = as<DateTimeObj>(a)->micros, y = as<DateTimeObj>(b)->micros;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (isKind(a, ObjKind::Duration) && isKind(b, ObjKind::Duration)) {
        int64_t x = as<DurationObj>(a)->micros, y = as<DurationObj>(b)->micros;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (isKind(a, ObjKind::Instance)) {
        Args args;
        args.positional.push_back(b);
        Value r = invokeMember(a, "compareTo", -1, args);
        if (!r.isInt())
            typeError(r, "int");
        // A script's compareTo may return any int, so only the sign is kept.
        return r.asInt() < 0 ? -1 : r.asInt() > 0 ? 1 : 0;
    }
    if (a.isNull() || b.isNull())
        noSuchMethod(Value(), "compareTo", false);
    typeError(a, "Comparable<dynamic>");
}

// ============================================================ expressions

void LiteralExpr::resolve(Resolver &) {}
Value LiteralExpr::eval(Interp &, Env &) { return value; }

void InterpolationExpr::resolve(Resolver &r)
{
    for (auto &e : exprs)
        e->resolve(r);
}
Value InterpolationExpr::eval(Interp &in, Env &env)
{
    // texts has one entry more than exprs: '$a-$b' is stored as "", "-", "" and, with 1 and 2 for
    // a and b, builds up "1-", then "1-2". The length is checked after each part, so growth stops
    // soon after passing the limit.
    std::string s = texts[0];
    for (size_t i = 0; i < exprs.size(); ++i) {
        Value v = exprs[i]->eval(in, env);
        if (isKind(v, ObjKind::String))
            s += strOf(v);
        else
            s += in.toText(v);
        s += texts[i + 1];
        in.checkStringSize(s.size());
    }
    in.charge(1, s.size());
    return makeString(std::move(s));
}

void IdentExpr::resolve(Resolver &r) { r.ident(*this); }

// Follows the frame chain as many steps as Resolver::ident counted. This works only while the run
// creates one Env for each FnScope opened during resolving.
static Env *walk(Env &env, int depth)
{
    Env *e = &env;
    for (int i = 0; i < depth; ++i)
        e = e->parent.get();
    return e;
}

// Top-level variables and static fields are initialised at their first read, as in Dart, so their
// order in the source doesn't matter. The result is a reference into prog.globals, which no longer
// grows once the program is built.
static Value &globalValue(Interp &in, int slot)
{
    GlobalVar &g = in.prog.globals[size_t(slot)];
    if (!g.initialized) {
        // The initialiser has come back to its own variable, as with `var a = b; var b = a;`.
        // Without the flag this would recurse without end.
        if (g.initializing) {
            std::string text = "LateInitializationError: Field '" + g.name + "' has been assigned during initialization.";
            in.throwError("LateInitializationError", text, text);
        }
        g.initializing = true;
        Value v;
        if (g.init) {
            auto env = std::make_shared<Env>();
            env->slots.resize(size_t(g.initSlots));
            try {
                v = g.init->eval(in, *env);
            } catch (...) {
                // Clears the flag for any exception, so that a later read tries again and doesn't
                // report a false cycle.
                g.initializing = false;
                throw;
            }
        }
        if (g.type.base == TypeRef::Base::Double)
            v = coerceDouble(v);
        g.value = v;
        g.initialized = true;
        g.initializing = false;
    }
    return g.value;
}

Value IdentExpr::eval(Interp &in, Env &env)
{
    switch (mode) {
    case IdentMode::Local: return walk(env, depth)->slots[size_t(slot)];
    case IdentMode::Global:
    case IdentMode::StaticField: return globalValue(in, slot);
    case IdentMode::TopFunction:
    case IdentMode::StaticMethod: {
        // A function object is created for each read of the name. It carries no Env, as such
        // functions see no one's locals.
        auto f = std::make_shared<FunctionObj>();
        f->decl = function;
        f->name = name;
        return Value::object(f);
    }
    // Goes by name through the current object, so getters and overrides in subclasses are
    // honoured.
    case IdentMode::ThisMember: return in.getMember(env.self, name, -1);
    case IdentMode::Type: {
        auto c = std::make_shared<ClassRefObj>();
        c->type = type;
        return Value::object(c);
    }
    case IdentMode::Builtin: return builtin;
    case IdentMode::Namespace: {
        auto n = std::make_shared<NamespaceObj>();
        n->prefix = name;
        return Value::object(n);
    }
    case IdentMode::Unresolved: break;
    }
    in.throwError("Error", "unresolved name " + name);
}

void ThisExpr::resolve(Resolver &r)
{
    if (!r.cls || r.staticContext)
        r.fail(*this, "Invalid reference to 'this' expression");
}
Value ThisExpr::eval(Interp &, Env &env) { return env.self; }

void SuperExpr::resolve(Resolver &r)
{
    if (!r.cls || r.staticContext)
        r.fail(*this, "Invalid context for 'super' invocation");
    // Remembers the class in which `super` is written; invokeSuper starts above it whatever class
    // the object has.
    cls = r.cls;
}
Value SuperExpr::eval(Interp &, Env &env) { return env.self; }

// ---- collections

void CollectionExpr::resolve(Resolver &r)
{
    for (auto &t : typeArgs)
        r.resolveType(t);
    r.resolveType(context);
    const TypeRef *elemCtx = nullptr;
    const TypeRef *keyCtx = nullptr;
    // Until the kind is known both readings are tried: one type argument means elements, two mean
    // key and value. Arguments written on the literal have precedence over the context.
    if (kind == List || kind == Set || kind == Unknown) {
        if (typeArgs.size() == 1)
            elemCtx = &typeArgs[0];
        else if (hasContext && context.args.size() == 1)
            elemCtx = &context.args[0];
    }
    if (kind == Map || kind == Unknown) {
        if (typeArgs.size() == 2) {
            keyCtx = &typeArgs[0];
            elemCtx = &typeArgs[1];
        } else if (hasContext && context.args.size() == 2) {
            keyCtx = &context.args[0];
            elemCtx = &context.args[1];
        }
    }
    if (kind == Unknown) {
        // `{}` is a map unless its type says Set.
        kind = (hasContext && context.base == TypeRef::Base::Set) ? Set : Map;
    }
    for (auto &el : elements)
        r.element(*el, elemCtx, keyCtx);
}

namespace {

// Collects what a literal produces before the collection itself is made, because the element type
// may have to be inferred from all of it. Lists and sets use items, maps use pairs.
struct Builder {
    CollectionExpr::Kind kind;
    std::vector<Value> items;
    std::vector<std::pair<Value, Value>> pairs;
};

// Adds whatever one element yields: a single value or pair for the plain kinds, any number for
// spread and for, and possibly nothing for if.
void emitElement(Interp &in, Env &env, Element &el, Builder &b)
{
    switch (el.kind) {
    case Element::Single: {
        Value v = el.value->eval(in, env);
        // Tested only when the vector is full and about to grow, so the cost is paid rarely, yet
        // an endless loop inside a literal still meets the memory limit.
        if (b.items.size() == b.items.capacity())   // the next element doubles the storage
            in.charge(0, std::max<uint64_t>(b.items.capacity(), 1) * sizeof(Value));
        b.items.push_back(std::move(v));
        return;
    }
    case Element::Pair: {
        Value k = el.key->eval(in, env);
        Value v = el.value->eval(in, env);
        if (b.pairs.size() == b.pairs.capacity())
            in.charge(0, std::max<uint64_t>(b.pairs.capacity(), 1) * sizeof(b.pairs[0]));
        b.pairs.emplace_back(std::move(k), std::move(v));
        return;
    }
    case Element::Spread: {
        Value v = el.value->eval(in, env);
        if (v.isNull()) {
            if (el.nullAwareSpread)
                return;
            in.typeError(v, b.kind == CollectionExpr::Map ? "Map<dynamic, dynamic>" : "Iterable<dynamic>");
        }
        if (b.kind == CollectionExpr::Map) {
            if (!isKind(v, ObjKind::Map))
                in.typeError(v, "Map<dynamic, dynamic>");
            // Checked before the copy, so that repeatedly spreading a large collection can't
            // overshoot the limit first.
            in.checkListLength(uint64_t(b.pairs.size()) + as<MapObj>(v)->table.live);
            as<MapObj>(v)->table.forEach([&](const Value &k, const Value &x) { b.pairs.emplace_back(k, x); });
        } else {
            std::vector<Value> more = in.iterate(v);
            in.checkListLength(uint64_t(b.items.size()) + more.size());
            b.items.insert(b.items.end(), more.begin(), more.end());
        }
        return;
    }
    case Element::If:
        if (in.truthy(el.condition->eval(in, env))) {
            for (auto &e : el.then)
                emitElement(in, env, *e, b);
        } else {
            for (auto &e : el.otherwise)
                emitElement(in, env, *e, b);
        }
        return;
    case Element::For:
        if (el.forIn) {
            // Runs over a copy, so a body that changes the source collection doesn't disturb the
            // loop.
            std::vector<Value> items = in.iterate(el.forIterable->eval(in, env));
            for (auto &x : items) {
                in.tick();
                if (el.forVarDeclared) {
                    // The variable sits in the current frame, matching Resolver::element, which
                    // opens a block but no frame for this loop.
                    env.slots[size_t(el.forVarSlot)] = x;
                } else {
                    // The target is taken to be a plain name without a check. The branches store
                    // to a local, a global or a member of `this`, as its mode says.
                    auto *id = static_cast<IdentExpr *>(el.forTarget.get());
                    if (id->mode == IdentMode::Local)
                        walk(env, id->depth)->slots[size_t(id->slot)] = x;
                    else if (id->mode == IdentMode::Global || id->mode == IdentMode::StaticField)
                        globalValue(in, id->slot) = x;
                    else
                        in.setMember(env.self, id->name, x);
                }
                for (auto &e : el.then)
                    emitElement(in, env, *e, b);
            }
        } else {
            if (el.forInit)
                el.forInit->exec(in, env);
            while (true) {
                // Charged on each pass, so a loop that never adds an element is still stopped by
                // the step budget.
                in.tick();
                if (el.forCond && !in.truthy(el.forCond->eval(in, env)))
                    break;
                for (auto &e : el.then)
                    emitElement(in, env, *e, b);
                for (auto &u : el.forUpdate)
                    u->eval(in, env);
            }
        }
        return;
    }
}

}  // namespace

namespace {
// Inferred types stay a few levels deep: a list nested a million times must not carry a type
// nested as deeply.
TypeRef shallow(const TypeRef &t, int depth = 4)
{
    // Levels are counted from 4 down to 0. Of five nested lists of int, the fifth is reached at 0
    // and becomes dynamic, leaving four List levels around it.
    if (depth == 0 && !t.args.empty())
        return TypeRef::dynamicType();
    TypeRef r = t;
    for (auto &a : r.args)
        a = shallow(a, depth - 1);
    return r;
}
}  // namespace

// Finds the narrowest simple type that covers all the values: [1, 2.5] gives num, [1, 'a'] gives
// Object, [1, null] gives int?, and nothing but nulls gives Null. An empty literal yields a
// default TypeRef.
TypeRef inferElementType(const std::vector<Value> &values)
{
    using B = TypeRef::Base;
    if (values.empty())
        return {};
    TypeRef result;
    bool first = true;
    bool nullable = false;
    for (const Value &v : values) {
        // Nulls only set the flag and don't count as the first value, so their position in the
        // literal makes no difference.
        if (v.isNull()) {
            nullable = true;
            continue;
        }
        TypeRef t;
        switch (v.kind()) {
        case Value::Kind::Bool: t.base = B::Bool; break;
        case Value::Kind::Int: t.base = B::Int; break;
        case Value::Kind::Double: t.base = B::Double; break;
        default:
            switch (kindOf(v)) {
            case ObjKind::String: t.base = B::String; break;
            case ObjKind::List: t.base = B::List; t.args = {shallow(as<ListObj>(v)->elementType)}; break;
            case ObjKind::Map: t.base = B::Map; t.args = {shallow(as<MapObj>(v)->keyType), shallow(as<MapObj>(v)->valueType)}; break;
            case ObjKind::Set: t.base = B::Set; t.args = {shallow(as<SetObj>(v)->elementType)}; break;
            case ObjKind::DateTime: t.base = B::DateTime; break;
            case ObjKind::Duration: t.base = B::Duration; break;
            case ObjKind::Instance: t.base = B::Class; t.cls = as<InstanceObj>(v)->cls; t.name = t.cls->name; break;
            default: t.base = B::Object; break;
            }
        }
        if (first) {
            result = t;
            first = false;
            continue;
        }
        if (result.base == t.base && result.cls == t.cls) {
            if (result.args.size() == t.args.size()) {
                for (size_t i = 0; i < t.args.size(); ++i) {
                    // Same collection kind but different arguments: [[1], ['a']] is a list of
                    // List<dynamic>.
                    if (!(result.args[i].base == t.args[i].base && result.args[i].cls == t.args[i].cls))
                        result.args[i] = TypeRef::of(B::Dynamic);
                }
            }
            continue;
        }
        if ((result.base == B::Int || result.base == B::Double || result.base == B::Num) &&
            (t.base == B::Int || t.base == B::Double)) {
            result = TypeRef::of(B::Num);
            continue;
        }
        result = TypeRef::of(B::Object);
    }
    if (first)
        return TypeRef::of(B::Null);
    result.nullable = nullable;
    return result;
}

Value CollectionExpr::eval(Interp &in, Env &env)
{
    Builder b;
    b.kind = kind;
    for (auto &el : elements)
        emitElement(in, env, *el, b);
    switch (kind) {
    case List: {
        // Types written on the literal come first, then the context, and only then is the type
        // inferred from the values. The set and map branches follow the same rule.
        TypeRef et = typeArgs.size() == 1 ? typeArgs[0]
                     : (hasContext && context.args.size() == 1) ? context.args[0]
                                                                 : inferElementType(b.items);
        // In <double>[1, 2] the ints are converted before the list is made, so a later read gives
        // 1.0.
        if (et.base == TypeRef::Base::Double)
            for (auto &v : b.items)
                v = coerceDouble(v);
        return in.makeList(std::move(b.items), et);
    }
    case Set: {
        TypeRef et = typeArgs.size() == 1 ? typeArgs[0]
                     : (hasContext && context.args.size() == 1) ? context.args[0]
                                                                 : inferElementType(b.items);
        Value s = in.makeSet(et);
        for (auto &v : b.items)
            as<SetObj>(s)->table.set(v, Value());
        // The table was filled after makeSet, so the size is counted only now; duplicates have
        // been merged by then.
        as<SetObj>(s)->accountItems();
        return s;
    }
    default: {
        TypeRef kt, vt;
        if (typeArgs.size() == 2) {
            kt = typeArgs[0];
            vt = typeArgs[1];
        } else if (hasContext && context.args.size() == 2) {
            kt = context.args[0];
            vt = context.args[1];
        } else {
            // Keys and values are split only for the inference; the map is filled from the pairs
            // in source order.
            std::vector<Value> ks, vs;
            for (auto &p : b.pairs) {
                ks.push_back(p.first);
                vs.push_back(p.second);
            }
            kt = inferElementType(ks);
            vt = inferElementType(vs);
        }
        Value m = in.makeMap(kt, vt);
        OrderedTable &t = as<MapObj>(m)->table;
        for (auto &p : b.pairs)
            t.set(p.first, vt.base == TypeRef::Base::Double ? coerceDouble(p.second) : p.second);
        as<MapObj>(m)->accountItems();
        return m;
    }
    }
}

// ---- functions

void FunctionExpr::resolve(Resolver &r)
{
    for (auto &p : decl->params)
        r.resolveType(p.type);
    r.function(*decl);
}
Value FunctionExpr::eval(Interp &in, Env &env)
{
    auto f = std::make_shared<FunctionObj>();
    f->decl = decl.get();
    // Needs the frame to be owned by a shared_ptr, which is why invoke, construct and childEnv
    // create frames with make_shared. `this` is stored separately, so the closure keeps the object
    // it was made in.
    f->env = env.shared_from_this();
    f->thisValue = env.self;
    // The closure may end up in a slot of this same frame and form a cycle; the program's
    // destructor breaks it with the help of this list.
    in.prog.noteCaptured(f->env);
    return Value::object(f);
}

// Arguments are evaluated from left to right, the positional ones before the named.
static void evalArgs(Interp &in, Env &env, ArgList &list, Args &out)
{
    out.positional.reserve(list.positional.size());
    for (auto &e : list.positional)
        out.positional.push_back(e->eval(in, env));
    for (auto &e : list.named)
        out.named.emplace_back(e.first, e.second->eval(in, env));
}

static void resolveArgs(Resolver &r, ArgList &a) { r.args(a); }

void CallExpr::resolve(Resolver &r)
{
    callee->resolve(r);
    resolveArgs(r, args);
    for (auto &t : typeArgs)
        r.resolveType(t);
}

Value CallExpr::eval(Interp &in, Env &env)
{
    in.line = line;
    // For names whose target is known no function object is created just to be called. Anything
    // else, such as a local that holds a closure, takes the general path below.
    if (auto *id = dynamic_cast<IdentExpr *>(callee.get())) {
        switch (id->mode) {
        case IdentMode::TopFunction:
        case IdentMode::StaticMethod: {
            Args a;
            evalArgs(in, env, args, a);
            return in.invoke(id->function, nullptr, Value(), a);
        }
        case IdentMode::ThisMember: {
            Args a;
            evalArgs(in, env, args, a);
            // Goes through the object and not to the function found while resolving, so a
            // subclass's override is called.
            return in.invokeMember(env.self, id->name, -1, a);
        }
        case IdentMode::Type: {
            Args a;
            evalArgs(in, env, args, a);
            TypeRef t = id->type;
            if (!typeArgs.empty())
                t.args = typeArgs;
            return in.callStatic(t, "", a);
        }
        default:
            break;
        }
    }
    Value fn = callee->eval(in, env);
    Args a;
    evalArgs(in, env, args, a);
    // Evaluating the arguments may have moved the current line, so it is set again for errors
    // raised by the call itself.
    in.line = line;
    return in.call(fn, a);
}

void MethodCallExpr::resolve(Resolver &r)
{
    if (target)
        target->resolve(r);
    resolveArgs(r, args);
    for (auto &t : typeArgs)
        r.resolveType(t);
}

Value MethodCallExpr::eval(Interp &in, Env &env)
{
    // Without a target the call is a cascade section such as `..add(1)`. Its receiver is the
    // innermost entry of in.cascade, which CascadeExpr::eval pushed.
    if (!target) {
        Value recv = in.cascade.back();
        Args a;
        evalArgs(in, env, args, a);
        in.line = line;
        return in.invokeMember(recv, name, member, a);
    }
    if (auto *id = dynamic_cast<IdentExpr *>(target.get())) {
        // Handles `int.parse(s)` and the like directly. Classes of the program go on below, where
        // invokeMember also tries their static members.
        if (id->mode == IdentMode::Type && id->type.base != TypeRef::Base::Class) {
            Args a;
            evalArgs(in, env, args, a);
            in.line = line;
            return in.callStatic(id->type, name, a);
        }
    } else if (auto *sup = dynamic_cast<SuperExpr *>(target.get())) {
        Args a;
        evalArgs(in, env, args, a);
        in.line = line;
        return in.invokeSuper(sup->cls, env.self, name, a);
    }
    Value recv = target->eval(in, env);
    // With `?.` a null receiver ends the call before the arguments are evaluated, so their side
    // effects don't happen.
    if (nullAware && recv.isNull())
        return Value();
    Args a;
    evalArgs(in, env, args, a);
    in.line = line;
    return in.invokeMember(recv, name, member, a);
}

void PropertyExpr::resolve(Resolver &r)
{
    if (target)
        target->resolve(r);
}

Value PropertyExpr::eval(Interp &in, Env &env)
{
    Value recv;
    if (!target) {
        recv = in.cascade.back();
    } else if (auto *sup = dynamic_cast<SuperExpr *>(target.get())) {
        // A getter is looked up above the class that contains the `super`. Anything else is read
        // from the object itself.
        const ClassInfo *s = sup->cls->super;
        if (s) {
            if (const FunctionDecl *g = s->findGetter(name)) {
                Args none;
                return in.invoke(g, nullptr, env.self, none);
            }
        }
        return in.getMember(env.self, name, member);
    } else {
        recv = target->eval(in, env);
    }
    if (nullAware && recv.isNull())
        return Value();
    if (recv.isObject() && kindOf(recv) == ObjKind::Instance) {
        InstanceObj *inst = as<InstanceObj>(recv);
        // A one-entry cache per place in the source. A field's index is the same for all objects
        // of a class and never changes after buildProgram, so meeting the same class again needs
        // no lookup by name. Only fields are cached; getters always take the slow path.
        if (inst->cls == cacheClass)
            return inst->fields[size_t(cacheField)];
        int fi = inst->cls->findField(name);
        if (fi >= 0) {
            cacheClass = inst->cls;
            cacheField = fi;
            return inst->fields[size_t(fi)];
        }
    }
    in.line = line;
    return in.getMember(recv, name, member);
}

void IndexExpr::resolve(Resolver &r)
{
    if (target)
        target->resolve(r);
    index->resolve(r);
}

Value IndexExpr::eval(Interp &in, Env &env)
{
    Value recv = target ? target->eval(in, env) : in.cascade.back();
    // `a?[i]` on null gives null and leaves the index unevaluated.
    if (nullAware && recv.isNull())
        return Value();
    Value i = index->eval(in, env);
    in.line = line;
    return in.getIndex(recv, i);
}

// ---- assignment

namespace {

BinOp compoundOp(const std::string &op)
{
    static const std::unordered_map<std::string, BinOp> ops = {
        {"+=", BinOp::Add}, {"-=", BinOp::Sub}, {"*=", BinOp::Mul}, {"/=", BinOp::Div}, {"~/=", BinOp::IntDiv},
        {"%=", BinOp::Mod}, {"&=", BinOp::BitAnd}, {"|=", BinOp::BitOr}, {"^=", BinOp::BitXor},
        {"<<=", BinOp::Shl}, {">>=", BinOp::Shr}, {">>>=", BinOp::UShr},
    };
    // at throws if the operator isn't listed, so `=` and the null-aware assignment have to be
    // dealt with before this is called.
    return ops.at(op);
}

// A resolved place: read and write it once its receiver and index are known.
struct Place {
    Interp &in;
    Env &env;
    Expr *target;
    Value recv, index;
    // Set when `a?.b` or `a?[i]` finds null in front. Callers then skip both the right-hand side
    // and the store, and the expression is null.
    bool nullReceiver = false;

    // Evaluates the receiver and the index exactly once. In `a[i++] += 1` both get and set use the
    // stored index, so i goes up by one, not two. For a plain name there is nothing to prepare.
    void prepare()
    {
        if (auto *p = dynamic_cast<PropertyExpr *>(target)) {
            if (!p->target)
                recv = in.cascade.back();
            else if (dynamic_cast<SuperExpr *>(p->target.get()))
                recv = env.self;
            else
                recv = p->target->eval(in, env);
            if (p->nullAware && recv.isNull())
                nullReceiver = true;
        } else if (auto *ix = dynamic_cast<IndexExpr *>(target)) {
            recv = ix->target ? ix->target->eval(in, env) : in.cascade.back();
            if (ix->nullAware && recv.isNull())
                nullReceiver = true;
            else
                index = ix->index->eval(in, env);
        }
    }
    Value get()
    {
        if (auto *id = dynamic_cast<IdentExpr *>(target))
            return id->eval(in, env);
        if (auto *p = dynamic_cast<PropertyExpr *>(target))
            return in.getMember(recv, p->name, p->member);
        return in.getIndex(recv, index);
    }
    void set(const Value &v)
    {
        if (auto *id = dynamic_cast<IdentExpr *>(target)) {
            // An int assigned to a variable declared double is stored as a double.
            Value x = id->doubleTyped ? coerceDouble(v) : v;
            switch (id->mode) {
            case IdentMode::Local: walk(env, id->depth)->slots[size_t(id->slot)] = x; return;
            case IdentMode::Global:
            case IdentMode::StaticField: {
                GlobalVar &g = in.prog.globals[size_t(id->slot)];
                g.value = x;
                g.initialized = true;
                return;
            }
            case IdentMode::ThisMember: in.setMember(env.self, id->name, x); return;
            default: {
                std::string text = "Can't assign to '" + id->name + "'";
                in.throwError("UnsupportedError", text, text);
            }
            }
        }
        if (auto *p = dynamic_cast<PropertyExpr *>(target)) {
            in.setMember(recv, p->name, v);
            return;
        }
        in.setIndex(recv, index, v);
    }
};

}  // namespace

void AssignExpr::resolve(Resolver &r)
{
    target->resolve(r);
    if (auto *id = dynamic_cast<IdentExpr *>(target.get())) {
        // Only names that can never be assigned to are rejected at compile time, before the
        // right-hand side is resolved.
        if (id->mode == IdentMode::TopFunction || id->mode == IdentMode::Type || id->mode == IdentMode::Builtin ||
            id->mode == IdentMode::StaticMethod)
            r.fail(*this, "Can't assign to '" + id->name + "'");
    }
    value->resolve(r);
}

Value AssignExpr::eval(Interp &in, Env &env)
{
    Place place{in, env, target.get(), {}, {}};
    place.prepare();
    if (place.nullReceiver)
        return Value();
    if (op == "=") {
        Value v = value->eval(in, env);
        in.line = line;
        place.set(v);
        return v;
    }
    if (op == "?\?=") {
        // The right-hand side is evaluated only if the old value is null; otherwise that value is
        // the result and nothing is stored.
        Value old = place.get();
        if (!old.isNull())
            return old;
        Value v = value->eval(in, env);
        place.set(v);
        return v;
    }
    // The old value is read first, so `x += f()` adds to what x was before f ran, even if f
    // changes x.
    Value old = place.get();
    Value rhs = value->eval(in, env);
    in.line = line;
    Value v = in.binary(compoundOp(op), old, rhs);
    place.set(v);
    return v;
}

void IncDecExpr::resolve(Resolver &r) { target->resolve(r); }

Value IncDecExpr::eval(Interp &in, Env &env)
{
    in.line = line;
    if (auto *id = dynamic_cast<IdentExpr *>(target.get())) {
        if (id->mode == IdentMode::Local) {
            // Counting up a local int is the common case in loops and skips Place and
            // Interp::binary.
            Value &slot = walk(env, id->depth)->slots[size_t(id->slot)];
            if (slot.isInt()) {
                Value old = slot;
                // Adding ~0, which is 2^64 - 1, subtracts 1 modulo 2^64: 5 becomes 4. Unsigned
                // arithmetic makes the ends of the range wrap.
                slot = Value::integer(int64_t(uint64_t(slot.asInt()) + (increment ? 1ULL : ~0ULL)));
                return prefix ? slot : old;
            }
        }
    }
    Place place{in, env, target.get(), {}, {}};
    place.prepare();
    if (place.nullReceiver)
        return Value();
    Value old = place.get();
    Value v = in.binary(increment ? BinOp::Add : BinOp::Sub, old, Value::integer(1));
    place.set(v);
    return prefix ? v : old;
}

// ---- operators

void UnaryExpr::resolve(Resolver &r) { operand->resolve(r); }
Value UnaryExpr::eval(Interp &in, Env &env)
{
    Value v = operand->eval(in, env);
    if (op == "!") {
        if (!v.isBool())
            in.typeError(v, "bool");
        return Value::boolean(!v.asBool());
    }
    if (op == "-") {
        // Negating through unsigned lets the smallest int wrap to itself instead of overflowing.
        if (v.isInt())
            return Value::integer(int64_t(0ULL - uint64_t(v.asInt())));
        if (v.isDouble())
            return Value::number(-v.asDouble());
        if (isKind(v, ObjKind::Duration))
            return Value::duration(int64_t(0ULL - uint64_t(as<DurationObj>(v)->micros)));
        if (isKind(v, ObjKind::Instance)) {
            // The prefix minus is looked up under a name of its own, which keeps it apart from the
            // binary `-` method.
            if (const FunctionDecl *m = as<InstanceObj>(v)->cls->findMethod("unary-")) {
                Args none;
                return in.invoke(m, nullptr, v, none);
            }
        }
        in.noSuchMethod(v, "unary-", false);
    }
    if (v.isInt())
        return Value::integer(~v.asInt());
    in.noSuchMethod(v, "~", false);
}

void BinaryExpr::resolve(Resolver &r)
{
    left->resolve(r);
    right->resolve(r);
}
Value BinaryExpr::eval(Interp &in, Env &env)
{
    Value a = left->eval(in, env);
    Value b = right->eval(in, env);
    // Shortcut for the commonest operators, with the same results as Interp::binary. Integer
    // operators that can throw, such as ~/, are left out, because the line has to be set before
    // they fail.
    if (a.isInt() && b.isInt()) {
        int64_t x = a.asInt(), y = b.asInt();
        switch (op) {
        case BinOp::Add: return Value::integer(wrapAdd(x, y));
        case BinOp::Sub: return Value::integer(wrapSub(x, y));
        case BinOp::Lt: return Value::boolean(x < y);
        case BinOp::Gt: return Value::boolean(x > y);
        case BinOp::Le: return Value::boolean(x <= y);
        case BinOp::Ge: return Value::boolean(x >= y);
        case BinOp::Eq: return Value::boolean(x == y);
        default: break;
        }
    } else if (a.isDouble() && b.isDouble()) {
        double x = a.asDouble(), y = b.asDouble();
        switch (op) {
        case BinOp::Add: return Value::number(x + y);
        case BinOp::Sub: return Value::number(x - y);
        case BinOp::Mul: return Value::number(x * y);
        case BinOp::Div: return Value::number(x / y);
        case BinOp::Lt: return Value::boolean(x < y);
        case BinOp::Gt: return Value::boolean(x > y);
        default: break;
        }
    }
    in.line = line;
    return in.binary(op, a, b);
}

void LogicalExpr::resolve(Resolver &r)
{
    left->resolve(r);
    right->resolve(r);
}
Value LogicalExpr::eval(Interp &in, Env &env)
{
    bool l = in.truthy(left->eval(in, env));
    // When the left side settles the answer, false for && and true for ||, the right side is not
    // evaluated. Both sides have to be bools.
    if (isAnd ? !l : l)
        return Value::boolean(l);
    return Value::boolean(in.truthy(right->eval(in, env)));
}

void IfNullExpr::resolve(Resolver &r)
{
    left->resolve(r);
    right->resolve(r);
}
Value IfNullExpr::eval(Interp &in, Env &env)
{
    Value l = left->eval(in, env);
    return l.isNull() ? right->eval(in, env) : l;
}

void ConditionalExpr::resolve(Resolver &r)
{
    condition->resolve(r);
    then->resolve(r);
    otherwise->resolve(r);
}
Value ConditionalExpr::eval(Interp &in, Env &env)
{
    return in.truthy(condition->eval(in, env)) ? then->eval(in, env) : otherwise->eval(in, env);
}

void IsExpr::resolve(Resolver &r)
{
    operand->resolve(r);
    r.resolveType(type);
}
Value IsExpr::eval(Interp &in, Env &env)
{
    bool r = in.isType(operand->eval(in, env), type);
    return Value::boolean(negated ? !r : r);
}

void AsExpr::resolve(Resolver &r)
{
    operand->resolve(r);
    r.resolveType(type);
}
Value AsExpr::eval(Interp &in, Env &env)
{
    Value v = operand->eval(in, env);
    // A cast only checks and never converts: `1 as double` throws, since the value is an int.
    if (!in.isType(v, type)) {
        in.line = line;
        in.typeError(v, type.toString(), " in type cast");
    }
    return v;
}

void NotNullExpr::resolve(Resolver &r) { operand->resolve(r); }
Value NotNullExpr::eval(Interp &in, Env &env)
{
    Value v = operand->eval(in, env);
    if (v.isNull()) {
        in.line = line;
        in.throwError("TypeError", "", "Null check operator used on a null value");
    }
    return v;
}

void ThrowExpr::resolve(Resolver &r)
{
    if (value)
        value->resolve(r);
}
Value ThrowExpr::eval(Interp &in, Env &env)
{
    in.line = line;
    // No value means `rethrow`: the innermost caught error is thrown again with its original line.
    // `throw` with a value records the current line.
    if (!value) {
        if (in.activeCatches.empty())
            in.throwError("Error", "", "rethrow outside of a catch clause");
        throw in.activeCatches.back();
    }
    Value v = value->eval(in, env);
    if (v.isNull())
        in.throwError("TypeError", "", "Throw of null.");
    throw DartThrow{v, line};
}

void CascadeExpr::resolve(Resolver &r)
{
    target->resolve(r);
    for (auto &s : sections)
        s->resolve(r);
}
Value CascadeExpr::eval(Interp &in, Env &env)
{
    Value recv = target->eval(in, env);
    if (nullAware && recv.isNull())
        return recv;
    // A stack is needed because a section's arguments may contain a cascade of their own. The
    // entry is also removed when a section throws, as the script may catch the error and carry on
    // with an outer cascade.
    in.cascade.push_back(recv);
    try {
        for (auto &s : sections)
            s->eval(in, env);
    } catch (...) {
        in.cascade.pop_back();
        throw;
    }
    in.cascade.pop_back();
    // The cascade's value is the receiver; the results of the sections are dropped.
    return recv;
}

void SwitchExpr::resolve(Resolver &r)
{
    subject->resolve(r);
    for (auto &c : cases) {
        if (c.pattern)
            c.pattern->resolve(r);
        if (c.guard)
            c.guard->resolve(r);
        c.value->resolve(r);
    }
}
Value SwitchExpr::eval(Interp &in, Env &env)
{
    Value v = subject->eval(in, env);
    // Cases are tried in source order. One without a pattern matches anything, and a false guard
    // moves on to the next case.
    for (auto &c : cases) {
        if (c.pattern && !in.equals(c.pattern->eval(in, env), v))
            continue;
        if (c.guard && !in.truthy(c.guard->eval(in, env)))
            continue;
        return c.value->eval(in, env);
    }
    in.line = line;
    in.throwError("StateError", "", "Bad state: No switch case matched " + in.toText(v));
}

// ============================================================ statements

void ExprStmt::resolve(Resolver &r) { expr->resolve(r); }
Flow ExprStmt::exec(Interp &in, Env &env)
{
    in.line = line;
    in.tick();
    expr->eval(in, env);
    return Flow::Normal;
}

void VarDeclStmt::resolve(Resolver &r)
{
    r.resolveType(type);
    for (auto &v : vars) {
        // The initialiser is resolved before the name is declared, so in `var x = x;` the
        // right-hand x is one from outside.
        if (v.init)
            v.init->resolve(r);
        v.slot = r.declare(v.name, type.base == TypeRef::Base::Double);
    }
}
Flow VarDeclStmt::exec(Interp &in, Env &env)
{
    in.line = line;
    in.tick();
    for (auto &v : vars) {
        // A variable without an initialiser is set to null each time. The slot is reused on the
        // next pass of a loop and would otherwise still hold the last value.
        Value x = v.init ? v.init->eval(in, env) : Value();
        if (type.base == TypeRef::Base::Double)
            x = coerceDouble(x);
        env.slots[size_t(v.slot)] = std::move(x);
    }
    return Flow::Normal;
}

void BlockStmt::resolve(Resolver &r)
{
    r.push();
    // Local functions may call each other: declare them first.
    for (auto &s : statements)
        if (auto *lf = dynamic_cast<LocalFunctionStmt *>(s.get()))
            lf->slot = r.declare(lf->decl->name);
    for (auto &s : statements)
        s->resolve(r);
    r.pop();
}
// A block has no frame of its own; its variables have slots in the function's frame. The first
// statement that doesn't end normally stops the block, and its Flow is handed up unchanged.
Flow BlockStmt::exec(Interp &in, Env &env)
{
    for (auto &s : statements) {
        Flow f = s->exec(in, env);
        if (f != Flow::Normal)
            return f;
    }
    return Flow::Normal;
}

void IfStmt::resolve(Resolver &r)
{
    condition->resolve(r);
    // Each branch gets a block, so a declaration that forms the whole branch isn't visible after
    // the if.
    r.push();
    then->resolve(r);
    r.pop();
    if (otherwise) {
        r.push();
        otherwise->resolve(r);
        r.pop();
    }
}
Flow IfStmt::exec(Interp &in, Env &env)
{
    in.line = line;
    in.tick();
    if (in.truthy(condition->eval(in, env)))
        return then->exec(in, env);
    if (otherwise)
        return otherwise->exec(in, env);
    return Flow::Normal;
}

namespace {
// Loop bookkeeping for break/continue: true when the loop must stop and pass `f` on.
bool loopControl(Interp &in, Flow &f, const std::string &label, bool &stop)
{
    stop = false;
    if (f == Flow::Normal)
        return false;
    // A return passes through all loops untouched.
    if (f == Flow::Return) {
        stop = true;
        return true;
    }
    // Without a label the jump belongs to the innermost loop. For `break outer` an unlabelled
    // inner loop answers no, stops and hands f up with jumpLabel still set, until the loop named
    // outer recognises it and turns Break into Normal.
    bool mine = !in.jumpLabel || (!label.empty() && *in.jumpLabel == label);
    if (!mine) {
        stop = true;
        return true;
    }
    // Cleared as soon as the jump has arrived, or the next plain break would be taken for a
    // labelled one.
    in.jumpLabel = nullptr;
    if (f == Flow::Break) {
        stop = true;
        f = Flow::Normal;
        return true;
    }
    f = Flow::Normal;
    return false;   // continue
}
}  // namespace

void ForStmt::resolve(Resolver &r)
{
    if (freshScope) {
        // The whole loop lives in a frame of its own that is copied for every iteration, so
        // closures made in the body see that iteration's loop variables.
        Resolver::FnScope scope;
        scope.parent = r.fn;
        r.fn = &scope;
        r.push();
        if (init)
            init->resolve(r);
        if (condition)
            condition->resolve(r);
        for (auto &u : update)
            u->resolve(r);
        // The body gets a block inside the loop's own, so it may declare a name that is also the
        // loop variable's.
        r.push();
        body->resolve(r);
        r.pop();
        r.pop();
        r.fn = scope.parent;
        scopeSlots = scope.slots;
        return;
    }
    r.push();
    if (init)
        init->resolve(r);
    if (condition)
        condition->resolve(r);
    for (auto &u : update)
        u->resolve(r);
    r.push();
    body->resolve(r);
    r.pop();
    r.pop();
}

// The frame for one pass of a loop body: its parent is the surrounding frame, which adds the one
// level that the resolver counted. self is copied because `this` is read from the current frame
// only.
static std::shared_ptr<Env> childEnv(Env &env, int slots)
{
    auto child = std::make_shared<Env>();
    child->slots.resize(size_t(slots));
    child->parent = env.shared_from_this();
    child->self = env.self;
    return child;
}
Flow ForStmt::exec(Interp &in, Env &env)
{
    if (freshScope) {
        std::shared_ptr<Env> frame = childEnv(env, scopeSlots);
        if (init)
            init->exec(in, *frame);
        while (true) {
            in.tick();
            if (condition && !in.truthy(condition->eval(in, *frame)))
                break;
            Flow f = body->exec(in, *frame);
            bool stop;
            if (loopControl(in, f, label, stop) && stop)
                return f;
            // The copy is made after the body and before the update. A closure from the first pass
            // of `for (var i = 0; ...; i++)` keeps the old frame with i at 0, while i++ acts on
            // the new one.
            auto next = std::make_shared<Env>();
            next->slots = frame->slots;
            next->parent = frame->parent;
            next->self = frame->self;
            frame = std::move(next);
            for (auto &u : update)
                u->eval(in, *frame);
        }
        return Flow::Normal;
    }
    if (init)
        init->exec(in, env);
    // The form without a fresh frame runs in the function's own Env and allocates nothing per
    // pass.
    while (true) {
        in.tick();
        if (condition && !in.truthy(condition->eval(in, env)))
            break;
        Flow f = body->exec(in, env);
        bool stop;
        if (loopControl(in, f, label, stop) && stop)
            return f;
        for (auto &u : update)
            u->eval(in, env);
    }
    return Flow::Normal;
}

void ForInStmt::resolve(Resolver &r)
{
    iterable->resolve(r);
    if (freshScope) {
        // An existing variable is resolved outside the body's scope, so its depth counts from the
        // surrounding frame; exec matches this by giving Place env and not the child frame.
        if (!declared)
            target->resolve(r);
        scopeSlots = r.freshBody(*body, declared ? &varName : nullptr, &slot);
        return;
    }
    r.push();
    if (declared)
        slot = r.declare(varName);
    else
        target->resolve(r);
    r.push();
    body->resolve(r);
    r.pop();
    r.pop();
}
Flow ForInStmt::exec(Interp &in, Env &env)
{
    in.line = line;
    Value it = iterable->eval(in, env);
    auto assign = [&](Env &frame, const Value &x) {
        if (declared) {
            frame.slots[size_t(slot)] = x;
            return;
        }
        Place place{in, env, target.get(), {}, {}};
        place.set(x);
    };
    auto runBody = [&](const Value &x, Flow &out) -> bool {
        in.tick();
        // A new frame for each element, so closures made in the body each keep their own loop
        // variable.
        std::shared_ptr<Env> child = freshScope ? childEnv(env, scopeSlots) : nullptr;
        Env &frame = child ? *child : env;
        assign(frame, x);
        Flow f = body->exec(in, frame);
        bool stop;
        if (loopControl(in, f, label, stop) && stop) {
            out = f;
            return false;
        }
        return true;
    };
    Flow out = Flow::Normal;
    if (isKind(it, ObjKind::List)) {
        // A list is walked in place, not copied, so elements replaced during the loop are seen.
        // `it` keeps it alive even if the script drops its last reference.
        ListObj *l = as<ListObj>(it);
        size_t n = l->items.size();
        for (size_t i = 0; i < l->items.size(); ++i) {
            // Adding or removing elements during the loop is an error in Dart. It is found before
            // the next element is read.
            if (l->items.size() != n) {
                in.line = line;
                in.throwError("ConcurrentModificationError", "",
                              "Concurrent modification during iteration: " + in.toText(it) + ".");
            }
            Value x = l->items[i];
            if (!runBody(x, out))
                return out;
        }
        // Catches a change made in the last pass: if the third pass over three elements removes
        // one, the loop condition fails before the check inside it could run.
        if (l->items.size() != n)
            in.throwError("ConcurrentModificationError", "", "Concurrent modification during iteration: " + in.toText(it) + ".");
        return Flow::Normal;
    }
    if (isKind(it, ObjKind::Map))
        in.typeError(it, "Iterable<dynamic>");
    // Other iterables are walked through the copy made by iterate, so changes during the loop go
    // unnoticed.
    for (const Value &x : in.iterate(it))
        if (!runBody(x, out))
            return out;
    return Flow::Normal;
}

void WhileStmt::resolve(Resolver &r)
{
    condition->resolve(r);
    if (freshScope) {
        // The condition is resolved before this and outside the body's scope, so exec evaluates it
        // in env and not in the child frame.
        scopeSlots = r.freshBody(*body, nullptr, nullptr);
        return;
    }
    r.push();
    body->resolve(r);
    r.pop();
}
Flow WhileStmt::exec(Interp &in, Env &env)
{
    if (isDo) {
        while (true) {
            in.tick();
            // The temporary from childEnv lives until the body has returned; if a closure captured
            // it, the closure keeps it longer.
            Flow f = freshScope ? body->exec(in, *childEnv(env, scopeSlots)) : body->exec(in, env);
            bool stop;
            if (loopControl(in, f, label, stop) && stop)
                return f;
            in.line = line;
            if (!in.truthy(condition->eval(in, env)))
                break;
        }
        return Flow::Normal;
    }
    while (true) {
        in.tick();
        in.line = line;
        if (!in.truthy(condition->eval(in, env)))
            break;
        Flow f = freshScope ? body->exec(in, *childEnv(env, scopeSlots)) : body->exec(in, env);
        bool stop;
        if (loopControl(in, f, label, stop) && stop)
            return f;
    }
    return Flow::Normal;
}

void SwitchStmt::resolve(Resolver &r)
{
    subject->resolve(r);
    for (auto &c : cases) {
        for (auto &v : c.values)
            if (v)
                v->resolve(r);
        // Each case body has a block of its own, so two cases may declare the same name.
        r.push();
        for (auto &s : c.body)
            s->resolve(r);
        r.pop();
    }
}
Flow SwitchStmt::exec(Interp &in, Env &env)
{
    in.line = line;
    in.tick();
    Value v = subject->eval(in, env);
    size_t start = cases.size();
    for (size_t i = 0; i < cases.size() && start == cases.size(); ++i) {
        // The default is passed over while searching and chosen only if no value matches, wherever
        // it stands in the switch.
        if (cases[i].isDefault) {
            continue;
        }
        for (auto &cv : cases[i].values) {
            // A null entry matches any subject. Otherwise the case value is the left operand, so
            // its class decides what equal means.
            if (!cv || in.equals(cv->eval(in, env), v)) {
                start = i;
                break;
            }
        }
    }
    if (start == cases.size()) {
        for (size_t i = 0; i < cases.size(); ++i)
            if (cases[i].isDefault)
                start = i;
    }
    for (size_t i = start; i < cases.size(); ++i) {
        if (cases[i].body.empty())
            continue;   // falls through to the next case with statements
        for (auto &s : cases[i].body) {
            Flow f = s->exec(in, env);
            if (f == Flow::Normal)
                continue;
            // An unlabelled break, or one with the switch's own label, ends here and goes no
            // further.
            if (f == Flow::Break && (!in.jumpLabel || *in.jumpLabel == label)) {
                in.jumpLabel = nullptr;
                return Flow::Normal;
            }
            // `continue` with a label may name another case of this switch, which then runs next.
            // A label not found here belongs to a loop outside, and the Flow is passed on.
            if (f == Flow::Continue && in.jumpLabel) {
                for (size_t j = 0; j < cases.size(); ++j) {
                    if (cases[j].label == *in.jumpLabel) {
                        in.jumpLabel = nullptr;
                        // The loop's ++i brings this to j. For j of 0 the value wraps to the
                        // largest size_t and back to 0.
                        i = j - 1;
                        goto nextCase;
                    }
                }
            }
            return f;
        }
        // A body that ends normally leaves the switch; only empty cases run on into the next one.
        return Flow::Normal;
    nextCase:;
    }
    return Flow::Normal;
}

void JumpStmt::resolve(Resolver &) {}
Flow JumpStmt::exec(Interp &in, Env &)
{
    // Points into the syntax tree, which lives as long as the program. Null means the innermost
    // loop or switch.
    in.jumpLabel = label.empty() ? nullptr : &label;
    return isBreak ? Flow::Break : Flow::Continue;
}

void ReturnStmt::resolve(Resolver &r)
{
    if (value)
        value->resolve(r);
}
Flow ReturnStmt::exec(Interp &in, Env &env)
{
    in.line = line;
    // The value waits in the Interp while Flow::Return travels up to invoke, which picks it up.
    in.returnValue = value ? value->eval(in, env) : Value();
    return Flow::Return;
}

void TryStmt::resolve(Resolver &r)
{
    body->resolve(r);
    for (auto &c : catches) {
        r.resolveType(c.type);
        // The names of the error and the stack trace live in a block of their own for each clause,
        // with slots in the function's frame.
        r.push();
        if (!c.exceptionName.empty())
            c.exceptionSlot = r.declare(c.exceptionName);
        if (!c.stackName.empty())
            c.stackSlot = r.declare(c.stackName);
        c.body->resolve(r);
        r.pop();
    }
    if (finally)
        finally->resolve(r);
}
Flow TryStmt::exec(Interp &in, Env &env)
{
    Flow result = Flow::Normal;
    // Returns true if the finally block itself returned or jumped; that then replaces the earlier
    // outcome, even a pending exception.
    auto runFinally = [&](Flow &f) -> bool {
        if (!finally)
            return false;
        // Calls made in the finally block overwrite these shared fields: in `try { return 1; }
        // finally { g(); }` invoking g clears returnValue, so the 1 has to be put back.
        Value saved = in.returnValue;
        const std::string *savedLabel = in.jumpLabel;
        Flow ff = finally->exec(in, env);
        if (ff != Flow::Normal) {
            f = ff;
            return true;
        }
        in.returnValue = saved;
        in.jumpLabel = savedLabel;
        return false;
    };
    try {
        result = body->exec(in, env);
    } catch (DartThrow &thrown) {
        CatchClause *clause = nullptr;
        for (auto &c : catches) {
            // The first clause that fits is used, in source order; a clause without a type fits
            // every script error.
            if (!c.hasType || in.isType(thrown.value, c.type)) {
                clause = &c;
                break;
            }
        }
        if (!clause) {
            Flow f;
            if (runFinally(f))
                return f;
            // No clause fits, so the same error goes on after the finally block has run.
            throw;
        }
        DartThrow copy = thrown;
        if (clause->exceptionSlot >= 0)
            env.slots[size_t(clause->exceptionSlot)] = copy.value;
        if (clause->stackSlot >= 0)
            env.slots[size_t(clause->stackSlot)] = makeString("#0 line " + std::to_string(copy.line));
        // Remembered for `rethrow` in the clause body. It is a stack, since a clause can contain
        // another try, and both ways out of the body below take the entry off again.
        in.activeCatches.push_back(copy);
        try {
            result = clause->body->exec(in, env);
        } catch (DartThrow &) {
            in.activeCatches.pop_back();
            Flow f;
            if (runFinally(f))
                return f;
            // An error thrown in the clause replaces the first one, but the finally block still
            // runs before it leaves.
            throw;
        }
        in.activeCatches.pop_back();
    }
    Flow f = result;
    if (runFinally(f))
        return f;
    return result;
}

void LocalFunctionStmt::resolve(Resolver &r)
{
    for (auto &p : decl->params)
        r.resolveType(p.type);
    r.resolveType(decl->returnType);
    // A block has already declared its local functions so that they can call each other; only one
    // that stands elsewhere still needs a slot.
    if (slot < 0)
        slot = r.declare(decl->name);
    r.function(*decl);
}
Flow LocalFunctionStmt::exec(Interp &in, Env &env)
{
    auto f = std::make_shared<FunctionObj>();
    f->decl = decl.get();
    f->env = env.shared_from_this();
    f->thisValue = env.self;
    f->name = decl->name;
    in.prog.noteCaptured(f->env);
    // The slot belongs to the frame that the function itself holds, which lets it call itself by
    // name and also makes the cycle noted on the line before.
    env.slots[size_t(slot)] = Value::object(f);
    return Flow::Normal;
}

void LabeledStmt::resolve(Resolver &r) { body->resolve(r); }
Flow LabeledStmt::exec(Interp &in, Env &env)
{
    Flow f = body->exec(in, env);
    // Serves labels on statements other than loops, such as a block left with `break label`. A
    // loop has already dealt with its own label by the time its Flow gets here.
    if (f == Flow::Break && in.jumpLabel && *in.jumpLabel == label) {
        in.jumpLabel = nullptr;
        return Flow::Normal;
    }
    return f;
}

void AssertStmt::resolve(Resolver &r)
{
    // Names are still checked at compile time although the assert never runs.
    condition->resolve(r);
    if (message)
        message->resolve(r);
}
Flow AssertStmt::exec(Interp &, Env &) { return Flow::Normal; }   // asserts are off, as in release builds

void EmptyStmt::resolve(Resolver &) {}
Flow EmptyStmt::exec(Interp &, Env &) { return Flow::Normal; }

// ============================================================ public API

std::string SourceError::toString() const
{
    return "Syntax error at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

Program::Program() : m_impl(std::make_unique<ProgramImpl>()) {}
Program::~Program() = default;

Program::CompileResult Program::compile(std::string_view source)
{
    CompileResult result;
    std::unique_ptr<Program> program(new Program());
    try {
        // The tree is moved into the program before buildProgram runs, because the tables made
        // there hold raw pointers into it.
        program->m_impl->unit = parseUnit(source);
        buildProgram(*program->m_impl);
    } catch (const ParseError &e) {
        result.error = SourceError{e.what(), e.line, e.column};
        return result;
    } catch (const LexError &e) {
        result.error = SourceError{e.what(), e.line, e.column};
        return result;
    } catch (const std::exception &e) {
        // Other failures have no position in the source, so line and column are 0.
        result.error = SourceError{e.what(), 0, 0};
        return result;
    }
    result.program = std::move(program);
    return result;
}

bool Program::hasFunction(const std::string &name) const { return m_impl->functions.count(name) > 0; }

int Program::positionalParameterCount(const std::string &name) const
{
    auto it = m_impl->functions.find(name);
    // -1 tells an unknown function from one without parameters.
    return it == m_impl->functions.end() ? -1 : it->second->positionalCount;
}

// The values stay with the program and are used by invoke in all later calls where positional
// arguments are missing. An unknown name is ignored.
void Program::setImplicitArguments(const std::string &name, std::vector<Value> values)
{
    auto it = m_impl->functions.find(name);
    if (it != m_impl->functions.end())
        const_cast<FunctionDecl *>(it->second)->implicitArgs = std::move(values);
}

namespace {

std::string describeThrow(Interp &in, const DartThrow &t)
{
    std::string text;
    // Producing the text may run the script's own toString, which can throw or exceed the budget,
    // so any failure falls back to the class name.
    try {
        text = in.toText(t.value);
    } catch (...) {
        text = "Instance of '" + typeNameOf(t.value) + "'";
    }
    if (isKind(t.value, ObjKind::Instance) || isKind(t.value, ObjKind::String) || !t.value.isObject())
        text = "Uncaught exception: " + text;
    if (t.line > 0)
        text += " (line " + std::to_string(t.line) + ")";
    return text;
}

}  // namespace

// Nothing a script does leaves here as an exception listed below: uncaught errors, spent budgets
// and lack of memory are all turned into result.error, and the output and step count up to that
// point are still returned.
RunResult Program::call(const std::string &name, const std::vector<Value> &arguments, const RunLimits &limits)
{
    RunResult result;
    Interp in(*m_impl, limits);
    auto it = m_impl->functions.find(name);
    if (it == m_impl->functions.end()) {
        result.error = "No top-level function named '" + name + "'";
        return result;
    }
    try {
        Args args;
        args.positional = arguments;
        result.value = in.invoke(it->second, nullptr, Value(), args);
    } catch (const DartThrow &t) {
        result.error = describeThrow(in, t);
    } catch (const RunAbort &a) {
        // An aborted run has no line of its own, so the last one that a node recorded is given.
        result.error = a.message + (in.line > 0 ? " (line " + std::to_string(in.line) + ")" : "");
    } catch (const std::bad_alloc &) {
        result.error = "Out of Memory";
    } catch (const std::exception &e) {
        result.error = std::string("Internal error: ") + e.what();
    }
    in.cascade.clear();
    result.output = std::move(in.output);
    result.steps = in.steps;
    return result;
}

std::string Program::toText(const Value &value, const RunLimits &limits)
{
    // Needs an Interp with limits of its own, because an instance's toString is script code. If
    // that fails for any reason, the plain text of the value is used.
    Interp in(*m_impl, limits);
    try {
        return in.toText(value);
    } catch (...) {
        return value.toText();
    }
}

}  // namespace dart
