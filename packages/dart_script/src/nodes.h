#pragma once

#include "ast.h"

namespace dart {

#define DART_EXPR_NODE                              \
    Value eval(Interp &in, Env &env) override;      \
    void resolve(Resolver &r) override;
#define DART_STMT_NODE                              \
    Flow exec(Interp &in, Env &env) override;       \
    void resolve(Resolver &r) override;

struct LiteralExpr final : Expr {
    Value value;
    DART_EXPR_NODE
};

struct InterpolationExpr final : Expr {
    std::vector<std::string> texts;   // texts.size() == exprs.size() + 1
    std::vector<ExprP> exprs;
    DART_EXPR_NODE
};

enum class IdentMode : uint8_t { Unresolved, Local, Global, TopFunction, ThisMember, StaticField, StaticMethod, Type, Builtin, Namespace };

struct IdentExpr final : Expr {
    std::string name;
    IdentMode mode = IdentMode::Unresolved;
    int depth = 0;
    int slot = -1;
    const FunctionDecl *function = nullptr;
    const ClassInfo *cls = nullptr;   // StaticField/StaticMethod owner, or ThisMember's class
    TypeRef type;                     // Type mode
    Value builtin;                    // Builtin mode: a native function or constant
    bool doubleTyped = false;         // a variable declared double: int values stored become doubles
    DART_EXPR_NODE
};

struct ThisExpr final : Expr {
    DART_EXPR_NODE
};

struct SuperExpr final : Expr {
    const ClassInfo *cls = nullptr;
    DART_EXPR_NODE
};

// Elements of list, set and map literals.
struct Element {
    enum Kind : uint8_t { Single, Pair, Spread, If, For } kind = Single;
    ExprP key, value;    // Single uses value; Pair uses both; Spread uses value
    bool nullAwareSpread = false;
    ExprP condition;     // If
    std::vector<std::unique_ptr<Element>> then, otherwise;   // If: one element each; For: body in `then`
    StmtP forInit;       // For (classic): declaration/expression
    ExprP forCond;
    std::vector<ExprP> forUpdate;
    bool forIn = false;
    int forVarSlot = -1;
    std::string forVarName;
    bool forVarDeclared = false;
    ExprP forIterable;
    ExprP forTarget;     // for (x in ...) with an existing variable
};
using ElementP = std::unique_ptr<Element>;

struct CollectionExpr final : Expr {
    enum Kind : uint8_t { List, Map, Set, Unknown } kind = List;   // Unknown: {} decided by elements
    std::vector<ElementP> elements;
    std::vector<TypeRef> typeArgs;
    TypeRef context;   // type from the declaration it initialises, when given
    bool hasContext = false;
    DART_EXPR_NODE
};

struct FunctionExpr final : Expr {
    FunctionP decl;
    DART_EXPR_NODE
};

struct CallExpr final : Expr {
    ExprP callee;
    ArgList args;
    std::vector<TypeRef> typeArgs;
    DART_EXPR_NODE
};

struct MethodCallExpr final : Expr {
    ExprP target;   // nullptr inside a cascade: the cascade's receiver
    std::string name;
    int member = -1;   // built-in member id
    ArgList args;
    bool nullAware = false;
    std::vector<TypeRef> typeArgs;
    DART_EXPR_NODE
};

struct PropertyExpr final : Expr {
    ExprP target;   // nullptr: cascade receiver
    std::string name;
    int member = -1;
    bool nullAware = false;
    const ClassInfo *cacheClass = nullptr;
    int cacheField = -1;
    DART_EXPR_NODE
};

struct IndexExpr final : Expr {
    ExprP target;   // nullptr: cascade receiver
    ExprP index;
    bool nullAware = false;
    DART_EXPR_NODE
};

struct AssignExpr final : Expr {
    ExprP target;        // IdentExpr, PropertyExpr or IndexExpr
    std::string op;      // "=", "+=", "??=", ...
    ExprP value;
    DART_EXPR_NODE
};

struct IncDecExpr final : Expr {
    ExprP target;
    bool increment = true;
    bool prefix = true;
    DART_EXPR_NODE
};

struct UnaryExpr final : Expr {
    std::string op;   // "-", "!", "~"
    ExprP operand;
    DART_EXPR_NODE
};


struct BinaryExpr final : Expr {
    BinOp op;
    ExprP left, right;
    DART_EXPR_NODE
};

struct LogicalExpr final : Expr {
    bool isAnd = true;
    ExprP left, right;
    DART_EXPR_NODE
};

struct IfNullExpr final : Expr {
    ExprP left, right;
    DART_EXPR_NODE
};

struct ConditionalExpr final : Expr {
    ExprP condition, then, otherwise;
    DART_EXPR_NODE
};

struct IsExpr final : Expr {
    ExprP operand;
    TypeRef type;
    bool negated = false;
    DART_EXPR_NODE
};

struct AsExpr final : Expr {
    ExprP operand;
    TypeRef type;
    DART_EXPR_NODE
};

struct NotNullExpr final : Expr {
    ExprP operand;
    DART_EXPR_NODE
};

struct ThrowExpr final : Expr {
    ExprP value;
    DART_EXPR_NODE
};

struct CascadeExpr final : Expr {
    ExprP target;
    std::vector<ExprP> sections;   // each reads the receiver through a null target
    bool nullAware = false;
    DART_EXPR_NODE
};

struct SwitchExprCase {
    ExprP pattern;   // nullptr: `_`
    ExprP guard;
    ExprP value;
};

struct SwitchExpr final : Expr {
    ExprP subject;
    std::vector<SwitchExprCase> cases;
    DART_EXPR_NODE
};

// ---- statements ----

struct ExprStmt final : Stmt {
    ExprP expr;
    DART_STMT_NODE
};

struct VarDeclStmt final : Stmt {
    struct Var {
        std::string name;
        ExprP init;
        int slot = -1;
        int line = 0;
    };
    std::vector<Var> vars;
    TypeRef type;
    bool isFinal = false;
    DART_STMT_NODE
};

struct BlockStmt final : Stmt {
    std::vector<StmtP> statements;
    DART_STMT_NODE
};

struct IfStmt final : Stmt {
    ExprP condition;
    StmtP then, otherwise;
    DART_STMT_NODE
};

struct ForStmt final : Stmt {
    StmtP init;
    ExprP condition;
    std::vector<ExprP> update;
    StmtP body;
    std::string label;
    bool freshScope = false;   // the body makes closures: each iteration gets its own frame
    int scopeSlots = 0;
    DART_STMT_NODE
};

struct ForInStmt final : Stmt {
    std::string varName;
    bool declared = true;
    int slot = -1;
    ExprP target;   // existing variable when not declared
    ExprP iterable;
    StmtP body;
    std::string label;
    bool freshScope = false;
    int scopeSlots = 0;
    DART_STMT_NODE
};

struct WhileStmt final : Stmt {
    ExprP condition;
    StmtP body;
    bool isDo = false;
    std::string label;
    bool freshScope = false;
    int scopeSlots = 0;
    DART_STMT_NODE
};

struct SwitchCase {
    std::vector<ExprP> values;   // empty: default
    bool isDefault = false;
    std::vector<StmtP> body;
    std::string label;
};

struct SwitchStmt final : Stmt {
    ExprP subject;
    std::vector<SwitchCase> cases;
    std::string label;
    DART_STMT_NODE
};

struct JumpStmt final : Stmt {
    bool isBreak = true;
    std::string label;
    DART_STMT_NODE
};

struct ReturnStmt final : Stmt {
    ExprP value;
    DART_STMT_NODE
};

struct CatchClause {
    TypeRef type;
    bool hasType = false;
    std::string exceptionName, stackName;
    int exceptionSlot = -1, stackSlot = -1;
    std::unique_ptr<BlockStmt> body;
};

struct TryStmt final : Stmt {
    std::unique_ptr<BlockStmt> body;
    std::vector<CatchClause> catches;
    std::unique_ptr<BlockStmt> finally;
    DART_STMT_NODE
};

struct LocalFunctionStmt final : Stmt {
    FunctionP decl;
    int slot = -1;
    DART_STMT_NODE
};

struct LabeledStmt final : Stmt {
    std::string label;
    StmtP body;
    DART_STMT_NODE
};

struct AssertStmt final : Stmt {
    ExprP condition, message;
    DART_STMT_NODE
};

struct EmptyStmt final : Stmt {
    DART_STMT_NODE
};

}  // namespace dart
