/*
 * Turns Dart source text into a CompilationUnit by recursive descent over a vector of tokens.
 * parseUnit tokenizes the text, and the unit() loop hands declarations to the class, enum and
 * top-level member code, which reaches parseStatement and parseExpression for bodies and
 * initializers. Expressions descend from assignment through the precedence levels to parsePrimary
 * and come back as owned nodes. Where the grammar is ambiguous, index-based lookahead such as
 * skipType and matchClose decides first and consuming code commits afterwards. The methods share
 * the cursor p, the depth counters and the closure count, and the first error leaves as a
 * ParseError without recovery.
 */
#include "parser.h"

#include "nodes.h"

#include <unordered_set>

namespace dart {

// Several names share one base: RangeError and StateError both give Error, FormatException gives
// Exception, and Random gives Object. Code that must tell them apart has to look at the name that
// parseType stores beside the base. A name that is not in the table, such as a script's own class,
// gives Unknown rather than an error.
TypeRef::Base builtinTypeBase(const std::string &n)
{
    using B = TypeRef::Base;
    // A function-local static is built on the first call and then reused, so parsing many types
    // does not rebuild the map.
    static const std::unordered_map<std::string, B> table = {
        {"dynamic", B::Dynamic}, {"Object", B::Object}, {"void", B::Void}, {"Null", B::Null},
        {"Never", B::Never}, {"num", B::Num}, {"int", B::Int}, {"double", B::Double},
        {"String", B::String}, {"bool", B::Bool}, {"List", B::List}, {"Map", B::Map}, {"Set", B::Set},
        {"Iterable", B::Iterable}, {"Function", B::Function}, {"DateTime", B::DateTime},
        {"Duration", B::Duration}, {"MapEntry", B::MapEntry}, {"Exception", B::Exception},
        {"Error", B::Error}, {"Type", B::Type}, {"FormatException", B::Exception},
        {"StateError", B::Error}, {"RangeError", B::Error}, {"ArgumentError", B::Error},
        {"UnsupportedError", B::Error}, {"TypeError", B::Error}, {"NoSuchMethodError", B::Error},
        {"UnimplementedError", B::Error}, {"IntegerDivisionByZeroException", B::Exception},
        {"ConcurrentModificationError", B::Error}, {"AssertionError", B::Error},
        {"StackTrace", B::Object}, {"Comparable", B::Object}, {"Random", B::Object},
    };
    auto it = table.find(n);
    return it == table.end() ? B::Unknown : it->second;
}

namespace {

// Words missing from this set stay usable as identifiers, among them get, set, late, static, on,
// as, required and when. The parser therefore recognises those by position and lookahead, and
// adding one of them here would reject scripts that use it as a name.
const std::unordered_set<std::string> &reservedWords()
{
    static const std::unordered_set<std::string> words = {
        "assert", "break", "case", "catch", "class", "const", "continue", "default", "do", "else",
        "enum", "extends", "false", "final", "finally", "for", "if", "in", "is", "new", "null",
        "rethrow", "return", "super", "switch", "this", "throw", "true", "try", "var", "void",
        "while", "with",
    };
    return words;
}

bool isAssignOp(const Token &t)
{
    // The kind is tested first so that a token of another kind, for example a string whose text is
    // an equals sign, cannot pass as an operator.
    if (t.kind != Tok::Op)
        return false;
    // The backslash in the null-aware entry keeps two question marks and an equals sign from
    // forming a trigraph, which older C++ standards replace with '#'. The resulting string is the
    // same three characters.
    static const std::unordered_set<std::string> ops = {"=", "+=", "-=", "*=", "/=", "%=", "~/=", "?\?=", "&=", "|=", "^=", "<<=", ">>=", ">>>="};
    return ops.count(t.text) > 0;
}

// Holds its own copy of the tokens. The vector is never resized during a parse, so a `const Token
// &` taken from peek() or next() stays valid while the cursor moves on, and many methods rely on
// that for positions. The last token must be Eof, since the cursor stops there and the end tests
// look for it.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : t(std::move(tokens)) {}

    CompilationUnit unit()
    {
        CompilationUnit u;
        while (!atEof()) {
            skipAnnotations();
            if (peek().is("import") || peek().is("export") || peek().is("library") || peek().is("part")) {
                // Remembered before the keyword is consumed, because only an import's `as`
                // introduces a prefix to record. The rest of the directive, such as the path or a
                // show list, is stepped over up to the semicolon.
                bool isImport = peek().is("import");
                next();
                while (!atEof() && !peek().is(";")) {
                    if (isImport && peek().is("as")) {
                        next();
                        u.importPrefixes.push_back(expectIdent("a prefix name"));
                        continue;
                    }
                    next();
                }
                // The loop above also stops at the end of the script, so this is what reports a
                // directive that has no semicolon.
                expect(";");
                continue;
            }
            if (peek().is("typedef")) {
                // A typedef leaves no trace in the unit: its tokens are dropped, and a type that
                // uses the alias later gets base Unknown with the alias as its name.
                while (!atEof() && !peek().is(";"))
                    next();
                expect(";");
                continue;
            }
            // `final` needs a second token of lookahead because it also begins a variable: `final
            // class A` goes to parseClass, while `final x = 1;` falls through to
            // parseTopLevelMember.
            if (peek().is("class") || peek().is("abstract") || peek().is("base") || peek().is("sealed") ||
                (peek().is("final") && peek(1).is("class")) || peek().is("interface") || peek().is("mixin")) {
                u.classes.push_back(parseClass());
                continue;
            }
            if (peek().is("enum")) {
                u.classes.push_back(parseEnum());
                continue;
            }
            if (peek().is("extension"))
                fail("Extensions are not supported");
            parseTopLevelMember(u);
            // A level that closes too tall can only set a flag, as its destructor must not throw.
            // This reports it when closing that level was the member's last step.
            checkDepth();
        }
        return u;
    }

private:
    // ---- token helpers ----
    const Token &peek(size_t k = 0) const { return t[std::min(p + k, t.size() - 1)]; }
    // Returns the current token and then advances, except on the last token, where it stays put. A
    // loop that calls this without testing for Eof would therefore spin forever at the end of the
    // script, which is why the skipping loops below check for it.
    const Token &next() { return t[p < t.size() - 1 ? p++ : p]; }
    bool atEof() const { return peek().kind == Tok::Eof; }
    bool accept(const char *s)
    {
        if (peek().is(s)) {
            next();
            return true;
        }
        return false;
    }
    // The error carries the position of the current token, so whether a caller consumes the
    // offending token before failing changes the place that is reported.
    [[noreturn]] void fail(const std::string &m) const { throw ParseError(m, peek().line, peek().column); }
    std::string describe(const Token &tok) const
    {
        if (tok.kind == Tok::Eof)
            return "the end of the script";
        return "'" + tok.text + "'";
    }
    void expect(const char *s)
    {
        if (!accept(s))
            fail(std::string("Expected '") + s + "' but found " + describe(peek()));
    }
    // The closing '>' of type arguments, splitting '>>' and '>=' as needed.
    void expectCloseAngle()
    {
        // Taken by non-const reference because splitting edits the token inside the vector.
        Token &tok = t[p];
        if (tok.kind == Tok::Op && tok.text == ">") {
            ++p;
            return;
        }
        if (tok.kind == Tok::Op && (tok.text == ">=" || tok.text == ">>=" || tok.text == ">>>=")) {
            // One '>' is cut off and the cursor stays, so the remainder is read by whoever comes
            // next. For example '>>=' becomes '>=' for the enclosing type, whose own call turns
            // that into '='. The change is permanent, so code that may rewind must not have come
            // through here.
            tok.text = tok.text.substr(1);
            tok.column += 1;
            return;
        }
        fail("Expected '>' but found " + describe(tok));
    }
    // A keyword also arrives with kind Ident, so the reserved set is what separates names from
    // keywords. Comparing only the kind would let `in` or `is` pass as a variable name.
    bool isIdent(const Token &tok) const { return tok.kind == Tok::Ident && !reservedWords().count(tok.text); }
    std::string expectIdent(const char *what)
    {
        if (!isIdent(peek()))
            fail(std::string("Expected ") + what + " but found " + describe(peek()));
        return next().text;
    }
    template <typename N>
    std::unique_ptr<N> node(const Token &at)
    {
        auto n = std::make_unique<N>();
        n->line = at.line;
        n->column = at.column;
        return n;
    }
    // Annotations are dropped. The two unconditional steps take the '@' and the first name, the
    // loop takes dotted parts, and an argument list is skipped as a group, so `@a.b(1)` disappears
    // completely.
    void skipAnnotations()
    {
        while (peek().is("@")) {
            next();
            next();
            while (accept("."))
                next();
            if (peek().is("("))
                skipBalanced();
        }
    }
    // Consumes from the current token to the bracket that closes it; the caller has checked that
    // an opening bracket is next. The three bracket kinds share one counter: over `(a[0])` the
    // depth goes 1, 2, 1, 0 and the loop ends.
    void skipBalanced()
    {
        int depth = 0;
        do {
            const Token &tok = next();
            if (tok.kind == Tok::Eof)
                fail("Unbalanced brackets");
            if (tok.is("(") || tok.is("[") || tok.is("{"))
                ++depth;
            else if (tok.is(")") || tok.is("]") || tok.is("}"))
                --depth;
        } while (depth > 0);
    }
    // Index just past the bracket group that starts at i, or npos.
    size_t matchClose(size_t i) const
    {
        int depth = 0;
        for (; i < t.size(); ++i) {
            const Token &tok = t[i];
            if (tok.kind == Tok::Eof)
                return std::string::npos;
            if (tok.is("(") || tok.is("[") || tok.is("{"))
                ++depth;
            else if (tok.is(")") || tok.is("]") || tok.is("}")) {
                if (--depth == 0)
                    return i + 1;
            }
        }
        return std::string::npos;
    }

