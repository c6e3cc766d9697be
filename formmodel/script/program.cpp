/*
 * Runs a script unit by walking its syntax tree. `Compile` parses the source and fills the
 * globals; `Call` then gives one activation its own slot vector, over which `Exec` and `Eval`
 * recurse through statements and expressions. Variables are reached by slot number, and `Store`
 * converts a value to the declared type before it lands in a plain variable. Break, continue and
 * exit travel upwards as `Flow` results, errors as C++ exceptions. External names go to the host
 * first. Steps and text sizes count against the budget, when there is one, while recursion depth
 * is counted per program.
 */
#include "formmodel/script/program.h"

#include <exception>
#include <new>
#include <string>
#include <utility>

#include "formmodel/script/parser.h"
#include "formmodel/script/script_error.h"
#include "platform/codepage.h"

namespace qo::formmodel::script {

using platform::Variant;
using platform::VarType;

VarType VarTypeOf(TypeKind kind) {
    switch (kind) {
        case TypeKind::Integer:
            return platform::varInteger;
        case TypeKind::Smallint:
            return platform::varSmallint;
        case TypeKind::Word:
            return platform::varWord;
        case TypeKind::Byte:
            return platform::varByte;
        case TypeKind::DWord:
            return platform::varLongWord;
        case TypeKind::Boolean:
            return platform::varBoolean;
        case TypeKind::Double:
            return platform::varDouble;
        case TypeKind::String:
            return platform::varString;
        case TypeKind::DateTime:
            return platform::varDate;
        case TypeKind::Object:
        case TypeKind::Variant:
            break;
    }
    return platform::varVariant;
}

// The array test comes first because `type.kind` does not describe an array. An array declared
// without bounds starts Unassigned.
Variant DefaultValue(const TypeRef& type) {
    if (type.isArray) {
        if (type.bounds.empty()) return {};
        std::vector<std::pair<int, int>> bounds;
        for (auto [low, high] : type.bounds) {
            bounds.emplace_back(static_cast<int>(low), static_cast<int>(high));
        }
        return Variant::CreateArray(bounds, VarTypeOf(type.element));
    }
    // `VarTypeOf` maps objects to varVariant, so without this line an object variable would start
    // Unassigned instead of nil.
    if (type.kind == TypeKind::Object) return std::int32_t{0};  // nil
    VarType vt = VarTypeOf(type.kind);
    if (vt == platform::varVariant) return {};
    return Variant().AsType(vt);
}

// `ExecTryExcept` rethrows LimitExceeded, so a script's own handler cannot swallow it and carry
// on.
void RunBudget::StepsExceeded() const {
    throw LimitExceeded("Skrypt przekroczył dopuszczalną liczbę kroków (" +
                        std::to_string(Limits.MaxSteps) + ") i został przerwany");
}

void RunBudget::TextExceeded() const {
    throw LimitExceeded("Tekst w skrypcie przekroczył dopuszczalną wielkość (" +
                        std::to_string(Limits.MaxTextBytes) + " B)");
}

// Holds one level of recursion for its scope and charges one step for it. With the limit at 1000,
// level 1000 still runs and level 1001 throws.
class Program::DepthGuard {
public:
    explicit DepthGuard(Program& program) : program_(program) {
        // Taken before the depth is raised: if the budget throws here, there is no level to give
        // back.
        program_.Step();
        if (++program_.depth_ > kMaxRunDepth) {
            // The destructor does not run for a constructor that throws, so the level is given
            // back by hand.
            --program_.depth_;
            throw RuntimeError("Przekroczono dopuszczalną głębokość zagnieżdżenia wywołań");
        }
    }
    ~DepthGuard() { --program_.depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    Program& program_;
};

namespace {

// The 1-based code point range [begin, end) of character `index` in UTF-8 `text`.
bool CharacterBytes(const std::string& text, std::int64_t index, std::size_t& begin,
                    std::size_t& end) {
    if (index < 1) return false;
    std::size_t pos = 0;
    // Counts code points from the start, so the cost grows with the index. In "aż", index 2 gives
    // begin 1 and end 3, as the second letter takes two bytes; index 3 runs off the end and yields
    // false.
    for (std::int64_t i = 1; pos < text.size(); ++i) {
        std::size_t start = pos;
        platform::NextUtf8CodePoint(text, pos);
        if (i == index) {
            begin = start;
            end = pos;
            return true;
        }
    }
    return false;
}

[[noreturn]] void IndexOutOfRange() { throw RuntimeError("Indeks poza zakresem"); }

// The default turns every operator without a case into CmpGe, so a new binary operator needs its
// own case here.
platform::VariantOp VariantOpOf(Op op) {
    switch (op) {
        case Op::Add:
            return platform::VariantOp::Add;
        case Op::Sub:
            return platform::VariantOp::Subtract;
        case Op::Mul:
            return platform::VariantOp::Multiply;
        case Op::Divide:
            return platform::VariantOp::Divide;
        case Op::IntDiv:
            return platform::VariantOp::IntDivide;
        case Op::Mod:
            return platform::VariantOp::Modulus;
        case Op::Shl:
            return platform::VariantOp::ShiftLeft;
        case Op::Shr:
            return platform::VariantOp::ShiftRight;
        case Op::And:
            return platform::VariantOp::And;
        case Op::Or:
            return platform::VariantOp::Or;
        case Op::Xor:
            return platform::VariantOp::Xor;
        case Op::Eq:
            return platform::VariantOp::CmpEq;
        case Op::Ne:
            return platform::VariantOp::CmpNe;
        case Op::Lt:
            return platform::VariantOp::CmpLt;
        case Op::Gt:
            return platform::VariantOp::CmpGt;
        case Op::Le:
            return platform::VariantOp::CmpLe;
        default:
            return platform::VariantOp::CmpGe;
    }
}

int ToIndex(const Variant& v) { return v.ToInt32(); }

}  // namespace

// Tree and globals go together, since the slot numbers in the tree only have meaning for these
// globals.
void Program::Clear() {
    unit_.reset();
    globals_.clear();
}

void Program::Compile(std::string_view source, std::string_view unitName, int firstLine) {
    Clear();
    std::unique_ptr<Unit> unit = ParseUnit(source, unitName, firstLine);
    // All slots exist before the first initialiser runs, so one that reads a later global finds
    // Unassigned rather than an index past the end.
    globals_.assign(unit->globalKinds.size(), Variant());
    // Set before the initialisers run, because evaluating them can lead back to code that reads
    // `unit_`, such as `SlotKind` and `FindFunction`.
    unit_ = std::move(unit);
    try {
        for (const SlotInit& init : unit_->globals) {
            Variant& slot = globals_[init.slot];
            slot = DefaultValue(init.type);
            // Globals have no frame, so the null pointer only suits initialisers without local
            // variables. They use up budget steps and may call the host like other expressions.
            if (init.value) Store(slot, unit_->globalKinds[init.slot], Eval(*init.value, nullptr));
        }
    } catch (const std::exception& e) {
        // A unit whose initialiser failed is dropped whole, so `IsCompiled` never reports one with
        // half its globals set.
        Clear();
        throw CompileError(std::string(unitName) + ": " + e.what());
    }
}

const Function* Program::FindFunction(const std::string& upperName) const {
    if (!unit_) return nullptr;
    auto it = unit_->functionsByName.find(upperName);
    return it == unit_->functionsByName.end() ? nullptr : it->second;
}

Variant Program::Call(const Function& function, std::vector<Variant>& args) {
    if (args.size() != function.params.size()) {
        throw RuntimeError("Nieprawidłowa liczba argumentów w wywołaniu " + function.name);
    }
    DepthGuard guard(*this);
    // A fresh vector for each call keeps recursive activations apart. Parameters take the first
    // slots, in declaration order.
    std::vector<Variant> slots(function.slotCount);
    Frame frame{&function, slots};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const TypeRef& type = function.params[i].type;
        // An array is stored as a plain Variant, which skips conversion; otherwise the whole array
        // would be converted to a scalar type. The arguments are moved, so `args` holds no usable
        // values until the var parameters are put back.
        Store(slots[i], type.isArray ? TypeKind::Variant : type.kind, std::move(args[i]));
    }
    // Runs after the parameters are in place, so that an initialiser can read them.
    for (const SlotInit& init : function.locals) {
        Variant& slot = slots[init.slot];
        slot = DefaultValue(init.type);
        if (init.value) Store(slot, function.slotKinds[init.slot], Eval(*init.value, &frame));
    }
    ExecList(function.body, frame);
    // Reached only when the body ends without an exception; after an error no var parameter is
    // handed back.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (function.params[i].mode == ParamMode::Var) args[i] = std::move(slots[i]);
    }
    // A negative result slot marks a procedure, whose call yields Unassigned.
    return function.resultSlot >= 0 ? std::move(slots[function.resultSlot]) : Variant();
}

