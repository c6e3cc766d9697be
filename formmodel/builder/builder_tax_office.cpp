// Tax-office codes and code lists of the builder: caches, the directory library, the built-in
// code-list schemas and, last, the user.
#include <sstream>

#include "formmodel/builder/declaration_builder.h"
#include "formmodel/builder/tax_office_libs.h"
#include "lib/str_replace.h"
#include "platform/codepage.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"

namespace qo::formmodel {

using platform::Trim;

namespace {

constexpr const char* kOfficeCaption = "Tworzenie danych do wysłania ...";
constexpr const char* kListCaption = "Tworzenie danych do wysłania...";

// The name typed in a form's field, as the office lookups read it.
std::string ReadName(TFormulData* form, const std::string& field) {
    try {
        return lib::ReplaceAll(Trim(platform::VarToStr(form->GetFieldValue(field, ""))), "\u00A0",
                               " ");
    } catch (const std::exception&) {
        return {};
    }
}

bool ListHolds(const qo_string_list* list, const std::string& text) {
    if (!list) return false;
    for (int i = 0; i < list->count; ++i)
        if (list->strings[i] && text == list->strings[i]) return true;
    return false;
}

std::vector<std::string> SplitTabs(const std::string& row) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
        const std::size_t tab = row.find('\t', from);
        fields.push_back(
            row.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos) return fields;
        from = tab + 1;
    }
}

// Windows-1250 text without a byte-order mark, else the encoding the mark names.
std::string EntryText(const std::string& bytes) {
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return bytes.substr(3);
    if (bytes.rfind("\xFF\xFE", 0) == 0) {
        std::u16string wide;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 static_cast<unsigned char>(bytes[i + 1]) << 8));
        return platform::Utf16ToUtf8(wide);
    }
    return platform::Cp1250ToUtf8(bytes);
}

}  // namespace

std::string TDataXSDXML::ResAlias(const std::string& Alias) const {
    if (FResAliases) {
        const int at = FResAliases->IndexOfName(Alias);
        if (at >= 0) return FResAliases->ValueFromIndex(at);
    }
    return Alias;
}

std::string TDataXSDXML::CodeListWalk(
    const std::string& Alias, const std::function<std::string(const std::string&)>& Search) {
    lib::tHTAFile* archive = XsdFiles();
    if (!archive || !archive->HTAList) return {};
    const std::string part = ResAlias(Alias);
    const platform::StringList& entries = *archive->HTAList;
    for (int i = 0; i < entries.Count(); ++i) {
        const std::string name = entries.Names(i);
        if (name.find(part) == std::string::npos) continue;
        std::ostringstream bytes;
        archive->CopyToStream(&bytes, name);
        const std::string answer = Search(EntryText(bytes.str()));
        if (!answer.empty()) return answer;
    }
    return {};
}

std::string TDataXSDXML::KodUSZListy(const std::string& Name) {
    return CodeListWalk("KodyUrzedowSkarbowych", [&](const std::string& text) {
        std::string answer;
        if (FUpoLib->Search("DajKodUrzedu", Name, text, answer)) return answer;
        return KodUrzeduZXSD(Name, text);
    });
}

std::string TDataXSDXML::NazwaNaczelnikaZListy(const std::string& Text) {
    return CodeListWalk("KodyNaczelnikow", [&](const std::string& text) {
        std::string answer;
        if (FUpoLib->Search("DajNazweNaczelnikaUS", Text, text, answer)) return answer;
        return NazwaNaczelnikaZXSD(Text, text);
    });
}

std::string TDataXSDXML::PelnyKodNaczelnika(const std::string& Text) {
    return CodeListWalk("KodyNaczelnikow", [&](const std::string& text) {
        std::string answer;
        if (!FUpoLib->Search("DajPelnyKodNaczelnikaUS", Text, text, answer))
            answer = PelnyKodNaczelnikaZXSD(Text, text);
        if (answer == Text && KodZTekstu(answer).empty()) answer.clear();
        return answer;
    });
}