    // Past the bracketed group that opens at the current token (a function type's or a
    // function-typed parameter's parameters, which are not checked); one that never closes is an
    // error at the end of the script.
    void skipGroup()
    {
        const size_t e = matchClose(p);
        if (e == std::string::npos) {
            // Moving to the last token first makes fail() report the end of the script instead of
            // the opening bracket.
            p = t.size() - 1;
            fail("Expected ')' but found " + describe(peek()));
        }
        p = e;
    }

    // <T, U extends num> after a function name: type parameters are not checked.
    void skipTypeParameters()
    {
        if (!peek().is("<"))
            return;
        int depth = 0;
        do {
            const Token &tok = next();
            if (tok.kind == Tok::Eof)
                fail("Unterminated type parameters");
            if (tok.is("<"))
                ++depth;
            else if (tok.is(">"))
                --depth;
        } while (depth > 0);
    }

    // ---- types ----
    // Where a type starting at i would end, or npos when no type starts there.
    size_t skipType(size_t i) const
    {
        const Token &tok = t[i];
        if (tok.is("Function")) {
            // `void` is the one reserved word that counts as a type name; the others end the
            // attempt, which keeps statements such as `return x` from looking like declarations.
            ++i;
        } else if (tok.kind == Tok::Ident && (!reservedWords().count(tok.text) || tok.text == "void")) {
            ++i;
            if (t[i].is(".") && t[i + 1].kind == Tok::Ident) // prefixed type
                i += 2;
            if (t[i].is("<")) {
                i = skipTypeArgs(i);
                if (i == std::string::npos)
                    return i;
            }
        } else if (tok.is("(")) {
            // record type: not supported
            return std::string::npos;
        } else {
            return std::string::npos;
        }
        if (t[i].is("?"))
            ++i;
        // A function type is written as a suffix to its return type and may repeat, as in `int
        // Function(int) Function()`, so the loop keeps jumping over parameter groups together with
        // an optional question mark.
        while (t[i].is("Function") && t[i + 1].is("(")) {
            i = matchClose(i + 1);
            if (i == std::string::npos)
                return i;
            if (t[i].is("?"))
                ++i;
        }
        return i;
    }
    // Alternates between a type and a comma or a closing angle, calling skipType for each
    // argument, so nested arguments recurse. Any other token means this was not a type argument
    // list: in `a < b;` the semicolon after b gives npos, and the caller then treats '<' as a
    // comparison.
    size_t skipTypeArgs(size_t i) const
    {
        // i at '<'
        ++i;
        while (true) {
            i = skipType(i);
            if (i == std::string::npos)
                return i;
            if (t[i].is(",")) {
                ++i;
                continue;
            }
            if (t[i].is(">"))
                return i + 1;
            if (t[i].is(">>") || t[i].is(">=") || t[i].is(">>="))
                return i + 1;   // approximate: closes nested lists
            return std::string::npos;
        }
    }
    // Consumes a type and builds its TypeRef. The base comes from builtinTypeBase, and the written
    // name is kept beside it so that script classes can still be identified. Type arguments are
    // parsed recursively, and any function type collapses to the plain Function base.
    TypeRef parseType()
    {
        TypeRef ty;
        const Token &tok = peek();
        if (tok.is("Function")) {
            next();
            ty.base = TypeRef::Base::Function;
        } else {
            std::string name = next().text;
            // A lower-case name, a dot and then a capitalised name is read as an import prefix,
            // and the prefix is dropped: `math.Random` is stored as Random. The case test leaves
            // `List.filled` alone.
            if (peek().is(".") && peek(1).kind == Tok::Ident && std::islower((unsigned char)name[0]) &&
                std::isupper((unsigned char)peek(1).text[0])) {
                next();
                name = next().text;
            }
            ty.base = builtinTypeBase(name);
            ty.name = name;
            if (peek().is("<")) {
                next();
                while (true) {
                    ty.args.push_back(parseType());
                    if (accept(","))
                        continue;
                    break;
                }
                expectCloseAngle();
            }
        }
        if (accept("?"))
            ty.nullable = true;
        while (peek().is("Function") && peek(1).is("(")) {
            next();
            skipGroup();
            // Starts over with a fresh Function type, so what was read as the return type is
            // discarded along with its arguments and nullability: `int? Function()` is a
            // non-nullable Function until a question mark follows the parameter list.
            ty = TypeRef::of(TypeRef::Base::Function);
            if (accept("?"))
                ty.nullable = true;
        }
        // dynamic admits null without a question mark, so it is marked nullable here, after the
        // suffix loop has settled the final base.
        if (ty.base == TypeRef::Base::Dynamic)
            ty.nullable = true;
        return ty;
    }

    // ---- top level ----
    void parseTopLevelMember(CompilationUnit &u)
    {
        bool isVarKeyword = false;
        bool isFinal = false;
        while (peek().is("external") || peek().is("late") || peek().is("static")) {
            next();
        }
        if (peek().is("final") || peek().is("const") || peek().is("var")) {
            isFinal = !peek().is("var");
            isVarKeyword = true;
            next();
        }
        TypeRef type;
        bool hasType = false;
        // getter: [Type] get name
        size_t afterType = skipType(p);
        // Without this test `get name` would look like a type called get followed by a variable,
        // since get is not a reserved word.
        if (!isVarKeyword && peek().is("get") && isIdent(peek(1)) && !peek(1).is("(")) {
            // get without type
        } else if (afterType != std::string::npos && t[afterType].kind == Tok::Ident && !t[p + 1].is("(")) {
            type = parseType();
            hasType = true;
        }
        if (peek().is("get") && isIdent(peek(1))) {
            const Token &at = next();
            auto fn = std::make_unique<FunctionDecl>();
            fn->name = next().text;
            fn->line = at.line;
            fn->isGetter = true;
            fn->returnType = type;
            fn->hasReturnType = hasType;
            parseFunctionBody(*fn);
            u.functions.push_back(std::move(fn));
            return;
        }
        const Token &nameTok = peek();
        std::string name = expectIdent("a declaration");
        (void)isFinal;
        skipTypeParameters();
        if (peek().is("(") && !isVarKeyword) {
            auto fn = std::make_unique<FunctionDecl>();
            fn->name = name;
            fn->line = nameTok.line;
            fn->returnType = type;
            fn->hasReturnType = hasType;
            parseParams(*fn);
            parseFunctionBody(*fn);
            u.functions.push_back(std::move(fn));
            return;
        }
        // Variables declared together share one type and the line of the first name, so `int a =
        // 1, b = 2;` yields two records that both have type int.
        while (true) {
            TopVarDecl v;
            v.name = name;
            v.type = type;
            v.line = nameTok.line;
            if (accept("="))
                v.init = parseExpression();
            // Must run while v still owns the initializer, since v is moved into the unit next.
            // Without a declared type, or without an initializer, it changes nothing.
            applyContext(v.init.get(), type, hasType);
            u.variables.push_back(std::move(v));
            if (accept(",")) {
                name = expectIdent("a variable name");
                continue;
            }
            break;
        }
        expect(";");
    }

    // Passes a declared type down to a collection literal so that an ambiguous one can be settled
    // later: in `Set<int> s = {};` the braces alone do not say set or map. Explicit type arguments
    // on the literal win, and only the outermost expression is looked at, so a literal nested
    // inside another gets no context here.
    void applyContext(Expr *e, const TypeRef &type, bool hasType)
    {
        if (!hasType || !e)
            return;
        if (auto *c = dynamic_cast<CollectionExpr *>(e)) {
            if (c->typeArgs.empty()) {
                c->context = type;
                c->hasContext = true;
            }
        }
    }

    std::unique_ptr<ClassInfo> parseEnum()
    {
        const Token &at = next();
        auto cls = std::make_unique<ClassInfo>();
        cls->line = at.line;
        cls->name = expectIdent("an enum name");
        cls->isEnum = true;
        expect("{");
        // The brace is tested again after each comma, which allows a trailing comma after the last
        // value.
        while (!peek().is("}")) {
            skipAnnotations();
            cls->enumValues.push_back(expectIdent("an enum value"));
            if (!accept(","))
                break;
        }
        // A semicolon may end the values, but the closing brace has to come next, so an enum that
        // declares members stops with a syntax error.
        accept(";");
        expect("}");
        return cls;
    }

