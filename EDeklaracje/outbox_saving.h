#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qo::edeklaracje {

// The outbox window's saved files: the folder remembered in the registry, names made from list
// texts, and the text written with CR LF line breaks.

std::string XMLSaveLastPath();
void SetXMLSaveLastPath(const std::string& Folder);

// The file of that list text and extension in the folder: characters a file name may not hold
// become "_", so the name never leaves the folder.
std::filesystem::path SaveFileName(const std::filesystem::path& Folder, std::string_view Text,
                                   std::string_view Extension);

// Writes the text with CR LF line breaks; throws a Polish error when the file cannot be written.
void WriteOutboxFile(const std::filesystem::path& Path, std::string_view Text);

}  // namespace qo::edeklaracje