std::string TDataXSDXML::SzukajKodUS(TFormulData* Form, const std::string& Field, bool Spouse,
                                     bool Quiet) {
    if (!Form) return {};
    std::string name = ReadName(Form, Field);
    for (std::size_t at = name.find("  "); at != std::string::npos; at = name.find("  ", at + 1))
        name.replace(at, 2, " ");
    TKodyUS& cache = FKodUSXML[Spouse ? 1 : 0];
    const bool silent = Quiet || FSilentMode;
    if (!name.empty() && cache.GetKod(name).empty()) {
        std::string c = KodZTekstu(name);
        if (c.size() != 4) c = name;
        if (c.size() == 4) {
            std::string error;
            if (ListHolds(FUsadr->ListaKodowUS(silent, error), c)) return c;
            if (!error.empty()) {
                DoAddRaport(error);
                if (CzyKod4(c)) {
                    DoAddRaport("Poprawność kodu: \"" + c + "\" nie została sprawdzona!");
                    return c;
                }
            }
        }
        cache.SetKod(name, KodUSZListy(name));
        if (cache.GetKod(name).empty()) {
            std::string error;
            cache.SetKod(name, FUsadr->DajKodUSWgNazwyUSWS(name, silent, error));
            if (!error.empty()) DoAddRaport(error);
        }
        if (cache.GetKod(name).empty() && name.find(',') != std::string::npos)
            cache.SetKod(name, KodUSZListy(name.substr(0, name.find(','))));
        if (cache.GetKod(name).empty()) {
            std::string ignored;
            const qo_string_list* rows = FUsadr->ListaUS(true, ignored);
            const std::string lower = platform::AnsiLowerCase(name);
            for (int i = 0; rows && i < rows->count && cache.GetKod(name).empty(); ++i) {
                const std::vector<std::string> fields = SplitTabs(rows->strings[i]);
                if (fields.size() < 4) continue;
                bool match = true;
                for (int k : {0, 2, 3}) {
                    const std::string part = platform::AnsiLowerCase(fields[k]);
                    match = match && !part.empty() && lower.find(part) != std::string::npos;
                }
                if (match && fields.size() >= 8) cache.SetKod(name, fields[7]);
            }
        }
    }
    const std::string whose = Spouse ? "małżonka" : "podatnika";
    if (!Quiet && OnListboxSelectItem && cache.GetKod(name).empty()) {
        const std::string text =
            name.empty()
                ? "Nie wpisano nazwy Urzędu Skarbowego " + Form->ShortCaption() +
                      ". Po naciśnięciu [OK] pojawi się lista Urzędów Skarbowych.\nProszę wybrać "
                      "Urząd Skarbowy " +
                      whose + "."
                : "Program nie potrafi rozpoznać Urzędu Skarbowego wg. wpisanej nazwy:\n\n\"" +
                      name +
                      "\".\n\nPo naciśnięciu [OK] pojawi się lista Urzędów Skarbowych.\nProszę "
                      "wybrać właściwy Urząd Skarbowy.";
        if (DoMessageBox(text, kOfficeCaption, mbb_Information, mbb_OKCancel, mbr_OK) == mbr_Cancel)
            return {};
        std::string chosenName, chosenCode;
        if (FCreateXML) {
            FCreateXML->WyborUSProc();
            chosenName = FCreateXML->nazwaUS;
            chosenCode = platform::VarToStr(FCreateXML->Result);
        } else {
            WyborUS(chosenName, chosenCode);
        }
        if (name.empty()) name = chosenName;
        cache.SetKod(name, chosenCode);
    }
    if (!Quiet && OnInputBox && cache.GetKod(name).empty())
        cache.SetKod(name, DoInputBox("Wprowadź kod Urzędu Skarbowego " + name,
                                      "Kod Urzędu Skarbowego:", ""));
    return cache.GetKod(name);
}

std::string TDataXSDXML::SzukajKodNaczelnikaUS(TFormulData* Form, const std::string& Field,
                                               bool Spouse) {
    if (!Form) return {};
    std::string name = ReadName(Form, Field);
    TKodyUS& cache = FKodUSXML[Spouse ? 1 : 0];
    if (!name.empty() && cache.GetKod(name).empty()) {
        std::string c = KodZTekstu(name);
        if (c.size() != 4) c = name;
        if (c.size() == 4) {
            std::string ignored;
            if (ListHolds(FUsadr->ListaKodowUS(false, ignored), c)) return c;
        }
        cache.SetKod(name, PelnyKodNaczelnika(FUsadr->DajKodUSWgNazwyNaczelnikaUSWS(name)));
        if (cache.GetKod(name).empty() && !NazwaNaczelnikaZListy(name).empty())
            cache.SetKod(name, PelnyKodNaczelnika(name));
    }
    if (!name.empty() && cache.GetKod(name).empty())
        cache.SetKod(name, PelnyKodNaczelnika(SzukajKodUS(Form, Field, Spouse, true)));
    const std::string whose = Spouse ? "małżonka" : "podatnika";
    if (OnListboxSelectItem && cache.GetKod(name).empty()) {
        const std::string text =
            name.empty()
                ? "Nie wpisano nazwy Naczelnika Urzędu Skarbowego " + whose +
                      ". Po naciśnięciu [OK] pojawi się lista Naczelników Urzędów "
                      "Skarbowych.\nProszę wybrać Naczelnika Urzędu Skarbowego " +
                      whose + "."
                : "Program nie potrafi rozpoznać Naczelnika Urzędu Skarbowego wg. wpisanej "
                  "nazwy: \"" +
                      name +
                      "\". Po naciśnięciu [OK] pojawi się lista Naczelników Urzędów "
                      "Skarbowych.\nProszę wybrać właściwego Naczelnika Urzędu Skarbowego " +
                      whose + ".";
        if (DoMessageBox(text, kOfficeCaption, mbb_Information, mbb_OKCancel, mbr_OK) == mbr_Cancel)
            return {};
        std::string chosenName, chosenCode;
        if (FCreateXML) {
            FCreateXML->WyborNaczelnikaUSProc();
            chosenName = FCreateXML->nazwaUS;
            chosenCode = platform::VarToStr(FCreateXML->Result);
        } else {
            WyborNaczelnikaUS(chosenName, chosenCode);
        }
        if (name.empty()) name = chosenName;
        cache.SetKod(name, chosenCode);
    }
    if (OnInputBox && cache.GetKod(name).empty())
        cache.SetKod(name, DoInputBox("Wprowadź kod Urzędu Skarbowego " + name,
                                      "Kod Urzędu Skarbowego:", ""));
    return cache.GetKod(name);
}