    // Builds a ClassInfo from the modifiers, header and members. Only the names of the superclass
    // and interfaces are kept; their type arguments are parsed and then dropped, and the class's
    // own type parameters are skipped by index.
    std::unique_ptr<ClassInfo> parseClass()
    {
        auto cls = std::make_unique<ClassInfo>();
        // Class modifiers up to the keyword; anything else is a syntax error (skipping it could
        // run to the end of the text and stay there).
        while (!peek().is("class")) {
            if (peek().is("abstract"))
                cls->isAbstract = true;
            else if (peek().is("mixin") && !peek(1).is("class"))
                fail("Mixins are not supported");
            else if (!peek().is("base") && !peek().is("sealed") && !peek().is("final") && !peek().is("interface") &&
                     !peek().is("mixin"))
                fail(std::string("Expected 'class' but found ") + describe(peek()));
            next();
        }
        const Token &at = next();
        cls->line = at.line;
        cls->name = expectIdent("a class name");
        if (peek().is("<")) {
            size_t e = skipTypeArgs(p);
            if (e == std::string::npos)
                fail("Malformed type parameters");
            p = e;
        }
        if (accept("extends")) {
            TypeRef s = parseType();
            cls->superName = s.name;
        }
        if (accept("with"))
            fail("Mixins are not supported");
        if (accept("implements")) {
            do {
                cls->interfaces.push_back(parseType().name);
            } while (accept(","));
        }
        expect("{");
        while (!accept("}")) {
            // Tested before each member so that an unclosed class is reported as such, with its
            // name, instead of as a missing member.
            if (atEof())
                fail("Expected '}' to close class " + cls->name);
            parseClassMember(*cls);
        }
        return cls;
    }

    // Collects modifiers in any order, then tries the member forms from the most specific to the
    // least: constructor, getter, setter, operator, method, field. The order matters, because a
    // constructor looks like a method named after the class, and a field is whatever is left.
    void parseClassMember(ClassInfo &cls)
    {
        skipAnnotations();
        bool isStatic = false, isFinal = false, isConst = false, isFactory = false, isVar = false;
        while (true) {
            if (peek().is("static")) isStatic = true;
            else if (peek().is("final")) isFinal = true;
            else if (peek().is("const")) isConst = true;
            else if (peek().is("factory")) isFactory = true;
            else if (peek().is("var")) isVar = true;
            else if (peek().is("late") || peek().is("external") || peek().is("covariant")) {}
            else break;
            next();
        }
        // Constructors: Name( / Name.id(
        if (peek().is(cls.name.c_str()) && (peek(1).is("(") || (peek(1).is(".") && peek(3).is("(")))) {
            const Token &at = next();
            auto fn = std::make_unique<FunctionDecl>();
            fn->line = at.line;
            fn->isConstructor = true;
            fn->isFactory = isFactory;
            // The unnamed constructor is stored under an empty name, and `Point.origin` under the
            // name origin.
            fn->name = "";
            if (accept("."))
                fn->name = next().text;
            parseParams(*fn);
            if (accept(":"))
                parseInitializers(*fn);
            // A constructor may have no body at all, in which case a semicolon ends it; this is
            // not marked abstract the way a method without a body is.
            if (peek().is("{") || peek().is("=>"))
                parseFunctionBody(*fn);
            else
                expect(";");
            cls.members.push_back(std::move(fn));
            return;
        }
        TypeRef type;
        bool hasType = false;
        size_t afterType = skipType(p);
        // As at the top level, `get size` would otherwise be taken for a type named get and a
        // field named size. When a return type comes first, as in `int get size`, this is false,
        // the type is parsed, and the accessor tests below see get.
        bool startsAccessor = (peek().is("get") || peek().is("set") || peek().is("operator")) && (isIdent(peek(1)) || peek(1).kind == Tok::Op);
        if (!startsAccessor && afterType != std::string::npos && (t[afterType].kind == Tok::Ident) && !peek(1).is("(")) {
            type = parseType();
            hasType = true;
        }
        // Filled in before it is known whether the member is a function. If it turns out to be a
        // field, this object is simply dropped and the type is copied into the field instead.
        auto fn = std::make_unique<FunctionDecl>();
        fn->isStatic = isStatic;
        fn->returnType = type;
        fn->hasReturnType = hasType;
        fn->line = peek().line;
        // The identifier that must follow lets a class have an ordinary method called get: in
        // `get(int i)` the bracket comes next and the member falls through to the method case.
        if (peek().is("get") && isIdent(peek(1)) && !peek(1).is("(")) {
            next();
            fn->name = next().text;
            fn->isGetter = true;
            parseFunctionBodyOrAbstract(*fn);
            cls.members.push_back(std::move(fn));
            return;
        }
        if (peek().is("set") && isIdent(peek(1)) && peek(2).is("(")) {
            next();
            fn->name = next().text;
            fn->isSetter = true;
            parseParams(*fn);
            parseFunctionBodyOrAbstract(*fn);
            cls.members.push_back(std::move(fn));
            return;
        }
        if (peek().is("operator")) {
            next();
            std::string op = next().text;
            // The index operators arrive as separate tokens and are joined into one name here: '['
            // and ']' give `[]`, and a following '=' gives `[]=`.
            if (op == "[" ) {
                expect("]");
                op = "[]";
                if (accept("="))
                    op = "[]=";
            } else if (op == "-" && peek().is("(") && peek(1).is(")")) {
                op = "unary-";
            }
            fn->name = op;
            fn->isOperator = true;
            parseParams(*fn);
            parseFunctionBodyOrAbstract(*fn);
            cls.members.push_back(std::move(fn));
            return;
        }
        const Token &nameTok = peek();
        std::string name = expectIdent("a class member");
        skipTypeParameters();
        if (peek().is("(") && !isVar && !isFinal && !isConst) {
            fn->name = name;
            parseParams(*fn);
            parseFunctionBodyOrAbstract(*fn);
            cls.members.push_back(std::move(fn));
            return;
        }
        while (true) {
            FieldDecl f;
            f.name = name;
            f.type = type;
            f.isStatic = isStatic;
            // A const field is recorded as final; the difference between the two is not kept.
            f.isFinal = isFinal || isConst;
            f.line = nameTok.line;
            if (accept("="))
                f.init = parseExpression();
            applyContext(f.init.get(), type, hasType);
            cls.fields.push_back(std::move(f));
            if (accept(",")) {
                name = expectIdent("a field name");
                continue;
            }
            break;
        }
        expect(";");
    }

    // Reads the comma-separated list after a constructor's colon. Each entry is a super call, a
    // redirect to another constructor through this, an assert, or a field assignment, and the
    // flags on Initializer say which.
    void parseInitializers(FunctionDecl &fn)
    {
        do {
            Initializer init;
            const Token &at = peek();
            if (accept("super")) {
                init.isSuper = true;
                if (accept("."))
                    init.ctorName = next().text;
                parseArgs(init.args);
            } else if (peek().is("this") && (peek(1).is("(") || (peek(1).is(".") && peek(3).is("(")))) {
                next();
                init.isThis = true;
                if (accept("."))
                    init.ctorName = next().text;
                parseArgs(init.args);
            } else if (accept("assert")) {
                init.isAssert = true;
                expect("(");
                init.value = parseExpression();
                if (accept(","))
                    parseExpression();
                accept(",");
                expect(")");
            } else {
                // The leading `this.` is optional, and `this.x = 1` is stored just like `x = 1`.
                // The comma expression only makes the void expect() usable after the && operator.
                accept("this") && (expect("."), true);
                init.field = expectIdent("a field name");
                expect("=");
                init.value = parseNoCascadeAssignment();
            }
            (void)at;
            fn.initializers.push_back(std::move(init));
        } while (accept(","));
    }

    // For class members, where a lone semicolon is a valid ending that marks the method abstract.
    // Top-level and local functions call parseFunctionBody directly, so a missing body is an error
    // for them.
    void parseFunctionBodyOrAbstract(FunctionDecl &fn)
    {
        if (accept(";")) {
            fn.isAbstract = true;
            return;
        }
        parseFunctionBody(fn);
    }

    // Fills either fn.arrow or fn.body, never both. The arrow form requires a semicolon, which is
    // why parsePrimary does not use this method for function expressions: those end wherever the
    // surrounding expression continues.
    void parseFunctionBody(FunctionDecl &fn)
    {
        if (peek().is("async") || peek().is("sync"))
            fail("Asynchronous functions are not supported");
        if (accept("=>")) {
            fn.arrow = parseExpression();
            // Lets the declared return type settle an ambiguous literal, as in `Set<int> f() =>
            // {};`.
            if (fn.hasReturnType)
                applyContext(fn.arrow.get(), fn.returnType, true);
            expect(";");
            return;
        }
        if (!peek().is("{"))
            fail("Expected a function body but found " + describe(peek()));
        fn.body = parseBlock(&fn);
    }

