#include "lib/shell_folders.h"

#include <gtest/gtest.h>

#include "lib/registry.h"
#include "tests/support/temp_registry.h"

namespace qo::lib {
namespace {

TEST(ShellFolders, ReadsTheShellFoldersKey) {
    test::TempRegistry reg;
    reg.Load(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell "
        "Folders]\r\n\"AppData\"=\"/home/u/.config\"\r\n\"Personal\"=\"/home/u/Dokumenty/\"\r\n"
        "\"Bad\"=dword:00000001\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell "
        "Folders]\r\n\"Common AppData\"=\"/var/lib\"\r\n");
    ResetRegistryRuleCacheForTests();
    struct Case {
        const char* name;
        platform::RegHandle root;
        const char* expected;
    } cases[] = {
        {"AppData", platform::HKEY_CURRENT_USER, "/home/u/.config/"},
        {"Personal", platform::HKEY_CURRENT_USER, "/home/u/Dokumenty/"},
        {"Missing", platform::HKEY_CURRENT_USER, ""},
        {"Bad", platform::HKEY_CURRENT_USER, ""},
        {"Common AppData", platform::HKEY_LOCAL_MACHINE, "/var/lib/"},
        {"Common AppData", platform::HKEY_CURRENT_USER, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(GetShellFolder(c.name, c.root), c.expected) << c.name;
}

}  // namespace
}  // namespace qo::lib
