#pragma once

#include <memory>
#include <string>

#include "include/QendroOrvikLib.h"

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
using TGetStatus = QO_LongBool (*)(const char*, const char**, int32_t*, const char**,
                                   const char**, QO_LongBool, QO_LongBool, const char**);
using TRemoveXML = QO_LongBool (*)(const char*);
using TSetEngineMode = QO_WordBool (*)(uint8_t);
using TExtractDaneAutoryzujace = QO_LongBool (*)(const char*, const char**, const char**);

// The address of one of this library's own engine exports, or null.
void* OwnEngineExport(const char* Name);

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
    bool GetStatus(const std::string& key, std::string& keyOut, int& StatusNum,
                   std::string& StatusOpis, std::string& HttpResult, std::string& AUPO,
                   bool OnLine);

    platform::ui::Window* WinControl = nullptr;
    bool test = false;
    bool NoWaitForStatus = false;
    bool StatusOnLine = true;

private:
    struct Module;
    std::string WorkingFolder() const;
    void Bind(void* (*Lookup)(void*, const char*), void* Handle, const char* Prefix);

    std::unique_ptr<Module> lib;
    bool ownModule = false;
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
