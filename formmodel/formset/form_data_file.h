#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qo::formmodel {

// A form-data file's bytes as UTF-8 text, read the way the host's framework reads a text file:
// a UTF-8 or UTF-16 (either byte order) signature selects that encoding and is dropped,
// anything else is Windows-1250.
std::string DecodeFormDataBytes(std::string_view Bytes);

// Reads and decodes a whole form-data file; throws std::runtime_error with a Polish message
// when the file cannot be read.
std::string ReadFormDataFile(const std::filesystem::path& FileName);

}  // namespace qo::formmodel
