#include "formmodel/script/parser.h"

#include <cstdint>
#include <string>
#include <utility>

#include "formmodel/script/lexer.h"
#include "formmodel/script/script_error.h"

namespace qo::formmodel::script {

TypeKind TypeKindOf(std::string_view upper) {
    static const std::unordered_map<std::string_view, TypeKind> kKnown{
        {"INTEGER", TypeKind::Integer},    {"LONGINT", TypeKind::Integer},
        {"SMALLINT", TypeKind::Smallint},  {"WORD", TypeKind::Word},
        {"BYTE", TypeKind::Byte},          {"DWORD", TypeKind::DWord},
        {"BOOLEAN", TypeKind::Boolean},    {"LONGBOOL", TypeKind::Boolean},
        {"WORDBOOL", TypeKind::Boolean},   {"DOUBLE", TypeKind::Double},
        {"STRING", TypeKind::String},      {"ANSISTRING", TypeKind::String},
        {"SHORTSTRING", TypeKind::String}, {"CHAR", TypeKind::String},
        {"PCHAR", TypeKind::String},       {"TDATETIME", TypeKind::DateTime},
        {"TOBJECT", TypeKind::Object},
    };
    auto it = kKnown.find(upper);
    return it == kKnown.end() ? TypeKind::Variant : it->second;
}

namespace {

struct Name {
    std::string upper;
    int slot = -1;
    bool global = false;
    bool isConst = false;
    bool isException = false;  // `E` of `on E: Exception do`
};

// Integer literals are Integer when they fit, Int64 otherwise.
platform::Variant IntegerLiteral(std::int64_t value) {
    if (value >= INT32_MIN && value <= INT32_MAX) return static_cast<std::int32_t>(value);
    return value;
}

// True, False, Null and nil (a pointer to nothing, the integer 0).
bool BuiltinConstant(const std::string& upper, platform::Variant& value) {
    if (upper == "TRUE") {
        value = true;
    } else if (upper == "FALSE") {
        value = false;
    } else if (upper == "NULL") {
        value = platform::Variant::Null();
    } else if (upper == "NIL") {
        value = std::int32_t{0};
    } else {
        return false;
    }
    return true;
}

bool IsStatementEnd(Tok kind) {
    return kind == Tok::Semicolon || kind == Tok::KwEnd || kind == Tok::KwElse ||
           kind == Tok::KwUntil || kind == Tok::KwExcept || kind == Tok::KwFinally ||
           kind == Tok::End;
}

class Parser {
public:
    Parser(std::string_view source, std::string_view unitName, int firstLine)
        : lex_(source, unitName, firstLine) {
        Next();
    }

    std::unique_ptr<Unit> ParseWholeUnit();

private:
    class DepthGuard {
    public:
        explicit DepthGuard(Parser& parser) : parser_(parser) {
            if (++parser_.depth_ > kMaxNesting) parser_.Fail("zbyt głębokie zagnieżdżenie");
        }
        ~DepthGuard() { --parser_.depth_; }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;

    private:
        Parser& parser_;
    };

    void Next() { lex_.Next(tok_); }
    bool Accept(Tok kind) {
        if (tok_.kind != kind) return false;
        Next();
        return true;
    }
    void Expect(Tok kind) {
        if (!Accept(kind)) Unexpected(TokenName(kind));
    }
    Tok PeekKind() const {
        Lexer ahead = lex_;
        Token t;
        ahead.Next(t);
        return t.kind;
    }
    bool IsWord(std::string_view upper) const {
        return tok_.kind == Tok::Identifier && tok_.upper == upper;
    }
    [[noreturn]] void Fail(const std::string& message) const {
        lex_.Fail(tok_.line, tok_.column, message);
    }
    [[noreturn]] void FailAt(const Token& at, const std::string& message) const {
        lex_.Fail(at.line, at.column, message);
    }
    [[noreturn]] void Unexpected(const std::string& expected) const {
        std::string found =
            tok_.kind == Tok::Identifier ? "'" + tok_.text + "'" : TokenName(tok_.kind);
        Fail("oczekiwano " + expected + ", a jest " + found);
    }
    Token ExpectIdentifier() {
        if (tok_.kind != Tok::Identifier) Unexpected("identyfikator");
        Token id = tok_;
        Next();
        return id;
    }

