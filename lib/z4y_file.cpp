#include "lib/z4y_file.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "lib/crc32.h"
#include "lib/parse_digits.h"
#include "lib/zlib_stream.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/module_paths.h"

namespace qo::lib {
namespace {

constexpr std::size_t kMaxFileHeader = 73;
constexpr std::size_t kEndMarkerSize = 15;  // FD FD FD "Z4Y_" and 8 digits
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::array<std::uint16_t, 3> kVersion = {1, 0, 0};

std::string Message(int code, const std::string& name) {
    switch (code) {
        case 1:
            return "Nieznany lub uszkodzony nagłówek pliku \"" + name + "\" .";
        case 2:
            return "Plik: \"" + name + "\" ma nieznany format.";
        case 4:
            return "Uszkodzony plik " + name + " - brak poprawnego zakończenia pliku !";
        case 10:
            return "Nieznany lub uszkodzony nagłówek danych w pliku \"" + name + "\" .";
        case 11:
            return "Nieznany format danych - uszkodzony plik \"" + name + "\" ?";
        case 12:
            return "Plik \"" + name +
                   "\" został zapisany nowszą wersją programu i może być odczytany tylko tamtą lub "
                   "nowszą wersją !";
        case 13:
            return "Dane w pliku \"" + name +
                   "\" są zaszyfrowane, a ta wersja programu nie odczytuje danych zaszyfrowanych.";
        case 20:
            return "Nie można otworzyć pliku \"" + name + "\".";
        case 21:
            return "Nie można zapisać pliku \"" + name + "\".";
        default:
            return "Dane w pliku \"" + name + "\" są uszkodzone !";
    }
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// "a.b.c" followed by a blank; moves `pos` past the blank.
bool ParseVersion(std::string_view text, std::size_t& pos, std::array<std::uint16_t, 3>& version) {
    for (int i = 0; i < 3; ++i) {
        const char stop = i < 2 ? '.' : ' ';
        const std::size_t end = text.find(stop, pos);
        if (end == std::string_view::npos || !ParseDigits(text.substr(pos, end - pos), version[i]))
            return false;
        pos = end + 1;
    }
    return true;
}

std::string VersionText(const std::array<std::uint16_t, 3>& v) {
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]);
}

// The writer's ids: module handle, the current date-time times 10^10 and a per-process counter.
std::string NewId(std::atomic<unsigned>& counter) {
    // The low half of the load address keeps ids within the header line's 78 bytes.
    const auto handle = static_cast<std::uint32_t>(platform::LibraryModuleHandle());
    const auto stamp = static_cast<long long>(std::llround(platform::Now() * 1e10));
    return std::to_string(handle) + std::to_string(stamp) + std::to_string(++counter);
}

std::atomic<unsigned> fileIdCounter{0};
std::atomic<unsigned> blockIdCounter{0};

std::string Deflate(std::string_view data) {
    std::string out;
    if (!DeflateBest(data, out)) throw std::runtime_error("zlib compression failed");
    return out;
}

// Inflates one zlib stream; false on damaged input or output above `cap`.
bool Inflate(std::string_view input, std::int64_t cap, std::string& out) {
    return InflatePieces(input, [&](std::string_view piece) {
               if (static_cast<std::int64_t>(out.size() + piece.size()) > cap) return false;
               out.append(piece);
               return true;
           }) == InflateOutcome::Done;
}

}  // namespace

TZ4YFile::TZ4YFile(const std::filesystem::path& fileName, bool readOnly)
    : FFileName(fileName.string()), fromFile_(true), FFileReadOnly(readOnly) {
    std::error_code ec;
    const bool exists = std::filesystem::exists(fileName, ec);
    if (exists && !readOnly && access(fileName.c_str(), W_OK) != 0) FFileReadOnly = true;
    if (!exists || std::filesystem::file_size(fileName, ec) == 0) {
        if (FFileReadOnly) Fail(20);
        Clear();
        return;
    }
    std::ifstream in(fileName, std::ios::binary);
    if (!in) Fail(20);
    LoadFrom(std::string(std::istreambuf_iterator<char>(in), {}));
}