// The size check follows the conversion, which may itself produce a text. The slot is written
// last, so a failed conversion or check leaves the old value in place.
void Program::Store(Variant& slot, TypeKind kind, Variant value) {
    VarType vt = VarTypeOf(kind);
    if (vt != platform::varVariant && value.Type() != vt) value = value.AsType(vt);
    CheckText(value);
    slot = std::move(value);
}

// An Element carries its own flag for where its container lives. `frame` may be null only when the
// slot is global.
Variant& Program::SlotOf(const Expr& e, Frame* frame) {
    bool global = e.kind == ExprKind::Global || (e.kind == ExprKind::Element && e.global);
    return global ? globals_[e.slot] : frame->slots[e.slot];
}

TypeKind Program::SlotKind(const Expr& e, const Frame* frame) const {
    bool global = e.kind == ExprKind::Global || (e.kind == ExprKind::Element && e.global);
    return global ? unit_->globalKinds[e.slot] : frame->function->slotKinds[e.slot];
}

// Literals and plain variables return before the guard, so they cost neither a step nor a level.
// `x := a + 1` on locals takes two steps: one for the statement, one for the chain.
Variant Program::Eval(const Expr& e, Frame* frame) {
    switch (e.kind) {
        case ExprKind::Literal:
            return e.value;
        case ExprKind::Local:
            return frame->slots[e.slot];
        case ExprKind::Global:
            return globals_[e.slot];
        default:
            break;
    }
    DepthGuard guard(*this);
    switch (e.kind) {
        case ExprKind::Element:
            return EvalElement(e, frame);
        case ExprKind::External:
            return EvalExternal(e, frame);
        case ExprKind::Cast:
            return Eval(*e.args[0], frame).AsType(VarTypeOf(e.castType));
        case ExprKind::ArrayCtor:
            return Variant::ArrayOf(EvalArgs(e, frame));
        case ExprKind::Unary: {
            Variant v = Eval(*e.left, frame);
            if (e.op == Op::Not) return platform::VarNot(v);
            if (e.op == Op::Neg) return platform::VarNeg(v);
            return v;
        }
        case ExprKind::Chain:
            return EvalChain(e, frame);
        default:
            break;
    }
    return {};
}