    // Declarations
    void ParseVarSection();
    void ParseConstSection();
    void ParseFunction();
    TypeRef ParseType();
    std::int64_t ParseBound();
    int Declare(const Token& id, const TypeRef& type, bool isConst, ExprPtr value);
    const Name* FindLocal(const std::string& upper) const;

    // Statements
    StmtList ParseStatementList();
    StmtPtr ParseStatement();
    StmtPtr ParseIf();
    StmtPtr ParseCase();
    StmtPtr ParseFor();
    StmtPtr ParseTry();
    StmtPtr ParseRaise();
    StmtPtr ParseDesignatorStatement();
    StmtPtr ParseLoopBody();

    // Expressions
    ExprPtr ParseExpr();
    ExprPtr ParseLevel(int level);
    ExprPtr ParseUnary();
    ExprPtr ParsePrimary();
    ExprPtr ParseDesignator(const Token& id);
    std::vector<ExprPtr> ParseArguments(Tok closing);

    Lexer lex_;
    Token tok_;
    std::unique_ptr<Unit> unit_;
    Function* fn_ = nullptr;
    std::vector<Name> locals_;
    std::unordered_map<std::string, Name> globals_;
    std::vector<Expr*> pending_;
    int depth_ = 0;
    int loopDepth_ = 0;
};

std::unique_ptr<Unit> Parser::ParseWholeUnit() {
    unit_ = std::make_unique<Unit>();
    Expect(Tok::KwUnit);
    unit_->name = ExpectIdentifier().text;
    Expect(Tok::Semicolon);
    if (Accept(Tok::KwUses)) {
        do {
            unit_->uses.push_back(ExpectIdentifier().text);
        } while (Accept(Tok::Comma));
        Expect(Tok::Semicolon);
    }
    for (;;) {
        switch (tok_.kind) {
            case Tok::KwVar:
                ParseVarSection();
                continue;
            case Tok::KwConst:
                ParseConstSection();
                continue;
            case Tok::KwFunction:
            case Tok::KwProcedure:
                ParseFunction();
                continue;
            case Tok::KwClass:
                Fail("klasy nie są obsługiwane");
            case Tok::Semicolon:  // an empty start script is ";" alone
                Next();
                continue;
            case Tok::KwEnd:
                break;
            default:
                Unexpected("deklaracja lub END");
        }
        break;
    }
    Expect(Tok::KwEnd);
    Expect(Tok::Dot);
    // Names used before their global or function was declared further down the unit.
    for (Expr* e : pending_) {
        if (auto g = globals_.find(e->upper); g != globals_.end()) {
            e->kind = e->hasArgs ? ExprKind::Element : ExprKind::Global;
            e->global = true;
            e->slot = g->second.slot;
        } else if (auto f = unit_->functionsByName.find(e->upper);
                   f != unit_->functionsByName.end()) {
            e->function = f->second;
        }
    }
    return std::move(unit_);
}

const Name* Parser::FindLocal(const std::string& upper) const {
    for (auto it = locals_.rbegin(); it != locals_.rend(); ++it) {
        if (it->upper == upper) return &*it;
    }
    return nullptr;
}

int Parser::Declare(const Token& id, const TypeRef& type, bool isConst, ExprPtr value) {
    Name name{id.upper, -1, fn_ == nullptr, isConst, false};
    SlotInit init{-1, type, std::move(value)};
    if (fn_ == nullptr) {
        if (globals_.count(id.upper) != 0) Fail("powtórzony identyfikator '" + id.text + "'");
        name.slot = init.slot = static_cast<int>(unit_->globalKinds.size());
        unit_->globalKinds.push_back(type.isArray ? TypeKind::Variant : type.kind);
        unit_->globals.push_back(std::move(init));
        globals_.emplace(id.upper, name);
    } else {
        if (FindLocal(id.upper) != nullptr) Fail("powtórzony identyfikator '" + id.text + "'");
        name.slot = init.slot = fn_->slotCount++;
        fn_->slotKinds.push_back(type.isArray ? TypeKind::Variant : type.kind);
        fn_->locals.push_back(std::move(init));
        locals_.push_back(name);
    }
    return name.slot;
}

void Parser::ParseVarSection() {
    Next();
    while (tok_.kind == Tok::Identifier) {
        std::vector<Token> ids{ExpectIdentifier()};
        while (Accept(Tok::Comma)) ids.push_back(ExpectIdentifier());
        Expect(Tok::Colon);
        TypeRef type = ParseType();
        ExprPtr value;
        if (Accept(Tok::Equal)) {
            if (ids.size() != 1) Unexpected("';'");
            value = ParseExpr();
        }
        Expect(Tok::Semicolon);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            Declare(ids[i], type, false, i == 0 ? std::move(value) : nullptr);
        }
    }
}

void Parser::ParseConstSection() {
    Next();
    while (tok_.kind == Tok::Identifier) {
        Token id = ExpectIdentifier();
        TypeRef type;
        if (Accept(Tok::Colon)) type = ParseType();
        Expect(Tok::Equal);
        ExprPtr value = ParseExpr();
        Expect(Tok::Semicolon);
        Declare(id, type, true, std::move(value));
    }
}

std::int64_t Parser::ParseBound() {
    bool negative = Accept(Tok::Minus);
    if (tok_.kind != Tok::Integer) Unexpected("liczba");
    std::int64_t value = tok_.integer;
    Next();
    return negative ? -value : value;
}

TypeRef Parser::ParseType() {
    TypeRef type;
    if (Accept(Tok::KwArray)) {
        type.isArray = true;
        if (Accept(Tok::LBracket)) {
            std::int64_t elements = 1;  // of all dimensions together, each made at once
            do {
                std::int64_t low = ParseBound();
                Expect(Tok::DotDot);
                std::int64_t high = ParseBound();
                if (high < low || high - low >= (1 << 20)) Fail("nieprawidłowy zakres tablicy");
                elements *= high - low + 1;
                if (elements > (1 << 20)) Fail("nieprawidłowy zakres tablicy");
                type.bounds.emplace_back(low, high);
            } while (Accept(Tok::Comma));
            Expect(Tok::RBracket);
        }
        Expect(Tok::KwOf);
        Token element = ExpectIdentifier();
        type.element = TypeKindOf(element.upper);
        type.name = "array of " + element.text;
        return type;
    }
    if (tok_.kind == Tok::KwClass) Fail("klasy nie są obsługiwane");
    Token id = ExpectIdentifier();
    type.kind = TypeKindOf(id.upper);
    type.name = id.text;
    return type;
}

void Parser::ParseFunction() {
    bool isProcedure = tok_.kind == Tok::KwProcedure;
    Next();
    Token id = ExpectIdentifier();
    if (unit_->functionsByName.count(id.upper) != 0) {
        Fail("powtórzona deklaracja '" + id.text + "'");
    }
    auto owned = std::make_unique<Function>();
    Function* f = owned.get();
    f->name = id.text;
    f->upper = id.upper;
    f->isProcedure = isProcedure;
    fn_ = f;
    locals_.clear();
    if (Accept(Tok::LParen) && !Accept(Tok::RParen)) {
        do {
            ParamMode mode = ParamMode::Value;
            if (Accept(Tok::KwVar)) {
                mode = ParamMode::Var;
            } else if (Accept(Tok::KwConst)) {
                mode = ParamMode::Const;
            }
            std::vector<Token> ids{ExpectIdentifier()};
            while (Accept(Tok::Comma)) ids.push_back(ExpectIdentifier());
            TypeRef type;
            if (Accept(Tok::Colon)) type = ParseType();
            for (const Token& p : ids) {
                if (FindLocal(p.upper) != nullptr)
                    Fail("powtórzony identyfikator '" + p.text + "'");
                f->params.push_back(Param{p.text, mode, type});
                locals_.push_back(Name{p.upper, f->slotCount++, false, mode == ParamMode::Const});
                f->slotKinds.push_back(type.isArray ? TypeKind::Variant : type.kind);
            }
        } while (Accept(Tok::Semicolon));
        Expect(Tok::RParen);
    }
    if (!isProcedure) {
        if (Accept(Tok::Colon)) f->result = ParseType();
        f->resultSlot = f->slotCount++;
        f->slotKinds.push_back(f->result.isArray ? TypeKind::Variant : f->result.kind);
        locals_.push_back(Name{"RESULT", f->resultSlot});
        f->locals.push_back(SlotInit{f->resultSlot, f->result, nullptr});
    }
    Expect(Tok::Semicolon);
    if (IsWord("EXTERNAL")) Fail("deklaracje external nie są obsługiwane");
    unit_->functionsByName.emplace(f->upper, f);
    unit_->functions.push_back(std::move(owned));
    for (;;) {
        if (tok_.kind == Tok::KwVar) {
            ParseVarSection();
        } else if (tok_.kind == Tok::KwConst) {
            ParseConstSection();
        } else if (tok_.kind == Tok::KwFunction || tok_.kind == Tok::KwProcedure) {
            Fail("funkcje zagnieżdżone nie są obsługiwane");
        } else {
            break;
        }
    }
    Expect(Tok::KwBegin);
    f->body = ParseStatementList();
    Expect(Tok::KwEnd);
    Expect(Tok::Semicolon);
    fn_ = nullptr;
    locals_.clear();
}

StmtList Parser::ParseStatementList() {
    StmtList list;
    for (;;) {
        if (StmtPtr s = ParseStatement()) list.push_back(std::move(s));
        if (!Accept(Tok::Semicolon)) break;
    }
    return list;
}

StmtPtr Parser::ParseStatement() {
    DepthGuard guard(*this);
    auto simple = [this](StmtKind kind) {
        Next();
        auto s = std::make_unique<Stmt>();
        s->kind = kind;
        return s;
    };
    switch (tok_.kind) {
        case Tok::KwBegin: {
            auto s = simple(StmtKind::Compound);
            s->body = ParseStatementList();
            Expect(Tok::KwEnd);
            return s;
        }
        case Tok::KwIf:
            return ParseIf();
        case Tok::KwCase:
            return ParseCase();
        case Tok::KwFor:
            return ParseFor();
        case Tok::KwWhile: {
            auto s = simple(StmtKind::While);
            s->value = ParseExpr();
            Expect(Tok::KwDo);
            s->loopBody = ParseLoopBody();
            return s;
        }
        case Tok::KwRepeat: {
            auto s = simple(StmtKind::Repeat);
            ++loopDepth_;
            s->body = ParseStatementList();
            --loopDepth_;
            Expect(Tok::KwUntil);
            s->value = ParseExpr();
            return s;
        }
        case Tok::KwTry:
            return ParseTry();
        case Tok::KwRaise:
            return ParseRaise();
        case Tok::KwBreak:
        case Tok::KwContinue:
            if (loopDepth_ == 0) Fail(TokenName(tok_.kind) + " poza pętlą");
            return simple(tok_.kind == Tok::KwBreak ? StmtKind::Break : StmtKind::Continue);
        case Tok::KwExit: {
            auto s = simple(StmtKind::Exit);
            if (Accept(Tok::LParen)) {
                if (fn_->isProcedure) Fail("procedura nie zwraca wartości");
                s->value = ParseExpr();
                Expect(Tok::RParen);
            }
            return s;
        }
        case Tok::KwWith:
            Fail("instrukcja WITH nie jest obsługiwana");
        case Tok::KwGoto:
            Fail("instrukcja GOTO nie jest obsługiwana");
        case Tok::Identifier:
            return ParseDesignatorStatement();
        default:
            if (IsStatementEnd(tok_.kind)) return nullptr;
            Unexpected("instrukcja");
    }
}

StmtPtr Parser::ParseLoopBody() {
    ++loopDepth_;
    StmtPtr body = ParseStatement();
    --loopDepth_;
    return body;
}

StmtPtr Parser::ParseIf() {
    auto s = std::make_unique<Stmt>();
    s->kind = StmtKind::If;
    Next();
    for (;;) {
        IfArm arm;
        arm.condition = ParseExpr();
        Expect(Tok::KwThen);
        arm.body = ParseStatement();
        s->ifArms.push_back(std::move(arm));
        if (!Accept(Tok::KwElse)) break;
        if (!Accept(Tok::KwIf)) {
            s->elseBody = ParseStatement();
            break;
        }
    }
    return s;
}

StmtPtr Parser::ParseCase() {
    auto s = std::make_unique<Stmt>();
    s->kind = StmtKind::Case;
    Next();
    s->value = ParseExpr();
    Expect(Tok::KwOf);
    while (tok_.kind != Tok::KwElse && tok_.kind != Tok::KwEnd) {
        CaseArm arm;
        do {
            CaseLabel label;
            label.low = ParseExpr();
            if (Accept(Tok::DotDot)) label.high = ParseExpr();
            arm.labels.push_back(std::move(label));
        } while (Accept(Tok::Comma));
        Expect(Tok::Colon);
        arm.body = ParseStatement();
        s->arms.push_back(std::move(arm));
        if (!Accept(Tok::Semicolon)) break;
    }
    if (Accept(Tok::KwElse)) s->otherBody = ParseStatementList();
    Expect(Tok::KwEnd);
    return s;
}

StmtPtr Parser::ParseFor() {
    auto s = std::make_unique<Stmt>();
    s->kind = StmtKind::For;
    Next();
    Token id = ExpectIdentifier();
    s->target = ParseDesignator(id);
    if ((s->target->kind != ExprKind::Local && s->target->kind != ExprKind::Global) ||
        (FindLocal(id.upper) != nullptr && FindLocal(id.upper)->isConst)) {
        Fail("zmienna pętli FOR musi być zmienną");
    }
    Expect(Tok::Assign);
    s->value = ParseExpr();
    if (Accept(Tok::KwDownto)) {
        s->downto = true;
    } else {
        Expect(Tok::KwTo);
    }
    s->limit = ParseExpr();
    Expect(Tok::KwDo);
    s->loopBody = ParseLoopBody();
    return s;
}

StmtPtr Parser::ParseTry() {
    auto s = std::make_unique<Stmt>();
    Next();
    s->body = ParseStatementList();
    if (Accept(Tok::KwFinally)) {
        s->kind = StmtKind::TryFinally;
        s->otherBody = ParseStatementList();
        Expect(Tok::KwEnd);
        return s;
    }
    Expect(Tok::KwExcept);
    s->kind = StmtKind::TryExcept;
    if (IsWord("ON")) {
        s->hasHandlers = true;
        while (IsWord("ON")) {
            Next();
            Token first = ExpectIdentifier();
            ExceptHandler handler;
            bool named = Accept(Tok::Colon);
            if (named) {
                ExpectIdentifier();  // every error is an Exception here
                handler.slot = fn_->slotCount++;
                fn_->slotKinds.push_back(TypeKind::String);
                locals_.push_back(Name{first.upper, handler.slot, false, false, true});
            }
            Expect(Tok::KwDo);
            handler.body = ParseStatement();
            if (named) locals_.pop_back();
            s->handlers.push_back(std::move(handler));
            if (!Accept(Tok::Semicolon)) break;
        }
        if (Accept(Tok::KwElse)) s->otherBody = ParseStatementList();
    } else {
        s->otherBody = ParseStatementList();
    }
    Expect(Tok::KwEnd);
    return s;
}

StmtPtr Parser::ParseRaise() {
    auto s = std::make_unique<Stmt>();
    s->kind = StmtKind::Raise;
    Next();
    if (IsStatementEnd(tok_.kind)) return s;  // re-raise
    if (tok_.kind == Tok::Identifier && PeekKind() == Tok::Dot) {
        // raise Exception.Create(message)
        Next();
        Next();
        Token method = ExpectIdentifier();
        if (method.upper != "CREATE") Fail("nieobsługiwane wywołanie '" + method.text + "'");
        Expect(Tok::LParen);
        s->value = ParseExpr();
        Expect(Tok::RParen);
        return s;
    }
    s->value = ParseExpr();
    return s;
}

StmtPtr Parser::ParseDesignatorStatement() {
    Token id = ExpectIdentifier();
    auto s = std::make_unique<Stmt>();
    if (fn_ != nullptr && !fn_->isProcedure && id.upper == fn_->upper && tok_.kind == Tok::Assign) {
        s->target = std::make_unique<Expr>();  // assigning the function's own name sets Result
        s->target->kind = ExprKind::Local;
        s->target->slot = fn_->resultSlot;
    } else {
        s->target = ParseDesignator(id);
    }
    if (Accept(Tok::Assign)) {
        ExprKind k = s->target->kind;
        const Name* local = FindLocal(id.upper);
        bool isConst =
            (k == ExprKind::Local && local && local->isConst) ||
            (k == ExprKind::Global && globals_.count(id.upper) && globals_.at(id.upper).isConst);
        if (isConst || !(k == ExprKind::Local || k == ExprKind::Global || k == ExprKind::Element ||
                         k == ExprKind::External)) {
            FailAt(id, "nie można przypisać wartości do '" + id.text + "'");
        }
        s->kind = StmtKind::Assign;
        s->value = ParseExpr();
        return s;
    }
    if (s->target->kind != ExprKind::External) Unexpected("':='");
    s->kind = StmtKind::Call;
    return s;
}

ExprPtr Parser::ParseExpr() {
    DepthGuard guard(*this);
    return ParseLevel(5);
}

// Binary operators by level, from the loosest (5) to the tightest (1).
bool BinaryOp(Tok kind, int level, Op& op) {
    switch (level) {
        case 5:
            if (kind == Tok::LessEqual) return op = Op::Le, true;
            if (kind == Tok::GreaterEqual) return op = Op::Ge, true;
            return false;
        case 4:
            if (kind == Tok::Equal) return op = Op::Eq, true;
            if (kind == Tok::NotEqual) return op = Op::Ne, true;
            if (kind == Tok::Less) return op = Op::Lt, true;
            if (kind == Tok::Greater) return op = Op::Gt, true;
            if (kind == Tok::KwXor) return op = Op::Xor, true;
            return false;
        case 3:
            if (kind == Tok::Plus) return op = Op::Add, true;
            if (kind == Tok::Minus) return op = Op::Sub, true;
            if (kind == Tok::KwOr) return op = Op::Or, true;
            return false;
        case 2:
            if (kind == Tok::KwAnd) return op = Op::And, true;
            return false;
        default:
            if (kind == Tok::Star) return op = Op::Mul, true;
            if (kind == Tok::Slash) return op = Op::Divide, true;
            if (kind == Tok::KwDiv) return op = Op::IntDiv, true;
            if (kind == Tok::KwMod) return op = Op::Mod, true;
            if (kind == Tok::KwShl) return op = Op::Shl, true;
            if (kind == Tok::KwShr) return op = Op::Shr, true;
            return false;
    }
}

ExprPtr Parser::ParseLevel(int level) {
    ExprPtr first = level == 1 ? ParseUnary() : ParseLevel(level - 1);
    Op op;
    if (!BinaryOp(tok_.kind, level, op)) return first;
    auto chain = std::make_unique<Expr>();
    chain->kind = ExprKind::Chain;
    chain->args.push_back(std::move(first));
    while (BinaryOp(tok_.kind, level, op)) {
        Next();
        chain->ops.push_back(op);
        chain->args.push_back(level == 1 ? ParseUnary() : ParseLevel(level - 1));
    }
    return chain;
}

ExprPtr Parser::ParseUnary() {
    DepthGuard guard(*this);
    Op op;
    if (tok_.kind == Tok::KwNot) {
        op = Op::Not;
    } else if (tok_.kind == Tok::Minus) {
        op = Op::Neg;
    } else if (tok_.kind == Tok::Plus) {
        op = Op::Pos;
    } else {
        return ParsePrimary();
    }
    Next();
    ExprPtr operand = ParseUnary();
    if (op == Op::Neg && operand->kind == ExprKind::Literal) {
        platform::Variant& v = operand->value;
        if (v.Type() == platform::varInteger || v.Type() == platform::varInt64) {
            v = IntegerLiteral(-v.RawInteger());
            return operand;
        }
        if (v.Type() == platform::varDouble) {
            v = -v.RawDouble();
            return operand;
        }
    }
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::Unary;
    e->op = op;
    e->left = std::move(operand);
    return e;
}

ExprPtr Parser::ParsePrimary() {
    auto literal = [this](platform::Variant value) {
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::Literal;
        e->value = std::move(value);
        Next();
        return e;
    };
    switch (tok_.kind) {
        case Tok::Integer:
            return literal(IntegerLiteral(tok_.integer));
        case Tok::Real:
            return literal(tok_.real);
        case Tok::String:
            return literal(std::move(tok_.text));
        case Tok::LParen: {
            Next();
            ExprPtr e = ParseExpr();
            Expect(Tok::RParen);
            return e;
        }
        case Tok::LBracket: {
            Next();
            auto e = std::make_unique<Expr>();
            e->kind = ExprKind::ArrayCtor;
            e->args = ParseArguments(Tok::RBracket);
            return e;
        }
        case Tok::Identifier: {
            Token id = ExpectIdentifier();
            return ParseDesignator(id);
        }
        default:
            Unexpected("wyrażenie");
    }
}

std::vector<ExprPtr> Parser::ParseArguments(Tok closing) {
    std::vector<ExprPtr> args;
    if (Accept(closing)) return args;
    do {
        args.push_back(ParseExpr());
    } while (Accept(Tok::Comma));
    Expect(closing);
    return args;
}

ExprPtr Parser::ParseDesignator(const Token& id) {
    auto e = std::make_unique<Expr>();
    if (tok_.kind == Tok::LParen || tok_.kind == Tok::LBracket) {
        Tok closing = tok_.kind == Tok::LParen ? Tok::RParen : Tok::RBracket;
        Next();
        e->args = ParseArguments(closing);
        e->hasArgs = true;
    }
    e->name = id.text;
    e->upper = id.upper;
    const Name* local = FindLocal(id.upper);
    if (tok_.kind == Tok::Dot) {
        Next();
        Token member = ExpectIdentifier();
        if (local == nullptr || !local->isException || member.upper != "MESSAGE" || e->hasArgs) {
            Fail("nieobsługiwane odwołanie '" + id.text + "." + member.text + "'");
        }
    }
    if (local != nullptr) {
        e->kind = e->hasArgs ? ExprKind::Element : ExprKind::Local;
        e->slot = local->slot;
        return e;
    }
    if (!e->hasArgs && BuiltinConstant(id.upper, e->value)) {
        e->kind = ExprKind::Literal;
        return e;
    }
    if (e->hasArgs)
        if (e->args.size() == 1) {
            TypeKind cast = TypeKind::Variant;
            if (id.upper == "INTEGER") cast = TypeKind::Integer;
            if (id.upper == "STRING") cast = TypeKind::String;
            if (id.upper == "DOUBLE") cast = TypeKind::Double;
            if (id.upper == "BOOLEAN") cast = TypeKind::Boolean;
            if (cast != TypeKind::Variant) {
                e->kind = ExprKind::Cast;
                e->castType = cast;
                return e;
            }
        }
    if (auto g = globals_.find(id.upper); g != globals_.end()) {
        e->kind = e->hasArgs ? ExprKind::Element : ExprKind::Global;
        e->global = true;
        e->slot = g->second.slot;
        return e;
    }
    e->kind = ExprKind::External;
    if (auto f = unit_->functionsByName.find(id.upper); f != unit_->functionsByName.end()) {
        e->function = f->second;
    } else {
        pending_.push_back(e.get());
    }
    return e;
}

}  // namespace

std::unique_ptr<Unit> ParseUnit(std::string_view source, std::string_view unitName, int firstLine) {
    return Parser(source, unitName, firstLine).ParseWholeUnit();
}

}  // namespace qo::formmodel::script
