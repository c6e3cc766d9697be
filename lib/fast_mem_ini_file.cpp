#include "lib/fast_mem_ini_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <utility>

#include "lib/text_utils.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/float_format.h"
#include "platform/text_trim.h"

namespace qo::lib {

using platform::IniStrings;
using platform::Trim;

namespace {

constexpr std::int64_t kRetryMs = 100;
std::atomic<std::int64_t> gOpenTimeoutMs{5000};
constexpr const char* kDeletePrefix = "!DEL_";

// The shared contents by file name as given (file names are case-sensitive here).
class TListaStrings {
public:
    TFastStringList* GetStrings(const std::string& fileName) {
        auto& slot = lists_[fileName];
        if (!slot) slot = std::make_unique<TFastStringList>();
        slot->Use(true);
        return slot.get();
    }
    void DeleteStrings(const std::string& fileName) {
        auto it = lists_.find(fileName);
        if (it == lists_.end()) return;
        it->second->Use(false);
        if (!it->second->Used()) lists_.erase(it);
    }

private:
    std::map<std::string, std::unique_ptr<TFastStringList>> lists_;
};

struct UnitState {
    TListaStrings lists;
    std::vector<std::pair<std::string, TFastMemIniFile*>> open;
    ~UnitState() { assert(open.empty() && "Pozostały otwarte pliki INI !"); }
};

UnitState& Unit() {
    static UnitState state;
    return state;
}

platform::FormatSettings IniFormatSettings() {
    platform::FormatSettings fs = platform::DefaultFormatSettings();
    fs.DecimalSeparator = '.';
    fs.ThousandSeparator.clear();
    fs.CurrencyDecimals = 2;
    fs.DateSeparator = '-';
    fs.TimeSeparator = ':';
    fs.ShortDateFormat = "dd-MM-yyyy";
    fs.ShortTimeFormat = "hh:mm:ss";
    return fs;
}

std::int64_t ModTimeNs(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool SameInode(int fd, const std::string& path) {
    struct stat a {
    }, b{};
    return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_ino == b.st_ino &&
           a.st_dev == b.st_dev;
}

bool ReadAll(int fd, std::string& out) {
    out.clear();
    char buf[65536];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        out.append(buf, static_cast<std::size_t>(n));
        offset += n;
    }
}

bool WriteAllFd(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void ParseInto(TFastStringList& layer, const IniStrings& strings) {
    layer.Clear();
    TFastStringList* current = nullptr;
    for (const auto& raw : strings) {
        const std::string line = Trim(raw);
        if (line.empty() || line.front() == ';') continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            auto section = std::make_unique<TFastStringList>();
            current = section.get();
            layer.AddObject(Trim(std::string_view(line).substr(1, line.size() - 2)),
                            std::move(section));
        } else if (current) {
            current->Add(line);
        }
    }
}

void WriteFrom(const TFastStringList& layer, IniStrings& strings) {
    strings.clear();
    for (int i = 0; i < layer.Count(); ++i) {
        strings.push_back("[" + layer.GetStrings(i) + "]");
        if (const TFastStringList* section = layer.GetObjects(i))
            for (int k = 0; k < section->Count(); ++k) strings.push_back(section->GetStrings(k));
        strings.emplace_back();
    }
}

// UTF-8 with a BOM and CR LF line ends.
std::string EncodeIniText(const IniStrings& lines) {
    std::string out = "\xEF\xBB\xBF";
    for (const auto& line : lines) out += line + "\r\n";
    return out;
}

void ReplaceLine(TFastStringList& section, const std::string& name, std::string line) {
    const int at = section.IndexOfName(name);
    if (at >= 0) {
        section.SetStrings(at, std::move(line));
    } else {
        section.Add(std::move(line));
    }
}

[[noreturn]] void ThrowLocked(const std::string& fileName) {
    throw std::runtime_error("Nie można zapisac pliku \"" + fileName +
                             "\" ponieważ jest zablokowany!");
}

}  // namespace

IniStrings DecodeIniText(const std::string& bytes) {
    std::string text;
    auto u8 = [](char c) { return static_cast<unsigned char>(c); };
    if (bytes.size() >= 3 && u8(bytes[0]) == 0xEF && u8(bytes[1]) == 0xBB && u8(bytes[2]) == 0xBF) {
        text = bytes.substr(3);
    } else if (bytes.size() >= 2 && ((u8(bytes[0]) == 0xFF && u8(bytes[1]) == 0xFE) ||
                                     (u8(bytes[0]) == 0xFE && u8(bytes[1]) == 0xFF))) {
        const bool little = u8(bytes[0]) == 0xFF;
        std::u16string wide;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            wide += static_cast<char16_t>(little ? u8(bytes[i]) | (u8(bytes[i + 1]) << 8)
                                                 : (u8(bytes[i]) << 8) | u8(bytes[i + 1]));
        text = platform::Utf16ToUtf8(wide);
    } else {
        text = platform::Cp1250ToUtf8(bytes);
    }
    IniStrings lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

void TFastMemIniFile::SetOpenTimeoutMs(std::int64_t ms) { gOpenTimeoutMs = ms; }

TFastMemIniFile::TFastMemIniFile(const std::string& fileName)
    : TCustomIniFile(fileName), FFormatSettings(IniFormatSettings()) {
    Unit().open.emplace_back(fileName, this);
    if (fileName.empty()) {
        FOwnSections = std::make_unique<TFastStringList>();
        FSections = FOwnSections.get();
    } else {
        FSections = Unit().lists.GetStrings(fileName);
    }
    FFileUnread = !ReloadFile(true);
}

TFastMemIniFile::~TFastMemIniFile() {
    LockCount = 0;
    UseCountFileStream = std::min(UseCountFileStream, 1);
    ReleaseStream();
    FSectionsNew.Clear();
    if (!FOwnSections) Unit().lists.DeleteStrings(FileName());
    auto& open = Unit().open;
    auto it = std::find_if(open.begin(), open.end(),
                           [this](const auto& entry) { return entry.second == this; });
    assert(it != open.end() && "Objekt IniFile został już usunięty z listy!");
    if (it != open.end()) open.erase(it);
}

const std::string& TFastMemIniFile::FileInUse() const {
    return FNewFileName.empty() ? FileName() : FNewFileName;
}

void TFastMemIniFile::RecordFile(int fd) {
    struct stat st {};
    FFileSeen.reset();
    FFileDate = 0;
    FFileSize = 0;
    if (fd < 0 || ::fstat(fd, &st) != 0) return;
    // A descriptor of its own: a duplicate would share, and so keep, the read lock. Should the
    // name lead elsewhere by now, nothing is recorded and the next save reads the file again.
    platform::UniqueFd seen(::open(FileInUse().c_str(), O_PATH | O_CLOEXEC));
    struct stat same {};
    if (!seen || ::fstat(seen.get(), &same) != 0 || same.st_ino != st.st_ino ||
        same.st_dev != st.st_dev)
        return;
    FFileSeen = std::move(seen);
    FFileDate = ModTimeNs(st);
    FFileSize = static_cast<std::int32_t>(st.st_size);
}

// Another writer replaces the file, so a new inode tells it apart even when time and size
// match; time and size still catch a writer that rewrites the file in place.
bool TFastMemIniFile::FileChanged() const {
    struct stat now {
    }, seen{};
    if (::stat(FileInUse().c_str(), &now) != 0) return static_cast<bool>(FFileSeen);
    if (!FFileSeen || ::fstat(FFileSeen.get(), &seen) != 0) return true;
    return now.st_ino != seen.st_ino || now.st_dev != seen.st_dev || ModTimeNs(now) != FFileDate ||
           static_cast<std::int32_t>(now.st_size) != FFileSize;
}

bool TFastMemIniFile::OpenForRead() {
    if (UseCountFileStream < 0) UseCountFileStream = 0;
    const std::string& path = FileInUse();
    if (!FFileStream && !FMemoryStream && !path.empty()) {
        const std::int64_t start = platform::MonotonicMs();
        for (;;) {
            std::error_code ec;
            if (!std::filesystem::exists(path, ec)) break;
            int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            bool writable = fd >= 0;
            // A file this user may only read is still read.
            if (fd < 0 && (errno == EACCES || errno == EROFS))
                fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            platform::UniqueFd file(fd);
            if (file && ::flock(file.get(), LOCK_SH | LOCK_NB) == 0) {
                if (SameInode(file.get(), path)) {
                    FFileStream = std::move(file);
                    FStreamWritable = writable;
                    FStreamExclusive = false;
                    break;
                }
                continue;  // replaced while we waited: open the new file
            }
            if (platform::MonotonicMs() - start >= gOpenTimeoutMs) return false;
            platform::Sleep(kRetryMs);
        }
    }
    ++UseCountFileStream;
    return true;
}

bool TFastMemIniFile::OpenForWrite() {
    if (UseCountFileStream < 0) UseCountFileStream = 0;
    if (FFileStream && !FStreamWritable) {
        FFileStream.reset();
        UseCountFileStream = 0;
    }
    const std::string& path = FileInUse();
    const std::int64_t start = platform::MonotonicMs();
    auto timedOut = [&] {
        if (platform::MonotonicMs() - start < gOpenTimeoutMs) return false;
        errNum = -20;
        errTx = "Zwyt długi czas oczekiwania na dostęp dopliku:\r\n\r\n \"" + path + "\" !";
        return true;
    };
    if (FFileStream && !FStreamExclusive) {
        while (::flock(FFileStream.get(), LOCK_EX | LOCK_NB) != 0) {
            if (timedOut()) return false;
            platform::Sleep(kRetryMs);
        }
        FStreamExclusive = true;
    }
    while (!FFileStream && !FMemoryStream) {
        if (path.empty()) {
            FMemoryStream = true;
            break;
        }
        std::error_code ec;
        platform::UniqueFd file;
        bool created = false;
        if (std::filesystem::exists(path, ec)) {
            file.reset(::open(path.c_str(), O_RDWR | O_CLOEXEC));
        } else {
            const auto folder = std::filesystem::absolute(path, ec).parent_path();
            if (!std::filesystem::exists(folder, ec) &&
                !std::filesystem::create_directories(folder, ec)) {
                errNum = -10;
                errTx = "Odmowa utworzenia katalogu:\r\n\r\n \"" +
                        std::filesystem::path(path).parent_path().string() + "\" !";
                return false;
            }
            file.reset(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            created = static_cast<bool>(file);
        }
        if (file && ::flock(file.get(), LOCK_EX | LOCK_NB) == 0 && SameInode(file.get(), path)) {
            FFileStream = std::move(file);
            FStreamWritable = true;
            FStreamExclusive = true;
            if (created) RecordFile(FFileStream.get());
            break;
        }
        if (timedOut()) return false;
        platform::Sleep(kRetryMs);
    }
    ++UseCountFileStream;
    return true;
}

bool TFastMemIniFile::ReleaseStream() {
    --UseCountFileStream;
    if ((!FFileStream && !FMemoryStream) || UseCountFileStream > 0) return false;
    if (FFileStream) {
        UseCountFileStream = 0;
        struct stat st {};
        // Only a file still ours and still empty goes: another process that opened it meanwhile
        // finds it gone after its own lock and creates it anew.
        if (FStreamExclusive && ::fstat(FFileStream.get(), &st) == 0 && st.st_size == 0 &&
            SameInode(FFileStream.get(), FileInUse()))
            ::unlink(FileInUse().c_str());
        FFileStream.reset();
        FStreamExclusive = false;
        FStreamWritable = false;
    }
    FMemoryStream = false;
    return true;
}

// False when the file exists but could not be read; the shared content then stays as it was.
bool TFastMemIniFile::ReloadFile(bool record) {
    if (!OpenForRead()) return false;
    bool read = true;
    if (FFileStream) {
        std::string bytes;
        read = ReadAll(FFileStream.get(), bytes);
        if (read) SetStrings(DecodeIniText(bytes));
        if (read && record) RecordFile(FFileStream.get());
    } else {
        FSections->Clear();
        if (record) RecordFile(-1);
    }
    ReleaseStream();
    return read;
}

void TFastMemIniFile::SetStrings(const IniStrings& strings) { ParseInto(*FSections, strings); }
void TFastMemIniFile::GetStrings(IniStrings& strings) const { WriteFrom(*FSections, strings); }
void TFastMemIniFile::SetStringsNew(const IniStrings& strings) { ParseInto(FSectionsNew, strings); }
void TFastMemIniFile::GetStringsNew(IniStrings& strings) const { WriteFrom(FSectionsNew, strings); }

void TFastMemIniFile::LoadValuesNew(const std::string& fileName) {
    platform::UniqueFd file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    std::string bytes;
    if (file && ReadAll(file.get(), bytes)) SetStringsNew(DecodeIniText(bytes));
}

bool TFastMemIniFile::UpdateFileNew(const std::string& fileName) {
    std::error_code ec;
    const auto folder = std::filesystem::absolute(fileName, ec).parent_path();
    if (!std::filesystem::exists(folder, ec) && !std::filesystem::create_directories(folder, ec)) {
        errNum = -10;
        errTx = "Odmowa utworzenia katalogu:\r\n\r\n \"" +
                std::filesystem::path(fileName).parent_path().string() + "\" !";
        return false;
    }
    IniStrings lines;
    GetStringsNew(lines);
    platform::UniqueFd file(
        ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    return file && WriteAllFd(file.get(), EncodeIniText(lines));
}

const TFastStringList* TFastMemIniFile::Effective(const std::string& section) const {
    const int pending = FSectionsNew.IndexOf(section);
    if (pending >= 0) return FSectionsNew.GetObjects(pending);
    if (FSectionsNew.IndexOf(kDeletePrefix + section) >= 0) return nullptr;
    const int shared = FSections->IndexOf(section);
    return shared >= 0 ? FSections->GetObjects(shared) : nullptr;
}

TFastStringList& TFastMemIniFile::PendingFor(const std::string& section) {
    const int pending = FSectionsNew.IndexOf(section);
    if (pending >= 0) return *FSectionsNew.GetObjects(pending);
    auto copy = std::make_unique<TFastStringList>();
    const int shared = FSections->IndexOf(section);
    if (shared >= 0 && FSections->GetObjects(shared)) copy->Assign(*FSections->GetObjects(shared));
    TFastStringList& result = *copy;
    FSectionsNew.AddObject(section, std::move(copy));
    return result;
}

std::string TFastMemIniFile::ReadString(const std::string& section, const std::string& ident,
                                        const std::string& def) {
    const TFastStringList* content = Effective(section);
    if (!content) return def;
    const int at = content->IndexOfName(ident);
    if (at < 0) return def;
    const std::string& line = content->GetStrings(at);
    return line.substr(line.find('=') + 1);
}

void TFastMemIniFile::WriteString(const std::string& section, const std::string& ident,
                                  const std::string& value) {
    std::string line;
    line.reserve(ident.size() + 1 + value.size());
    line.append(ident).append("=").append(value);
    ReplaceLine(PendingFor(section), ident, std::move(line));
}

void TFastMemIniFile::DeleteKey(const std::string& section, const std::string& ident) {
    TFastStringList& pending = PendingFor(section);
    const int at = pending.IndexOfName(ident);
    if (at >= 0) pending.Delete(at);
}

void TFastMemIniFile::EraseSection(const std::string& section) {
    const int pending = FSectionsNew.IndexOf(section);
    if (pending >= 0) {
        FSectionsNew.GetObjects(pending)->Clear();
        FSectionsNew.SetStrings(pending, kDeletePrefix + section);
    } else {
        FSectionsNew.AddObject(kDeletePrefix + section, std::make_unique<TFastStringList>());
    }
}

void TFastMemIniFile::WriteSectionValues(const std::string& section, const IniStrings& strings) {
    TFastStringList& pending = PendingFor(section);
    for (const auto& line : strings) ReplaceLine(pending, lib::NameOf(line), line);
}

void TFastMemIniFile::ReadSection(const std::string& section, IniStrings& strings) {
    strings.clear();
    if (const TFastStringList* content = Effective(section))
        for (int i = 0; i < content->Count(); ++i) strings.push_back(content->GetName(i));
}

void TFastMemIniFile::ReadSectionValues(const std::string& section, IniStrings& strings) {
    strings.clear();
    if (const TFastStringList* content = Effective(section)) strings = content->AsStrings();
}

void TFastMemIniFile::ReadSections(IniStrings& strings) {
    strings.clear();
    for (int i = 0; i < FSections->Count(); ++i) {
        const std::string& name = FSections->GetStrings(i);
        if (FSectionsNew.IndexOf(kDeletePrefix + name) >= 0 && FSectionsNew.IndexOf(name) < 0)
            continue;
        strings.push_back(name);
    }
    for (int i = 0; i < FSectionsNew.Count(); ++i) {
        const std::string& name = FSectionsNew.GetStrings(i);
        if (name.rfind(kDeletePrefix, 0) == 0 || FSections->IndexOf(name) >= 0) continue;
        strings.push_back(name);
    }
}

double TFastMemIniFile::ReadDate(const std::string& s, const std::string& n, double def) {
    platform::TDateTime v = 0;
    const std::string text = ReadString(s, n, "");
    return !text.empty() && platform::TryStrToDate(text, v, FFormatSettings) ? v : def;
}

double TFastMemIniFile::ReadDateTime(const std::string& s, const std::string& n, double def) {
    platform::TDateTime v = 0;
    const std::string text = ReadString(s, n, "");
    return !text.empty() && platform::TryStrToDateTime(text, v, FFormatSettings) ? v : def;
}

double TFastMemIniFile::ReadFloat(const std::string& s, const std::string& n, double def) {
    double v = 0;
    const std::string text = ReadString(s, n, "");
    return !text.empty() && platform::TryStrToFloat(text, v, FFormatSettings) ? v : def;
}

double TFastMemIniFile::ReadTime(const std::string& s, const std::string& n, double def) {
    platform::TDateTime v = 0;
    const std::string text = ReadString(s, n, "");
    return !text.empty() && platform::TryStrToTime(text, v, FFormatSettings) ? v : def;
}

void TFastMemIniFile::WriteDate(const std::string& s, const std::string& n, double v) {
    WriteString(s, n, platform::FormatDateTime("dd-MM-yyyy", v, FFormatSettings));
}

void TFastMemIniFile::WriteTime(const std::string& s, const std::string& n, double v) {
    WriteString(s, n, platform::FormatDateTime(FFormatSettings.LongTimeFormat, v, FFormatSettings));
}

void TFastMemIniFile::WriteDateTime(const std::string& s, const std::string& n, double v) {
    std::string text = platform::FormatDateTime("dd-MM-yyyy", v, FFormatSettings);
    if (platform::TimeOf(v) != 0)
        text += " " + platform::FormatDateTime(FFormatSettings.LongTimeFormat, v, FFormatSettings);
    WriteString(s, n, text);
}

void TFastMemIniFile::WriteFloat(const std::string& s, const std::string& n, double v) {
    WriteString(s, n, platform::FloatToStr(v, FFormatSettings));
}

void TFastMemIniFile::UpdateSections() {
    // Merging into content that was never read would write the other writers' sections away.
    if (!FileInUse().empty() && (FFileUnread || FileChanged())) {
        if (!ReloadFile(false))
            throw std::runtime_error("Nie można odczytać pliku \"" + FileInUse() +
                                     "\", zapis przerwano!");
        FFileUnread = false;
    }
    for (int i = 0; i < FSectionsNew.Count(); ++i) {
        const std::string& name = FSectionsNew.GetStrings(i);
        if (name.rfind(kDeletePrefix, 0) == 0) {
            const std::string target = name.substr(std::char_traits<char>::length(kDeletePrefix));
            for (int at = FSections->IndexOf(target); at >= 0; at = FSections->IndexOf(target))
                FSections->Delete(at);
            continue;
        }
        const int at = FSections->IndexOf(name);
        // In memory only nothing can fail after the merge: the pending lines move over.
        if (FileInUse().empty()) {
            std::unique_ptr<TFastStringList> lines = FSectionsNew.TakeObject(i);
            if (at >= 0)
                FSections->SetObjects(at, std::move(lines));
            else
                FSections->AddObject(name, std::move(lines));
            continue;
        }
        const TFastStringList* lines = FSectionsNew.GetObjects(i);
        if (at >= 0) {
            FSections->GetObjects(at)->Assign(*lines);
        } else {
            auto section = std::make_unique<TFastStringList>();
            section->Assign(*lines);
            FSections->AddObject(name, std::move(section));
        }
    }
    if (FileInUse().empty()) FSectionsNew.Clear();  // its lines have moved
}

bool TFastMemIniFile::WriteText(const std::string& bytes) {
    // A new file renamed over the old one: a crash mid-save leaves the old file whole. The new
    // file is locked before it appears, so the lock we hold carries over to it.
    const std::string& path = FileInUse();
    if (!SameInode(FFileStream.get(), path)) return false;
    std::string temp = path + ".XXXXXX";
    platform::UniqueFd out(::mkstemp(temp.data()));
    if (!out) return false;
    struct stat st {};
    if (::fstat(FFileStream.get(), &st) == 0) ::fchmod(out.get(), st.st_mode & 07777);
    const bool ok = ::flock(out.get(), LOCK_EX | LOCK_NB) == 0 && WriteAllFd(out.get(), bytes) &&
                    ::fsync(out.get()) == 0 && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    FFileStream = std::move(out);
    return true;
}

void TFastMemIniFile::UpdateFile() {
    if (!OpenForWrite()) ThrowLocked(FileInUse());
    struct Release {
        TFastMemIniFile& ini;
        ~Release() { ini.ReleaseStream(); }
    } release{*this};
    UpdateSections();
    if (FFileStream) {
        IniStrings lines;
        GetStrings(lines);
        if (!WriteText(EncodeIniText(lines)))
            throw std::runtime_error("Nie można zapisac pliku \"" + FileInUse() + "\"");
    }
    FSectionsNew.Clear();
}

void TFastMemIniFile::Clear() { FSections->Clear(); }
void TFastMemIniFile::ClearNew() { FSectionsNew.Clear(); }

bool TFastMemIniFile::Lock() {
    if (LockCount > 0) return true;
    if (!OpenForWrite()) return false;
    LockCount = 1;
    return true;
}

bool TFastMemIniFile::Unlock() {
    --LockCount;
    if (LockCount > 0) return false;
    LockCount = 0;
    return ReleaseStream();
}

void TFastMemIniFile::RenameSection(const std::string& oldName, const std::string& newName) {
    IniStrings values;
    ReadSectionValues(oldName, values);
    if (!newName.empty()) WriteSectionValues(newName, values);
    EraseSection(oldName);
}

}  // namespace qo::lib
