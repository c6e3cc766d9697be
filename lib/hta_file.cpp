#include "lib/hta_file.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "lib/parse_digits.h"
#include "lib/z4y_file.h"
#include "platform/codepage.h"

namespace qo::lib {
namespace {

constexpr std::string_view kMagic = "HTA01";
constexpr std::string_view kWrapped = "\xFF\xFF\xFFZ4Y";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::size_t kLengthDigits = 6;
constexpr std::size_t kMaxValue = 40;

[[noreturn]] void ReadFailure() { throw EHTAFileError(std::string(tHTAFile::kReadError)); }

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
        text.replace(pos, from.size(), to);
    return text;
}

// "logo.gif" is also looked up as "logo_.gif".
std::string UnderscoreBeforeDot(const std::string& name) {
    const std::size_t dot = name.find('.');
    return name.substr(0, dot) + "_" + name.substr(dot);
}

}  // namespace

std::string tHTAFile::NotFound(std::string_view name) {
    return "Nie odnaleziono danych " + std::string(name) + ".";
}

void tHTAFile::LoadFromStream(std::istream* Stream) {
    if (Stream == nullptr) return;
    Stream->clear();
    Stream->seekg(0);
    if (HTAStream)
        HTAStream->clear();
    else
        HTAStream.emplace();
    if (HTAList)
        HTAList->Clear();
    else
        HTAList.emplace();

    char head[6];
    if (!Stream->read(head, sizeof head)) throw EReadError();
    Stream->seekg(0);
    if (std::string_view(head, sizeof head) == kWrapped) {
        TZ4YFile z4y(Stream, false);
        std::ostringstream block;
        std::string id;
        // A damaged archive is refused rather than read with whatever the block holds.
        if (!z4y.LoadBlock(block, id)) throw EZ4YError(z4y.Err(), z4y.ErrorText(z4y.Err()));
        *HTAStream = std::move(block).str();
    } else {
        HTAStream->assign(std::istreambuf_iterator<char>(*Stream), {});
    }

    const std::string_view archive(*HTAStream);
    if (archive.substr(0, kMagic.size()) != kMagic ||
        archive.size() < kMagic.size() + kLengthDigits)
        ReadFailure();
    std::size_t length = 0;
    if (!ParseDigits(archive.substr(archive.size() - kLengthDigits), length) ||
        length > archive.size() - kMagic.size() - kLengthDigits)
        ReadFailure();
    const std::string_view directory =
        archive.substr(archive.size() - kLengthDigits - length, length);
    HTAList->SetText(platform::Cp1250ToUtf8(directory));
}

void tHTAFile::LoadFromFile(const std::filesystem::path& FileName) {
    std::error_code ec;
    std::ifstream in;
    if (std::filesystem::is_regular_file(FileName, ec)) in.open(FileName, std::ios::binary);
    if (!in.is_open()) throw EHTAFileError(NotFound(FileName.string()));
    LoadFromStream(&in);
}

void tHTAFile::CopyToStream(std::ostream* stream, std::string_view AFileName) const {
    if (stream == nullptr || AFileName.empty() || !HTAList || !HTAStream) return;
    std::string name = ReplaceAll(ReplaceAll(std::string(AFileName), "/", "\\"), "%20", " ");
    // A name whose UTF-8 bytes arrived one character each.
    const std::string bytes = platform::Utf8ToCp1250(name);
    const std::optional<std::string> decoded =
        bytes != name && platform::IsValidUtf8(bytes) ? std::optional(bytes) : std::nullopt;

    std::vector<std::string> candidates{name};
    if (decoded) candidates.push_back(*decoded);
    if (name.find('.') != std::string::npos) candidates.push_back(UnderscoreBeforeDot(name));
    if (decoded && decoded->find('.') != std::string::npos)
        candidates.push_back(UnderscoreBeforeDot(*decoded));
    if (decoded) name = *decoded;

    std::string value;
    for (const auto& candidate : candidates) {
        value = HTAList->Values(candidate);
        if (!value.empty()) break;
    }
    if (value.empty()) throw EHTAFileError(NotFound(name));

    const std::string_view field = std::string_view(value).substr(0, kMaxValue);
    const std::size_t comma = field.find(',');
    std::size_t offset = 0, size = 0;
    if (comma == std::string_view::npos || !ParseDigits(field.substr(0, comma), offset) ||
        !ParseDigits(field.substr(comma + 1), size))
        ReadFailure();
    // An entry reaching outside the archive is a damaged directory, not a shorter entry.
    const std::string_view archive(*HTAStream);
    if (offset > archive.size() || size > archive.size() - offset) ReadFailure();

    const std::string_view entry = archive.substr(offset, size);
    if (entry.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
        const std::string text = platform::Utf8ToCp1250(entry.substr(kUtf8Mark.size()));
        stream->write(text.data(), static_cast<std::streamsize>(text.size()));
    } else {
        stream->write(entry.data(), static_cast<std::streamsize>(entry.size()));
    }
}

void tHTAFile::AddFromStream(std::istream* stream, std::string_view AFileName) {
    if (stream == nullptr) return;
    if (!HTAStream) HTAStream.emplace();
    if (!HTAList) HTAList.emplace();
    if (HTAList->IndexOfName(AFileName) >= 0) return;
    stream->clear();
    stream->seekg(0);
    const std::string data(std::istreambuf_iterator<char>(*stream), {});
    HTAList->Add(std::string(AFileName) + "=" + std::to_string(HTAStream->size()) + "," +
                 std::to_string(data.size()));
    HTAStream->append(data);
}

void tHTAFile::Clear() {
    if (HTAStream) HTAStream->clear();
    if (HTAList) HTAList->Clear();
    FFileName.clear();
}

}  // namespace qo::lib