void TDataXSDXML::WyborUS(std::string& Name, std::string& Code) {
    Name.clear();
    Code.clear();
    if (!OnListboxSelectItem) return;
    platform::StringList lines;
    for (const auto& line : FUsadr->TabWyboru(false)) lines.Add(line);
    std::string selected;
    OnListboxSelectItem(this, "Wybór Urzędu Skarbowego", "", lines, 1, selected, -1);
    if (selected.empty()) return;
    Name = selected;
    std::string ignored;
    Code = FUsadr->DajKodUSWgNazwyUSWS(selected, false, ignored);
}

void TDataXSDXML::WyborNaczelnikaUS(std::string& Name, std::string& Code) {
    Name.clear();
    Code.clear();
    if (!OnListboxSelectItem) return;
    platform::StringList lines;
    for (const auto& line : FUsadr->TabWyboru(true)) lines.Add(line);
    std::string selected;
    OnListboxSelectItem(this, "Wybór Naczelnika Urzędu Skarbowego", "", lines, 1, selected, -1);
    if (selected.empty()) return;
    Name = selected;
    Code = PelnyKodNaczelnika(FUsadr->DajKodUSWgNazwyNaczelnikaUSWS(selected));
}

std::string TDataXSDXML::WyborZListy(platform::StringList* List, const std::string& Description,
                                     const std::string& FindText, std::uint8_t Kind) {
    if (!List || !OnListboxSelectItem) return {};
    platform::StringList display;
    for (int i = 0; i < List->Count(); ++i) {
        const std::string& line = (*List)[i];
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            display.Add(line);
            continue;
        }
        const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
        display.Add(!name.empty() && !value.empty() ? name + " - " + value
                    : value.empty()                 ? name
                                                    : line);
    }
    std::string selected;
    const int index =
        OnListboxSelectItem(this, "Wybór " + Description, FindText, display, Kind, selected, -1);
    if (index < 0 || index >= List->Count()) return {};
    return Kind == 2 ? Trim(List->Names(index)) : List->ValueFromIndex(index);
}

bool TDataXSDXML::WczytajListe(platform::StringList& List, const std::string& ListName,
                               std::uint8_t Kind) {
    if (Kind != 1 && Kind != 2) return false;
    if (FCreateXML && FCreateXML->XSDXML)
        List.SetText(FCreateXML->XSDXML->GetList1(ListName, Kind == 1));
    return true;
}

namespace {

int IndexOfNameAnyCase(const platform::StringList& list, const std::string& name) {
    for (int i = 0; i < list.Count(); ++i)
        if (platform::AnsiSameText(list.Names(i), name)) return i;
    return -1;
}

std::string ValueAnyCase(const platform::StringList& list, const std::string& name) {
    const int at = IndexOfNameAnyCase(list, name);
    return at < 0 ? std::string() : list.ValueFromIndex(at);
}

}  // namespace

