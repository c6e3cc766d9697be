#include "platform/custom_ini_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qo::platform {

namespace {

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a += 32;
        if (b >= 'A' && b <= 'Z') b += 32;
        if (a != b) return false;
    }
    return true;
}

bool ParseInt(const std::string& text, std::int32_t& out) {
    if (text.empty()) return false;
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    int base = 10;
    if (text.size() > i + 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    } else if (text.size() > i + 1 && text[i] == '$') {
        base = 16;
        i += 1;
    }
    if (i >= text.size()) return false;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) return false;
        value = value * base + d;
        if (value > 0xFFFFFFFFLL) return false;
    }
    if (base == 10 && value > (negative ? 0x80000000LL : 0x7FFFFFFFLL)) return false;
    out = static_cast<std::int32_t>(negative ? -value : value);
    return true;
}

}  // namespace

std::int32_t TCustomIniFile::ReadInteger(const std::string& section, const std::string& ident,
                                         std::int32_t def) {
    std::int32_t value = def;
    return ParseInt(ReadString(section, ident, ""), value) ? value : def;
}

void TCustomIniFile::WriteInteger(const std::string& section, const std::string& ident,
                                  std::int32_t value) {
    WriteString(section, ident, std::to_string(value));
}

bool TCustomIniFile::ReadBool(const std::string& section, const std::string& ident, bool def) {
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

int TCustomIniFile::ReadBinaryStream(const std::string& section, const std::string& name,
                                     IniBytes& value) {
    const std::string text = ReadString(section, name, "");
    int count = 0;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const std::string pair = text.substr(i, 2);
        char* end = nullptr;
        const long b = std::strtol(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2) break;
        value.push_back(static_cast<std::uint8_t>(b));
        ++count;
    }
    return count;
}

void TCustomIniFile::WriteBinaryStream(const std::string& section, const std::string& name,
                                       const IniBytes& value) {
    std::string text;
    for (std::uint8_t b : value) {
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02X", b);
        text += buf;
    }
    WriteString(section, name, text);
}

void TCustomIniFile::ReadSections(const std::string& section, IniStrings& strings) {
    IniStrings all;
    ReadSections(all);
    strings.clear();
    const std::string prefix = section.empty() ? std::string() : section + "\\";
    for (const auto& s : all)
        if (prefix.empty() || StartsWithNoCase(s, prefix)) strings.push_back(s);
}

void TCustomIniFile::ReadSubSections(const std::string& section, IniStrings& strings,
                                     bool recurse) {
    IniStrings below;
    ReadSections(section, below);
    strings.clear();
    const std::size_t skip = section.empty() ? 0 : section.size() + 1;
    for (const auto& s : below) {
        std::string rest = s.substr(skip);
        if (rest.empty()) continue;
        if (!recurse) rest = rest.substr(0, rest.find('\\'));
        if (std::find(strings.begin(), strings.end(), rest) == strings.end())
            strings.push_back(rest);
    }
}

bool TCustomIniFile::SectionExists(const std::string& section) {
    IniStrings names;
    ReadSection(section, names);
    return !names.empty();
}

bool TCustomIniFile::ValueExists(const std::string& section, const std::string& ident) {
    IniStrings names;
    ReadSection(section, names);
    for (const auto& n : names)
        if (n.size() == ident.size() && StartsWithNoCase(n, ident)) return true;
    return false;
}

}  // namespace qo::platform
