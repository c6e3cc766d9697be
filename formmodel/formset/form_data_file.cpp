#include "formmodel/formset/form_data_file.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/codepage.h"

namespace qo::formmodel {

namespace {

std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
        const auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
        units.push_back(static_cast<char16_t>((hi << 8) | lo));
    }
    return platform::Utf16ToUtf8(units);
}

}  // namespace

std::string DecodeFormDataBytes(std::string_view Bytes) {
    if (Bytes.starts_with("\xEF\xBB\xBF")) return std::string(Bytes.substr(3));
    if (Bytes.starts_with("\xFF\xFE")) return Utf16BytesToUtf8(Bytes.substr(2), false);
    if (Bytes.starts_with("\xFE\xFF")) return Utf16BytesToUtf8(Bytes.substr(2), true);
    return platform::Cp1250ToUtf8(Bytes);
}

std::string ReadFormDataFile(const std::filesystem::path& FileName) {
    std::ifstream in(FileName, std::ios::binary);
    if (!in) throw std::runtime_error("Nie można odczytać pliku \"" + FileName.string() + "\"");
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        throw std::runtime_error("Nie można odczytać pliku \"" + FileName.string() + "\"");
    }
    return DecodeFormDataBytes(bytes);
}

}  // namespace qo::formmodel