TZ4YFile::TZ4YFile(std::istream* stream, bool isNew) {
    if (isNew || stream == nullptr) {
        Clear();
        return;
    }
    stream->seekg(0);
    LoadFrom(std::string(std::istreambuf_iterator<char>(*stream), {}));
}

TZ4YFile::~TZ4YFile() {
    try {
        Close();
    } catch (...) {
    }
}

std::string TZ4YFile::Name() const { return fromFile_ ? FFileName : "Dokumentu"; }

std::string TZ4YFile::ErrorText(int code) const { return Message(code, Name()); }

void TZ4YFile::Fail(int code) const { throw EZ4YError(code, ErrorText(code)); }

void TZ4YFile::LoadFrom(std::string bytes) {
    data_ = std::move(bytes);
    CheckEnd();
    ReadFileHeader();
}

void TZ4YFile::CheckEnd() {
    FErr = 4;
    if (data_.size() < 8) Fail(4);
    int count = 0;
    if (!ParseDigits(std::string_view(data_).substr(data_.size() - 8), count)) Fail(4);
    // Appends go where the marker starts, so a file that ends in digits without one is refused.
    if (data_.size() < kEndMarkerSize ||
        std::string_view(data_).substr(data_.size() - kEndMarkerSize, kEndMagic.size()) !=
            kEndMagic)
        Fail(4);
    FErr = 0;
    FBlockCount = count;
    markerPos_ = data_.size() - kEndMarkerSize;
}

void TZ4YFile::ReadFileHeader() {
    const std::string_view head =
        std::string_view(data_).substr(0, std::min(kMaxFileHeader, markerPos_));
    FErr = 2;
    if (!StartsWith(head, kFileMagic)) Fail(2);
    FErr = 1;
    std::size_t pos = kFileMagic.size();
    std::array<std::uint16_t, 3> version{};
    if (!StartsWith(head.substr(pos), "V_")) Fail(1);
    pos += 2;
    if (!ParseVersion(head, pos, version)) Fail(1);
    const std::size_t blank = head.find(' ', pos);
    if (blank == std::string_view::npos || blank + 1 >= head.size() || head[blank + 1] != '\n')
        Fail(1);
    FIdFile = platform::Cp1250ToUtf8(head.substr(pos, blank - pos));
    pos_ = blank + 2;
    FErr = 0;
}

void TZ4YFile::First() {
    pos_ = 0;
    ReadFileHeader();
}

void TZ4YFile::GetInfoBlock(std::string_view header) {
    FErr = 11;
    if (!StartsWith(header, kBlockMagic)) Fail(11);
    TInfoBlock info;
    FErr = 10;
    std::size_t pos = kBlockMagic.size();
    const std::size_t typeEnd = header.find('_', pos);
    if (typeEnd == std::string_view::npos) Fail(10);
    const std::string_view type = header.substr(pos, typeEnd - pos);
    pos = typeEnd + 1;
    if (!StartsWith(header.substr(pos), "V_")) Fail(10);
    pos += 2;
    if (!ParseVersion(header, pos, info.Version)) Fail(10);
    // Major in the low half, minor in the high half, against this library's 1.0.
    const std::uint32_t blockVersion = (std::uint32_t{info.Version[1]} << 16) | info.Version[0];
    const std::uint32_t ownVersion = (std::uint32_t{kVersion[1]} << 16) | kVersion[0];
    if (blockVersion > ownVersion) {
        FErr = 12;
        Fail(12);
    }
    std::string_view flags;
    if (StartsWith(type, "Text")) {
        info.IsText = true;
        flags = type.substr(4);
    } else if (StartsWith(type, "UTF8")) {
        info.IsText = info.IsUTF8 = true;
        flags = type.substr(4);
    } else if (StartsWith(type, "Bin")) {
        info.IsBin = true;
        flags = type.substr(3);
    } else {
        Fail(10);
    }
    for (char c : flags) {
        if (c == 'C') info.isCrypt = true;
        if (c == 'Z') info.isCompress = true;
    }
    std::string_view fields[3];
    for (auto& field : fields) {
        const std::size_t end = header.find_first_of(" \n", pos);
        if (end == std::string_view::npos) Fail(10);
        field = header.substr(pos, end - pos);
        pos = end + 1;
    }
    info.idBlock = platform::Cp1250ToUtf8(fields[0]);
    if (!ParseDigits(fields[1], info.blockSize) || !ParseDigits(fields[2], info.blockCRC)) Fail(10);
    FErr = 0;
    infoBlock_ = std::move(info);
}