    // Parses the parameter list and counts the positional ones. An opening '[' or '{' changes the
    // mode for the parameters after it and does not produce a parameter itself. For `(int a, [int
    // b = 2])` the result is two parameters, with positionalCount 2 and requiredCount 1.
    void parseParams(FunctionDecl &fn)
    {
        expect("(");
        int mode = 0;   // 0 positional, 1 optional positional, 2 named
        while (!peek().is(")")) {
            if (mode == 0 && accept("[")) {
                mode = 1;
                continue;
            }
            if (mode == 0 && accept("{")) {
                mode = 2;
                fn.hasNamed = true;
                continue;
            }
            // Reached only after a trailing comma, as in `[int b,]`. Without that comma the
            // closing bracket is consumed at the end of the loop body instead.
            if ((mode == 1 && accept("]")) || (mode == 2 && accept("}"))) {
                accept(",");
                continue;
            }
            skipAnnotations();
            Param prm;
            if (accept("required"))
                prm.required = true;
            accept("covariant");
            if (peek().is("final") || peek().is("var") || peek().is("const"))
                next();
            bool hasType = false;
            if (!peek().is("this") && !peek().is("super")) {
                size_t e = skipType(p);
                // A lone name is also a possible type, so the type is taken only if a name, this
                // or super follows it. In `(x, y)` the token after x is a comma, and x stays the
                // name of an untyped parameter.
                if (e != std::string::npos && (t[e].kind == Tok::Ident || t[e].is("this") || t[e].is("super"))) {
                    prm.type = parseType();
                    hasType = true;
                }
            }
            if (accept("this")) {
                expect(".");
                prm.thisField = true;
            } else if (accept("super")) {
                expect(".");
                prm.superParam = true;
            }
            prm.name = expectIdent("a parameter name");
            if (peek().is("(")) {   // function-typed parameter: int f(int x)
                skipGroup();
                // The type read earlier was the callback's return type, so it is replaced: `int
                // f(int x)` declares a parameter f of type Function.
                prm.type = TypeRef::of(TypeRef::Base::Function);
                hasType = true;
                accept("?");
            }
            (void)hasType;
            prm.named = mode == 2;
            // Positional parameters in brackets are always optional, whereas named ones are
            // optional unless marked required.
            prm.optional = mode == 1 || (mode == 2 && !prm.required);
            if (accept("=") || accept(":"))
                prm.defaultValue = parseNoCascadeAssignment();
            fn.params.push_back(std::move(prm));
            if (!accept(",")) {
                if (mode == 1)
                    expect("]");
                else if (mode == 2)
                    expect("}");
                break;
            }
        }
        expect(")");
        // positionalCount includes the optional positional parameters and requiredCount leaves
        // them out. Named parameters appear in neither count, even when required, so a caller has
        // to check those through the flags on each Param.
        for (auto &prm : fn.params) {
            if (!prm.named) {
                ++fn.positionalCount;
                if (!prm.optional)
                    ++fn.requiredCount;
            }
        }
    }

    // ---- statements ----
    std::unique_ptr<BlockStmt> parseBlock(FunctionDecl * = nullptr)
    {
        const Token &at = peek();
        expect("{");
        auto b = node<BlockStmt>(at);
        while (!accept("}")) {
            if (atEof())
                fail("Expected '}' but found the end of the script");
            b->statements.push_back(parseStatement());
        }
        return b;
    }

    // Distinguishes a local function from a call or a variable by what follows the parameter list:
    // `print(x);` ends in a semicolon and is a call, while `int add(int a, int b) => a + b;` has
    // an arrow and is a function. It consumes nothing, so parseStatement can ask again after a
    // positive answer.
    bool looksLikeLocalFunction() const
    {
        size_t i = p;
        if (isIdent(t[i]) && t[i + 1].is("(")) {
            size_t e = matchClose(i + 1);
            return e != std::string::npos && (t[e].is("{") || t[e].is("=>"));
        }
        if (isIdent(t[i]) && t[i + 1].is("<")) {
            size_t a = skipTypeArgs(i + 1);
            if (a != std::string::npos && t[a].is("(")) {
                size_t c = matchClose(a);
                if (c != std::string::npos && (t[c].is("{") || t[c].is("=>")))
                    return true;
            }
        }
        size_t e = skipType(i);
        if (e == std::string::npos || !isIdent(t[e]) || !(t[e + 1].is("(") || t[e + 1].is("<")))
            return false;
        size_t open = e + 1;
        if (t[open].is("<")) {
            open = skipTypeArgs(open);
            if (open == std::string::npos || !t[open].is("("))
                return false;
        }
        size_t c = matchClose(open);
        return c != std::string::npos && (t[c].is("{") || t[c].is("=>"));
    }

    // True for a type followed by a name and then '=', ';', ',' or `in`. The token after the name
    // is needed to rule out expressions. For `int x = 5;` the type ends at x and '=' follows; for
    // `x = 5;` the type ends at '=', which is no name, so the statement is an assignment.
    bool looksLikeTypedDeclaration() const
    {
        size_t e = skipType(p);
        if (e == std::string::npos || !isIdent(t[e]))
            return false;
        const Token &after = t[e + 1];
        return after.is("=") || after.is(";") || after.is(",") || after.is("in");
    }

    // Bounds the parser's recursion and the height of the trees it builds: hostile input must not
    // exhaust the stack, neither here nor when the tree is resolved, run or freed. A chain of
    // operators or selectors builds a tree as tall as the chain in a single loop, so each link
    // adds one to the height of the current level; a level that ends hands its height, plus one,
    // to the level around it, so a chain built on a parenthesised chain counts both. `nesting`
    // (levels still open) plus `height` (what the current level has built) bounds the depth of
    // the finished tree from above.
    static constexpr int kMaxNesting = 400;
    struct Nesting {
        // Opens a level: the height built so far is set aside and the inner level counts from
        // zero. With 399 levels open and a height of 1, the sum becomes 401 and the parse fails;
        // with a height of 0 it is exactly 400 and still passes.
        explicit Nesting(Parser &p) : parser(p), outerHeight(p.height)
        {
            parser.checkDepth();
            if (++parser.nesting + parser.height > kMaxNesting)
                parser.fail("The script is nested too deeply");
            parser.height = 0;
        }
        ~Nesting()
        {
            --parser.nesting;
            // The outer level keeps the taller of what it already had and the finished inner tree
            // plus one. An inner height of 5 turns an outer 3 into 6, but leaves an outer 9 as it
            // is, because siblings do not add to each other's depth.
            parser.height = std::max(outerHeight, parser.height + 1);
            // No throwing here: the next step of the parse, or its end, reports it.
            if (parser.nesting + parser.height > kMaxNesting)
                parser.tooDeep = true;
        }
        Parser &parser;
        int outerHeight;
    };
    // Called for each link that a loop adds to a chain. Such a chain opens no new Nesting level,
    // so without this call its growth would not be counted.
    void deepen()
    {
        checkDepth();
        if (nesting + ++height > kMaxNesting)
            fail("The script is nested too deeply");
    }
    void checkDepth()
    {
        if (tooDeep)
            fail("The script is nested too deeply");
    }

