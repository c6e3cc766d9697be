#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formmodel/script/ast.h"
#include "platform/variant.h"

namespace qo::formmodel::script {

// Deepest recursion of evaluation (nested calls, expressions and statements together) one program
// allows at run time before it stops the script with an error instead of exhausting the stack.
inline constexpr int kMaxRunDepth = 1000;

// Limits of one script run. They hold across the units a run calls into, so that neither an
// endless loop nor a text that keeps doubling can take the host with it.
struct RunLimits {
    std::uint64_t MaxSteps = 100'000'000;
    std::size_t MaxTextBytes = std::size_t{256} << 20;
};

// The steps taken by the run under way, counted against its limits.
class RunBudget {
public:
    RunLimits Limits;

    void Reset() { steps_ = 0; }
    // One statement, expression or loop turn; throws LimitExceeded past the budget.
    void Step() {
        if (++steps_ > Limits.MaxSteps) StepsExceeded();
    }
    // Throws LimitExceeded when a text of that many bytes would pass the limit.
    void CheckTextSize(std::size_t bytes) const {
        if (bytes > Limits.MaxTextBytes) TextExceeded();
    }
    void CheckText(const platform::Variant& value) const {
        if (value.IsString()) CheckTextSize(value.RawString().size());
    }

private:
    [[noreturn]] void StepsExceeded() const;
    [[noreturn]] void TextExceeded() const;

    std::uint64_t steps_ = 0;
};

class Program;

// Resolves what a unit does not know itself. `site` is the External expression: its name as
// written and upper-cased, and its argument expressions (whose `name` is the identifier written
// for a plain designator). `args` are the evaluated arguments and may be converted in place.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    virtual bool GetValue(const Program& caller, const Expr& site,
                          std::vector<platform::Variant>& args, platform::Variant& value) = 0;
    virtual bool SetValue(const Program& caller, const Expr& site,
                          std::vector<platform::Variant>& args, const platform::Variant& value) = 0;
};

// One compiled unit with its global state, run by walking its syntax tree.
class Program {
public:
    // Without a budget a run has no limits.
    explicit Program(ScriptHost* host = nullptr, RunBudget* budget = nullptr)
        : host_(host), budget_(budget) {}

    // Parses `source` and sets up the unit's globals; the previous unit is discarded first, also
    // when the new one fails (CompileError).
    void Compile(std::string_view source, std::string_view unitName, int firstLine = 1);
    void Clear();
    bool IsCompiled() const { return unit_ != nullptr; }
    const Unit* GetUnit() const { return unit_.get(); }

    // The unit's function of that upper-cased name, or null.
    const Function* FindFunction(const std::string& upperName) const;
    // Calls a function of this unit; each argument is converted to its parameter's declared
    // type, and var parameters hand their final values back through `args`. Errors raised by
    // the script propagate (RuntimeError, platform::EVariantError, errors of the host).
    platform::Variant Call(const Function& function, std::vector<platform::Variant>& args);

private:
    enum class Flow { Normal, Break, Continue, Exit };
    struct Frame {
        const Function* function;
        std::vector<platform::Variant>& slots;
    };
    class DepthGuard;

    platform::Variant Eval(const Expr& e, Frame* frame);
    platform::Variant EvalChain(const Expr& e, Frame* frame);
    platform::Variant EvalExternal(const Expr& e, Frame* frame);
    platform::Variant EvalElement(const Expr& e, Frame* frame);
    std::vector<platform::Variant> EvalArgs(const Expr& e, Frame* frame);
    platform::Variant CallOwn(const Expr& site, std::vector<platform::Variant>& args, Frame* frame);

    Flow Exec(const Stmt* s, Frame& frame);
    Flow ExecList(const StmtList& list, Frame& frame);
    Flow ExecFor(const Stmt& s, Frame& frame);
    Flow ExecTryExcept(const Stmt& s, Frame& frame);
    Flow ExecTryFinally(const Stmt& s, Frame& frame);
    void Assign(const Expr& target, platform::Variant value, Frame* frame);
    void Store(platform::Variant& slot, TypeKind kind, platform::Variant value);
    bool Truth(const Expr& e, Frame& frame);
    platform::Variant& SlotOf(const Expr& e, Frame* frame);
    TypeKind SlotKind(const Expr& e, const Frame* frame) const;

    void Step() {
        if (budget_ != nullptr) budget_->Step();
    }
    void CheckText(const platform::Variant& value) const {
        if (budget_ != nullptr) budget_->CheckText(value);
    }

    ScriptHost* host_;
    RunBudget* budget_;
    std::unique_ptr<Unit> unit_;
    std::vector<platform::Variant> globals_;
    int depth_ = 0;
};

// The declared type's value of a fresh variable: 0, '', False, a new array, or Unassigned.
platform::Variant DefaultValue(const TypeRef& type);
// The Variant type a declared type converts to (varVariant for untyped ones).
platform::VarType VarTypeOf(TypeKind kind);

}  // namespace qo::formmodel::script
