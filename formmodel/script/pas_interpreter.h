#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formmodel/script/external_function_register.h"
#include "formmodel/script/program.h"
#include "platform/string_list.h"
#include "platform/variant.h"

namespace qo::formmodel {

// A method an object offers to scripts by name: a getter, a setter, or both.
struct ScriptMethod {
    std::string Name;
    TExternalGetFunction Get;
    TExternalSetFunction Set;
};

// An object whose methods `RegisterFunctionNames` can bind by name (the "published" methods).
class ScriptMethodTable {
public:
    virtual ~ScriptMethodTable() = default;
    virtual const std::vector<ScriptMethod>& ScriptMethods() const = 0;
};

class TOrvikPasInterpreter;

using TOrvikPasInterpreterGetValueEvent =
    std::function<void(TOrvikPasInterpreter* Sender, const std::string& Identifier,
                       platform::Variant& Value, TOrvikPasInterpreterArgs& Args, bool& Done)>;
using TOrvikPasInterpreterSetValueEvent =
    std::function<void(TOrvikPasInterpreter* Sender, const std::string& Identifier,
                       const platform::Variant& Value, TOrvikPasInterpreterArgs& Args, bool& Done)>;
using TOrvikPasInterpreterUnitSourceEvent =
    std::function<void(const std::string& UnitName, std::string& Source, bool& Done)>;

// Host of the form definitions' scripts: the library text `PasLIB` becomes unit "LibUnit", the
// main text `Pas` unit "MainUnit"; both compile on demand, `Run` calls a function of the main unit,
// and every identifier the units do not know is resolved here: functions of the library unit, the
// owner's events and the function register. Errors never escape a run; they collect in `Errors`.
class TOrvikPasInterpreter : private script::ScriptHost {
public:
    TOrvikPasInterpreter();
    ~TOrvikPasInterpreter() override;
    TOrvikPasInterpreter(const TOrvikPasInterpreter&) = delete;
    TOrvikPasInterpreter& operator=(const TOrvikPasInterpreter&) = delete;

    platform::StringList& Pas() { return FPas; }
    void SetPas(const platform::StringList& Value);
    platform::StringList& PasLIB() { return FPasLib; }
    void SetPasLIB(const platform::StringList& Value);

    bool Modified() const;
    void SetModified(bool Value);
    bool ModifiedLib() const;
    void SetModifiedLib(bool Value);

    ScriptMethodTable* MainObject() const { return FMainObject; }
    void SetMainObject(ScriptMethodTable* Value) { FMainObject = Value; }

    platform::StringList& Errors() { return FErrors; }
    TOrvikExternalFunctionRegister& ExternalFunctionRegister() {
        return *FExternalFunctionRegister;
    }

    // Folders that include lines are resolved in, the first holding the file winning (the
    // definition's folder, then the others the owner chooses); without any no include file is
    // found, and a name never reaches outside them.
    const std::vector<std::filesystem::path>& IncludeFolders() const { return FIncludeFolders; }
    void SetIncludeFolders(std::vector<std::filesystem::path> Value) {
        FIncludeFolders = std::move(Value);
    }

    // Step budget and text size limit of each run (generous defaults; owners may set others).
    const script::RunLimits& Limits() const { return FBudget.Limits; }
    void SetLimits(const script::RunLimits& Value) { FBudget.Limits = Value; }
    // For functions that would make a text of that many bytes: ends the run past the limit.
    void CheckTextSize(std::size_t Bytes) const { FBudget.CheckTextSize(Bytes); }

    void SetOnGetValue(TOrvikPasInterpreterGetValueEvent Value) { FOnGetValue = std::move(Value); }
    void SetOnSetValue(TOrvikPasInterpreterSetValueEvent Value) { FOnSetValue = std::move(Value); }
    void SetOnGetUnitSource(TOrvikPasInterpreterUnitSourceEvent Value) {
        FOnGetUnitSource = std::move(Value);
    }

    // Compiles what changed, then calls the main unit's function `FunctionName` without
    // arguments; a run-time error becomes an error line and leaves `Result` unassigned.
    virtual void Run(const std::string& FunctionName, platform::Variant& Result);
    void Compile();
    void AddErr(std::string_view Text);

    // Registers names bound to methods of `MainObject` found by name; an empty method name
    // binds nothing. Throws std::runtime_error when `MainObject` has no such method.
    void RegisterFunctionNames(std::string_view Names, platform::VarType ResultType,
                               const std::vector<platform::VarType>& ArgsTypes,
                               std::string_view GetterName, std::string_view SetterName);
    void RegisterFunction(std::string_view Names, platform::VarType ResultType,
                          const std::vector<platform::VarType>& ArgsTypes,
                          TExternalGetFunction Getter, TExternalSetFunction Setter);
    void RegisterGlobalFunction(std::string_view Names, platform::VarType ResultType,
                                const std::vector<platform::VarType>& ArgsTypes,
                                TGlobalExternalGetFunction Getter,
                                TGlobalExternalSetFunction Setter);
    // The method of `MainObject` with that name (any case), or null.
    const ScriptMethod* FindFunctions(std::string_view MethodName) const;

    // Pascal declarations of the registered functions, and of the main unit's functions; each
    // returns the number of lines written.
    int LibFunctionsInfo(platform::StringList& List) const;
    int PasFunctionsInfo(platform::StringList& List) const;

private:
    bool GetValue(const script::Program& caller, const script::Expr& site,
                  std::vector<platform::Variant>& args, platform::Variant& value) override;
    bool SetValue(const script::Program& caller, const script::Expr& site,
                  std::vector<platform::Variant>& args, const platform::Variant& value) override;

    class ArgsLease;

    script::ScriptHost* AsHost() { return this; }
    void FillArgs(const script::Expr& site, std::vector<platform::Variant>& args,
                  TOrvikPasInterpreterArgs& out) const;
    TRExternalFunction* LookupRegister(const script::Expr& site, TOrvikPasInterpreterArgs& args);
    bool CompileUnit(script::Program& program, const platform::StringList& text,
                     const std::string& unitName);
    void PrepareUses(const script::Program& program);
    std::string ExpandIncludes(const platform::StringList& text);

    platform::StringList FErrors;
    ScriptMethodTable* FMainObject = nullptr;
    script::RunBudget FBudget;
    int FRunDepth = 0;  // a run started from inside a run shares its budget
    std::unique_ptr<TOrvikExternalFunctionRegister> FExternalFunctionRegister;
    std::unique_ptr<script::Program> FPasInterpreter;
    std::unique_ptr<script::Program> FLibInterpreter;
    TOrvikPasInterpreterUnitSourceEvent FOnGetUnitSource;
    TOrvikPasInterpreterGetValueEvent FOnGetValue;
    TOrvikPasInterpreterSetValueEvent FOnSetValue;
    platform::StringList FPas;
    platform::StringList FPasLib;
    std::string FPasLibOld;
    std::string FPasOld;
    std::vector<std::filesystem::path> FIncludeFolders;
    // Argument blocks reused across calls, one per level of calls nested inside a function.
    std::vector<std::unique_ptr<TOrvikPasInterpreterArgs>> FArgsPool;
    std::size_t FArgsInUse = 0;
    // Units named in `uses` and supplied by OnGetUnitSource, by upper-cased name.
    std::map<std::string, std::unique_ptr<script::Program>> FUsedUnits;
};

}  // namespace qo::formmodel
