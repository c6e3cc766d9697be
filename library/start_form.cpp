/*
 * Turns form data text into a form set and keeps each form's send log as a section of an INI data
 * file. A stand-alone start picks the files from the arguments or a file dialog; otherwise the
 * form set and the data file come into being when data is loaded or stored entries are added. The
 * send window then calls back into the holder, so saving passes a log through hex-coded
 * compression or line-break escaping, and loading reverses whichever the section's "zip" flag
 * names. When a compressed log is damaged, loading rebuilds what it can from the reference and
 * state lists saved beside it.
 */
#include "library/start_form.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "formmodel/formset/form_data_text.h"
#include "lib/folders.h"
#include "lib/param_switch.h"
#include "lib/report.h"
#include "library/send_log.h"
#include "library/send_window.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"
#include "platform/ui/app.h"
#include "platform/ui/dialogs.h"

namespace qo::library {
namespace {

constexpr const char kUtf8Bom[] = "\xEF\xBB\xBF";

// The error_code overload turns a file system error into false instead of an exception; an empty
// path or a folder also gives false.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The framework's text-file reading: a signature selects UTF-8 or UTF-16, else Windows-1250.
platform::StringList ReadTextFile(const std::string& path) {
    // Binary mode hands the signature and line ends over unchanged. A file that cannot be opened
    // gives no bytes and raises nothing here.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    platform::StringList lines;
    for (const std::string& line : lib::DecodeIniText(bytes)) lines.Add(line);
    return lines;
}

// The value 0 to 15 of a digit in either letter case, or -1 for other characters, which the
// decoder takes as the end of usable input.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string ZipHexEncode(const std::string& Text) {
    // The signature lets ZipHexDecode tell UTF-8 from Windows-1250. It also makes the input
    // non-empty, so an empty text still gives a real stream.
    const std::string bytes = kUtf8Bom + Text;
    // compressBound gives the worst-case size, so the buffer cannot be too small. compress2 then
    // lowers size to the bytes really written, and the loop below must stop there, because the
    // rest of packed is padding.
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
        // High half first: the byte 0xEF gives 14 and 15, written as "EF".
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// Works in three stages: hex digits to bytes, bytes through inflate, then the result to UTF-8.
// Empty input, or input that starts with a bad digit, returns an empty text and is not reported as
// damaged.
std::string ZipHexDecode(const std::string& Hex, bool* Damaged) {
    if (Damaged) *Damaged = false;
    // With Damaged given, decoding carries on after this call and keeps the text read so far;
    // without it, the exception ends the function.
    auto fail = [&](const char* what) {
        if (!Damaged) throw std::runtime_error(what);
        *Damaged = true;
    };
    std::string packed;
    packed.reserve(Hex.size() / 2);
    // Two digits make one byte, so "78" becomes 7 * 16 + 8 = 120. A single digit left over at the
    // end is ignored.
    for (std::size_t i = 0; i + 1 < Hex.size(); i += 2) {
        const int hi = HexDigit(Hex[i]);
        const int lo = HexDigit(Hex[i + 1]);
        if (hi < 0 || lo < 0) break;  // the stream then ends early and reads as damaged
        packed += static_cast<char>(hi * 16 + lo);
    }
    if (packed.empty()) return {};
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) throw std::runtime_error("zlib initialisation failed");
    stream.next_in = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    // Inflated straight into the result, growing it by the compressed size at a time.
    std::string out;
    // The floor of 256 bytes keeps a tiny stream from needing many rounds of growth.
    const std::size_t chunk = packed.size() < 256 ? 256 : packed.size();
    int rc = Z_OK;
    while (rc == Z_OK) {
        const std::size_t have = out.size();
        out.resize(have + chunk);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + have);
        stream.avail_out = static_cast<uInt>(chunk);
        rc = inflate(&stream, Z_NO_FLUSH);
        // Cuts off the unused part of the chunk before the return code is looked at, so the bytes
        // produced ahead of an error are kept.
        out.resize(have + chunk - stream.avail_out);
        // Input used up with output room to spare means that inflate is waiting for more data, so
        // the end of the stream is missing. Leaving with rc still Z_OK keeps the check after the
        // loop from reporting the same damage again.
        if (rc == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            fail("zlib stream cut short");
            break;
        }
    }
    inflateEnd(&stream);
    if (rc != Z_OK && rc != Z_STREAM_END) fail("zlib data error");
    // Releases the compressed bytes before the conversions below make further copies of the text.
    packed = std::string();
    if (out.compare(0, 3, kUtf8Bom) == 0) {
        out.erase(0, 3);
        // Text read up to a damaged spot may end inside a character.
        return Damaged && *Damaged && !platform::IsValidUtf8(out)
                   ? platform::Utf16ToUtf8(platform::Utf8ToUtf16(out))
                   : out;
    }
    return platform::Cp1250ToUtf8(out);
}

