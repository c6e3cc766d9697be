#include "formmodel/script/pas_interpreter.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include "formmodel/script/script_error.h"
#include "platform/codepage.h"
#include "platform/file_lookup.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"

namespace qo::formmodel {

using platform::StringList;
using platform::Trim;
using platform::Variant;
using platform::VarType;

namespace {

constexpr const char* kLibUnit = "LibUnit";
constexpr const char* kMainUnit = "MainUnit";
// Include lines one expansion may replace; a file that includes itself ends there.
constexpr int kMaxIncludes = 64;

bool ContainsIncludeMark(std::string_view text) {
    for (std::size_t p = text.find("{$"); p != std::string_view::npos; p = text.find("{$", p + 1)) {
        if (p + 2 < text.size() && (text[p + 2] == 'I' || text[p + 2] == 'i')) return true;
    }
    return false;
}

// The lines of an include file, as UTF-8 (files that are not UTF-8 are read as Windows-1250).
bool ReadIncludeFile(const std::filesystem::path& path, std::vector<std::string>& lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    if (!platform::IsValidUtf8(bytes)) bytes = platform::Cp1250ToUtf8(bytes);
    StringList list;
    list.SetText(bytes);
    lines = list.Strings();
    return true;
}

std::string ParameterTypeName(VarType type) {
    if ((type & platform::varArray) != 0) {
        return "array of " + platform::VarTypeName(type & platform::varTypeMask);
    }
    return platform::VarTypeName(type);
}

}  // namespace

TOrvikPasInterpreter::TOrvikPasInterpreter()
    : FExternalFunctionRegister(std::make_unique<TOrvikExternalFunctionRegister>()),
      FPasInterpreter(std::make_unique<script::Program>(AsHost(), &FBudget)),
      FLibInterpreter(std::make_unique<script::Program>(AsHost(), &FBudget)) {}

TOrvikPasInterpreter::~TOrvikPasInterpreter() = default;

void TOrvikPasInterpreter::SetPas(const StringList& Value) {
    if (Value.Text() != FPas.Text()) FPas.SetText(Value.Text());
}

void TOrvikPasInterpreter::SetPasLIB(const StringList& Value) {
    if (Value.Text() != FPasLib.Text()) FPasLib.SetText(Value.Text());
}

bool TOrvikPasInterpreter::Modified() const { return FPas.Text() != FPasOld || ModifiedLib(); }

void TOrvikPasInterpreter::SetModified(bool Value) {
    FPasOld = FPas.Text() + (Value ? "modified" : "");
}

bool TOrvikPasInterpreter::ModifiedLib() const { return FPasLib.Text() != FPasLibOld; }

void TOrvikPasInterpreter::SetModifiedLib(bool Value) {
    FPasLibOld = FPasLib.Text() + (Value ? "modified" : "");
}

void TOrvikPasInterpreter::AddErr(std::string_view Text) { FErrors.Add(Text); }

std::string TOrvikPasInterpreter::ExpandIncludes(const StringList& text) {
    std::vector<std::string> lines = text.Strings();
    if (ContainsIncludeMark(text.Text())) {
        int expanded = 0;
        // Every line is looked at, the inserted ones too, so includes inside included files work.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string up = platform::AnsiUpperCase(lines[i]);
            if (up.find("{$I") == std::string::npos) continue;
            up = Trim(up);
            std::size_t p = up.find("{$I");
            std::size_t q = up.find('}');
            if (q == std::string::npos || q < p + 5 || ++expanded > kMaxIncludes) {
                AddErr("Wystąpił błąd interpretacji instrukcji: " + up);
                break;
            }
            std::string name = Trim(up.substr(p + 4, q - (p + 4)));
            std::vector<std::string> included;
            std::optional<std::filesystem::path> path;
            for (const auto& folder : FIncludeFolders) {
                if (!folder.empty()) path = platform::FindFileInFolder(folder, name);
                if (path) break;
            }
            if (!path || !ReadIncludeFile(*path, included)) {
                AddErr("Nie odnalazłem pliku: " + name);
                break;
            }
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            std::size_t at = i;
            for (std::string& line : included) {
                if (Trim(line).empty()) continue;
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at++), std::move(line));
            }
            --i;  // look at the first inserted line next
        }
    }
    std::string joined;
    for (const std::string& line : lines) {
        joined += line;
        joined += '\n';
    }
    return joined;
}

