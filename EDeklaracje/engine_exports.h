#pragma once

#include <cstdint>

#include "include/QendroOrvikLib.h"

namespace qo::edeklaracje {

// The library's own engine functions, under C++ names that are legal; each is exported under
// its underscore name (and ZIPDataSize under its own), as the version script lists them.
#define QO_ENGINE_EXPORT(name) __asm__(name) __attribute__((visibility("default")))

extern "C" {
QO_LongBool qo_AddXML(const char* xml, const char* Title, const char** refId)
    QO_ENGINE_EXPORT("_AddXML");
QO_LongBool qo_AddXML2(const char* xml, const char* refId, int32_t status, const char* Title,
                       const char** refIdOut) QO_ENGINE_EXPORT("_AddXML2");
QO_LongBool qo_AddXML3(const char* xml, const char16_t* AttachmentFileNames, const char* Title,
                       const char** refId) QO_ENGINE_EXPORT("_AddXML3");
QO_LongBool qo_ShowWizard(uintptr_t instance, QO_HWND wnd, const char* xml, const char* xmlToShow,
                          const char** refIdOut, const char** statusTxtOut,
                          QO_LongBool testWebService) QO_ENGINE_EXPORT("_ShowWizard");
QO_LongBool qo_ShowWizardNew(uintptr_t instance, QO_HWND wnd, QO_LongBool testWebService,
                             uint16_t Param, TChangeStatusEvent OnChangeStatus)
    QO_ENGINE_EXPORT("_ShowWizardNew");
QO_LongBool qo_GetStatus(const char* RefId, const char** RefIdOut, int32_t* status,
                         const char** statusTxtOut, const char** UPO, QO_LongBool testWebService,
                         QO_LongBool OnLine, const char** Errors) QO_ENGINE_EXPORT("_GetStatus");
QO_LongBool qo_RemoveXML(const char* refId) QO_ENGINE_EXPORT("_RemoveXML");
QO_WordBool qo_SetEngineMode(uint8_t EngineMode) QO_ENGINE_EXPORT("_SetEngineMode");
QO_WordBool qo_TestEngineMode(uint8_t EngineMode, QO_Boolean RemoveAuthorization, QO_HWND Owner)
    QO_ENGINE_EXPORT("_TestEngineMode");
QO_LongBool qo_ExtractDaneAutoryzujace(const char* FullXML, const char** XML,
                                       const char** DaneAutoryzajace)
    QO_ENGINE_EXPORT("_ExtractDaneAutoryzujace");
int32_t qo_ZIPDataSize(const char16_t* const* FileNames, int32_t High)
    QO_ENGINE_EXPORT("ZIPDataSize");
}

// The address of one of the engine functions by its exported name, or null.
void* OwnEngineExport(const char* Name);

}  // namespace qo::edeklaracje