namespace {

// "&" that starts ("#38;")* then "#13;" or "#10;": escaped, so that a text holding such a
// reference reads back as written.
bool StartsEscapedBreak(std::string_view text, std::size_t at) {
    while (text.compare(at, 4, "#38;") == 0) at += 4;
    // A position equal to the text length is allowed and compares as an empty piece; a larger one
    // would make compare throw. Callers pass at most that length.
    return text.compare(at, 4, "#13;") == 0 || text.compare(at, 4, "#10;") == 0;
}

}  // namespace

// Escapes just the ampersands that decoding would otherwise misread. A line feed becomes "&#10;",
// the literal text "&#10;" becomes "&#38;#10;", and "&amp;" stays as it is.
std::string EncodeLineBreaks(const std::string& Text) {
    std::string out;
    out.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c == '\r')
            out += "&#13;";
        else if (c == '\n')
            out += "&#10;";
        else if (c == '&' && StartsEscapedBreak(Text, i + 1))
            out += "&#38;";
        else
            out += c;
    }
    return out;
}

// One pass that does not look again at what it wrote: "&#38;#10;" gives "&", then "#10;" is copied
// as plain characters, which restores the literal "&#10;".
std::string DecodeLineBreaks(const std::string& Text) {
    std::string out;
    out.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '&') {
            if (Text.compare(i, 5, "&#13;") == 0) {
                out += '\r';
                // Four here and one from the loop step past the five characters of the reference.
                i += 4;
                continue;
            }
            if (Text.compare(i, 5, "&#10;") == 0) {
                out += '\n';
                i += 4;
                continue;
            }
            if (Text.compare(i, 5, "&#38;") == 0 && StartsEscapedBreak(Text, i + 5)) {
                out += '&';
                i += 4;
                continue;
            }
        }
        out += Text[i];
    }
    return out;
}

// Walks the reference list and the recovered rows side by side. With references A, B, C and rows
// A, B read, the last row B is dropped, A is kept whole, and B and C become rows built from the
// lists.
std::string RepairedLog(const std::string& Recovered, const std::string& IdRefs,
                        const std::string& States) {
    std::vector<TLogRow> rows = LogRowsFromText(Recovered);
    // The last row read may be cut anywhere, its reference and status included.
    if (!rows.empty()) rows.pop_back();
    platform::StringList refs, states;
    refs.SetCommaText(IdRefs);
    states.SetCommaText(States);
    std::vector<TLogRow> repaired;
    // Index of the next recovered row not yet matched. It moves on a match alone, so a skipped
    // empty reference does not shift the pairing.
    std::size_t next = 0;
    for (int i = 0; i < refs.Count(); ++i) {
        if (refs[i].empty()) continue;  // such rows are never read back
        if (next < rows.size() && rows[next].Identyfikator == refs[i]) {
            repaired.push_back(std::move(rows[next++]));
            continue;
        }
        next = rows.size();  // past a mismatch the rows read no longer line up
        TLogRow row;
        row.Identyfikator = refs[i];
        row.CzyKorekta = -1;
        // References and states pair by position, empty references included, so i must count those
        // too. A state list that is too short gives an empty state.
        const std::string state = i < states.Count() ? states[i] : std::string();
        row.TEST = state == "test";
        int status = 0;
        const auto [end, ec] = std::from_chars(state.data(), state.data() + state.size(), status);
        // The whole state must be a number: "200" sets the status, while "test", "20x" or an empty
        // state leaves the row's default.
        if (ec == std::errc() && end == state.data() + state.size()) row.StatusNo = status;
        repaired.push_back(std::move(row));
    }
    // With no reference list there is nothing to check against, so the rows that were read are
    // kept as they are.
    if (refs.Count() == 0)
        for (TLogRow& row : rows) repaired.push_back(std::move(row));
    return LogRowsToText(repaired);
}

