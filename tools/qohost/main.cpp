// qohost: a small host program for people and tests; it drives the library through its C header
// only. Run "qohost --help" for the commands.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "QendroOrvikLib.h"
#include "tools/cli/cli.h"
#include "tools/qohost/library_path.h"
#include "tools/qohost/report_text.h"
#include "tools/qohost/utf16.h"

namespace {

using namespace qo::tools;

const ToolInfo kTool = {
    "qohost",
    "Użycie:\n"
    "  qohost create --data PLIK --digx FOLDER [--id ID] [OPCJE]\n"
    "  qohost send --data PLIK --digx FOLDER [--id ID] [--test] [--auth-file PLIK|-]\n"
    "              [--auth DANE] [--one-status] [--save PLIK] [OPCJE]\n"
    "  qohost status --ref NUMER [--test] [--one-status] [OPCJE]\n"
    "  qohost wizard --data PLIK --digx FOLDER [--test] [--auth-file PLIK|-] [--auth DANE]\n"
    "                [--save PLIK --id ID] [OPCJE]\n"
    "\n"
    "create  tworzy deklarację: XML na standardowe wyjście, raport na standardowe wyjście błędów\n"
    "send    tworzy deklarację, podpisuje ją i wysyła przez moduł wysyłki\n"
    "status  odczytuje status wysłanego dokumentu: numer i opis na standardowe wyjście\n"
    "wizard  otwiera okno wysyłki na zestawie formularzy (potrzebny ekran: DISPLAY albo\n"
    "        WAYLAND_DISPLAY); --test zaznacza w nim tryb testowy\n"
    "\n"
    "  --data PLIK        dane formularzy (Windows-1250 albo UTF-8 ze znacznikiem BOM)\n"
    "  --digx FOLDER      definicje .DIGX i schematy, do których się odwołują\n"
    "  --id ID            identyfikator formularza; bez niego powstają wszystkie główne\n"
    "  --test             system testowy e-Deklaracje\n"
    "  --auth-file PLIK   dane autoryzujące z pliku; \"-\" czyta je ze standardowego wejścia\n"
    "  --auth DANE        dane autoryzujące w wierszu polecenia (widzi je każdy użytkownik\n"
    "                     komputera; lepiej --auth-file)\n"
    "  --one-status       jeden odczyt statusu zamiast ponawiania\n"
    "  --save PLIK        po wysłaniu (albo po zamknięciu okna wysyłki) zapisuje dane\n"
    "                     formularza z dziennikiem wysyłek (z --id)\n"
    "  --ref NUMER        numer referencyjny dokumentu\n"
    "  --report text|html raport jako tekst (domyślnie) albo HTML\n"
    "  --lib PLIK         biblioteka; bez tej opcji i bez zmiennej QO_LIBRARY szukana obok\n"
    "                     programu, w folderze lib obok jego folderu bin i w folderze instalacji\n"
    "  --help, --version\n"
    "\n"
    "Kody wyjścia: 0 zrobione, 1 zadanie się nie udało, 2 błędne wywołanie,\n"
    "3 nie można odczytać albo zapisać pliku (także biblioteki).\n"};

struct Library {
    void* handle = nullptr;
    decltype(&::AddData) AddData = nullptr;
    decltype(&::AddDigX) AddDigX = nullptr;
    decltype(&::CreateXML) CreateXML = nullptr;
    decltype(&::CreateXMLAndSend) CreateXMLAndSend = nullptr;
    decltype(&::ReadStatus) ReadStatus = nullptr;
    decltype(&::ShowWizardEx) ShowWizardEx = nullptr;
    decltype(&::SetStatusTest) SetStatusTest = nullptr;
    decltype(&::GetData) GetData = nullptr;
    decltype(&::Clear) Clear = nullptr;
    decltype(&::qo_SysAllocStringLen) Alloc = nullptr;
    decltype(&::qo_SysFreeString) Free = nullptr;
    decltype(&::qo_SysStringLen) Len = nullptr;

