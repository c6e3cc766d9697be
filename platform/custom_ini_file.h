#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qo::platform {

using IniStrings = std::vector<std::string>;
using IniBytes = std::vector<std::uint8_t>;

// The framework's abstract INI interface. Integers, booleans, binary streams and section
// filters are built here on the string operations; dates and floats are left to each store.
class TCustomIniFile {
public:
    explicit TCustomIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
    virtual ~TCustomIniFile() = default;
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    const std::string& FileName() const { return FFileName; }

    virtual std::string ReadString(const std::string& section, const std::string& ident,
                                   const std::string& def) = 0;
    virtual void WriteString(const std::string& section, const std::string& ident,
                             const std::string& value) = 0;
    // Decimal; a text beginning "0x" is hexadecimal; the default for anything else.
    virtual std::int32_t ReadInteger(const std::string& section, const std::string& ident,
                                     std::int32_t def);
    virtual void WriteInteger(const std::string& section, const std::string& ident,
                              std::int32_t value);
    virtual bool ReadBool(const std::string& section, const std::string& ident, bool def);
    virtual void WriteBool(const std::string& section, const std::string& ident, bool value);
    // Appends the bytes to the stream and returns their count; hexadecimal text here.
    virtual int ReadBinaryStream(const std::string& section, const std::string& name,
                                 IniBytes& value);
    virtual void WriteBinaryStream(const std::string& section, const std::string& name,
                                   const IniBytes& value);
    virtual double ReadDate(const std::string& section, const std::string& name, double def) = 0;
    virtual double ReadDateTime(const std::string& section, const std::string& name,
                                double def) = 0;
    virtual double ReadFloat(const std::string& section, const std::string& name, double def) = 0;
    virtual double ReadTime(const std::string& section, const std::string& name, double def) = 0;
    virtual void WriteDate(const std::string& section, const std::string& name, double value) = 0;
    virtual void WriteDateTime(const std::string& section, const std::string& name,
                               double value) = 0;
    virtual void WriteFloat(const std::string& section, const std::string& name, double value) = 0;
    virtual void WriteTime(const std::string& section, const std::string& name, double value) = 0;
    virtual void ReadSection(const std::string& section, IniStrings& strings) = 0;
    virtual void ReadSections(IniStrings& strings) = 0;
    // Sections below a parent section ("parent\child"), as full names.
    virtual void ReadSections(const std::string& section, IniStrings& strings);
    // Child names below a section, with recurse also their children as "child\grandchild".
    virtual void ReadSubSections(const std::string& section, IniStrings& strings,
                                 bool recurse = false);
    virtual void ReadSectionValues(const std::string& section, IniStrings& strings) = 0;
    virtual void EraseSection(const std::string& section) = 0;
    virtual void DeleteKey(const std::string& section, const std::string& ident) = 0;
    virtual void UpdateFile() = 0;

    bool SectionExists(const std::string& section);
    virtual bool ValueExists(const std::string& section, const std::string& ident);

private:
    std::string FFileName;
};

}  // namespace qo::platform