// Applies the operators from left to right, with one operand more than operators: `10 - 4 - 3`
// goes 10, 6, 3. A long chain takes a single level of depth, however many operands it has.
Variant Program::EvalChain(const Expr& e, Frame* frame) {
    Variant acc = Eval(*e.args[0], frame);
    for (std::size_t i = 0; i < e.ops.size(); ++i) {
        Op op = e.ops[i];
        // Boolean and/or stop at the first operand that decides, as compiled Pascal does.
        if (acc.Type() == platform::varBoolean &&
            ((op == Op::And && acc.RawInteger() == 0) || (op == Op::Or && acc.RawInteger() != 0))) {
            // Skips this operand only, as later operators still apply: `True or X xor True` never
            // evaluates X but ends as False, where leaving the loop would give True.
            continue;
        }
        Variant right = Eval(*e.args[i + 1], frame);
        // A joined text is measured before it is made.
        if (budget_ != nullptr && op == Op::Add && acc.IsString() && right.IsString())
            budget_->CheckTextSize(acc.RawString().size() + right.RawString().size());
        acc = platform::VarOp(VariantOpOf(op), acc, right);
    }
    return acc;
}

std::vector<Variant> Program::EvalArgs(const Expr& e, Frame* frame) {
    std::vector<Variant> args;
    args.reserve(e.args.size());
    for (const ExprPtr& a : e.args) args.push_back(Eval(*a, frame));
    return args;
}

