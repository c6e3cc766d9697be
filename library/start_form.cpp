#include "library/start_form.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "lib/folders.h"
#include "lib/param_switch.h"
#include "library/send_window.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/ui/app.h"
#include "platform/ui/dialogs.h"

namespace qo::library {
namespace {

constexpr const char kUtf8Bom[] = "\xEF\xBB\xBF";

bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The framework's text-file reading: a signature selects UTF-8 or UTF-16, else Windows-1250.
platform::StringList ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    platform::StringList lines;
    for (const std::string& line : lib::DecodeIniText(bytes)) lines.Add(line);
    return lines;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string ZipHexEncode(const std::string& Text) {
    const std::string bytes = kUtf8Bom + Text;
    uLongf size = compressBound(bytes.size());
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                  reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib compression failed");
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(size * 2);
    for (uLongf i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(packed[i]);
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

std::string ZipHexDecode(const std::string& Hex) {
    std::string packed;
    for (std::size_t i = 0; i + 1 < Hex.size(); i += 2) {
        const int hi = HexDigit(Hex[i]);
        const int lo = HexDigit(Hex[i + 1]);
        if (hi < 0 || lo < 0) break;
        packed += static_cast<char>(hi * 16 + lo);
    }
    if (packed.empty()) return {};
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) throw std::runtime_error("zlib initialisation failed");
    stream.next_in = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    std::string out;
    std::string chunk(packed.size() < 256 ? 256 : packed.size(), '\0');
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&stream);
            throw std::runtime_error("zlib data error");
        }
        out.append(chunk.data(), chunk.size() - stream.avail_out);
        if (rc == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) break;
    }
    inflateEnd(&stream);
    if (out.compare(0, 3, kUtf8Bom) == 0) return out.substr(3);
    return platform::Cp1250ToUtf8(out);
}

std::string EncodeLineBreaks(const std::string& Text) {
    std::string out;
    out.reserve(Text.size());
    for (char c : Text) {
        if (c == '\r')
            out += "&#13;";
        else if (c == '\n')
            out += "&#10;";
        else
            out += c;
    }
    return out;
}

std::string ParamFileName() { return ParamFileName(lib::GetCommonAppDataDir()); }

std::string ParamFileName(const std::string& CommonAppDataDir) {
    return CommonAppDataDir + "OrvikSD/QendroOrvik.dta";
}

TQendrul3_Form::TQendrul3_Form(bool StandAlone)
    : TQendrul3_Form(StandAlone, lib::CommandLineArguments(), lib::GetCommonAppDataDir()) {}

TQendrul3_Form::TQendrul3_Form(bool StandAlone, const std::vector<std::string>& Arguments,
                               const std::string& CommonAppDataDir)
    : FStandAlone(StandAlone) {
    FormCreate(Arguments, CommonAppDataDir);
}

TQendrul3_Form::~TQendrul3_Form() = default;

void TQendrul3_Form::FormCreate(const std::vector<std::string>& Arguments,
                                const std::string& CommonAppDataDir) {
    if (!FStandAlone) return;
    namespace ui = platform::ui;
    std::string formData;
    if (!Arguments.empty()) {
        if (lib::FindParamSwitch("serwer", Arguments) >= 0) return;
        formData = lib::GetParamSwitchValue("D", Arguments);
        if (!FileExists(formData)) formData.clear();
    }
    if (formData.empty()) {
        ui::FileDialog OpenDialog1;
        OpenDialog1.title = "Otwórz dane do wysłania";
        OpenDialog1.default_ext = "DTA";
        OpenDialog1.filter = "Dane do wysłania|1*.dta|Wszystkie|*.*";
        OpenDialog1.path_must_exist = true;
        OpenDialog1.file_must_exist = true;
        if (!OpenDialog1.Execute()) {
            FTerminate = true;
            return;
        }
        formData = OpenDialog1.file_name;
    }
    std::filesystem::path dataName = lib::GetParamSwitchValue("O", Arguments);
    if (dataName.empty()) dataName = "Qendrul3.dta";
    if (!dataName.has_parent_path())
        dataName = std::filesystem::path(formData).parent_path() / dataName;
    if (!dataName.has_parent_path()) dataName = std::filesystem::absolute(dataName);

    // The parameter file tells which forms were sent; no other user may read it.
    const std::string paramName = ParamFileName(CommonAppDataDir);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(paramName).parent_path(), ec);
    const int fd = ::open(paramName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    dataFile = std::make_unique<lib::TFastMemIniFile>(dataName.string());
    paramFile = std::make_unique<lib::TFastMemIniFile>(paramName);
    zestaw = std::make_unique<formmodel::TZestawFormularzy>();
    WczytajDane(ReadTextFile(formData));
}