    ~Library() {
        if (handle) dlclose(handle);
    }
    template <class F>
    bool Find(F& fn, const char* name, const std::string& path) {
        fn = reinterpret_cast<F>(dlsym(handle, name));
        if (!fn)
            Fail(kTool,
                 "biblioteka „" + path + "” nie ma funkcji " + name +
                     ": to nie jest libQendroOrvikLib albo jest to inna jej wersja.",
                 kFileError);
        return fn != nullptr;
    }
    bool Open(const std::string& option) {
        const std::vector<std::string> candidates = LibraryCandidates(option);
        std::string path;
        std::error_code ec;
        for (const std::string& c : candidates) {
            if (std::filesystem::is_regular_file(c, ec)) {
                path = c;
                break;
            }
        }
        if (path.empty()) {
            std::string where;
            for (const std::string& c : candidates) where += "\n  " + c;
            Fail(kTool,
                 "nie znaleziono biblioteki. Szukano:" + where +
                     "\nWskaż ją opcją --lib albo zmienną QO_LIBRARY.",
                 kFileError);
            return false;
        }
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            Fail(kTool, "nie można wczytać biblioteki „" + path + "”: " + dlerror(), kFileError);
            return false;
        }
        return Find(AddData, "AddData", path) && Find(AddDigX, "AddDigX", path) &&
               Find(CreateXML, "CreateXML", path) && Find(Clear, "Clear", path) &&
               Find(CreateXMLAndSend, "CreateXMLAndSend", path) &&
               Find(ReadStatus, "ReadStatus", path) && Find(SetStatusTest, "SetStatusTest", path) &&
               Find(ShowWizardEx, "ShowWizardEx", path) && Find(GetData, "GetData", path) &&
               Find(Alloc, "qo_SysAllocStringLen", path) && Find(Free, "qo_SysFreeString", path) &&
               Find(Len, "qo_SysStringLen", path);
    }
};

// A BSTR of the library's allocator holding a UTF-8 text, freed with the holder.
class Bstr {
public:
    Bstr(Library& lib, const std::string& text) : lib_(lib) {
        const std::u16string wide = Widen(text);
        p_ = lib.Alloc(wide.data(), static_cast<uint32_t>(wide.size()));
    }
    explicit Bstr(Library& lib) : lib_(lib) {}
    ~Bstr() { lib_.Free(p_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    QO_BSTR get() const { return p_; }
    QO_BSTR* out() { return &p_; }
    std::string Text() const { return p_ ? Narrow(p_, lib_.Len(p_)) : std::string(); }

private:
    Library& lib_;
    QO_BSTR p_ = nullptr;
};

// Form data files are Windows-1250 unless they start with the UTF-8 signature.
std::string FormDataText(const std::string& bytes) {
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
    static const char16_t high[128] = {
        0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160,
        0x2039, 0x015A, 0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0,
        0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB,
        0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6,
        0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1,
        0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A,
        0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
        0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2,
        0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED,
        0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159,
        0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};
    std::u16string wide;
    for (unsigned char c : bytes) wide += c < 0x80 ? static_cast<char16_t>(c) : high[c - 0x80];
    return Narrow(wide.data(), wide.size());
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
    std::size_t start = 0;
    while (start < s.size() && s[start] == ' ') ++start;
    return s.substr(start);
}

// The identifiers ("ID") of the forms of a form-data text, in its order.
std::vector<std::string> FormIds(const std::string& text) {
    std::vector<std::string> ids;
    bool inForm = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line.front() == '[' && line.back() == ']') {
            inForm = Upper(line).rfind("[FORM_", 0) == 0;
            continue;
        }
        const std::size_t eq = line.find('=');
        if (inForm && eq != std::string::npos && Upper(Trimmed(line.substr(0, eq))) == "ID")
            ids.push_back(line.substr(eq + 1));
    }
    return ids;
}

struct Options {
    std::string command, data, digx, id, ref, auth, authFile, save, lib, report = "text";
    bool test = false, oneStatus = false, withAuth = false;
};

