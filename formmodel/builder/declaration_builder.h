#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formmodel/builder/builder_lists.h"
#include "formmodel/builder/tax_office_codes.h"
#include "formmodel/dialog_types.h"
#include "formmodel/formset/formul_data.h"
#include "formmodel/script/pas_interpreter.h"
#include "formmodel/xsd/orvik_xsd_xml.h"
#include "lib/hta_file.h"
#include "platform/string_list.h"
#include "platform/variant.h"

namespace qo::formmodel {

class TDataXSDXML;
class TExportValuesRec;
class TGlobalRec;
class TUPOLib;

enum TGetNextFormResult { gnfr_none, gnfr_AddFirst, gnfr_AddNext, gnfr_Skip };

using TAddRaportEvent = std::function<void(TDataXSDXML* Sender, const std::string& tx)>;
// Shows Lista under Caption with FindText as the search filter, DefaultIndex preselected when
// 0 or more; returns the chosen position (-1 for none) and its text.
using TListboxSelectItemEvent =
    std::function<int(TDataXSDXML* Sender, const std::string& Caption, const std::string& FindText,
                      const platform::StringList& Lista, std::uint8_t ATypListy,
                      std::string& SelectedText, int DefaultIndex)>;
using TInputBoxEvent =
    std::function<std::string(TDataXSDXML* Sender, const std::string& Caption,
                              const std::string& EditLabel, const std::string& EditDefault)>;
using TBuilderMessageBoxEvent = std::function<TMessageBoxResult(
    TDataXSDXML* Sender, const std::string& Text, const std::string& Caption,
    TMessageBoxType MessageType, TMessageBoxButtons MessageButtons)>;
// The owner writes the definition (or schema file) into Stream and returns true.
using TLoadDIGXEvent =
    std::function<bool(TDataXSDXML* Sender, const std::string& name, std::string& Stream)>;
using TLoadXSDEvent =
    std::function<bool(TDataXSDXML* Sender, const std::string& URL, std::string& Stream)>;
using TEditMemoEvent =
    std::function<bool(TDataXSDXML* Sender, const std::string& Caption, std::string& Lines)>;
using TGetNextFormEvent =
    std::function<TGetNextFormResult(TDataXSDXML* DataXSDXML, TFormulData*& MainFormulDataToXML)>;
using TSelectFileDialogEvent = std::function<std::string(
    TDataXSDXML* Sender, const std::string& ACaption, const std::string& AFileName,
    const std::string& AFilter, int AFilterIndex)>;
using TGenerateEvents = std::function<void(TDataXSDXML* Sender, bool isLocal)>;

// A dialog that a script asked for while no handler was set: what was asked, and the answer
// the builder gave in its place.
struct TDialogFallback {
    std::string Kind;  // "MessageBox", "EditMemo", "SelectFile"
    std::string Caption;
    std::string Text;
    std::string Answer;
};

// One generation, run inline on the caller's thread.
struct TCreateXML {
    TOrvikXSDXML* XSDXML = nullptr;
    std::string XML;
    TDataXSDXML* MainData = nullptr;
    platform::StringList* FLista = nullptr;
    std::string Opis;
    std::uint8_t fTypListy = 1;
    std::string fSzukanyTekst;
    platform::Variant Result;
    std::string nazwaUS;
    int ReturnValue = 0;
    bool Terminated = false;

    void Execute();
    void WyborUSProc();
    void WyborNaczelnikaUSProc();
    void WyborZListyProc();
};

// One function of the builder's script vocabulary: the names it is registered under, its types
// and what it does, in one place.
struct TScriptFunction {
    std::string Names;
    platform::VarType Result;
    std::vector<platform::VarType> Args;
    TExternalGetFunction Get;
    TExternalSetFunction Set;
};

// Joins one form of the form set, its DIGX definition with its scripts and the form model into
// declaration XML with report lines and an error list.
class TDataXSDXML : public ScriptMethodTable {
public:
    TDataXSDXML();
    ~TDataXSDXML() override;
    TDataXSDXML(const TDataXSDXML&) = delete;
    TDataXSDXML& operator=(const TDataXSDXML&) = delete;

