// The builder's script functions: form fields, generation switches, messages, attachments and
// codes, bound by name when an interpreter is made.
#include "formmodel/builder/builder_vocabulary.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "formmodel/builder/declaration_builder.h"
#include "formmodel/builder/script_text_functions.h"
#include "platform/codepage.h"
#include "platform/float_format.h"
#include "platform/module_paths.h"
#include "platform/shared_module.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"

namespace qo::formmodel {

using platform::Trim;
using platform::Variant;
using A = TOrvikPasInterpreterArgs;

namespace {

constexpr int kMaxModuleVersion = 27;
constexpr std::int64_t kDefaultAttachmentsLimit = 5242880;

std::string Str(const A& args, int i) { return platform::VarToStr(args.Values[i]); }

std::vector<int> Numbers(const Variant& list) {
    std::vector<int> out;
    if (!list.IsArray()) {
        if (!list.IsEmptyOrNull()) out.push_back(list.ToInt32());
        return out;
    }
    for (int i = list.ArrayLowBound(); i <= list.ArrayHighBound(); ++i)
        out.push_back(list[i].ToInt32());
    return out;
}

std::string ReplaceNbsp(std::string text) {
    std::size_t at = 0;
    while ((at = text.find("\u00A0", at)) != std::string::npos) text.replace(at, 2, " ");
    return text;
}

// Day, month or year of a field: a short text is the number itself, a longer one a date.
Variant DatePart(TFormulField& field, int part) {
    const std::string s = Trim(field.AsString());
    if (s.size() < 5)
        field.SetDataType(TDataType::dt_Number);
    else if (s.find('-') != std::string::npos)
        field.SetDataType(TDataType::dt_Date);
    else
        field.SetDataType(TDataType::dt_Float);
    if (field.DataType() == TDataType::dt_Number) return Variant(field.AsNumber());
    const platform::TDateTime date = field.AsDate();
    if (!(date > 0)) return Variant::Null();
    int y = 0, m = 0, d = 0;
    platform::DecodeDate(date, y, m, d);
    return Variant::FromSmallint(static_cast<std::int16_t>(part == 0 ? y : part == 1 ? m : d));
}

// The library's own export that measures the ZIP of the attachment files.
std::int64_t ZipDataSize(const std::vector<std::string>& files) {
    using Fn = std::int32_t (*)(const char16_t* const*, std::int32_t);
    const auto self = platform::LibraryModulePath();
    if (self.empty() || files.empty()) return 0;
    const platform::SharedModule module = platform::SharedModule::Load(self, nullptr);
    const auto zip = module.Function<Fn>("ZIPDataSize");
    if (!zip) return 0;
    std::vector<std::u16string> wide;
    std::vector<const char16_t*> pointers;
    for (const auto& f : files) wide.push_back(platform::Utf8ToUtf16(f));
    for (const auto& w : wide) pointers.push_back(w.c_str());
    return zip(pointers.data(), static_cast<std::int32_t>(pointers.size()) - 1);
}

}  // namespace

std::string FormatByteSize(std::int64_t Size) {
    const auto format = [](double value, const char* unit) {
        return platform::FormatFloat(std::string("#.## ") + unit, value);
    };
    if (Size > 1073741824) return format(static_cast<double>(Size) / 1073741824.0, "GB");
    if (Size > 1048576) return format(static_cast<double>(Size) / 1048576.0, "MB");
    if (Size > 1024) return format(static_cast<double>(Size) / 1024.0, "KB");
    return format(static_cast<double>(Size), "B");
}

bool ScriptFileExists(std::string_view Path) {
    if (Path.empty()) return false;
    const std::filesystem::path path{std::string(Path)};
    if (!path.is_absolute() || path.lexically_normal() != path) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::string ScriptExtractFileName(std::string_view Path) {
    const std::size_t at = Path.find_last_of('/');
    return std::string(at == std::string_view::npos ? Path : Path.substr(at + 1));
}

bool CheckFileExt(std::string_view File, std::string_view Type) {
    const std::string name = ScriptExtractFileName(File);
    const std::size_t dot = name.find_last_of('.');
    const std::string ext =
        platform::AnsiLowerCase(Trim(dot == std::string::npos ? "" : name.substr(dot + 1)));
    std::string t = platform::AnsiLowerCase(Trim(Type));
    if (const std::size_t slash = t.find('/'); slash != std::string::npos)
        t = t.substr(slash + 1);
    else if (const std::size_t point = t.find('.'); point != std::string::npos)
        t = t.substr(point + 1);
    if (t == "jpg" || t == "jpeg") return ext == "jpg" || ext == "jpeg";
    if (t == "tif" || t == "tiff") return ext == "tif" || ext == "tiff";
    return ext == t;
}

bool IsNumber(std::string_view Text) {
    const std::string t = Trim(Text);
    return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool AttachmentsSizeAllowed(std::int64_t Size, std::int64_t Limit) {
    return Size <= (Limit == 0 ? kDefaultAttachmentsLimit : Limit);
}

namespace {

struct Registration {
    const char* Names;
    platform::VarType Result;
    std::vector<platform::VarType> Args;
    const char* Getter;
    const char* Setter;
};

constexpr platform::VarType S = platform::varString;
constexpr platform::VarType I = platform::varInteger;
constexpr platform::VarType B = platform::varBoolean;
constexpr platform::VarType Y = platform::varByte;
constexpr platform::VarType V = platform::varVariant;
constexpr platform::VarType WordArray = platform::varArray | platform::varWord;
constexpr platform::VarType ByteArray = platform::varArray | platform::varByte;
constexpr platform::VarType VariantArray = platform::varArray | platform::varVariant;

const std::vector<Registration>& Registrations() {
    using namespace platform;
    static const std::vector<Registration> table = {
        {"Kwota", varCurrency, {I}, "GetKWOTA", ""},
        {"Kwota,KwotaEx", varCurrency, {S, I}, "GetKWOTAEx", ""},
        {"Data", varDate, {I}, "GetDATA", ""},
        {"Data,DataEx", varDate, {S, I}, "GetDATAEx", ""},
        {"Rok", I, {I}, "GetROK", ""},
        {"Rok,RokEx", I, {S, I}, "GetROKEx", ""},
        {"Miesiac", I, {I}, "GetMIESIAC", ""},
        {"Miesiac,MiesiacEx", I, {S, I}, "GetMIESIACEx", ""},
        {"Dzien", I, {I}, "GetDZIEN", ""},
        {"Dzien,DzienEx", I, {S, I}, "GetDZIENEx", ""},
        {"Procent", varDouble, {I}, "GetPROCENT", ""},
        {"Procent,ProcentEx", varDouble, {S, I}, "GetPROCENTEx", ""},
        {"Numer", I, {I}, "GetNUMER", ""},
        {"Numer,NumerEx", I, {S, I}, "GetNUMEREx", ""},
        {"DajNumerPrzelacznika", I, {I}, "GetDAJNUMERPRZELACZNIKA", ""},
        {"DajNumerPrzelacznika,DajNumerPrzelacznikaEx", I, {S, I}, "GetDAJNUMERPRZELACZNIKAEx", ""},
        {"Tekst", S, {V}, "GetTEKST", "SetTEKST"},
        {"Tekst,TekstEx", S, {S, V}, "GetTEKSTEx", "SetTEKSTEx"},
        {"Suma", varCurrency, {WordArray}, "GetSUMA", ""},
        {"Suma,SumaEx", varCurrency, {S, WordArray}, "GetSUMAEx", ""},
        {"SumaTx", S, {WordArray}, "GetSUMATX", ""},
        {"SumaTx,SumaTxEx", S, {S, WordArray}, "GetSUMATXEx", ""},
        {"Tak", B, {I, ByteArray}, "GetTAK", ""},
        {"Tak,TakEx", B, {S, I, ByteArray}, "GetTAKEx", ""},
        {"UtworzPole", B, {V}, "GetUTWORZPOLE", ""},
        {"UtworzPole,UtworzPoleEx", B, {S, V}, "GetUTWORZPOLEEx", ""},
        {"DajGlownyAlias", S, {}, "GetDAJGLOWNYALIAS", ""},
        {"CzyJestFormularz", B, {S}, "GetCZYJESTFORMULARZ", ""},
        {"DajAliasFormularza", S, {S, I}, "GetDAJALIASFORMULARZA", ""},
        {"UstawFormularz", B, {S}, "GetUSTAWFORMULARZ", ""},
        {"NextForm", B, {}, "GetNEXTFORM", ""},
        {"Index", I, {}, "GetINDEX", ""},
        {"PustyWynik", B, {}, "GetPUSTYWYNIK", ""},
        {"UkryjWynik", B, {}, "GetUKRYJWYNIK", ""},
        {"SetMaxCount", B, {I}, "GetSETMAXCOUNT", ""},
        {"SetUseRequired", B, {B}, "GetSETUSEREQUIRED", ""},
        {"UseTrim", B, {B}, "GetUSETRIM", ""},
        {"OrgValue", B, {B}, "GetORGVALUE", ""},
        {"OrgValueGetTekst", B, {B}, "GetORGVALUEGETTEKST", ""},
        {"SetUpperCaseAll", B, {B}, "GetSETUPPERCASEALL", ""},
        {"NoUpperCase", B, {B}, "GetNOUPPERCASE", ""},
        {"CheckModuleVersion", B, {I, S}, "GetCHECKMODULEVERSION", ""},
        {"AddErr", B, {S}, "GetADDERR", ""},
        {"AddInfo", B, {S}, "GetADDINFO", ""},
        {"EdytujMemo", S, {S, S}, "GetEDYTUJMEMO", ""},
        {"Eksport", varVariant, {S}, "", "SetEKSPORT"},
        {"Import", varVariant, {S}, "GetIMPORT", ""},
        {"ExtProc", varVariant, {S, VariantArray}, "GetEXTPROC", ""},
        {"AddResAlias", B, {S, S}, "GetADDRESALIAS", ""},
        {"AddAttachment", B, {S, S}, "GetADDATTACHMENT", ""},
        {"GetAttachmentsSize", I, {I}, "GetGETATTACHMENTSSIZE", ""},
        {"CheckAttachmentsSize", B, {I}, "GetCHECKATTACHMENTSSIZE", ""},
        {"FormatByteSize", S, {varInt64}, "GetFORMATBYTESIZE", ""},
        {"FileExists", B, {S}, "GetFILEEXISTS", ""},
        {"ExtractFileName", S, {S}, "GetEXTRACTFILENAME", ""},
        {"CheckFileExt", B, {S, S}, "GetCHECKFILEEXT", ""},
        {"MakeFileFilter", S, {S}, "GetMAKEFILEFILTER", ""},
        {"GetFilterIndex", I, {S, S}, "GetGETFILTERINDEX", ""},
        {"SelectFileDlg", S, {S, S, S, I}, "GetSELECTFILEDLG", ""},
        {"IsNumber", B, {S}, "GetISNUMBER", ""},
        {"DajKodUs", S, {I}, "GetDAJKODUS", ""},
        {"DajKodUs,DajKodUsEx", S, {S, I}, "GetDajKodUSEx", ""},
        {"DajKodNaczelnikaUs", S, {I}, "GetDAJKODNACZELNIKAUS", ""},
        {"DajKodNaczelnikaUs,DajKodNaczelnikaUsEx", S, {S, I}, "GetDAJKODNACZELNIKAUSEx", ""},
        {"SzukajKod", S, {S, Y, S, S}, "GetSZUKAJKOD", ""},
        {"SzukajKodEx", S, {S, Y, S, S, S}, "GetSZUKAJKODEx", ""},
        {"SzukajKodAbsolute", S, {S, Y, S, S, S, I}, "GetSZUKAJKODABSOLUTE", ""},
    };
    return table;
}

}  // namespace

void TDataXSDXML::RegisterVocabulary() {
    // The information box of a script goes to the owner's dialogs like every other box; without
    // a handler it is only recorded, as it must not land in the error list.
    RegisterScriptTextFunctions(*FPasInterpreter, [this](const std::string& Text) {
        if (OnMessageBox)
            OnMessageBox(this, Text, "Informacja", mbb_Information, mbb_OK);
        else
            RecordFallback("MessageBox", "Informacja", Text, "OK");
    });
    for (const Registration& r : Registrations())
        FPasInterpreter->RegisterFunctionNames(r.Names, r.Result, r.Args, r.Getter, r.Setter);
}

const std::vector<ScriptMethod>& TDataXSDXML::ScriptMethods() const {
    if (!FScriptMethods.empty()) return FScriptMethods;
    auto* self = const_cast<TDataXSDXML*>(this);
    auto& m = FScriptMethods;
    const auto get = [&m](std::string name, TExternalGetFunction fn) {
        m.push_back({std::move(name), std::move(fn), nullptr});
    };
    using Read = std::function<Variant(TFormulField&)>;
    // A field function for the current form and its alias form ("Ex").
    const auto field = [&](const std::string& name, Read read, Variant none) {
        get("Get" + name, [self, read, none](Variant& v, A& a) {
            TFormulData* form = self->FCurrentFormulDataXML;
            v = form ? read(form->GetField_(Str(a, 0), "")) : none;
        });
        get("Get" + name + "Ex", [self, read](Variant& v, A& a) {
            v = read(self->FormByAlias(Str(a, 0), true)->GetField_(Str(a, 1), ""));
        });
    };
    using ReadList = std::function<Variant(TFormulData&, const std::vector<int>&)>;
    const auto list = [&](const std::string& name, ReadList read, Variant none) {
        get("Get" + name, [self, read, none](Variant& v, A& a) {
            TFormulData* form = self->FCurrentFormulDataXML;
            v = form ? read(*form, Numbers(a.Values[0])) : none;
        });
        get("Get" + name + "Ex", [self, read](Variant& v, A& a) {
            v = read(*self->FormByAlias(Str(a, 0), true), Numbers(a.Values[1]));
        });
    };

    field(
        "KWOTA", [](TFormulField& f) { return Variant(f.AsCurrency()); },
        Variant(platform::Currency{}));
    field(
        "DATA", [](TFormulField& f) { return Variant::FromDate(f.AsDate()); },
        Variant::FromDate(0));
    field(
        "ROK", [](TFormulField& f) { return DatePart(f, 0); }, Variant(0));
    field(
        "MIESIAC", [](TFormulField& f) { return DatePart(f, 1); }, Variant(0));
    field(
        "DZIEN", [](TFormulField& f) { return DatePart(f, 2); }, Variant(0));
    field(
        "PROCENT", [](TFormulField& f) { return Variant(f.AsFloat()); }, Variant(0.0));
    field(
        "NUMER", [](TFormulField& f) { return Variant(f.AsNumber()); }, Variant(0));
    field(
        "DAJNUMERPRZELACZNIKA",
        [](TFormulField& f) {
            const TFormulField& source = f.BitsField() ? *f.BitsField() : f;
            const std::size_t at = source.AsString().find('1');
            return Variant(at == std::string::npos ? 0 : static_cast<std::int32_t>(at));
        },
        Variant(0));
    // The case follows the form the field belongs to, so an attached form keeps its own.
    const auto text = [self](TFormulData& form, const std::string& symbol, bool nbsp) {
        TFormulField& f = form.GetField_(symbol, "");
        if (self->FIsOrgValueGetTekst) return f.Value();
        std::string t = f.ValueVisible();
        if ((form.UpperCaseDoc() || self->FUpperCaseAll) && !self->FNoUpperCase)
            t = platform::AnsiUpperCase(t);
        return Variant(nbsp ? ReplaceNbsp(t) : t);
    };
    get("GetTEKST", [self, text](Variant& v, A& a) {
        TFormulData* form = self->FCurrentFormulDataXML;
        v = form ? text(*form, Str(a, 0), true) : Variant(std::string());
    });
    get("GetTEKSTEx", [self, text](Variant& v, A& a) {
        v = text(*self->FormByAlias(Str(a, 0), true), Str(a, 1), false);
    });
    m.push_back({"SetTEKST", nullptr, [self](const Variant& v, A& a) {
                     if (TFormulData* form = self->FCurrentFormulDataXML)
                         form->GetField_(Str(a, 0), "").SetValue(v);
                 }});
    m.push_back({"SetTEKSTEx", nullptr, [self](const Variant& v, A& a) {
                     self->FormByAlias(Str(a, 0), true)->GetField_(Str(a, 1), "").SetValue(v);
                 }});
    list(
        "SUMA",
        [](TFormulData& form, const std::vector<int>& fields) {
            platform::Currency sum{};
            for (int n : fields)
                sum = platform::Currency{sum.Scaled +
                                         form.GetField_(std::to_string(n), "").AsCurrency().Scaled};
            return Variant(sum);
        },
        Variant(platform::Currency{}));
    list(
        "SUMATX",
        [](TFormulData& form, const std::vector<int>& fields) {
            std::string sum;
            for (int n : fields) sum += form.GetField_(std::to_string(n), "").AsString();
            return Variant(sum);
        },
        Variant(std::string()));
    const auto tak = [](TFormulField& f, const Variant& bits) {
        const TFormulField& source =
            f.DataType() != TDataType::dt_Bits && f.BitsField() ? *f.BitsField() : f;
        const TBits set = source.AsBits();
        for (int n : Numbers(bits))
            if (n >= 0 && n < static_cast<int>(set.size()) && set.test(n)) return true;
        return false;
    };
    get("GetTAK", [self, tak](Variant& v, A& a) {
        TFormulData* form = self->FCurrentFormulDataXML;
        v = form ? tak(form->GetField_(Str(a, 0), ""), a.Values[1]) : false;
    });
    get("GetTAKEx", [self, tak](Variant& v, A& a) {
        v = tak(self->FormByAlias(Str(a, 0), true)->GetField_(Str(a, 1), ""), a.Values[2]);
    });
    get("GetUTWORZPOLE", [self](Variant& v, A& a) {
        TFormulData* form = self->FCurrentFormulDataXML;
        if (form) form->GetField_(Str(a, 0), "");
        v = form != nullptr;
    });
    get("GetUTWORZPOLEEx", [self](Variant& v, A& a) {
        self->FormByAlias(Str(a, 0), true)->GetField_(Str(a, 1), "");
        v = true;
    });

    get("GetDAJGLOWNYALIAS", [self](Variant& v, A&) {
        v = self->FMainFormulDataToXML ? self->FMainFormulDataToXML->AliasSymbol() : "";
    });
    get("GetCZYJESTFORMULARZ",
        [self](Variant& v, A& a) { v = self->FormByAlias(Str(a, 0), false) != nullptr; });
    get("GetDAJALIASFORMULARZA", [self](Variant& v, A& a) {
        v = std::string();
        TFormulData* main = self->FMainFormulDataToXML;
        if (!main) return;
        int n = a.Values[1].ToInt32();
        for (int i = 0; i < main->SubDataCount(); ++i) {
            TFormulData* sub = main->GetSubData(i);
            if (sub && platform::SameText(sub->ProjectSymbol(), Str(a, 0)) && --n == 0) {
                v = sub->AliasSymbol();
                return;
            }
        }
    });
    get("GetUSTAWFORMULARZ", [self](Variant& v, A& a) {
        self->FCurrentFormulDataXML = self->FormByAlias(Str(a, 0), false);
        if (!self->FCurrentFormulDataXML)
            throw std::runtime_error("Nieznany alias formularza: " + Str(a, 0));
        v = true;
    });
    get("GetNEXTFORM", [self](Variant& v, A&) { v = self->NextForm(); });
    get("GetINDEX", [self](Variant& v, A&) { v = self->FCurrentIndex; });
    get("GetPUSTYWYNIK", [self](Variant& v, A&) {
        self->FNULLResult = true;
        v = true;
    });
    get("GetUKRYJWYNIK", [self](Variant& v, A&) {
        self->FHideResult = true;
        v = true;
    });
    get("GetSETMAXCOUNT", [self](Variant& v, A& a) {
        v = self->FCurrentXSDClass != nullptr;
        if (self->FCurrentXSDClass) self->FCurrentXSDClass->SetMaxCount(a.Values[0].ToInt32());
    });
    get("GetSETUSEREQUIRED", [self](Variant& v, A& a) {
        if (!self->FCurrentXSDClass) {
            v = false;
            return;
        }
        self->FCurrentXSDClass->SetUseRequired(a.Values[0].ToBool());
        v = self->FCurrentXSDClass->UseRequired();
    });
    const auto flag = [&](const char* name, bool TDataXSDXML::*member) {
        get(name, [self, member](Variant& v, A& a) {
            self->*member = a.Values[0].ToBool();
            v = Variant();
        });
    };
    get("GetUSETRIM", [self](Variant& v, A& a) {
        if (self->FXSDXML) self->FXSDXML->SetUseTrim(a.Values[0].ToBool());
        v = Variant();
    });
    flag("GetORGVALUE", &TDataXSDXML::FIsOrgValue);
    flag("GetORGVALUEGETTEKST", &TDataXSDXML::FIsOrgValueGetTekst);
    flag("GetSETUPPERCASEALL", &TDataXSDXML::FUpperCaseAll);
    flag("GetNOUPPERCASE", &TDataXSDXML::FNoUpperCase);
    get("GetCHECKMODULEVERSION", [](Variant& v, A& a) {
        if (a.Values[0].ToInt32() > kMaxModuleVersion) throw std::runtime_error(Str(a, 1));
        v = true;
    });

    get("GetADDERR", [self](Variant& v, A& a) {
        self->FListaBledowXML.Add(Str(a, 0));
        v = Variant();
    });
    get("GetADDINFO", [self](Variant& v, A& a) {
        self->FListaInfoXML.Add("");
        self->FListaInfoXML.Add(Str(a, 0));
        if (self->OnAddInfo) self->OnAddInfo(self, Str(a, 0));
        v = Variant();
    });
    get("GetEDYTUJMEMO", [self](Variant& v, A& a) {
        std::string lines = Str(a, 1);
        if (self->OnEditMemo)
            self->OnEditMemo(self, Str(a, 0), lines);
        else
            self->RecordFallback("EditMemo", Str(a, 0), lines, lines);
        v = lines;
    });
    m.push_back({"SetEKSPORT", nullptr,
                 [self](const Variant& v, A& a) { self->FExportValues.Add(Str(a, 0), v); }});
    get("GetIMPORT",
        [self](Variant& v, A& a) { self->FExportValues.GetVariantByName(Str(a, 0), v); });
    get("GetEXTPROC", [](Variant& v, A&) { v = Variant(); });
    get("GetADDRESALIAS", [self](Variant& v, A& a) {
        if (!self->FResAliases) self->FResAliases = std::make_unique<platform::StringList>();
        self->FResAliases->SetValue(Str(a, 0), Str(a, 1));
        v = Variant();
    });

    get("GetADDATTACHMENT", [self](Variant& v, A& a) {
        TOrvikXSDXML* model = self->FXSDXML.get();
        v = false;
        if (!model || !model->Active()) return;
        const std::string line = Str(a, 0) + "=" + Str(a, 1);
        auto& attachments = model->AttachmentList();
        if (std::find(attachments.begin(), attachments.end(), line) != attachments.end()) return;
        attachments.push_back(line);
        v = true;
    });
    const auto attachmentsSize = [self]() -> std::int64_t {
        TOrvikXSDXML* model = self->FXSDXML.get();
        if (!model || !model->Active()) return 0;
        std::vector<std::string> files;
        for (const auto& line : model->AttachmentList()) {
            const std::string file = line.substr(0, line.find('='));
            if (!file.empty()) files.push_back(file);
        }
        return ZipDataSize(files);
    };
    get("GetGETATTACHMENTSSIZE",
        [attachmentsSize](Variant& v, A&) { v = static_cast<std::int32_t>(attachmentsSize()); });
    get("GetCHECKATTACHMENTSSIZE", [attachmentsSize](Variant& v, A& a) {
        v = AttachmentsSizeAllowed(attachmentsSize(), a.Values[0].ToInt32());
    });
    get("GetFORMATBYTESIZE", [](Variant& v, A& a) {
        v = FormatByteSize(a.Values[0].IsEmptyOrNull() ? 0 : a.Values[0].ToInt64());
    });
    get("GetFILEEXISTS",
        [](Variant& v, A& a) { v = !a.Values[0].IsEmptyOrNull() && ScriptFileExists(Str(a, 0)); });
    get("GetEXTRACTFILENAME", [](Variant& v, A& a) {
        v = a.Values[0].IsEmptyOrNull() ? std::string() : ScriptExtractFileName(Str(a, 0));
    });
    get("GetCHECKFILEEXT", [](Variant& v, A& a) { v = CheckFileExt(Str(a, 0), Str(a, 1)); });
    get("GetMAKEFILEFILTER", [self](Variant& v, A& a) {
        TOrvikXSDXML* model = self->FXSDXML.get();
        v = model && model->Active() ? model->MakeFileFilter(Str(a, 0)) : std::string();
    });
    get("GetGETFILTERINDEX", [self](Variant& v, A& a) {
        TOrvikXSDXML* model = self->FXSDXML.get();
        v = model && model->Active() ? model->GetFilterIndex(Str(a, 0), Str(a, 1)) : -1;
    });
    get("GetSELECTFILEDLG", [self](Variant& v, A& a) {
        if (self->OnSelectFile) {
            v = self->OnSelectFile(self, Str(a, 0), Str(a, 1), Str(a, 2), a.Values[3].ToInt32());
            return;
        }
        self->RecordFallback("SelectFile", Str(a, 0), Str(a, 1), "");
        v = std::string();
    });
    get("GetISNUMBER", [](Variant& v, A& a) { v = !a.Values[0].IsNull() && IsNumber(Str(a, 0)); });

    const auto officeCode = [self](TFormulData* form, const std::string& fieldNumber,
                                   bool head) -> std::string {
        if (!form) return {};
        const std::string code =
            head ? self->SzukajKodNaczelnikaUS(form, fieldNumber, self->FKogoMainFormulXML)
                 : self->SzukajKodUS(form, fieldNumber, self->FKogoMainFormulXML, false);
        if (code.empty())
            self->FPasInterpreter->AddErr("W formularzu " + form->ShortCaption() +
                                          (head
                                               ? " nie można odczytać naczelnika urzędu skarbowego."
                                               : " nie można odczytać urzędu skarbowego."));
        return code;
    };
    get("GetDAJKODUS", [self, officeCode](Variant& v, A& a) {
        v = officeCode(self->FCurrentFormulDataXML, Str(a, 0), false);
    });
    get("GetDajKodUSEx", [self, officeCode](Variant& v, A& a) {
        v = officeCode(self->FormByAlias(Str(a, 0), true), Str(a, 1), false);
    });
    get("GetDAJKODNACZELNIKAUS", [self, officeCode](Variant& v, A& a) {
        v = officeCode(self->FCurrentFormulDataXML, Str(a, 0), true);
    });
    get("GetDAJKODNACZELNIKAUSEx", [self, officeCode](Variant& v, A& a) {
        v = officeCode(self->FormByAlias(Str(a, 0), true), Str(a, 1), true);
    });
    const auto listCode = [self](const std::string& code, const std::string& listName,
                                 const std::string& text) {
        if (code.empty()) {
            TFormulData* form = self->FCurrentFormulDataXML;
            self->FPasInterpreter->AddErr(
                "W formularzu " + (form ? form->ShortCaption() : std::string()) +
                " nie można odczytać kodu typu " + listName + " dla " + text + ".");
        }
        return code;
    };
    get("GetSZUKAJKOD", [self, listCode](Variant& v, A& a) {
        const auto kind = static_cast<std::uint8_t>(a.Values[1].ToInt32());
        v = listCode(self->DajKodZListy(Str(a, 0), kind, Str(a, 2), Str(a, 3)), Str(a, 0),
                     Str(a, 2));
    });
    get("GetSZUKAJKODEx", [self, listCode](Variant& v, A& a) {
        TFormulData* previous = self->FCurrentFormulDataXML;
        self->FCurrentFormulDataXML = self->FormByAlias(Str(a, 2), true);
        const auto kind = static_cast<std::uint8_t>(a.Values[1].ToInt32());
        std::string code;
        try {
            code = listCode(self->DajKodZListy(Str(a, 0), kind, Str(a, 3), Str(a, 4)), Str(a, 0),
                            Str(a, 3));
        } catch (...) {
            self->FCurrentFormulDataXML = previous;
            throw;
        }
        self->FCurrentFormulDataXML = previous;
        v = code;
    });
    get("GetSZUKAJKODABSOLUTE", [self, listCode](Variant& v, A& a) {
        const auto kind = static_cast<std::uint8_t>(a.Values[1].ToInt32());
        v = listCode(self->DajKodZListyAbsolute(Str(a, 0), kind, Str(a, 2), Str(a, 3), Str(a, 4),
                                                a.Values[5].ToInt32()),
                     Str(a, 0), Str(a, 2));
    });
    return m;
}

}  // namespace qo::formmodel