Variant Program::EvalExternal(const Expr& e, Frame* frame) {
    std::vector<Variant> args = EvalArgs(e, frame);
    Variant value;
    // The host is asked first, so its answer wins over a function of this unit with the same name.
    if (host_ != nullptr && host_->GetValue(*this, e, args, value)) {
        // A host value does not pass through `Store` here, so its size is checked separately.
        CheckText(value);
        return value;
    }
    if (e.function != nullptr) return CallOwn(e, args, frame);
    throw RuntimeError("Nieznany identyfikator: " + e.name);
}

// Var parameters work by copying in and out. With `n` at 5 and a body that adds 2, `Call` leaves 7
// in `args[0]` and `Assign` then writes it to `n`; until the call returns, `n` itself still holds
// 5.
Variant Program::CallOwn(const Expr& site, std::vector<Variant>& args, Frame* frame) {
    const Function& f = *site.function;
    Variant result = Call(f, args);
    for (std::size_t i = 0; i < f.params.size(); ++i) {
        if (f.params[i].mode != ParamMode::Var) continue;
        const Expr& arg = *site.args[i];
        // Other arguments, such as `a + 1`, have no variable to write to, and their final value is
        // dropped.
        if (arg.kind == ExprKind::Local || arg.kind == ExprKind::Global ||
            arg.kind == ExprKind::Element) {
            Assign(arg, std::move(args[i]), frame);
        }
    }
    return result;
}

Variant Program::EvalElement(const Expr& e, Frame* frame) {
    // Indices come before the container is looked at, so a change made by a function called in an
    // index is seen.
    std::vector<Variant> indices = EvalArgs(e, frame);
    const Variant& container = SlotOf(e, frame);
    if (container.IsArray()) {
        if (indices.size() == 1) return container.GetElement({ToIndex(indices[0])});
        if (indices.size() == 2) {
            return container.GetElement({ToIndex(indices[0]), ToIndex(indices[1])});
        }
        IndexOutOfRange();
    }
    if (container.IsString() && indices.size() == 1) {
        std::size_t begin = 0, end = 0;
        if (!CharacterBytes(container.RawString(), indices[0].ToInt64(), begin, end)) {
            IndexOutOfRange();
        }
        // One whole code point, which may be several bytes long.
        return Variant(container.RawString().substr(begin, end - begin));
    }
    throw RuntimeError("Zmienna " + e.name + " nie jest tablicą");
}

