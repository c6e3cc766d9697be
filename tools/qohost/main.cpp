// qohost: a small host program for people and tests.
//   qohost create --data FORMS.ini --digx DIR [--id ID] [--lib PATH]
// prints the declaration XML on standard output and the report on standard error.
//   qohost send --data FORMS.ini --digx DIR [--id ID] [--test] [--auth TEXT] [--one-status]
//               [--save FILE] [--lib PATH]
// creates, signs and sends through the submission engine; the XML goes to standard output, the
// report to standard error, and with --id and --save the form's updated data to FILE.
//   qohost status --ref REF [--test] [--one-status] [--lib PATH]
// reads a sent document's status: its number and text on standard output, the report on
// standard error.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "QendroOrvikLib.h"

namespace {

struct Library {
    void* handle = nullptr;
    decltype(&::AddData) AddData = nullptr;
    decltype(&::AddDigX) AddDigX = nullptr;
    decltype(&::CreateXML) CreateXML = nullptr;
    decltype(&::CreateXMLAndSend) CreateXMLAndSend = nullptr;
    decltype(&::ReadStatus) ReadStatus = nullptr;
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
    bool Find(F& fn, const char* name) {
        fn = reinterpret_cast<F>(dlsym(handle, name));
        if (!fn) std::fprintf(stderr, "qohost: the library has no %s\n", name);
        return fn != nullptr;
    }
    bool Open(const std::string& path) {
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "qohost: %s\n", dlerror());
            return false;
        }
        return Find(AddData, "AddData") && Find(AddDigX, "AddDigX") &&
               Find(CreateXML, "CreateXML") && Find(Clear, "Clear") &&
               Find(CreateXMLAndSend, "CreateXMLAndSend") && Find(ReadStatus, "ReadStatus") &&
               Find(SetStatusTest, "SetStatusTest") && Find(GetData, "GetData") &&
               Find(Alloc, "qo_SysAllocStringLen") && Find(Free, "qo_SysFreeString") &&
               Find(Len, "qo_SysStringLen");
    }
};

// UTF-8 to UTF-16 and back, for the host boundary.
std::u16string Widen(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0;
        int extra = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c >> 4) == 14) {
            cp = c & 0x0F;
            extra = 2;
        } else {
            cp = c & 0x07;
            extra = 3;
        }
        ++i;
        for (int k = 0; k < extra && i < s.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Narrow(const char16_t* p, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        char32_t cp = p[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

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

bool ReadFile(const std::filesystem::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: qohost create --data FORMS.ini --digx DIR [--id ID] [--lib PATH]\n"
                 "       qohost send --data FORMS.ini --digx DIR [--id ID] [--test] [--auth TEXT]\n"
                 "                   [--one-status] [--save FILE] [--lib PATH]\n"
                 "       qohost status --ref REF [--test] [--one-status] [--lib PATH]\n");
    return 2;
}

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

struct Options {
    std::string command, data, digx, id, ref, auth, save, libPath = QO_DEFAULT_LIBRARY;
    bool test = false, oneStatus = false, withAuth = false;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    if (argc < 2) return false;
    o.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--test") {
            o.test = true;
            continue;
        }
        if (arg == "--one-status") {
            o.oneStatus = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (arg == "--data")
            o.data = value;
        else if (arg == "--digx")
            o.digx = value;
        else if (arg == "--id")
            o.id = value;
        else if (arg == "--ref")
            o.ref = value;
        else if (arg == "--save")
            o.save = value;
        else if (arg == "--auth") {
            o.auth = value;
            o.withAuth = true;
        } else if (arg == "--lib")
            o.libPath = value;
        else
            return false;
    }
    if (o.command == "status") return !o.ref.empty();
    return (o.command == "create" || o.command == "send") && !o.data.empty() && !o.digx.empty();
}

void PrintReport(const Bstr& raport) {
    std::string report = raport.Text();
    for (std::size_t p = 0; (p = report.find("<br>", p)) != std::string::npos;)
        report.replace(p, 4, "\n");
    std::fprintf(stderr, "%s\n", report.c_str());
}

int Status(Library& lib, const Options& o) {
    Bstr ref(lib, o.ref);
    Bstr raport(lib);
    Bstr text(lib);
    int32_t status = 0;
    const QO_WordBool ok = lib.ReadStatus(0, ref.get(), raport.out(), &status, text.out(),
                                          o.test ? QO_TRUE : QO_FALSE, QO_TRUE);
    std::printf("%d %s\n", static_cast<int>(status), text.Text().c_str());
    PrintReport(raport);
    lib.Clear();
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) return Usage();
    if (const char* env = std::getenv("QO_LIBRARY"); env && *env && o.libPath == QO_DEFAULT_LIBRARY)
        o.libPath = env;

    Library lib;
    if (!lib.Open(o.libPath)) return 3;
    lib.SetStatusTest(o.oneStatus ? 1 : 0);
    if (o.command == "status") return Status(lib, o);
    const std::string& data = o.data;
    const std::string& digx = o.digx;
    const std::string& id = o.id;

    std::string formData;
    if (!ReadFile(data, formData)) {
        std::fprintf(stderr, "qohost: cannot read %s\n", data.c_str());
        return 3;
    }
    std::error_code ec;
    std::vector<std::filesystem::path> definitions;
    for (const auto& entry : std::filesystem::directory_iterator(digx, ec)) {
        std::string ext = entry.path().extension().string();
        for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (entry.is_regular_file() && ext == ".DIGX") definitions.push_back(entry.path());
    }
    if (ec) {
        std::fprintf(stderr, "qohost: cannot read the folder %s\n", digx.c_str());
        return 3;
    }
    for (const auto& path : definitions) {
        std::string text;
        if (!ReadFile(path, text)) continue;
        Bstr name(lib, path.filename().string());
        Bstr body(lib, text);
        if (!lib.AddDigX(name.get(), body.get()))
            std::fprintf(stderr, "qohost: definition %s refused\n", path.string().c_str());
    }
    {
        Bstr text(lib, FormDataText(formData));
        if (!lib.AddData(text.get())) {
            std::fprintf(stderr, "qohost: the form data were refused\n");
            return 1;
        }
    }
    // Schemas named by the definitions are looked for in the current folder.
    const std::filesystem::path here = std::filesystem::current_path(ec);
    std::filesystem::current_path(digx, ec);
    Bstr idText(lib, id);
    Bstr xml(lib);
    Bstr raport(lib);
    QO_WordBool ok = QO_FALSE;
    if (o.command == "send") {
        Bstr auth(lib, o.auth);
        ok = lib.CreateXMLAndSend(idText.get(), xml.out(), raport.out(), QO_FALSE,
                                  o.withAuth ? QO_TRUE : QO_FALSE, auth.get(), o.test ? 1 : 0,
                                  nullptr);
    } else {
        ok = lib.CreateXML(idText.get(), xml.out(), raport.out(), QO_FALSE);
    }
    std::filesystem::current_path(here, ec);
    const std::string xmlText = xml.Text();
    std::fwrite(xmlText.data(), 1, xmlText.size(), stdout);
    PrintReport(raport);
    if (o.command == "send" && !id.empty() && !o.save.empty()) {
        Bstr section(lib);
        if (lib.GetData(idText.get(), section.out(), 0)) {
            std::ofstream out(o.save, std::ios::binary);
            out << section.Text();
        }
    }
    lib.Clear();
    return ok ? 0 : 1;
}