bool TZ4YFile::ReadBlock(std::string& out) {
    FErr = 0;
    const std::string_view all(data_);
    const std::size_t lineEnd = all.substr(pos_, kMaxBlockHeader).find('\n');
    if (pos_ >= all.size() || lineEnd == std::string_view::npos) {
        FErr = 11;
        Fail(11);
    }
    GetInfoBlock(all.substr(pos_, lineEnd + 1));
    if (infoBlock_.isCrypt) {
        FErr = 13;
        Fail(13);
    }
    const std::size_t start = pos_ + lineEnd + 1;
    const std::size_t left = markerPos_ > start ? markerPos_ - start : 0;
    const auto follows = [&](std::size_t at) {
        const std::string_view next = all.substr(at, 6);
        return next == kEndMagic.substr(0, 6) || next == kBlockMagic.substr(0, 6);
    };
    bool damaged = false;

    if (infoBlock_.isCompress) {
        // The size is checked against what is there before anything is allocated.
        if (infoBlock_.blockSize > static_cast<std::int64_t>(left)) {
            FErr = 30;
            Fail(30);
        }
        const auto size = static_cast<std::size_t>(infoBlock_.blockSize);
        const std::string_view stored = all.substr(start, size);
        damaged = TCRC32::Of(stored) != infoBlock_.blockCRC;
        if (!damaged && !follows(start + size)) {
            FErr = 30;
            Fail(30);
        }
        std::string inflated;
        if (!Inflate(stored, MaxInflatedSize, inflated)) {
            FErr = 30;
            Fail(30);
        }
        out.append(inflated);
        pos_ = start + size;
    } else {
        const std::size_t size =
            std::min(left, static_cast<std::size_t>(std::min<std::int64_t>(
                               infoBlock_.blockSize, static_cast<std::int64_t>(left))));
        std::size_t end = start + size;
        if (!follows(end)) {
            if (infoBlock_.IsBin) {
                FErr = 30;
                Fail(30);
            }
            // A text block whose line breaks changed ends where the next block begins.
            end = all.find(kBlockMagic, start);
            if (end == std::string_view::npos || end > markerPos_) end = markerPos_;
            damaged = true;
        }
        const std::string_view stored = all.substr(start, end - start);
        if (TCRC32::Of(stored) != infoBlock_.blockCRC) damaged = true;
        out.append(stored);
        pos_ = end;
    }
    if (damaged) FErr = 30;
    return !damaged;
}

bool TZ4YFile::LoadBlock(std::ostream& target, std::string& idBlock) {
    std::string bytes;
    const bool intact = ReadBlock(bytes);
    idBlock = infoBlock_.idBlock;
    target.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return intact;
}

bool TZ4YFile::LoadBlockText(std::string& text, std::string& idBlock) {
    std::string bytes;
    const bool intact = ReadBlock(bytes);
    idBlock = infoBlock_.idBlock;
    if (StartsWith(bytes, kUtf8Mark))
        text = bytes.substr(kUtf8Mark.size());
    else
        text = platform::Cp1250ToUtf8(bytes);
    return intact;
}

