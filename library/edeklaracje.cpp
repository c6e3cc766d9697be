#include "library/edeklaracje.h"

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "lib/folders.h"
#include "lib/message_boxes.h"
#include "lib/registry.h"
#include "lib/version_info.h"
#include "lib/version_text.h"
#include "lib/wait_cursor.h"
#include "lib/web_browser_form.h"
#include "library/current_dir.h"
#include "platform/codepage.h"
#include "platform/module_paths.h"
#include "platform/ui/message_box.h"
#include "platform/ui/web_view.h"
#include "platform/ui/window.h"

namespace qo::library {
namespace {

constexpr const char* kEngineKey = "\\Software\\OrvikSD\\eNorbaPost";
constexpr const char* kExternalEngine = "Zunk.dll";
constexpr const char* kCommunicationLibrary = "PocztaEDeklaracje.dll";
constexpr const char* kRequiredVersion = "V_1.2.0.0";
constexpr const char* kReceiptPage = "https://e-deklaracje.mf.gov.pl/";
constexpr const char* kNoEngine =
    "Nie odnaleziono programu Norba Post (Zunk.DLL) ani modułu łączności z systemem "
    "e-Deklaracje (PocztaEDeklaracje.dll).";

// The engine folder a hive names; a relative folder would be read against the current
// directory, so only an absolute one counts.
std::string RegistryPath(platform::RegHandle root) {
    lib::TRegistry registry;
    registry.SetRootKey(root);
    if (!registry.OpenKeyReadOnly(kEngineKey)) return {};
    std::string path = registry.ValueExists("Path") ? registry.ReadString("Path") : std::string();
    registry.CloseKey();
    return std::filesystem::path(path).is_absolute() ? path : std::string();
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::string FolderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

std::string Text8(const char* p) { return p ? platform::Cp1250ToUtf8(p) : std::string(); }

QO_LongBool Flag(bool value) { return value ? -1 : 0; }

bool WritableByOthers(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return true;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Loads an engine library; a refused file or a failure other than a missing file is shown.
platform::SharedModule LoadEngineLibrary(const std::string& path) {
    if (const std::string refusal = EngineFileRefusal(path); !refusal.empty()) {
        lib::ShowErrorBox(refusal, "UWAGA!");
        return {};
    }
    std::string error;
    platform::SharedModule module = platform::SharedModule::Load(path, &error);
    if (!module && FileExists(path))
        lib::ShowErrorBox("Wystąpił błąd nr 193 w otwarciu biblioteki: \"" + path +
                              "\" o treści: \"" + error + "\"",
                          "UWAGA!");
    return module;
}

}  // namespace

std::string EngineFileRefusal(const std::string& path) {
    const std::filesystem::path file(path);
    if (!file.is_absolute())
        return "Biblioteka \"" + path + "\" nie została otwarta: nie podano pełnej ścieżki.";
    // A link is judged by its target's folder too: whoever can write there can swap the file.
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(file, ec);
    if (WritableByOthers(path) || WritableByOthers(file.parent_path().string()) ||
        (!ec && WritableByOthers(target.parent_path().string())))
        return "Biblioteka \"" + path +
               "\" nie została otwarta: plik lub jego folder mogą zmieniać inni użytkownicy.";
    return {};
}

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
    return !GetDLLPath(kExternalEngine).empty() || OwnExports("_ShowWizardNew") ||
           !GetDLLPath(kCommunicationLibrary).empty();
}

template <class Lookup>
void TEDeklaracje::Bind(Lookup get) {
    ShowWizardProcNew = reinterpret_cast<TShowWizardNew>(get("ShowWizardNew"));
    if (!ShowWizardProcNew) return;
    AddXML = reinterpret_cast<TAddXML>(get("AddXML"));
    AddXMLEx = reinterpret_cast<TAddXMLEx>(get("AddXMLEx"));
    AddXML3 = reinterpret_cast<TAddXML3>(get("AddXML3"));
    AddXMLEx3 = reinterpret_cast<TAddXMLEx3>(get("AddXMLEx3"));
    GetStatusNew = reinterpret_cast<TGetStatus>(get("GetStatus"));
    RemoveXML = reinterpret_cast<TRemoveXML>(get("RemoveXML"));
    SetEngineMode = reinterpret_cast<TSetEngineMode>(get("SetEngineMode"));
    FExtractDaneAutoryzujace =
        reinterpret_cast<TExtractDaneAutoryzujace>(get("ExtractDaneAutoryzujace"));
}

bool TEDeklaracje::NewWizard(bool OnlyEPP) {
    if (ShowWizardProcNew) return true;
    const CurrentDirGuard keep;
    const std::string external = GetDLLPath(kExternalEngine);
    if (!external.empty()) {
        SetCurrentDir(FolderOf(external));
        lib = LoadEngineLibrary(external);
    }
    if (!OnlyEPP) {
        if (!lib && OwnExports("_ShowWizardNew"))
            Bind([this](const char* n) { return OwnExports(("_" + std::string(n)).c_str()); });
        if (!lib && !ShowWizardProcNew) {
            const std::string local = lib::GetApplicationDir() + kCommunicationLibrary;
            if (FileExists(local)) {
                SetCurrentDir(FolderOf(local));
                lib = LoadEngineLibrary(local);
            }
        }
    }
    if (lib && !ShowWizardProcNew) Bind([this](const char* n) { return lib.Symbol(n); });
    return ShowWizardProcNew != nullptr;
}

std::string TEDeklaracje::WorkingFolder(bool WithCommunicationLibrary) const {
    const std::string external = GetDLLPath(kExternalEngine);
    if (!external.empty()) return FolderOf(external);
    if (OwnExports("_ShowWizardNew")) return platform::HostExecutablePath().parent_path().string();
    if (!WithCommunicationLibrary) return {};
    return FolderOf(GetDLLPath(kCommunicationLibrary));
}

bool TEDeklaracje::ExternalVersionOk() const {
    const std::string external = GetDLLPath(kExternalEngine);
    if (external.empty()) return true;
    const auto info = lib::GetVersionInfo(external);
    const std::string version = info->GetValid() ? info->GetFileVersion() : std::string();
    if (!version.empty() && lib::CompareVersions("V_" + version, kRequiredVersion) >= 0)
        return true;
    lib::ShowMessageBox("Wymagana wersja Norba Post to 1.2.0.0, a zainstalowana to " + version,
                        "UWAGA!", platform::ui::kMbIconError);
    return false;
}

// Binds, refuses an external engine that is too old and switches to the run's folder.
bool TEDeklaracje::SwitchToWorkingFolder(bool WithCommunicationLibrary, bool CheckVersion) {
    if (!NewWizard(false)) return true;
    const std::string folder = WorkingFolder(WithCommunicationLibrary);
    if (CheckVersion && !ExternalVersionOk()) return false;
    if (!folder.empty()) SetCurrentDir(folder);
    return true;
}

bool TEDeklaracje::Add(const std::string& xml, const std::string& AttachmentFileNames,
                       const std::string& title, std::string& temporary) {
    const char* tempRef = nullptr;
    // The engine takes the title as UTF-8 bytes, or null for none.
    const char* titleArg = title.empty() ? nullptr : title.c_str();
    bool result = false;
    if (!AttachmentFileNames.empty()) {
        const std::u16string names = platform::Utf8ToUtf16(AttachmentFileNames);
        if (AddXMLEx3)
            result = AddXMLEx3(xml.c_str(), names.c_str(), titleArg, &tempRef, Flag(test)) != 0;
        else if (AddXML3)
            result = AddXML3(xml.c_str(), names.c_str(), titleArg, &tempRef) != 0;
    } else if (AddXMLEx) {
        result = AddXMLEx(xml.c_str(), titleArg, &tempRef, Flag(test)) != 0;
    } else if (AddXML) {
        result = AddXML(xml.c_str(), titleArg, &tempRef) != 0;
    }
    temporary = Text8(tempRef);
    return result;
}

void TEDeklaracje::ReadRecord(const std::string& temporary, std::string& refIdOut,
                              std::string& statusTxtOut, std::string& odpowiedz) {
    const char* ref = nullptr;
    const char* statusTx = nullptr;
    const char* reply = nullptr;
    const char* errors = nullptr;
    int32_t status = 0;
    const std::string key = platform::Utf8ToCp1250(temporary);
    if (GetStatusNew)
        GetStatusNew(key.c_str(), &ref, &status, &statusTx, &reply, Flag(test), 0, &errors);
    StatusOnLine = false;
    refIdOut = Text8(ref);
    statusTxtOut = Text8(statusTx);
    odpowiedz = Text8(errors);
}

bool TEDeklaracje::WizardExecute(const std::string& xml, const std::string& AttachmentFileNames,
                                 std::string& refIdOut, std::string& statusTxtOut,
                                 bool /*BezPodpisuKwalifikowanego*/, std::string& odpowiedz,
                                 const std::string& title) {
    if (!WinControl) throw std::logic_error("TEDeklaracje: WinControl is not set");
    if (!Exists()) return false;
    const CurrentDirGuard keep;
    if (!SwitchToWorkingFolder(true, true)) return false;
    {
        const lib::WaitCursorScope hourglass;
        if (!NewWizard(false)) return false;
    }
    if (RemoveXML) RemoveXML(nullptr);
    std::string temporary;
    bool result = Add(xml, AttachmentFileNames, title, temporary);
    if (result) {
        // 4: the outbox window closes by itself when sending stops; 1: one status read.
        const uint16_t Param = NoWaitForStatus ? 5 : 4;
        result =
            ShowWizardProcNew(platform::LibraryModuleHandle(), 0, Flag(test), Param, nullptr) != 0;
    }
    ReadRecord(temporary, refIdOut, statusTxtOut, odpowiedz);
    return result;
}

void TEDeklaracje::WizardExecute(const std::vector<std::string>& xmls,
                                 const std::vector<std::string>& AttachmentFileNames,
                                 std::vector<std::string>& refIds,
                                 std::vector<std::string>& statusTxts,
                                 bool /*BezPodpisuKwalifikowanego*/,
                                 std::vector<std::string>& odpowiedzi,
                                 const std::vector<std::string>& titles, std::vector<bool>& done) {
    const size_t n = xmls.size();
    done.assign(n, false);
    if (AttachmentFileNames.size() != n || refIds.size() != n || statusTxts.size() != n ||
        odpowiedzi.size() != n || titles.size() != n)
        return;
    if (!WinControl) throw std::logic_error("TEDeklaracje: WinControl is not set");
    if (!Exists()) return;
    const CurrentDirGuard keep;
    if (!NewWizard(false)) throw std::runtime_error(kNoEngine);
    if (!SwitchToWorkingFolder(false, true)) return;
    for (size_t i = 0; i < n; ++i) {
        refIds[i].clear();
        statusTxts[i].clear();
        odpowiedzi[i].clear();
    }
    {
        const lib::WaitCursorScope hourglass;
        if (!NewWizard(false)) return;
    }
    if (RemoveXML) RemoveXML(nullptr);
    std::vector<std::string> temporary(n);
    for (size_t i = 0; i < n; ++i) {
        if (xmls[i].empty()) continue;
        done[i] = Add(xmls[i], AttachmentFileNames[i], titles[i], temporary[i]);
        if (!done[i]) return;
    }
    const uint16_t Param = NoWaitForStatus ? 5 : 4;
    if (!ShowWizardProcNew(platform::LibraryModuleHandle(), 0, Flag(test), Param, nullptr))
        done.assign(n, false);
    for (size_t i = 0; i < n; ++i)
        if (!xmls[i].empty()) ReadRecord(temporary[i], refIds[i], statusTxts[i], odpowiedzi[i]);
}

bool TEDeklaracje::GetStatus(const std::string& key, std::string& keyOut, int& StatusNum,
                             std::string& StatusOpis, std::string& HttpResult, std::string& AUPO,
                             bool OnLine) {
    const CurrentDirGuard keep;
    SwitchToWorkingFolder(true, false);
    if (!NewWizard(false) || !GetStatusNew) return false;
    const char* ref = nullptr;
    const char* statusTx = nullptr;
    const char* reply = nullptr;
    const char* errors = nullptr;
    int32_t status = 0;
    const std::string key8 = platform::Utf8ToCp1250(key);
    const bool ok = GetStatusNew(key8.c_str(), &ref, &status, &statusTx, &reply, Flag(test),
                                 Flag(OnLine), &errors) != 0 &&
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

bool TEDeklaracje::GetStatus(const std::string& key, int& StatusNum, std::string& StatusOpis,
                             std::string& HttpResult, std::string& AUPO) {
    std::string keyOut;
    const bool ok = GetStatus(key, keyOut, StatusNum, StatusOpis, HttpResult, AUPO, StatusOnLine);
    StatusOnLine = true;
    return ok;
}

bool TEDeklaracje::ExtractDaneAutoryzujace(const std::string& FullXML, std::string& XML,
                                           std::string& DaneAutoryzajace) {
    NewWizard(false);
    if (!FExtractDaneAutoryzujace) return false;
    const char* xml = nullptr;
    const char* block = nullptr;
    if (!FExtractDaneAutoryzujace(FullXML.c_str(), &xml, &block)) return false;
    // The engine hands the caller's bytes back unchanged.
    XML = xml ? xml : "";
    DaneAutoryzajace = block ? block : "";
    return true;
}

void TEDeklaracje::OpenUPO() {
    lib::TPelmixLIBWebProwserForm form(WinControl);
    form.caption = "strona e-Deklaracji z Urzędowym Poświadczeniem Odbioru";
    form.SetURLStart(kReceiptPage);
    form.ShowModal();
}

}  // namespace qo::library