void Program::Assign(const Expr& target, Variant value, Frame* frame) {
    switch (target.kind) {
        case ExprKind::Local:
        case ExprKind::Global:
            Store(SlotOf(target, frame), SlotKind(target, frame), std::move(value));
            return;
        case ExprKind::Element: {
            std::vector<Variant> indices = EvalArgs(target, frame);
            Variant& container = SlotOf(target, frame);
            if (container.IsArray()) {
                if (indices.size() == 1) {
                    container.PutElement({ToIndex(indices[0])}, value);
                } else if (indices.size() == 2) {
                    container.PutElement({ToIndex(indices[0]), ToIndex(indices[1])}, value);
                } else {
                    IndexOutOfRange();
                }
                return;
            }
            if (container.IsString() && indices.size() == 1) {
                // Works on a copy, so a bad index or an oversized result leaves the variable as it
                // was.
                std::string text = container.RawString();
                std::size_t begin = 0, end = 0;
                if (!CharacterBytes(text, indices[0].ToInt64(), begin, end)) IndexOutOfRange();
                // The replacement may have any length: putting "XY" at index 2 of "abc" gives
                // "aXYc", measured beforehand as 3 - 1 + 2 = 4 bytes.
                const std::string part = value.ToString();
                if (budget_ != nullptr)
                    budget_->CheckTextSize(text.size() - (end - begin) + part.size());
                text.replace(begin, end - begin, part);
                container = Variant(std::move(text));
                return;
            }
            throw RuntimeError("Zmienna " + target.name + " nie jest tablicą");
        }
        case ExprKind::External: {
            std::vector<Variant> args = EvalArgs(target, frame);
            // Unlike reading, assigning has no fallback to the unit's own functions; a name the
            // host refuses is an error.
            if (host_ != nullptr && host_->SetValue(*this, target, args, value)) return;
            throw RuntimeError("Nieznany identyfikator: " + target.name);
        }
        default:
            throw RuntimeError("Nie można przypisać wartości do " + target.name);
    }
}

bool Program::Truth(const Expr& e, Frame& frame) { return Eval(e, &frame).ToBool(); }

// The first flow other than Normal ends the list and goes up. Loops consume Break and Continue;
// Exit rises to `Call`, which ignores it, so only the current function ends.
Program::Flow Program::ExecList(const StmtList& list, Frame& frame) {
    for (const StmtPtr& s : list) {
        Flow flow = Exec(s.get(), frame);
        if (flow != Flow::Normal) return flow;
    }
    return Flow::Normal;
}

Program::Flow Program::Exec(const Stmt* s, Frame& frame) {
    // An empty statement or absent else branch; it costs no step.
    if (s == nullptr) return Flow::Normal;
    DepthGuard guard(*this);
    switch (s->kind) {
        case StmtKind::Compound:
            return ExecList(s->body, frame);
        case StmtKind::Assign: {
            // The value is computed before the target's indices are evaluated.
            Variant value = Eval(*s->value, &frame);
            Assign(*s->target, std::move(value), &frame);
            return Flow::Normal;
        }
        case StmtKind::Call:
            Eval(*s->target, &frame);
            return Flow::Normal;
        case StmtKind::If:
            for (const IfArm& arm : s->ifArms) {
                if (Truth(*arm.condition, frame)) return Exec(arm.body.get(), frame);
            }
            return Exec(s->elseBody.get(), frame);
        case StmtKind::Case: {
            Variant selector = Eval(*s->value, &frame);
            for (const CaseArm& arm : s->arms) {
                for (const CaseLabel& label : arm.labels) {
                    // Labels are tried in order and the first match wins. For `3..7`, selector 5
                    // passes both comparisons, while selector 2 fails the first and the upper
                    // bound is not evaluated.
                    Variant low = Eval(*label.low, &frame);
                    bool match = label.high
                                     ? selector >= low && selector <= Eval(*label.high, &frame)
                                     : selector == low;
                    if (match) return Exec(arm.body.get(), frame);
                }
            }
            return ExecList(s->otherBody, frame);
        }
        case StmtKind::For:
            return ExecFor(*s, frame);
        case StmtKind::While:
            while (Truth(*s->value, frame)) {
                // Charges the turn itself: with an empty body and a plain variable as condition
                // nothing else takes a step, and an endless loop would escape the budget.
                Step();
                Flow flow = Exec(s->loopBody.get(), frame);
                if (flow == Flow::Break) break;
                if (flow == Flow::Exit) return flow;
            }
            return Flow::Normal;
        case StmtKind::Repeat:
            do {
                Step();
                Flow flow = ExecList(s->body, frame);
                // Leaves without testing the until condition, whereas Continue still goes on to
                // test it.
                if (flow == Flow::Break) break;
                if (flow == Flow::Exit) return flow;
            } while (!Truth(*s->value, frame));
            return Flow::Normal;
        case StmtKind::Break:
            return Flow::Break;
        case StmtKind::Continue:
            return Flow::Continue;
        case StmtKind::Exit:
            if (s->value) {
                // Relies on the function having a result slot; the index is not tested here.
                Store(frame.slots[frame.function->resultSlot],
                      frame.function->slotKinds[frame.function->resultSlot],
                      Eval(*s->value, &frame));
            }
            return Flow::Exit;
        case StmtKind::TryExcept:
            return ExecTryExcept(*s, frame);
        case StmtKind::TryFinally:
            return ExecTryFinally(*s, frame);
        case StmtKind::Raise:
            if (s->value) throw RuntimeError(platform::VarToStr(Eval(*s->value, &frame)));
            if (std::exception_ptr current = std::current_exception()) {
                std::rethrow_exception(current);
            }
            throw RuntimeError("Instrukcja RAISE poza obsługą wyjątku");
    }
    return Flow::Normal;
}