bool TZ4YFile::LoadBlock(platform::StringList& lines) {
    std::string text, id;
    const bool intact = LoadBlockText(text, id);
    lines.SetText(text);
    return intact;
}

void TZ4YFile::AddBlock(const platform::StringList& lines, bool compress, std::string_view id) {
    AddTextBlock(lines.Text(), compress, id);
}

void TZ4YFile::AddBlock(std::istream& source, bool compress, std::string_view id,
                        TZ4YBlockKind kind, std::string_view password) {
    source.clear();
    source.seekg(0);
    const std::string data(std::istreambuf_iterator<char>(source), {});
    AddBlock(data, compress, id, kind, password);
}

void TZ4YFile::AddBlock(std::string_view data, bool compress, std::string_view id,
                        TZ4YBlockKind kind, std::string_view password) {
    if (!password.empty()) Fail(13);
    TInfoBlock info;
    info.Version = kVersion;
    info.idBlock = id.empty() ? NewId(blockIdCounter) : std::string(id);
    const std::string wireId = platform::Utf8ToCp1250(info.idBlock);
    info.IsBin = kind == TZ4YBlockKind::Bin;
    info.IsText = info.IsUTF8 = !info.IsBin;
    info.isCompress = compress;
    const std::string stored = compress ? Deflate(data) : std::string(data);
    info.blockSize = static_cast<std::int64_t>(stored.size());
    info.blockCRC = TCRC32::Of(stored);
    const std::string header = std::string(kBlockMagic) + (info.IsBin ? "Bin" : "UTF8") +
                               (compress ? "Z" : "") + "_V_" + VersionText(info.Version) + " " +
                               wireId + " " + std::to_string(info.blockSize) + " " +
                               std::to_string(info.blockCRC) + " \n";
    // An id with a field separator, or one too long for the header, could not be read back.
    if (header.size() > kMaxBlockHeader || wireId.find_first_of(" \r\n") != std::string::npos)
        Fail(10);
    // Always append where the end marker starts, whatever was read last.
    data_.resize(markerPos_);
    data_ += header;
    data_ += stored;
    markerPos_ = data_.size();
    ++FBlockCount;
    WriteEndMarker();
    infoBlock_ = std::move(info);
}

void TZ4YFile::AddTextBlock(std::string_view utf8Text, bool compress, std::string_view id) {
    AddBlock(std::string(kUtf8Mark) + std::string(utf8Text), compress, id, TZ4YBlockKind::UTF8);
}

void TZ4YFile::WriteEndMarker() {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08d", FBlockCount);
    data_.resize(markerPos_);
    data_ += kEndMagic;
    data_ += digits;
}

void TZ4YFile::Clear() {
    FIdFile = NewId(fileIdCounter);
    data_ = std::string(kFileMagic) + "V_" + VersionText(kVersion) + " " + FIdFile + " \n";
    pos_ = markerPos_ = data_.size();
    FBlockCount = 0;
    FErr = 0;
    infoBlock_ = TInfoBlock{};
    WriteEndMarker();
}

void TZ4YFile::Update(TZ4YFile& target) {
    First();
    while (!Eof()) {
        std::string bytes;
        ReadBlock(bytes);
        target.AddBlock(bytes, infoBlock_.isCompress, infoBlock_.idBlock,
                        infoBlock_.IsBin ? TZ4YBlockKind::Bin : TZ4YBlockKind::UTF8);
    }
}

void TZ4YFile::Close() {
    if (closed_) return;
    closed_ = true;
    if (!fromFile_ || FFileReadOnly || NoSave) return;
    std::ofstream out(FFileName, std::ios::binary | std::ios::trunc);
    out.write(data_.data(), static_cast<std::streamsize>(data_.size()));
    out.close();
    if (!out) Fail(21);
}

}  // namespace qo::lib
