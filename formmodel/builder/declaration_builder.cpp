/*
 * Turns form data into declaration XML with the help of a form definition, a schema and a script
 * interpreter. GenerateXML drives a run: Prepare builds the model and interpreter and loads the
 * definition through LoadDigX, TCreateXML::Execute validates and produces the XML, and the model
 * is dropped at the end. During the run the model calls back for values, conditions and schema
 * text. FListaBledowXML collects errors from these steps, and a run succeeds only if it is empty
 * at the end. Definitions and schemas are looked up through host handlers, folders and resources.
 */
#include "formmodel/builder/declaration_builder.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "formmodel/builder/character_references.h"
#include "formmodel/builder/export_values.h"
#include "formmodel/builder/tax_office_libs.h"
#include "lib/resource_man.h"
#include "platform/module_paths.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"

namespace qo::formmodel {

using platform::Trim;
using platform::Variant;

namespace {

// Highest definition version accepted; Prepare refuses a newer one with an entry in the error
// list.
constexpr int kMaxVersionDigx = 27;

// Binary mode keeps line endings as they are in the file. A file that cannot be opened gives an
// empty string and no exception, so callers test with IsFile first.
std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The error_code overload keeps a path that cannot be examined from throwing; it counts as no
// file.
bool IsFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The file name part of a path or URL, "/" read as "\".
std::string FileNamePart(std::string text) {
    for (char& c : text)
        if (c == '/') c = '\\';
    // The colon ends a drive prefix as well, so both "C:\forms\A.xsd" and "C:A.xsd" give "A.xsd".
    // Text without a separator is returned whole.
    const std::size_t at = text.find_last_of("\\:");
    return at == std::string::npos ? text : text.substr(at + 1);
}

// A name from form data or a schema must stay inside the folder it is looked up in.
bool IsSafeFileName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find("..") == std::string::npos;
}

// Empty when the executable's path is unknown. The lookups test for that, since joining a name to
// an empty folder would give a path relative to the current directory.
std::filesystem::path DefaultHostFolder() {
    const auto host = platform::HostExecutablePath();
    return host.empty() ? std::filesystem::path() : host.parent_path();
}

}  // namespace

TDataXSDXML::TDataXSDXML()
    : FHostFolder(DefaultHostFolder()), FUsadr(&GlobalRec()), FUpoLib(&GlobalUPOLib()) {}

TDataXSDXML::~TDataXSDXML() = default;

void TDataXSDXML::DoAddRaport(const std::string& Text) {
    if (OnAddRaport) OnAddRaport(this, Text);
}

TMessageBoxResult TDataXSDXML::DoMessageBox(const std::string& Text, const std::string& Caption,
                                            TMessageBoxType MessageType,
                                            TMessageBoxButtons MessageButtons,
                                            TMessageBoxResult Default) {
    // With a handler its answer is final and nothing is recorded. Without one the text enters the
    // error list, so even a plain notice makes GenerateXML return false, and the caller goes on
    // with Default.
    if (OnMessageBox) return OnMessageBox(this, Text, Caption, MessageType, MessageButtons);
    FListaBledowXML.Add(Text);
    // Default is used as the index, so the order here must follow the values of TMessageBoxResult.
    static const char* const kAnswers[] = {"OK", "Yes", "No", "Cancel"};
    RecordFallback("MessageBox", Caption, Text, kAnswers[Default]);
    return Default;
}

std::string TDataXSDXML::DoInputBox(const std::string& Caption, const std::string& EditLabel,
                                    const std::string& EditDefault) {
    if (OnInputBox) return OnInputBox(this, Caption, EditLabel, EditDefault);
    return {};
}

void TDataXSDXML::RecordFallback(std::string Kind, std::string Caption, std::string Text,
                                 std::string Answer) {
    FDialogFallbacks.push_back(
        {std::move(Kind), std::move(Caption), std::move(Text), std::move(Answer)});
}

TExportValuesRec& TDataXSDXML::EsportValuesRec() {
    if (!FExportValuesRec) FExportValuesRec = std::make_unique<TExportValuesRec>(this);
    return *FExportValuesRec;
}

