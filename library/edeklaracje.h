#pragma once

#include <string>
#include <vector>

#include "EDeklaracje/engine_exports.h"
#include "include/QendroOrvikLib.h"
#include "platform/shared_module.h"

namespace qo::platform::ui {
class Window;
}

namespace qo::library {

// The engine functions as the binding calls them.
using TShowWizardNew = QO_LongBool (*)(uintptr_t, QO_HWND, QO_LongBool, uint16_t,
                                       TChangeStatusEvent);
using TAddXML = QO_LongBool (*)(const char*, const char*, const char**);
using TAddXMLEx = QO_LongBool (*)(const char*, const char*, const char**, QO_LongBool);
using TAddXML3 = QO_LongBool (*)(const char*, const char16_t*, const char*, const char**);
using TAddXMLEx3 = QO_LongBool (*)(const char*, const char16_t*, const char*, const char**,
                                   QO_LongBool);
using TGetStatus = QO_LongBool (*)(const char*, const char**, int32_t*, const char**, const char**,
                                   QO_LongBool, QO_LongBool, const char**);
using TRemoveXML = QO_LongBool (*)(const char*);
using TSetEngineMode = QO_WordBool (*)(uint8_t);
using TExtractDaneAutoryzujace = QO_LongBool (*)(const char*, const char**, const char**);

// The address of one of this library's own engine exports, or null.
using edeklaracje::OwnEngineExport;

// Why an engine library may not be loaded from that path (empty when it may): it must be an
// absolute path, and neither the file nor its folder may be writable by anyone but the owner
// and root, since the code runs inside the host's process.
std::string EngineFileRefusal(const std::string& path);

// Finds a submission engine and binds its functions by name: an external engine "Zunk.dll",
// this library's own underscore exports, or "PocztaEDeklaracje.dll" next to the host program.
class TEDeklaracje {
public:
    TEDeklaracje();
    ~TEDeklaracje();
    TEDeklaracje(const TEDeklaracje&) = delete;
    TEDeklaracje& operator=(const TEDeklaracje&) = delete;

    // Full path of the first existing candidate for the library, or empty.
    std::string GetDLLPath(const std::string& dllName) const;
    bool Exists() const;
    bool NewWizard(bool OnlyEPP);
    // One document through the outbox; the references and texts come from its record.
    bool WizardExecute(const std::string& xml, const std::string& AttachmentFileNames,
                       std::string& refIdOut, std::string& statusTxtOut,
                       bool BezPodpisuKwalifikowanego, std::string& odpowiedz,
                       const std::string& title);
    // Several documents in one outbox run; an empty XML text is skipped. Throws when no engine
    // can be bound.
    void WizardExecute(const std::vector<std::string>& xmls,
                       const std::vector<std::string>& AttachmentFileNames,
                       std::vector<std::string>& refIds, std::vector<std::string>& statusTxts,
                       bool BezPodpisuKwalifikowanego, std::vector<std::string>& odpowiedzi,
                       const std::vector<std::string>& titles, std::vector<bool>& done);
    bool GetStatus(const std::string& key, std::string& keyOut, int& StatusNum,
                   std::string& StatusOpis, std::string& HttpResult, std::string& AUPO,
                   bool OnLine);
    // The first read after an outbox run comes from the outbox record, later ones from the
    // service.
    bool GetStatus(const std::string& key, int& StatusNum, std::string& StatusOpis,
                   std::string& HttpResult, std::string& AUPO);
    bool ExtractDaneAutoryzujace(const std::string& FullXML, std::string& XML,
                                 std::string& DaneAutoryzajace);
    // The receipt page in the web-page window, shown modally.
    void OpenUPO();

    platform::ui::Window* WinControl = nullptr;
    bool test = false;
    bool NoWaitForStatus = false;
    bool StatusOnLine = true;
    // Where this library's own engine exports are looked up (tests may take them away).
    void* (*OwnExports)(const char* Name) = &OwnEngineExport;

private:
    std::string WorkingFolder(bool WithCommunicationLibrary) const;
    bool ExternalVersionOk() const;
    bool SwitchToWorkingFolder(bool WithCommunicationLibrary, bool CheckVersion);
    bool Add(const std::string& xml, const std::string& AttachmentFileNames,
             const std::string& title, std::string& temporary);
    void ReadRecord(const std::string& temporary, std::string& refIdOut, std::string& statusTxtOut,
                    std::string& odpowiedz);
    template <class Lookup>
    void Bind(Lookup get);

    platform::SharedModule lib;
    TShowWizardNew ShowWizardProcNew = nullptr;
    TSetEngineMode SetEngineMode = nullptr;
    TAddXML AddXML = nullptr;
    TAddXMLEx AddXMLEx = nullptr;
    TAddXML3 AddXML3 = nullptr;
    TAddXMLEx3 AddXMLEx3 = nullptr;
    TGetStatus GetStatusNew = nullptr;
    TRemoveXML RemoveXML = nullptr;
    TExtractDaneAutoryzujace FExtractDaneAutoryzujace = nullptr;
};

}  // namespace qo::library