    StmtP parseStatement()
    {
        // Declared first so that it outlives everything the statement builds, and its destructor
        // accounts for the finished tree on any return path.
        Nesting guard(*this);
        const Token &at = peek();
        if (peek().is("{"))
            return parseBlock();
        if (accept(";"))
            return node<EmptyStmt>(at);
        // An identifier directly followed by a colon can only be a label here. `default:` does not
        // match, because default is a reserved word.
        if (isIdent(peek()) && peek(1).is(":") ) {
            auto l = node<LabeledStmt>(at);
            l->label = next().text;
            next();
            l->body = parseStatement();
            // Loops and switches get a copy of the label, so that they can recognise a `break` or
            // `continue` that names them without knowing the enclosing LabeledStmt.
            if (auto *f = dynamic_cast<ForStmt *>(l->body.get())) f->label = l->label;
            if (auto *f = dynamic_cast<ForInStmt *>(l->body.get())) f->label = l->label;
            if (auto *f = dynamic_cast<WhileStmt *>(l->body.get())) f->label = l->label;
            if (auto *f = dynamic_cast<SwitchStmt *>(l->body.get())) f->label = l->label;
            return l;
        }
        if (peek().is("if")) {
            next();
            auto s = node<IfStmt>(at);
            expect("(");
            s->condition = parseExpression();
            expect(")");
            s->then = parseStatement();
            if (accept("else"))
                s->otherwise = parseStatement();
            return s;
        }
        if (peek().is("for"))
            return parseFor();
        if (peek().is("while")) {
            next();
            auto s = node<WhileStmt>(at);
            expect("(");
            s->condition = parseExpression();
            expect(")");
            // The counter is compared before and after the body: if it has grown, some function
            // was created inside. A function can capture variables and outlive an iteration, and
            // the flag records that the body contains one.
            int before = closures;
            s->body = parseStatement();
            s->freshScope = closures != before;
            return s;
        }
        if (peek().is("do")) {
            next();
            auto s = node<WhileStmt>(at);
            s->isDo = true;
            s->body = parseStatement();
            expect("while");
            expect("(");
            s->condition = parseExpression();
            expect(")");
            expect(";");
            return s;
        }
        // The helper is constantly false, so a statement beginning with switch is always parsed as
        // a switch statement. Switch expressions are reached through parsePrimary, where a value
        // is expected.
        if (peek().is("switch") && !isSwitchExpressionStatement())
            return parseSwitch();
        if (peek().is("break") || peek().is("continue")) {
            auto s = node<JumpStmt>(at);
            s->isBreak = next().text == "break";
            if (isIdent(peek()))
                s->label = next().text;
            expect(";");
            return s;
        }
        if (peek().is("return")) {
            next();
            auto s = node<ReturnStmt>(at);
            if (!peek().is(";"))
                s->value = parseExpression();
            expect(";");
            return s;
        }
        if (peek().is("try"))
            return parseTry();
        if (peek().is("rethrow")) {
            next();
            expect(";");
            auto s = node<ExprStmt>(at);
            auto th = node<ThrowExpr>(at);   // value null => rethrow
            s->expr = std::move(th);
            return s;
        }
        if (peek().is("assert")) {
            next();
            auto s = node<AssertStmt>(at);
            expect("(");
            s->condition = parseExpression();
            if (accept(",") && !peek().is(")"))
                s->message = parseExpression();
            accept(",");
            expect(")");
            expect(";");
            return s;
        }
        if (peek().is("var") || peek().is("final") || peek().is("const") || peek().is("late")) {
            auto s = parseVarDecl();
            expect(";");
            return s;
        }
        if (peek().is("void") || looksLikeLocalFunction()) {
            if (looksLikeLocalFunction()) {
                ++closures;
                auto s = node<LocalFunctionStmt>(at);
                s->decl = std::make_unique<FunctionDecl>();
                s->decl->line = at.line;
                // A name directly before '(' means that no return type was written. Otherwise the
                // type comes first, and hasReturnType is set so that parseFunctionBody can use it
                // as context for an arrow body.
                if (!(isIdent(peek()) && peek(1).is("("))) {
                    s->decl->returnType = parseType();
                    s->decl->hasReturnType = true;
                }
                s->decl->name = expectIdent("a function name");
                skipTypeParameters();
                parseParams(*s->decl);
                parseFunctionBody(*s->decl);
                return s;
            }
        }
        if (looksLikeTypedDeclaration()) {
            auto s = parseVarDecl();
            expect(";");
            return s;
        }
        auto s = node<ExprStmt>(at);
        s->expr = parseExpression();
        expect(";");
        return s;
    }

    bool isSwitchExpressionStatement() const { return false; }

    // Parses the modifiers, the optional type and the variables, but leaves the terminating
    // semicolon to the caller, because for loops and collection elements use this method for their
    // init part too.
    std::unique_ptr<VarDeclStmt> parseVarDecl()
    {
        const Token &at = peek();
        auto s = node<VarDeclStmt>(at);
        accept("late");
        bool hasType = false;
        if (accept("final") || accept("const"))
            s->isFinal = true;
        else
            accept("var");
        // A name followed at once by '=', ';', ',' or `in` has no type before it: in `final x = 1`
        // the name comes directly, while in `final int x = 1` int is followed by x, so int is
        // parsed as a type.
        if (!(isIdent(peek()) && (peek(1).is("=") || peek(1).is(";") || peek(1).is(",") || peek(1).is("in")))) {
            s->type = parseType();
            hasType = true;
        }
        while (true) {
            VarDeclStmt::Var v;
            v.line = peek().line;
            v.name = expectIdent("a variable name");
            if (accept("="))
                v.init = parseExpression();
            applyContext(v.init.get(), s->type, hasType);
            s->vars.push_back(std::move(v));
            if (!accept(","))
                break;
        }
        return s;
    }

    // Tries the for-in form first and returns to the saved position if it does not fit. Rewinding
    // is possible because the attempt moves the cursor only by next() and skipType, which build no
    // nodes and do not split angle tokens.
    StmtP parseFor()
    {
        const Token &at = next();
        if (peek().is("await"))
            fail("Asynchronous loops are not supported");
        expect("(");
        // for-in?
        size_t save = p;
        {
            bool declared = false;
            if (peek().is("var") || peek().is("final")) {
                next();
                declared = true;
                // In `for (final int x in xs)` the type is stepped over and not stored. In `for
                // (var i = 0; ...)` the same step moves the cursor onto '=', which fails the test
                // below and leads to the rewind.
                if (!(isIdent(peek()) && peek(1).is("in"))) {
                    size_t e = skipType(p);
                    if (e != std::string::npos)
                        p = e;
                }
            } else {
                size_t e = skipType(p);
                // For `for (x in xs)` the presumed type x ends at `in`, which is reserved and not
                // a name, so declared stays false and the loop assigns to an existing variable.
                if (e != std::string::npos && isIdent(t[e]) && t[e + 1].is("in")) {
                    p = e;
                    declared = true;
                }
            }
            if (isIdent(peek()) && peek(1).is("in")) {
                auto s = node<ForInStmt>(at);
                s->varName = next().text;
                s->declared = declared;
                // A loop over an existing variable needs an expression to assign to. The name has
                // just been consumed, so its token is the one before the cursor.
                if (!declared) {
                    auto id = node<IdentExpr>(t[p - 1]);
                    id->name = s->varName;
                    s->target = std::move(id);
                }
                next();   // in
                s->iterable = parseExpression();
                expect(")");
                // Taken after the iterable has been parsed, because a function inside the iterable
                // is not part of the body. The plain for loop below counts from before its init
                // part, since functions there and in the condition or update can also capture the
                // loop variable.
                int before = closures;
                s->body = parseStatement();
                s->freshScope = closures != before;
                return s;
            }
        }
        p = save;
        auto s = node<ForStmt>(at);
        int closuresBefore = closures;
        if (!accept(";")) {
            if (peek().is("var") || peek().is("final") || looksLikeTypedDeclaration()) {
                s->init = parseVarDecl();
            } else {
                auto e = node<ExprStmt>(peek());
                e->expr = parseExpression();
                s->init = std::move(e);
            }
            expect(";");
        }
        if (!peek().is(";"))
            s->condition = parseExpression();
        expect(";");
        // The update part may be empty, as in `for (;;)`, and may hold several expressions
        // separated by commas.
        while (!peek().is(")")) {
            s->update.push_back(parseExpression());
            if (!accept(","))
                break;
        }
        expect(")");
        s->body = parseStatement();
        s->freshScope = closures != closuresBefore;
        return s;
    }

    // Each `case` becomes an entry of its own: `case 1: case 2: f();` yields two entries, the
    // first with an empty body, so sharing a body shows up only as that emptiness.
    StmtP parseSwitch()
    {
        const Token &at = next();
        auto s = node<SwitchStmt>(at);
        expect("(");
        s->subject = parseExpression();
        expect(")");
        expect("{");
        while (!accept("}")) {
            SwitchCase c;
            if (isIdent(peek()) && peek(1).is(":")) {
                c.label = next().text;
                next();
            }
            if (accept("default")) {
                c.isDefault = true;
                expect(":");
            } else if (accept("case")) {
                c.values.push_back(parsePatternValue());
                expect(":");
            } else {
                fail("Expected 'case' or 'default' but found " + describe(peek()));
            }
            // A case body has no braces, so it runs until the next case, default or closing brace.
            // The end test inside keeps an unclosed switch from being reported as a bad statement.
            while (!peek().is("case") && !peek().is("default") && !peek().is("}")) {
                if (atEof())
                    fail("Expected '}' but found the end of the script");
                c.body.push_back(parseStatement());
            }
            s->cases.push_back(std::move(c));
        }
        return s;
    }

    // Returns a null pointer for the wildcard `_`, so users of a case's value or pattern must
    // handle null. Other patterns are plain expressions without assignment or cascade, which
    // leaves the ':' or '=>' after them to the caller.
    ExprP parsePatternValue()
    {
        if (peek().is("_") ) {
            next();
            return nullptr;
        }
        return parseConditional();
    }

    StmtP parseTry()
    {
        const Token &at = next();
        auto s = node<TryStmt>(at);
        s->body = parseBlock();
        // `on T` and `catch (e)` may appear together or alone, so `on T { }` gives a clause with a
        // type and no exception name, and `catch (e) { }` one with no type.
        while (peek().is("on") || peek().is("catch")) {
            CatchClause c;
            if (accept("on")) {
                c.type = parseType();
                c.hasType = true;
            }
            if (accept("catch")) {
                expect("(");
                c.exceptionName = expectIdent("an exception name");
                if (accept(","))
                    c.stackName = expectIdent("a stack trace name");
                expect(")");
            }
            c.body = parseBlock();
            s->catches.push_back(std::move(c));
        }
        if (accept("finally"))
            s->finally = parseBlock();
        if (s->catches.empty() && !s->finally)
            fail("A try block must be followed by an 'on', 'catch', or 'finally' clause");
        return s;
    }

