#include "lib/registry_ini.h"

#include "platform/registry_types.h"

namespace qo::lib {

using namespace qo::platform;

namespace {

bool ParseDecimal(const std::string& text, std::int32_t& out) {
    if (text.empty() || text.size() > 11) return false;
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size()) return false;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    if (text[0] == '-') v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

}  // namespace

TRegIniFile::TRegIniFile(const std::string& fileName) : TRegIniFile(fileName, KEY_ALL_ACCESS) {}

TRegIniFile::TRegIniFile(const std::string& fileName, std::uint32_t access)
    : TRegistry(access), FFileName(fileName) {
    if (!OpenKey(fileName, false)) {
        FKeyToOpenAndCreate = fileName;
        FKeyToOpenAndCreateCurrentKeyPath = FCurrentKey.FPath;
        // Reads of the missing key find nothing and give their defaults.
        FCurrentKey.FPath = FullPath(fileName);
        FCurrentKey.Opened = true;
        FCurrentKey.Access = FAccess;
        FCurrentKey.CanCreate = false;
    }
}

TRegIniFile::SectionScope::SectionScope(TRegIniFile& ini, const std::string& section, bool write,
                                        bool readOnly, const std::string& ident)
    : ini_(ini),
      saved_(ini.FCurrentKey),
      savedAccess_(ini.FAccess),
      savedAccessNormal_(ini.FAccessNormal),
      savedReadOnly_(ini.FIsOpenKeyReadOnly) {
    if (write) ini_.OpenDeferredKey();
    saved_ = ini_.FCurrentKey;
    saved_.Key = 0;
    std::string path = "\\" + ini_.FFileName;
    if (!section.empty()) path += "\\" + section;
    ok_ = readOnly ? ini_.OpenKeyReadOnly(path, ident) : ini_.OpenKey(path, write, ident);
}

TRegIniFile::SectionScope::~SectionScope() {
    ini_.CloseKey();
    // The saved selection is reopened lazily by the next operation that needs it.
    ini_.FCurrentKey = saved_;
    ini_.FAccess = savedAccess_;
    ini_.FAccessNormal = savedAccessNormal_;
    ini_.FIsOpenKeyReadOnly = savedReadOnly_;
}

std::string TRegIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& def) {
    SectionScope scope(*this, section, false, true, ident);
    if (!scope.ok()) return def;
    if (!def.empty() && !ValueExists(ident)) return def;
    return TRegistry::ReadString(ident);
}

void TRegIniFile::WriteString(const std::string& section, const std::string& ident,
                              const std::string& value) {
    SectionScope scope(*this, section, true, false, ident);
    if (scope.ok()) TRegistry::WriteString(ident, value);
}

std::int32_t TRegIniFile::ReadInteger(const std::string& section, const std::string& ident,
                                      std::int32_t def) {
    std::int32_t value = def;
    return ParseDecimal(ReadString(section, ident, std::to_string(def)), value) ? value : def;
}

void TRegIniFile::WriteInteger(const std::string& section, const std::string& ident,
                               std::int32_t value) {
    WriteString(section, ident, std::to_string(value));
}

