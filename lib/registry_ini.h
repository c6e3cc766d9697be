#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "lib/registry.h"
#include "platform/custom_ini_file.h"

namespace qo::lib {

// INI-style access: sections are subkeys of the key FileName, idents are values.
class TRegIniFile : public TRegistry {
public:
    explicit TRegIniFile(const std::string& fileName);
    TRegIniFile(const std::string& fileName, std::uint32_t access);

    const std::string& FileName() const { return FFileName; }

    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& def);
    void WriteString(const std::string& section, const std::string& ident,
                     const std::string& value);
    std::int32_t ReadInteger(const std::string& section, const std::string& ident,
                             std::int32_t def);
    void WriteInteger(const std::string& section, const std::string& ident, std::int32_t value);
    bool ReadBool(const std::string& section, const std::string& ident, bool def);
    void WriteBool(const std::string& section, const std::string& ident, bool value);
    void ReadSection(const std::string& section, RegStrings& strings);
    void ReadSections(RegStrings& strings);
    void ReadSectionValues(const std::string& section, RegStrings& strings);
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& ident);

    // Saves the selection, selects the section and restores the selection when it ends.
    class SectionScope {
    public:
        SectionScope(TRegIniFile& ini, const std::string& section, bool write, bool readOnly,
                     const std::string& ident = "");
        ~SectionScope();
        bool ok() const { return ok_; }

    private:
        TRegIniFile& ini_;
        TMainKey saved_;
        std::uint32_t savedAccess_;
        std::uint32_t savedAccessNormal_;
        bool savedReadOnly_;
        bool ok_ = false;
    };

private:
    std::string FFileName;
};

// The framework's INI interface over a TRegIniFile.
class TRegistryIniFile : public platform::TCustomIniFile {
public:
    explicit TRegistryIniFile(const std::string& fileName);
    TRegistryIniFile(const std::string& fileName, std::uint32_t access);
    ~TRegistryIniFile() override;

    TRegIniFile& RegIniFile() { return *FRegIniFile; }

    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& def) override;
    void WriteString(const std::string& section, const std::string& ident,
                     const std::string& value) override;
    std::int32_t ReadInteger(const std::string& section, const std::string& ident,
                             std::int32_t def) override;
    void WriteInteger(const std::string& section, const std::string& ident,
                      std::int32_t value) override;
    int ReadBinaryStream(const std::string& section, const std::string& name,
                         platform::IniBytes& value) override;
    double ReadDate(const std::string& section, const std::string& name, double def) override;
    double ReadDateTime(const std::string& section, const std::string& name, double def) override;
    double ReadFloat(const std::string& section, const std::string& name, double def) override;
    double ReadTime(const std::string& section, const std::string& name, double def) override;
    void WriteBinaryStream(const std::string& section, const std::string& name,
                           const platform::IniBytes& value) override;
    void WriteDate(const std::string& section, const std::string& name, double value) override;
    void WriteDateTime(const std::string& section, const std::string& name, double value) override;
    void WriteFloat(const std::string& section, const std::string& name, double value) override;
    void WriteTime(const std::string& section, const std::string& name, double value) override;
    void ReadSection(const std::string& section, platform::IniStrings& strings) override;
    void ReadSections(platform::IniStrings& strings) override;
    void ReadSections(const std::string& section, platform::IniStrings& strings) override;
    void ReadSubSections(const std::string& section, platform::IniStrings& strings,
                         bool recurse = false) override;
    void ReadSectionValues(const std::string& section, platform::IniStrings& strings) override;
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& ident) override;
    void UpdateFile() override {}

private:
    double ReadEightBytes(const std::string& section, const std::string& name, double def);
    void WriteEightBytes(const std::string& section, const std::string& name, double value);

    std::unique_ptr<TRegIniFile> FRegIniFile;
};

}  // namespace qo::lib
