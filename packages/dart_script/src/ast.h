#pragma once

#include "runtime.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace dart {

class Interp;
class Resolver;

// One activation: the slots of a function's locals (all its blocks share one frame).
struct Env : std::enable_shared_from_this<Env> {
    std::vector<Value> slots;
    std::shared_ptr<Env> parent;
    Value self;   // `this` in methods and closures created in them
};

struct Node {
    int line = 0;
    int column = 0;
    virtual ~Node() = default;
};

struct Expr : Node {
    virtual Value eval(Interp &in, Env &env) = 0;
    virtual void resolve(Resolver &r) = 0;
};
using ExprP = std::unique_ptr<Expr>;

enum class BinOp : uint8_t { Add, Sub, Mul, Div, IntDiv, Mod, Lt, Gt, Le, Ge, Eq, Ne, BitAnd, BitOr, BitXor, Shl, Shr, UShr };

enum class Flow : uint8_t { Normal, Break, Continue, Return };

struct Stmt : Node {
    virtual Flow exec(Interp &in, Env &env) = 0;
    virtual void resolve(Resolver &r) = 0;
};
using StmtP = std::unique_ptr<Stmt>;

struct Param {
    std::string name;
    TypeRef type;
    bool named = false;
    bool optional = false;
    bool required = false;
    bool thisField = false;   // this.x
    bool superParam = false;  // super.x
    ExprP defaultValue;
    int slot = -1;
    int fieldIndex = -1;
};

struct ArgList {
    std::vector<ExprP> positional;
    std::vector<std::pair<std::string, ExprP>> named;
};

struct Initializer {
    std::string field;     // field = value
    int fieldIndex = -1;
    ExprP value;
    bool isSuper = false;  // super(...) / super.name(...)
    bool isThis = false;   // this(...) redirect
    bool isAssert = false;
    std::string ctorName;
    ArgList args;
};

struct FunctionDecl {
    std::string name;
    int line = 0;
    std::vector<Param> params;
    int positionalCount = 0;
    int requiredCount = 0;
    bool hasNamed = false;
    StmtP body;          // block body
    ExprP arrow;         // => expression body
    int numSlots = 0;
    TypeRef returnType;
    bool hasReturnType = false;
    bool isGetter = false, isSetter = false, isStatic = false, isConstructor = false, isFactory = false,
         isOperator = false, isAbstract = false;
    const ClassInfo *cls = nullptr;
    std::vector<Initializer> initializers;
    std::vector<Value> implicitArgs;   // host-provided values for left-out trailing positionals
};
using FunctionP = std::unique_ptr<FunctionDecl>;

struct FieldDecl {
    std::string name;
    TypeRef type;
    ExprP init;
    bool isStatic = false;
    bool isFinal = false;
    int index = -1;   // instance field index, or global slot of a static field
    int line = 0;
    int initSlots = 0;
};

struct ClassInfo {
    std::string name;
    std::string superName;
    const ClassInfo *super = nullptr;
    std::vector<std::string> interfaces;
    bool isAbstract = false;
    bool isEnum = false;
    std::vector<FieldDecl> fields;   // declared here (instance and static)
    std::vector<FunctionP> members;  // methods, getters, setters, constructors
    std::unordered_map<std::string, const FunctionDecl *> methods, getters, setters, ctors, staticMethods,
        staticGetters;
    std::unordered_map<std::string, int> fieldIndex;   // all instance fields, inherited included
    std::vector<const FieldDecl *> allFields;          // by index
    std::unordered_map<std::string, int> staticFields; // name -> global slot
    std::vector<std::string> enumValues;
    int line = 0;

    const FunctionDecl *findMethod(const std::string &n) const;
    const FunctionDecl *findGetter(const std::string &n) const;
    const FunctionDecl *findSetter(const std::string &n) const;
    // The member of that name in `table` of this class or the nearest superclass that has one.
    using MemberTable = std::unordered_map<std::string, const FunctionDecl *> ClassInfo::*;
    const FunctionDecl *findInherited(MemberTable table, const std::string &n) const;
    int findField(const std::string &n) const
    {
        auto it = fieldIndex.find(n);
        return it == fieldIndex.end() ? -1 : it->second;
    }
    bool isSubclassOf(const std::string &n) const;
};

struct GlobalVar {
    std::string name;
    TypeRef type;
    Expr *init = nullptr;
    int initSlots = 0;
    const Value *constant = nullptr;
    bool initialized = false;
    bool initializing = false;
    Value value;
    int line = 0;
};

struct TopVarDecl {
    std::string name;
    TypeRef type;
    ExprP init;
    int slot = -1;
    int line = 0;
    int initSlots = 0;
};

struct CompilationUnit {
    std::vector<FunctionP> functions;
    std::vector<std::unique_ptr<ClassInfo>> classes;
    std::vector<TopVarDecl> variables;
    std::vector<std::string> importPrefixes;
};

}  // namespace dart
