// The library's own engine exports. Until the submission engine is linked in, each of them
// reports failure without touching its outputs; the binding finds them all the same.
#include <cstring>

#include "include/QendroOrvikLib.h"
#include "library/edeklaracje.h"

#define QO_EXPORT extern "C" __attribute__((visibility("default")))

QO_EXPORT QO_LongBool _AddXML(const char*, const char*, const char**) { return 0; }
QO_EXPORT QO_LongBool _AddXML2(const char*, const char*, int32_t, const char*, const char**) {
    return 0;
}
QO_EXPORT QO_LongBool _AddXML3(const char*, const char16_t*, const char*, const char**) {
    return 0;
}
QO_EXPORT QO_LongBool _ShowWizard(uintptr_t, QO_HWND, const char*, const char*, const char**,
                                  const char**, QO_LongBool) {
    return 0;
}
QO_EXPORT QO_LongBool _ShowWizardNew(uintptr_t, QO_HWND, QO_LongBool, uint16_t,
                                     TChangeStatusEvent) {
    return 0;
}
QO_EXPORT QO_LongBool _GetStatus(const char*, const char**, int32_t*, const char**, const char**,
                                 QO_LongBool, QO_LongBool, const char**) {
    return 0;
}
QO_EXPORT QO_LongBool _RemoveXML(const char*) { return 0; }
QO_EXPORT QO_WordBool _SetEngineMode(uint8_t) { return 0; }
QO_EXPORT QO_WordBool _TestEngineMode(uint8_t, QO_Boolean, QO_HWND) { return 0; }
QO_EXPORT QO_LongBool _ExtractDaneAutoryzujace(const char*, const char**, const char**) {
    return 0;
}
QO_EXPORT int32_t ZIPDataSize(const char16_t* const*, int32_t) { return 0; }

namespace qo::library {

void* OwnEngineExport(const char* Name) {
    struct Entry {
        const char* name;
        void* address;
    };
    static const Entry table[] = {
        {"_AddXML", reinterpret_cast<void*>(&_AddXML)},
        {"_AddXML2", reinterpret_cast<void*>(&_AddXML2)},
        {"_AddXML3", reinterpret_cast<void*>(&_AddXML3)},
        {"_ShowWizard", reinterpret_cast<void*>(&_ShowWizard)},
        {"_ShowWizardNew", reinterpret_cast<void*>(&_ShowWizardNew)},
        {"_GetStatus", reinterpret_cast<void*>(&_GetStatus)},
        {"_RemoveXML", reinterpret_cast<void*>(&_RemoveXML)},
        {"_SetEngineMode", reinterpret_cast<void*>(&_SetEngineMode)},
        {"_TestEngineMode", reinterpret_cast<void*>(&_TestEngineMode)},
        {"_ExtractDaneAutoryzujace", reinterpret_cast<void*>(&_ExtractDaneAutoryzujace)},
    };
    for (const Entry& e : table)
        if (std::strcmp(e.name, Name) == 0) return e.address;
    return nullptr;
}

}  // namespace qo::library
