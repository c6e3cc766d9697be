// The builder's script functions: form fields, generation switches, messages, attachments and
// codes, in one table of names, types and functions that every new interpreter registers.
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

constexpr platform::VarType S = platform::varString;
constexpr platform::VarType I = platform::varInteger;
constexpr platform::VarType B = platform::varBoolean;
constexpr platform::VarType Y = platform::varByte;
constexpr platform::VarType V = platform::varVariant;
constexpr platform::VarType WordArray = platform::varArray | platform::varWord;
constexpr platform::VarType ByteArray = platform::varArray | platform::varByte;
constexpr platform::VarType VariantArray = platform::varArray | platform::varVariant;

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
    for (TScriptFunction& f : ScriptFunctions())
        FPasInterpreter->RegisterFunction(f.Names, f.Result, f.Args, std::move(f.Get),
                                          std::move(f.Set));
}

const std::vector<ScriptMethod>& TDataXSDXML::ScriptMethods() const {
    if (FScriptMethods.empty())
        for (TScriptFunction& f : const_cast<TDataXSDXML*>(this)->ScriptFunctions())
            FScriptMethods.push_back({f.Names, std::move(f.Get), std::move(f.Set)});
    return FScriptMethods;
}

std::vector<TScriptFunction> TDataXSDXML::ScriptFunctions() {
    using namespace platform;
    TDataXSDXML* self = this;
    std::vector<TScriptFunction> m;
    const auto fn = [&m](std::string names, platform::VarType result,
                         std::vector<platform::VarType> args, TExternalGetFunction get,
                         TExternalSetFunction set = nullptr) {
        m.push_back({std::move(names), result, std::move(args), std::move(get), std::move(set)});
    };
    // A function of the current form and its twin of an alias form ("Ex").
    const auto withEx = [&fn](const std::string& name, platform::VarType result,
                              platform::VarType arg, TExternalGetFunction get,
                              TExternalGetFunction getEx) {
        fn(name, result, {arg}, std::move(get));
        fn(name + "," + name + "Ex", result, {S, arg}, std::move(getEx));
    };
    using Read = std::function<Variant(TFormulField&)>;
    const auto field = [&](const std::string& name, platform::VarType result, Read read,
                           Variant none) {
        withEx(
            name, result, I,
            [self, read, none](Variant& v, A& a) {
                TFormulData* form = self->FCurrentFormulDataXML;
                v = form ? read(form->GetField_(Str(a, 0), "")) : none;
            },
            [self, read](Variant& v, A& a) {
                v = read(self->FormByAlias(Str(a, 0), true)->GetField_(Str(a, 1), ""));
            });
    };
    using ReadList = std::function<Variant(TFormulData&, const std::vector<int>&)>;
    const auto list = [&](const std::string& name, platform::VarType result, ReadList read,
                          Variant none) {
        withEx(
            name, result, WordArray,
            [self, read, none](Variant& v, A& a) {
                TFormulData* form = self->FCurrentFormulDataXML;
                v = form ? read(*form, Numbers(a.Values[0])) : none;
            },
            [self, read](Variant& v, A& a) {
                v = read(*self->FormByAlias(Str(a, 0), true), Numbers(a.Values[1]));
            });
    };

    field(
        "Kwota", varCurrency, [](TFormulField& f) { return Variant(f.AsCurrency()); },
        Variant(platform::Currency{}));
    field(
        "Data", varDate, [](TFormulField& f) { return Variant::FromDate(f.AsDate()); },
        Variant::FromDate(0));
    field(
        "Rok", I, [](TFormulField& f) { return DatePart(f, 0); }, Variant(0));
    field(
        "Miesiac", I, [](TFormulField& f) { return DatePart(f, 1); }, Variant(0));
    field(
        "Dzien", I, [](TFormulField& f) { return DatePart(f, 2); }, Variant(0));
    field(
        "Procent", varDouble, [](TFormulField& f) { return Variant(f.AsFloat()); }, Variant(0.0));
    field(
        "Numer", I, [](TFormulField& f) { return Variant(f.AsNumber()); }, Variant(0));
    field(
        "DajNumerPrzelacznika", I,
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
    fn(
        "Tekst", S, {V},
        [self, text](Variant& v, A& a) {
            TFormulData* form = self->FCurrentFormulDataXML;
            v = form ? text(*form, Str(a, 0), true) : Variant(std::string());
        },
        [self](const Variant& v, A& a) {
            if (TFormulData* form = self->FCurrentFormulDataXML)
                form->GetField_(Str(a, 0), "").SetValue(v);
        });
    fn(
        "Tekst,TekstEx", S, {S, V},
        [self, text](Variant& v, A& a) {
            v = text(*self->FormByAlias(Str(a, 0), true), Str(a, 1), false);
        },
        [self](const Variant& v, A& a) {
            self->FormByAlias(Str(a, 0), true)->GetField_(Str(a, 1), "").SetValue(v);
        });
    list(
        "Suma", varCurrency,
        [](TFormulData& form, const std::vector<int>& fields) {
            platform::Currency sum{};
            for (int n : fields)
                sum = platform::Currency{sum.Scaled +
                                         form.GetField_(std::to_string(n), "").AsCurrency().Scaled};
            return Variant(sum);
        },
        Variant(platform::Currency{}));
    list(
        "SumaTx", S,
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
    fn("Tak", B, {I, ByteArray}, [self, tak](Variant& v, A& a) {
        TFormulData* form = self->FCurrentFormulDataXML;
        v = form ? tak(form->GetField_(Str(a, 0), ""), a.Values[1]) : false;
    });
    fn("Tak,TakEx", B, {S, I, ByteArray}, [self, tak](Variant& v, A& a) {
        v = tak(self->FormByAlias(Str(a, 0), true)->GetField_(Str(a, 1), ""), a.Values[2]);
    });
    fn("UtworzPole", B, {V}, [self](Variant& v, A& a) {
        TFormulData* form = self->FCurrentFormulDataXML;
        if (form) form->GetField_(Str(a, 0), "");
        v = form != nullptr;
    });
    fn("UtworzPole,UtworzPoleEx", B, {S, V}, [self](Variant& v, A& a) {
        self->FormByAlias(Str(a, 0), true)->GetField_(Str(a, 1), "");
        v = true;
    });

    fn("DajGlownyAlias", S, {}, [self](Variant& v, A&) {
        v = self->FMainFormulDataToXML ? self->FMainFormulDataToXML->AliasSymbol() : "";
    });
    fn("CzyJestFormularz", B, {S},
       [self](Variant& v, A& a) { v = self->FormByAlias(Str(a, 0), false) != nullptr; });
    fn("DajAliasFormularza", S, {S, I}, [self](Variant& v, A& a) {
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
    fn("UstawFormularz", B, {S}, [self](Variant& v, A& a) {
        self->FCurrentFormulDataXML = self->FormByAlias(Str(a, 0), false);
        if (!self->FCurrentFormulDataXML)
            throw std::runtime_error("Nieznany alias formularza: " + Str(a, 0));
        v = true;
    });
    fn("NextForm", B, {}, [self](Variant& v, A&) { v = self->NextForm(); });
    fn("Index", I, {}, [self](Variant& v, A&) { v = self->FCurrentIndex; });
    fn("PustyWynik", B, {}, [self](Variant& v, A&) {
        self->FNULLResult = true;
        v = true;
    });
    fn("UkryjWynik", B, {}, [self](Variant& v, A&) {
        self->FHideResult = true;
        v = true;
    });
    fn("SetMaxCount", B, {I}, [self](Variant& v, A& a) {
        v = self->FCurrentXSDClass != nullptr;
        if (self->FCurrentXSDClass) self->FCurrentXSDClass->SetMaxCount(a.Values[0].ToInt32());
    });
    fn("SetUseRequired", B, {B}, [self](Variant& v, A& a) {
        if (!self->FCurrentXSDClass) {
            v = false;
            return;
        }
        self->FCurrentXSDClass->SetUseRequired(a.Values[0].ToBool());
        v = self->FCurrentXSDClass->UseRequired();
    });
    const auto flag = [&](const char* name, bool TDataXSDXML::*member) {
        fn(name, B, {B}, [self, member](Variant& v, A& a) {
            self->*member = a.Values[0].ToBool();
            v = Variant();
        });
    };
    fn("UseTrim", B, {B}, [self](Variant& v, A& a) {
        if (self->FXSDXML) self->FXSDXML->SetUseTrim(a.Values[0].ToBool());
        v = Variant();
    });
    flag("OrgValue", &TDataXSDXML::FIsOrgValue);
    flag("OrgValueGetTekst", &TDataXSDXML::FIsOrgValueGetTekst);
    flag("SetUpperCaseAll", &TDataXSDXML::FUpperCaseAll);
    flag("NoUpperCase", &TDataXSDXML::FNoUpperCase);
    fn("CheckModuleVersion", B, {I, S}, [](Variant& v, A& a) {
        if (a.Values[0].ToInt32() > kMaxModuleVersion) throw std::runtime_error(Str(a, 1));
        v = true;
    });

    fn("AddErr", B, {S}, [self](Variant& v, A& a) {
        self->FListaBledowXML.Add(Str(a, 0));
        v = Variant();
    });
    fn("AddInfo", B, {S}, [self](Variant& v, A& a) {
        self->FListaInfoXML.Add("");
        self->FListaInfoXML.Add(Str(a, 0));
        if (self->OnAddInfo) self->OnAddInfo(self, Str(a, 0));
        v = Variant();
    });
    fn("EdytujMemo", S, {S, S}, [self](Variant& v, A& a) {
        std::string lines = Str(a, 1);
        if (self->OnEditMemo)
            self->OnEditMemo(self, Str(a, 0), lines);
        else
            self->RecordFallback("EditMemo", Str(a, 0), lines, lines);
        v = lines;
    });
    fn("Eksport", varVariant, {S}, nullptr,
       [self](const Variant& v, A& a) { self->FExportValues.Add(Str(a, 0), v); });
    fn("Import", varVariant, {S},
       [self](Variant& v, A& a) { self->FExportValues.GetVariantByName(Str(a, 0), v); });
    fn("ExtProc", varVariant, {S, VariantArray}, [](Variant& v, A&) { v = Variant(); });
    fn("AddResAlias", B, {S, S}, [self](Variant& v, A& a) {
        if (!self->FResAliases) self->FResAliases = std::make_unique<platform::StringList>();
        self->FResAliases->SetValue(Str(a, 0), Str(a, 1));
        v = Variant();
    });

    fn("AddAttachment", B, {S, S}, [self](Variant& v, A& a) {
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
    fn("GetAttachmentsSize", I, {I},
       [attachmentsSize](Variant& v, A&) { v = static_cast<std::int32_t>(attachmentsSize()); });
    fn("CheckAttachmentsSize", B, {I}, [attachmentsSize](Variant& v, A& a) {
        v = AttachmentsSizeAllowed(attachmentsSize(), a.Values[0].ToInt32());
    });
    fn("FormatByteSize", S, {varInt64}, [](Variant& v, A& a) {
        v = FormatByteSize(a.Values[0].IsEmptyOrNull() ? 0 : a.Values[0].ToInt64());
    });
    fn("FileExists", B, {S},
       [](Variant& v, A& a) { v = !a.Values[0].IsEmptyOrNull() && ScriptFileExists(Str(a, 0)); });
    fn("ExtractFileName", S, {S}, [](Variant& v, A& a) {
        v = a.Values[0].IsEmptyOrNull() ? std::string() : ScriptExtractFileName(Str(a, 0));
    });
    fn("CheckFileExt", B, {S, S}, [](Variant& v, A& a) { v = CheckFileExt(Str(a, 0), Str(a, 1)); });
    fn("MakeFileFilter", S, {S}, [self](Variant& v, A& a) {
        TOrvikXSDXML* model = self->FXSDXML.get();
        v = model && model->Active() ? model->MakeFileFilter(Str(a, 0)) : std::string();
    });
    fn("GetFilterIndex", I, {S, S}, [self](Variant& v, A& a) {
        TOrvikXSDXML* model = self->FXSDXML.get();
        v = model && model->Active() ? model->GetFilterIndex(Str(a, 0), Str(a, 1)) : -1;
    });
    fn("SelectFileDlg", S, {S, S, S, I}, [self](Variant& v, A& a) {
        if (self->OnSelectFile) {
            v = self->OnSelectFile(self, Str(a, 0), Str(a, 1), Str(a, 2), a.Values[3].ToInt32());
            return;
        }
        self->RecordFallback("SelectFile", Str(a, 0), Str(a, 1), "");
        v = std::string();
    });
    fn("IsNumber", B, {S},
       [](Variant& v, A& a) { v = !a.Values[0].IsNull() && IsNumber(Str(a, 0)); });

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
    fn("DajKodUs", S, {I}, [self, officeCode](Variant& v, A& a) {
        v = officeCode(self->FCurrentFormulDataXML, Str(a, 0), false);
    });
    fn("DajKodUs,DajKodUsEx", S, {S, I}, [self, officeCode](Variant& v, A& a) {
        v = officeCode(self->FormByAlias(Str(a, 0), true), Str(a, 1), false);
    });
    fn("DajKodNaczelnikaUs", S, {I}, [self, officeCode](Variant& v, A& a) {
        v = officeCode(self->FCurrentFormulDataXML, Str(a, 0), true);
    });
    fn("DajKodNaczelnikaUs,DajKodNaczelnikaUsEx", S, {S, I}, [self, officeCode](Variant& v, A& a) {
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
    fn("SzukajKod", S, {S, Y, S, S}, [self, listCode](Variant& v, A& a) {
        const auto kind = static_cast<std::uint8_t>(a.Values[1].ToInt32());
        v = listCode(self->DajKodZListy(Str(a, 0), kind, Str(a, 2), Str(a, 3)), Str(a, 0),
                     Str(a, 2));
    });
    fn("SzukajKodEx", S, {S, Y, S, S, S}, [self, listCode](Variant& v, A& a) {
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
    fn("SzukajKodAbsolute", S, {S, Y, S, S, S, I}, [self, listCode](Variant& v, A& a) {
        const auto kind = static_cast<std::uint8_t>(a.Values[1].ToInt32());
        v = listCode(self->DajKodZListyAbsolute(Str(a, 0), kind, Str(a, 2), Str(a, 3), Str(a, 4),
                                                a.Values[5].ToInt32()),
                     Str(a, 0), Str(a, 2));
    });
    return m;
}

}  // namespace qo::formmodel