std::string ParamFileName() { return ParamFileName(lib::GetCommonAppDataDir()); }

std::string ParamFileName(const std::string& CommonAppDataDir) {
    // Nothing is put between the two parts, so the folder must end with a separator: "/x/" gives
    // "/x/OrvikSD/QendroOrvik.dta".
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
    // Outside stand-alone mode all three pointers stay null, and the other methods test for that
    // or create what they need.
    if (!FStandAlone) return;
    namespace ui = platform::ui;
    std::string formData;
    if (!Arguments.empty()) {
        if (lib::FindParamSwitch("serwer", Arguments) >= 0) return;
        formData = lib::GetParamSwitchValue("D", Arguments);
        // A path that names no existing file counts as not given, and the person is asked instead.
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
    // A bare name is placed beside the form data: with "/tmp/a/1x.dta" and no "O" value the result
    // is "/tmp/a/Qendrul3.dta". If the form data has no folder either, the current folder is used.
    std::filesystem::path dataName = lib::GetParamSwitchValue("O", Arguments);
    if (dataName.empty()) dataName = "Qendrul3.dta";
    if (!dataName.has_parent_path())
        dataName = std::filesystem::path(formData).parent_path() / dataName;
    if (!dataName.has_parent_path()) dataName = std::filesystem::absolute(dataName);

    // The parameter file tells which forms were sent; no other user may read it.
    const std::string paramName = ParamFileName(CommonAppDataDir);
    // Failures to create the folder or open the file are passed over, and the start goes on.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(paramName).parent_path(), ec);
    // There is no O_TRUNC, so earlier contents survive. The mode given here applies just to a
    // newly created file, which is why fchmod follows to narrow an existing one.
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
    // Loading sets values in the forms, which must not count as a change made by the person.
    zestaw->SetModified(false);
}

void TQendrul3_Form::WczytajDane(std::string_view Text) {
    if (!zestaw) zestaw = std::make_unique<formmodel::TZestawFormularzy>();
    zestaw->LoadFromText(Text);
    zestaw->SetModified(false);
}

// The form set must be loaded first, since it decides which sections are wanted; without it the
// call does nothing.
void TQendrul3_Form::AddStoredData(std::string_view Text) {
    if (!zestaw) return;
    // A data file without a name lives in memory, and SaveData then skips the parameter file.
    if (!dataFile) dataFile = std::make_unique<lib::TFastMemIniFile>("");
    // Only the main forms' sections are kept, each as the last section of its name, the way
    // an INI file of the whole text would read them.
    std::map<std::string, std::vector<std::string>> sections;
    // Creates an empty entry per wanted section up front. Upper-case keys make the name match
    // ignore letter case.
    for (int i = 0; i < zestaw->Count(); ++i)
        if (zestaw->Items(i)->MainDataCount() == 0)
            sections[platform::AnsiUpperCase(zestaw->Items(i)->ID())];
    std::vector<std::string>* current = nullptr;
    formmodel::ForEachLine(Text, [&](std::string_view raw) {
        const std::string_view line = platform::TrimView(raw);
        if (line.empty() || line.front() == ';') return;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const auto it = sections.find(
                platform::AnsiUpperCase(platform::TrimView(line.substr(1, line.size() - 2))));
            // A section that is not wanted sets current to null, so its lines are dropped until
            // the next header.
            current = it == sections.end() ? nullptr : &it->second;
            if (current) current->clear();
        } else if (current) {
            current->emplace_back(line);
        }
    });
    for (int i = 0; i < zestaw->Count(); ++i) {
        formmodel::TFormulData* form = zestaw->Items(i);
        if (form->MainDataCount() != 0) continue;
        const std::string& id = form->ID();
        std::vector<std::string>& lines = sections[platform::AnsiUpperCase(id)];
        // The header uses the form's own spelling of the identifier for the reads below. It is
        // taken out again afterwards because forms whose identifiers differ in case share this
        // list.
        lines.insert(lines.begin(), "[" + id + "]");
        lib::TFastMemIniFile temp("");
        temp.SetStrings(lines);
        lines.erase(lines.begin());
        if (!temp.SectionExists(id)) continue;
        lib::TFastMemIniFile& f = *dataFile;
        f.WriteString(id, "Type", temp.ReadString(id, "Type", ""));
        f.WriteString(id, "States", temp.ReadString(id, "States", ""));
        f.WriteString(id, "IdRefs", temp.ReadString(id, "IdRefs", ""));
        f.WriteDateTime(id, "TimeState",
                        temp.ReadDateTime(id, "TimeState", platform::GetClock().Now()));
        f.WriteString(id, "Data", temp.ReadString(id, "Data", ""));
        // A missing flag means plain text, the same reading as in LoadData.
        f.WriteBool(id, "zip", temp.ReadBool(id, "zip", false));
    }
}