    // Registers a definition under the file name without folder and extension; an identifier
    // known already keeps its definition (true). Empty Data reads the file NameOrPath.
    bool AddDigX(const std::string& NameOrPath, const std::string& Data);
    void SetMainFormulDataToXML(TFormulData* Value) { FMainFormulDataToXML = Value; }
    bool GenerateXML(bool DopuscZbiorczy, bool Silent, std::string& XML, std::string& XMLForUser,
                     std::string& AttachmentFileNames, bool& UserBreak,
                     const TGenerateEvents& OnGenerateBegin = {},
                     const TGenerateEvents& OnGenerateEnd = {});
    bool IsCreationXML() const { return FCreateXML != nullptr; }
    void Terminate();
    bool Prepare(bool DopuscZbiorczy, bool Silent);

    TVariantList& ExportValues() { return FExportValues; }
    TExportValuesRec& EsportValuesRec();
    platform::StringList& ListaBledowXML() { return FListaBledowXML; }
    platform::StringList& ListaInfoXML() { return FListaInfoXML; }
    TOrvikPasInterpreter* PasInterpreter() const { return FPasInterpreter.get(); }
    // The model of the preparation under way; none between generations.
    TOrvikXSDXML* XSDXML() const { return FXSDXML.get(); }

    bool IsOrgValue() const { return FIsOrgValue; }
    void SetIsOrgValue(bool Value) { FIsOrgValue = Value; }
    bool TESTXML() const { return FTESTXML; }
    void SetTESTXML(bool Value) { FTESTXML = Value; }

    // Whether the form may go without a qualified signature, and that option's description.
    bool GetCzyBezPodpisu(TFormulData* Form, std::string& Description, bool Silent);
    // Builds the authorization block into Block and puts it before the root's closing tag.
    void AppendPodpis(TExportValuesRec* DanePodpisu, platform::StringList& XML,
                      platform::StringList& XMLForUser, platform::StringList& Block);

    // Handlers the model calls while it writes the declaration.
    void DoGetValue(TXSDClass* Sender, const std::string& AValueDef, std::uint16_t ATypeVar,
                    int AItemIndex, bool& AUse, platform::Variant& AValue);
    void DoGetCondition(TXSDClass* Sender, const std::string& ACondition, int AItemIndex,
                        bool& AUse);
    void DoErrors(const std::vector<std::string>& Errors);
    std::optional<std::string> DoGetXSDStream(const std::string& URL);

    // Tax-office codes and code lists.
    std::string SzukajKodUS(TFormulData* Form, const std::string& Field, bool Spouse, bool Quiet);
    std::string SzukajKodNaczelnikaUS(TFormulData* Form, const std::string& Field, bool Spouse);
    std::string DajKodZListy(const std::string& ListName, std::uint8_t Kind,
                             const std::string& Text, const std::string& Description);
    std::string DajKodZListyAbsolute(const std::string& ListName, std::uint8_t Kind,
                                     const std::string& Text, const std::string& Description,
                                     const std::string& Qualifier, int Number);
    std::string KodUSZListy(const std::string& Name);
    std::string NazwaNaczelnikaZListy(const std::string& Text);
    std::string PelnyKodNaczelnika(const std::string& Text);
    void WyborUS(std::string& Name, std::string& Code);
    void WyborNaczelnikaUS(std::string& Name, std::string& Code);
    std::string WyborZListy(platform::StringList* List, const std::string& Description,
                            const std::string& FindText, std::uint8_t Kind);
    bool WczytajListe(platform::StringList& List, const std::string& ListName, std::uint8_t Kind);
    std::string ResAlias(const std::string& Alias) const;
    TKodyUS& KodUSXML(int Index) { return FKodUSXML[Index]; }

    // Step budget and text size limit of every script run of the definitions.
    const script::RunLimits& ScriptLimits() const { return FScriptLimits; }
    void SetScriptLimits(const script::RunLimits& Value) { FScriptLimits = Value; }

    // The folder of the host executable, where definitions and schemas are looked for.
    const std::filesystem::path& HostFolder() const { return FHostFolder; }
    void SetHostFolder(const std::filesystem::path& Value) { FHostFolder = Value; }
    // The directory libraries' bindings (the process-wide ones unless replaced).
    void SetTaxOfficeLibraries(TGlobalRec* Usadr, TUPOLib* UpoLib) {
        FUsadr = Usadr;
        FUpoLib = UpoLib;
    }
    // The built-in schema archive; loaded from the library's resources on first use.
    lib::tHTAFile* XsdFiles();
    void SetXsdFiles(std::unique_ptr<lib::tHTAFile> Value) { xsdFiles = std::move(Value); }