// The command line, checked; false with `exitCode` set when it is wrong.
bool ReadOptions(int argc, char** argv, Options& o, int& exitCode) {
    if (argc < 2) {
        exitCode = UsageError(kTool, "brak polecenia: podaj create, send, status albo wizard.");
        return false;
    }
    o.command = argv[1];
    if (o.command.size() > 1 && o.command[0] == '-') {
        exitCode = UsageError(kTool, "nieznana opcja „" + o.command + "”.");
        return false;
    }
    std::vector<OptionSpec> specs = {
        {"--test", false}, {"--one-status", false}, {"--report", true}, {"--lib", true}};
    if (o.command == "create" || o.command == "send" || o.command == "wizard") {
        specs.insert(specs.end(), {{"--data", true}, {"--digx", true}, {"--id", true}});
        if (o.command != "create")
            specs.insert(specs.end(), {{"--auth", true}, {"--auth-file", true}, {"--save", true}});
    } else if (o.command == "status") {
        specs.push_back({"--ref", true});
    } else {
        exitCode = UsageError(kTool, "nieznane polecenie „" + o.command +
                                         "”: podaj create, send, status albo wizard.");
        return false;
    }
    ParsedArgs args;
    if (!ParseArgs(kTool, argc, argv, 2, specs, args, exitCode)) return false;
    if (!args.positional.empty()) {
        exitCode = UsageError(kTool, "nadmiarowy argument „" + args.positional[0] + "”.");
        return false;
    }
    o.data = args.Value("--data");
    o.digx = args.Value("--digx");
    o.id = args.Value("--id");
    o.ref = args.Value("--ref");
    o.auth = args.Value("--auth");
    o.authFile = args.Value("--auth-file");
    o.save = args.Value("--save");
    o.lib = args.Value("--lib");
    o.test = args.Has("--test");
    o.oneStatus = args.Has("--one-status");
    o.withAuth = args.Has("--auth") || args.Has("--auth-file");
    if (args.Has("--report")) o.report = args.Value("--report");
    const char* missing = nullptr;
    if (o.command == "status" && o.ref.empty()) missing = "--ref z numerem referencyjnym";
    if (o.command != "status" && o.digx.empty()) missing = "--digx z folderem definicji";
    if (o.command != "status" && o.data.empty()) missing = "--data z plikiem danych formularzy";
    if (missing) {
        exitCode = UsageError(kTool, std::string("brak opcji ") + missing + ".");
        return false;
    }
    if (o.report != "text" && o.report != "html") {
        exitCode =
            UsageError(kTool, "nieznana postać raportu „" + o.report + "”: podaj text albo html.");
        return false;
    }
    if (args.Has("--auth") && args.Has("--auth-file")) {
        exitCode = UsageError(kTool, "podaj dane autoryzujące raz: --auth albo --auth-file.");
        return false;
    }
    if (!o.save.empty() && o.id.empty()) {
        exitCode = UsageError(kTool, "--save zapisuje dane jednego formularza: podaj też --id.");
        return false;
    }
    return true;
}

void PrintReport(const Options& o, const Bstr& raport) {
    std::string report = raport.Text();
    if (o.report == "text") {
        for (std::size_t p = 0; (p = report.find("<br>", p)) != std::string::npos;)
            report.replace(p, 4, "\n");
        report = ReportAsText(report);
    }
    std::fprintf(stderr, "%s\n", report.c_str());
}

