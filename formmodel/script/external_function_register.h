#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/variant.h"

namespace qo::formmodel {

// Most arguments one call of an external function may carry.
inline constexpr int kMaxExternalArgs = 33;

// The arguments of one call of an external function; entries 0 .. Count-1 are used.
struct TOrvikPasInterpreterArgs {
    int Count = 0;
    std::string Identifier;                           // the name called, as written
    std::array<std::string, kMaxExternalArgs> Names;  // identifier written as the argument, or ""
    std::array<platform::VarType, kMaxExternalArgs> Types{};
    std::array<platform::Variant, kMaxExternalArgs> Values;
};

using TExternalGetFunction =
    std::function<void(platform::Variant& Value, TOrvikPasInterpreterArgs& Args)>;
using TExternalSetFunction =
    std::function<void(const platform::Variant& Value, TOrvikPasInterpreterArgs& Args)>;
using TGlobalExternalGetFunction = void (*)(platform::Variant& Value,
                                            TOrvikPasInterpreterArgs& Args);
using TGlobalExternalSetFunction = void (*)(const platform::Variant& Value,
                                            TOrvikPasInterpreterArgs& Args);

// One registered function. An argument type with varArray set stands for an open array whose
// elements are converted to the base type.
struct TRExternalFunction {
    std::vector<platform::VarType> ArgsTypes;
    std::string FunctionName;
    std::string FunctionNameOrg;
    TExternalGetFunction GetFunction;
    TGlobalExternalGetFunction GetGlobalFunction = nullptr;
    platform::VarType ResultType = platform::varEmpty;
    TExternalSetFunction SetFunction;
    TGlobalExternalSetFunction SetGlobalFunction = nullptr;
    bool IsOverloaded = false;
};

// The functions a script may call besides its own: names compared without regard to case,
// a name registered again adds an overload told apart by the number of arguments.
class TOrvikExternalFunctionRegister {
public:
    // `Names` is comma text: each name is registered with the same signature.
    void Add(std::string_view Names, platform::VarType ResultType,
             const std::vector<platform::VarType>& ArgsTypes, TExternalGetFunction Getter,
             TExternalSetFunction Setter);
    void AddGlobal(std::string_view Names, platform::VarType ResultType,
                   const std::vector<platform::VarType>& ArgsTypes,
                   TGlobalExternalGetFunction Getter, TGlobalExternalSetFunction Setter);

    // The first of the entries with that name, or null.
    TRExternalFunction* ItemByFunctionName(std::string_view Name) const;
    // The neighbour of `Item` when it has the same name, else null.
    TRExternalFunction* NextItem(const TRExternalFunction* Item) const;
    TRExternalFunction* PrevItem(const TRExternalFunction* Item) const;
    TRExternalFunction* ReadItems(int Index) const;
    int Count() const { return static_cast<int>(FList.size()); }
    // Re-sorts after each entry takes its function's current FunctionName.
    void Refresh();

private:
    struct Entry {
        std::string Key;  // upper-cased name
        TRExternalFunction* Function;
    };
    using List = std::vector<Entry>;

    void AddFunction(std::unique_ptr<TRExternalFunction> function);
    static void Insert(List& list, const std::string& name, TRExternalFunction* function);
    std::size_t IndexOf(const TRExternalFunction* item) const;

    std::vector<std::unique_ptr<TRExternalFunction>> FOwned;
    List FList;
    List FListOrg;
};

// Upper-cases ASCII letters, the way script identifiers are compared.
std::string ScriptNameKey(std::string_view name);

// Converts a value to a registered argument type: element by element for an open array.
platform::Variant ConvertScriptArgument(const platform::Variant& value, platform::VarType type);

}  // namespace qo::formmodel
