#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/string_list.h"

namespace qo::lib {

// A failure of the archive: a damaged archive or directory, or a name it does not hold.
class EHTAFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A stream that ends before the bytes asked for.
class EReadError : public std::runtime_error {
public:
    EReadError() : std::runtime_error("Stream read error") {}
};

// A read-only archive of named files: "HTA01", the entries' bytes, a Windows-1250 directory of
// "name=offset,size" lines (CR LF after each) and the directory's length in 6 digits. It may
// come wrapped as the first block of a Z4Y container. Entries added in memory are never saved.
class tHTAFile {
public:
    // Loads a plain or wrapped archive from the whole of `Stream`; nullptr does nothing.
    void LoadFromStream(std::istream* Stream);
    void LoadFromFile(const std::filesystem::path& FileName);
    // Writes the named entry to `stream` at its position; an entry that begins with EF BB BF
    // is written as Windows-1250 text without the mark.
    void CopyToStream(std::ostream* stream, std::string_view AFileName) const;
    // Adds the whole of `stream` under a name not yet in the directory.
    void AddFromStream(std::istream* stream, std::string_view AFileName);
    void Clear();

    // The archive's name, kept for the caller's bookkeeping only.
    std::string FFileName;
    // The directory lines (UTF-8) and the unwrapped archive; absent until the first load.
    std::optional<platform::StringList> HTAList;
    std::optional<std::string> HTAStream;

    static constexpr std::string_view kReadError = "Wystapił błąd odczytu tekstu pomocy.";
    static std::string NotFound(std::string_view name);
};

}  // namespace qo::lib