void TQendrul3_Form::WypelnijOknoWysylki(TSelectFormulToSend_Form& Window) {
    // OnSaveData doubles as the mark that the window is already connected, so a second call
    // changes nothing.
    if (!zestaw || Window.OnSaveData) return;
    // The callbacks hold this object's address, so it must outlive their use by the window.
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
        // The entries point at forms owned by the form set, which must stay alive while the window
        // uses them.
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
    // Settles the flag before the data is written: a stored value is kept, and a new section
    // starts compressed. "savezip" or "nozip" then overrides it for good, "savezip" winning if
    // both are set, and both keys are removed so that they act once.
    f.WriteBool(ID, "zip", f.ReadBool(ID, "zip", true));
    if (f.ReadBool(ID, "savezip", false))
        f.WriteBool(ID, "zip", true);
    else if (f.ReadBool(ID, "nozip", false))
        f.WriteBool(ID, "zip", false);
    f.DeleteKey(ID, "savezip");
    f.DeleteKey(ID, "nozip");
    // The encoding must agree with the stored flag, because LoadData picks its decoder by that
    // flag alone.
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
    // Text that is not wholly a number counts as type 0, so "1a" is not taken for 1.
    if (ec != std::errc() || end != TypeID.data() + TypeID.size()) type = 0;
    if (type == 1) {
        // The first state other than "test" and "200" decides. For "200,101,400" that is "101",
        // giving "sendData", and "400" is not looked at; for "200,400" the result is "repeat".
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
    // Reached for other types, or when no state decided. Deleting the key clears a status left by
    // an earlier save.
    if (!decided) {
        p.WriteString(dataName, ID, "ok");
        p.DeleteKey(ID, "status");
    }
    p.UpdateFile();
}

void TQendrul3_Form::LoadData(const std::string& ID, std::string& AData) {
    AData.clear();
    if (!dataFile) return;
    // The default here is false, unlike in SaveData: a section without the flag is read as plain
    // text.
    if (!dataFile->ReadBool(ID, "zip", false)) {
        AData = DecodeLineBreaks(dataFile->ReadString(ID, "Data", ""));
        return;
    }
    bool damaged = false;
    // Passing the flag makes damage a result to handle rather than an exception. The repaired text
    // goes to the caller and is not written back to the data file here.
    AData = ZipHexDecode(dataFile->ReadString(ID, "Data", ""), &damaged);
    if (!damaged) return;
    // The rows past the damage are gone; their references and states are kept in the lists.
    AData = RepairedLog(AData, dataFile->ReadString(ID, "IdRefs", ""),
                        dataFile->ReadString(ID, "States", ""));
    lib::AddRaport("<font color=\"Red\">Zapisana historia wysyłek formularza " + ID +
                   " jest uszkodzona: wysłane dane i potwierdzenia części wysyłek nie dały się "
                   "odczytać, zachowano ich identyfikatory i statusy.</font>");
}

}  // namespace qo::library
