#include "lib/mem_ini_file.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "lib/fast_mem_ini_file.h"
#include "lib/text_utils.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/float_format.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"

namespace qo::lib {

using platform::IniStrings;
using platform::Trim;

TMemIniFile::TMemIniFile(const std::string& fileName) : TCustomIniFile(fileName) {
    if (fileName.empty()) return;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return;
    std::stringstream buffer;
    buffer << in.rdbuf();
    Section* current = nullptr;
    for (const auto& raw : DecodeIniText(buffer.str())) {
        const std::string line = Trim(raw);
        if (line.empty() || line.front() == ';') continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            current = &FindOrAdd(Trim(std::string_view(line).substr(1, line.size() - 2)));
        } else if (current) {
            current->lines.push_back(line);
        }
    }
}

TMemIniFile::~TMemIniFile() {
    if (!FModified) return;
    try {
        UpdateFile();
    } catch (...) {
        // A failed write at destruction has nobody left to tell; UpdateFile reports it earlier.
    }
}

TMemIniFile::Section* TMemIniFile::Find(const std::string& section) {
    for (auto& s : FSections)
        if (platform::AnsiSameText(s.name, section)) return &s;
    return nullptr;
}

TMemIniFile::Section& TMemIniFile::FindOrAdd(const std::string& section) {
    if (Section* s = Find(section)) return *s;
    FSections.push_back({section, {}});
    return FSections.back();
}

std::string TMemIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& def) {
    if (Section* s = Find(section))
        for (const auto& line : s->lines)
            if (line.find('=') != std::string::npos &&
                platform::AnsiSameText(Trim(GetNamePart(line)), ident))
                return line.substr(line.find('=') + 1);
    return def;
}

void TMemIniFile::WriteString(const std::string& section, const std::string& ident,
                              const std::string& value) {
    Section& s = FindOrAdd(section);
    FModified = true;
    for (auto& line : s.lines) {
        if (line.find('=') != std::string::npos &&
            platform::AnsiSameText(Trim(GetNamePart(line)), ident)) {
            line = ident + "=" + value;
            return;
        }
    }
    s.lines.push_back(ident + "=" + value);
}

double TMemIniFile::ReadDate(const std::string& s, const std::string& n, double def) {
    platform::TDateTime v = 0;
    return platform::TryStrToDate(ReadString(s, n, ""), v) ? v : def;
}
double TMemIniFile::ReadDateTime(const std::string& s, const std::string& n, double def) {
    platform::TDateTime v = 0;
    return platform::TryStrToDateTime(ReadString(s, n, ""), v) ? v : def;
}
double TMemIniFile::ReadFloat(const std::string& s, const std::string& n, double def) {
    double v = 0;
    return platform::TryStrToFloat(ReadString(s, n, ""), v) ? v : def;
}
double TMemIniFile::ReadTime(const std::string& s, const std::string& n, double def) {
    platform::TDateTime v = 0;
    return platform::TryStrToTime(ReadString(s, n, ""), v) ? v : def;
}
void TMemIniFile::WriteDate(const std::string& s, const std::string& n, double v) {
    WriteString(s, n, platform::DateToStr(v));
}
void TMemIniFile::WriteDateTime(const std::string& s, const std::string& n, double v) {
    WriteString(s, n, platform::DateTimeToStr(v));
}
void TMemIniFile::WriteFloat(const std::string& s, const std::string& n, double v) {
    WriteString(s, n, platform::FloatToStr(v));
}
void TMemIniFile::WriteTime(const std::string& s, const std::string& n, double v) {
    WriteString(s, n, platform::TimeToStr(v));
}

void TMemIniFile::ReadSection(const std::string& section, IniStrings& strings) {
    strings.clear();
    if (Section* s = Find(section))
        for (const auto& line : s->lines) strings.push_back(Trim(GetNamePart(line)));
}

void TMemIniFile::ReadSections(IniStrings& strings) {
    strings.clear();
    for (const auto& s : FSections) strings.push_back(s.name);
}

void TMemIniFile::ReadSectionValues(const std::string& section, IniStrings& strings) {
    strings.clear();
    if (Section* s = Find(section)) strings = s->lines;
}

void TMemIniFile::EraseSection(const std::string& section) {
    for (auto it = FSections.begin(); it != FSections.end(); ++it) {
        if (platform::AnsiSameText(it->name, section)) {
            FSections.erase(it);
            FModified = true;
            return;
        }
    }
}

void TMemIniFile::DeleteKey(const std::string& section, const std::string& ident) {
    if (Section* s = Find(section)) {
        for (auto it = s->lines.begin(); it != s->lines.end(); ++it) {
            if (platform::AnsiSameText(Trim(GetNamePart(*it)), ident)) {
                s->lines.erase(it);
                FModified = true;
                return;
            }
        }
    }
}

void TMemIniFile::UpdateFile() {
    if (FileName().empty()) return;
    std::string text;
    for (std::size_t i = 0; i < FSections.size(); ++i) {
        if (i) text += "\r\n";
        text += "[" + FSections[i].name + "]\r\n";
        for (const auto& line : FSections[i].lines) text += line + "\r\n";
    }
    // Windows-1250 as readers of these files expect, unless that would lose characters.
    const std::string narrow = platform::Utf8ToCp1250(text);
    const bool fits = platform::Cp1250ToUtf8(narrow) == text;
    std::ofstream out(FileName(), std::ios::binary | std::ios::trunc);
    if (fits)
        out << narrow;
    else
        out << "\xEF\xBB\xBF" << text;
    out.close();
    if (!out) throw std::runtime_error("Cannot create file \"" + FileName() + "\"");
    FModified = false;
}

}  // namespace qo::lib