// Both bounds are evaluated once, and the count runs apart from the script's variable, so changing
// either in the body does not alter the number of turns. After `1 to 3` the variable holds 3; when
// no turn runs it keeps its old value.
Program::Flow Program::ExecFor(const Stmt& s, Frame& frame) {
    std::int64_t from = Eval(*s.value, &frame).ToInt64();
    std::int64_t to = Eval(*s.limit, &frame).ToInt64();
    // The 64-bit counter lets a loop up to 2147483647 end, as it can step one past the 32-bit
    // range.
    for (std::int64_t i = from; s.downto ? i >= to : i <= to; s.downto ? --i : ++i) {
        Assign(
            *s.target,
            i >= INT32_MIN && i <= INT32_MAX ? Variant(static_cast<std::int32_t>(i)) : Variant(i),
            &frame);
        Step();
        Flow flow = Exec(s.loopBody.get(), frame);
        if (flow == Flow::Break) break;
        if (flow == Flow::Exit) return flow;
    }
    return Flow::Normal;
}

// The rethrowing clauses must stay above the std::exception one, which would otherwise take errors
// such as bad_alloc and pass them to the script. Exit and Break inside the body are return values,
// so they do not trigger the handler.
Program::Flow Program::ExecTryExcept(const Stmt& s, Frame& frame) {
    try {
        return ExecList(s.body, frame);
    } catch (const SilentAbort&) {
        throw;
    } catch (const LimitExceeded&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        // The handler runs inside the catch so that a bare `raise` re-raises this error.
        if (!s.hasHandlers) return ExecList(s.otherBody, frame);
        const ExceptHandler& handler = s.handlers.front();  // every error is an Exception
        // The slot is negative when the handler names no variable. The script receives the message
        // text, not an object.
        if (handler.slot >= 0) frame.slots[handler.slot] = Variant(std::string(error.what()));
        return Exec(handler.body.get(), frame);
    }
}

Program::Flow Program::ExecTryFinally(const Stmt& s, Frame& frame) {
    Flow flow;
    try {
        flow = ExecList(s.body, frame);
    } catch (...) {
        // The flow is ignored, so an `exit` here does not cancel the error, but an error raised
        // here replaces it. Once the step budget is spent, the block's first statement throws
        // again.
        ExecList(s.otherBody, frame);
        throw;
    }
    Flow after = ExecList(s.otherBody, frame);
    // A jump out of the finally part overrides the body's: Exit then Normal stays Exit, Exit then
    // Break becomes Break.
    return after != Flow::Normal ? after : flow;
}

}  // namespace qo::formmodel::script