lib::tHTAFile* TDataXSDXML::XsdFiles() {
    if (!xsdFiles && !FXsdFilesTried) {
        // Set before the attempt, so a missing or unreadable archive is tried once and later calls
        // return null at once. The object keeps ownership of the archive it returns.
        FXsdFilesTried = true;
        if (lib::RCDataExists("xsdFiles.hta")) {
            std::ostringstream bytes;
            try {
                if (lib::LoadResourceToStream("xsdFiles.hta", bytes)) {
                    std::istringstream in(bytes.str());
                    auto archive = std::make_unique<lib::tHTAFile>();
                    archive->LoadFromStream(&in);
                    xsdFiles = std::move(archive);
                }
            } catch (const std::exception&) {
                xsdFiles.reset();
            }
        }
    }
    return xsdFiles.get();
}

bool TDataXSDXML::AddDigX(const std::string& NameOrPath, const std::string& Data) {
    const std::filesystem::path path(NameOrPath);
    // Hosts may name the definition with a Windows path.
    std::string id = FileNamePart(NameOrPath);
    // Only the last extension goes, and a leading dot is kept: "C:\forms\A.1.digx" is registered
    // as "A.1", and ".digx" stays whole.
    if (const std::size_t dot = id.find_last_of('.'); dot != std::string::npos && dot > 0)
        id.resize(dot);
    if (!FListaDigX) FListaDigX = std::make_unique<TDigXList>();
    // The first definition under a name wins: a later call returns true without using its Data or
    // reading its file.
    if (FListaDigX->DigXExists(id)) return true;
    if (!Data.empty()) {
        FListaDigX->AddDigX(id, Data);
        return true;
    }
    if (!IsFile(path)) return false;
    std::error_code ec;
    // The folder is stored with the text so that LoadDigX can later offer it as the first include
    // folder. Definitions passed as Data have none.
    FListaDigX->AddDigX(id, ReadWholeFile(path), std::filesystem::absolute(path, ec).parent_path());
    return true;
}

// Tries the registered definitions, then the host's handler, the host folder, its "DigX" subfolder
// and last the resources. What is found outside the list is added to it, but only after the model
// has loaded it, so text that makes the model throw is not kept. An empty or refused name skips
// every source and ends in the exception.
void TDataXSDXML::LoadDigX(std::string name, TOrvikXSDXML& model) {
    if (name.size() >= 5 && platform::SameText(name.substr(name.size() - 5), ".DIGX"))
        name.resize(name.size() - 5);
    if (!FListaDigX) FListaDigX = std::make_unique<TDigXList>();
    // Cleared first, so that the folder of an earlier definition does not stay among the include
    // folders when this one comes from a handler or a resource.
    FDigXFolder.clear();
    const bool safe = IsSafeFileName(name);
    if (const std::string* stream = safe ? FListaDigX->DIGXByID(name) : nullptr) {
        FDigXFolder = FListaDigX->FolderByID(name);
        model.LoadDigXFromStream(*stream);
        return;
    }
    if (OnLoadDIGX && safe) {
        std::string stream;
        if (OnLoadDIGX(this, name, stream)) {
            model.LoadDigXFromStream(stream);
            FListaDigX->AddDigX(name, std::move(stream));
            return;
        }
    }
    const std::string fileName = name + ".DIGX";
    if (safe) {
        for (const auto& folder : {FHostFolder, FHostFolder / "DigX"}) {
            // With no host folder the second candidate would be the relative path "DigX", looked
            // up in the current directory.
            if (FHostFolder.empty()) break;
            const std::filesystem::path path = folder / fileName;
            if (!IsFile(path)) continue;
            DoAddRaport("Czytanie pliku definicji: " + path.string());
            std::string stream = ReadWholeFile(path);
            // Taken now because the text is moved into the list before the closing report needs
            // its size.
            const std::size_t size = stream.size();
            FDigXFolder = folder;
            model.LoadDigXFromStream(stream);
            FListaDigX->AddDigX(name, std::move(stream), folder);
            DoAddRaport("Czytanie zakończone (wielkość pliku: " + std::to_string(size) + "B)");
            return;
        }
        if (lib::RCDataExists(fileName, nullptr, lib::TResourceNaming::EveryDot)) {
            DoAddRaport("Czytanie pliku definicji: res." + fileName);
            std::ostringstream bytes;
            lib::LoadRCDataToStream(fileName, bytes, nullptr, lib::TResourceNaming::EveryDot);
            std::string stream = bytes.str();
            model.LoadDigXFromStream(stream);
            FListaDigX->AddDigX(name, std::move(stream));
            DoAddRaport("Czytanie zakończone");
            return;
        }
    }
    DoAddRaport("<b><font color=\"Red\">Błąd: Nie odnaleziono danych " + name +
                ".DIGX.</font></b>");
    throw std::runtime_error("Nie odnaleziono danych " + name + ".DIGX.");
}