    const std::vector<TDialogFallback>& DialogFallbacks() const { return FDialogFallbacks; }
    // The vocabulary as the builder's methods, each named by the names it is registered under.
    const std::vector<ScriptMethod>& ScriptMethods() const override;

    void DoAddRaport(const std::string& Text);
    TMessageBoxResult DoMessageBox(const std::string& Text, const std::string& Caption,
                                   TMessageBoxType MessageType, TMessageBoxButtons MessageButtons,
                                   TMessageBoxResult Default);
    std::string DoInputBox(const std::string& Caption, const std::string& EditLabel,
                           const std::string& EditDefault);

    TAddRaportEvent OnAddRaport;
    TAddRaportEvent OnAddInfo;
    TAddRaportEvent OnAddXMLError;
    TListboxSelectItemEvent OnListboxSelectItem;
    TInputBoxEvent OnInputBox;
    TBuilderMessageBoxEvent OnMessageBox;
    TLoadDIGXEvent OnLoadDIGX;
    TLoadXSDEvent OnLoadXSD;
    std::function<void(TDataXSDXML*)> OnProcessMessages;
    TEditMemoEvent OnEditMemo;
    TGetNextFormEvent OnGetNextForm;
    TSelectFileDialogEvent OnSelectFile;

private:
    friend class TBuilderVocabulary;
    friend struct TCreateXML;

    void LoadDigX(std::string name, TOrvikXSDXML& model);
    // Where include lines of the definition's scripts are looked for: the folder of the loaded
    // definition, then the host folder and its "DigX" subfolder.
    std::vector<std::filesystem::path> IncludeFolders() const;
    void RegisterVocabulary();
    // The one table of the script vocabulary, bound to this builder.
    std::vector<TScriptFunction> ScriptFunctions();
    platform::Variant ReadFieldValue(TFormulData* Form, const std::string& Number,
                                     std::uint16_t ATypeVar, bool& AUse);
    std::string RunScriptForType(const std::string& Body, std::uint16_t ATypeVar, bool Wrap,
                                 platform::Variant& Result);
    void AddScriptErrorBlock(const std::string& FirstLine, const std::string& Body);
    TFormulData* FormByAlias(const std::string& Alias, bool Raise) const;
    bool NextForm();
    void RecordFallback(std::string Kind, std::string Caption, std::string Text,
                        std::string Answer);
    std::string CodeFromList(const std::string& ListName, std::uint8_t Kind,
                             const std::string& Text, const std::string& Description,
                             const std::string* Qualifier, int Number);
    std::string CodeListWalk(const std::string& Alias,
                             const std::function<std::string(const std::string&)>& Search);

    std::unique_ptr<TOrvikXSDXML> FXSDXML;
    std::unique_ptr<TOrvikPasInterpreter> FPasInterpreter;
    TFormulData* FMainFormulDataToXML = nullptr;
    TFormulData* FLastMainFormulDataToXML = nullptr;
    TFormulData* FCurrentFormulDataXML = nullptr;
    std::unique_ptr<TCreateXML> FCreateXML;
    platform::StringList FListaBledowXML;
    platform::StringList FListaInfoXML;
    int FCurrentIndex = 0;
    TXSDClass* FCurrentXSDClass = nullptr;
    bool FResetCurrentFormulData = false;
    bool FIsOrgValue = false;
    bool FIsOrgValueGetTekst = false;
    bool FTESTXML = false;
    bool FUpperCaseAll = false;
    bool FNoUpperCase = false;
    bool FNULLResult = false;
    bool FHideResult = false;
    TListaList FListaList;
    TListaList FListaListUzytkownika;
    std::array<TKodyUS, 2> FKodUSXML;
    std::unique_ptr<platform::StringList> FResAliases;
    bool FKogoMainFormulXML = false;
    std::unique_ptr<TDigXList> FListaDigX;
    TVariantList FExportValues;
    std::unique_ptr<lib::tHTAFile> xsdFiles;
    bool FSilentMode = false;
    std::unique_ptr<TExportValuesRec> FExportValuesRec;

    script::RunLimits FScriptLimits;
    std::filesystem::path FHostFolder;
    std::filesystem::path FDigXFolder;  // of the definition last loaded, when it is a file
    TGlobalRec* FUsadr;
    TUPOLib* FUpoLib;
    bool FXsdFilesTried = false;
    std::vector<TDialogFallback> FDialogFallbacks;
    mutable std::vector<ScriptMethod> FScriptMethods;
};

}  // namespace qo::formmodel
