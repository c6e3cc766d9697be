// The INI parser and the in-memory INI file on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/fast_mem_ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto lines = qo::lib::DecodeIniText(bytes);
    qo::lib::TFastMemIniFile ini("");
    ini.SetStrings(lines);
    ini.SetStringsNew(lines);
    qo::platform::IniStrings sections, names, values;
    ini.ReadSections(sections);
    for (const auto& section : sections) {
        ini.ReadSection(section, names);
        for (const auto& name : names) {
            ini.ReadString(section, name, "");
            ini.ReadFloat(section, name, 0);
            ini.ReadDateTime(section, name, 0);
            ini.ReadInteger(section, name, 0);
        }
        ini.WriteString(section, "k", "v");
        ini.ReadSectionValues(section, values);
    }
    if (!sections.empty()) ini.EraseSection(sections.front());
    ini.UpdateFile();
    ini.GetStrings(values);
    return 0;
}