// The definition's own folder comes first, so its includes are found before those of the host.
// Duplicates are dropped: a definition loaded from the "DigX" subfolder gives that folder, then
// the host folder, and no third entry.
std::vector<std::filesystem::path> TDataXSDXML::IncludeFolders() const {
    std::vector<std::filesystem::path> folders;
    const auto add = [&folders](const std::filesystem::path& folder) {
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    };
    add(FDigXFolder);
    if (!FHostFolder.empty()) {
        add(FHostFolder);
        add(FHostFolder / "DigX");
    }
    return folders;
}

bool TDataXSDXML::Prepare(bool DopuscZbiorczy, bool Silent) {
    if (!FResAliases) FResAliases = std::make_unique<platform::StringList>();
    FResAliases->SetValue("KodyUrzedowSkarbowych", "KodyUrzedowSkarbowych_v3-0E");
    FResAliases->SetValue("KodyNaczelnikow", "KodyNaczelnikowUS_v2-1E");
    TFormulData* main = FMainFormulDataToXML;
    const std::string alias = main ? platform::AnsiUpperCase(main->AliasSymbol()) : std::string();
    FKogoMainFormulXML =
        alias.find("_MAL") != std::string::npos || alias.find("_M") != std::string::npos;
    FCurrentFormulDataXML = main;
    FExportValues.Clear();
    // FLastMainFormulDataToXML changes only when Prepare succeeds. A model still held for that
    // same data is kept and the call returns false, which GenerateXML treats as a failed run.
    if (FXSDXML && main != FLastMainFormulDataToXML) FXSDXML.reset();
    if (FXSDXML) return false;

    FPasInterpreter.reset();
    FXSDXML = std::make_unique<TOrvikXSDXML>();
    // The handlers capture this, so the builder must stay at its address for as long as the model
    // lives.
    FXSDXML->OnErrors = [this](TXSDClass*, const std::string&, TXSDClass*, int,
                               const std::vector<std::string>& Errors) { DoErrors(Errors); };
    FXSDXML->OnGetValue = [this](TXSDClass* Sender, const std::string& Def, std::uint16_t Type,
                                 int Index, bool& Use, Variant& Value) {
        DoGetValue(Sender, Def, Type, Index, Use, Value);
    };
    FXSDXML->OnGetCondition = [this](TXSDClass* Sender, const std::string& Condition, int Index,
                                     bool& Use) { DoGetCondition(Sender, Condition, Index, Use); };
    FXSDXML->OnGetXSDStream = [this](void*, const std::string& URL) { return DoGetXSDStream(URL); };
    FXSDXML->SetUnboundedValue(300);
    FPasInterpreter = std::make_unique<TOrvikPasInterpreter>();
    FPasInterpreter->SetLimits(FScriptLimits);
    FPasInterpreter->SetOnGetValue([](TOrvikPasInterpreter*, const std::string&, Variant&,
                                      TOrvikPasInterpreterArgs&, bool&) {});
    FPasInterpreter->SetMainObject(this);
    RegisterVocabulary();
    FXSDXML->SetActive(false);

    // The name from DigXNameZ is used only if the caller permits it and it is not empty. Without
    // main data the name is empty, which makes LoadDigX throw, and the run ends with that message.
    const std::string name = main == nullptr                                ? std::string()
                             : DopuscZbiorczy && !main->DigXNameZ().empty() ? main->DigXNameZ()
                                                                            : main->DigXName();
    try {
        LoadDigX(name, *FXSDXML);
    } catch (const std::exception& e) {
        if (Silent)
            DoAddRaport(e.what());
        else
            DoMessageBox(e.what(), "UWAGA!", mbb_Error, mbb_OK, mbr_Cancel);
        // The run fails with its reason, not as a run that made nothing (a box without a handler
        // has put it there already).
        if (FListaBledowXML.IndexOf(e.what()) < 0) FListaBledowXML.Add(e.what());
        return false;
    }
    // Must follow LoadDigX, which sets FDigXFolder, and precede the Start script, which may
    // already need the includes.
    FPasInterpreter->SetIncludeFolders(IncludeFolders());
    FPasInterpreter->PasLIB().Clear();
    if (FXSDXML->VersionDigx() > kMaxVersionDigx) {
        FListaBledowXML.Add("<b>Do przetwarzania danych wymagana jest nowsza wersja programu!</b>");
        return false;
    }
    // Trimming first lets the test see the last real character: "x := 1 " becomes "x := 1;", while
    // an empty script becomes ";".
    std::string start = Trim(FXSDXML->InitialScript());
    if (start.empty() || start.back() != ';') start += ';';
    FPasInterpreter->PasLIB().SetText(start);
    if (platform::AnsiLowerCase(FPasInterpreter->PasLIB().Text()).find("procedure start") !=
        std::string::npos) {
        // The script is copied from the library to be run as a program, then removed again, so
        // only the library copy remains for later scripts. The search ignores case but needs a
        // single space between the two words.
        FPasInterpreter->Pas().Clear();
        FPasInterpreter->Pas().AddStrings(FPasInterpreter->PasLIB());
        Variant ignored;
        FPasInterpreter->Run("Start", ignored);
        FPasInterpreter->Pas().Clear();
        AddScriptErrorBlock("[Błędy interpretera skryptu w Start]",
                            FPasInterpreter->PasLIB().Text());
        FPasInterpreter->Errors().Clear();
    }
    FLastMainFormulDataToXML = main;
    return true;
}

