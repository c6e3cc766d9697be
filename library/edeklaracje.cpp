#include "library/edeklaracje.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "lib/folders.h"
#include "lib/message_boxes.h"
#include "lib/registry.h"
#include "lib/version_info.h"
#include "lib/version_text.h"
#include "lib/wait_cursor.h"
#include "library/current_dir.h"
#include "platform/codepage.h"
#include "platform/module_paths.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace qo::library {
namespace {

constexpr const char* kEngineKey = "\\Software\\OrvikSD\\eNorbaPost";
constexpr const char* kExternalEngine = "Zunk.dll";
constexpr const char* kCommunicationLibrary = "PocztaEDeklaracje.dll";

std::string RegistryPath(platform::RegHandle root) {
    lib::TRegistry registry;
    registry.SetRootKey(root);
    if (!registry.OpenKeyReadOnly(kEngineKey)) return {};
    std::string path = registry.ValueExists("Path") ? registry.ReadString("Path") : std::string();
    registry.CloseKey();
    return path;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::string FolderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

void* OwnLookup(void*, const char* name) { return OwnEngineExport(name); }
void* DlLookup(void* handle, const char* name) { return dlsym(handle, name); }

std::string Text8(const char* p) { return p ? platform::Cp1250ToUtf8(p) : std::string(); }

}  // namespace

struct TEDeklaracje::Module {
    void* handle = nullptr;
    ~Module() {
        if (handle) dlclose(handle);
    }
};

TEDeklaracje::TEDeklaracje() = default;
TEDeklaracje::~TEDeklaracje() = default;

std::string TEDeklaracje::GetDLLPath(const std::string& dllName) const {
    for (platform::RegHandle root : {platform::HKEY_CURRENT_USER, platform::HKEY_LOCAL_MACHINE}) {
        const std::string folder = RegistryPath(root);
        if (folder.empty()) continue;
        const std::string candidate = lib::IncludePathDelimiter(folder) + dllName;
        if (FileExists(candidate)) return candidate;
    }
    const std::string local = lib::GetApplicationDir() + dllName;
    return FileExists(local) ? local : std::string();
}

bool TEDeklaracje::Exists() const {
    return !GetDLLPath(kExternalEngine).empty() || OwnEngineExport("_ShowWizardNew") ||
           !GetDLLPath(kCommunicationLibrary).empty();
}

namespace {

// Loads an engine library; a failure other than a missing file is shown to the person.
void* LoadEngineLibrary(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && FileExists(path)) {
        const char* error = dlerror();
        lib::ShowMessageBox("Wystąpił błąd nr 193 w otwarciu biblioteki: \"" + path +
                                "\" o treści: \"" + std::string(error ? error : "") + "\"",
                            "UWAGA!", platform::ui::kMbIconError);
    }
    return handle;
}

}  // namespace

void TEDeklaracje::Bind(void* (*Lookup)(void*, const char*), void* Handle, const char* Prefix) {
    auto name = [&](const char* n) { return std::string(Prefix) + n; };
    auto get = [&](const char* n) { return Lookup(Handle, name(n).c_str()); };
    ShowWizardProcNew = reinterpret_cast<TShowWizardNew>(get("ShowWizardNew"));
    if (!ShowWizardProcNew) return;
    AddXML = reinterpret_cast<TAddXML>(get("AddXML"));
    AddXMLEx = reinterpret_cast<TAddXMLEx>(get("AddXMLEx"));
    AddXML3 = reinterpret_cast<TAddXML3>(get("AddXML3"));
    AddXMLEx3 = reinterpret_cast<TAddXMLEx3>(get("AddXMLEx3"));
    GetStatusNew = reinterpret_cast<TGetStatus>(get("GetStatus"));
    RemoveXML = reinterpret_cast<TRemoveXML>(get("RemoveXML"));
    SetEngineMode = reinterpret_cast<TSetEngineMode>(get("SetEngineMode"));
    FExtractDaneAutoryzujace = reinterpret_cast<TExtractDaneAutoryzujace>(get("ExtractDaneAutoryzujace"));
}

bool TEDeklaracje::NewWizard(bool OnlyEPP) {
    if (ShowWizardProcNew) return true;
    const CurrentDirGuard keep;
    const std::string external = GetDLLPath(kExternalEngine);
    void* handle = nullptr;
    if (!external.empty()) {
        SetCurrentDir(FolderOf(external));
        handle = LoadEngineLibrary(external);
    }
    if (!OnlyEPP) {
        if (!handle && OwnEngineExport("_ShowWizardNew")) {
            ownModule = true;
            Bind(OwnLookup, nullptr, "_");
        }
        if (!handle && !ShowWizardProcNew) {
            const std::string local = lib::GetApplicationDir() + kCommunicationLibrary;
            if (FileExists(local)) {
                SetCurrentDir(FolderOf(local));
                handle = LoadEngineLibrary(local);
            }
        }
    }
    if (handle) {
        lib = std::make_unique<Module>();
        lib->handle = handle;
        Bind(DlLookup, handle, "");
    }
    return ShowWizardProcNew != nullptr;
}

