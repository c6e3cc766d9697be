#include "EDeklaracje/outbox_saving.h"

#include <fstream>
#include <stdexcept>

#include "lib/folders.h"
#include "lib/registry.h"
#include "platform/registry_types.h"

namespace qo::edeklaracje {

namespace {
constexpr const char* SaveKey = "\\Software\\OrvikSD\\eNorbaPost";
constexpr const char* SaveValue = "XMLSaveLastPath";
}  // namespace

std::string XMLSaveLastPath() {
    lib::TRegistry registry;
    registry.SetRootKey(platform::HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(SaveKey) || !registry.ValueExists(SaveValue)) return {};
    return registry.ReadString(SaveValue);
}

void SetXMLSaveLastPath(const std::string& Folder) {
    lib::TRegistry registry;
    registry.SetRootKey(platform::HKEY_CURRENT_USER);
    if (registry.OpenKey(SaveKey, true)) registry.WriteString(SaveValue, Folder);
}

std::filesystem::path SaveFileName(const std::filesystem::path& Folder, std::string_view Text,
                                   std::string_view Extension) {
    std::string name = lib::ReplaceInvalidFileNameChars(std::string(Text) + std::string(Extension));
    if (name.empty() || name == "." || name == "..") name = "_" + name;
    return Folder / name;
}

void WriteOutboxFile(const std::filesystem::path& Path, std::string_view Text) {
    std::string out;
    out.reserve(Text.size() + Text.size() / 40);
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            const char next = i + 1 < Text.size() ? Text[i + 1] : 0;
            if ((next == '\r' || next == '\n') && next != c) ++i;
        } else {
            out += c;
        }
    }
    std::ofstream file(Path, std::ios::binary | std::ios::trunc);
    if (file) file.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!file) throw std::runtime_error("Nie można zapisać pliku \"" + Path.string() + "\".");
}

}  // namespace qo::edeklaracje