void TQendrul3_Form::WczytajDane(const platform::StringList& S) {
    if (!zestaw) zestaw = std::make_unique<formmodel::TZestawFormularzy>();
    zestaw->LoadFromStrings(S);
    zestaw->SetModified(false);
}

void TQendrul3_Form::WypelnijOknoWysylki(TSelectFormulToSend_Form& Window) {
    if (!zestaw || Window.OnSaveData) return;
    Window.OnDataChanged = [this] { DataChanged(); };
    Window.OnSaveData = [this](const std::string& TypeID, const std::string& ID,
                               const std::string& AData, const std::string& AStates,
                               const std::string& ANrRefs) {
        SaveData(TypeID, ID, AData, AStates, ANrRefs);
    };
    Window.OnLoadData = [this](const std::string& ID, std::string& AData) { LoadData(ID, AData); };
    TFormulEntries list;
    for (int i = 0; i < zestaw->Count(); ++i) {
        formmodel::TFormulData* form = zestaw->Items(i);
        list.push_back({form->UserShortCaption(), form});
    }
    Window.SetFormulList(list);
}

void TQendrul3_Form::DataChanged() {
    if (zestaw && zestaw->Modified()) zestaw->SetModified(false);
}

void TQendrul3_Form::SaveData(const std::string& TypeID, const std::string& ID,
                              const std::string& AData, const std::string& AStates,
                              const std::string& ANrRefs) {
    if (!dataFile) return;
    lib::TFastMemIniFile& f = *dataFile;
    f.WriteString(ID, "Type", TypeID);
    f.WriteString(ID, "States", AStates);
    f.WriteString(ID, "IdRefs", ANrRefs);
    f.WriteDateTime(ID, "TimeState", platform::GetClock().Now());
    f.WriteBool(ID, "zip", f.ReadBool(ID, "zip", true));
    if (f.ReadBool(ID, "savezip", false))
        f.WriteBool(ID, "zip", true);
    else if (f.ReadBool(ID, "nozip", false))
        f.WriteBool(ID, "zip", false);
    f.DeleteKey(ID, "savezip");
    f.DeleteKey(ID, "nozip");
    if (f.ReadBool(ID, "zip", true))
        f.WriteString(ID, "Data", ZipHexEncode(AData));
    else
        f.WriteString(ID, "Data", EncodeLineBreaks(AData));
    f.UpdateFile();

    if (f.FileName().empty() || !paramFile) return;
    lib::TFastMemIniFile& p = *paramFile;
    const std::string dataName = f.FileName();
    p.WriteString("files", dataName, "ok");
    p.WriteString(ID, "IdRefs", ANrRefs);
    platform::StringList states;
    states.SetCommaText(AStates);
    bool decided = false;
    int type = 0;
    const auto [end, ec] = std::from_chars(TypeID.data(), TypeID.data() + TypeID.size(), type);
    if (ec != std::errc() || end != TypeID.data() + TypeID.size()) type = 0;
    if (type == 1) {
        for (int i = 0; i < states.Count() && !decided; ++i) {
            if (states[i] == "101") {
                p.WriteString(dataName, ID, "!");
                p.WriteString(ID, "status", "sendData");
                decided = true;
            } else if (states[i] != "test" && states[i] != "200") {
                p.WriteString(dataName, ID, "!");
                p.WriteString(ID, "status", "repeat");
                decided = true;
            }
        }
    }
    if (!decided) {
        p.WriteString(dataName, ID, "ok");
        p.DeleteKey(ID, "status");
    }
    p.UpdateFile();
}

void TQendrul3_Form::LoadData(const std::string& ID, std::string& AData) {
    AData.clear();
    if (!dataFile) return;
    if (!dataFile->ReadBool(ID, "zip", false)) {
        AData = dataFile->ReadString(ID, "Data", "");
        return;
    }
    AData = ZipHexDecode(dataFile->ReadString(ID, "Data", ""));
}

}  // namespace qo::library