std::string TEDeklaracje::WorkingFolder() const {
    const std::string external = GetDLLPath(kExternalEngine);
    if (!external.empty()) return FolderOf(external);
    if (OwnEngineExport("_ShowWizardNew")) return platform::HostExecutablePath().parent_path().string();
    return FolderOf(GetDLLPath(kCommunicationLibrary));
}

bool TEDeklaracje::WizardExecute(const std::string& xml, const std::string& AttachmentFileNames,
                                 std::string& refIdOut, std::string& statusTxtOut,
                                 bool /*BezPodpisuKwalifikowanego*/, std::string& odpowiedz,
                                 const std::string& title) {
    if (!Exists()) return false;
    const CurrentDirGuard keep;
    if (NewWizard(false)) {
        const std::string external = GetDLLPath(kExternalEngine);
        if (!external.empty()) {
            const std::string version = lib::GetVersionInfo(external)->GetFileVersion();
            if (lib::CompareVersions("V_" + version, "V_1.2.0.0") < 0) {
                lib::ShowMessageBox("Wymagana wersja Norba Post to 1.2.0.0, a zainstalowana to " + version,
                                    "UWAGA!", platform::ui::kMbIconError);
                return false;
            }
        }
        const std::string folder = WorkingFolder();
        if (!folder.empty()) SetCurrentDir(folder);
    }
    {
        const lib::WaitCursorScope hourglass;
        if (!NewWizard(false)) return false;
    }
    if (RemoveXML) RemoveXML(nullptr);
    const char* tempRef = nullptr;
    const char* titleArg = title.empty() ? nullptr : title.c_str();
    bool result = false;
    if (!AttachmentFileNames.empty()) {
        const std::u16string names = platform::Utf8ToUtf16(AttachmentFileNames);
        if (AddXMLEx3)
            result = AddXMLEx3(xml.c_str(), names.c_str(), titleArg, &tempRef, test ? -1 : 0);
        else if (AddXML3)
            result = AddXML3(xml.c_str(), names.c_str(), titleArg, &tempRef);
    } else if (AddXMLEx) {
        result = AddXMLEx(xml.c_str(), titleArg, &tempRef, test ? -1 : 0);
    } else if (AddXML) {
        result = AddXML(xml.c_str(), titleArg, &tempRef);
    }
    const std::string temporary = Text8(tempRef);
    if (result) {
        const uint16_t Param = NoWaitForStatus ? 5 : 4;
        const QO_HWND wnd = 0;
        result = ShowWizardProcNew(platform::LibraryModuleHandle(), wnd, test ? -1 : 0, Param,
                                   nullptr) != 0;
    }
    if (GetStatusNew) {
        const char* ref = nullptr;
        const char* statusTx = nullptr;
        const char* reply = nullptr;
        const char* errors = nullptr;
        int32_t status = 0;
        GetStatusNew(temporary.c_str(), &ref, &status, &statusTx, &reply, test ? -1 : 0, 0, &errors);
        StatusOnLine = false;
        refIdOut = Text8(ref);
        statusTxtOut = Text8(statusTx);
        odpowiedz = Text8(errors);
    }
    return result;
}

bool TEDeklaracje::GetStatus(const std::string& key, std::string& keyOut, int& StatusNum,
                             std::string& StatusOpis, std::string& HttpResult, std::string& AUPO,
                             bool OnLine) {
    const CurrentDirGuard keep;
    if (NewWizard(false)) {
        const std::string folder = WorkingFolder();
        if (!folder.empty()) SetCurrentDir(folder);
    }
    if (!NewWizard(false) || !GetStatusNew) return false;
    const char* ref = nullptr;
    const char* statusTx = nullptr;
    const char* reply = nullptr;
    const char* errors = nullptr;
    int32_t status = 0;
    const std::string key8 = platform::Utf8ToCp1250(key);
    const bool ok = GetStatusNew(key8.c_str(), &ref, &status, &statusTx, &reply, test ? -1 : 0,
                                 OnLine ? -1 : 0, &errors) != 0 &&
                    ref != nullptr;
    StatusNum = status;
    if (ok) {
        keyOut = Text8(ref);
        StatusOpis = Text8(statusTx);
        AUPO = Text8(reply);
    } else {
        keyOut = key;
        StatusOpis.clear();
        AUPO.clear();
    }
    HttpResult = Text8(errors);
    return ok;
}

}  // namespace qo::library