// Reports its outcome through ReturnValue, 1 for a finished validation and -1 for a missing model
// or an exception. Exceptions end here, with their text in the error list, so GenerateXML can
// still collect the model's build errors.
void TCreateXML::Execute() {
    try {
        if (!XSDXML) {
            ReturnValue = -1;
            return;
        }
        XSDXML->SetActive(true);
        XML = XSDXML->ValidateXSD(true, cuoAll);
        ReturnValue = 1;
    } catch (const std::exception& e) {
        // A model that cannot be built (its schema missing or unreadable) says why.
        if (MainData) MainData->FListaBledowXML.Add(e.what());
        ReturnValue = -1;
    }
}

bool TDataXSDXML::GenerateXML(bool DopuscZbiorczy, bool Silent, std::string& XML,
                              std::string& XMLForUser, std::string& AttachmentFileNames,
                              bool& UserBreak, const TGenerateEvents& OnGenerateBegin,
                              const TGenerateEvents& OnGenerateEnd) {
    XML.clear();
    XMLForUser.clear();
    AttachmentFileNames.clear();
    UserBreak = false;
    FSilentMode = Silent;
    // When Prepare fails the outputs stay empty and neither the begin nor the end event is raised.
    if (!Prepare(DopuscZbiorczy, Silent)) return false;
    FXSDXML->SetActive(true);
    bool isLocal = true;
    // Only version 0 has its schema file looked for here; for other versions the events receive
    // isLocal as true.
    if (FXSDXML->VersionDigx() == 0) {
        isLocal = false;
        std::filesystem::path local;
        const std::string http = FXSDXML->HTTPXSDFileName();
        if (!http.empty()) {
            // Looks only at the file name part, so an address matches a copy of the same name in
            // the host folder. local is set only on success.
            const auto inHost = [&](const std::string& text) {
                const std::string name = FileNamePart(text);
                if (!IsSafeFileName(name) || FHostFolder.empty()) return false;
                const std::filesystem::path path = FHostFolder / name;
                if (!IsFile(path)) return false;
                local = path;
                return true;
            };
            isLocal = inHost(http);
            if (!isLocal) {
                try {
                    // The text may also be script code that computes the name, so it is run as the
                    // body of a function. A failure just means there is no local copy, and its
                    // errors are cleared so that they do not mix with those of the run.
                    FPasInterpreter->Pas().Clear();
                    FPasInterpreter->Pas().Add("function Main:String; begin");
                    FPasInterpreter->Pas().Add(http);
                    FPasInterpreter->Pas().Add("end;");
                    FPasInterpreter->SetModified(true);
                    Variant result;
                    FPasInterpreter->Run("Main", result);
                    isLocal = inHost(platform::VarToStr(result));
                } catch (const std::exception&) {
                    isLocal = false;
                }
                FPasInterpreter->Errors().Clear();
            }
            if (!Silent) DoAddRaport("Trwa tworzenie danych XML\".");
            FXSDXML->SetXSDFileName(isLocal ? local.string() : http);
        }
    }
    if (OnGenerateBegin) OnGenerateBegin(this, isLocal);
    bool failed = false;
    try {
        FCreateXML = std::make_unique<TCreateXML>();
        FCreateXML->MainData = this;
        FCreateXML->XSDXML = FXSDXML.get();
        FCreateXML->Execute();
        // A schema that could not be read or walked leaves its reason with the run.
        for (const std::string& error : FXSDXML->BuildErrors()) FListaBledowXML.Add(error);
        UserBreak = FCreateXML->Terminated;
        XML = DecodeCharacterReferences(FCreateXML->XML);
        XMLForUser = FXSDXML->LogicalXMLBody();
        const auto& attachments = FXSDXML->AttachmentList();
        // The separator goes before each name but the first, so two names give "a.pdf\r\nb.jpg"
        // with no trailing line break.
        for (std::size_t i = 0; i < attachments.size(); ++i) {
            if (i) AttachmentFileNames += "\r\n";
            AttachmentFileNames += attachments[i];
        }
        failed = FCreateXML->ReturnValue != 1;
    } catch (const std::exception&) {
        failed = true;  // the outputs keep what was set so far
    }
    // The list is not emptied here or in Prepare, so entries added before the run count against it
    // too.
    const bool result = !failed && FListaBledowXML.Empty();
    // Raised while the model still exists, so a handler can read it; the result is already fixed
    // and later errors do not change it.
    if (OnGenerateEnd) OnGenerateEnd(this, isLocal);
    FCreateXML.reset();
    FXSDXML.reset();
    return result;
}

