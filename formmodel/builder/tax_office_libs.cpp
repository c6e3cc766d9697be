/*
 * Binds two optional shared libraries at run time and turns their C exports into strings and
 * lists. Nothing is loaded until a call needs it, and each binding searches its folders once,
 * remembering a failure as well as a success. The directory binding goes through LoadLib before it
 * looks up an export; the code-list binding also checks the library's version before it hands out
 * an entry point. Text results of both pass through one helper that grows its buffer when needed.
 * The flags and cached pointers are changed without locking.
 */
#include "formmodel/builder/tax_office_libs.h"

#include <algorithm>
#include <system_error>

#include "lib/message_boxes.h"
#include "platform/module_paths.h"

namespace qo::formmodel {

namespace {

constexpr const char* kUsadrFile = "USADR.D32";
constexpr const char* kUpoLibFile = "UPOlib.dll";

template <class Call>
std::string TextResult(Call call) {
    std::string buffer(256, '\0');
    // The returned length leaves out the terminator, so 255 fits in the first buffer while 256
    // already needs a second call with 257 bytes.
    int needed = call(buffer.data(), static_cast<int>(buffer.size()));
    if (needed < 0) return {};
    if (needed >= static_cast<int>(buffer.size())) {
        buffer.assign(needed + 1, '\0');
        needed = call(buffer.data(), static_cast<int>(buffer.size()));
        // The second answer is checked again, because the length may differ between the calls; a
        // text that still does not fit is given up as empty.
        if (needed < 0 || needed >= static_cast<int>(buffer.size())) return {};
    }
    buffer.resize(needed);
    return buffer;
}

std::vector<std::filesystem::path> DefaultFolders() {
    std::vector<std::filesystem::path> folders;
    const auto own = platform::LibraryModulePath();
    if (!own.empty()) folders.push_back(own.parent_path());
    const auto host = platform::HostExecutablePath();
    // The host folder is added when it differs from the library's own, so the same file is not
    // tried twice.
    if (!host.empty() && (folders.empty() || folders.front() != host.parent_path()))
        folders.push_back(host.parent_path());
    return folders;
}

}  // namespace

TGlobalRec::TGlobalRec(std::vector<std::filesystem::path> Folders) : FFolders(std::move(Folders)) {}

bool TGlobalRec::LoadLib(bool Silent, std::string& ErrorText) {
    // Cleared on each call, so after a failed attempt later callers get false with an empty text
    // and no box, even when they are not Silent.
    ErrorText.clear();
    if (!USADRLib && !vByloLadowanie) {
        std::string text;
        const std::string self = platform::LibraryModulePath().string();
        for (const auto& folder : FFolders) {
            const std::filesystem::path path = folder / kUsadrFile;
            std::string error;
            USADRLib = platform::SharedModule::Load(path, &error);
            if (USADRLib) break;
            std::error_code ec;
            const std::string line = self + ": " +
                                     (std::filesystem::exists(path, ec)
                                          ? "Błąd ładowania biblioteki urzędów skarbowych: "
                                          : "Brak biblioteki urzędów skarbowych: ") +
                                     path.string();
            // A folder listed twice gives the same line, which is reported once.
            if (text.find(line) == std::string::npos) {
                if (!text.empty()) text += ",\r\n";
                text += line;
            }
        }
        // Messages from folders that failed are dropped when a later folder supplies the library.
        if (!USADRLib) {
            text += ".";
            if (!Silent) lib::ShowErrorBox(text, "UWAGA!");
            ErrorText = text;
        }
        // Set after success and failure alike; this is what prevents a second search of the
        // folders.
        vByloLadowanie = true;
    }
    return static_cast<bool>(USADRLib);
}

void* TGlobalRec::Bind(const char* name) { return USADRLib.Symbol(name); }

const qo_string_list* TGlobalRec::ListaUS(bool Silent, std::string& ErrorText) {
    if (!LoadLib(Silent, ErrorText)) return nullptr;
    // A flag guards the fetch, not the pointer, so a missing export or a null list is not asked
    // for again.
    if (!FListaUSFetched) {
        FListaUSFetched = true;
        if (auto fn = reinterpret_cast<qo_lista_us_fn>(Bind("listaUS"))) vListaUS_ = fn();
    }
    return vListaUS_;
}

const qo_string_list* TGlobalRec::ListaKodowUS(bool Silent, std::string& ErrorText) {
    if (!LoadLib(Silent, ErrorText)) return nullptr;
    if (!FListaKodowUSFetched) {
        FListaKodowUSFetched = true;
        auto fn = reinterpret_cast<qo_lista_us_fn>(Bind("listaKodowUS"));
        // The export is accepted under either spelling of its first letter.
        if (!fn) fn = reinterpret_cast<qo_lista_us_fn>(Bind("ListaKodowUS"));
        if (fn) vListaKodowUS_ = fn();
    }
    return vListaKodowUS_;
}

std::vector<std::string> TGlobalRec::TabWyboru(bool Naczelnik) {
    std::vector<std::string> lines;
    std::string ignored;
    // Not silent: if this is the first load attempt, a failure shows the box, while the returned
    // text is discarded.
    if (!LoadLib(false, ignored)) return lines;
    auto table = reinterpret_cast<qo_tab_wyboru_fn>(
        Bind(Naczelnik ? "TabWyboru_USNaczelnikWS" : "TabWyboru_USNazwaWS"));
    auto count = reinterpret_cast<qo_ile_rek_fn>(
        Bind(Naczelnik ? "ileRek_USNaczelnikWS" : "ileRek_USNazwaWS"));
    if (!table || !count) return lines;
    const qo_tab_wyboru_ws* records = table();
    // Limits the count the library reports, so at most 10000 lines are read.
    const int n = std::min(count(), 10001);
    // A null name becomes an empty line, which keeps positions aligned: lines[0] is record 1,
    // lines[k] is record k + 1.
    for (int i = 1; records && i < n; ++i) lines.emplace_back(records[i].o ? records[i].o : "");
    return lines;
}

std::string TGlobalRec::DajKodUSWgNazwyUSWS(const std::string& Nazwa, bool Silent,
                                            std::string& ErrorText) {
    if (!LoadLib(Silent, ErrorText)) return {};
    auto fn = reinterpret_cast<qo_daj_kod_fn>(Bind("DajKodUSWgNazwyUSWS"));
    if (!fn) return {};
    return TextResult([&](char* out, int size) { return fn(Nazwa.c_str(), out, size); });
}

std::string TGlobalRec::DajKodUSWgNazwyNaczelnikaUSWS(const std::string& Nazwa) {
    std::string ignored;
    if (!LoadLib(false, ignored)) return {};
    auto fn = reinterpret_cast<qo_daj_kod_fn>(Bind("DajKodUSWgNazwyNaczelnikaUSWS"));
    if (!fn) return {};
    return TextResult([&](char* out, int size) { return fn(Nazwa.c_str(), out, size); });
}

bool UPOLibVersionUsable(const std::string& Version) {
    static const std::string prefix = "UPOA_";
    if (Version.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string number = Version.substr(prefix.size());
    if (number.empty() ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // Leading zeros are skipped and the digits compared as text, so a long number cannot overflow:
    // "UPOA_03" fails, "UPOA_4" and "UPOA_10" pass, and "UPOA_0" has no digit left and fails.
    const std::size_t first = number.find_first_not_of('0');
    if (first == std::string::npos) return false;
    const std::string digits = number.substr(first);
    return digits.size() > 1 || digits[0] >= '4';
}

TUPOLib::TUPOLib(std::vector<std::filesystem::path> Folders) : FFolders(std::move(Folders)) {}

void* TUPOLib::BindUPOLib(const char* name) {
    // Once the version has been refused, later requests end here.
    if (FVersionTested && !FUsable) return nullptr;
    if (auto at = FBound.find(name); at != FBound.end()) return at->second;
    if (!FLoadTried) {
        FLoadTried = true;
        for (const auto& folder : FFolders) {
            FModule = platform::SharedModule::Load(folder / kUpoLibFile, nullptr);
            if (FModule) break;
        }
    }
    if (!FModule) return nullptr;
    if (!FVersionTested) {
        FVersionTested = true;
        // Without a SymbolUPOA export FUsable stays false and the whole library is refused.
        if (auto symbol = FModule.Function<qo_symbol_upoa_fn>("SymbolUPOA"))
            FUsable = UPOLibVersionUsable(TextResult(symbol));
    }
    if (!FUsable) return nullptr;
    void* entry = FModule.Symbol(name);
    // Found entries are cached; a name the library lacks is looked up again next time.
    if (entry) FBound[name] = entry;
    return entry;
}

bool TUPOLib::Search(const char* ExportName, const std::string& Text, const std::string& CodeList,
                     std::string& Result) {
    auto fn = reinterpret_cast<qo_upo_search_fn>(BindUPOLib(ExportName));
    if (!fn) return false;
    // True means the export was called. A call that fails inside TextResult still returns true,
    // with Result empty; on false, Result is left untouched.
    Result = TextResult(
        [&](char* out, int size) { return fn(Text.c_str(), CodeList.c_str(), out, size); });
    return true;
}

TGlobalRec& GlobalRec() {
    static TGlobalRec rec(DefaultFolders());
    return rec;
}

TUPOLib& GlobalUPOLib() {
    static TUPOLib lib(DefaultFolders());
    return lib;
}

}  // namespace qo::formmodel