// Why a create or send made nothing, said plainly where the report alone does not.
void ExplainFailure(const Options& o, const std::string& report) {
    const std::string unfound = "Trwa odczyt pliku:\"";
    if (const std::size_t at = report.find(unfound); at != std::string::npos) {
        const std::size_t from = at + unfound.size();
        const std::string url = report.substr(from, report.find('"', from) - from);
        const std::string name = url.substr(url.find_last_of("/\\:") + 1);
        std::error_code ec;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
        const std::filesystem::path digx = std::filesystem::absolute(o.digx, ec);
        Fail(kTool,
             "nie znaleziono schematu „" + name + "” (" + url + "). Szukano w folderach: „" +
                 self.parent_path().string() + "” (folder programu) i „" +
                 digx.lexically_normal().string() +
                 "” (folder --digx), a potem wśród schematów wbudowanych w bibliotekę. "
                 "Umieść plik schematu w folderze --digx.",
             kJobFailed);
        return;
    }
    if (o.command == "send" && report.find("zostało przerwane") != std::string::npos)
        Fail(kTool,
             "wysłanie nie jest możliwe: moduł wysyłki nie przyjął dokumentu i nie podał "
             "przyczyny (nie ma numeru referencyjnego ani statusu). Sprawdź, który moduł "
             "wysyłki jest ustawiony (wartość Path klucza "
             "HKEY_CURRENT_USER\\Software\\OrvikSD\\eNorbaPost, orvik-reg query).",
             kJobFailed);
}

int Status(Library& lib, const Options& o) {
    Bstr ref(lib, o.ref);
    Bstr raport(lib);
    Bstr text(lib);
    int32_t status = 0;
    const QO_WordBool ok = lib.ReadStatus(0, ref.get(), raport.out(), &status, text.out(),
                                          o.test ? QO_TRUE : QO_FALSE, QO_TRUE);
    std::printf("%d %s\n", static_cast<int>(status), text.Text().c_str());
    PrintReport(o, raport);
    lib.Clear();
    return ok ? kDone : kJobFailed;
}

// The .DIGX files of the definitions folder, or an exit code when it cannot be read.
int Definitions(const std::string& folder, std::vector<std::filesystem::path>& definitions) {
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec))
        return Fail(kTool, "nie ma folderu „" + folder + "”. Sprawdź nazwę i ścieżkę.", kFileError);
    if (!std::filesystem::is_directory(folder, ec))
        return Fail(kTool, "„" + folder + "” to plik, a potrzebny jest folder z definicjami .DIGX.",
                    kFileError);
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code kind;
        if (Upper(entry.path().extension().string()) == ".DIGX" && entry.is_regular_file(kind))
            definitions.push_back(entry.path());
    }
    if (ec)
        return Fail(kTool,
                    "nie można odczytać folderu „" + folder + "”. Sprawdź prawa dostępu do niego.",
                    kFileError);
    return kDone;
}

// Hands the definitions and the form data to the library and reads the authorization data;
// kDone, or the exit code of what went wrong.
int LoadFormSet(Library& lib, const Options& o, std::string& auth) {
    std::string formData;
    if (!ReadUserFile(kTool, o.data, formData)) return kFileError;
    std::vector<std::filesystem::path> definitions;
    if (const int rc = Definitions(o.digx, definitions); rc != kDone) return rc;
    auth = o.auth;
    if (!o.auth.empty())
        std::fprintf(stderr,
                     "qohost: uwaga: dane autoryzujące z wiersza polecenia widzi każdy "
                     "użytkownik tego komputera. Następnym razem podaj je opcją --auth-file.\n");
    if (!o.authFile.empty()) {
        if (!ReadUserFile(kTool, o.authFile, auth)) return kFileError;
        auth = Trimmed(auth);
    }
    const std::string text = FormDataText(formData);
    if (!o.id.empty()) {
        const std::vector<std::string> ids = FormIds(text);
        bool known = false;
        std::string list;
        for (const std::string& id : ids) {
            known = known || id == o.id;
            list += (list.empty() ? "" : ", ") + id;
        }
        if (!known)
            return Fail(kTool,
                        "Nie ma formularza o identyfikatorze " + o.id + ". Formularze w pliku „" +
                            o.data + "”: " + (list.empty() ? "żadnego" : list) + ".",
                        kJobFailed);
    }
    for (const auto& path : definitions) {
        std::string body;
        if (!ReadUserFile(kTool, path.string(), body)) return kFileError;
        Bstr name(lib, path.filename().string());
        Bstr bodyText(lib, body);
        if (!lib.AddDigX(name.get(), bodyText.get()))
            Fail(kTool, "biblioteka nie przyjęła definicji „" + path.string() + "”.", kJobFailed);
    }
    {
        Bstr data(lib, text);
        if (!lib.AddData(data.get()))
            return Fail(kTool,
                        "biblioteka nie przyjęła danych z pliku „" + o.data +
                            "”. Sprawdź, czy to plik danych formularzy (sekcje [FORM_...]).",
                        kJobFailed);
    }
    return kDone;
}

