#pragma once

#include <string>
#include <vector>

#include "platform/custom_ini_file.h"

namespace qo::lib {

// The framework's in-memory INI file as the library uses it: read whole at creation (a BOM
// selects UTF-8 or UTF-16, else Windows-1250), written back by UpdateFile and, when something
// changed since, when it is freed: in Windows-1250, or in UTF-8 with a BOM when the text holds
// characters Windows-1250 lacks. Sections and keys compare without case.
class TMemIniFile : public platform::TCustomIniFile {
public:
    explicit TMemIniFile(const std::string& fileName);
    ~TMemIniFile() override;

    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& def) override;
    void WriteString(const std::string& section, const std::string& ident,
                     const std::string& value) override;
    double ReadDate(const std::string& section, const std::string& name, double def) override;
    double ReadDateTime(const std::string& section, const std::string& name, double def) override;
    double ReadFloat(const std::string& section, const std::string& name, double def) override;
    double ReadTime(const std::string& section, const std::string& name, double def) override;
    void WriteDate(const std::string& section, const std::string& name, double value) override;
    void WriteDateTime(const std::string& section, const std::string& name, double value) override;
    void WriteFloat(const std::string& section, const std::string& name, double value) override;
    void WriteTime(const std::string& section, const std::string& name, double value) override;
    void ReadSection(const std::string& section, platform::IniStrings& strings) override;
    void ReadSections(platform::IniStrings& strings) override;
    using TCustomIniFile::ReadSections;
    void ReadSectionValues(const std::string& section, platform::IniStrings& strings) override;
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& ident) override;
    // Raises std::runtime_error when the file cannot be written.
    void UpdateFile() override;

private:
    struct Section {
        std::string name;
        std::vector<std::string> lines;
    };
    Section* Find(const std::string& section);
    Section& FindOrAdd(const std::string& section);

    std::vector<Section> FSections;
    bool FModified = false;
};

}  // namespace qo::lib
