#pragma once

#include <string>

#include "platform/registry_types.h"

namespace qo::lib {

// The string value `name` of the key "Shell Folders" under
// "Software\Microsoft\Windows\CurrentVersion\Explorer" of the root, read through the registry
// layer (hive rules apply under HKEY_CURRENT_USER), with a trailing delimiter; empty when the
// value is missing or no string.
std::string GetShellFolder(const std::string& name,
                           platform::RegHandle rootKey = platform::HKEY_CURRENT_USER);

}  // namespace qo::lib