// Has an effect only while GenerateXML holds FCreateXML. The flag comes back to the caller as
// UserBreak, and the model is switched off.
void TDataXSDXML::Terminate() {
    if (!FCreateXML) return;
    FCreateXML->Terminated = true;
    if (FXSDXML) FXSDXML->SetActive(false);
}

// The handler sees the full URL; the later sources get only its file name part. They are tried in
// the order host folder, current directory, resource, archive, and the first match wins. No match
// gives nullopt, which differs from an empty schema.
std::optional<std::string> TDataXSDXML::DoGetXSDStream(const std::string& URL) {
    std::string stream;
    if (OnLoadXSD && OnLoadXSD(this, URL, stream)) return stream;
    const std::string name = FileNamePart(URL);
    if (!IsSafeFileName(name)) {
        DoAddRaport("Trwa odczyt pliku:\"" + URL + "\".");
        return std::nullopt;
    }
    // A bare name is relative to the current directory; a copy in the host folder takes
    // precedence.
    std::filesystem::path path = name;
    if (!FHostFolder.empty() && IsFile(FHostFolder / name)) path = FHostFolder / name;
    if (IsFile(path)) {
        DoAddRaport("Czytanie pliku:\"" + path.string() + "\".");
        stream = ReadWholeFile(path);
        DoAddRaport("Odczytano plik (wielkość " + std::to_string(stream.size()) + "B).");
        return stream;
    }
    if (lib::RCDataExists(name, nullptr, lib::TResourceNaming::EveryDot)) {
        DoAddRaport("Czytanie pliku:\"res:" + name + "\".");
        std::ostringstream bytes;
        lib::LoadRCDataToStream(name, bytes, nullptr, lib::TResourceNaming::EveryDot);
        stream = bytes.str();
        DoAddRaport("Odczytano plik (wielkość " + std::to_string(stream.size()) + "B).");
        return stream;
    }
    if (lib::tHTAFile* archive = XsdFiles()) {
        if (archive->HTAList && archive->HTAList->IndexOfName(name) >= 0) {
            DoAddRaport("Czytanie pliku:\"res:" + name + "\".");
            std::ostringstream bytes;
            archive->CopyToStream(&bytes, name);
            stream = bytes.str();
            DoAddRaport("Odczytano plik (wielkość " + std::to_string(stream.size()) + "B).");
            return stream;
        }
    }
    DoAddRaport("Trwa odczyt pliku:\"" + URL + "\".");
    return std::nullopt;
}

// The heading is added even for an empty list, so a call alone is enough to fail the run. The
// handler receives the lines without the heading.
void TDataXSDXML::DoErrors(const std::vector<std::string>& Errors) {
    if (OnAddXMLError)
        for (const auto& line : Errors) OnAddXMLError(this, line);
    FListaBledowXML.Add("[Błędy walidacji danych]");
    for (const auto& line : Errors) FListaBledowXML.Add(line);
}

}  // namespace qo::formmodel