std::string TDataXSDXML::CodeFromList(const std::string& ListName, std::uint8_t Kind,
                                      const std::string& Text, const std::string& Description,
                                      const std::string* Qualifier, int Number) {
    platform::StringList& user = FListaListUzytkownika.GetLista(ListName);
    platform::StringList& codes = FListaList.GetLista(ListName);
    platform::StringList& tree = FListaList.GetLista(ListName + "Tree");
    std::string code;
    std::string t = lib::ReplaceAll(Trim(Text), "\u00A0", " ");
    const auto memoryName = [&] {
        return Qualifier ? t + "~" + *Qualifier + "~" + std::to_string(Number) : t;
    };
    const std::string remembered = memoryName();
    for (int i = 0; i < user.Count() && code.empty(); ++i)
        if (platform::AnsiSameText(user.ValueFromIndex(i), remembered))
            code = user.ValueFromIndex(i);
    if (t.empty()) t = Description;
    if (code.empty() && !t.empty()) code = ValueAnyCase(user, memoryName());
    std::string findText;
    if (code.empty() && !t.empty()) {
        if (codes.Empty()) {
            if (Kind == 2) {
                WczytajListe(tree, ListName + "Tree", 2);
                WczytajListe(codes, ListName, 1);
            } else {
                WczytajListe(codes, ListName, Kind);
            }
        }
        if ((Kind == 2 && tree.Empty()) || codes.Empty()) {
            DoMessageBox("Program nie może rozpoznać wpisanej nazwy (\"" + ListName +
                             "\") dla: \"" + Description + "\" ",
                         kListCaption, mbb_Information, mbb_OK, mbr_Cancel);
            return {};
        }
        if (Kind == 1) {
            code = ValueAnyCase(codes, t);
            for (int i = 0; code.empty() && i < codes.Count(); ++i)
                if (platform::AnsiSameText(codes.ValueFromIndex(i), Text)) code = Text;
        } else if (Kind == 2) {
            code = ValueAnyCase(tree, t);
            for (int i = 0; code.empty() && i < tree.Count(); ++i) {
                if (platform::AnsiSameText(Trim(tree.Names(i)), t))
                    code = Text;
                else if (platform::AnsiSameText(Trim(tree.ValueFromIndex(i)), t))
                    code = Trim(tree.Names(i));
            }
        }
        if (Kind == 1 || Kind == 2) {
            const int i = IndexOfNameAnyCase(codes, t);
            const bool ambiguous =
                i >= 0 &&
                ((i > 0 && platform::AnsiSameText(codes.Names(i - 1), t)) ||
                 (i + 1 < codes.Count() && platform::AnsiSameText(codes.Names(i + 1), t)));
            if (ambiguous) {
                code.clear();
                findText = t;
                DoMessageBox("Program nie może jednoznacznie określić kodu dla wpisanej nazwy (\"" +
                                 t + "\") ",
                             kListCaption, mbb_Information, mbb_OK, mbr_Cancel);
            }
        }
    }
    if (code.empty()) {
        platform::StringList* list = Kind == 2 ? &tree : &codes;
        if (FCreateXML) {
            if (codes.Empty()) {
                if (Kind == 2) {
                    if (tree.Empty()) WczytajListe(tree, ListName + "Tree", 2);
                    WczytajListe(codes, ListName, 2);
                } else {
                    WczytajListe(codes, ListName, Kind);
                }
            }
            FCreateXML->FLista = list;
            FCreateXML->fTypListy = Kind;
            FCreateXML->fSzukanyTekst = findText;
            FCreateXML->Opis = Description;
            FCreateXML->WyborZListyProc();
            code = platform::VarToStr(FCreateXML->Result);
        } else {
            code = WyborZListy(list, Description, findText, Kind);
        }
        if (!code.empty()) {
            user.SetValue(memoryName(), code);
            DoAddRaport("Dokonano wyboru \"" + code + "\" dla " + Description + ".");
        }
    }
    return code;
}

std::string TDataXSDXML::DajKodZListy(const std::string& ListName, std::uint8_t Kind,
                                      const std::string& Text, const std::string& Description) {
    return CodeFromList(ListName, Kind, Text, Description, nullptr, 0);
}

std::string TDataXSDXML::DajKodZListyAbsolute(const std::string& ListName, std::uint8_t Kind,
                                              const std::string& Text,
                                              const std::string& Description,
                                              const std::string& Qualifier, int Number) {
    return CodeFromList(ListName, Kind, Text, Description, &Qualifier, Number);
}

void TCreateXML::WyborUSProc() {
    std::string code;
    MainData->WyborUS(nazwaUS, code);
    Result = code;
}

void TCreateXML::WyborNaczelnikaUSProc() {
    std::string code;
    MainData->WyborNaczelnikaUS(nazwaUS, code);
    Result = code;
}

void TCreateXML::WyborZListyProc() {
    Result = MainData->WyborZListy(FLista, Opis, fSzukanyTekst, fTypListy);
}

}  // namespace qo::formmodel
