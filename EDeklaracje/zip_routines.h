#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qo::edeklaracje {

// Archives of the engine: written in memory, deflate at level 2, entries in the order added.
// Errors (a file that cannot be read, a writer failure) raise std::runtime_error.

// One entry "XMLZ.XML" holding the data.
std::string ZipXML(std::string_view Data);
// As ZipXML; Digest is the archive's MD5 as 32 upper-case hex digits, Zip the archive (as
// EncodeBase64Lines text when Base64 is set).
void ZipXMLWithDigest(std::string_view Data, bool Base64, std::string& Digest, std::string& Zip);
// One entry per file, named by the file name without its folder.
void ZipFiles(const std::vector<std::string>& FileNames, bool Base64, std::string& Zip);

// Standard Base64 with CR LF after every 76 output characters, the last full line included.
std::string EncodeBase64Lines(std::string_view Bytes);
// 32 upper-case hex digits.
std::string MD5Hex(std::string_view Bytes);

}  // namespace qo::edeklaracje
