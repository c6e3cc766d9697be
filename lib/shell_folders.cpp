#include "lib/shell_folders.h"

#include "lib/folders.h"
#include "lib/registry.h"

namespace qo::lib {

std::string GetShellFolder(const std::string& name, platform::RegHandle rootKey) {
    TRegistry reg(platform::KEY_READ);
    reg.SetRootKey(rootKey);
    if (!reg.OpenKeyReadOnly(
            "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"))
        return "";
    try {
        const std::string folder = reg.ReadString(name);
        return folder.empty() ? "" : AddPathDelimiter(folder);
    } catch (const ERegistryException&) {
        return "";  // folder look-ups never fail
    }
}

}  // namespace qo::lib