    // ---- expressions ----
    ExprP parseExpression()
    {
        const Token &at = peek();
        if (peek().is("throw")) {
            next();
            auto th = node<ThrowExpr>(at);
            th->value = parseExpression();
            return th;
        }
        ExprP e = parseNoCascadeAssignment();
        if (peek().is("..") || peek().is("?..")) {
            auto c = node<CascadeExpr>(at);
            c->nullAware = peek().is("?..");
            c->target = std::move(e);
            while (peek().is("..") || peek().is("?..")) {
                next();
                // A section's first node is built without a target, and that null target stands
                // for the object of the cascade. Selectors after it are attached as usual, so in
                // `a..b.c()` the call c has the property b as its target, and b has none.
                ExprP section;
                const Token &st = peek();
                if (peek().is("[")) {
                    next();
                    auto ix = node<IndexExpr>(st);
                    ix->index = parseExpression();
                    expect("]");
                    section = std::move(ix);
                } else {
                    std::string name = expectIdent("a member name");
                    if (peek().is("(")) {
                        auto mc = node<MethodCallExpr>(st);
                        mc->name = name;
                        parseArgs(mc->args);
                        section = std::move(mc);
                    } else {
                        auto pe = node<PropertyExpr>(st);
                        pe->name = name;
                        section = std::move(pe);
                    }
                }
                section = parseSelectors(std::move(section));
                if (isAssignOp(peek())) {
                    auto as = node<AssignExpr>(peek());
                    as->op = next().text;
                    as->target = std::move(section);
                    // The value stops before the next `..`, so in `a..x = 1..y = 2` both sections
                    // belong to a; parseExpression would attach the second one to the literal 1.
                    as->value = parseNoCascadeAssignment();
                    section = std::move(as);
                }
                c->sections.push_back(std::move(section));
            }
            return c;
        }
        return e;
    }

    // Names, properties and index expressions can be written to. Results of calls, literals and
    // increments cannot, which is how `x++ = 1` is refused.
    static bool assignable(Expr *e)
    {
        return dynamic_cast<IdentExpr *>(e) || dynamic_cast<PropertyExpr *>(e) || dynamic_cast<IndexExpr *>(e);
    }

    // Recursing for the right-hand side makes assignment associate to the right: `a = b = c`
    // becomes a = (b = c). Each such step opens a Nesting level, so long assignment chains are
    // bounded as well.
    ExprP parseNoCascadeAssignment()
    {
        Nesting guard(*this);
        const Token &at = peek();
        if (peek().is("throw")) {
            next();
            auto th = node<ThrowExpr>(at);
            th->value = parseNoCascadeAssignment();
            return th;
        }
        ExprP lhs = parseConditional();
        if (isAssignOp(peek())) {
            if (!assignable(lhs.get()))
                fail("Illegal assignment target");
            auto as = node<AssignExpr>(peek());
            as->op = next().text;
            as->target = std::move(lhs);
            as->value = parseNoCascadeAssignment();
            return as;
        }
        return lhs;
    }

    // Both branches accept assignments, and recursion through the last one makes `a ? b : c ? d :
    // e` group as a ? b : (c ? d : e). A question mark that belongs to `a?[0]` has already been
    // consumed by parseSelectors.
    ExprP parseConditional()
    {
        const Token &at = peek();
        ExprP c = parseIfNull();
        if (peek().is("?")) {
            next();
            auto ce = node<ConditionalExpr>(at);
            ce->condition = std::move(c);
            ce->then = parseNoCascadeAssignment();
            expect(":");
            ce->otherwise = parseNoCascadeAssignment();
            return ce;
        }
        return c;
    }

    ExprP parseIfNull()
    {
        ExprP l = parseLogical(false);
        while (peek().is("??")) {
            deepen();
            auto n = node<IfNullExpr>(next());
            n->left = std::move(l);
            n->right = parseLogical(false);
            l = std::move(n);
        }
        return l;
    }

    // One method serves two precedence levels. With false it handles `||` and takes its operands
    // from the call with true, which handles `&&`; so `a || b && c` groups as a || (b && c).
    ExprP parseLogical(bool andLevel)
    {
        ExprP l = andLevel ? parseEquality() : parseLogical(true);
        const char *op = andLevel ? "&&" : "||";
        while (peek().is(op)) {
            deepen();
            auto n = node<LogicalExpr>(next());
            n->isAnd = andLevel;
            n->left = std::move(l);
            n->right = andLevel ? parseEquality() : parseLogical(true);
            l = std::move(n);
        }
        return l;
    }

    ExprP binary(BinOp op, const Token &at, ExprP l, ExprP r)
    {
        // Runs after the right operand is parsed, so its height is already included. For `1 + 2 +
        // 3` each operand's parseUnary level hands out a height of 2, the first plus raises that
        // to 3 and the second to 4.
        deepen();
        auto n = node<BinaryExpr>(at);
        n->op = op;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }

    ExprP parseEquality()
    {
        ExprP l = parseRelational();
        while (peek().is("==") || peek().is("!=")) {
            const Token &at = next();
            l = binary(at.text == "==" ? BinOp::Eq : BinOp::Ne, at, std::move(l), parseRelational());
        }
        return l;
    }

    ExprP parseRelational()
    {
        ExprP l = parseBitOr();
        while (true) {
            const Token &at = peek();
            if (at.is("<") || at.is(">") || at.is("<=") || at.is(">=")) {
                // Two touching '>' tokens form a shift, which binds tighter and belongs to
                // parseShift. Stopping here, for example after the type in `x as int >> 2`, avoids
                // reading them as two comparisons.
                if (at.is(">") && peek(1).is(">") && peek(1).offset == at.end)
                    break;
                next();
                BinOp op = at.text == "<" ? BinOp::Lt : at.text == ">" ? BinOp::Gt : at.text == "<=" ? BinOp::Le : BinOp::Ge;
                l = binary(op, at, std::move(l), parseBitOr());
            } else if (at.is("is")) {
                // The type tests build their nodes without binary(), so they have to count their
                // own link in the chain.
                deepen();
                next();
                auto n = node<IsExpr>(at);
                n->negated = accept("!");
                n->operand = std::move(l);
                n->type = parseType();
                l = std::move(n);
            } else if (at.is("as")) {
                deepen();
                next();
                auto n = node<AsExpr>(at);
                n->operand = std::move(l);
                n->type = parseType();
                l = std::move(n);
            } else {
                break;
            }
        }
        return l;
    }

    ExprP parseBitOr()
    {
        ExprP l = parseBitXor();
        while (peek().is("|")) {
            const Token &at = next();
            l = binary(BinOp::BitOr, at, std::move(l), parseBitXor());
        }
        return l;
    }
    ExprP parseBitXor()
    {
        ExprP l = parseBitAnd();
        while (peek().is("^")) {
            const Token &at = next();
            l = binary(BinOp::BitXor, at, std::move(l), parseBitAnd());
        }
        return l;
    }
    ExprP parseBitAnd()
    {
        ExprP l = parseShift();
        while (peek().is("&")) {
            const Token &at = next();
            l = binary(BinOp::BitAnd, at, std::move(l), parseShift());
        }
        return l;
    }
    ExprP parseShift()
    {
        ExprP l = parseAdditive();
        while (true) {
            const Token &at = peek();
            if (at.is("<<")) {
                next();
                l = binary(BinOp::Shl, at, std::move(l), parseAdditive());
            } else if (at.is(">") && peek(1).is(">") && peek(1).offset == at.end) {
                // Worked out before any token is consumed, because peek() counts from the cursor.
                // A third touching '>' makes the unsigned shift.
                bool triple = peek(2).is(">") && peek(2).offset == peek(1).end;
                next();
                next();
                if (triple)
                    next();
                l = binary(triple ? BinOp::UShr : BinOp::Shr, at, std::move(l), parseAdditive());
            } else {
                break;
            }
        }
        return l;
    }
    ExprP parseAdditive()
    {
        ExprP l = parseMultiplicative();
        while (peek().is("+") || peek().is("-")) {
            const Token &at = next();
            l = binary(at.text == "+" ? BinOp::Add : BinOp::Sub, at, std::move(l), parseMultiplicative());
        }
        return l;
    }
    ExprP parseMultiplicative()
    {
        ExprP l = parseUnary();
        while (peek().is("*") || peek().is("/") || peek().is("%") || peek().is("~/")) {
            const Token &at = next();
            BinOp op = at.text == "*" ? BinOp::Mul : at.text == "/" ? BinOp::Div : at.text == "%" ? BinOp::Mod : BinOp::IntDiv;
            l = binary(op, at, std::move(l), parseUnary());
        }
        return l;
    }

