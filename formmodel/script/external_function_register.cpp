#include "formmodel/script/external_function_register.h"

#include <algorithm>
#include <utility>

#include "platform/string_list.h"

namespace qo::formmodel {

using platform::Variant;
using platform::VarType;

std::string ScriptNameKey(std::string_view name) {
    std::string key(name);
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return key;
}

Variant ConvertScriptArgument(const Variant& value, VarType type) {
    if ((type & platform::varArray) != 0 && value.IsArray()) {
        VarType base = type & platform::varTypeMask;
        int low = value.ArrayLowBound(1);
        int high = value.ArrayHighBound(1);
        Variant result = Variant::CreateArray({{low, high}}, base);
        for (int i = low; i <= high; ++i) {
            result.PutElement({i}, value.GetElement({i}).AsType(base));
        }
        return result;
    }
    return value.AsType(type);
}

void TOrvikExternalFunctionRegister::Insert(List& list, const std::string& name,
                                            TRExternalFunction* function) {
    std::string key = ScriptNameKey(name);
    // Like a sorted string list accepting duplicates, a new entry goes before its equals.
    auto at = std::lower_bound(list.begin(), list.end(), key,
                               [](const Entry& e, const std::string& k) { return e.Key < k; });
    list.insert(at, Entry{std::move(key), function});
}

void TOrvikExternalFunctionRegister::AddFunction(std::unique_ptr<TRExternalFunction> function) {
    std::string key = ScriptNameKey(function->FunctionNameOrg);
    auto it = std::lower_bound(FListOrg.begin(), FListOrg.end(), key,
                               [](const Entry& e, const std::string& k) { return e.Key < k; });
    if (it != FListOrg.end() && it->Key == key) {
        it->Function->IsOverloaded = true;
        function->IsOverloaded = true;
    }
    Insert(FList, function->FunctionName, function.get());
    Insert(FListOrg, function->FunctionNameOrg, function.get());
    FOwned.push_back(std::move(function));
}

namespace {

std::vector<std::string> SplitNames(std::string_view names) {
    platform::StringList list;
    list.SetCommaText(names);
    std::vector<std::string> result;
    for (int i = 0; i < list.Count(); ++i) {
        if (!list[i].empty()) result.push_back(list[i]);
    }
    return result;
}

std::unique_ptr<TRExternalFunction> NewFunction(const std::string& name, VarType ResultType,
                                                const std::vector<VarType>& ArgsTypes) {
    auto f = std::make_unique<TRExternalFunction>();
    f->ArgsTypes = ArgsTypes;
    f->ResultType = ResultType;
    f->FunctionName = name;
    f->FunctionNameOrg = name;
    return f;
}

}  // namespace

void TOrvikExternalFunctionRegister::Add(std::string_view Names, VarType ResultType,
                                         const std::vector<VarType>& ArgsTypes,
                                         TExternalGetFunction Getter, TExternalSetFunction Setter) {
    for (const std::string& name : SplitNames(Names)) {
        auto f = NewFunction(name, ResultType, ArgsTypes);
        f->GetFunction = Getter;
        f->SetFunction = Setter;
        AddFunction(std::move(f));
    }
}

void TOrvikExternalFunctionRegister::AddGlobal(std::string_view Names, VarType ResultType,
                                               const std::vector<VarType>& ArgsTypes,
                                               TGlobalExternalGetFunction Getter,
                                               TGlobalExternalSetFunction Setter) {
    for (const std::string& name : SplitNames(Names)) {
        auto f = NewFunction(name, ResultType, ArgsTypes);
        f->GetGlobalFunction = Getter;
        f->SetGlobalFunction = Setter;
        AddFunction(std::move(f));
    }
}

TRExternalFunction* TOrvikExternalFunctionRegister::ItemByFunctionName(
    std::string_view Name) const {
    std::string key = ScriptNameKey(Name);
    auto it = std::lower_bound(FList.begin(), FList.end(), key,
                               [](const Entry& e, const std::string& k) { return e.Key < k; });
    return it != FList.end() && it->Key == key ? it->Function : nullptr;
}

std::size_t TOrvikExternalFunctionRegister::IndexOf(const TRExternalFunction* item) const {
    std::string key = ScriptNameKey(item->FunctionName);
    auto it = std::lower_bound(FList.begin(), FList.end(), key,
                               [](const Entry& e, const std::string& k) { return e.Key < k; });
    for (; it != FList.end() && it->Key == key; ++it) {
        if (it->Function == item) return static_cast<std::size_t>(it - FList.begin());
    }
    auto found = std::find_if(FList.begin(), FList.end(),
                              [item](const Entry& e) { return e.Function == item; });
    return static_cast<std::size_t>(found - FList.begin());
}

TRExternalFunction* TOrvikExternalFunctionRegister::NextItem(const TRExternalFunction* Item) const {
    std::size_t i = IndexOf(Item);
    if (i + 1 >= FList.size() || FList[i + 1].Key != FList[i].Key) return nullptr;
    return FList[i + 1].Function;
}

TRExternalFunction* TOrvikExternalFunctionRegister::PrevItem(const TRExternalFunction* Item) const {
    std::size_t i = IndexOf(Item);
    if (i == 0 || i >= FList.size() || FList[i - 1].Key != FList[i].Key) return nullptr;
    return FList[i - 1].Function;
}

TRExternalFunction* TOrvikExternalFunctionRegister::ReadItems(int Index) const {
    return FList.at(static_cast<std::size_t>(Index)).Function;
}

void TOrvikExternalFunctionRegister::Refresh() {
    for (Entry& e : FList) e.Key = ScriptNameKey(e.Function->FunctionName);
    std::stable_sort(FList.begin(), FList.end(),
                     [](const Entry& a, const Entry& b) { return a.Key < b.Key; });
}

}  // namespace qo::formmodel
