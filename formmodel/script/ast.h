#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/variant.h"

namespace qo::formmodel::script {

// Deepest nesting of expressions and statements a unit may have; deeper source is refused at
// compile time so that neither the parser nor the evaluator can exhaust the stack.
inline constexpr int kMaxNesting = 200;

// Declared type of a variable, parameter or result. Names the dialect knows convert values on
// assignment; every other name means an untyped Variant.
enum class TypeKind : std::uint8_t {
    Variant,
    Integer,
    Smallint,
    Word,
    Byte,
    DWord,
    Boolean,
    Double,
    String,
    DateTime,
    Object,
};

struct TypeRef {
    TypeKind kind = TypeKind::Variant;
    std::string name;  // as written, for declarations shown to people
    // `array [lo..hi, ...] of T`: the bounds of each dimension; `array of T` has none (open).
    bool isArray = false;
    std::vector<std::pair<std::int64_t, std::int64_t>> bounds;
    TypeKind element = TypeKind::Variant;
};

enum class ExprKind : std::uint8_t {
    Literal,    // value
    Local,      // slot of the running function's frame
    Global,     // slot of the unit's globals
    Element,    // slot (local or global by `global`) indexed by args
    External,   // name (+ args): the binding first, then `function` of this unit when set
    Cast,       // cast to `castType` of args[0]
    ArrayCtor,  // [a, b, c]
    Unary,      // op applied to left
    Chain,      // args[0] ops[0] args[1] ops[1] args[2] ..., evaluated left to right
};

enum class Op : std::uint8_t {
    Add,
    Sub,
    Mul,
    Divide,
    IntDiv,
    Mod,
    Shl,
    Shr,
    And,
    Or,
    Xor,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Not,
    Neg,
    Pos,
};

struct Function;
struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
    ExprKind kind = ExprKind::Literal;
    Op op = Op::Add;
    bool global = false;   // Element: the slot is a global one
    bool hasArgs = false;  // External: written with an argument list
    int slot = -1;
    TypeKind castType = TypeKind::Variant;
    platform::Variant value;             // Literal
    std::string name;                    // designators: as written
    std::string upper;                   // designators: upper-cased
    const Function* function = nullptr;  // External: this unit's function of that name
    ExprPtr left;
    std::vector<ExprPtr> args;
    std::vector<Op> ops;  // Chain
};

enum class StmtKind : std::uint8_t {
    Compound,
    Assign,
    Call,
    If,
    Case,
    For,
    While,
    Repeat,
    Break,
    Continue,
    Exit,
    TryExcept,
    TryFinally,
    Raise,
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using StmtList = std::vector<StmtPtr>;

struct CaseLabel {
    ExprPtr low, high;  // high is null for a single value
};

struct CaseArm {
    std::vector<CaseLabel> labels;
    StmtPtr body;
};

struct IfArm {
    ExprPtr condition;
    StmtPtr body;  // may be null (empty statement)
};

struct ExceptHandler {
    int slot = -1;  // frame slot receiving the message of `on E: ...`, or -1
    StmtPtr body;
};

struct Stmt {
    StmtKind kind = StmtKind::Compound;
    bool downto = false;
    bool hasHandlers = false;  // TryExcept with `on ... do` handlers
    ExprPtr target;            // Assign: the designator; For: the loop variable
    ExprPtr value;     // Assign: the value; While/Repeat: the condition; Case: the selector;
                       // For: the start; Exit: the result; Raise: the message (null: re-raise)
    ExprPtr limit;     // For: the end
    StmtPtr loopBody;  // For/While
    std::vector<IfArm> ifArms;  // If with its "else if" arms, flat so long chains cost no depth
    StmtPtr elseBody;           // If
    StmtList body;              // Compound, Repeat, try blocks
    StmtList otherBody;         // Case else, except part (without handlers), finally part
    std::vector<CaseArm> arms;
    std::vector<ExceptHandler> handlers;
};

enum class ParamMode : std::uint8_t { Value, Var, Const };

struct Param {
    std::string name;
    ParamMode mode = ParamMode::Value;
    TypeRef type;
};

// A variable or constant that gets a value when its frame (or the unit) starts.
struct SlotInit {
    int slot = -1;
    TypeRef type;
    ExprPtr value;  // null: the type's default
};

struct Function {
    std::string name;
    std::string upper;
    bool isProcedure = false;
    TypeRef result;
    std::vector<Param> params;  // slots 0..params-1; the result is the next slot
    int resultSlot = -1;
    int slotCount = 0;
    std::vector<TypeKind> slotKinds;  // declared kind of every slot, for assignment conversion
    std::vector<SlotInit> locals;
    StmtList body;
};

struct Unit {
    std::string name;
    std::vector<std::string> uses;
    std::vector<std::unique_ptr<Function>> functions;
    std::unordered_map<std::string, const Function*> functionsByName;  // upper-cased names
    std::vector<SlotInit> globals;
    std::vector<TypeKind> globalKinds;
};

}  // namespace qo::formmodel::script