    // Handles prefix operators by recursion, so `-!x` applies the '!' first. The Nesting guard
    // here bounds runs of prefix operators and also parenthesised operands, whose parsing comes
    // back through this method.
    ExprP parseUnary()
    {
        Nesting guard(*this);
        const Token &at = peek();
        if (at.is("-")) {
            next();
            // Minus and an integer are folded into one literal, since the smallest 64-bit value
            // has a magnitude that is too large for a positive literal. A following dot prevents
            // this: `-5.abs()` negates the result of 5.abs().
            if (peek().kind == Tok::Int && !peek(1).is(".")) {
                const Token &num = peek();
                // The limit is one above INT64_MAX, so 9223372036854775808 is accepted after a
                // minus sign, while parsePrimary rejects it without one.
                if (num.intOverflow || uint64_t(num.intValue) > uint64_t(INT64_MAX) + 1)
                    fail("The integer literal -" + num.text + " can't be represented in 64 bits.");
                next();
                auto lit = node<LiteralExpr>(at);
                // The subtraction is done in unsigned arithmetic because negating the smallest
                // value as a signed integer would overflow. For 5 it wraps to 2^64 - 5, which
                // converts to -5.
                lit->value = Value::integer(int64_t(0ULL - uint64_t(num.intValue)));
                return parseSelectors(std::move(lit));
            }
            auto u = node<UnaryExpr>(at);
            u->op = "-";
            u->operand = parseUnary();
            return u;
        }
        if (at.is("!") || at.is("~")) {
            next();
            auto u = node<UnaryExpr>(at);
            u->op = at.text;
            u->operand = parseUnary();
            return u;
        }
        if (at.is("++") || at.is("--")) {
            next();
            auto n = node<IncDecExpr>(at);
            n->increment = at.text == "++";
            n->prefix = true;
            n->target = parseUnary();
            // The operand is checked after parsing, so `++a.b` works on the property b, and `++5`
            // is refused.
            if (!assignable(n->target.get()))
                fail("Illegal assignment target");
            return n;
        }
        // await is not in the reserved set, so without this test it would be read as a variable
        // name.
        if (at.is("await"))
            fail("Asynchronous code is not supported");
        return parsePostfix();
    }

    ExprP parsePostfix()
    {
        ExprP e = parseSelectors(parsePrimary());
        while (peek().is("++") || peek().is("--")) {
            deepen();
            const Token &at = next();
            // The result of one postfix operator is an IncDecExpr, which is not assignable, so a
            // second operator in a row fails here.
            if (!assignable(e.get()))
                fail("Illegal assignment target");
            auto n = node<IncDecExpr>(at);
            n->increment = at.text == "++";
            n->prefix = false;
            n->target = std::move(e);
            e = std::move(n);
        }
        return e;
    }

    // Decides whether '<' opens type arguments or is a comparison: it commits only if a whole
    // argument list is followed directly by '('. When it returns false, the cursor and `out` are
    // unchanged, so the caller can go on as if it had not been called.
    bool tryTypeArgsBeforeCall(std::vector<TypeRef> &out)
    {
        if (!peek().is("<"))
            return false;
        size_t e = skipTypeArgs(p);
        if (e == std::string::npos || !t[e].is("("))
            return false;
        next();
        do {
            out.push_back(parseType());
        } while (accept(","));
        expectCloseAngle();
        return true;
    }

    // Attaches member accesses, indexing, calls and null assertions to e, one per pass, each new
    // node taking the previous one as its target. `a.b[0]()` thus becomes a call of an index of a
    // property of a, with the call on top.
    ExprP parseSelectors(ExprP e)
    {
        while (true) {
            // Also counted on the last pass, which finds no selector and returns, so a plain `x`
            // already has a height of 1. That errs on the high side of the tree's real depth.
            deepen();
            const Token &at = peek();
            if (at.is(".") || at.is("?.")) {
                next();
                bool nullAware = at.text == "?.";
                const Token &nameTok = peek();
                // Only the token kind is tested, not the reserved words, as a name after a dot
                // cannot be confused with a keyword.
                if (nameTok.kind != Tok::Ident)
                    fail("Expected a member name but found " + describe(nameTok));
                std::string name = next().text;
                std::vector<TypeRef> typeArgs;
                // The result can be ignored: arguments are taken only if '(' follows, so a filled
                // list always ends up in the method call branch below.
                tryTypeArgsBeforeCall(typeArgs);
                if (peek().is("(")) {
                    auto mc = node<MethodCallExpr>(nameTok);
                    mc->target = std::move(e);
                    mc->name = name;
                    mc->nullAware = nullAware;
                    mc->typeArgs = std::move(typeArgs);
                    parseArgs(mc->args);
                    e = std::move(mc);
                } else {
                    auto pe = node<PropertyExpr>(nameTok);
                    pe->target = std::move(e);
                    pe->name = name;
                    pe->nullAware = nullAware;
                    e = std::move(pe);
                }
            } else if (at.is("?") && peek(1).is("[") && peek(1).offset == at.end && p > 0 && t[p - 1].end == at.offset) {
                next();
                next();
                auto ix = node<IndexExpr>(at);
                ix->nullAware = true;
                ix->target = std::move(e);
                ix->index = parseExpression();
                expect("]");
                e = std::move(ix);
            } else if (at.is("[")) {
                next();
                auto ix = node<IndexExpr>(at);
                ix->target = std::move(e);
                ix->index = parseExpression();
                expect("]");
                e = std::move(ix);
            } else if (at.is("(")) {
                auto c = node<CallExpr>(at);
                c->callee = std::move(e);
                parseArgs(c->args);
                e = std::move(c);
            } else if (at.is("!") && !at.newlineBefore) {
                next();
                auto n = node<NotNullExpr>(at);
                n->operand = std::move(e);
                e = std::move(n);
            } else if (at.is("<") && dynamic_cast<IdentExpr *>(e.get())) {
                std::vector<TypeRef> typeArgs;
                // Not a generic call, so '<' stays unconsumed for parseRelational, as in `i < n`.
                if (!tryTypeArgsBeforeCall(typeArgs))
                    return e;
                auto c = node<CallExpr>(at);
                c->callee = std::move(e);
                c->typeArgs = std::move(typeArgs);
                parseArgs(c->args);
                e = std::move(c);
            } else {
                return e;
            }
        }
    }

    void parseArgs(ArgList &args)
    {
        expect("(");
        while (!peek().is(")")) {
            // A name directly followed by a colon is a named argument. A conditional such as `f(a
            // ? b : c)` is not affected, because its first name is followed by a question mark.
            if (isIdent(peek()) && peek(1).is(":")) {
                std::string name = next().text;
                next();
                args.named.emplace_back(name, parseExpression());
            } else {
                if (!args.named.empty() && false)
                    fail("Positional arguments must come before named ones");
                args.positional.push_back(parseExpression());
            }
            if (!accept(","))
                break;
        }
        expect(")");
    }

    ExprP literal(const Token &at, Value v)
    {
        auto l = node<LiteralExpr>(at);
        l->value = std::move(v);
        return l;
    }

    // Joins adjacent string tokens and splits them around interpolations, keeping one more text
    // than expressions. For `'a${x}b' 'c'` the texts are "a" and "bc" and the expression is x: the
    // second token's text is appended to the last piece.
    ExprP parseStringLiteral()
    {
        const Token &first = peek();
        std::vector<std::string> texts{""};
        std::vector<ExprP> exprs;
        while (peek().kind == Tok::String) {
            const Token &s = next();
            for (const StringPart &part : s.parts) {
                if (!part.isExpr) {
                    texts.back() += part.text;
                } else {
                    // An interpolated expression comes as its own token list, which must end in
                    // Eof like the main one. It is parsed by a separate Parser, and tokens left
                    // over afterwards are an error.
                    Parser sub(part.tokens);
                    if (sub.atEof())
                        throw ParseError("An expression is expected inside '${}'", s.line, s.column);
                    exprs.push_back(sub.parseExpression());
                    if (!sub.atEof())
                        throw ParseError("Expected '}' in string interpolation but found " + sub.describe(sub.peek()),
                                         sub.peek().line, sub.peek().column);
                    texts.emplace_back();
                }
            }
        }
        // Without interpolation there is exactly one text, so a plain literal is enough.
        if (exprs.empty())
            return literal(first, makeString(texts[0]));
        auto n = node<InterpolationExpr>(first);
        n->texts = std::move(texts);
        n->exprs = std::move(exprs);
        return n;
    }

    // Both `(a, b) => a` and `(a + b)` begin with a bracket; the token after the matching close
    // tells them apart. parsePrimary must ask this before it treats the bracket as grouping.
    bool looksLikeFunctionExpression() const
    {
        if (!peek().is("("))
            return false;
        size_t e = matchClose(p);
        return e != std::string::npos && (t[e].is("=>") || t[e].is("{"));
    }