bool TOrvikPasInterpreter::CompileUnit(script::Program& program, const StringList& text,
                                       const std::string& unitName) {
    std::string source = "unit " + unitName + ";\n" + ExpandIncludes(text) + "end.";
    try {
        // The unit header is line 0, so positions count the script's own lines from 1.
        program.Compile(source, unitName, 0);
        PrepareUses(program);
        return true;
    } catch (const std::exception& error) {
        program.Clear();
        AddErr(std::string("Wystąpił błąd kompilacji: ") + error.what() + " ");
        return false;
    }
}

void TOrvikPasInterpreter::PrepareUses(const script::Program& program) {
    for (const std::string& name : program.GetUnit()->uses) {
        std::string key = ScriptNameKey(name);
        if (key == ScriptNameKey(kLibUnit) || FUsedUnits.count(key) != 0) continue;
        std::string source;
        bool done = false;
        if (FOnGetUnitSource) FOnGetUnitSource(name, source, done);
        if (!done) {
            throw script::CompileError(program.GetUnit()->name + ": nieznany moduł '" + name + "'");
        }
        auto used = std::make_unique<script::Program>(AsHost(), &FBudget);
        used->Compile(source, name);
        FUsedUnits.emplace(key, std::move(used));
        PrepareUses(*FUsedUnits.at(key));
    }
}

void TOrvikPasInterpreter::Compile() {
    if (!Modified()) return;
    if (FRunDepth == 0) FBudget.Reset();
    FUsedUnits.clear();
    if (ModifiedLib()) {
        if (!CompileUnit(*FLibInterpreter, FPasLib, kLibUnit)) {
            FPasInterpreter->Clear();
            return;
        }
        FPasLibOld = FPasLib.Text();
    }
    if (CompileUnit(*FPasInterpreter, FPas, kMainUnit)) FPasOld = FPas.Text();
}

void TOrvikPasInterpreter::Run(const std::string& FunctionName, Variant& Result) {
    Result = Variant();
    struct Depth {
        int& depth;
        ~Depth() { --depth; }
    } depth{++FRunDepth};
    if (FRunDepth == 1) FBudget.Reset();
    Compile();
    if (!FPasInterpreter->IsCompiled()) return;  // the compilation error is already reported
    try {
        const script::Function* f = FPasInterpreter->FindFunction(ScriptNameKey(FunctionName));
        if (f == nullptr) throw script::RuntimeError("Nieznany identyfikator: " + FunctionName);
        std::vector<Variant> noArgs;
        Result = FPasInterpreter->Call(*f, noArgs);
    } catch (const script::SilentAbort&) {
        Result = Variant();
    } catch (const std::bad_alloc&) {
        Result = Variant();
        AddErr("Wystąpił błąd: Zabrakło pamięci dla skryptu ");
    } catch (const std::exception& error) {
        Result = Variant();
        AddErr(std::string("Wystąpił błąd: ") + error.what() + " ");
    } catch (...) {
        Result = Variant();
        AddErr("Wystąpił błąd: nieznany wyjątek ");
    }
}

// Lends an argument block from the pool for one call and empties it afterwards, so a call costs
// no construction of all 33 entries.
class TOrvikPasInterpreter::ArgsLease {
public:
    explicit ArgsLease(TOrvikPasInterpreter& owner) : owner_(owner) {
        if (owner_.FArgsInUse == owner_.FArgsPool.size()) {
            owner_.FArgsPool.push_back(std::make_unique<TOrvikPasInterpreterArgs>());
        }
        args_ = owner_.FArgsPool[owner_.FArgsInUse++].get();
    }
    ~ArgsLease() {
        for (int i = 0; i < std::clamp(args_->Count, 0, kMaxExternalArgs); ++i) {
            args_->Names[i].clear();
            args_->Values[i] = Variant();
        }
        args_->Count = 0;
        --owner_.FArgsInUse;
    }
    ArgsLease(const ArgsLease&) = delete;
    ArgsLease& operator=(const ArgsLease&) = delete;
    TOrvikPasInterpreterArgs& Args() { return *args_; }

private:
    TOrvikPasInterpreter& owner_;
    TOrvikPasInterpreterArgs* args_;
};

