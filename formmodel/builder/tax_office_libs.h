#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "formmodel/builder/tax_office_lib_abi.h"
#include "platform/shared_module.h"

namespace qo::formmodel {

// Binding of the tax-office directory library "USADR.D32": loaded at most once, from the
// folders given (never the current folder); lists fetched once and kept.
class TGlobalRec {
public:
    explicit TGlobalRec(std::vector<std::filesystem::path> Folders);

    // Whether a module is loaded. Only the call that attempts the load gets an error text;
    // unless Silent that text is also shown in a box.
    bool LoadLib(bool Silent, std::string& ErrorText);
    const qo_string_list* ListaUS(bool Silent, std::string& ErrorText);
    const qo_string_list* ListaKodowUS(bool Silent, std::string& ErrorText);
    // The shown texts of entries 1 .. count-1 of the office or head-of-office table.
    std::vector<std::string> TabWyboru(bool Naczelnik);
    std::string DajKodUSWgNazwyUSWS(const std::string& Nazwa, bool Silent, std::string& ErrorText);
    std::string DajKodUSWgNazwyNaczelnikaUSWS(const std::string& Nazwa);
    bool vByloLadowanie = false;

private:
    void* Bind(const char* name);

    std::vector<std::filesystem::path> FFolders;
    platform::SharedModule USADRLib;
    const qo_string_list* vListaUS_ = nullptr;
    const qo_string_list* vListaKodowUS_ = nullptr;
    bool FListaUSFetched = false;
    bool FListaKodowUSFetched = false;
};

// Binding of the code-list library "UPOlib.dll": loaded at most once; usable when its version
// text "UPOA_<n>" has n of at least 4.
class TUPOLib {
public:
    explicit TUPOLib(std::vector<std::filesystem::path> Folders);
    // The export's entry point, or null when the library is missing, too old or lacks it.
    void* BindUPOLib(const char* name);
    // Calls a search export into Result; false when the export is not usable.
    bool Search(const char* ExportName, const std::string& Text, const std::string& CodeList,
                std::string& Result);

private:
    std::vector<std::filesystem::path> FFolders;
    platform::SharedModule FModule;
    bool FLoadTried = false;
    bool FVersionTested = false;
    bool FUsable = false;
    std::map<std::string, void*> FBound;
};

// "UPOA_4" and later versions (compared as numbers).
bool UPOLibVersionUsable(const std::string& Version);

// The process-wide bindings, looking in this library's folder and the host program's folder.
TGlobalRec& GlobalRec();
TUPOLib& GlobalUPOLib();

}  // namespace qo::formmodel