    ExprP parsePrimary()
    {
        const Token &at = peek();
        switch (at.kind) {
        case Tok::Int:
            if (at.intOverflow || uint64_t(at.intValue) > uint64_t(INT64_MAX))
                fail("The integer literal " + at.text + " can't be represented in 64 bits.");
            next();
            return literal(at, Value::integer(at.intValue));
        case Tok::Double:
            next();
            return literal(at, Value::number(at.doubleValue));
        case Tok::String:
            return parseStringLiteral();
        case Tok::Eof:
            fail("Expected an expression but found the end of the script");
        default:
            break;
        }
        if (at.is("true") || at.is("false")) {
            next();
            return literal(at, Value::boolean(at.text == "true"));
        }
        if (at.is("null")) {
            next();
            return literal(at, Value::null());
        }
        if (at.is("this")) {
            next();
            return node<ThisExpr>(at);
        }
        if (at.is("super")) {
            next();
            return node<SuperExpr>(at);
        }
        // The keyword is consumed and not recorded, so `const [1]` gives the same tree as `[1]`.
        if (at.is("new") || at.is("const")) {
            next();
            if (peek().is("[") || peek().is("{") || peek().is("<"))
                return parsePrimary();
            return parsePrimary();
        }
        if (at.is("switch"))
            return parseSwitchExpression();
        if (looksLikeFunctionExpression()) {
            ++closures;
            auto fe = node<FunctionExpr>(at);
            fe->decl = std::make_unique<FunctionDecl>();
            fe->decl->name = "";
            fe->decl->line = at.line;
            parseParams(*fe->decl);
            if (peek().is("=>")) {
                // Unlike in a declared function, no semicolon is expected, because the expression
                // may be an argument or part of a larger expression.
                next();
                fe->decl->arrow = parseExpression();
            } else {
                fe->decl->body = parseBlock();
            }
            return fe;
        }
        if (at.is("(")) {
            next();
            ExprP e = parseExpression();
            if (peek().is(","))
                fail("Records are not supported");
            expect(")");
            // Parentheses leave no node behind: grouping is expressed by the shape of the tree
            // alone.
            return e;
        }
        if (at.is("<")) {
            next();
            std::vector<TypeRef> args;
            do {
                args.push_back(parseType());
            } while (accept(","));
            expectCloseAngle();
            if (!peek().is("[") && !peek().is("{"))
                fail("Expected a collection literal after type arguments");
            auto c = parseCollection();
            c->typeArgs = std::move(args);
            // Literals such as `<int>{}` have no element that shows their kind, so the number of
            // type arguments decides: one means a set, otherwise a map, as with `<String, int>{}`.
            if (c->kind == CollectionExpr::Unknown)
                c->kind = c->typeArgs.size() == 1 ? CollectionExpr::Set : CollectionExpr::Map;
            return c;
        }
        if (at.is("[") || at.is("{")) {
            auto c = parseCollection();
            return c;
        }
        if (at.kind == Tok::Ident && (!reservedWords().count(at.text) || at.is("void"))) {
            next();
            auto id = node<IdentExpr>(at);
            id->name = at.text;
            // Generic type before a constructor or static call: List<int>.filled, Map<String, dynamic>.from
            if (peek().is("<") && std::isupper((unsigned char)at.text[0])) {
                size_t e = skipTypeArgs(p);
                // The arguments are taken only if a dot or '(' follows the closing angle, so a
                // comparison that starts with a capitalised name, such as `A < b`, is left alone.
                // Names in lower case are dealt with in parseSelectors.
                if (e != std::string::npos && (t[e].is(".") || t[e].is("("))) {
                    next();
                    do {
                        id->type.args.push_back(parseType());
                    } while (accept(","));
                    expectCloseAngle();
                }
            }
            return id;
        }
        fail("Expected an expression but found " + describe(at));
    }

    ExprP parseSwitchExpression()
    {
        const Token &at = next();
        auto s = node<SwitchExpr>(at);
        expect("(");
        s->subject = parseExpression();
        expect(")");
        expect("{");
        while (!accept("}")) {
            SwitchExprCase c;
            c.pattern = parsePatternValue();
            if (accept("when"))
                c.guard = parseExpression();
            expect("=>");
            c.value = parseExpression();
            s->cases.push_back(std::move(c));
            // After a comma the loop tests for the closing brace, which allows a trailing comma.
            // Without a comma the brace is required at once.
            if (!accept(",")) {
                expect("}");
                break;
            }
        }
        return s;
    }

    // Parses a list, set or map literal and works out which of them it is. Square brackets settle
    // it at once, while braces start as Unknown and are judged by their elements.
    std::unique_ptr<CollectionExpr> parseCollection()
    {
        const Token &at = peek();
        auto c = node<CollectionExpr>(at);
        bool isList = at.is("[");
        next();
        const char *close = isList ? "]" : "}";
        c->kind = isList ? CollectionExpr::List : CollectionExpr::Unknown;
        while (!peek().is(close)) {
            c->elements.push_back(parseElement(isList));
            if (!accept(","))
                break;
        }
        expect(close);
        if (!isList) {
            // The first element that reveals the kind decides. If and for elements are followed
            // down to what they produce, so `{if (a) 'x': 1}` is a map; spreads reveal nothing, so
            // `{...a, 1}` is settled by the 1 as a set. `{}` and `{...a}` stay Unknown, to be
            // settled by type arguments or by context.
            for (auto &el : c->elements) {
                Element *leaf = el.get();
                while (leaf && (leaf->kind == Element::If || leaf->kind == Element::For))
                    leaf = leaf->then.empty() ? nullptr : leaf->then[0].get();
                if (!leaf || leaf->kind == Element::Spread)
                    continue;
                c->kind = leaf->kind == Element::Pair ? CollectionExpr::Map : CollectionExpr::Set;
                break;
            }
        }
        return c;
    }

    // Produces one element, which may itself wrap others: if and for recurse for what they yield.
    // isList is handed down because a colon after an expression makes a key and value pair only
    // inside braces.
    ElementP parseElement(bool isList)
    {
        auto el = std::make_unique<Element>();
        if (peek().is("...") || peek().is("...?")) {
            el->kind = Element::Spread;
            el->nullAwareSpread = next().text == "...?";
            el->value = parseNoCascadeAssignment();
            return el;
        }
        if (peek().is("if")) {
            next();
            el->kind = Element::If;
            expect("(");
            el->condition = parseExpression();
            expect(")");
            el->then.push_back(parseElement(isList));
            if (accept("else"))
                el->otherwise.push_back(parseElement(isList));
            return el;
        }
        if (peek().is("for")) {
            next();
            el->kind = Element::For;
            expect("(");
            // The same attempt and rewind as in parseFor, but the parts go into the Element's
            // fields and no body statement is parsed.
            size_t save = p;
            bool declared = false;
            if (peek().is("var") || peek().is("final")) {
                next();
                declared = true;
                if (!(isIdent(peek()) && peek(1).is("in"))) {
                    size_t e = skipType(p);
                    if (e != std::string::npos)
                        p = e;
                }
            } else {
                size_t e = skipType(p);
                if (e != std::string::npos && isIdent(t[e]) && t[e + 1].is("in")) {
                    p = e;
                    declared = true;
                }
            }
            if (isIdent(peek()) && peek(1).is("in")) {
                el->forIn = true;
                el->forVarName = next().text;
                el->forVarDeclared = declared;
                if (!declared) {
                    auto id = node<IdentExpr>(t[p - 1]);
                    id->name = el->forVarName;
                    el->forTarget = std::move(id);
                }
                next();
                el->forIterable = parseExpression();
            } else {
                // Back to just after the opening bracket, since the for-in attempt may have
                // stepped over `var` and a type that parseVarDecl needs to read.
                p = save;
                if (!accept(";")) {
                    if (peek().is("var") || peek().is("final") || looksLikeTypedDeclaration()) {
                        el->forInit = parseVarDecl();
                    } else {
                        auto e = node<ExprStmt>(peek());
                        e->expr = parseExpression();
                        el->forInit = std::move(e);
                    }
                    expect(";");
                }
                if (!peek().is(";"))
                    el->forCond = parseExpression();
                expect(";");
                while (!peek().is(")")) {
                    el->forUpdate.push_back(parseExpression());
                    if (!accept(","))
                        break;
                }
            }
            expect(")");
            el->then.push_back(parseElement(isList));
            return el;
        }
        ExprP first = parseExpression();
        // A conditional has already used up its own colon inside parseExpression, so `{a ? b : c}`
        // is a set with a single element and not a pair.
        if (!isList && accept(":")) {
            el->kind = Element::Pair;
            el->key = std::move(first);
            el->value = parseExpression();
            return el;
        }
        el->kind = Element::Single;
        el->value = std::move(first);
        return el;
    }

    std::vector<Token> t;
    // Index of the current token; it stays below t.size(), as next() does not step past the last
    // one. Assigning a saved value rewinds the parse.
    size_t p = 0;
    // It only grows, so loops find out whether they contain a function by comparing two readings.
    int closures = 0;   // function expressions and local functions parsed so far
    int nesting = 0;
    int height = 0;        // height of the tree built so far in the current level
    bool tooDeep = false;  // a finished level made the tree taller than the bound
};

}  // namespace

// The parser lives only for this call, while the returned unit owns its tree. The whole text must
// parse, because a ParseError leaves no partial result.
CompilationUnit parseUnit(std::string_view source)
{
    Parser parser(tokenize(source));
    return parser.unit();
}

}  // namespace dart