void TOrvikPasInterpreter::FillArgs(const script::Expr& site, std::vector<Variant>& args,
                                    TOrvikPasInterpreterArgs& out) const {
    if (args.size() > static_cast<std::size_t>(kMaxExternalArgs)) {
        throw script::RuntimeError("Zbyt wiele argumentów w wywołaniu " + site.name);
    }
    out.Count = static_cast<int>(args.size());
    out.Identifier = site.name;
    for (std::size_t i = 0; i < args.size(); ++i) {
        out.Names[i] = site.args[i]->name;
        out.Types[i] = args[i].Type();
        out.Values[i] = std::move(args[i]);
    }
}

TRExternalFunction* TOrvikPasInterpreter::LookupRegister(const script::Expr& site,
                                                         TOrvikPasInterpreterArgs& args) {
    TOrvikExternalFunctionRegister& reg = *FExternalFunctionRegister;
    TRExternalFunction* item = reg.ItemByFunctionName(site.upper);
    if (item == nullptr) {
        if (FPasInterpreter->FindFunction(site.upper) == nullptr) {
            AddErr("Nieznany symbol " + site.name + ".");
        }
        return nullptr;
    }
    int tried = 0;
    for (; item != nullptr; item = reg.NextItem(item)) {
        ++tried;
        if (static_cast<int>(item->ArgsTypes.size()) != args.Count) continue;
        for (int i = 0; i < args.Count; ++i) {
            args.Values[i] = ConvertScriptArgument(args.Values[i], item->ArgsTypes[i]);
            args.Types[i] = args.Values[i].Type();
        }
        return item;
    }
    if (tried > 1) {
        AddErr("W " + site.name + " nieprawidłowe argumenty.");
    } else {
        AddErr("W " + site.name + " nieprawidłowa ilość atrybutów");
    }
    return nullptr;
}

bool TOrvikPasInterpreter::GetValue(const script::Program& caller, const script::Expr& site,
                                    std::vector<Variant>& args, Variant& value) {
    // Functions of the library unit and of used units. A unit's own functions are left to it,
    // so that its var parameters keep working.
    auto callUnit = [&](script::Program& unit) {
        if (&unit == &caller || !unit.IsCompiled()) return false;
        const script::Function* f = unit.FindFunction(site.upper);
        if (f == nullptr) return false;
        if (args.size() != f->params.size()) {
            AddErr("W " + site.name + " nieprawidłowa ilość atrybutów");
            throw script::SilentAbort();
        }
        value = unit.Call(*f, args);
        return true;
    };
    if (callUnit(*FLibInterpreter)) return true;
    for (auto& [name, unit] : FUsedUnits) {
        if (callUnit(*unit)) return true;
    }
    if (&caller != FPasInterpreter.get() && caller.FindFunction(site.upper) != nullptr) {
        return false;
    }

    ArgsLease lease(*this);
    TOrvikPasInterpreterArgs& a = lease.Args();
    FillArgs(site, args, a);
    if (FOnGetValue) {
        bool done = false;
        FOnGetValue(this, site.name, value, a, done);
        if (done) return true;
    }
    TRExternalFunction* f = LookupRegister(site, a);
    if (f == nullptr) return false;
    if (f->GetFunction) {
        f->GetFunction(value, a);
    } else if (f->GetGlobalFunction != nullptr) {
        f->GetGlobalFunction(value, a);
    } else if (f->ResultType == platform::varBoolean) {
        value = false;
    } else if (f->ResultType == platform::varString) {
        value = std::string();
    } else {
        value = std::int32_t{0};
    }
    return true;
}

bool TOrvikPasInterpreter::SetValue(const script::Program&, const script::Expr& site,
                                    std::vector<Variant>& args, const Variant& value) {
    ArgsLease lease(*this);
    TOrvikPasInterpreterArgs& a = lease.Args();
    FillArgs(site, args, a);
    if (TRExternalFunction* f = LookupRegister(site, a)) {
        if (f->SetFunction) {
            f->SetFunction(value, a);
        } else if (f->SetGlobalFunction != nullptr) {
            f->SetGlobalFunction(value, a);
        }
        return true;
    }
    bool done = false;
    if (FOnSetValue) FOnSetValue(this, site.name, value, a, done);
    return done;
}