int CreateOrSend(Library& lib, const Options& o) {
    std::string auth;
    if (const int rc = LoadFormSet(lib, o, auth); rc != kDone) return rc;
    // Schemas named by the definitions are looked for in the current folder.
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    std::filesystem::current_path(o.digx, ec);
    Bstr idText(lib, o.id);
    Bstr xml(lib);
    Bstr raport(lib);
    QO_WordBool ok = QO_FALSE;
    if (o.command == "send") {
        Bstr authText(lib, auth);
        ok = lib.CreateXMLAndSend(idText.get(), xml.out(), raport.out(), QO_FALSE,
                                  o.withAuth ? QO_TRUE : QO_FALSE, authText.get(), o.test ? 1 : 0,
                                  nullptr);
    } else {
        ok = lib.CreateXML(idText.get(), xml.out(), raport.out(), QO_FALSE);
    }
    std::filesystem::current_path(here, ec);
    const std::string xmlText = xml.Text();
    std::fwrite(xmlText.data(), 1, xmlText.size(), stdout);
    PrintReport(o, raport);
    int rc = ok ? kDone : kJobFailed;
    if (!ok) ExplainFailure(o, raport.Text());
    if (o.command == "send" && !o.save.empty()) {
        Bstr section(lib);
        if (lib.GetData(idText.get(), section.out(), 0) &&
            !WriteUserFile(kTool, o.save, section.Text()))
            rc = kFileError;
    }
    lib.Clear();
    return rc;
}

// The send window on the form set, for a person at the screen; the form's data with its send log
// saved afterwards when asked for.
int Wizard(Library& lib, const Options& o) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(display && *display) && !(wayland && *wayland))
        return Fail(kTool,
                    "okno wysyłki potrzebuje ekranu, a zmienne DISPLAY i WAYLAND_DISPLAY są "
                    "puste. Uruchom polecenie w sesji graficznej albo użyj poleceń create i send.",
                    kJobFailed);
    std::string auth;
    if (const int rc = LoadFormSet(lib, o, auth); rc != kDone) return rc;
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    std::filesystem::current_path(o.digx, ec);
    Bstr authText(lib, auth);
    QO_WordBool mustSave = QO_FALSE;
    const QO_WordBool ok = lib.ShowWizardEx(0, &mustSave, o.withAuth ? QO_TRUE : QO_FALSE,
                                            authText.get(), o.test ? QO_TRUE : QO_FALSE);
    std::filesystem::current_path(here, ec);
    int rc = ok ? kDone : kJobFailed;
    if (!o.save.empty()) {
        Bstr idText(lib, o.id);
        Bstr section(lib);
        if (lib.GetData(idText.get(), section.out(), 0) &&
            !WriteUserFile(kTool, o.save, section.Text()))
            rc = kFileError;
    } else if (mustSave) {
        std::fprintf(stderr,
                     "qohost: dziennik wysyłek się zmienił, a bez opcji --save PLIK --id ID "
                     "zmiany nie zostały nigdzie zapisane.\n");
    }
    lib.Clear();
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    int rc = kDone;
    if (StandardOption(kTool, argc, argv, rc)) return rc;
    Options o;
    if (!ReadOptions(argc, argv, o, rc)) return rc;
    Library lib;
    if (!lib.Open(o.lib)) return kFileError;
    lib.SetStatusTest(o.oneStatus ? 1 : 0);
    if (o.command == "status") return Status(lib, o);
    if (o.command == "wizard") return Wizard(lib, o);
    return CreateOrSend(lib, o);
}