bool TRegIniFile::ReadBool(const std::string& section, const std::string& ident, bool def) {
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TRegIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

void TRegIniFile::ReadSection(const std::string& section, RegStrings& strings) {
    strings.clear();
    SectionScope scope(*this, section, false, true);
    if (scope.ok()) GetValueNames(strings);
}

void TRegIniFile::ReadSections(RegStrings& strings) {
    strings.clear();
    SectionScope scope(*this, "", false, true);
    if (scope.ok()) GetKeyNames(strings);
}

void TRegIniFile::ReadSectionValues(const std::string& section, RegStrings& strings) {
    strings.clear();
    SectionScope scope(*this, section, false, true);
    if (scope.ok()) GetValueNamesAndValues(strings, false);
}

void TRegIniFile::EraseSection(const std::string& section) {
    OpenDeferredKey();
    TRegistry::DeleteKey("\\" + FFileName + "\\" + section);
}

void TRegIniFile::DeleteKey(const std::string& section, const std::string& ident) {
    SectionScope scope(*this, section, false, false, ident);
    if (scope.ok()) DeleteValue(ident);
}

TRegistryIniFile::TRegistryIniFile(const std::string& fileName)
    : TRegistryIniFile(fileName, KEY_ALL_ACCESS) {}

TRegistryIniFile::TRegistryIniFile(const std::string& fileName, std::uint32_t access)
    : TCustomIniFile(fileName), FRegIniFile(std::make_unique<TRegIniFile>(fileName, access)) {}

TRegistryIniFile::~TRegistryIniFile() = default;

std::string TRegistryIniFile::ReadString(const std::string& section, const std::string& ident,
                                         const std::string& def) {
    return FRegIniFile->ReadString(section, ident, def);
}

void TRegistryIniFile::WriteString(const std::string& section, const std::string& ident,
                                   const std::string& value) {
    FRegIniFile->WriteString(section, ident, value);
}

std::int32_t TRegistryIniFile::ReadInteger(const std::string& section, const std::string& ident,
                                           std::int32_t def) {
    TRegIniFile::SectionScope scope(*FRegIniFile, section, false, true, ident);
    if (!scope.ok()) return def;
    TRegDataInfo info;
    if (!FRegIniFile->GetDataInfo(ident, info)) return def;
    if (info.RegData == rdString || info.RegData == rdExpandString) {
        std::int32_t value = def;
        return ParseDecimal(FRegIniFile->TRegistry::ReadString(ident), value) ? value : def;
    }
    return FRegIniFile->TRegistry::ReadInteger(ident);
}

void TRegistryIniFile::WriteInteger(const std::string& section, const std::string& ident,
                                    std::int32_t value) {
    TRegIniFile::SectionScope scope(*FRegIniFile, section, true, false, ident);
    if (!scope.ok()) return;
    TRegDataInfo info;
    if (FRegIniFile->GetDataInfo(ident, info) &&
        (info.RegData == rdString || info.RegData == rdExpandString)) {
        FRegIniFile->TRegistry::WriteString(ident, std::to_string(value));
    } else {
        FRegIniFile->TRegistry::WriteInteger(ident, value);
    }
}

int TRegistryIniFile::ReadBinaryStream(const std::string& section, const std::string& name,
                                       IniBytes& value) {
    TRegIniFile::SectionScope scope(*FRegIniFile, section, false, true, name);
    if (!scope.ok()) return 0;
    const std::int32_t size = FRegIniFile->GetDataSize(name);
    if (size <= 0) return 0;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
    const std::int32_t n = FRegIniFile->ReadBinaryData(name, buffer.data(), size);
    value.insert(value.end(), buffer.begin(), buffer.begin() + n);
    return n;
}

void TRegistryIniFile::WriteBinaryStream(const std::string& section, const std::string& name,
                                         const IniBytes& value) {
    TRegIniFile::SectionScope scope(*FRegIniFile, section, true, false, name);
    if (scope.ok())
        FRegIniFile->WriteBinaryData(name, value.data(), static_cast<std::int32_t>(value.size()));
}

double TRegistryIniFile::ReadEightBytes(const std::string& section, const std::string& name,
                                        double def) {
    TRegIniFile::SectionScope scope(*FRegIniFile, section, false, true, name);
    if (!scope.ok() || !FRegIniFile->ValueExists(name)) return def;
    return FRegIniFile->ReadFloat(name);
}

void TRegistryIniFile::WriteEightBytes(const std::string& section, const std::string& name,
                                       double value) {
    TRegIniFile::SectionScope scope(*FRegIniFile, section, true, false, name);
    if (scope.ok()) FRegIniFile->WriteFloat(name, value);
}

double TRegistryIniFile::ReadDate(const std::string& s, const std::string& n, double def) {
    return ReadEightBytes(s, n, def);
}
double TRegistryIniFile::ReadDateTime(const std::string& s, const std::string& n, double def) {
    return ReadEightBytes(s, n, def);
}
double TRegistryIniFile::ReadFloat(const std::string& s, const std::string& n, double def) {
    return ReadEightBytes(s, n, def);
}
double TRegistryIniFile::ReadTime(const std::string& s, const std::string& n, double def) {
    return ReadEightBytes(s, n, def);
}
void TRegistryIniFile::WriteDate(const std::string& s, const std::string& n, double v) {
    WriteEightBytes(s, n, v);
}
void TRegistryIniFile::WriteDateTime(const std::string& s, const std::string& n, double v) {
    WriteEightBytes(s, n, v);
}
void TRegistryIniFile::WriteFloat(const std::string& s, const std::string& n, double v) {
    WriteEightBytes(s, n, v);
}
void TRegistryIniFile::WriteTime(const std::string& s, const std::string& n, double v) {
    WriteEightBytes(s, n, v);
}

void TRegistryIniFile::ReadSection(const std::string& section, IniStrings& strings) {
    FRegIniFile->ReadSection(section, strings);
}

void TRegistryIniFile::ReadSections(IniStrings& strings) { FRegIniFile->ReadSections(strings); }

void TRegistryIniFile::ReadSections(const std::string& section, IniStrings& strings) {
    strings.clear();
    TRegIniFile::SectionScope scope(*FRegIniFile, section, false, true);
    if (scope.ok()) FRegIniFile->GetKeyNames(strings);
}

void TRegistryIniFile::ReadSubSections(const std::string& section, IniStrings& strings,
                                       bool recurse) {
    strings.clear();
    IniStrings children;
    ReadSections(section, children);
    for (const auto& child : children) {
        strings.push_back(child);
        if (!recurse) continue;
        IniStrings below;
        ReadSubSections(section.empty() ? child : section + "\\" + child, below, true);
        for (const auto& b : below) strings.push_back(child + "\\" + b);
    }
}

void TRegistryIniFile::ReadSectionValues(const std::string& section, IniStrings& strings) {
    FRegIniFile->ReadSectionValues(section, strings);
}

void TRegistryIniFile::EraseSection(const std::string& section) {
    FRegIniFile->EraseSection(section);
}

void TRegistryIniFile::DeleteKey(const std::string& section, const std::string& ident) {
    FRegIniFile->DeleteKey(section, ident);
}

}  // namespace qo::lib