const ScriptMethod* TOrvikPasInterpreter::FindFunctions(std::string_view MethodName) const {
    if (FMainObject == nullptr) return nullptr;
    for (const ScriptMethod& m : FMainObject->ScriptMethods()) {
        if (platform::SameText(m.Name, MethodName)) return &m;
    }
    return nullptr;
}

void TOrvikPasInterpreter::RegisterFunctionNames(std::string_view Names, VarType ResultType,
                                                 const std::vector<VarType>& ArgsTypes,
                                                 std::string_view GetterName,
                                                 std::string_view SetterName) {
    TExternalGetFunction getter;
    TExternalSetFunction setter;
    if (FMainObject != nullptr) {
        auto find = [this](std::string_view name) {
            const ScriptMethod* m = FindFunctions(name);
            if (m == nullptr) {
                throw std::runtime_error("RegisterFunctionNames: Nie odnaleziono metody " +
                                         std::string(name) + ".");
            }
            return m;
        };
        if (!GetterName.empty()) getter = find(GetterName)->Get;
        if (!SetterName.empty()) setter = find(SetterName)->Set;
    }
    FExternalFunctionRegister->Add(Names, ResultType, ArgsTypes, std::move(getter),
                                   std::move(setter));
}

void TOrvikPasInterpreter::RegisterFunction(std::string_view Names, VarType ResultType,
                                            const std::vector<VarType>& ArgsTypes,
                                            TExternalGetFunction Getter,
                                            TExternalSetFunction Setter) {
    FExternalFunctionRegister->Add(Names, ResultType, ArgsTypes, std::move(Getter),
                                   std::move(Setter));
}

void TOrvikPasInterpreter::RegisterGlobalFunction(std::string_view Names, VarType ResultType,
                                                  const std::vector<VarType>& ArgsTypes,
                                                  TGlobalExternalGetFunction Getter,
                                                  TGlobalExternalSetFunction Setter) {
    FExternalFunctionRegister->AddGlobal(Names, ResultType, ArgsTypes, Getter, Setter);
}

int TOrvikPasInterpreter::LibFunctionsInfo(StringList& List) const {
    int written = 0;
    for (int i = 0; i < FExternalFunctionRegister->Count(); ++i) {
        const TRExternalFunction& f = *FExternalFunctionRegister->ReadItems(i);
        std::string params;
        for (std::size_t a = 0; a < f.ArgsTypes.size(); ++a) {
            if (a > 0) params += "; ";
            params += static_cast<char>('a' + a % 26);
            params += ": " + ParameterTypeName(f.ArgsTypes[a]);
        }
        std::string resultName = platform::VarTypeName(f.ResultType);
        std::string line =
            resultName == "Null"
                ? "procedure " + f.FunctionName + " (" + params + ");"
                : "function " + f.FunctionName + " (" + params + "): " + resultName + ";";
        if (f.IsOverloaded) line += " overload;";
        List.Add(line);
        ++written;
    }
    return written;
}

int TOrvikPasInterpreter::PasFunctionsInfo(StringList& List) const {
    const script::Unit* unit = FPasInterpreter->GetUnit();
    if (unit == nullptr) return 0;
    int written = 0;
    for (const auto& f : unit->functions) {
        std::string params;
        for (std::size_t a = 0; a < f->params.size(); ++a) {
            const script::Param& p = f->params[a];
            if (a > 0) params += "; ";
            if (p.mode == script::ParamMode::Var) params += "var ";
            if (p.mode == script::ParamMode::Const) params += "const ";
            params += p.name + ": " + (p.type.name.empty() ? "Variant" : p.type.name);
        }
        std::string line = f->isProcedure
                               ? "procedure " + f->name + " (" + params + ");"
                               : "function " + f->name + " (" + params +
                                     "): " + (f->result.name.empty() ? "Variant" : f->result.name) +
                                     ";";
        List.Add(line);
        ++written;
    }
    return written;
}

}  // namespace qo::formmodel
